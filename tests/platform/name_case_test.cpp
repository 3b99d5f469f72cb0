// Names as NTFS has them, on real folders of the host: listings in NTFS order, and existing
// names found whatever their letter case, with and without the folder-name cache.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/support/fake_machine.h"

namespace {

// Entries of a host folder in the order the host file system keeps them.
std::vector<std::string> RawListing(const std::string& hostDir) {
  std::vector<std::string> names;
  DIR* d = opendir(hostDir.c_str());
  while (d != nullptr) {
    dirent* e = readdir(d);
    if (e == nullptr) break;
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  if (d != nullptr) closedir(d);
  return names;
}

std::vector<std::string> HostEntries(const std::string& hostDir) {
  std::vector<std::string> names = RawListing(hostDir);
  std::sort(names.begin(), names.end());
  return names;
}

// NTFS lists a folder by the upper-cased UTF-16 form of its names ("." and ".." first), which
// ext4 (hash order) and tmpfs (newest first) never give.
TEST(NameOrder, ListingsComeInNtfsOrder) {
  // The order NTFS gives, stated by hand: "." < digits < letters (upper-cased, so "_" (0x5F)
  // sorts after "Z" and "." before any letter) < "~" < other letters by their upper-case
  // code, surrogate pairs (U+1D538) before U+E000..U+FFFF (the fullwidth Z). "README" and
  // "Readme" are one name for NTFS; here both exist and keep their byte order.
  const std::vector<std::string> ntfs = {
      "10",     "9",   "Alpha", "alpha2", "README", "Readme", "VORBEK.bak", "vorbekLoader", "vorbek_Data",
      "zeta",   "_under", "~tilde", "\xC3\xA4" /* ä */, "\xCE\xA9" /* Ω */, "\xE6\x96\x87\xE4\xBB\xB6" /* 文件 */,
      "\xF0\x9D\x94\xB8" /* U+1D538 */, "\xEF\xBC\xBA" /* fullwidth Z */};
  FakeMachine machine;
  const std::string hostDir = machine.Host("C:\\list");
  std::filesystem::create_directories(hostDir);
  // Made in reverse, so a file system that lists newest first would give the order too.
  for (auto it = ntfs.rbegin(); it != ntfs.rend(); ++it) {
    if (*it == "vorbek_Data") {
      std::filesystem::create_directory(hostDir + "/" + *it);
    } else {
      ASSERT_TRUE(WriteHostFile(hostDir + "/" + *it, *it));
    }
  }
  ASSERT_NE(RawListing(hostDir), ntfs) << "the host already lists in this order: the test shows nothing";

  std::vector<std::string> expected = {".", ".."};
  expected.insert(expected.end(), ntfs.begin(), ntfs.end());
  std::vector<plat::FindDataW> wide;
  ASSERT_TRUE(machine.platform().ListDirectory(u"C:\\list\\*.*", &wide));
  std::vector<std::string> got;
  for (const plat::FindDataW& e : wide) got.push_back(plat::WideToUtf8(e.cFileName));
  EXPECT_EQ(got, expected);
  for (const plat::FindDataW& e : wide) {
    EXPECT_EQ(e.bDirectory, e.cFileName == u"vorbek_Data" || e.cFileName == u"." || e.cFileName == u"..")
        << plat::WideToUtf8(e.cFileName);
  }

  std::vector<plat::FindDataA> narrow;
  ASSERT_TRUE(machine.platform().ListDirectory("C:\\list", &narrow));
  ASSERT_EQ(narrow.size(), expected.size());
  for (size_t i = 0; i < narrow.size(); ++i) {
    EXPECT_EQ(narrow[i].cFileName, plat::Utf8ToAnsi(expected[i]));
  }
}

// One machine with an installed tree whose names differ in case from what is asked for.
class NameCaseTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(machine_.WriteFile("D:\\Game\\vorbek_Data\\Managed\\UnityEngine.dll", "old engine"));
    // The ANSI code page (GBK) has no capital É: written through the host.
    ASSERT_TRUE(WriteHostFile(machine_.Host("D:\\Game") + "/Élan/Ωmega.txt", "omega"));
    ASSERT_TRUE(machine_.WriteFile("D:\\Game\\version.xml", "<update/>"));
    ASSERT_TRUE(machine_.WriteFile("D:\\Game\\Twin\\a.txt", "small"));
    ASSERT_TRUE(machine_.WriteFile("D:\\Game\\Twin\\A.txt", "capital"));
    // Half of the runs keep the listings of the folders looked at (as an extraction does).
    if (GetParam()) scope_.emplace(machine_.platform().CacheFolderNames());
  }

