// 7z archives for tests, written with libarchive's 7z writer.
//
//   SevenZipBuilder b;
//   b.Dir("vorbek_Data").File("vorbek_Data/a.dll", bytes).File("version.xml", xml, 0444);
//   ASSERT_TRUE(b.WriteTo(temp.Sub("vesk.7z")));       // LZMA2 unless Method() says otherwise
//
// Entries are written in the order they are added. Names are UTF-8 and stored exactly as given
// (no clean-up), so hostile names ("../x", "/etc/x", "C:x", "a\\..\\..\\x") can be built too;
// a folder name gets the trailing "/" the format expects from libarchive itself. Modes are POSIX
// permission bits; the writer stores them as 7z attributes with the Unix extension, and a mode
// without write bits also sets the Windows read-only attribute.
//
// libarchive's writer puts the data of all files into one solid block; use the fixtures made by
// 7-Zip (tests/data/packages) for non-solid archives and BCJ2.
// Symbolic links are stored the way 7-Zip stores them (a file whose data is the target, with a
// link mode); Special() stores the file type in the mode the same way. The 7z format cannot
// store a hard link: HardLink() comes out of the writer as an empty regular file. The writer
// puts entries without data (folders, empty files, specials) after all entries with data.
#pragma once

#include <string>
#include <vector>

enum class SevenZipMethod { kCopy, kLzma2, kLzma1, kDeflate, kBzip2, kPpmd };

class SevenZipBuilder {
 public:
  SevenZipBuilder& File(std::string name, std::string bytes, unsigned mode = 0644);
  SevenZipBuilder& Dir(std::string name, unsigned mode = 0755);
  SevenZipBuilder& Symlink(std::string name, std::string target);
  SevenZipBuilder& HardLink(std::string name, std::string target);
  // type is a POSIX file type (S_IFIFO, S_IFCHR, S_IFBLK, S_IFSOCK).
  SevenZipBuilder& Special(std::string name, unsigned type);
  SevenZipBuilder& Method(SevenZipMethod method);

  // The archive bytes; empty when libarchive refused something (the archive is never partial).
  std::string Bytes() const;
  // Writes Bytes() to a host file; false when they are empty or the file cannot be written.
  bool WriteTo(const std::string& hostPath) const;

 private:
  enum class Kind { kFile, kDir, kSymlink, kHardLink, kSpecial };
  struct Entry {
    Kind kind;
    std::string name;
    std::string bytes;  // file data, or the link target
    unsigned mode;      // permissions, or the file type for kSpecial
  };
  std::vector<Entry> entries_;
  SevenZipMethod method_ = SevenZipMethod::kLzma2;
};
