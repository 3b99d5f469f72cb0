// Package extraction against real 7z archives: built here with libarchive's writer, or made by
// 7-Zip itself (tests/data/packages, see make-fixtures.sh there).
#include "loader/update/package_extractor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/digest.h"
#include "platform/posix/posix_platform.h"
#include "platform/text.h"
#include "tests/support/archive_builder.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Drives C: and D: in a temporary folder. Records the progress value each time a file is
// created for writing, i.e. while an entry is being unpacked.
class Machine : public plat::PosixPlatform {
 public:
  // Config runs in the base initializer, so the drive folders are created before PosixPlatform is
  // built; root_ keeps the temp folder's host path.
  explicit Machine(const TempDir& temp) : plat::PosixPlatform(Config(temp)), root_(temp.path()) {}

  // Maps a Windows-style path such as D:\pkg.7z to the host file under the temp folder, through
  // the platform's own drive mapping.
  std::string Host(const std::string& windowsPath) const { return ToHostPath(std::string_view(windowsPath)); }
  const std::string& root() const { return root_; }

  plat::File OpenFile(std::u16string_view path, plat::OpenMode mode) override {
    // Only opens for writing record a value, so reading the archive adds nothing, and with watched
    // unset nothing is recorded. The list thus holds the progress value at the moment each entry's
    // file is created.
    if (mode != plat::OpenMode::Read && watched != nullptr) seen.push_back(watched->load());
    return plat::PosixPlatform::OpenFile(path, mode);
  }
  using plat::PosixPlatform::OpenFile;

  // Renames into place and flushes, in the order they happen: "move <to>", "flush <path>".
  bool MoveFileReplace(std::u16string_view from, std::u16string_view to) override {
    // The target is recorded before the real move, so a move that fails still shows up in events.
    events.push_back("move " + plat::WideToUtf8(to));
    return plat::PosixPlatform::MoveFileReplace(from, to);
  }
  using plat::PosixPlatform::MoveFileReplace;
  bool FlushFileSystem(std::u16string_view path) override {
    events.push_back("flush " + plat::WideToUtf8(path));
    // The event is recorded first. With flushFails the real flush is skipped by the short-circuit
    // and false is returned.
    return !flushFails && plat::PosixPlatform::FlushFileSystem(path);
  }
  using plat::PosixPlatform::FlushFileSystem;

  // Progress counter to sample; it stays null in tests that do not watch progress.
  std::atomic<int32_t>* watched = nullptr;
  std::vector<int32_t> seen;
  // Ordered log of moves and flushes, compared whole in the flush test.
  std::vector<std::string> events;
  bool flushFails = false;  // a disk that reports an error when its cache is written out

 private:
  // Two drives, C and D, each a subfolder of the temp folder named by its letter. The module path
  // and the application data folder point inside them, so these also sit in the temp folder.
  static plat::MachineConfig Config(const TempDir& temp) {
    plat::MachineConfig config;
    for (char letter : {'C', 'D'}) {
      plat::DriveConfig drive;
      drive.letter = letter;
      drive.hostDir = temp.Sub(std::string(1, letter));
      fs::create_directories(drive.hostDir);
      config.drives.push_back(drive);
    }
    config.moduleHostPath = temp.Sub("D/loader/vorbekLoader");
    config.appDataHostDir = temp.Sub("C/AppData");
    return config;
  }
  std::string root_;
};

// Everything below a host folder (links not followed): "d name", "f name", or "? name".
std::set<std::string> Tree(const std::string& hostDir) {
  // Collects relative paths. A missing folder gives an empty set, because errors end the loop
  // instead of throwing.
  std::set<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(hostDir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string rel = fs::relative(it->path(), hostDir).string();
    // symlink_status looks at the link itself, so a link is reported with "?" and its target is
    // not walked.
    const auto status = it->symlink_status();
    out.insert((fs::is_directory(status) ? "d " : fs::is_regular_file(status) ? "f " : "? ") + rel);
  }
  return out;
}

