// The unpacked files of one package, each under a temporary name beside the file it is meant to
// become, until the whole package is in and checked. Commit then moves them into place, the
// package's top-level version.xml last; until then the installed game is untouched. Worker
// thread; one object per package.
//
// Commit keeps every file it replaces under a name of its own until the last move succeeded, so
// a move that fails half-way puts every replaced file back and removes the new ones: the
// installation is then exactly as it was. (version.xml, moved last, replaces its old copy in one
// move: nothing can fail after it.) A file that replaces one whose name differs only in letter
// case keeps the installed name, as writing over it on Windows would.
//
// Discard (and the destructor of an object that was not committed) removes every temporary file.
// Folders made for the temporary files stay (empty ones only when the package brought nothing
// else into them).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/update_reason.h"
#include "platform/platform.h"

class StagedPackage {
 public:
  // directory: the install folder the targets are below, ending with a backslash.
  StagedPackage(plat::IPlatform& platform, std::u16string directory);
  ~StagedPackage();
  StagedPackage(const StagedPackage&) = delete;
  StagedPackage& operator=(const StagedPackage&) = delete;

  // Takes a complete, checked temporary file for target; mode is the entry's POSIX mode
  // (0 or 0666: no attributes to set). manifest: the package's top-level version.xml (one only:
  // a later one replaces an earlier one, whose temporary file is removed).
  void Add(std::u16string temp, std::u16string target, unsigned mode, bool manifest);

  // The temporary file of the package's version.xml; empty when it brought none.
  const std::u16string& ManifestTemp() const { return manifest_.temp; }
  size_t Files() const { return files_.size() + (manifest_.temp.empty() ? 0 : 1); }

  // Moves everything into place. False (with *reason: the file, what failed, the OS error) when
  // a move failed; every file is then as it was before and the temporaries are gone.
  bool Commit(UpdateReason* reason);
  // Removes every temporary file not yet moved into place.
  void Discard();

 private:
  struct Staged {
    std::u16string temp;
    std::u16string target;
    unsigned mode = 0;
    std::u16string backup;  // where Commit put the file it replaced; empty when none
    bool placed = false;
  };

  bool Place(Staged& file, bool keepReplaced, UpdateReason* reason);
  // The name the existing file at target has on the disk (its letter case), in target's folder.
  std::u16string InstalledName(const std::u16string& target);
  void Undo(Staged& file);
  void UndoAll();

  plat::IPlatform& platform_;
  std::u16string directory_;
  std::vector<Staged> files_;
  std::map<std::u16string, std::vector<std::u16string>> listings_;  // folder -> names, read once
  Staged manifest_;
  bool committed_ = false;
};

// Sets the attributes an archive entry's POSIX mode stands for on path (nothing for a plain
// file): the permission bits with the Unix extension, read-only when no write bit is set.
void ApplyEntryAttributes(plat::IPlatform& platform, const std::u16string& path, unsigned mode);

// A name beside target that no file has yet, made with WriteNew; the file is open for writing.
// suffix tells what it is for (".unpack"). *error: the OS error of the last attempt when none
// could be made.
plat::File CreateFileBeside(plat::IPlatform& platform, const std::u16string& target, const char16_t* suffix,
                            std::u16string* path, std::error_code* error);
