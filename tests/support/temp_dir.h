// A fresh host directory for one test, removed (recursively) when the object goes away.
#pragma once

#include <string>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Host path without a trailing slash.
  const std::string& path() const { return path_; }
  // path() + "/" + relative.
  std::string Sub(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

// Writes bytes to a host file (creating parent folders); false on failure.
bool WriteHostFile(const std::string& hostPath, const std::string& bytes);
// Reads a whole host file; empty when missing.
std::string ReadHostFile(const std::string& hostPath);
bool HostPathExists(const std::string& hostPath);
