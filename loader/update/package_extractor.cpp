// Package extraction: a counting pass over the 7z headers, then one streaming pass that writes
// each file under a temporary name (StagedPackage); ExtractPackage then commits the lot.
#include "loader/update/package_extractor.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "loader/update/archive_reader.h"
#include "loader/update/entry_name.h"
#include "platform/text.h"

namespace {

// Decoded data is gathered into writes of this size, whatever the block size of the decoder.
constexpr size_t kWriteBlock = 1 << 20;

struct Extraction {
  plat::IPlatform& platform;
  std::u16string directory;  // ends with a backslash
  std::unique_ptr<unsigned char[]> buffer;  // kWriteBlock bytes
  StagedPackage& staged;
  std::set<std::u16string> folders;  // folders below the directory already made for this package
  ExtractReport& report;
  std::string entryName;  // the current entry's name as the archive spells it (UTF-8)

  // Records why the current entry failed; false, for the caller to return.
  bool Fail(UpdateCause cause, const std::u16string& file, std::string detail, std::error_code os = {}) {
    report.reason = UpdateReason(cause, file.empty() ? entryName : PathText(file), std::move(detail), os);
    if (!file.empty()) report.reason.AddDetail("entry " + entryName);
    return false;
  }
};

// The package's own version.xml at the top of the output directory: the only record of the
// installed version, so it is moved into place after every other entry. Names compare without
// case, as the installation's file system has them.
bool IsTopLevelManifest(const std::vector<std::u16string>& components) {
  if (components.size() != 1 || components[0].size() != 11) return false;
  for (size_t i = 0; i < 11; ++i) {
    char16_t c = components[0][i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != u"version.xml"[i]) return false;
  }
  return true;
}

// Each "\" or "/" inside the output directory closes one level; each is created if missing.
void CreateDirectoryLevels(plat::IPlatform& platform, const std::u16string& directory) {
  for (size_t i = 1; i < directory.size(); ++i) {
    if (directory[i] == u'\\' || directory[i] == u'/') platform.CreateDirectory(std::u16string_view(directory).substr(0, i));
  }
}

// Creates the folders that hold components[0..count) below the output directory (errors are
// ignored: a missing folder shows up as a file that cannot be created).
// A package holds thousands of files in a few hundred folders: each folder is made once.
void CreateFolders(Extraction& x, const std::vector<std::u16string>& components, size_t count) {
  for (size_t i = 1; i <= count; ++i) {
    std::u16string folder = x.directory + JoinComponents(components, i);
    if (x.folders.count(folder) != 0) continue;
    x.platform.CreateDirectory(std::u16string_view(folder));
    x.folders.insert(std::move(folder));
  }
}

// Streams the current entry's data into out. False on a decoder error or a bad CRC (libarchive
// reports the CRC with the last block as a warning), or on a write error; target names the file
// the data is meant for in a reason.
bool CopyEntryData(Extraction& x, archive* a, plat::File& out, const std::u16string& target) {
  auto damaged = [&](const char* fallback) {
    const char* text = archive_error_string(a);
    return x.Fail(UpdateCause::kEntryDamaged, {}, text != nullptr ? text : fallback);
  };
  auto writeFailed = [&] {
    return x.Fail(UpdateCause::kEntryWrite, target, {}, plat::LastFileError());
  };
  size_t filled = 0;
  int64_t expected = 0;
  for (;;) {
    const void* block = nullptr;
    size_t size = 0;
    int64_t offset = 0;
    int r = archive_read_data_block(a, &block, &size, &offset);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK) return damaged("the data does not decode");
    // 7z data comes in order; anything else would put bytes in the wrong place.
    if (offset != expected) return damaged("the data is out of order");
    expected += static_cast<int64_t>(size);
    const auto* bytes = static_cast<const unsigned char*>(block);
    while (size > 0) {
      size_t take = std::min(size, kWriteBlock - filled);
      std::memcpy(x.buffer.get() + filled, bytes, take);
      filled += take;
      bytes += take;
      size -= take;
      if (filled == kWriteBlock) {
        if (!out.Write(x.buffer.get(), filled)) return writeFailed();
        x.report.bytes += filled;
        filled = 0;
      }
    }
  }
  if (filled != 0 && !out.Write(x.buffer.get(), filled)) return writeFailed();
  x.report.bytes += filled;
  return true;
}

