#include "loader/update/entry_name.h"

#include "common/device_names.h"

namespace {

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

}  // namespace

bool SplitEntryName(std::u16string_view name, std::vector<std::u16string>* components) {
  components->clear();
  if (!name.empty() && IsSeparator(name[0])) return false;
  if (name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == u':') return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    std::u16string_view part = name.substr(start, end - start);
    // A device name would open the device on the player's machine, not a file.
    if (part == u".." || IsWindowsDeviceName(part)) {
      components->clear();
      return false;
    }
    if (!part.empty() && part != u".") components->emplace_back(part);
    start = end + 1;
  }
  return true;
}

std::u16string JoinComponents(const std::vector<std::u16string>& components, size_t count) {
  std::u16string path;
  for (size_t i = 0; i < components.size() && i < count; ++i) {
    if (i > 0) path += u'\\';
    path += components[i];
  }
  return path;
}
