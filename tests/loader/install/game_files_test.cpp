// Game file checks on fake machines: critical files, the DLL digest walk, the bundle token and
// the running-game test with real processes.
#include "loader/install/game_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/digest.h"
#include "platform/text.h"
#include "tests/support/critical_files.h"
#include "tests/support/fake_machine.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// md5sum(1) of a host file: the reference the digests must agree with.
std::string Md5Sum(const std::string& hostPath) {
  std::string command = "md5sum '" + hostPath + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  char line[256] = {};
  std::string out = fgets(line, sizeof(line), pipe) != nullptr ? std::string(line) : std::string();
  pclose(pipe);
  return out.substr(0, 32);
}

// Bytes that differ per seed, larger than one 64 KiB read so chunking shows.
std::string Bytes(int seed, size_t size) {
  std::string bytes(size, '\0');
  uint32_t x = 2463534242u + static_cast<uint32_t>(seed) * 7919u;
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return bytes;
}

// ---------------------------------------------------------------------------------------------
// Critical files

struct CriticalCase {
  const char* name;
  int changed;        // index into kCriticalFiles, -1 for none
  const char* how;    // "empty", "missing", "folder", or "capitals" (every path in capitals)
  bool expected;
};

std::string Capitals(std::string text) {
  for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return text;
}

class CriticalFilesTest : public ::testing::TestWithParam<CriticalCase> {};

