// The token step of the installed check: token computed from the installed DLLs, compared,
// written to the token file, and reported to a real HTTP server on 127.0.0.1 on a mismatch.
#include "loader/update/token_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "loader/install/game_files.h"
#include "platform/text.h"
#include "tests/support/fake_machine.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Md5Sum(const std::string& hostPath) {
  FILE* pipe = popen(("md5sum '" + hostPath + "'").c_str(), "r");
  if (pipe == nullptr) return {};
  char line[256] = {};
  std::string out = fgets(line, sizeof(line), pipe) != nullptr ? std::string(line) : std::string();
  pclose(pipe);
  return out.substr(0, 32);
}

// md5(digests in list order, each byte XOR the key byte at its position mod 5), by md5sum.
std::string IndependentToken(const std::string& concatenated, const BundleTokenKey& key) {
  std::string s = concatenated;
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(static_cast<uint8_t>(s[i]) ^ key[i % 5]);
  TempDir temp;
  WriteHostFile(temp.Sub("s"), s);
  return Md5Sum(temp.Sub("s"));
}

struct TokenCase {
  const char* name;
  bool useW;
  bool dataFolder;      // "vorbek_Data" exists (the token file goes there)
  const char* expected; // "same": the true token; "upper": the true token in upper case; else literal
  bool reportUrl;       // token_report_url points at the test server
  bool matches;
};

class CheckBundleTokenTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(CheckBundleTokenTest, ComparesWritesAndReports) {
  const TokenCase& c = GetParam();
  TestHttpServer server;
  ASSERT_TRUE(server.ok());
  server.SetBody("/report", "thanks");

  FakeMachine machine;
  // A non-ASCII install folder in the wide form ("游戏"), a plain one in the narrow form.
  const std::u16string dirW = c.useW ? u"D:\\\u6e38\u620f\\Game\\" : u"D:\\Game\\";
  const std::string dirA = plat::WideToAnsi(dirW);
  const std::string host = machine.platform().ToHostPath(std::u16string_view(dirW));
  ASSERT_FALSE(host.empty());
  std::string digests;
  if (c.dataFolder) {
    ASSERT_TRUE(WriteHostFile(host + "vorbek_Data/Managed/Assembly-CSharp-firstpass.dll", std::string(3000, 'f')));
    ASSERT_TRUE(WriteHostFile(host + "vorbek_Data/Plugins/brask_pc_helper.dll", "helper bytes"));
    digests = Md5Sum(host + "vorbek_Data/Managed/Assembly-CSharp-firstpass.dll") +
              Md5Sum(host + "vorbek_Data/Plugins/brask_pc_helper.dll");
  } else {
    ASSERT_TRUE(WriteHostFile(host + "vorbek.exe", "MZ"));
  }
  std::string settings = "[vorbek]\nbundle_token_key=0badc0ffee\n";
  if (c.reportUrl) settings += "token_report_url=" + server.Url("/report?client=pc") + "\n";
  ASSERT_TRUE(machine.WriteSettings(settings));

  const std::string token = IndependentToken(digests, {0x0b, 0xad, 0xc0, 0xff, 0xee});
  std::string expected = c.expected;
  if (expected == "same") expected = token;
  if (expected == "upper") {
    expected = token;
    for (char& ch : expected) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  }

  EXPECT_EQ(CheckBundleToken(machine.platform(), c.useW, dirA, dirW, expected), c.matches);

  // The token file holds the 32 characters of the computed token, whatever the comparison gave.
  if (c.dataFolder) {
    EXPECT_EQ(ReadHostFile(host + "vorbek_Data/BundleToken.txt"), token);
  } else {
    EXPECT_FALSE(HostPathExists(host + "vorbek_Data"));
  }
  // One plain GET of the configured address on a mismatch with an address, none otherwise.
  const bool reported = !c.matches && c.reportUrl;
  EXPECT_EQ(server.TotalRequests(), reported ? 1 : 0);
  if (reported && server.TotalRequests() == 1) {
    EXPECT_EQ(server.Log()[0].method, "GET");
    EXPECT_EQ(server.Log()[0].target, "/report?client=pc");
  }
  // The answer file is gone after a successful report.
  EXPECT_FALSE(HostPathExists(host + "_a.tmp"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckBundleTokenTest,
    ::testing::Values(TokenCase{"match_narrow", false, true, "same", true, true},
                      TokenCase{"match_wide", true, true, "same", true, true},
                      TokenCase{"mismatch_reported", false, true, "0123456789abcdef0123456789abcdef", true, false},
                      TokenCase{"mismatch_reported_wide", true, true, "0123456789abcdef0123456789abcdef", true, false},
                      TokenCase{"mismatch_without_address", false, true, "0123456789abcdef0123456789abcdef", false,
                                false},
                      TokenCase{"letter_case_counts", false, true, "upper", true, false},
                      // No DLL and no data folder: the token of the empty text, no token file.
                      TokenCase{"no_data_folder", false, false, "same", true, true},
                      TokenCase{"no_data_folder_mismatch", true, false, "x", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckBundleTokenReportTest, UnreachableReportChangesNothing) {
  TestHttpServer server;
  ASSERT_TRUE(server.ok());
  const std::string url = server.Url("/report");
  server.Stop();  // the port now refuses connections
  FakeMachine machine;
  ASSERT_TRUE(WriteHostFile(machine.Host("D:\\Game\\vorbek_Data\\Managed\\Assembly-CSharp.dll"), "a"));
  ASSERT_TRUE(machine.WriteSettings("[vorbek]\ntoken_report_url=" + url + "\n"));
  EXPECT_FALSE(CheckBundleToken(machine.platform(), false, "D:\\Game\\", u"D:\\Game\\", "expected"));
  EXPECT_EQ(machine.ReadFile("D:\\Game\\vorbek_Data\\BundleToken.txt").size(), 32u);
}

TEST(CheckBundleTokenReportTest, ReadOnlyTokenFileIsLeftAlone) {
  FakeMachine machine;
  ASSERT_TRUE(machine.WriteFile("D:\\Game\\vorbek_Data\\BundleToken.txt", "old"));
  ASSERT_TRUE(machine.platform().SetFileAttributes(std::string_view("D:\\Game\\vorbek_Data\\BundleToken.txt"),
                                                   plat::kFileAttributeReadOnly));
  EXPECT_FALSE(CheckBundleToken(machine.platform(), false, "D:\\Game\\", u"D:\\Game\\", "expected"));
  EXPECT_EQ(machine.ReadFile("D:\\Game\\vorbek_Data\\BundleToken.txt"), "old");
}

}  // namespace
