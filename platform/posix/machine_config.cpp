// The real machine's description, from the process and its environment.
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/posix/environment.h"
#include "platform/posix/posix_platform.h"

namespace plat {
namespace {

// VORBEK_DRIVES: "D=/mnt/games;E=/srv/x". Entries that are not a letter, "=" and an absolute
// directory are skipped; the first entry for a letter wins.
void AddDrivesFromText(const std::string& text, std::vector<DriveConfig>* drives) {
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find(';', pos);
    if (end == std::string::npos) end = text.size();
    std::string entry = text.substr(pos, end - pos);
    pos = end + 1;
    if (entry.size() < 3 || entry[1] != '=' || entry[2] != '/') continue;
    if (!std::isalpha(static_cast<unsigned char>(entry[0]))) continue;
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(entry[0])));
    bool known = std::any_of(drives->begin(), drives->end(),
                             [letter](const DriveConfig& d) { return d.letter == letter; });
    if (known) continue;
    DriveConfig drive;
    drive.letter = letter;
    drive.hostDir = entry.substr(2);
    drives->push_back(drive);
  }
}

std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  struct passwd pw;
  struct passwd* result = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &pw, buffer, sizeof(buffer), &result) == 0 && result != nullptr &&
      result->pw_dir != nullptr && result->pw_dir[0] == '/') {
    return result->pw_dir;
  }
  return {};
}

bool HasDrive(const std::vector<DriveConfig>& drives, char letter) {
  return std::any_of(drives.begin(), drives.end(), [letter](const DriveConfig& d) { return d.letter == letter; });
}

}  // namespace

MachineConfig MachineConfig::FromEnvironment() {
  MachineConfig config;
  if (const char* extra = std::getenv("VORBEK_DRIVES")) AddDrivesFromText(extra, &config.drives);
  config.appDataHostDir = posix::DefaultAppDataHostDir();
  config.appDataAvailable = config.appDataHostDir.has_value();
  // C:, where a Windows program expects to own its files, is a folder of the user's own, as
  // players know it from Wine: never the host's root, which belongs to the system.
  if (!HasDrive(config.drives, 'C') && config.appDataHostDir) {
    DriveConfig c;
    c.letter = 'C';
    c.hostDir = *config.appDataHostDir + (config.appDataHostDir->back() == '/' ? "" : "/") + "vorbek/drive_c";
    c.createOnFirstUse = true;
    config.drives.push_back(c);
  }
  // Every host path keeps a drive form through Z:. It is not a fixed disk of the machine, so the
  // searches for a second disk to install on pass it by, and nothing is created in its root.
  if (!HasDrive(config.drives, 'Z')) {
    DriveConfig z;
    z.letter = 'Z';
    z.hostDir = "/";
    z.type = DriveType::Remote;
    z.readOnlyRoot = true;
    config.drives.push_back(z);
  }
  std::sort(config.drives.begin(), config.drives.end(),
            [](const DriveConfig& a, const DriveConfig& b) { return a.letter < b.letter; });
  return config;
}

namespace posix {

std::optional<std::string> DefaultAppDataHostDir() {
  // The XDG rule: a relative $XDG_DATA_HOME is ignored.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg);
  std::string home = HomeDirectory();
  if (home.empty()) return std::nullopt;
  return home + (home.back() == '/' ? "" : "/") + ".local/share";
}

}  // namespace posix

}  // namespace plat
