/*
 * Maps Windows paths to host paths through the configured drive letters, and back again.
 * MapWindowsPath finds the drive, normalises "." and ".." with AppendComponents, and rebuilds the
 * path under the drive's normalised folder with JoinHost. A relative path first goes through
 * HostToWindows, so it resolves against the current directory's drive. HostToWindows picks the
 * drive whose folder is the longest component prefix of the host path. No state is kept between
 * calls.
 */
#include "platform/posix/path_rules.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>

namespace plat::posix {
namespace {

// Splits on both separators, dropping empty parts and "."; ".." removes the previous part and
// is dropped at the root, as Windows does when it makes a path absolute.
void AppendComponents(std::string_view path, std::vector<std::string_view>* parts) {
  size_t i = 0;
  // Using <= lets the text after the last separator, or a path with none, be handled once before i
  // passes the end.
  while (i <= path.size()) {
    size_t end = path.find_first_of("\\/", i);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(i, end - i);
    if (part == "..") {
      if (!parts->empty()) parts->pop_back();
    } else if (!part.empty() && part != ".") {
      parts->push_back(part);
    }
    i = end + 1;
  }
}

std::string JoinHost(std::string_view base, const std::vector<std::string_view>& parts,
                     bool trailingSeparator) {
  std::string out(base);
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  // An empty base becomes "/". Trailing slashes are trimmed first, so JoinHost("/mnt/g/",
  // {"a","b"}, true) gives "/mnt/g/a/b/".
  if (out.empty()) out = "/";
  for (std::string_view part : parts) {
    if (out.back() != '/') out += '/';
    out += part;
  }
  // With no parts no slash is added, so the root stays "/" and not "//".
  if (trailingSeparator && !parts.empty()) out += '/';
  return out;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Normalised host directory of a drive: absolute, no trailing slash except the root "/".
std::string NormalizedHostDir(const std::string& dir) {
  std::vector<std::string_view> parts;
  AppendComponents(dir, &parts);
  return JoinHost("/", parts, false);
}

}  // namespace

const DriveConfig* FindDrive(const std::vector<DriveConfig>& drives, char letter) {
  char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (const DriveConfig& d : drives) {
    if (d.letter == upper) return &d;
  }
  return nullptr;
}

MappedPath MapWindowsPath(const std::vector<DriveConfig>& drives, std::string_view path,
                          const std::string& cwdHost) {
  // An empty path or one holding NUL yields an empty host path, which makes every later host-file
  // operation fail.
  if (path.empty() || path.find('\0') != std::string_view::npos) return {};
  const bool trailing = IsSeparator(path.back());
  const DriveConfig* drive = nullptr;
  std::string_view rest;
  // The letter is matched upper-cased. "d:foo" is taken relative to D:'s folder, since rest is
  // joined under the drive root.
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    drive = FindDrive(drives, path[0]);
    if (drive == nullptr) return {};
    rest = path.substr(2);
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    return {};  // UNC and device paths name no drive of ours
  } else if (IsSeparator(path[0])) {
    drive = FindDrive(drives, 'C');
    if (drive == nullptr) return {};
    rest = path;
  } else {
    // Relative: resolve against the current directory in Windows form when a drive holds it,
    // so ".." stops at that drive's root; otherwise against the host directory itself.
    std::string cwdWindows = HostToWindows(drives, cwdHost, "/");
    if (!cwdWindows.empty()) {
      if (cwdWindows.back() != '\\') cwdWindows += '\\';
      // The joined path starts with a drive letter, so the recursive call takes the first branch
      // and stops there. With D at /mnt/g and cwd /mnt/g/x, "..\..\a" maps to /mnt/g/a, because
      // ".." cannot leave the drive's root.
      return MapWindowsPath(drives, cwdWindows + std::string(path), cwdHost);
    }
    std::vector<std::string_view> parts;
    AppendComponents(cwdHost, &parts);
    AppendComponents(path, &parts);
    // The host path is used directly here, with no drive and a root length of 1 for "/".
    return MappedPath{JoinHost("/", parts, trailing), nullptr, 1};
  }
  std::vector<std::string_view> parts;
  AppendComponents(rest, &parts);
  // ".." and "." in the configured folder are resolved too, so the root length matches the start
  // of the returned path.
  const std::string root = NormalizedHostDir(drive->hostDir);
  return MappedPath{JoinHost(root, parts, trailing), drive, root.size()};
}

std::string WindowsToHost(const std::vector<DriveConfig>& drives, std::string_view path,
                          const std::string& cwdHost) {
  return MapWindowsPath(drives, path, cwdHost).host;
}

std::string HostToWindows(const std::vector<DriveConfig>& drives, std::string_view hostPath,
                          const std::string& cwdHost) {
  if (hostPath.empty() || hostPath.find('\0') != std::string_view::npos) return {};
  std::vector<std::string_view> parts;
  // A relative host path is placed under cwdHost first.
  if (hostPath[0] != '/') AppendComponents(cwdHost, &parts);
  // Only "/" separates host names; a backslash is an ordinary character there.
  size_t i = 0;
  while (i <= hostPath.size()) {
    size_t end = hostPath.find('/', i);
    if (end == std::string_view::npos) end = hostPath.size();
    std::string_view part = hostPath.substr(i, end - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = end + 1;
  }
  const DriveConfig* best = nullptr;
  size_t bestDepth = 0;
  for (const DriveConfig& d : drives) {
    std::vector<std::string_view> dirParts;
    std::string dir = d.hostDir;
    size_t j = 0;
    // A drive's folder is split on "/" only, and its ".." parts are kept as they are.
    while (j <= dir.size()) {
      size_t end = dir.find('/', j);
      if (end == std::string::npos) end = dir.size();
      std::string_view part = std::string_view(dir).substr(j, end - j);
      if (!part.empty() && part != ".") dirParts.push_back(part);
      j = end + 1;
    }
    if (dirParts.size() > parts.size()) continue;
    bool prefix = true;
    for (size_t k = 0; k < dirParts.size() && prefix; ++k) prefix = dirParts[k] == parts[k];
    if (!prefix) continue;
    // The deepest match wins, and a tie keeps the earlier drive. With Z at "/" (no parts) and D at
    // "/mnt/g" (two parts), "/mnt/g/a" becomes "D:\a".
    if (best == nullptr || dirParts.size() > bestDepth) {
      best = &d;
      bestDepth = dirParts.size();
    }
  }
  if (best == nullptr) return {};
  std::string out;
  out += best->letter;
  out += ":\\";
  // The drive's own folder gives just "D:\".
  for (size_t k = bestDepth; k < parts.size(); ++k) {
    if (k > bestDepth) out += '\\';
    out += parts[k];
  }
  return out;
}

std::string CurrentHostDirectory() {
  std::string buffer(4096, '\0');
  // The buffer doubles on ERANGE until it passes 1 MiB. After that, or on any other error, "/" is
  // returned.
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return "/";
    buffer.resize(buffer.size() * 2);
  }
  // getcwd writes a NUL-terminated string, so the buffer is cut at that NUL.
  buffer.resize(buffer.find('\0'));
  return buffer;
}

}  // namespace plat::posix
