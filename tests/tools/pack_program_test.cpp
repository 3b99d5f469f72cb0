// The vorbek-pack program as an operator runs it: for each command line, what it prints on
// stdout and stderr, its exit code and what the server folder holds afterwards; its progress
// bar on a terminal; its JSON summary; an interrupted run.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/tools/game_build.h"
#include "tools/cli/option_parser.h"
#include "tools/vorbek-pack/sha256.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct PackRun {
  int status = -1;  // exit code; 128 + signal when killed; -1 when it did not end in time
  std::string out;
  std::string err;
};

// Runs the program with args. stdout and stderr go to files (or stderr to a pseudo-terminal,
// which is read while the program runs). Bounded: 120 s, then the program is killed.
PackRun RunPack(const std::vector<std::string>& args, const std::string& scratch,
            bool errOnTerminal = false, const std::function<void(pid_t)>& whileRunning = nullptr) {
  PackRun run;
  std::vector<std::string> store = {VORBEK_PACK_PATH};
  store.insert(store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : store) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string outPath = scratch + "/stdout", errPath = scratch + "/stderr";
  int master = -1, slave = -1;
  if (errOnTerminal && ::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (errOnTerminal) {
    posix_spawn_file_actions_adddup2(&actions, slave, 2);
    posix_spawn_file_actions_addclose(&actions, master);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  pid_t pid = 0;
  const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (slave >= 0) ::close(slave);
  if (!spawned) {
    if (master >= 0) ::close(master);
    return run;
  }
  if (whileRunning) whileRunning(pid);
  int status = 0;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    if (master >= 0) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0) {
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0) run.err.append(buffer, static_cast<size_t>(n));
      }
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
  }
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  } else if (WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    run.status = 128 + WTERMSIG(status);
  }
  if (master >= 0) {
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(master, buffer, sizeof buffer)) > 0) run.err.append(buffer, static_cast<size_t>(n));
    ::close(master);
  } else {
    run.err = ReadHostFile(errPath);
  }
  run.out = ReadHostFile(outPath);
  return run;
}

std::vector<std::string> PartFiles(const std::string& dir) {
  std::vector<std::string> found;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".part") found.push_back(it->path().string());
  }
  return found;
}

// The server manifest's bundleVersionCode, read as text (0 when there is none).
int ServedVersion(const std::string& srv) {
  const std::string xml = ReadHostFile(srv + "/version.xml");
  const size_t at = xml.find("<bundleVersionCode>");
  return at == std::string::npos ? 0 : std::atoi(xml.c_str() + at + 19);
}

// The work folder of one case: builds b1..b3 (GameBuildFiles), "bad" (a copy of b1 that a case
// may break), the server folder "srv" and a scratch folder for the program's output.
struct Folder {
  TempDir tmp;
  Folder() {
    for (int v = 1; v <= 3; ++v) WriteGameBuild(tmp.Sub("b" + std::to_string(v)), GameBuildFiles(v));
    WriteGameBuild(tmp.Sub("bad"), GameBuildFiles(1));
    fs::create_directories(tmp.Sub("scratch"));
  }
  std::string root() const { return tmp.path(); }
  // "@B1" -> <root>/b1, "@SRV" -> <root>/srv, ... inside every argument.
  std::vector<std::string> Expand(std::vector<std::string> args) const {
    for (std::string& a : args) {
      for (const char* name : {"B1", "B2", "B3", "BAD", "SRV"}) {
        const std::string key = std::string("@") + name;
        std::string dir = name;
        for (char& c : dir) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (size_t at = a.find(key); at != std::string::npos; at = a.find(key)) {
          a.replace(at, key.size(), tmp.Sub(dir));
        }
      }
    }
    return args;
  }
};

using Args = std::vector<std::string>;