  template <typename Text>
  std::string Read(const Text& windows) {
    plat::File f = p().OpenFile(windows, plat::OpenMode::Read);
    std::string out;
    char buffer[64];
    for (int64_t n; f.IsOpen() && (n = f.Read(buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
    return f.IsOpen() ? out : "<missing>";
  }
  bool Write(const std::string& windows, plat::OpenMode mode, const std::string& bytes) {
    plat::File f = p().OpenFile(windows, mode);
    return f.IsOpen() && f.Write(bytes.data(), bytes.size()) && f.Close();
  }
  plat::PosixPlatform& p() { return machine_.platform(); }
  std::string Host(const std::string& windows) { return machine_.Host(windows); }

  FakeMachine machine_;
  std::optional<plat::NameCacheScope> scope_;
};

TEST_P(NameCaseTest, ReadsFindTheEntryWhateverTheCase) {
  const struct {
    std::string path;
    std::string content;
  } cases[] = {
      {"d:\\GAME\\VORBEK_DATA\\managed\\unityengine.DLL", "old engine"},
      {"D:/game/Vorbek_data/MANAGED/UnityEngine.dll", "old engine"},
      {"D:\\Game\\Twin\\A.txt", "capital"},                       // the name as written wins
      {"D:\\Game\\Twin\\a.txt", "small"},
      {"D:\\Game\\Twin\\a.TXT", "capital"},                        // else the first in NTFS order
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::AnsiToUtf8(c.path));
    EXPECT_EQ(Read(c.path), c.content);
    uint64_t size = 0;
    EXPECT_TRUE(p().GetFileSize(c.path, &size));
    EXPECT_EQ(size, c.content.size());
    EXPECT_TRUE(p().PathFileExists(std::u16string_view(plat::AnsiToWide(c.path))));
    EXPECT_EQ(p().GetFileAttributes(c.path), plat::kFileAttributeNormal);
  }
  // Not only ASCII: é/É and ω/Ω are one letter each.
  const std::u16string omega = u"D:\\game\\élan\\ωMEGA.TXT";
  EXPECT_EQ(Read(std::u16string_view(omega)), "omega");
  EXPECT_TRUE(p().PathFileExists(std::u16string_view(omega)));
  EXPECT_EQ(p().GetFileAttributes("d:\\game\\VORBEK_DATA"), plat::kFileAttributeDirectory);
  std::vector<plat::FindDataA> entries;
  ASSERT_TRUE(p().ListDirectory("d:\\GAME\\vorbek_data\\", &entries));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[2].cFileName, "Managed");
  EXPECT_FALSE(p().PathFileExists("D:\\Game\\vorbek_Data\\Missing.dll"));
  EXPECT_EQ(Read("D:\\Game\\nowhere\\UnityEngine.dll"), "<missing>");
}

TEST_P(NameCaseTest, WritesReachTheEntryThatExistsAndNewNamesKeepTheirCase) {
  // Replacing an existing file through another case rewrites that file: no second one appears.
  ASSERT_TRUE(Write("D:\\GAME\\VORBEK_DATA\\MANAGED\\UNITYENGINE.DLL", plat::OpenMode::WriteTruncate, "new engine"));
  EXPECT_EQ(ReadHostFile(Host("D:\\Game\\vorbek_Data\\Managed\\UnityEngine.dll")), "new engine");
  EXPECT_EQ(HostEntries(Host("D:\\Game\\vorbek_Data\\Managed")), std::vector<std::string>{"UnityEngine.dll"});
  EXPECT_FALSE(Write("d:\\game\\version.XML", plat::OpenMode::WriteNew, "x"));  // it exists

  // New names keep the case they are given; the folders above them are the existing ones.
  ASSERT_TRUE(Write("D:\\GAME\\Vorbek_Data\\Managed\\New.Dll", plat::OpenMode::WriteNew, "n"));
  EXPECT_EQ(HostEntries(Host("D:\\Game\\vorbek_Data\\Managed")),
            (std::vector<std::string>{"New.Dll", "UnityEngine.dll"}));
  EXPECT_FALSE(p().CreateDirectory("d:\\game\\VORBEK_DATA"));  // exists already
  EXPECT_TRUE(p().CreateDirectory("d:\\game\\VORBEK_DATA\\Plugins"));
  EXPECT_TRUE(std::filesystem::is_directory(Host("D:\\Game\\vorbek_Data\\Plugins")));
  // Made in this run, then reached through another case (the cache must know it).
  ASSERT_TRUE(Write("D:\\Game\\vorbek_Data\\PLUGINS\\Helper.dll", plat::OpenMode::WriteTruncate, "h1"));
  ASSERT_TRUE(Write("D:\\Game\\vorbek_Data\\plugins\\helper.DLL", plat::OpenMode::WriteTruncate, "h2"));
  EXPECT_EQ(HostEntries(Host("D:\\Game\\vorbek_Data\\Plugins")), std::vector<std::string>{"Helper.dll"});
  EXPECT_EQ(ReadHostFile(Host("D:\\Game\\vorbek_Data\\Plugins\\Helper.dll")), "h2");

  // Replace, attributes and delete through other cases.
  ASSERT_TRUE(Write("D:\\Game\\incoming.tmp", plat::OpenMode::WriteNew, "<update>5</update>"));
  EXPECT_TRUE(p().MoveFileReplace("D:\\GAME\\INCOMING.TMP", "d:\\game\\VERSION.XML"));
  EXPECT_EQ(ReadHostFile(Host("D:\\Game\\version.xml")), "<update>5</update>");
  EXPECT_FALSE(HostPathExists(Host("D:\\Game\\incoming.tmp")));
  EXPECT_TRUE(p().SetFileAttributes("D:\\GAME\\VERSION.xml", plat::kFileAttributeReadOnly));
  struct stat st;
  ASSERT_EQ(stat(Host("D:\\Game\\version.xml").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  EXPECT_FALSE(p().DeleteFile("d:\\game\\Version.Xml"));  // read-only
  EXPECT_TRUE(p().SetFileAttributes("D:\\GAME\\VERSION.xml", plat::kFileAttributeNormal));
  EXPECT_TRUE(p().DeleteFile(u"d:\\game\\Version.Xml"));
  EXPECT_FALSE(HostPathExists(Host("D:\\Game\\version.xml")));
  // Gone for this run's later lookups too: a new file takes the case now given.
  ASSERT_TRUE(Write("D:\\GAME\\Version.XML", plat::OpenMode::WriteNew, "again"));
  EXPECT_EQ(ReadHostFile(Host("D:\\Game\\Version.XML")), "again");
}

INSTANTIATE_TEST_SUITE_P(CachedOrNot, NameCaseTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Cached" : "Uncached"; });

}  // namespace
