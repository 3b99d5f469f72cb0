// A whole loader installation in a temporary folder for fault-injection tests of the update
// worker: a machine whose drive C: is the folder, "setting.ini" beside a loader executable
// path, an installed old game, and snapshots of every file below the folder so a test can say
// exactly which files a run was allowed to change.
//
// Layout under root():            Windows form
//   loader/setting.ini             C:\loader\setting.ini   (module: C:\loader\vorbekLoader.exe)
//   games/Vorbek/                  C:\games\Vorbek\        (install directory)
//   games/Vorbek/temp/             download folder (default) or download_path when configured
//   appdata/                       the application-data folder (update.log goes below it)
//
// Test thread only; RunUpdate runs one UpdateApp worker and waits for it (bounded).
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "loader/update/update_app.h"
#include "platform/posix/posix_platform.h"
#include "tests/support/temp_dir.h"

// The POSIX machine with an empty process list, so that a game started elsewhere on the test
// host (the demo, another test) cannot turn a run into "game running".
class FaultMachine : public plat::PosixPlatform {
 public:
  explicit FaultMachine(plat::MachineConfig config) : plat::PosixPlatform(std::move(config)) {}
  bool ListProcessNames(std::vector<std::string>* exeNames) override {
    exeNames->clear();
    return true;
  }
};

// The machine of the environment (code page, Windows version) with one drive, C:, at hostDir.
plat::MachineConfig DriveCOnly(const std::string& hostDir);

// Relative path ("/"-separated) -> content, for regular files; folders end with "/" and map to
// "<dir>"; anything else maps to "<other>".
using TreeSnapshot = std::map<std::string, std::string>;

class FaultSandbox {
 public:
  FaultSandbox();

  const std::string& root() const { return dir_.path(); }
  FaultMachine& machine() { return *machine_; }
  // Host path of the install directory (no trailing slash) and of a file in it.
  std::string InstallHost() const { return root() + "/games/Vorbek"; }
  std::string InstallHost(const std::string& relative) const { return InstallHost() + "/" + relative; }
  std::string TempHost(const std::string& name) const { return InstallHost() + "/temp/" + name; }

  // Writes setting.ini with the two addresses and, when not empty, a download_path.
  void WriteSettings(const std::string& versionUrl, const std::string& packageFormat,
                     const std::string& downloadPath = "");
  // Writes the given files below the install directory.
  void Install(const TreeSnapshot& files);

  // Every entry below root() (links are not followed), relative to it.
  TreeSnapshot Snapshot() const;

 private:
  TempDir dir_;
  std::unique_ptr<FaultMachine> machine_;
};

// Every entry below hostDir, relative to it ("/"-separated); links are not followed.
TreeSnapshot SnapshotTree(const std::string& hostDir);

// Runs one update (constructs UpdateApp, Start, waits at most timeoutSeconds for the worker)
// and returns its UpdateStatus, and its reason in *reason when given. A worker that does not
// start or does not end in time aborts the test program (waiting in the destructor would hang
// it). Inline so that the support library does not depend on the engine; the caller links
// vorbek_update.
inline int32_t RunUpdate(plat::IPlatform& machine, int timeoutSeconds = 60, UpdateReason* reason = nullptr) {
  UpdateApp app(machine);
  if (!app.Start()) {
    std::fprintf(stderr, "update worker did not start\n");
    std::abort();
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  while (!app.IsFinished() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!app.IsFinished() || app.GetProgress() != 10000) {
    std::fprintf(stderr, "update worker did not finish within %d s\n", timeoutSeconds);
    std::abort();
  }
  if (reason != nullptr) *reason = app.GetReason();
  return app.m_nResult.load();
}

// A manifest naming bundleVersionCode only.
std::string ManifestText(unsigned version);
