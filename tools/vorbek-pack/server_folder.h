// What vorbek-pack finds in the server folder before it writes: the release the folder serves
// now (its version.xml), partial files left by an interrupted run, and other runs writing the
// same folder. Host paths; single-threaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The release described by the folder's version.xml.
struct PreviousRelease {
  bool exists = false;  // the folder holds a version.xml
  bool usable = false;  // ... that the loader can read (bundleVersionCode above 0)
  uint32_t bundleVersionCode = 0;
  uint32_t incVersionCode = 0;
  uint32_t testVersionCode = 0;
  uint32_t testStopVersionCode = 0;

  // The test version players are offered by this manifest, 0 when none: the loader offers the
  // test package only when its code is above the current version.
  uint32_t OfferedTestVersion() const {
    return testVersionCode > bundleVersionCode ? testVersionCode : 0;
  }
};

// Reads <outDir>/version.xml with the loader's own reader. A missing folder or file is no
// previous release.
PreviousRelease ReadPreviousRelease(const std::string& outDir);

// The files below outDir whose names end with ".part" (what an interrupted run leaves), as
// paths relative to outDir, sorted. Links are not followed.
std::vector<std::string> FindPartFiles(const std::string& outDir);

// Holds an exclusive lock on the server folder while it lives, so that two runs never write
// one folder at once. The lock is on the folder itself: nothing is added to what is served.
class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // False with a message when the folder cannot be opened or another run holds the lock.
  bool Acquire(const std::string& dir, std::string* error);

 private:
  int fd_ = -1;
};
