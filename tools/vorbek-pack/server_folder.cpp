#include "tools/vorbek-pack/server_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "loader/update/version_manifest.h"

namespace fs = std::filesystem;

PreviousRelease ReadPreviousRelease(const std::string& outDir) {
  PreviousRelease previous;
  std::ifstream in(outDir + "/version.xml", std::ios::binary);
  if (!in) return previous;
  previous.exists = true;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  VersionManifest m;
  previous.bundleVersionCode = ParseVersionManifestBytes(bytes.str(), &m);
  previous.usable = previous.bundleVersionCode != 0;
  if (previous.usable) {
    previous.incVersionCode = m.incVersionCode;
    previous.testVersionCode = m.testVersionCode;
    previous.testStopVersionCode = m.testStopVersionCode;
  }
  return previous;
}

std::vector<std::string> FindPartFiles(const std::string& outDir) {
  std::vector<std::string> found;
  std::error_code ec;
  if (!fs::is_directory(outDir, ec)) return found;
  const fs::path root(outDir);
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    const std::string name = p.filename().string();
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0 &&
        it->is_regular_file(ec) && !it->is_symlink(ec)) {
      found.push_back(p.lexically_relative(root).generic_string());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // releases the lock
}

bool FolderLock::Acquire(const std::string& dir, std::string* error) {
  fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    *error = "cannot open the server folder " + dir + ": " + std::strerror(errno);
    return false;
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    *error = errno == EWOULDBLOCK
                 ? "another vorbek-pack is writing the server folder " + dir + "; wait for it to end"
                 : "cannot lock the server folder " + dir + ": " + std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}