TEST_P(CriticalFilesTest, PresenceAndSizeDecide) {
  const CriticalCase& c = GetParam();
  FakeMachine machine;
  const std::string dir = "D:\\Game\\";
  for (int i = 0; i < 7; ++i) {
    std::string path = dir + kCriticalFiles[i];
    // Windows finds "VORBEK_DATA\MANAGED\UNITYENGINE.DLL" as "vorbek_Data\Managed\UnityEngine.dll".
    if (std::string(c.how) == "capitals") path = dir + Capitals(kCriticalFiles[i]);
    if (i == c.changed && std::string(c.how) == "missing") continue;
    if (i == c.changed && std::string(c.how) == "folder") {
      fs::create_directories(machine.Host(path));
      continue;
    }
    ASSERT_TRUE(machine.WriteFile(path, i == c.changed ? "" : "MZ\x90"));
  }
  EXPECT_EQ(CheckGameFilesA(machine.platform(), dir), c.expected);
  EXPECT_EQ(CheckGameFilesW(machine.platform(), plat::AnsiToWide(dir)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CriticalFilesTest,
    ::testing::Values(CriticalCase{"all_present", -1, "", true},
                      CriticalCase{"empty_exe", 0, "empty", false},
                      CriticalCase{"missing_last", 6, "missing", false},
                      CriticalCase{"missing_mono", 1, "missing", false},
                      CriticalCase{"empty_firstpass", 3, "empty", false},
                      CriticalCase{"exe_is_a_folder", 0, "folder", false},
                      CriticalCase{"names_in_another_case", -1, "capitals", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QueryFileSizeTest, LowThirtyTwoBitsAsSigned) {
  FakeMachine machine;
  struct Case {
    const char* path;
    int64_t hostSize;  // -1: no file, -2: a folder
    int32_t expected;
  };
  const Case cases[] = {
      {"D:\\small.bin", 12345, 12345},
      {"D:\\empty.bin", 0, 0},
      {"D:\\missing.bin", -1, 0},
      {"D:\\folder", -2, 0},
      // Sparse files: only the low 32 bits of the size are reported.
      {"D:\\over2g.bin", (1ll << 31) + 1, INT32_MIN + 1},
      {"D:\\over4g.bin", (1ll << 32) + 5, 5},
  };
  for (const Case& c : cases) {
    const std::string host = machine.Host(c.path);
    if (c.hostSize == -2) fs::create_directories(host);
    if (c.hostSize >= 0) {
      ASSERT_TRUE(WriteHostFile(host, ""));
      fs::resize_file(host, static_cast<uintmax_t>(c.hostSize));
    }
    EXPECT_EQ(QueryFileSizeA(machine.platform(), c.path), c.expected) << c.path;
    EXPECT_EQ(QueryFileSizeW(machine.platform(), plat::AnsiToWide(c.path)), c.expected) << c.path;
  }
}

// ---------------------------------------------------------------------------------------------
// DLL digests

struct ScanCase {
  const char* name;
  std::vector<std::string> files;               // relative host paths below the install dir
  std::map<std::string, std::string> expected;  // list name -> relative host path digested
};

class ScanDllDigestsTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanDllDigestsTest, MatchesAndDigests) {
  const ScanCase& c = GetParam();
  FakeMachine machine;
  const std::string dir = "D:\\Game\\";
  const std::string hostDir = machine.Host(dir);
  for (size_t i = 0; i < c.files.size(); ++i) {
    ASSERT_TRUE(WriteHostFile(hostDir + "/" + c.files[i], Bytes(static_cast<int>(i), 70000 + i)));
  }
  std::map<std::string, std::string> expected;
  for (const auto& [list, file] : c.expected) expected[list] = Md5Sum(hostDir + "/" + file);

  DllDigestTable().clear();
  ScanDllDigestsA(machine.platform(), dir, "");
  EXPECT_EQ(DllDigestTable(), expected) << "narrow";

  DllDigestTable().clear();
  ScanDllDigestsW(machine.platform(), plat::AnsiToWide(dir), u"");
  EXPECT_EQ(DllDigestTable(), expected) << "wide";
  DllDigestTable().clear();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScanDllDigestsTest,
    ::testing::Values(
        ScanCase{"all_four_at_their_places",
                 {"vorbek_Data/Managed/Assembly-CSharp.dll", "vorbek_Data/Managed/Assembly-CSharp-firstpass.dll",
                  "vorbek_Data/Plugins/brask_pc_helper.dll", "brask_pc_function.dll"},
                 {{"Assembly-CSharp.dll", "vorbek_Data/Managed/Assembly-CSharp.dll"},
                  {"Assembly-CSharp-firstpass.dll", "vorbek_Data/Managed/Assembly-CSharp-firstpass.dll"},
                  {"brask_pc_helper.dll", "vorbek_Data/Plugins/brask_pc_helper.dll"},
                  {"brask_pc_function.dll", "brask_pc_function.dll"}}},
        ScanCase{"text_in_front_matches", {"deep/er/Old-Assembly-CSharp.dll"},
                 {{"Assembly-CSharp.dll", "deep/er/Old-Assembly-CSharp.dll"}}},
        ScanCase{"name_going_on_after_dll", {"Assembly-CSharp.dll.bak", "brask_pc_helper.dll2"}, {}},
        ScanCase{"letter_case_differs",
                 {"assembly-csharp.dll", "Assembly-CSharp.DLL", "BRASK_PC_HELPER.dll"}, {}},
        ScanCase{"firstpass_only_under_its_own_name", {"m/Assembly-CSharp-firstpass.dll"},
                 {{"Assembly-CSharp-firstpass.dll", "m/Assembly-CSharp-firstpass.dll"}}},
        ScanCase{"dot_folders_not_entered",
                 {".git/brask_pc_helper.dll", ".x.y/Assembly-CSharp.dll", "ok/brask_pc_function.dll"},
                 {{"brask_pc_function.dll", "ok/brask_pc_function.dll"}}},
        // The match is made on the path relative to the install directory, so a folder carrying a
        // list name makes any DLL inside it match.
        ScanCase{"folder_name_counts", {"brask_pc_helper.dll/other.dll", "brask_pc_helper.dll/readme.txt"},
                 {{"brask_pc_helper.dll", "brask_pc_helper.dll/other.dll"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Copies of one DLL in sibling folders: the walk goes in NTFS order (names without case, by
// their upper-cased form), so the copy in the folder that sorts last wins, whatever order the
// host file system keeps. A player who once accepted a test build has its DLLs in "test\"; the
// game's own in "vorbek_Data\" must be the ones the token is made of.
TEST(ScanDllDigestsOrderTest, LastMatchInNtfsOrderWins) {
  FakeMachine machine;
  const std::string hostDir = machine.Host("D:\\Game\\");
  // In NTFS order: a, Temp, test, TEST2, vorbek.bak ('.' < '_'), VORBEKdata ('D' < '_'),
  // vorbek_Data.
  const std::vector<std::string> folders = {"test/vorbek_Data/Managed", "Temp", "a", "vorbek_Data/Managed", "TEST2",
                                            "vorbek.bak", "VORBEKdata"};
  for (size_t i = 0; i < folders.size(); ++i) {
    ASSERT_TRUE(WriteHostFile(hostDir + "/" + folders[i] + "/Assembly-CSharp.dll", Bytes(100 + i, 1000)));
  }

  for (bool wide : {false, true}) {
    DllDigestTable().clear();
    if (wide) {
      ScanDllDigestsW(machine.platform(), u"D:\\Game\\", u"");
    } else {
      ScanDllDigestsA(machine.platform(), "D:\\Game\\", "");
    }
    ASSERT_EQ(DllDigestTable().size(), 1u);
    EXPECT_EQ(DllDigestTable()["Assembly-CSharp.dll"], Md5Sum(hostDir + "/vorbek_Data/Managed/Assembly-CSharp.dll"))
        << (wide ? "wide" : "narrow");
  }
  DllDigestTable().clear();
}

// Links are not walked or digested: a link to a folder above the installation would make the walk
// go round for ever (the loader hung at 10%), and only the installation's own files count.
TEST(ScanDllDigestsLinkTest, LinksAreNeitherEnteredNorDigested) {
  FakeMachine machine;
  const std::string game = machine.Host("D:\\Game");
  const std::string elsewhere = machine.Host("D:\\Elsewhere");
  ASSERT_TRUE(WriteHostFile(game + "/vorbek_Data/Managed/Assembly-CSharp.dll", Bytes(1, 5000)));
  ASSERT_TRUE(WriteHostFile(elsewhere + "/brask_pc_helper.dll", Bytes(2, 5000)));
  ASSERT_TRUE(WriteHostFile(elsewhere + "/Assembly-CSharp-firstpass.dll", Bytes(3, 5000)));
  ASSERT_EQ(symlink(elsewhere.c_str(), (game + "/vorbek_Data/Plugins").c_str()), 0);     // a folder elsewhere
  ASSERT_EQ(symlink("..", (game + "/vorbek_Data/Managed/up").c_str()), 0);              // a loop
  ASSERT_EQ(symlink(game.c_str(), (game + "/vorbek_Data/again").c_str()), 0);           // another loop
  ASSERT_EQ(symlink((elsewhere + "/Assembly-CSharp-firstpass.dll").c_str(),
                    (game + "/brask_pc_function.dll").c_str()), 0);                      // a file elsewhere
  const std::map<std::string, std::string> expected = {
      {"Assembly-CSharp.dll", Md5Sum(game + "/vorbek_Data/Managed/Assembly-CSharp.dll")}};

  DllDigestTable().clear();
  ScanDllDigestsA(machine.platform(), "D:\\Game\\", "");
  EXPECT_EQ(DllDigestTable(), expected) << "narrow";
  DllDigestTable().clear();
  ScanDllDigestsW(machine.platform(), u"D:\\Game\\", u"");
  EXPECT_EQ(DllDigestTable(), expected) << "wide";
  DllDigestTable().clear();
}

TEST(ScanDllDigestsPathTest, NonAsciiFoldersInBothForms) {
  FakeMachine machine;
  const std::string hostDir = machine.Host("D:\\Game\\");
  ASSERT_TRUE(WriteHostFile(hostDir + "/\xe6\x8f\x92\xe4\xbb\xb6/brask_pc_function.dll", Bytes(7, 200000)));
  const std::string expected = Md5Sum(hostDir + "/\xe6\x8f\x92\xe4\xbb\xb6/brask_pc_function.dll");
  DllDigestTable().clear();
  ScanDllDigestsW(machine.platform(), u"D:\\Game\\", u"");
  EXPECT_EQ(DllDigestTable()["brask_pc_function.dll"], expected);
  DllDigestTable().clear();
  ScanDllDigestsA(machine.platform(), "D:\\Game\\", "");
  EXPECT_EQ(DllDigestTable()["brask_pc_function.dll"], expected);
  DllDigestTable().clear();
}

// ---------------------------------------------------------------------------------------------
// Bundle token

// The token computed here from the file digests, independently of the code under test.
std::string ExpectedToken(const std::vector<std::string>& digestsInListOrder, const BundleTokenKey& key) {
  std::string s;
  for (const std::string& d : digestsInListOrder) s += d;
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(static_cast<uint8_t>(s[i]) ^ key[i % 5]);
  TempDir temp;
  WriteHostFile(temp.Sub("s"), s);
  return Md5Sum(temp.Sub("s"));
}

TEST(BundleTokenTest, SomeOfTheFourDlls) {
  FakeMachine machine;
  const std::string hostDir = machine.Host("D:\\Game\\");
  ASSERT_TRUE(WriteHostFile(hostDir + "/vorbek_Data/Managed/Assembly-CSharp.dll", Bytes(1, 90000)));
  ASSERT_TRUE(WriteHostFile(hostDir + "/vorbek_Data/Plugins/brask_pc_function.dll", Bytes(2, 3000)));
  const std::string d2 = Md5Sum(hostDir + "/vorbek_Data/Managed/Assembly-CSharp.dll");
  const std::string d4 = Md5Sum(hostDir + "/vorbek_Data/Plugins/brask_pc_function.dll");

  DllDigestTable().clear();
  ScanDllDigestsA(machine.platform(), "D:\\Game\\", "");
  const BundleTokenKey key = DefaultBundleTokenKey();
  const std::string token = ComputeBundleToken(key);
  EXPECT_EQ(token, ExpectedToken({d2, d4}, key));
  EXPECT_EQ(token, ComputeBundleTokenFrom(DllDigestTable(), key));
  // Another key gives another token.
  const BundleTokenKey other = {1, 2, 3, 4, 5};
  EXPECT_EQ(ComputeBundleToken(other), ExpectedToken({d2, d4}, other));
  EXPECT_NE(ComputeBundleToken(other), token);
  DllDigestTable().clear();
  // Nothing found: the digest of the empty text.
  EXPECT_EQ(ComputeBundleToken(key), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(BundleTokenTest, ListOrderNotTableOrder) {
  // The table is ordered by name ("Assembly-CSharp-firstpass.dll" < "Assembly-CSharp.dll" <
  // "brask_pc_function.dll" < "brask_pc_helper.dll"); the token follows the list, where helper
  // comes before function.
  const std::string a(32, 'a'), b(32, 'b');
  std::map<std::string, std::string> table = {{"brask_pc_helper.dll", a}, {"brask_pc_function.dll", b}};
  const BundleTokenKey key = {0, 0, 0, 0, 0};
  EXPECT_EQ(ComputeBundleTokenFrom(table, key), Md5Hex(a + b));
  // Names outside the list are ignored.
  table["other.dll"] = std::string(32, 'c');
  EXPECT_EQ(ComputeBundleTokenFrom(table, key), Md5Hex(a + b));
}

TEST(BundleTokenKeyTest, ParseTable) {
  struct Case {
    const char* text;
    bool ok;
    BundleTokenKey key;
  };
  const Case cases[] = {
      {"0a1B2c3D4e", true, {0x0a, 0x1b, 0x2c, 0x3d, 0x4e}},
      {"ffffffffff", true, {0xff, 0xff, 0xff, 0xff, 0xff}},
      {"0a1b2c3d4", false, {}},
      {"0a1b2c3d4e5", false, {}},
      {"0x1b2c3d4e", false, {}},
      {"0a1b2c3d4g", false, {}},
      {"0a1b2 3d4e", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    BundleTokenKey key = {9, 9, 9, 9, 9};
    EXPECT_EQ(ParseBundleTokenKey(c.text, &key), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(key, c.key) << c.text;
    }
  }
}

// An absent key is the built-in one; a malformed one is an error (with the built-in key).
TEST(BundleTokenKeyTest, SettingOrDefault) {
  struct Case {
    const char* settings;
    bool ok;
    BundleTokenKey expected;
  };
  const BundleTokenKey def = DefaultBundleTokenKey();
  const Case cases[] = {
      {"[vorbek]\nbundle_token_key=0102030405\n", true, {1, 2, 3, 4, 5}},
      {"[vorbek]\nbundle_token_key = A0B0C0D0E0 \n", true, {0xa0, 0xb0, 0xc0, 0xd0, 0xe0}},
      {"[vorbek]\nbundle_token_key=\n", true, def},
      {"[other]\nbundle_token_key=0102030405\n", true, def},
      {"", true, def},
      {"[vorbek]\nbundle_token_key=01020304\n", false, def},
      {"[vorbek]\nbundle_token_key=not-a-key!\n", false, def},
      {"[vorbek]\nbundle_token_key=0x01020304\n", false, def},
  };
  for (const Case& c : cases) {
    FakeMachine machine;
    ASSERT_TRUE(machine.WriteSettings(c.settings));
    BundleTokenKey key = {9, 9, 9, 9, 9};
    EXPECT_EQ(ReadBundleTokenKey(machine.platform(), &key), c.ok) << c.settings;
    EXPECT_EQ(key, c.expected) << c.settings;
  }
}

// ---------------------------------------------------------------------------------------------
// Running game

// A copy of sleep(1) under another name, running for the object's life.
class NamedProcess {
 public:
  NamedProcess(const std::string& dir, const std::string& name) {
    path_ = dir + "/" + name;
    fs::copy_file("/bin/sleep", path_, fs::copy_options::overwrite_existing);
    fs::permissions(path_, fs::perms::owner_all);
    char arg0[] = "sleep";
    char arg1[] = "60";
    char* argv[] = {arg0, arg1, nullptr};
    if (posix_spawn(&pid_, path_.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
  }
  ~NamedProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool running() const { return pid_ > 0; }

 private:
  std::string path_;
  pid_t pid_ = -1;
};

TEST(IsGameRunningTest, WholeNameAnyLetterCase) {
  struct Case {
    const char* exeName;
    bool expected;
  };
  const Case cases[] = {
      {"vorbek.exe", true},
      {"VORBEK.EXE", true},
      {"Vorbek_PC_WebView.exe", true},
      {"xvorbek.exe", false},
      {"vorbek.exe.bak", false},
      {"vorbek.exe2", false},
      {"vorbek", false},
  };
  FakeMachine machine;
  TempDir bin;
  for (const Case& c : cases) {
    // Another test on this machine may run a game stand-in; then the negative cases say nothing.
    if (!c.expected && IsGameRunning(machine.platform())) GTEST_SKIP() << "a game process already runs here";
    NamedProcess process(bin.path(), c.exeName);
    ASSERT_TRUE(process.running()) << c.exeName;
    EXPECT_EQ(IsGameRunning(machine.platform()), c.expected) << c.exeName;
  }
}

}  // namespace
