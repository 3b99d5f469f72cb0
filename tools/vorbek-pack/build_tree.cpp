#include "tools/vorbek-pack/build_tree.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "common/device_names.h"
#include "common/digest.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string AsciiLowerText(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), AsciiLower);
  return s;
}

enum class DigestResult { Ok, ReadError, Cancelled };

// MD5 of a host file, read in large blocks so memory does not follow the file size.
DigestResult DigestHostFile(const std::string& path, const ReadControl& control,
                            std::vector<char>* buffer, std::string* digest) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return DigestResult::ReadError;
  Md5 md5;
  size_t n = 0;
  while ((n = std::fread(buffer->data(), 1, buffer->size(), f)) > 0) {
    md5.Update(buffer->data(), n);
    if (control.bytesDone) control.bytesDone->fetch_add(n, std::memory_order_relaxed);
    if (control.cancel && control.cancel->load(std::memory_order_relaxed)) {
      std::fclose(f);
      return DigestResult::Cancelled;
    }
  }
  const bool ok = !std::ferror(f);
  std::fclose(f);
  if (!ok) return DigestResult::ReadError;
  *digest = md5.HexDigest();
  return digest->empty() ? DigestResult::ReadError : DigestResult::Ok;
}

bool Walk(const fs::path& dir, const std::string& prefix, BuildTree* tree, std::string* error) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) {
    *error = "cannot read the folder " + dir.string() + ": " + ec.message();
    return false;
  }
  // Case-insensitive names of this folder: two of them would be one file on the player's disk.
  std::map<std::string, std::string> folded;
  std::vector<fs::path> subdirs;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) {
      *error = "cannot read the folder " + dir.string() + ": " + ec.message();
      return false;
    }
    const fs::path host = it->path();
    const std::string name = host.filename().string();
    const std::string rel = prefix + name;
    if (!IsValidWindowsName(name)) {
      *error = "not a valid Windows file name: " + rel;
      return false;
    }
    auto [pos, inserted] = folded.emplace(AsciiLowerText(name), name);
    if (!inserted) {
      *error = "names differ only in letter case: " + prefix + pos->second + " and " + rel;
      return false;
    }
    struct stat st {};
    if (::lstat(host.c_str(), &st) != 0) {
      *error = "cannot read " + rel;
      return false;
    }
    BuildEntry entry;
    entry.relPath = rel;
    entry.hostPath = host.string();
    entry.mode = static_cast<uint32_t>(st.st_mode) & 07777u;
    entry.mtime = static_cast<int64_t>(st.st_mtime);
    if (S_ISDIR(st.st_mode)) {
      entry.isDirectory = true;
      subdirs.push_back(host);
    } else if (S_ISREG(st.st_mode)) {
      entry.size = static_cast<uint64_t>(st.st_size);
    } else {
      // A link could pull content from outside the build into the package; devices and
      // sockets have no meaning in an installation.
      *error = "not a regular file or folder (links are not packed): " + rel;
      return false;
    }
    tree->entries.push_back(std::move(entry));
  }
  for (const fs::path& sub : subdirs) {
    if (!Walk(sub, prefix + sub.filename().string() + "/", tree, error)) return false;
  }
  return true;
}

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF): the names
// become the UTF-16 names of the archive.
bool IsUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t extra = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const unsigned char d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

bool IsValidWindowsName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || !IsUtf8(name)) return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) return false;
    switch (c) {
      case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        return false;
      default:
        break;
    }
  }
  // Windows drops a trailing dot or blank, so such a name would install under another name.
  if (name.back() == '.' || name.back() == ' ') return false;
  // "CON", "nul.txt", "lpt1.dll": devices on the players' machines, never files.
  return !IsWindowsDeviceName(plat::Utf8ToWide(name));
}

bool ListBuildTree(const std::string& hostDir, BuildTree* tree, std::string* error) {
  *tree = BuildTree();
  tree->root = hostDir;
  std::error_code ec;
  if (!fs::is_directory(hostDir, ec)) {
    *error = "not a folder: " + hostDir;
    return false;
  }
  if (!Walk(fs::path(hostDir), "", tree, error)) return false;
  // Byte order of the relative paths, whatever order the file system listed them in: the
  // packages list their entries in this order, so the same build always gives the same bytes.
  std::sort(tree->entries.begin(), tree->entries.end(),
            [](const BuildEntry& a, const BuildEntry& b) { return a.relPath < b.relPath; });
  for (const BuildEntry& e : tree->entries) {
    tree->newestMtime = std::max(tree->newestMtime, e.mtime);
    tree->fileBytes += e.size;
  }
  return true;
}

bool DigestBuildTree(BuildTree* tree, const ReadControl& control, std::string* error) {
  std::vector<char> buffer(1 << 20);
  for (BuildEntry& e : tree->entries) {
    if (e.isDirectory) continue;
    switch (DigestHostFile(e.hostPath, control, &buffer, &e.digest)) {
      case DigestResult::Ok:
        break;
      case DigestResult::ReadError:
        *error = "cannot read " + e.relPath;
        return false;
      case DigestResult::Cancelled:
        *error = "interrupted";  // the same text as a package write that was interrupted
        return false;
    }
  }
  return true;
}

bool ReadBuildTree(const std::string& hostDir, BuildTree* tree, std::string* error) {
  return ListBuildTree(hostDir, tree, error) && DigestBuildTree(tree, ReadControl(), error);
}

const BuildEntry* FindEntry(const BuildTree& tree, const std::string& relPath) {
  auto it = std::lower_bound(
      tree.entries.begin(), tree.entries.end(), relPath,
      [](const BuildEntry& e, const std::string& key) { return e.relPath < key; });
  if (it == tree.entries.end() || it->relPath != relPath) return nullptr;
  return &*it;
}
