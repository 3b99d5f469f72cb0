#include "tests/support/fault_sandbox.h"

#include <dirent.h>
#include <sys/stat.h>


namespace {

void Walk(const std::string& hostDir, const std::string& prefix, int depth, TreeSnapshot* out) {
  if (depth > 32) return;
  DIR* d = opendir(hostDir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string full = hostDir + "/" + name;
    const std::string rel = prefix + name;
    struct stat st {};
    if (lstat(full.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      (*out)[rel + "/"] = "<dir>";
      Walk(full, rel + "/", depth + 1, out);
    } else if (S_ISREG(st.st_mode)) {
      (*out)[rel] = ReadHostFile(full);
    } else {
      (*out)[rel] = "<other>";
    }
  }
  closedir(d);
}

}  // namespace

TreeSnapshot SnapshotTree(const std::string& hostDir) {
  TreeSnapshot out;
  Walk(hostDir, "", 0, &out);
  return out;
}

plat::MachineConfig DriveCOnly(const std::string& hostDir) {
  plat::MachineConfig config = plat::MachineConfig::FromEnvironment();
  config.drives.clear();
  plat::DriveConfig c;
  c.letter = 'C';
  c.hostDir = hostDir;
  config.drives.push_back(c);
  return config;
}

FaultSandbox::FaultSandbox() {
  plat::MachineConfig config = DriveCOnly(dir_.path());
  config.moduleHostPath = dir_.Sub("loader/vorbekLoader.exe");
  config.appDataHostDir = dir_.Sub("appdata");
  machine_ = std::make_unique<FaultMachine>(config);
  WriteHostFile(dir_.Sub("loader/vorbekLoader.exe"), "loader");
  mkdir(dir_.Sub("games").c_str(), 0755);
  mkdir(dir_.Sub("appdata").c_str(), 0755);
}

void FaultSandbox::WriteSettings(const std::string& versionUrl, const std::string& packageFormat,
                                 const std::string& downloadPath) {
  std::string ini = "[vorbek]\r\napp_path=C:\\games\\\r\napp_dir_name=Vorbek\r\n";
  ini += "version_url=" + versionUrl + "\r\n";
  ini += "package_url_format=" + packageFormat + "\r\n";
  if (!downloadPath.empty()) ini += "download_path=" + downloadPath + "\r\n";
  WriteHostFile(dir_.Sub("loader/setting.ini"), ini);
}

void FaultSandbox::Install(const TreeSnapshot& files) {
  for (const auto& [rel, content] : files) WriteHostFile(InstallHost(rel), content);
}

TreeSnapshot FaultSandbox::Snapshot() const { return SnapshotTree(root()); }

std::string ManifestText(unsigned version) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<update><package><bundleVersionCode>" +
         std::to_string(version) + "</bundleVersionCode></package></update>\n";
}
