// A fake Windows machine for tests: the real POSIX backend (real files, real processes) over a
// drive table whose drives are folders of a fresh temporary directory.
//
//   FakeMachine machine;                       // C: and D:, fixed; Windows 10.0
//   machine.WriteSettings("[vorbek]\nversion_url=http://127.0.0.1:8080/version.xml\n");
//   plat::IPlatform& p = machine.platform();   // hand this to the code under test
//   p.GetModuleFileNameA();                    // "D:\games\vorbekLoader\vorbekLoader"
//   machine.ReadFile("C:\\Users\\player\\AppData\\Roaming\\TivoranVORBEK\\x.txt");
//
// Other machines through the options:
//
//   FakeMachineOptions o;
//   o.drives = {{'C'}, {'E', plat::DriveType::Removable}, {'F', plat::DriveType::Fixed, 512u << 20}};
//   o.version = {2, 5, 1};                     // Windows XP
//   o.appDataPath = "";                        // the application-data folder cannot be obtained
//   FakeMachine xp(o);
//
// Windows paths given to the helpers are narrow texts in the ANSI code page (GBK by default),
// like the platform's narrow forms: write plat::Utf8ToAnsi("C:\\游戏") for a Chinese name.
// Drive X: is the host folder root()/X (created). The module and application-data folders are
// created; the module file itself is not (nothing reads it). Everything goes when the object
// does. Not thread-safe to construct; platform() may then be used from any thread, as the
// real machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/posix_platform.h"
#include "tests/support/temp_dir.h"

struct FakeDriveSpec {
  FakeDriveSpec(char driveLetter, plat::DriveType driveType = plat::DriveType::Fixed,
                std::optional<uint64_t> capacity = std::nullopt)
      : letter(driveLetter), type(driveType), totalBytes(capacity) {}
  char letter;                         // upper case
  plat::DriveType type;
  std::optional<uint64_t> totalBytes;  // capacity; by default that of the host file system
};

struct FakeMachineOptions {
  std::vector<FakeDriveSpec> drives = {{'C'}, {'D'}};
  plat::OsVersion version;  // Windows NT 10.0
  // Windows paths on the drives above. The loader "installed" at D:\games\vorbekLoader reads
  // its setting.ini there.
  std::string modulePath = "D:\\games\\vorbekLoader\\vorbekLoader";
  std::string appDataPath = "C:\\Users\\player\\AppData\\Roaming";  // empty: unavailable
};

class FakeMachine {
 public:
  explicit FakeMachine(FakeMachineOptions options = {});

  plat::PosixPlatform& platform() { return *platform_; }

  // Host folder holding one folder per drive.
  const std::string& root() const { return temp_.path(); }
  // Host path of a Windows path on this machine (empty for an unknown drive).
  std::string Host(std::string_view windowsPath) const;

  // Files by Windows path. WriteFile creates missing parent folders; ReadFile gives "" when
  // the file is missing.
  bool WriteFile(std::string_view windowsPath, std::string_view bytes);
  std::string ReadFile(std::string_view windowsPath) const;
  bool Exists(std::string_view windowsPath) const;

  // The module's directory with its trailing backslash, e.g. "D:\games\vorbekLoader\".
  std::string LoaderDirectory() const;
  // Writes setting.ini beside the module (bytes as given: ANSI, or with a BOM).
  bool WriteSettings(std::string_view iniBytes);

  // Copies a host program to a Windows path (parents created), executable.
  bool InstallProgram(std::string_view windowsPath, const std::string& hostSource);

 private:
  TempDir temp_;
  FakeMachineOptions options_;
  std::optional<plat::PosixPlatform> platform_;
};

// The machine of a FakeMachine with an empty process list, for runs that must not see the
// "vorbek.exe" that other tests on this host start (the process list is the host's own).
class QuietMachine : public plat::PosixPlatform {
 public:
  explicit QuietMachine(FakeMachine& machine) : plat::PosixPlatform(machine.platform().config()) {}
  bool ListProcessNames(std::vector<std::string>* exeNames) override {
    exeNames->clear();
    return true;
  }
};
