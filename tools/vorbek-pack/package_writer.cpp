#include "tools/vorbek-pack/package_writer.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <cstdio>
#include <memory>

#include "tools/vorbek-pack/sha256.h"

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

// The archive's bytes go to the file through this sink, which also digests them: the SHA-256
// of a package costs no second read.
struct Sink {
  std::FILE* file = nullptr;
  Sha256 sha;
  uint64_t bytes = 0;
  bool failed = false;
};

la_ssize_t SinkWrite(archive*, void* data, const void* buffer, size_t length) {
  Sink* sink = static_cast<Sink*>(data);
  if (std::fwrite(buffer, 1, length, sink->file) != length) {
    sink->failed = true;
    return -1;
  }
  sink->sha.Update(buffer, length);
  sink->bytes += length;
  return static_cast<la_ssize_t>(length);
}

// True (with the error text) when the write is to be given up.
bool Cancelled(const PackageWriteControl& control, std::string* error) {
  if (control.cancel && control.cancel->load(std::memory_order_relaxed)) {
    *error = kPackInterrupted;
    return true;
  }
  if (control.stop && control.stop->load(std::memory_order_relaxed)) {
    *error = kPackStopped;
    return true;
  }
  return false;
}

bool CopyData(archive* a, const BuildEntry& entry, const PackageWriteControl& control,
              std::vector<char>* buffer, std::string* error) {
  std::FILE* f = std::fopen(entry.hostPath.c_str(), "rb");
  if (!f) {
    *error = "cannot read " + entry.relPath;
    return false;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(f, &std::fclose);
  uint64_t total = 0;
  size_t n = 0;
  while ((n = std::fread(buffer->data(), 1, buffer->size(), f)) > 0) {
    if (archive_write_data(a, buffer->data(), n) != static_cast<la_ssize_t>(n)) {
      *error = LibError(a, "cannot pack " + entry.relPath);
      return false;
    }
    total += n;
    if (control.bytesDone) control.bytesDone->fetch_add(n, std::memory_order_relaxed);
    if (Cancelled(control, error)) return false;
  }
  // The header promised entry.size bytes: a file that changed while being packed is an error.
  if (std::ferror(f) || total != entry.size) {
    *error = "the file changed or could not be read while packing: " + entry.relPath;
    return false;
  }
  return true;
}

bool WriteAll(archive* a, const std::vector<const BuildEntry*>& entries,
              const std::string& versionXml, const PackageWriteControl& control,
              std::string* error) {
  // version.xml first: the package's version travels at the top of the archive.
  {
    EntryPtr header =
        MakeHeader("version.xml", false, versionXml.size(), 0644, control.versionXmlMtime);
    if (archive_write_header(a, header.get()) != ARCHIVE_OK ||
        archive_write_data(a, versionXml.data(), versionXml.size()) !=
            static_cast<la_ssize_t>(versionXml.size())) {
      *error = LibError(a, "cannot pack version.xml");
      return false;
    }
  }
  std::vector<char> buffer(1 << 20);
  for (const BuildEntry* entry : entries) {
    if (Cancelled(control, error)) return false;
    EntryPtr header =
        MakeHeader(entry->relPath, entry->isDirectory, entry->size, entry->mode, entry->mtime);
    if (archive_write_header(a, header.get()) != ARCHIVE_OK) {
      *error = LibError(a, "cannot pack " + entry->relPath);
      return false;
    }
    if (!entry->isDirectory && !CopyData(a, *entry, control, &buffer, error)) return false;
  }
  if (archive_write_close(a) != ARCHIVE_OK) {
    *error = LibError(a, "cannot finish the package");
    return false;
  }
  return true;
}

// libarchive converts entry names to the UTF-16 of the 7z format through the C library's
// character conversion, which needs a UTF-8 locale; in the "C" locale non-ASCII names come out
// empty. The locale is switched for this thread only, for the time of the write.
class Utf8ThreadLocale {
 public:
  Utf8ThreadLocale() {
    locale_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (locale_ != static_cast<locale_t>(0)) previous_ = uselocale(locale_);
  }
  ~Utf8ThreadLocale() {
    if (locale_ == static_cast<locale_t>(0)) return;
    uselocale(previous_);
    freelocale(locale_);
  }
  Utf8ThreadLocale(const Utf8ThreadLocale&) = delete;
  Utf8ThreadLocale& operator=(const Utf8ThreadLocale&) = delete;
  bool ok() const { return locale_ != static_cast<locale_t>(0); }

 private:
  locale_t locale_ = static_cast<locale_t>(0);
  locale_t previous_ = static_cast<locale_t>(0);
};

}  // namespace

bool WritePackageFile(const std::string& path, const std::vector<const BuildEntry*>& entries,
                      const std::string& versionXml, const PackageWriteControl& control,
                      PackageDigest* digest, std::string* error) {
  Utf8ThreadLocale utf8;
  if (!utf8.ok()) {
    *error = "the C.UTF-8 locale is not available for the entry names";
    return false;
  }
  ArchivePtr a(archive_write_new());
  const std::string level = std::to_string(kPackageCompressionLevel);
  if (!a || archive_write_set_format_7zip(a.get()) != ARCHIVE_OK ||
      archive_write_set_format_option(a.get(), "7zip", "compression", "lzma2") != ARCHIVE_OK ||
      archive_write_set_format_option(a.get(), "7zip", "compression-level", level.c_str()) !=
          ARCHIVE_OK ||
      // No zero padding after the archive: the file ends where the 7z data ends.
      archive_write_set_bytes_in_last_block(a.get(), 1) != ARCHIVE_OK) {
    *error = "the 7z writer with LZMA2 is not available";
    return false;
  }
  Sink sink;
  sink.file = std::fopen(path.c_str(), "wb");
  if (!sink.file) {
    *error = "cannot create " + path;
    return false;
  }
  if (archive_write_open2(a.get(), &sink, nullptr, &SinkWrite, nullptr, nullptr) != ARCHIVE_OK) {
    std::fclose(sink.file);
    *error = LibError(a.get(), "cannot create " + path);
    return false;
  }
  bool ok = WriteAll(a.get(), entries, versionXml, control, error);
  a.reset();  // frees the writer; everything it had was handed to the sink by the close
  if (std::fclose(sink.file) != 0 || sink.failed) {
    if (ok) *error = "cannot write " + path + " (disk full?)";
    ok = false;
  }
  if (!ok) return false;
  digest->bytes = sink.bytes;
  digest->sha256 = sink.sha.HexDigest();
  if (digest->sha256.empty()) {
    *error = "cannot compute the SHA-256 of " + path;
    return false;
  }
  return true;
}

std::string PackageVersionXml(uint32_t versionCode, size_t paddingChars) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<update>\n"
                    "  <package>\n"
                    "    <bundleVersionCode>" +
                    std::to_string(versionCode) +
                    "</bundleVersionCode>\n"
                    "  </package>\n"
                    "</update>\n";
  if (paddingChars == 0) return xml;
  // Pseudo-random base64 letters (no "-", so the comment stays well-formed) do not compress,
  // so the archive grows by about three quarters of their number.
  static const char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  xml += "<!-- padding: the loader refuses packages under 10000 bytes\n";
  uint64_t state = 0x9E3779B97F4A7C15ull ^ versionCode;
  for (size_t i = 0; i < paddingChars; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    xml += kLetters[(state >> 20) & 63];
    if (i % 76 == 75) xml += '\n';
  }
  xml += "\n-->\n";
  return xml;
}
