#include "platform/posix/name_case.h"

#include <dirent.h>
#include <locale.h>
#include <sys/stat.h>
#include <wctype.h>

#include <algorithm>

namespace plat::posix {
namespace {

// The C library's case mapping for all of Unicode, whatever the process locale says. Made once;
// towupper_l on a locale object is safe from any thread.
locale_t CaseLocale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

char16_t UpperUnit(char32_t cp) {
  if (cp >= u'a' && cp <= u'z') return static_cast<char16_t>(cp - (u'a' - u'A'));
  if (cp < 0x80) return static_cast<char16_t>(cp);
  const locale_t locale = CaseLocale();
  if (locale == static_cast<locale_t>(nullptr)) return static_cast<char16_t>(cp);
  const wint_t upper = towupper_l(static_cast<wint_t>(cp), locale);
  // NTFS's table has one 16-bit unit per character: a mapping out of the plane does not exist.
  return upper <= 0xFFFF ? static_cast<char16_t>(upper) : static_cast<char16_t>(cp);
}

// Length and value of the UTF-8 sequence at text[i]; 0 when the byte starts no valid sequence
// (overlong forms, surrogates and values above U+10FFFF included).
size_t DecodeUtf8(std::string_view text, size_t i, char32_t* cp) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) {
    *cp = lead;
    return 1;
  }
  size_t extra = 0;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    value = lead & 0x07;
  } else {
    return 0;
  }
  if (i + extra >= text.size()) return 0;
  for (size_t k = 1; k <= extra; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (value < kMin[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *cp = value;
  return extra + 1;
}

std::string Join(const std::string& folder, std::string_view name) {
  std::string out = folder;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The name among candidates (all with the same key) that a lookup of name gives: the name as
// written when it is there, else the first in directory order.
const std::string* Choose(const std::vector<std::string>& candidates, std::string_view name) {
  const std::string* best = nullptr;
  for (const std::string& c : candidates) {
    if (c == name) return &c;
    if (best == nullptr || c < *best) best = &c;
  }
  return best;
}

// Every entry of folder except "." and ".."; false when it cannot be read.
template <typename Visit>
bool ReadFolder(std::string_view folder, Visit visit) {
  DIR* dir = opendir(std::string(folder).c_str());
  if (dir == nullptr) return false;
  while (dirent* e = readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name != "." && name != "..") visit(name);
  }
  closedir(dir);
  return true;
}

bool LookUp(std::string_view folder, std::string_view name, FolderNameCache* cache, std::string* found) {
  if (cache != nullptr) return cache->Find(folder, name, found) && !found->empty();
  const std::u16string key = NameKey(name);
  std::vector<std::string> candidates;
  if (!ReadFolder(folder, [&](std::string_view entry) {
        if (NameKey(entry) == key) candidates.emplace_back(entry);
      })) {
    return false;
  }
  const std::string* chosen = Choose(candidates, name);
  if (chosen == nullptr) return false;
  *found = *chosen;
  return true;
}

}  // namespace

std::u16string NameKey(std::string_view utf8Name) {
  std::u16string key;
  key.reserve(utf8Name.size());
  for (size_t i = 0; i < utf8Name.size();) {
    char32_t cp = 0;
    const size_t n = DecodeUtf8(utf8Name, i, &cp);
    if (n == 0) {
      key.push_back(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(utf8Name[i])));
      ++i;
      continue;
    }
    i += n;
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      key.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      key.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      key.push_back(UpperUnit(cp));
    }
  }
  return key;
}

bool NtfsNameLess(std::string_view a, std::string_view b) {
  const std::u16string ka = NameKey(a);
  const std::u16string kb = NameKey(b);
  if (ka != kb) return ka < kb;
  return a < b;
}

FolderNameCache::Listing* FolderNameCache::ListingOf(std::string_view folder) {
  auto it = folders_.find(folder);
  if (it != folders_.end()) return &it->second;
  Listing listing;
  if (!ReadFolder(folder, [&](std::string_view name) { listing.byKey[NameKey(name)].emplace_back(name); })) {
    return nullptr;
  }
  return &folders_.emplace(folder, std::move(listing)).first->second;
}