bool ExtractFile(Extraction& x, archive* a, archive_entry* entry, const std::vector<std::u16string>& components) {
  if (components.empty()) return x.Fail(UpdateCause::kEntryRefused, {}, "a file entry without a name");
  CreateFolders(x, components, components.size() - 1);
  const std::u16string target = x.directory + JoinComponents(components, components.size());

  // An existing read-only file (or a folder) at the target fails the entry before any decoding.
  const uint32_t existing = x.platform.GetFileAttributes(std::u16string_view(target));
  if (existing != plat::kInvalidFileAttributes &&
      (existing & (plat::kFileAttributeReadOnly | plat::kFileAttributeDirectory)) != 0) {
    return x.Fail(UpdateCause::kEntryTarget, target,
                  (existing & plat::kFileAttributeDirectory) != 0 ? "a folder of that name" : "a read-only file");
  }

  std::u16string temp;
  std::error_code createError;
  plat::File out = CreateFileBeside(x.platform, target, u".unpack", &temp, &createError);
  if (!out.IsOpen()) return x.Fail(UpdateCause::kEntryWrite, target, {}, createError);
  bool ok = CopyEntryData(x, a, out, target);
  if (!out.Close() && ok) ok = x.Fail(UpdateCause::kEntryWrite, target, {}, plat::LastFileError());
  if (!ok) {
    x.platform.DeleteFile(std::u16string_view(temp));
    return false;
  }
  // Only a completely decoded, CRC-checked and written file is staged.
  x.staged.Add(std::move(temp), target, archive_entry_mode(entry), IsTopLevelManifest(components));
  return true;
}

bool ExtractEntry(Extraction& x, archive* a, archive_entry* entry, bool first) {
  const char* utf8 = archive_entry_pathname_utf8(entry);
  x.entryName = utf8 != nullptr ? utf8 : "";
  if (utf8 == nullptr) return x.Fail(UpdateCause::kEntryRefused, {}, "the entry's name cannot be read");
  std::vector<std::u16string> components;
  if (!SplitEntryName(plat::Utf8ToWide(utf8), &components)) {
    return x.Fail(UpdateCause::kEntryRefused, {}, "the name would leave the install folder or is not a file name");
  }

  // Links and special files are refused before anything is written for them: our packages
  // hold files and folders only, and a link is the classic way out of the output directory.
  const unsigned type = archive_entry_filetype(entry);
  if (archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr) {
    return x.Fail(UpdateCause::kEntryRefused, {}, "a link");
  }
  if (type != AE_IFREG && type != AE_IFDIR) return x.Fail(UpdateCause::kEntryRefused, {}, "neither a file nor a folder");

  if (first) CreateDirectoryLevels(x.platform, x.directory);
  if (type == AE_IFDIR) {
    CreateFolders(x, components, components.size());
    return true;
  }
  return ExtractFile(x, a, entry, components);
}

// Number of entries, from the headers alone (7z lists them all in its header; no data is
// decoded). -1 when the archive does not open as 7z or its header is damaged.
int64_t CountEntries(SevenZipReader& reader) {
  if (!reader.Open()) return -1;
  int64_t count = 0;
  archive_entry* entry = nullptr;
  for (;;) {
    int r = reader.Next(&entry);
    if (r == 0) return count;
    if (r < 0) return -1;
    ++count;
  }
}

// The reason for an archive the reader could not go through.
UpdateReason ArchiveFailure(const std::string& archiveText, const SevenZipReader& reader, const char* fallback) {
  const std::string text = reader.ErrorText();
  return UpdateReason(UpdateCause::kArchiveUnreadable, archiveText, text.empty() ? fallback : text);
}

