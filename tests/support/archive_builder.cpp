/*
 * Builds 7z bytes with libarchive from the entries that SevenZipBuilder's chainable adders
 * collect. Each adder appends one Entry to entries_ in call order, and Method() picks the
 * compression. Bytes() switches the thread to a UTF-8 locale while it works, streams the writer's
 * output into a string through AppendToString, and writes one header per entry plus data for
 * non-empty files. Any refusal yields an empty string, which WriteTo treats as failure.
 */
#include "tests/support/archive_builder.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include "tests/support/temp_dir.h"

namespace {

// Maps the enum to the value libarchive's "compression" option takes for the 7zip format.
const char* MethodName(SevenZipMethod method) {
  switch (method) {
    case SevenZipMethod::kCopy: return "copy";
    case SevenZipMethod::kLzma2: return "lzma2";
    case SevenZipMethod::kLzma1: return "lzma1";
    case SevenZipMethod::kDeflate: return "deflate";
    case SevenZipMethod::kBzip2: return "bzip2";
    case SevenZipMethod::kPpmd: return "ppmd";
  }
  // Reached only for a value outside the listed enumerators, which falls back to LZMA2.
  return "lzma2";
}

// libarchive converts names through the thread's locale; UTF-8 keeps every name exact.
class ThreadUtf8 {
 public:
  // If newlocale fails, utf8_ stays null, the thread's locale is left unchanged and the destructor
  // does nothing.
  ThreadUtf8() : utf8_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
    if (utf8_ != nullptr) previous_ = uselocale(utf8_);
  }
  ~ThreadUtf8() {
    if (utf8_ == nullptr) return;
    // The thread must stop using utf8_ before it is freed, so the previous locale is restored
    // first.
    uselocale(previous_);
    freelocale(utf8_);
  }

 private:
  locale_t utf8_;
  locale_t previous_ = nullptr;
};

// Write callback: appends each chunk to the string given as client data and reports it all
// consumed, so out ends up holding the whole archive.
la_ssize_t AppendToString(archive*, void* out, const void* data, size_t size) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
  return static_cast<la_ssize_t>(size);
}

}  // namespace

SevenZipBuilder& SevenZipBuilder::File(std::string name, std::string bytes, unsigned mode) {
  entries_.push_back({Kind::kFile, std::move(name), std::move(bytes), mode});
  return *this;
}
SevenZipBuilder& SevenZipBuilder::Dir(std::string name, unsigned mode) {
  entries_.push_back({Kind::kDir, std::move(name), {}, mode});
  return *this;
}
SevenZipBuilder& SevenZipBuilder::Symlink(std::string name, std::string target) {
  entries_.push_back({Kind::kSymlink, std::move(name), std::move(target), 0777});
  return *this;
}
SevenZipBuilder& SevenZipBuilder::HardLink(std::string name, std::string target) {
  entries_.push_back({Kind::kHardLink, std::move(name), std::move(target), 0644});
  return *this;
}
// The mode field carries the file type here, not permissions.
SevenZipBuilder& SevenZipBuilder::Special(std::string name, unsigned type) {
  entries_.push_back({Kind::kSpecial, std::move(name), {}, type});
  return *this;
}
SevenZipBuilder& SevenZipBuilder::Method(SevenZipMethod method) {
  method_ = method;
  return *this;
}

std::string SevenZipBuilder::Bytes() const {
  ThreadUtf8 utf8;
  std::string out;
  archive* a = archive_write_new();
  if (a == nullptr) return {};
  // The chain short-circuits, so a failed setup step skips the entry loop, but close and free
  // below still run.
  bool ok = archive_write_set_format_7zip(a) == ARCHIVE_OK &&
            archive_write_set_format_option(a, "7zip", "compression", MethodName(method_)) == ARCHIVE_OK &&
            // The fastest level: tests want the format, not the ratio, and the default level's
            // encoder takes about 100 MB, which is slow to set up under AddressSanitizer.
            archive_write_set_format_option(a, "7zip", "compression-level", "1") == ARCHIVE_OK &&
            archive_write_set_bytes_in_last_block(a, 1) == ARCHIVE_OK &&
            archive_write_open(a, &out, nullptr, &AppendToString, nullptr) == ARCHIVE_OK;
  for (const Entry& e : entries_) {
    if (!ok) break;
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname_utf8(entry, e.name.c_str());
    // A fixed mtime makes the same entries give the same bytes on every run.
    archive_entry_set_mtime(entry, 1700000000, 0);
    switch (e.kind) {
      case Kind::kFile:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, e.mode);
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.bytes.size()));
        break;
      case Kind::kDir:
        archive_entry_set_filetype(entry, AE_IFDIR);
        archive_entry_set_perm(entry, e.mode);
        break;
      case Kind::kSymlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_perm(entry, e.mode);
        archive_entry_set_symlink_utf8(entry, e.bytes.c_str());
        break;
      case Kind::kHardLink:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, e.mode);
        archive_entry_set_hardlink_utf8(entry, e.bytes.c_str());
        // The size is zero, so no data is written for a hard link.
        archive_entry_set_size(entry, 0);
        break;
      case Kind::kSpecial:
        archive_entry_set_filetype(entry, e.mode);
        archive_entry_set_perm(entry, 0644);
        break;
    }
    ok = archive_write_header(a, entry) == ARCHIVE_OK;
    // Empty files get only a header; a short write counts as failure.
    if (ok && e.kind == Kind::kFile && !e.bytes.empty()) {
      ok = archive_write_data(a, e.bytes.data(), e.bytes.size()) == static_cast<la_ssize_t>(e.bytes.size());
    }
    archive_entry_free(entry);
  }
  // Close is always attempted so the writer is finished and freed, and the bytes are returned only
  // if every step succeeded.
  ok = archive_write_close(a) == ARCHIVE_OK && ok;
  archive_write_free(a);
  return ok ? out : std::string();
}

bool SevenZipBuilder::WriteTo(const std::string& hostPath) const {
  std::string bytes = Bytes();
  return !bytes.empty() && WriteHostFile(hostPath, bytes);
}
