#include "loader/update/staged_package.h"

#include <algorithm>
#include <atomic>
#include <cwctype>

#include "platform/text.h"

namespace {

// Mode libarchive reports for a file whose entry carries no Unix mode and no read-only bit.
constexpr unsigned kPlainFileMode = 0666;

std::atomic<uint32_t> g_nameCounter{0};

}  // namespace

void ApplyEntryAttributes(plat::IPlatform& platform, const std::u16string& path, unsigned mode) {
  const unsigned permissions = mode & 0777;
  if (mode == 0 || permissions == kPlainFileMode) return;
  uint32_t attributes = plat::kFileAttributeUnixExtension | (static_cast<uint32_t>(mode & 0xFFFF) << 16);
  if ((permissions & 0222) == 0) attributes |= plat::kFileAttributeReadOnly;
  platform.SetFileAttributes(std::u16string_view(path), attributes);
}

plat::File CreateFileBeside(plat::IPlatform& platform, const std::u16string& target, const char16_t* suffix,
                            std::u16string* path, std::error_code* error) {
  for (int attempt = 0; attempt < 64; ++attempt) {
    const uint32_t n = g_nameCounter.fetch_add(1);
    std::u16string candidate = target + u".~" + plat::AnsiToWide(std::to_string(n)) + suffix;
    plat::File file = platform.OpenFile(std::u16string_view(candidate), plat::OpenMode::WriteNew);
    if (file.IsOpen()) {
      *path = std::move(candidate);
      return file;
    }
    *error = plat::LastFileError();
    // Only a name that is taken is worth another try; anything else fails the same way again.
    if (!platform.PathFileExists(std::u16string_view(candidate))) break;
  }
  return plat::File();
}