bool WindowsReadOnly(plat::IPlatform& p, const std::string& path) {
  // A missing file gives invalid attributes and counts as not read-only.
  uint32_t a = p.GetFileAttributes(std::string_view(path));
  return a != plat::kInvalidFileAttributes && (a & plat::kFileAttributeReadOnly) != 0;
}

// Runs ExtractPackage in the narrow or the wide form.
bool Extract(plat::IPlatform& p, bool wide, const std::string& archive, const std::string& dir,
             std::atomic<int32_t>* progress) {
  // The wide form gets the same paths converted from the ANSI code page, so both forms must reach
  // the same files.
  if (wide) return ExtractPackage(p, plat::AnsiToWide(archive), plat::AnsiToWide(dir), progress);
  return ExtractPackage(p, archive, dir, progress);
}

// Runs each test once with narrow paths and once with wide ones; the parameter names the instance.
class FormTest : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(Forms, FormTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "wide" : "narrow"; });

// ---------------------------------------------------------------------------------------------

TEST(ExtractPackageTest, ProgressBeforeEachEntryAndAtTheEnd) {
  // Before each entry, progress is 10000 times the entries done over the total, rounded down: 3
  // entries give 0, 3333 and 6666. The start value -5 shows that the 0 is actually written.
  struct Case {
    int entries;
    std::vector<int32_t> before;
  };
  const Case cases[] = {
      {4, {0, 2500, 5000, 7500}},
      {3, {0, 3333, 6666}},
      {1, {0}},
  };
  for (const Case& c : cases) {
    TempDir temp;
    Machine machine(temp);
    SevenZipBuilder b;
    for (int i = 0; i < c.entries; ++i) b.File("f" + std::to_string(i) + ".txt", std::string(100 + i, 'a' + i));
    ASSERT_TRUE(b.WriteTo(machine.Host("D:\\pkg.7z")));
    std::atomic<int32_t> progress{-5};
    machine.watched = &progress;
    EXPECT_TRUE(ExtractPackage(machine, std::string("D:\\pkg.7z"), std::string("D:\\game\\"), &progress));
    EXPECT_EQ(machine.seen, c.before) << c.entries << " entries";
    // A finished extraction leaves progress at exactly 10000.
    EXPECT_EQ(progress.load(), 10000);
  }
}

// Entry names with '/' or '\' both become folder levels, a folder entry on its own is created
// empty, and an existing writable file is replaced.
TEST_P(FormTest, FolderLevelsAreCreatedAndFilesReplaced) {
  TempDir temp;
  Machine machine(temp);
  SevenZipBuilder b;
  b.File("version.xml", "<update/>")
      .File("a/b/c.txt", "slashes")
      .File("x\\y\\z.txt", "backslashes")
      .File("old.txt", "new content")
      .Dir("e1/e2");
  ASSERT_TRUE(b.WriteTo(machine.Host("D:\\pkg.7z")));
  // A writable file at a target is replaced.
  ASSERT_TRUE(WriteHostFile(machine.Host("D:\\new\\deep\\game\\old.txt"), "old content, longer than the new"));

  std::atomic<int32_t> progress{0};
  EXPECT_TRUE(Extract(machine, GetParam(), "D:\\pkg.7z", "D:\\new\\deep\\game\\", &progress));
  const std::string out = machine.Host("D:\\new\\deep\\game");
  // Each level shows up as a real folder, including the ones named only inside file paths.
  EXPECT_EQ(Tree(out), (std::set<std::string>{"f version.xml", "d a", "d a/b", "f a/b/c.txt", "d x", "d x/y",
                                              "f x/y/z.txt", "f old.txt", "d e1", "d e1/e2"}));
  EXPECT_EQ(ReadHostFile(out + "/a/b/c.txt"), "slashes");
  EXPECT_EQ(ReadHostFile(out + "/x/y/z.txt"), "backslashes");
  // The new content is shorter than the old, so an exact match shows the file is replaced rather
  // than overwritten in place.
  EXPECT_EQ(ReadHostFile(out + "/old.txt"), "new content");
  EXPECT_EQ(progress.load(), 10000);
}

