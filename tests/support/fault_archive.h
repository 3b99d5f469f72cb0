// Writes 7z archives with any entry a hostile server could put in one (names that climb out,
// links, device nodes, duplicates), through libarchive's 7z writer. Test thread; the caller
// links libarchive (the engine library brings it).
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <string>
#include <utility>
#include <vector>

struct ArchiveEntrySpec {
  ArchiveEntrySpec(std::string n, unsigned t = AE_IFREG, std::string d = "", std::string s = "",
                   std::string h = "")
      : name(std::move(n)), type(t), data(std::move(d)), symlink(std::move(s)), hardlink(std::move(h)) {}

  std::string name;           // stored exactly as given (UTF-8)
  unsigned type = AE_IFREG;   // AE_IFREG, AE_IFDIR, AE_IFLNK, AE_IFCHR, AE_IFIFO, ...
  std::string data;           // file content
  std::string symlink;        // link target for AE_IFLNK
  std::string hardlink;       // hard link target (7z stores such an entry as an empty file)
};

// Writes the entries, in order, to a 7z archive at hostPath; false when libarchive refused.
inline bool WriteSevenZip(const std::string& hostPath, const std::vector<ArchiveEntrySpec>& entries) {
  archive* a = archive_write_new();
  bool ok = archive_write_set_format_7zip(a) == ARCHIVE_OK &&
            archive_write_open_filename(a, hostPath.c_str()) == ARCHIVE_OK;
  for (const ArchiveEntrySpec& entry : entries) {
    if (!ok) break;
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname_utf8(e, entry.name.c_str());
    archive_entry_set_filetype(e, entry.type);
    archive_entry_set_perm(e, entry.type == AE_IFDIR ? 0755 : 0644);
    if (!entry.symlink.empty()) archive_entry_set_symlink(e, entry.symlink.c_str());
    if (!entry.hardlink.empty()) archive_entry_set_hardlink(e, entry.hardlink.c_str());
    archive_entry_set_size(e, entry.type == AE_IFREG ? static_cast<la_int64_t>(entry.data.size()) : 0);
    ok = archive_write_header(a, e) == ARCHIVE_OK;
    if (ok && entry.type == AE_IFREG && !entry.data.empty()) {
      ok = archive_write_data(a, entry.data.data(), entry.data.size()) ==
           static_cast<la_ssize_t>(entry.data.size());
    }
    archive_entry_free(e);
  }
  ok = archive_write_close(a) == ARCHIVE_OK && ok;
  archive_write_free(a);
  return ok;
}
