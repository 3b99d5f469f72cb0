#include "tests/support/fake_machine.h"

#include <sys/stat.h>

#include <filesystem>

namespace fs = std::filesystem;

FakeMachine::FakeMachine(FakeMachineOptions options) : options_(std::move(options)) {
  plat::MachineConfig config;
  for (const FakeDriveSpec& entry : options_.drives) {
    plat::DriveConfig drive;
    drive.letter = entry.letter;
    drive.hostDir = temp_.Sub(std::string(1, entry.letter));
    drive.type = entry.type;
    drive.totalBytes = entry.totalBytes;
    fs::create_directories(drive.hostDir);
    config.drives.push_back(drive);
  }
  config.version = options_.version;
  // Paths are resolved with a first machine that knows only the drives.
  plat::PosixPlatform drivesOnly(config);
  config.moduleHostPath = drivesOnly.ToHostPath(std::string_view(options_.modulePath));
  std::error_code ec;
  fs::create_directories(fs::path(*config.moduleHostPath).parent_path(), ec);
  if (options_.appDataPath.empty()) {
    config.appDataAvailable = false;
  } else {
    config.appDataHostDir = drivesOnly.ToHostPath(std::string_view(options_.appDataPath));
    fs::create_directories(*config.appDataHostDir, ec);
  }
  platform_.emplace(std::move(config));
}

std::string FakeMachine::Host(std::string_view windowsPath) const {
  return platform_->ToHostPath(windowsPath);
}

bool FakeMachine::WriteFile(std::string_view windowsPath, std::string_view bytes) {
  std::string host = Host(windowsPath);
  return !host.empty() && WriteHostFile(host, std::string(bytes));
}

std::string FakeMachine::ReadFile(std::string_view windowsPath) const {
  std::string host = Host(windowsPath);
  return host.empty() ? std::string() : ReadHostFile(host);
}

bool FakeMachine::Exists(std::string_view windowsPath) const {
  std::string host = Host(windowsPath);
  return !host.empty() && HostPathExists(host);
}

std::string FakeMachine::LoaderDirectory() const {
  const std::string& module = options_.modulePath;
  return module.substr(0, module.rfind('\\') + 1);
}

bool FakeMachine::WriteSettings(std::string_view iniBytes) {
  return WriteFile(LoaderDirectory() + "setting.ini", iniBytes);
}

bool FakeMachine::InstallProgram(std::string_view windowsPath, const std::string& hostSource) {
  std::string host = Host(windowsPath);
  if (host.empty()) return false;
  std::error_code ec;
  fs::create_directories(fs::path(host).parent_path(), ec);
  fs::copy_file(hostSource, host, fs::copy_options::overwrite_existing, ec);
  return !ec && chmod(host.c_str(), 0755) == 0;
}