struct Case {
  const char* what;
  Args args;
  int status;
  std::vector<std::string> outHas;
  std::vector<std::string> errHas;
  std::vector<std::string> outLacks = {};
  std::vector<Args> before = {};                         // run first, each must succeed
  void (*prepare)(const std::string& root) = nullptr;   // after `before`
  void (*check)(const std::string& root) = nullptr;     // after the run
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

Args Release(const char* build, const char* version, Args more = {}) {
  Args a = {"--build", build, "--release", version, "--out", "@SRV"};
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

void ExpectNoServerFolder(const std::string& root) { EXPECT_FALSE(HostPathExists(root + "/srv")); }
void ExpectStillVersion2(const std::string& root) {
  EXPECT_EQ(ServedVersion(root + "/srv"), 2);
  EXPECT_FALSE(HostPathExists(root + "/srv/vorbek_1.7z"));
}

// Version 2 of build b2 is served exactly as it was published: nothing replaced, nothing left
// half-written (the package is compared with a fresh packing of the same build).
void ExpectPublishedVersion2Kept(const std::string& root) {
  EXPECT_EQ(ServedVersion(root + "/srv"), 2);
  EXPECT_EQ(PartFiles(root + "/srv"), std::vector<std::string>{});
  const PackRun again = RunPack({"--build", root + "/b2", "--release", "2", "--out", root + "/srv2"}, root + "/scratch");
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(ReadHostFile(root + "/srv/vorbek_2.7z") == ReadHostFile(root + "/srv2/vorbek_2.7z"));
}

class PackProgram : public ::testing::TestWithParam<Case> {};

TEST_P(PackProgram, PrintsAndExitsAsDocumented) {
  const Case& c = GetParam();
  Folder f;
  for (const Args& before : c.before) {
    const PackRun r = RunPack(f.Expand(before), f.tmp.Sub("scratch"));
    ASSERT_EQ(r.status, 0) << r.err;
  }
  if (c.prepare) c.prepare(f.root());
  const PackRun run = RunPack(f.Expand(c.args), f.tmp.Sub("scratch"));
  EXPECT_EQ(run.status, c.status) << "stdout:\n" << run.out << "stderr:\n" << run.err;
  for (const std::string& part : c.outHas) {
    EXPECT_NE(run.out.find(part), std::string::npos) << part << "\nstdout:\n" << run.out;
  }
  for (const std::string& part : c.outLacks) {
    EXPECT_EQ(run.out.find(part), std::string::npos) << part << "\nstdout:\n" << run.out;
  }
  for (const std::string& part : c.errHas) {
    EXPECT_NE(run.err.find(part), std::string::npos) << part << "\nstderr:\n" << run.err;
  }
  if (c.status == 0) {
    EXPECT_EQ(run.err, "") << "not a terminal: nothing but the result";
  } else {
    EXPECT_EQ(run.out, "") << "a refusal says why on stderr only";
  }
  if (c.check) c.check(f.root());
}

const std::string kVersionLine = ToolVersionLine("vorbek-pack");

INSTANTIATE_TEST_SUITE_P(
    CommandLines, PackProgram,
    ::testing::Values(
        // One set of option conventions.
        Case{"Help", {"--help"}, 0,
             {"usage: vorbek-pack", "--release N", "--test-stop S", "no longer offered it",
              "--allow-downgrade", "--dry-run", "--json", "130: interrupted"}, {}},
        Case{"ShortHelp", {"-h"}, 0, {"usage: vorbek-pack"}, {}},
        Case{"ToolVersion", {"--version"}, 0, {kVersionLine}, {}, {"usage"}},
        Case{"VersionAsReleaseAlias", {"--build", "@B1", "--version", "3", "--out", "@SRV"}, 0,
             {"bundleVersionCode 3"}, {}},
        Case{"PackCommandWord", {"pack", "--build", "@B1", "--release", "3", "--out", "@SRV"}, 0,
             {"bundleVersionCode 3"}, {}},
        Case{"UnknownCommand", {"publish", "--build", "@B1"}, 2, {}, {"unknown command: publish"}},
        Case{"RepeatedOption", Release("@B1", "3", {"--release", "4"}), 2, {},
             {"--release given twice", "usage:"}},
        Case{"RepeatedThroughAlias", Release("@B1", "3", {"--version", "3"}), 2, {},
             {"--release given twice"}},
        Case{"RepeatedFlag", Release("@B1", "3", {"--dry-run", "--dry-run"}), 2, {},
             {"--dry-run given twice"}},
        Case{"UnknownOption", Release("@B1", "3", {"--colour", "red"}), 2, {},
             {"unknown option: --colour"}},
        Case{"MissingRequired", {"--build", "@B1", "--out", "@SRV"}, 2, {}, {"required"}},
        Case{"MissingValue", Release("@B1", "3", {"--base-url"}), 2, {}, {"--base-url needs a value"}},
        Case{"LetterForNumber", Release("@B1", "abc"), 2, {},
             {"--release needs a whole number from 1 to 2147483647, not \"abc\""}},
        Case{"ZeroRelease", Release("@B1", "0"), 2, {},
             {"--release needs a whole number from 1 to 2147483647, not \"0\""}},
        Case{"ReleaseTooLarge", Release("@B1", "2147483648"), 2, {},
             {"--release needs a whole number from 1 to 2147483647"}},
        Case{"NegativeTestStop", Release("@B1", "3", {"--test-stop", "-1"}), 2, {},
             {"--test-stop needs a whole number from 0 to 2147483647, not \"-1\""}},
        Case{"ExponentViaAlias", {"--build", "@B1", "--version", "1e3", "--out", "@SRV"}, 2, {},
             {"--version needs a whole number from 1 to 2147483647, not \"1e3\""}},

        // All three package formats, whatever the release holds.
        Case{"FirstReleasePrintsAllFormats",
             Release("@B1", "1", {"--base-url", "http://127.0.0.1:9/u"}), 0,
             {"version_url=http://127.0.0.1:9/u/version.xml\n",
              "package_url_format=http://127.0.0.1:9/u/vorbek_%d.7z\n",
              "; this release has no incremental package",
              "package_inc_url_format=http://127.0.0.1:9/u/vorbek_inc_%d.7z\n",
              "; this release has no test package",
              "package_test_url_format=http://127.0.0.1:9/u/vorbek_test_%d.7z\n"},
             {}},
        Case{"FullReleaseHasNoNotes",
             Release("@B2", "2", {"--prev-build", "@B1", "--test-build", "@B3", "--test-version",
                                  "3", "--base-url", "http://127.0.0.1:9/u/"}),
             0, {"package_inc_url_format=http://127.0.0.1:9/u/vorbek_inc_%d.7z\n",
                 "package_test_url_format=http://127.0.0.1:9/u/vorbek_test_%d.7z\n"},
             {}, {"; this release has no"}},

        // The folder's address: encoded where it must be, refused where it cannot be.
        Case{"BaseUrlEncoded",
             Release("@B1", "1", {"--base-url", "http://127.0.0.1:9/my game/更新/100%"}), 0,
             {"version_url=http://127.0.0.1:9/my%20game/%E6%9B%B4%E6%96%B0/100%25/version.xml\n",
              "package_url_format=http://127.0.0.1:9/my%%20game/%%E6%%9B%%B4%%E6%%96%%B0/100%%25/"
              "vorbek_%d.7z\n"},
             {}},
        Case{"BaseUrlOtherScheme", Release("@B1", "1", {"--base-url", "ftp://h/u"}), 1, {},
             {"http:// or https://"}, {}, {}, nullptr, &ExpectNoServerFolder},
        Case{"BaseUrlWithQuery", Release("@B1", "1", {"--base-url", "http://h/get?f="}), 1, {},
             {"\"?\""}, {}, {}, nullptr, &ExpectNoServerFolder},
        Case{"BaseUrlHostWithBlank", Release("@B1", "1", {"--base-url", "http://my host/u"}), 1, {},
             {"the host my host"}, {}, {}, nullptr, &ExpectNoServerFolder},
        Case{"BaseUrlBadPort", Release("@B1", "1", {"--base-url", "http://h:70000/u"}), 1, {},
             {"port"}, {}, {}, nullptr, &ExpectNoServerFolder},

        // Version order.
        Case{"DowngradeRefused", Release("@B1", "1"), 1, {},
             {"serves version 2", "version 1 is below it", "--allow-downgrade"}, {},
             {Release("@B2", "2")}, nullptr, &ExpectStillVersion2},
        Case{"DowngradeAllowed", Release("@B1", "1", {"--allow-downgrade"}), 0,
             {"warning: version 1 replaces the folder's version 2 (--allow-downgrade)"}, {}, {},
             {Release("@B2", "2")}},
        Case{"TestDowngradeRefused",
             Release("@B2", "2", {"--test-build", "@B3", "--test-version", "3"}), 1, {},
             {"offers test version 4", "test version 3 is below it"}, {},
             {Release("@B2", "2", {"--test-build", "@B3", "--test-version", "4"})}},
        Case{"SameReleaseAgain", Release("@B2", "2"), 0,
             {"before: version 2 (this run publishes the same version again)"}, {},
             {"other bytes"}, {Release("@B2", "2")}},
        Case{"SameVersionOtherBuildRefused", Release("@B3", "2"), 1, {},
             {"serves version 2 already, with other bytes in vorbek_2.7z", "--allow-downgrade"}, {},
             {Release("@B2", "2")}, nullptr, &ExpectPublishedVersion2Kept},
        Case{"SameVersionOtherBuild", Release("@B3", "2", {"--allow-downgrade"}), 0,
             {"warning: vorbek_2.7z replaced a package of the same name with other bytes",
              "players already on version 2 are not updated"},
             {}, {}, {Release("@B2", "2")}},

        // A withdrawn test version.
        Case{"TestVersionDropped", Release("@B2", "2"), 0,
             {"warning: the folder offered test version 3, which this release drops",
              "--test-stop 3"},
             {}, {}, {Release("@B2", "2", {"--test-build", "@B3", "--test-version", "3"})}},
        Case{"TestVersionStopped", Release("@B2", "2", {"--test-stop", "3"}), 0,
             {"testStopVersionCode 3"}, {}, {"drops"},
             {Release("@B2", "2", {"--test-build", "@B3", "--test-version", "3"})}},
        Case{"TestVersionBecomesTheRelease", Release("@B3", "3"), 0, {"bundleVersionCode 3"}, {},
             {"drops"}, {Release("@B2", "2", {"--test-build", "@B3", "--test-version", "3"})}},

        // Every missing file at once; the missing DLLs by name.
        Case{"EveryMissingFileAtOnce", Release("@BAD", "1"), 1, {},
             {"lacks 3 of the 7 files the loader requires", "\n  vorbek.exe",
              "\n  vorbek_Data/Mono/mono.dll", "\n  vorbek_Data/Managed/UnityEngine.UI.dll"},
             {}, {},
             [](const std::string& root) {
               fs::remove(root + "/bad/vorbek.exe");
               fs::remove(root + "/bad/vorbek_Data/Mono/mono.dll");
               WriteHostFile(root + "/bad/vorbek_Data/Managed/UnityEngine.UI.dll", "");
             },
             &ExpectNoServerFolder},
        Case{"MissingDllsNamed", Release("@BAD", "1"), 0,
             {"warning: the build lacks 2 of the 4 digested DLLs (brask_pc_helper.dll, "
              "brask_pc_function.dll)"},
             {}, {}, {},
             [](const std::string& root) {
               fs::remove(root + "/bad/vorbek_Data/Plugins/brask_pc_helper.dll");
               fs::remove(root + "/bad/vorbek_Data/Plugins/brask_pc_function.dll");
             }},

        // A dry run checks everything and writes nothing.
        Case{"DryRun", Release("@B1", "1", {"--dry-run"}), 0,
             {"dry run: every check passed; nothing was written", "not written",
              "package_url_format=http://SERVER/PATH/vorbek_%d.7z"},
             {}, {"sha256"}, {}, nullptr, &ExpectNoServerFolder},
        Case{"DryRunStillRefuses", Release("@B1", "1", {"--dry-run"}), 1, {}, {"serves version 2"},
             {}, {Release("@B2", "2")}},
        Case{"DryRunLeavesLeftovers", Release("@B2", "2", {"--prev-build", "@B1", "--dry-run"}), 0,
             {"partial files of an interrupted run (a real run removes them):\n  vorbek_2.7z.part\n"},
             {}, {}, {Release("@B1", "1")},
             [](const std::string& root) { WriteHostFile(root + "/srv/vorbek_2.7z.part", "half"); },
             [](const std::string& root) {
               EXPECT_TRUE(HostPathExists(root + "/srv/vorbek_2.7z.part"));
               EXPECT_FALSE(HostPathExists(root + "/srv/vorbek_2.7z"));
               EXPECT_EQ(ServedVersion(root + "/srv"), 1);
             }},

        // Leftovers of an interrupted run go at the next run.
        Case{"LeftoversRemoved", Release("@B1", "1"), 0,
             {"removed partial files of an interrupted run:\n  old.7z.part\n  sub/x.part\n"}, {},
             {}, {},
             [](const std::string& root) {
               WriteHostFile(root + "/srv/old.7z.part", "half");
               WriteHostFile(root + "/srv/sub/x.part", "half");
             },
             [](const std::string& root) { EXPECT_TRUE(PartFiles(root + "/srv").empty()); }},

        // One of two packages written at the same time fails: no partial file, no manifest.
        Case{"OnePackageFails",
             Release("@B1", "1", {"--test-build", "@B3", "--test-version", "2", "--package-format",
                                  "sub/%d.7z"}),
             1, {}, {"cannot create the folder for sub/1.7z"}, {}, {},
             [](const std::string& root) { WriteHostFile(root + "/srv/sub", "a file"); },
             [](const std::string& root) {
               EXPECT_TRUE(PartFiles(root + "/srv").empty());
               EXPECT_FALSE(HostPathExists(root + "/srv/version.xml"));
             }}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

// The same build packed twice gives the same bytes, whenever it is packed.
TEST(PackProgramRuns, SameBuildSameBytes) {
  Folder f;
  const PackRun first = RunPack(f.Expand(Release("@B2", "2", {"--prev-build", "@B1"})), f.tmp.Sub("scratch"));
  ASSERT_EQ(first.status, 0) << first.err;
  // Past the next second: a time taken from the clock would now differ.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  Args again = Release("@B2", "2", {"--prev-build", "@B1"});
  again[5] = f.tmp.Sub("srv2");
  const PackRun second = RunPack(f.Expand(again), f.tmp.Sub("scratch"));
  ASSERT_EQ(second.status, 0) << second.err;
  for (const char* name : {"vorbek_2.7z", "vorbek_inc_2.7z", "version.xml"}) {
    const std::string a = ReadHostFile(f.tmp.Sub(std::string("srv/") + name));
    EXPECT_FALSE(a.empty()) << name;
    EXPECT_EQ(a, ReadHostFile(f.tmp.Sub(std::string("srv2/") + name))) << name;
  }
}

// --json: one JSON document with the versions, the packages (sizes and SHA-256 of the files
// written), the token, the setting lines and the warnings.
TEST(PackProgramRuns, JsonSummary) {
  Folder f;
  ASSERT_EQ(RunPack(f.Expand(Release("@B1", "1")), f.tmp.Sub("scratch")).status, 0);
  const PackRun run = RunPack(f.Expand(Release("@B2", "2", {"--prev-build", "@B1", "--json",
                                                         "--base-url", "http://h/u"})),
                          f.tmp.Sub("scratch"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const nlohmann::json j = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << run.out;
  EXPECT_EQ(j["tool"], "vorbek-pack");
  EXPECT_EQ(j["dryRun"], false);
  EXPECT_EQ(j["previous"]["bundleVersionCode"], 1);
  EXPECT_EQ(j["versions"]["bundleVersionCode"], 2);
  EXPECT_EQ(j["versions"]["incVersionCode"], 2);
  ASSERT_EQ(j["packages"].size(), 2u);
  for (const auto& p : j["packages"]) {
    std::string sha;
    uint64_t size = 0;
    ASSERT_TRUE(FileSha256(f.tmp.Sub("srv/" + p["name"].get<std::string>()), &sha, &size)) << p;
    EXPECT_EQ(p["sha256"], sha);
    EXPECT_EQ(p["bytes"], size);
    EXPECT_EQ(p["versionCode"], 2);
  }
  EXPECT_EQ(j["packages"][0]["kind"], "full");
  EXPECT_EQ(j["packages"][1]["kind"], "incremental");
  EXPECT_EQ(j["incremental"]["fromVersion"], 1);
  EXPECT_EQ(j["incremental"]["removedFiles"], nlohmann::json::array({"vorbek_Data/intro.txt"}));
  const std::string manifest = ReadHostFile(f.tmp.Sub("srv/version.xml"));
  EXPECT_NE(manifest.find("<buldleTok>" + j["bundleToken"].get<std::string>() + "<"), std::string::npos);
  EXPECT_EQ(j["settingLines"], nlohmann::json::array({"[vorbek]", "version_url=http://h/u/version.xml",
                                                      "package_url_format=http://h/u/vorbek_%d.7z",
                                                      "package_inc_url_format=http://h/u/vorbek_inc_%d.7z",
                                                      "package_test_url_format=http://h/u/vorbek_test_%d.7z"}));
  EXPECT_TRUE(j["warnings"].is_array());

  // In a dry run the packages are not written: no size, no SHA-256.
  const PackRun dry = RunPack(f.Expand(Release("@B3", "3", {"--json", "--dry-run"})), f.tmp.Sub("scratch"));
  ASSERT_EQ(dry.status, 0) << dry.err;
  const nlohmann::json d = nlohmann::json::parse(dry.out, nullptr, false);
  ASSERT_FALSE(d.is_discarded()) << dry.out;
  EXPECT_EQ(d["dryRun"], true);
  EXPECT_TRUE(d["packages"][0]["sha256"].is_null());
  EXPECT_TRUE(d["packages"][0]["bytes"].is_null());
}

// On a terminal the same bar as vorbek-update's, on stderr; the summary stays on stdout.
TEST(PackProgramRuns, ProgressBarOnATerminal) {
  Folder f;
  const PackRun run = RunPack(f.Expand(Release("@B1", "1")), f.tmp.Sub("scratch"), true);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("\r["), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("] 100.0%  done"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("full package:"), std::string::npos);
  EXPECT_EQ(run.out.find('\r'), std::string::npos);
}

// Ctrl-C while a package is being written: the partial file goes, the manifest stays, the exit
// code says so.
TEST(PackProgramRuns, InterruptRemovesPartialFiles) {
  Folder f;
  ASSERT_EQ(RunPack(f.Expand(Release("@B1", "1")), f.tmp.Sub("scratch")).status, 0);
  // Incompressible data packs slowly: the run is still writing when the signal comes.
  std::string noise(24 << 20, '\0');
  uint64_t state = 88172645463325252ull;
  for (char& c : noise) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    c = static_cast<char>(state);
  }
  ASSERT_TRUE(WriteHostFile(f.tmp.Sub("b2/vorbek_Data/level1"), noise));
  bool sawPart = false;
  const PackRun run = RunPack(f.Expand(Release("@B2", "2")), f.tmp.Sub("scratch"), false,
                          [&](pid_t pid) {
                            for (int i = 0; i < 600 && !sawPart; ++i) {
                              sawPart = HostPathExists(f.tmp.Sub("srv/vorbek_2.7z.part"));
                              if (!sawPart) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                            }
                            ::kill(pid, SIGINT);
                          });
  ASSERT_TRUE(sawPart);
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_NE(run.err.find("interrupted; partial files removed"), std::string::npos) << run.err;
  EXPECT_TRUE(PartFiles(f.tmp.Sub("srv")).empty());
  EXPECT_FALSE(HostPathExists(f.tmp.Sub("srv/vorbek_2.7z")));
  EXPECT_EQ(ServedVersion(f.tmp.Sub("srv")), 1);
}

}  // namespace