TEST_P(FormTest, OutputDirectoryCreatedLevelByLevel) {
  TempDir temp;
  Machine machine(temp);
  ASSERT_TRUE(SevenZipBuilder().File("f.txt", "x").WriteTo(machine.Host("D:\\pkg.7z")));
  std::atomic<int32_t> progress{0};
  // None of the three levels exists beforehand, so each is made in turn.
  EXPECT_TRUE(Extract(machine, GetParam(), "D:\\pkg.7z", "D:\\one\\two\\three\\", &progress));
  EXPECT_EQ(ReadHostFile(machine.Host("D:\\one\\two\\three\\f.txt")), "x");
}

TEST_P(FormTest, NonAsciiNamesAndDirectory) {
  TempDir temp;
  Machine machine(temp);
  // "游戏" as the output folder (ANSI code page 936 in the narrow form), "中文/文件.txt" inside.
  ASSERT_TRUE(SevenZipBuilder().File("\xe4\xb8\xad\xe6\x96\x87/\xe6\x96\x87\xe4\xbb\xb6.txt", "zh")
                  .WriteTo(machine.Host("D:\\pkg.7z")));
  // The output folder name converted to the narrow code page; the wide form converts it back, so
  // both forms must name the same host folder.
  const std::string dir = plat::WideToAnsi(u"D:\\\u6e38\u620f\\");
  std::atomic<int32_t> progress{0};
  EXPECT_TRUE(Extract(machine, GetParam(), "D:\\pkg.7z", dir, &progress));
  // On the host, the folder and entry names come out as UTF-8.
  EXPECT_EQ(ReadHostFile(temp.Sub("D/\xe6\xb8\xb8\xe6\x88\x8f/\xe4\xb8\xad\xe6\x96\x87/\xe6\x96\x87\xe4\xbb\xb6.txt")), "zh");
}

// A read-only file at a target fails the whole package.
TEST(ExtractPackageTest, ReadOnlyTargetFailsItsEntry) {
  TempDir temp;
  Machine machine(temp);
  ASSERT_TRUE(SevenZipBuilder().File("a.txt", "A").File("b.txt", "B").File("c.txt", "C").WriteTo(machine.Host("D:\\pkg.7z")));
  const std::string out = machine.Host("D:\\game");
  ASSERT_TRUE(WriteHostFile(out + "/b.txt", "old"));
  ASSERT_TRUE(machine.SetFileAttributes(std::string_view("D:\\game\\b.txt"), plat::kFileAttributeReadOnly));

  std::atomic<int32_t> progress{0};
  // Progress still reaches 10000 when the package fails.
  EXPECT_FALSE(ExtractPackage(machine, std::string("D:\\pkg.7z"), std::string("D:\\game\\"), &progress));
  EXPECT_EQ(progress.load(), 10000);
  // Nothing of the package is put in place: not even the entry before the failing one, and no
  // temporary file stays.
  EXPECT_EQ(Tree(out), (std::set<std::string>{"f b.txt"}));
  EXPECT_EQ(ReadHostFile(out + "/b.txt"), "old");
}

// Archives that do not read fail before any output is made, and progress still ends at 10000. The
// cut and noise cases begin with a good archive's opening bytes, so they are refused on the rest
// of the file.
TEST(ExtractPackageTest, UnreadableArchivesFailWithProgressAtTheEnd) {
  TempDir temp;
  Machine machine(temp);
  const std::string good = SevenZipBuilder().File("a.txt", std::string(5000, 'a')).File("b.txt", "b").Bytes();
  ASSERT_FALSE(good.empty());
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"text", "this is an error page, not an archive\n"},
      {"empty_file", ""},
      {"first_half", good.substr(0, good.size() / 2)},
      {"no_last_byte", good.substr(0, good.size() - 1)},
      {"signature_then_noise", good.substr(0, 32) + std::string(200, '\x5a')},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteHostFile(machine.Host("D:\\pkg.7z"), c.bytes));
    std::atomic<int32_t> progress{1234};
    EXPECT_FALSE(ExtractPackage(machine, std::string("D:\\pkg.7z"), std::string("D:\\game\\"), &progress)) << c.name;
    EXPECT_EQ(progress.load(), 10000) << c.name;
    EXPECT_FALSE(HostPathExists(machine.Host("D:\\game"))) << c.name;
  }
}