bool Unpack(plat::IPlatform& platform, ArchiveSource& source, const std::string& archiveText,
            const std::u16string& directory, std::atomic<int32_t>* progress, ExtractReport& report,
            StagedPackage& staged) {
  // Libarchive's names follow the thread's locale; make them UTF-8 for both passes.
  plat::ThreadLocaleScope utf8(plat::ThreadLocaleScope::Kind::kUtf8Text);
  // Each folder is read once for the names that must be matched without case.
  const plat::NameCacheScope folderNames = platform.CacheFolderNames();
  int64_t count = 0;
  {
    SevenZipReader counter(source);
    count = CountEntries(counter);
    if (count < 0) {
      report.reason = ArchiveFailure(archiveText, counter, "not a 7z archive, or its header is damaged");
      return false;
    }
  }
  report.entries = count;

  SevenZipReader reader(source);
  if (!reader.Open()) {
    report.reason = ArchiveFailure(archiveText, reader, "it could not be read a second time");
    return false;
  }
  Extraction x{platform, directory, std::unique_ptr<unsigned char[]>(new unsigned char[kWriteBlock]), staged, {},
               report, {}};
  archive_entry* entry = nullptr;
  for (int64_t i = 0;; ++i) {
    int r = reader.Next(&entry);
    if (r == 0) return true;
    if (r < 0) {
      report.reason = ArchiveFailure(archiveText, reader, "the header is damaged");
      return false;
    }
    // More entries than counted means the file changed between the passes.
    if (i >= count) {
      report.reason = UpdateReason(UpdateCause::kArchiveUnreadable, archiveText, "it changed while it was read");
      return false;
    }
    if (progress != nullptr) progress->store(static_cast<int32_t>(i * 10000 / count));
    if (!ExtractEntry(x, reader.handle(), entry, i == 0)) return false;
    report.unpacked = i + 1;
  }
}

template <typename Ch>
bool ExtractPackageImpl(plat::IPlatform& platform, const std::basic_string<Ch>& archivePath,
                        const std::u16string& directory, std::atomic<int32_t>* progress, ExtractReport* report) {
  const auto started = std::chrono::steady_clock::now();
  ExtractReport local;
  ExtractReport& r = report != nullptr ? *report : local;
  r = ExtractReport{};
  plat::File file = platform.OpenFile(std::basic_string_view<Ch>(archivePath), plat::OpenMode::Read);
  if (!file.IsOpen()) {  // progress stays as it was
    r.reason = UpdateReason(UpdateCause::kArchiveUnreadable, PathText(archivePath), {}, plat::LastFileError());
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return false;
  }
  FileArchiveSource source(std::move(file));
  StagedPackage staged(platform, directory);
  bool ok = StagePackage(platform, source, PathText(archivePath), directory, progress, &r, &staged);
  if (ok && !staged.Commit(&r.reason)) ok = false;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return ok;
}

}  // namespace

bool StagePackage(plat::IPlatform& platform, ArchiveSource& source, const std::string& archiveText,
                  const std::u16string& directory, std::atomic<int32_t>* progress, ExtractReport* report,
                  StagedPackage* staged) {
  const auto started = std::chrono::steady_clock::now();
  ExtractReport local;
  ExtractReport& r = report != nullptr ? *report : local;
  r = ExtractReport{};
  bool ok = false;
  try {
    ok = Unpack(platform, source, archiveText, directory, progress, r, *staged);
  } catch (...) {
    // Out of memory: a failure like any other.
    ok = false;
    r.reason = UpdateReason(UpdateCause::kInternal, archiveText, "out of memory while unpacking");
  }
  if (!ok) staged->Discard();
  if (progress != nullptr) progress->store(10000);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return ok;
}

bool ExtractPackage(plat::IPlatform& platform, const std::string& archive, const std::string& directory,
                    std::atomic<int32_t>* progress, ExtractReport* report) {
  // Entry names are Unicode; the output directory is converted from the ANSI code page once, so
  // a non-ASCII directory and non-ASCII names both come out exact.
  return ExtractPackageImpl(platform, archive, plat::AnsiToWide(directory), progress, report);
}

bool ExtractPackage(plat::IPlatform& platform, const std::u16string& archive, const std::u16string& directory,
                    std::atomic<int32_t>* progress, ExtractReport* report) {
  return ExtractPackageImpl(platform, archive, directory, progress, report);
}
