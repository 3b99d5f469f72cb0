// Whether the game or its web-view process runs.
#include <string>
#include <vector>

#include "loader/install/game_files.h"

namespace {

std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

bool IsGameRunning(plat::IPlatform& platform, std::string* which) {
  std::vector<std::string> names;
  // A list that cannot be read counts as no game running.
  if (!platform.ListProcessNames(&names)) return false;
  for (const std::string& name : names) {
    const std::string lower = AsciiLower(name);
    if (lower == "vorbek.exe" || lower == "vorbek_pc_webview.exe") {
      if (which != nullptr) *which = name;
      return true;
    }
  }
  return false;
}