TEST_P(FormTest, MissingArchiveLeavesProgressAlone) {
  TempDir temp;
  Machine machine(temp);
  std::atomic<int32_t> progress{1234};
  // Unlike an unreadable archive, one that is not there at all leaves progress untouched, and no
  // output folder is made.
  EXPECT_FALSE(Extract(machine, GetParam(), "D:\\nothing.7z", "D:\\game\\", &progress));
  EXPECT_EQ(progress.load(), 1234);
  EXPECT_FALSE(HostPathExists(machine.Host("D:\\game")));
  // A null progress pointer is accepted.
  EXPECT_FALSE(ExtractPackage(machine, std::string("D:\\nothing.7z"), std::string("D:\\game\\"), nullptr));
}

// An archive with no entries succeeds without creating the output folder.
TEST(ExtractPackageTest, EmptyArchiveUnpacksNothing) {
  TempDir temp;
  Machine machine(temp);
  ASSERT_TRUE(SevenZipBuilder().WriteTo(machine.Host("D:\\pkg.7z")));
  std::atomic<int32_t> progress{0};
  EXPECT_TRUE(ExtractPackage(machine, std::string("D:\\pkg.7z"), std::string("D:\\game\\"), &progress));
  EXPECT_EQ(progress.load(), 10000);
  EXPECT_FALSE(HostPathExists(machine.Host("D:\\game")));
}

// Each name here is refused: parent steps, rooted paths, and drive letters with or without a
// separator. Even ok/../x.txt, which would land inside, fails the package because a ".." part is
// not resolved. Every name is tried both first and after a good entry.
TEST(ExtractPackageTest, NamesLeavingTheDirectoryWriteNothingOutside) {
  const char* const names[] = {
      "../up.txt", "..\\up.txt", "/abs.txt", "\\abs.txt", "C:x.txt", "C:\\x.txt", "c:/x.txt",
      "a/../../x.txt", "a\\..\\..\\x.txt", "ok/../x.txt", "..",
  };
  for (const char* name : names) {
    for (bool first : {true, false}) {
      TempDir temp;
      Machine machine(temp);
      SevenZipBuilder b;
      if (!first) b.File("good.txt", "good");
      b.File(name, "evil");
      b.File("after.txt", "after");
      ASSERT_TRUE(b.WriteTo(machine.Host("D:\\pkg.7z"))) << name;
      std::atomic<int32_t> progress{0};
      EXPECT_FALSE(ExtractPackage(machine, std::string("D:\\pkg.7z"), std::string("D:\\game\\out\\"), &progress))
          << name;
      EXPECT_EQ(progress.load(), 10000) << name;
      // The drives hold the archive and, when a good entry came first, the folders made for it:
      // its file is not put in place by a package that fails.
      std::set<std::string> expected = {"d C", "d D", "f D/pkg.7z"};
      if (!first) expected.insert({"d D/game", "d D/game/out"});
      EXPECT_EQ(Tree(temp.path()), expected) << name;
    }
  }
}

