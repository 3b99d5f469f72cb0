// File names as NTFS compares and orders them, over host names that are case-sensitive.
//
// NTFS keeps the case a name was created with but compares names through an upper-casing table:
// "vorbek_data\managed" and "vorbek_Data\Managed" are one folder, and a folder lists its entries
// sorted by their upper-cased UTF-16 form. The key of a host name (UTF-8) is that form: each
// UTF-16 unit of the name upper-cased by the C library's simple mapping (C.UTF-8), characters
// outside the basic plane unchanged. A byte that is not part of valid UTF-8 keeps its own key
// unit (0xDC00 + byte), so two different undecodable names never share a key.
//
// ResolveNameCase maps a host path to the entries that exist on disk: a path that exists as
// written is taken as it is (the common case costs one lstat); otherwise each component below
// the drive root that is missing as written is looked up without case in its folder, and the
// first component found in no case ends the lookup (the rest keeps the case it was given).
// Pure functions and a per-call cache; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plat::posix {

// The upper-cased UTF-16 key of a host name.
std::u16string NameKey(std::string_view utf8Name);

// NTFS directory order: by key (UTF-16 units as unsigned numbers); names with equal keys (which
// NTFS could not hold side by side) by their bytes, so the order is total.
bool NtfsNameLess(std::string_view a, std::string_view b);

// Listings of folders remembered for the length of one job (an extraction): each folder is read
// once, and the layer's own creations, renames and deletions keep the remembered listing true.
// Changes made by others meanwhile are not seen. One thread.
class FolderNameCache {
 public:
  // The entry of folder whose key equals the key of name; empty when there is none. Reads
  // the folder on its first use; false when it cannot be read.
  bool Find(std::string_view folder, std::string_view name, std::string* found);
  // The layer created (or renamed into) folder/name, or removed it. A folder made by the
  // layer starts with a known, empty listing.
  void Added(std::string_view folder, std::string_view name);
  void Removed(std::string_view folder, std::string_view name);
  void CreatedEmptyFolder(std::string_view folder);

 private:
  struct Listing {
    std::unordered_map<std::u16string, std::vector<std::string>> byKey;
  };
  // Folders are looked up by the text of a path without copying it.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  Listing* ListingOf(std::string_view folder);
  std::unordered_map<std::string, Listing, TextHash, std::equal_to<>> folders_;
};

// The host path of the entry that path names on disk, as described above. rootLength is the
// length of the drive's own folder at the start of path (never looked up without case).
// cache may be null (the folders are read each time). exists (may be null) tells whether the
// result names an existing entry.
std::string ResolveNameCase(const std::string& path, size_t rootLength, FolderNameCache* cache,
                            bool* exists);

// The parent folder and the last name of a host path ("/a/b/" gives "/a" and "b"), as parts of
// the path's text; false for "/" and for a path without a slash.
bool SplitLastName(std::string_view path, std::string_view* folder, std::string_view* name);

}  // namespace plat::posix
