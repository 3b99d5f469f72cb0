#include "tools/vorbek-pack/package_writer.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

struct ArchiveCloser {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryCloser {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveCloser>;
using EntryPtr = std::unique_ptr<archive_entry, EntryCloser>;

std::string LibError(archive* a, const std::string& what) {
  const char* text = archive_error_string(a);
  return what + ": " + (text ? text : "unknown archive error");
}

EntryPtr MakeHeader(const std::string& relPath, bool isDirectory, uint64_t size, uint32_t mode,
                    int64_t mtime) {
  EntryPtr e(archive_entry_new());
  archive_entry_set_pathname_utf8(e.get(), relPath.c_str());
  if (isDirectory) {
    archive_entry_set_filetype(e.get(), AE_IFDIR);
    archive_entry_set_perm(e.get(), 0755);
  } else {
    archive_entry_set_filetype(e.get(), AE_IFREG);
    // Owner read/write always; execute for everyone when the build had any execute bit.
    archive_entry_set_perm(e.get(), (mode & 0111u) ? 0755 : 0644);
    archive_entry_set_size(e.get(), static_cast<la_int64_t>(size));
  }
  archive_entry_set_mtime(e.get(), static_cast<time_t>(mtime), 0);
  return e;
}

bool CopyData(archive* a, const BuildEntry& entry, std::string* error) {
  std::FILE* f = std::fopen(entry.hostPath.c_str(), "rb");
  if (!f) {
    *error = "cannot read " + entry.relPath;
    return false;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(f, &std::fclose);
  std::vector<char> buffer(1 << 20);
  uint64_t total = 0;
  size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) {
    if (archive_write_data(a, buffer.data(), n) != static_cast<la_ssize_t>(n)) {
      *error = LibError(a, "cannot pack " + entry.relPath);
      return false;
    }
    total += n;
  }
  // The header promised entry.size bytes: a file that changed while being packed is an error.
  if (std::ferror(f) || total != entry.size) {
    *error = "the file changed or could not be read while packing: " + entry.relPath;
    return false;
  }
  return true;
}

bool WriteAll(archive* a, const std::vector<const BuildEntry*>& entries,
              const std::string& versionXml, std::string* error) {
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  // version.xml first: the package's version travels at the top of the archive.
  {
    EntryPtr header = MakeHeader("version.xml", false, versionXml.size(), 0644, now);
    if (archive_write_header(a, header.get()) != ARCHIVE_OK ||
        archive_write_data(a, versionXml.data(), versionXml.size()) !=
            static_cast<la_ssize_t>(versionXml.size())) {
      *error = LibError(a, "cannot pack version.xml");
      return false;
    }
  }
  for (const BuildEntry* entry : entries) {
    EntryPtr header =
        MakeHeader(entry->relPath, entry->isDirectory, entry->size, entry->mode, entry->mtime);
    if (archive_write_header(a, header.get()) != ARCHIVE_OK) {
      *error = LibError(a, "cannot pack " + entry->relPath);
      return false;
    }
    if (!entry->isDirectory && !CopyData(a, *entry, error)) return false;
  }
  if (archive_write_close(a) != ARCHIVE_OK) {
    *error = LibError(a, "cannot finish the package");
    return false;
  }
  return true;
}

}  // namespace

bool WritePackage(const std::string& archivePath, const std::vector<const BuildEntry*>& entries,
                  const std::string& versionXml, std::string* error) {
  const std::string partPath = archivePath + ".part";
  ArchivePtr a(archive_write_new());
  if (!a || archive_write_set_format_7zip(a.get()) != ARCHIVE_OK ||
      archive_write_set_format_option(a.get(), "7zip", "compression", "lzma2") != ARCHIVE_OK) {
    *error = "the 7z writer with LZMA2 is not available";
    return false;
  }
  if (archive_write_open_filename(a.get(), partPath.c_str()) != ARCHIVE_OK) {
    *error = LibError(a.get(), "cannot create " + partPath);
    return false;
  }
  bool ok = WriteAll(a.get(), entries, versionXml, error);
  a.reset();  // frees the writer and closes the file
  if (ok && std::rename(partPath.c_str(), archivePath.c_str()) != 0) {
    *error = "cannot rename " + partPath + " to " + archivePath;
    ok = false;
  }
  if (!ok) std::remove(partPath.c_str());
  return ok;
}

std::string PackageVersionXml(uint32_t versionCode) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<update>\n"
         "  <package>\n"
         "    <bundleVersionCode>" +
         std::to_string(versionCode) +
         "</bundleVersionCode>\n"
         "  </package>\n"
         "</update>\n";
}