// Symbolic links, FIFOs, devices and sockets all fail the package. The refused name must not
// exist, even as a dangling link, and nothing of an unusual kind may appear anywhere under the
// temp folder.
TEST(ExtractPackageTest, LinksAndSpecialFilesRefused) {
  struct Case {
    const char* name;
    SevenZipBuilder archive;
    const char* refused;  // relative host path that must not exist afterwards
  };
  // symlink_up is followed by a file below the link, which would be written outside if the link
  // were made and then followed.
  const Case cases[] = {
      {"symlink_absolute", SevenZipBuilder().File("a.txt", "a").Symlink("lnk", "/etc/passwd"), "lnk"},
      {"symlink_up", SevenZipBuilder().Symlink("lnk", "../../..").File("lnk/x.txt", "x"), "lnk"},
      {"fifo", SevenZipBuilder().File("a.txt", "a").Special("fifo", S_IFIFO), "fifo"},
      {"char_device", SevenZipBuilder().File("a.txt", "a").Special("tty", S_IFCHR), "tty"},
      {"block_device", SevenZipBuilder().File("a.txt", "a").Special("sda", S_IFBLK), "sda"},
      {"socket", SevenZipBuilder().File("a.txt", "a").Special("sock", S_IFSOCK), "sock"},
  };
  for (const Case& c : cases) {
    TempDir temp;
    Machine machine(temp);
    ASSERT_TRUE(c.archive.WriteTo(machine.Host("D:\\pkg.7z"))) << c.name;
    std::atomic<int32_t> progress{0};
    EXPECT_FALSE(ExtractPackage(machine, std::string("D:\\pkg.7z"), std::string("D:\\game\\"), &progress)) << c.name;
    EXPECT_EQ(progress.load(), 10000) << c.name;
    struct stat st;
    // lstat does not follow links, so it fails only when nothing at all exists under that name.
    EXPECT_NE(lstat(machine.Host(std::string("D:\\game\\") + c.refused).c_str(), &st), 0) << c.name;
    for (const std::string& entry : Tree(temp.path())) EXPECT_EQ(entry[0] == '?', false) << c.name << ": " << entry;
  }
}

