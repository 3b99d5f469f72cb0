// The POSIX backend of the platform layer.
//
// PosixPlatform is the real machine. Its description (drive table, Windows version, module path,
// application-data folder) comes from a MachineConfig; MachineConfig::FromEnvironment() gives the
// default (C: a folder of the user's own, Z: the host's root, VORBEK_DRIVES, Windows 10.0,
// /proc/self/exe, $XDG_DATA_HOME or ~/.local/share). Tests build fake machines by passing another
// config or by overriding the virtual functions of the machine description: the file operations
// stay real.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace plat {

struct DriveConfig {
  char letter = 'C';          // upper case
  std::string hostDir = "/";  // host directory of the drive root
  DriveType type = DriveType::Fixed;
  std::optional<uint64_t> totalBytes;  // capacity; statvfs of hostDir when not set
  bool createOnFirstUse = false;       // hostDir (and its parents) is made when first needed
  bool readOnlyRoot = false;           // no file or folder is ever created directly in hostDir
};

struct MachineConfig {
  std::vector<DriveConfig> drives;            // in any order; listed alphabetically
  OsVersion version;                          // Windows 10.0 by default
  std::optional<std::string> moduleHostPath;  // default /proc/self/exe
  std::optional<std::string> appDataHostDir;  // default $XDG_DATA_HOME or ~/.local/share
  bool appDataAvailable = true;               // false: the folder cannot be obtained

  // The drives of VORBEK_DRIVES (D=/mnt/games;E=/srv/x; fixed), then, for letters it leaves
  // free, C: = <application data>/vorbek/drive_c (fixed, made on first use; none without a home)
  // and Z: = "/" (the host's root: remote, nothing created in its root folder). Module and
  // application data from the process.
  static MachineConfig FromEnvironment();
};

class PosixPlatform : public IPlatform {
 public:
  explicit PosixPlatform(MachineConfig config);
  ~PosixPlatform() override;

  const MachineConfig& config() const { return config_; }

  // IPathMapper
  std::string ToHostPath(std::string_view ansiPath) const override;
  std::string ToHostPath(std::u16string_view widePath) const override;
  std::string FromHostPathA(std::string_view hostPath) const override;
  std::u16string FromHostPathW(std::string_view hostPath) const override;

  // IFileSystem
  File OpenFile(std::string_view path, OpenMode mode) override;
  File OpenFile(std::u16string_view path, OpenMode mode) override;
  bool GetFileSize(std::string_view path, uint64_t* size) override;
  bool GetFileSize(std::u16string_view path, uint64_t* size) override;
  bool DeleteFile(std::string_view path) override;
  bool DeleteFile(std::u16string_view path) override;
  bool CreateDirectory(std::string_view path) override;
  bool CreateDirectory(std::u16string_view path) override;
  bool PathFileExists(std::string_view path) override;
  bool PathFileExists(std::u16string_view path) override;
  bool MoveFileReplace(std::string_view from, std::string_view to) override;
  bool MoveFileReplace(std::u16string_view from, std::u16string_view to) override;
  uint32_t GetFileAttributes(std::string_view path) override;
  uint32_t GetFileAttributes(std::u16string_view path) override;
  bool SetFileAttributes(std::string_view path, uint32_t attributes) override;
  bool SetFileAttributes(std::u16string_view path, uint32_t attributes) override;
  bool ListDirectory(std::string_view dir, std::vector<FindDataA>* entries) override;
  bool ListDirectory(std::u16string_view dir, std::vector<FindDataW>* entries) override;
  bool FlushFileSystem(std::string_view path) override;
  bool FlushFileSystem(std::u16string_view path) override;
  NameCacheScope CacheFolderNames() override;

  // IDrives
  std::vector<std::string> GetLogicalDriveStringsA() override;
  std::vector<std::u16string> GetLogicalDriveStringsW() override;
  DriveType GetDriveType(std::string_view root) override;
  DriveType GetDriveType(std::u16string_view root) override;
  bool GetDiskTotalBytes(std::string_view root, uint64_t* totalBytes) override;

  // ISystemInfo
  std::string GetModuleFileNameA() override;
  std::u16string GetModuleFileNameW() override;
  bool GetAppDataFolderA(std::string* folder) override;
  bool GetAppDataFolderW(std::u16string* folder) override;
  OsVersion GetVersionEx() override;

  // IIniFiles
  std::string GetPrivateProfileStringA(std::string_view section, std::string_view key,
                                       std::string_view defaultValue,
                                       std::string_view iniPath) override;
  std::u16string GetPrivateProfileStringW(std::u16string_view section, std::u16string_view key,
                                          std::u16string_view defaultValue,
                                          std::u16string_view iniPath) override;

  // IProcesses
  bool CreateProcessA(std::string_view commandLine) override;
  bool ListProcessNames(std::vector<std::string>* exeNames) override;

  // ITrace
  void OutputDebugStringA(std::string_view ansiText) override;

  // IShell
  bool OpenUrl(std::string_view utf8Url) override;

 private:
  // A Windows path as the file operations see it: mapped, with the case of its names resolved
  // against the disk (name_case.h). host is empty when the path maps to nothing.
  struct HostTarget {
    std::string host;
    const DriveConfig* drive = nullptr;
    size_t rootLength = 0;  // the drive's folder at the start of host
    bool exists = false;
  };
  template <typename Text>
  HostTarget Target(Text path) const;
  // False when creating host would put a new entry into a drive's read-only root folder.
  static bool MayCreate(const HostTarget& target);
  // The drive's folder exists (made once when the drive asks for it).
  void EnsureDriveFolder(const DriveConfig& drive) const;
  template <typename Text>
  File Open(Text path, OpenMode mode);
  template <typename Text>
  bool MakeDirectory(Text path);
  template <typename Text>
  bool Delete(Text path);
  template <typename Text>
  bool Move(Text from, Text to);

  MachineConfig config_;
  mutable std::array<std::atomic<bool>, 26> driveFolderMade_{};
};

}  // namespace plat