namespace {

bool SameNameWithoutCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && std::towupper(static_cast<wint_t>(a[i])) != std::towupper(static_cast<wint_t>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::u16string StagedPackage::InstalledName(const std::u16string& target) {
  const size_t slash = target.find_last_of(u'\\');
  if (slash == std::u16string::npos) return target;
  const std::u16string folder = target.substr(0, slash + 1);
  const std::u16string name = target.substr(slash + 1);
  auto it = listings_.find(folder);
  if (it == listings_.end()) {
    std::vector<plat::FindDataW> entries;
    std::vector<std::u16string> names;
    if (platform_.ListDirectory(std::u16string_view(folder), &entries)) {
      for (plat::FindDataW& e : entries) names.push_back(std::move(e.cFileName));
    }
    it = listings_.emplace(folder, std::move(names)).first;
  }
  // A name that exists as written is the one the file system takes first.
  for (const std::u16string& n : it->second) {
    if (n == name) return target;
  }
  for (const std::u16string& n : it->second) {
    if (SameNameWithoutCase(n, name)) return folder + n;
  }
  return target;
}

StagedPackage::StagedPackage(plat::IPlatform& platform, std::u16string directory)
    : platform_(platform), directory_(std::move(directory)) {}

StagedPackage::~StagedPackage() {
  if (!committed_) Discard();
}

void StagedPackage::Add(std::u16string temp, std::u16string target, unsigned mode, bool manifest) {
  Staged file{std::move(temp), std::move(target), mode, {}, false};
  if (!manifest) {
    files_.push_back(std::move(file));
    return;
  }
  if (!manifest_.temp.empty()) platform_.DeleteFile(std::u16string_view(manifest_.temp));
  manifest_ = std::move(file);
}

void StagedPackage::Discard() {
  for (Staged& file : files_) {
    if (!file.placed && !file.temp.empty()) platform_.DeleteFile(std::u16string_view(file.temp));
  }
  files_.clear();
  if (!manifest_.placed && !manifest_.temp.empty()) platform_.DeleteFile(std::u16string_view(manifest_.temp));
  manifest_ = Staged{};
}

bool StagedPackage::Place(Staged& file, bool keepReplaced, UpdateReason* reason) {
  auto fail = [&](std::string what, std::error_code os) {
    *reason = UpdateReason(UpdateCause::kInstallCommit, PathText(file.target), std::move(what), os);
    return false;
  };
  const uint32_t existing = platform_.GetFileAttributes(std::u16string_view(file.target));
  if (existing != plat::kInvalidFileAttributes) {
    // Checked before unpacking already; the folder may have changed since.
    if ((existing & plat::kFileAttributeDirectory) != 0) return fail("a folder of that name is in the way", {});
    if ((existing & plat::kFileAttributeReadOnly) != 0) return fail("a read-only file is in the way", {});
    file.target = InstalledName(file.target);
  }
  if (existing != plat::kInvalidFileAttributes && keepReplaced) {
    std::error_code error;
    plat::File placeholder = CreateFileBeside(platform_, file.target, u".unpack-old", &file.backup, &error);
    if (!placeholder.IsOpen()) return fail("cannot make room for the file it replaces", error);
    placeholder.Close();
    if (!platform_.MoveFileReplace(std::u16string_view(file.target), std::u16string_view(file.backup))) {
      const std::error_code os = plat::LastFileError();
      platform_.DeleteFile(std::u16string_view(file.backup));
      file.backup.clear();
      return fail("cannot move the file it replaces aside", os);
    }
  }
  if (!platform_.MoveFileReplace(std::u16string_view(file.temp), std::u16string_view(file.target))) {
    const std::error_code os = plat::LastFileError();
    if (!file.backup.empty() &&
        platform_.MoveFileReplace(std::u16string_view(file.backup), std::u16string_view(file.target))) {
      file.backup.clear();
    }
    return fail("cannot move it into place", os);
  }
  file.placed = true;
  // A later file of the package with this name in another case replaces this one.
  const size_t slash = file.target.find_last_of(u'\\');
  auto listing = listings_.find(file.target.substr(0, slash + 1));
  if (slash != std::u16string::npos && listing != listings_.end()) {
    const std::u16string name = file.target.substr(slash + 1);
    if (std::find(listing->second.begin(), listing->second.end(), name) == listing->second.end()) {
      listing->second.push_back(name);
    }
  }
  ApplyEntryAttributes(platform_, file.target, file.mode);
  return true;
}

void StagedPackage::Undo(Staged& file) {
  if (!file.placed) return;
  // The new file may have been made read-only by its attributes.
  platform_.SetFileAttributes(std::u16string_view(file.target), plat::kFileAttributeNormal);
  if (!file.backup.empty()) {
    if (platform_.MoveFileReplace(std::u16string_view(file.backup), std::u16string_view(file.target))) {
      file.backup.clear();
    }
  } else {
    platform_.DeleteFile(std::u16string_view(file.target));
  }
  file.placed = false;
  file.temp.clear();  // it became the target and is gone again
}

void StagedPackage::UndoAll() {
  if (manifest_.placed) Undo(manifest_);
  // Newest first: a package that names one file twice gets the older of its copies back first,
  // then the original.
  for (auto it = files_.rbegin(); it != files_.rend(); ++it) Undo(*it);
  Discard();
}

bool StagedPackage::Commit(UpdateReason* reason) {
  if (committed_) return true;
  UpdateReason local;
  UpdateReason& why = reason != nullptr ? *reason : local;
  for (Staged& file : files_) {
    if (!Place(file, true, &why)) {
      UndoAll();
      return false;
    }
  }
  // Everything before version.xml reaches the disk first: a power loss can then lose the new
  // version.xml, but never leave it beside files whose data never got there.
  if (!manifest_.temp.empty() && !platform_.FlushFileSystem(std::u16string_view(directory_))) {
    why = UpdateReason(UpdateCause::kInstallCommit, PathText(directory_), "cannot flush the unpacked files to the disk",
                       plat::LastFileError());
    UndoAll();
    return false;
  }
  if (!manifest_.temp.empty() && !Place(manifest_, false, &why)) {
    UndoAll();
    return false;
  }
  committed_ = true;
  // Everything is in place: what was replaced is no longer needed (a backup that cannot be
  // removed only takes room).
  for (Staged& file : files_) {
    if (!file.backup.empty()) platform_.DeleteFile(std::u16string_view(file.backup));
  }
  if (!manifest_.backup.empty()) platform_.DeleteFile(std::u16string_view(manifest_.backup));
  files_.clear();
  manifest_ = Staged{};
  return true;
}