TEST(ExtractPackageTest, HardLinkEntryComesOutAsAnEmptyFile) {
  // 7z has no hard links: libarchive's writer stores the entry as an empty file, and that is
  // what comes out, never a link to the target.
  TempDir temp;
  Machine machine(temp);
  ASSERT_TRUE(SevenZipBuilder().File("a.txt", "data").HardLink("hl", "a.txt").WriteTo(machine.Host("D:\\pkg.7z")));
  EXPECT_TRUE(ExtractPackage(machine, std::string("D:\\pkg.7z"), std::string("D:\\game\\"), nullptr));
  struct stat st;
  ASSERT_EQ(lstat(machine.Host("D:\\game\\hl").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_size, 0);
  // A single link count shows the file is not another name for a.txt.
  EXPECT_EQ(st.st_nlink, 1u);
}

TEST(ExtractPackageTest, DamagedDataLeavesTheOldFileIntact) {
  struct Case {
    const char* name;
    SevenZipMethod method;
  };
  const Case cases[] = {{"copy", SevenZipMethod::kCopy}, {"lzma2", SevenZipMethod::kLzma2}};
  std::string content;
  // Tens of kilobytes of varied lines, so data.bin is large enough to be damaged well inside its
  // packed bytes.
  for (int i = 0; i < 4000; ++i) content += "line " + std::to_string(i * 7919 % 10007) + "\n";
  for (const Case& c : cases) {
    const std::string bytes =
        SevenZipBuilder().Method(c.method).File("first.txt", "first").File("data.bin", content).Bytes();
    ASSERT_FALSE(bytes.empty()) << c.name;
    // Flip one byte inside the packed data: for "copy" inside data.bin's bytes, which a CRC
    // alone can catch; for LZMA2 in the middle of the compressed stream.
    std::string damaged = bytes;
    // For "copy" the content is stored as is, so a 40-byte run of it is found and the byte 20 into
    // it is damaged. For LZMA2 the damaged byte lies a third of the way through everything after
    // the 32-byte start header.
    size_t at = c.method == SevenZipMethod::kCopy ? bytes.find(content.substr(1000, 40)) + 20 : 32 + (bytes.size() - 32) / 3;
    ASSERT_NE(at, std::string::npos);
    damaged[at] = static_cast<char>(damaged[at] ^ 0x01);

    // Each archive is unpacked both damaged and intact in fresh folders, so the same checks show
    // that success and failure follow the damage alone.
    for (bool damage : {true, false}) {
      TempDir temp;
      Machine machine(temp);
      ASSERT_TRUE(WriteHostFile(machine.Host("D:\\pkg.7z"), damage ? damaged : bytes));
      const std::string out = machine.Host("D:\\game");
      ASSERT_TRUE(WriteHostFile(out + "/data.bin", "the old data.bin"));
      std::atomic<int32_t> progress{0};
      bool ok = ExtractPackage(machine, std::string("D:\\pkg.7z"), std::string("D:\\game\\"), &progress);
      EXPECT_EQ(ok, !damage) << c.name;
      EXPECT_EQ(progress.load(), 10000) << c.name;
      // The damaged package leaves the old data.bin in place; the good one replaces it.
      EXPECT_EQ(ReadHostFile(out + "/data.bin"), damage ? "the old data.bin" : content) << c.name;
      // No temporary file is left behind. (LZMA2 decodes ahead of the entry being read, so the
      // damage may already fail the small first entry.)
      std::set<std::string> tree = Tree(out);
      // Adding first.txt makes the check indifferent to whether it came out, so it only requires
      // that nothing but these two names is left.
      tree.insert("f first.txt");
      EXPECT_EQ(tree, (std::set<std::string>{"f first.txt", "f data.bin"})) << c.name;
    }
  }
}

// The package's version.xml is its installed version: it must not reach the install directory
// unless every other entry did, even when the package lists it first (vorbek-pack does).
TEST(ExtractPackageTest, VersionFileArrivesOnlyAfterEveryOtherEntry) {
  std::string content;
  for (int i = 0; i < 4000; ++i) content += "row " + std::to_string(i * 104729 % 10007) + "\n";
  // The package's version.xml claims version 6 and comes first in the archive, ahead of the entry
  // that gets damaged.
  const std::string newManifest = "<update><package><bundleVersionCode>6</bundleVersionCode></package></update>";
  const std::string bytes = SevenZipBuilder()
                                .Method(SevenZipMethod::kCopy)
                                .File("version.xml", newManifest)
                                .File("vorbek_Data/data.bin", content)
                                .Bytes();
  ASSERT_FALSE(bytes.empty());
  std::string damaged = bytes;
  const size_t at = bytes.find(content.substr(2000, 40));
  ASSERT_NE(at, std::string::npos);
  // The damage sits inside data.bin's stored bytes, which come after version.xml has been read.
  damaged[at + 20] = static_cast<char>(damaged[at + 20] ^ 0x01);

  const struct {
    const char* name;
    const std::string* archive;
    bool ok;
    const char* manifestAfter;  // nullptr: the old one
  } cases[] = {{"damaged later entry", &damaged, false, nullptr}, {"good package", &bytes, true, newManifest.c_str()}};
  for (const auto& c : cases) {
    TempDir temp;
    Machine machine(temp);
    ASSERT_TRUE(WriteHostFile(machine.Host("D:\\pkg.7z"), *c.archive));
    const std::string out = machine.Host("D:\\game");
    const std::string oldManifest = "<update><package><bundleVersionCode>5</bundleVersionCode></package></update>";
    ASSERT_TRUE(WriteHostFile(out + "/version.xml", oldManifest));
    EXPECT_EQ(ExtractPackage(machine, std::string("D:\\pkg.7z"), std::string("D:\\game\\"), nullptr), c.ok) << c.name;
    // A failed package leaves the old version.xml, so the installed version still reads 5.
    EXPECT_EQ(ReadHostFile(out + "/version.xml"), c.manifestAfter ? c.manifestAfter : oldManifest) << c.name;
    // The held-back copy never stays behind under its temporary name.
    for (const std::string& entry : Tree(out)) EXPECT_EQ(entry.find(".unpack"), std::string::npos) << c.name << ": " << entry;
  }
}

// The new version.xml must not reach the disk before the files it stands for: everything
// unpacked is flushed, once, before it is moved into place. A flush that fails keeps the old one.
TEST(ExtractPackageTest, EverythingIsFlushedOnceBeforeTheVersionFileMoves) {
  const std::string newManifest = "<update><package><bundleVersionCode>6</bundleVersionCode></package></update>";
  const std::string oldManifest = "<update><package><bundleVersionCode>5</bundleVersionCode></package></update>";
  const std::string bytes = SevenZipBuilder()
                                .File("version.xml", newManifest)
                                .File("vorbek_Data/data.bin", std::string(70000, 'd'))
                                .File("vorbek.exe", "exe")
                                .Bytes();
  for (bool flushFails : {false, true}) {
    SCOPED_TRACE(flushFails ? "the flush fails" : "the flush works");
    TempDir temp;
    Machine machine(temp);
    machine.flushFails = flushFails;
    ASSERT_TRUE(WriteHostFile(machine.Host("D:\\pkg.7z"), bytes));
    ASSERT_TRUE(WriteHostFile(machine.Host("D:\\game\\version.xml"), oldManifest));
    EXPECT_EQ(ExtractPackage(machine, std::string("D:\\pkg.7z"), std::string("D:\\game\\"), nullptr), !flushFails);
    // Every other entry is moved into place first, then the install folder is flushed once, and
    // version.xml moves last. A failing flush stops before that last move and fails the package,
    // though the other files already sit in place.
    std::vector<std::string> expected = {"move D:\\game\\vorbek_Data\\data.bin", "move D:\\game\\vorbek.exe",
                                         "flush D:\\game\\"};
    if (!flushFails) expected.push_back("move D:\\game\\version.xml");
    EXPECT_EQ(machine.events, expected);
    EXPECT_EQ(ReadHostFile(machine.Host("D:\\game\\version.xml")), flushFails ? oldManifest : newManifest);
    for (const std::string& entry : Tree(machine.Host("D:\\game"))) EXPECT_EQ(entry.find(".unpack"), std::string::npos) << entry;
  }
}

// Names Windows keeps for its devices cannot be files on the players' machines: such an entry
// fails the package before anything is written for it, wherever it stands, and nothing of the
// package is moved into place.
TEST(ExtractPackageTest, DeviceNamesRefused) {
  // Device names match on the part before the first dot, in any letter case, after trailing blanks
  // as in "prn .log", at any path level, and with a superscript digit as in the last name.
  const char* const names[] = {"CON", "nul.txt", "LPT1.dll", "com9", "Aux.tar.gz", "prn .log", "vorbek_Data/con/x.txt",
                               "vorbek_Data/Lpt\u00B9"};
  for (const char* name : names) {
    TempDir temp;
    Machine machine(temp);
    ASSERT_TRUE(SevenZipBuilder().File("good.txt", "good").File(name, "device").File("after.txt", "after")
                    .WriteTo(machine.Host("D:\\pkg.7z"))) << name;
    EXPECT_FALSE(ExtractPackage(machine, std::string("D:\\pkg.7z"), std::string("D:\\game\\"), nullptr)) << name;
    // Tree of a missing folder is empty too, so the check holds whether the folder was left out or
    // left empty. good.txt, ahead of the device name, does not appear.
    EXPECT_EQ(Tree(machine.Host("D:\\game")), std::set<std::string>{}) << name;
  }
  // Names that only look alike are files like any other.
  TempDir temp;
  Machine machine(temp);
  SevenZipBuilder ok;
  // Longer names, a number out of range, a suffix after the digit, a device name as the extension,
  // and LPT without a digit are all ordinary.
  for (const char* name : {"CONSOLE.txt", "nul_", "com10", "lpt0x", "auxiliary.dll", "x.con", "LPT"}) ok.File(name, name);
  ASSERT_TRUE(ok.WriteTo(machine.Host("D:\\pkg.7z")));
  EXPECT_TRUE(ExtractPackage(machine, std::string("D:\\pkg.7z"), std::string("D:\\game\\"), nullptr));
  EXPECT_EQ(Tree(machine.Host("D:\\game")).size(), 7u);
}

TEST(ExtractPackageTest, ModesBecomeAttributes) {
  TempDir temp;
  Machine machine(temp);
  ASSERT_TRUE(SevenZipBuilder()
                  .File("ro.txt", "r", 0444)
                  .File("run.sh", "#!/bin/sh\n", 0755)
                  .File("plain.txt", "p", 0644)
                  .WriteTo(machine.Host("D:\\pkg.7z")));
  EXPECT_TRUE(ExtractPackage(machine, std::string("D:\\pkg.7z"), std::string("D:\\game\\"), nullptr));
  // Mode 0444 has no write bit and becomes the read-only attribute; 0644 does not.
  EXPECT_TRUE(WindowsReadOnly(machine, "D:\\game\\ro.txt"));
  EXPECT_FALSE(WindowsReadOnly(machine, "D:\\game\\plain.txt"));
  // Execute bits survive as host permissions: 0755 comes out as owner all, with group and others
  // read and execute.
  EXPECT_EQ(fs::status(machine.Host("D:\\game\\run.sh")).permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                fs::perms::others_exec);
  // Unpacking again runs into the read-only file.
  EXPECT_FALSE(ExtractPackage(machine, std::string("D:\\pkg.7z"), std::string("D:\\game\\"), nullptr));
}

// ---------------------------------------------------------------------------------------------
// Archives made by 7-Zip

class SevenZipFixtureTest : public ::testing::TestWithParam<const char*> {};

// Each fixture is unpacked and compared with its .expect file, line by line.
TEST_P(SevenZipFixtureTest, UnpacksAsTheSourceTree) {
  const std::string name = GetParam();
  const std::string data = std::string(VORBEK_TEST_DATA_DIR) + "/packages/";
  TempDir temp;
  Machine machine(temp);
  fs::copy_file(data + name, machine.Host("D:\\vesk.7z"));
  std::atomic<int32_t> progress{0};
  ASSERT_TRUE(ExtractPackage(machine, std::string("D:\\vesk.7z"), std::string("D:\\game\\"), &progress));
  EXPECT_EQ(progress.load(), 10000);

  const std::string out = machine.Host("D:\\game");
  std::set<std::string> expectedTree;
  // Each line of the .expect file is either "d path" for a folder, or any other first field
  // followed by md5, mode and path for a file. Fields are split on blanks.
  std::istringstream expect(ReadHostFile(data + name + ".expect"));
  std::string line;
  while (std::getline(expect, line)) {
    std::istringstream fields(line);
    std::string kind, md5, mode, path;
    fields >> kind;
    if (kind == "d") {
      fields >> path;
      expectedTree.insert("d " + path);
      continue;
    }
    fields >> md5 >> mode >> path;
    expectedTree.insert("f " + path);
    EXPECT_EQ(Md5Hex(ReadHostFile(out + "/" + path)), md5) << path;
    std::string windowsPath = "D:\\game\\" + path;
    for (char& ch : windowsPath) ch = ch == '/' ? '\\' : ch;
    // The mode is octal text, as in 644.
    const unsigned octal = static_cast<unsigned>(std::stoul(mode, nullptr, 8));
    // A file is read-only only when no one has write permission in the listed mode.
    EXPECT_EQ(WindowsReadOnly(machine, windowsPath), (octal & 0222) == 0) << path;
    // Any execute bit in the listed mode must show up as some execute bit on the host.
    EXPECT_EQ((static_cast<unsigned>(fs::status(out + "/" + path).permissions()) & 0111) != 0, (octal & 0111) != 0)
        << path;
  }
  // Guards against an empty or missing .expect file, which would let the tree comparison pass on
  // an empty output.
  ASSERT_FALSE(expectedTree.empty());
  // Exactly the listed folders and files must exist, with nothing extra.
  EXPECT_EQ(Tree(out), expectedTree);
}

INSTANTIATE_TEST_SUITE_P(Packages, SevenZipFixtureTest,
                         ::testing::Values("solid-lzma2.7z", "bcj2.7z", "empty-folders.7z", "attributes.7z"),
                         [](const auto& info) {
                           std::string n = info.param;
                           // Test names may hold only letters, digits and underscores, so '-' and
                           // '.' become '_'.
                           for (char& ch : n) ch = (ch == '-' || ch == '.') ? '_' : ch;
                           return n;
                         });

}  // namespace