bool FolderNameCache::Find(std::string_view folder, std::string_view name, std::string* found) {
  found->clear();
  Listing* listing = ListingOf(folder);
  if (listing == nullptr) return false;
  auto it = listing->byKey.find(NameKey(name));
  if (it != listing->byKey.end()) {
    if (const std::string* chosen = Choose(it->second, name)) *found = *chosen;
  }
  return true;
}

void FolderNameCache::Added(std::string_view folder, std::string_view name) {
  auto it = folders_.find(folder);
  if (it == folders_.end()) return;  // read when it is first needed
  std::vector<std::string>& names = it->second.byKey[NameKey(name)];
  if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
}

void FolderNameCache::Removed(std::string_view folder, std::string_view name) {
  auto it = folders_.find(folder);
  if (it == folders_.end()) return;
  auto key = it->second.byKey.find(NameKey(name));
  if (key == it->second.byKey.end()) return;
  std::vector<std::string>& names = key->second;
  names.erase(std::remove(names.begin(), names.end(), name), names.end());
  if (names.empty()) it->second.byKey.erase(key);
}

void FolderNameCache::CreatedEmptyFolder(std::string_view folder) {
  auto it = folders_.find(folder);
  if (it != folders_.end()) {
    it->second = Listing{};
  } else {
    folders_.emplace(std::string(folder), Listing{});
  }
}

bool SplitLastName(std::string_view path, std::string_view* folder, std::string_view* name) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || path == "/") return false;
  *folder = slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
  *name = path.substr(slash + 1);
  return !name->empty();
}

std::string ResolveNameCase(const std::string& path, size_t rootLength, FolderNameCache* cache, bool* exists) {
  if (exists != nullptr) *exists = true;
  // Exact hits first: the common case is one lstat and no folder is read.
  if (path.empty() || Exists(path)) return path;
  if (exists != nullptr) *exists = false;
  if (rootLength > path.size()) return path;

  const bool trailing = path.size() > 1 && path.back() == '/';
  // The common miss: the folder is there as written and only the last name is new (or there
  // in another case).
  std::string_view folder, name;
  if (SplitLastName(path, &folder, &name) && folder.size() >= rootLength && Exists(std::string(folder))) {
    std::string actual;
    if (!LookUp(folder, name, cache, &actual)) return path;
    if (exists != nullptr) *exists = true;
    std::string resolved = Join(std::string(folder), actual);
    if (trailing) resolved += '/';
    return resolved;
  }

  const std::string_view text(path);
  std::vector<std::string_view> parts;
  for (size_t i = rootLength; i < path.size();) {
    size_t end = path.find('/', i);
    if (end == std::string::npos) end = path.size();
    if (end > i) parts.push_back(text.substr(i, end - i));
    i = end + 1;
  }
  if (parts.empty()) return path;

  // The path up to and with its first count components (the drive's folder for none): the
  // path is the drive's folder and its components joined by single slashes.
  auto prefix = [&](size_t count) {
    if (count == 0) return rootLength == 0 ? std::string_view("/") : text.substr(0, rootLength);
    const std::string_view& last = parts[count - 1];
    return text.substr(0, static_cast<size_t>(last.data() - text.data()) + last.size());
  };
  // The deepest folder that exists as written; the missing part below it is looked up.
  size_t known = parts.size() - 1;
  while (known > 0 && !Exists(std::string(prefix(known)))) --known;

  std::string current(prefix(known));
  bool found = true;
  for (size_t i = known; i < parts.size(); ++i) {
    std::string actual;
    if (found && LookUp(current, parts[i], cache, &actual)) {
      current = Join(current, actual);
    } else {
      // Missing in every case: nothing below it exists, and a new name keeps its case.
      found = false;
      current = Join(current, parts[i]);
    }
  }
  if (trailing) current += '/';
  if (exists != nullptr) *exists = found;
  return current;
}

}  // namespace plat::posix
