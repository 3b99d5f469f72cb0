#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/support/fake_machine.h"

namespace {

mode_t ModeOf(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// CI runs as root, which ignores permission bits: the read-only rule has to hold anyway.
TEST(Files, ReadOnlyFileRefusesWritesDeletesAndReplacement) {
  FakeMachine machine;
  plat::PosixPlatform& p = machine.platform();
  const std::string file = "D:\\game\\vorbek_Data\\BundleToken.txt";
  const std::u16string wideFile = u"D:\\game\\vorbek_Data\\BundleToken.txt";
  ASSERT_TRUE(machine.WriteFile(file, "original"));
  ASSERT_TRUE(machine.WriteFile("D:\\game\\new.txt", "replacement"));

  ASSERT_TRUE(p.SetFileAttributes(file, plat::kFileAttributeReadOnly));
  EXPECT_EQ(ModeOf(machine.Host(file)) & 0222, 0u);
  EXPECT_EQ(p.GetFileAttributes(file), plat::kFileAttributeReadOnly);
  EXPECT_FALSE(p.OpenFile(file, plat::OpenMode::WriteTruncate).IsOpen());
  EXPECT_FALSE(p.OpenFile(wideFile, plat::OpenMode::WriteTruncate).IsOpen());
  EXPECT_FALSE(p.OpenFile(file, plat::OpenMode::WriteNew).IsOpen());
  EXPECT_FALSE(p.DeleteFile(file));
  EXPECT_FALSE(p.DeleteFile(wideFile));
  EXPECT_FALSE(p.MoveFileReplace("D:\\game\\new.txt", file));
  EXPECT_EQ(machine.ReadFile(file), "original");  // the refused open did not truncate
  EXPECT_TRUE(p.OpenFile(file, plat::OpenMode::Read).IsOpen());

  ASSERT_TRUE(p.SetFileAttributes(wideFile, plat::kFileAttributeNormal));
  EXPECT_EQ(p.GetFileAttributes(file), plat::kFileAttributeNormal);
  plat::File out = p.OpenFile(file, plat::OpenMode::WriteTruncate);
  ASSERT_TRUE(out.IsOpen());
  EXPECT_TRUE(out.Write("new", 3));
  EXPECT_TRUE(out.Close());
  EXPECT_EQ(machine.ReadFile(file), "new");
  EXPECT_TRUE(p.DeleteFile(file));
  EXPECT_FALSE(machine.Exists(file));
}

// Each failure leaves the error a person can be told (GetLastError's place), also for the
// refusals the layer makes itself.
TEST(Files, FailuresLeaveTheirOsError) {
  FakeMachine machine;
  plat::PosixPlatform& p = machine.platform();
  ASSERT_TRUE(machine.WriteFile("D:\\g\\ro.txt", "x"));
  ASSERT_TRUE(machine.WriteFile("D:\\g\\rw.txt", "y"));
  ASSERT_TRUE(p.SetFileAttributes(std::string_view("D:\\g\\ro.txt"), plat::kFileAttributeReadOnly));
  const struct {
    const char* what;
    bool (*fails)(plat::PosixPlatform&);
    std::errc error;
  } cases[] = {
      {"open a missing file", [](plat::PosixPlatform& m) { return !m.OpenFile(std::string_view("D:\\g\\none"), plat::OpenMode::Read).IsOpen(); },
       std::errc::no_such_file_or_directory},
      {"write a read-only file", [](plat::PosixPlatform& m) { return !m.OpenFile(std::string_view("D:\\g\\ro.txt"), plat::OpenMode::WriteTruncate).IsOpen(); },
       std::errc::permission_denied},
      {"delete a read-only file", [](plat::PosixPlatform& m) { return !m.DeleteFile(std::string_view("D:\\g\\ro.txt")); },
       std::errc::permission_denied},
      {"replace a read-only file", [](plat::PosixPlatform& m) { return !m.MoveFileReplace(std::string_view("D:\\g\\rw.txt"), std::string_view("D:\\g\\ro.txt")); },
       std::errc::permission_denied},
      {"open a folder as a file", [](plat::PosixPlatform& m) { return !m.OpenFile(std::u16string_view(u"D:\\g"), plat::OpenMode::Read).IsOpen(); },
       std::errc::is_a_directory},
      {"delete a folder", [](plat::PosixPlatform& m) { return !m.DeleteFile(std::string_view("D:\\g")); },
       std::errc::is_a_directory},
      {"make a folder that exists", [](plat::PosixPlatform& m) { return !m.CreateDirectory(std::string_view("D:\\g")); },
       std::errc::file_exists},
      {"a path on no drive", [](plat::PosixPlatform& m) { return !m.OpenFile(std::string_view("Q:\\x"), plat::OpenMode::WriteTruncate).IsOpen(); },
       std::errc::no_such_file_or_directory},
  };
  for (const auto& c : cases) {
    errno = 0;
    EXPECT_TRUE(c.fails(p)) << c.what;
    EXPECT_EQ(plat::LastFileError(), std::make_error_code(c.error)) << c.what << ": " << plat::LastFileError().message();
  }
}

// Append mode adds at the end and creates a missing file.
TEST(Files, AppendAddsAtTheEnd) {
  FakeMachine machine;
  plat::PosixPlatform& p = machine.platform();
  for (const char* piece : {"one\n", "two\n"}) {
    plat::File f = p.OpenFile(std::u16string_view(u"D:\\log.txt"), plat::OpenMode::Append);
    ASSERT_TRUE(f.IsOpen());
    ASSERT_TRUE(f.Write(piece, 4));
    ASSERT_TRUE(f.Close());
  }
  EXPECT_EQ(machine.ReadFile("D:\\log.txt"), "one\ntwo\n");
}

TEST(Files, AttributesFromArchivesSetTheMode) {
  struct Case {
    const char* name;
    mode_t before;
    uint32_t attributes;
    mode_t after;
  };
  const uint32_t unix = plat::kFileAttributeUnixExtension;
  const Case cases[] = {
      {"unix 0755", 0644, unix | (0100755u << 16), 0755},
      {"unix 0600", 0644, unix | (0100600u << 16), 0600},
      {"unix set-user-ID dropped", 0644, unix | (0104755u << 16), 0755},
      {"unix plus read-only", 0644, unix | plat::kFileAttributeReadOnly | (0100644u << 16), 0444},
      {"unix without a mode", 0444, unix, 0644},
      {"read-only", 0664, plat::kFileAttributeReadOnly, 0444},
      {"archive bit only gives write back", 0444, 0x20, 0644},
      {"normal keeps a writable mode", 0640, plat::kFileAttributeNormal, 0640},
  };
  FakeMachine machine;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string("C:\\x\\") + c.name;
    ASSERT_TRUE(machine.WriteFile(file, "x"));
    ASSERT_EQ(chmod(machine.Host(file).c_str(), c.before), 0);
    EXPECT_TRUE(machine.platform().SetFileAttributes(file, c.attributes));
    EXPECT_EQ(ModeOf(machine.Host(file)), c.after);
  }
  EXPECT_FALSE(machine.platform().SetFileAttributes("C:\\x\\missing", plat::kFileAttributeNormal));
  EXPECT_EQ(machine.platform().GetFileAttributes("C:\\x\\missing"), plat::kInvalidFileAttributes);
  EXPECT_EQ(machine.platform().GetFileAttributes("C:\\x"), plat::kFileAttributeDirectory);
}

TEST(Files, OpenSizeCreateAndExistenceFollowWindowsRules) {
  FakeMachine machine;
  plat::PosixPlatform& p = machine.platform();
  ASSERT_TRUE(machine.WriteFile("C:\\d\\f.bin", std::string(70000, 'z')));
  uint64_t size = 0;
  EXPECT_TRUE(p.GetFileSize("C:\\d\\f.bin", &size));
  EXPECT_EQ(size, 70000u);
  EXPECT_FALSE(p.GetFileSize("C:\\d", &size));          // a directory
  EXPECT_FALSE(p.GetFileSize("C:\\d\\none", &size));    // missing
  EXPECT_FALSE(p.OpenFile("C:\\d", plat::OpenMode::Read).IsOpen());
  EXPECT_FALSE(p.OpenFile("C:\\d", plat::OpenMode::WriteTruncate).IsOpen());
  EXPECT_FALSE(p.OpenFile("C:\\d\\f.bin", plat::OpenMode::WriteNew).IsOpen());
  EXPECT_FALSE(p.OpenFile("C:\\d\\f.bin\\", plat::OpenMode::Read).IsOpen());
  EXPECT_FALSE(p.DeleteFile("C:\\d"));

  EXPECT_TRUE(p.CreateDirectory("C:\\d\\sub\\"));
  EXPECT_FALSE(p.CreateDirectory("C:\\d\\sub"));        // exists
  EXPECT_FALSE(p.CreateDirectory("C:\\d\\a\\b"));       // one level only
  EXPECT_TRUE(p.PathFileExists("C:\\d\\sub"));
  EXPECT_TRUE(p.PathFileExists(u"C:\\d\\f.bin"));
  EXPECT_FALSE(p.PathFileExists("C:\\d\\none"));

  // A path on a drive the machine lacks fails and creates nothing anywhere.
  EXPECT_FALSE(p.OpenFile("Q:\\evil.txt", plat::OpenMode::WriteTruncate).IsOpen());
  EXPECT_FALSE(p.CreateDirectory("Q:\\evil"));
  // ".." cannot leave a drive.
  plat::File escaped = p.OpenFile("D:\\..\\..\\escaped.txt", plat::OpenMode::WriteNew);
  ASSERT_TRUE(escaped.IsOpen());
  escaped.Close();
  EXPECT_TRUE(HostPathExists(machine.root() + "/D/escaped.txt"));
  EXPECT_FALSE(HostPathExists(machine.root() + "/escaped.txt"));

  plat::File wide = p.OpenFile(u"C:\\d\\新.txt", plat::OpenMode::WriteNew);
  ASSERT_TRUE(wide.IsOpen());
  EXPECT_TRUE(wide.Write("abc", 3));
  EXPECT_EQ(wide.Size(), 3);
  EXPECT_TRUE(wide.Close());
  EXPECT_EQ(ReadHostFile(machine.root() + "/C/d/新.txt"), "abc");
  plat::File in = p.OpenFile(plat::Utf8ToAnsi("C:\\d\\新.txt"), plat::OpenMode::Read);
  char buffer[8];
  EXPECT_EQ(in.Read(buffer, sizeof(buffer)), 3);
  EXPECT_EQ(in.Read(buffer, sizeof(buffer)), 0);
  // Seeking goes back (and past the end, where reads give nothing); a negative position fails
  // and keeps the position.
  EXPECT_EQ(in.Seek(1), 1);
  EXPECT_EQ(in.Read(buffer, sizeof(buffer)), 2);
  EXPECT_EQ(std::string(buffer, 2), "bc");
  EXPECT_EQ(in.Seek(-1), -1);
  EXPECT_EQ(in.Seek(10), 10);
  EXPECT_EQ(in.Read(buffer, sizeof(buffer)), 0);
  EXPECT_EQ(in.Seek(2), 2);
  EXPECT_EQ(in.Read(buffer, 1), 1);
  EXPECT_EQ(buffer[0], 'c');
  in.Close();
  EXPECT_EQ(in.Seek(0), -1);
}

TEST(Files, OpeningAFifoNeitherHangsNorSucceeds) {
  FakeMachine machine;
  ASSERT_EQ(mkfifo((machine.root() + "/C/pipe").c_str(), 0666), 0);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(machine.platform().OpenFile("C:\\pipe", plat::OpenMode::Read).IsOpen());
  EXPECT_FALSE(machine.platform().OpenFile("C:\\pipe", plat::OpenMode::WriteTruncate).IsOpen());
  uint64_t size = 0;
  EXPECT_FALSE(machine.platform().GetFileSize("C:\\pipe", &size));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(Files, ListDirectoryGivesEveryEntryWithDotsInBothForms) {
  FakeMachine machine;
  plat::PosixPlatform& p = machine.platform();
  ASSERT_TRUE(machine.WriteFile("C:\\list\\a.txt", "1"));
  ASSERT_TRUE(machine.WriteFile(plat::Utf8ToAnsi("C:\\list\\游戏.dll"), "2"));
  ASSERT_TRUE(p.CreateDirectory("C:\\list\\sub"));
  ASSERT_EQ(symlink("sub", machine.Host("C:\\list\\link").c_str()), 0);

  auto sortedA = [](std::vector<plat::FindDataA> v) {
    std::vector<std::pair<std::string, bool>> out;
    for (auto& e : v) out.emplace_back(e.cFileName, e.bDirectory);
    std::sort(out.begin(), out.end());
    return out;
  };
  std::vector<std::pair<std::string, bool>> expected = {
      {".", true}, {"..", true}, {"a.txt", false}, {"link", true}, {"sub", true},
      {plat::Utf8ToAnsi("游戏.dll"), false}};
  std::sort(expected.begin(), expected.end());
  for (const char* dir : {"C:\\list", "C:\\list\\", "C:/list/*.*", "C:\\list\\*"}) {
    SCOPED_TRACE(dir);
    std::vector<plat::FindDataA> entries;
    ASSERT_TRUE(p.ListDirectory(dir, &entries));
    EXPECT_EQ(sortedA(entries), expected);
  }
  std::vector<plat::FindDataW> wide;
  ASSERT_TRUE(p.ListDirectory(u"C:\\list\\", &wide));
  EXPECT_EQ(wide.size(), expected.size());
  EXPECT_TRUE(std::any_of(wide.begin(), wide.end(),
                          [](const plat::FindDataW& e) { return e.cFileName == u"游戏.dll" && !e.bDirectory; }));

  std::vector<plat::FindDataA> none;
  EXPECT_FALSE(p.ListDirectory("C:\\missing\\", &none));
  EXPECT_FALSE(p.ListDirectory("C:\\list\\a.txt", &none));
}

}  // namespace
