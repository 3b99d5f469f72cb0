// The walk of an installation that digests the four listed game DLLs into DllDigestTable().
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/digest.h"
#include "loader/install/game_files.h"

namespace {

constexpr const std::array<std::string_view, 4>& kDllNamesA = kDigestedDllNames;

// The same names as UTF-16 texts (they are ASCII), for the wide walk.
const std::array<std::u16string, 4>& DllNamesW() {
  static const std::array<std::u16string, 4> names = [] {
    std::array<std::u16string, 4> wide;
    for (size_t i = 0; i < wide.size(); ++i) wide[i].assign(kDllNamesA[i].begin(), kDllNamesA[i].end());
    return wide;
  }();
  return names;
}

// Reads of 64 KiB: far fewer calls than small chunks, the same digest, and memory that does not
// grow with the file.
constexpr size_t kDigestChunk = 64 * 1024;

// MD5 of the whole file read as raw bytes; empty when the file cannot be opened. A read error
// ends the digest at the bytes read so far.
template <typename Ch>
bool DigestFile(plat::IPlatform& platform, const std::basic_string<Ch>& path, std::string* digest) {
  plat::File file = platform.OpenFile(std::basic_string_view<Ch>(path), plat::OpenMode::Read);
  if (!file.IsOpen()) return false;
  std::vector<unsigned char> buffer(kDigestChunk);
  Md5 md5;
  for (;;) {
    int64_t n = file.Read(buffer.data(), buffer.size());
    if (n <= 0) break;
    md5.Update(buffer.data(), static_cast<size_t>(n));
  }
  file.Close();
  *digest = md5.HexDigest();
  return true;
}

template <typename Ch>
bool EndsWithDll(const std::basic_string<Ch>& name) {
  // "The last occurrence of .dll is at the very end" is the same as ending with ".dll".
  static constexpr Ch kDll[] = {Ch('.'), Ch('d'), Ch('l'), Ch('l')};
  if (name.size() < 4) return false;
  return std::basic_string_view<Ch>(name).substr(name.size() - 4) == std::basic_string_view<Ch>(kDll, 4);
}

template <typename Ch, typename Entry, typename Name, size_t N>
void Scan(plat::IPlatform& platform, const std::basic_string<Ch>& dir, const std::basic_string<Ch>& prefix,
          const std::array<Name, N>& names) {
  std::vector<Entry> entries;
  if (!platform.ListDirectory(std::basic_string_view<Ch>(dir), &entries)) return;
  for (const Entry& entry : entries) {
    const std::basic_string<Ch>& name = entry.cFileName;
    // Links are not walked or digested: a link to a folder above would make the walk endless,
    // and only the installation's own regular files make its token.
    if (entry.bReparsePoint) continue;
    if (entry.bDirectory) {
      // "." and ".." and every other dot-folder are left out.
      if (name.empty() || name[0] == Ch('.')) continue;
      Scan<Ch, Entry, Name, N>(platform, dir + name + Ch('\\'), prefix + name + Ch('\\'), names);
      continue;
    }
    if (!EndsWithDll(name)) continue;
    const std::basic_string<Ch> relative = prefix + name;
    for (size_t i = 0; i < N; ++i) {
      if (relative.find(names[i]) == std::basic_string<Ch>::npos) continue;
      std::string digest;
      // The table key is always the narrow list name at the same position.
      if (DigestFile(platform, dir + name, &digest)) DllDigestTable()[std::string(kDllNamesA[i])] = digest;
      break;  // matched: no further list name is tried, opened or not
    }
  }
}

}  // namespace

const std::array<std::string_view, 4>& DigestedDllNamesA() { return kDllNamesA; }

std::map<std::string, std::string>& DllDigestTable() {
  static std::map<std::string, std::string> table;
  return table;
}

void ScanDllDigestsA(plat::IPlatform& platform, const std::string& dir, const std::string& prefix) {
  Scan<char, plat::FindDataA>(platform, dir, prefix, kDllNamesA);
}

void ScanDllDigestsW(plat::IPlatform& platform, const std::u16string& dir, const std::u16string& prefix) {
  Scan<char16_t, plat::FindDataW>(platform, dir, prefix, DllNamesW());
}
