// vorbek-update as an operator runs it: the built program, spawned with its stdout on a pipe,
// against a real HTTP server on 127.0.0.1, on the real machine (host folders on Z:), its
// settings in a file named with --settings or beside it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/program_version.h"
#include "platform/posix/posix_platform.h"
#include "tests/support/archive_builder.h"
#include "tests/support/http_server.h"
#include "tests/support/record_args.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_signer.h"
#include "tools/vorbek-update/options.h"
#include "tools/vorbek-update/status_message.h"

extern char** environ;

namespace {

struct ProgramRun {
  int exitCode = -1;  // -1: did not end in time
  std::string out;
  std::string err;
};

// Runs the program with extra environment entries; stdout is captured, stderr goes to errFile,
// stdin is /dev/null. Bounded: 60 s, then the program is killed.
ProgramRun RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                      const std::string& errFile) {
  ProgramRun run;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return run;
  std::vector<std::string> env(extraEnv);
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStore(args);
  std::vector<char*> argv;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  pid_t pid = 0;
  const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (!spawned) {
    close(pipeFds[0]);
    return run;
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{pipeFds[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = read(pipeFds[0], buffer, sizeof(buffer));
    if (n <= 0) break;  // end of output: the program (and whatever it started) let go of stdout
    run.out.append(buffer, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  for (int i = 0; i < 600; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
      run.err = ReadHostFile(errFile);
      return run;
    }
    usleep(100 * 1000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return run;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string Manifest(uint32_t bundle, uint32_t test = 0) {
  std::string xml = "<update><package><bundleVersionCode>" + std::to_string(bundle) + "</bundleVersionCode>";
  if (test != 0) xml += "<testVersionCode>" + std::to_string(test) + "</testVersionCode>";
  return xml + "</package></update>";
}

// A package whose game is the record_args program, so a started game leaves a trace (or, for a
// Windows game, a file that starts like a Windows program). Stored without compression: the
// program is large and the engine's own tests cover LZMA2.
std::string Package(uint32_t code, bool windowsGame = false) {
  static std::map<std::pair<uint32_t, bool>, std::string> made;
  if (made.count({code, windowsGame}) != 0) return made[{code, windowsGame}];
  std::mt19937 random(code);
  std::string noise(16 * 1024, '\0');
  for (char& c : noise) c = static_cast<char>(random() & 0xFF);
  const std::string game = windowsGame ? std::string("MZ\x90\0windows program") : ReadHostFile(RecordArgsProgram());
  const std::string bytes = SevenZipBuilder()
      .File("version.xml", Manifest(code))
      .File("vorbek.exe", game, 0755)
      .File("vorbek_Data/Mono/mono.dll", "m")
      .File("vorbek_Data/Managed/Assembly-CSharp.dll", "a")
      .File("vorbek_Data/Managed/Assembly-CSharp-firstpass.dll", "f")
      .File("vorbek_Data/Managed/UnityEngine.dll", "u")
      .File("vorbek_Data/Managed/UnityEngine.UI.dll", "i")
      .File("vorbek_Data/Managed/UnityEngine.Networking.dll", "n")
      .File("noise.bin", noise)
      .Method(SevenZipMethod::kCopy)
      .Bytes();
  made[{code, windowsGame}] = bytes;
  return bytes;
}

// A launcher line with a blank and a quote: it must reach the game byte for byte.
const std::string kTail = "ID=1001,Key=a b\"c,PID=7,PROCPARA=66666";

// The program sees the real process list. A game started by an earlier case may linger as an
// unreaped zombie for a moment after it ended (its parent exited, init reaps it later), and
// other tests on this host run stand-ins named "vorbek.exe" too: wait (bounded) until none is
// listed, so the run is not refused as "game running".
bool WaitUntilNoGameListed(plat::IPlatform& machine) {
  for (int i = 0; i < 300; ++i) {
    std::vector<std::string> names;
    if (!machine.ListProcessNames(&names)) return false;
    if (std::find(names.begin(), names.end(), "vorbek.exe") == names.end()) return true;
    usleep(50 * 1000);
  }
  return false;
}

struct ToolCase {
  const char* name;
  std::vector<std::string> options;  // after the program name; "@SETTINGS" is the settings file
  bool packageServed;
  uint32_t testVersion;

  int exitCode;
  std::string lastLine;
  std::string message;        // expected on stdout (UTF-8), or empty
  std::string answerLine;     // "test version accepted/declined" expected, or empty
  std::string gameDirectory;  // "" none started; "install" or "test": the tail arrives there
  // The line before "status 0" ("@GAMES" stands for the games folder), or empty.
  std::string outcomeLine = "";
  int runsBefore = 0;         // the same command line run this often first (must succeed)
  bool windowsGame = false;   // vorbek.exe is a Windows program and VORBEK_WINE names nothing
  std::string outPart = "";   // without a status line: expected on stdout
  std::string errPart = "";   // expected on stderr
};

void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

class VorbekUpdateTool : public ::testing::TestWithParam<ToolCase> {};

TEST_P(VorbekUpdateTool, RunsTheEngineAndEndsWithTheStatusLine) {
  const ToolCase& c = GetParam();
  TempDir temp;
  TestHttpServer server;
  ASSERT_TRUE(server.ok());
  plat::PosixPlatform machine(plat::MachineConfig::FromEnvironment());
  ASSERT_TRUE(WriteHostFile(temp.Sub("games/.keep"), ""));
  const std::string base = machine.FromHostPathA(temp.Sub("games")) + "\\";
  const std::string settings = temp.Sub("ops/custom.ini");
  ASSERT_TRUE(WriteHostFile(settings, "[vorbek]\napp_path=" + base + "\nversion_url=" + server.Url("/version.xml") +
                                          "\npackage_url_format=" + server.Url("/full/%d.7z") +
                                          "\npackage_test_url_format=" + server.Url("/test/%d.7z") + "\n"));
  server.SetBody("/version.xml", Manifest(5, c.testVersion));
  if (c.packageServed) {
    server.SetBody("/full/5.7z", Package(5, c.windowsGame));
    server.SetBody("/test/6.7z", Package(6, c.windowsGame));
  }

  std::vector<std::string> args = {VORBEK_UPDATE_PATH};
  for (const std::string& option : c.options) args.push_back(option == "@SETTINGS" ? settings : option);
  std::vector<std::string> env = {"RECORD_ARGS_OUT=" + temp.Sub("game-args"), "VORBEK_TRACE=0",
                                  "XDG_DATA_HOME=" + temp.Sub("appdata")};
  if (c.windowsGame) env.push_back("VORBEK_WINE=/nonexistent/wine");
  for (int i = 0; i < c.runsBefore; ++i) {
    ASSERT_TRUE(WaitUntilNoGameListed(machine));
    ASSERT_EQ(RunProgram(args, env, temp.Sub("stderr")).exitCode, 0);
  }
  ASSERT_TRUE(WaitUntilNoGameListed(machine));
  const ProgramRun run = RunProgram(args, env, temp.Sub("stderr"));

  EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  if (c.lastLine.empty()) {
    if (c.outPart.empty()) {
      EXPECT_TRUE(run.out.empty()) << run.out;  // usage errors go to stderr only
    } else {
      EXPECT_NE(run.out.find(c.outPart), std::string::npos) << run.out;
      EXPECT_TRUE(run.err.empty()) << run.err;
    }
  } else {
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.lastLine);
    // Not a terminal: plain progress lines, ending at 10000 with "done" or, when the run failed,
    // "failed" (and never "done" first).
    EXPECT_EQ(lines.front().rfind("progress ", 0), 0u) << lines.front();
    const bool ok = c.lastLine == "status 0";
    std::string lastProgress;
    for (const std::string& line : lines) {
      if (line.rfind("progress ", 0) == 0) lastProgress = line;
      EXPECT_EQ(line.find(ok ? "failed" : "done"), std::string::npos) << run.out;
    }
    EXPECT_EQ(lastProgress, ok ? "progress 10000 done" : "progress 10000 failed") << run.out;
  }
  if (!c.outcomeLine.empty()) {
    ASSERT_GE(lines.size(), 2u);
    std::string expected = c.outcomeLine;
    expected.replace(expected.find("@GAMES"), 6, temp.Sub("games"));
    EXPECT_EQ(lines[lines.size() - 2], expected) << run.out;
  }
  if (!c.message.empty()) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.message), lines.end()) << run.out;
  }
  if (!c.answerLine.empty()) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.answerLine), lines.end()) << run.out;
  }
  if (!c.errPart.empty()) {
    EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
  }

  RecordedArgs game;
  if (c.gameDirectory.empty()) {
    EXPECT_FALSE(HostPathExists(temp.Sub("game-args")));
  } else {
    ASSERT_TRUE(WaitForRecordedArgs(temp.Sub("game-args"), &game));
    EXPECT_EQ(game.tail, kTail);
    const std::string dir = c.gameDirectory == "test" ? "games/TivoranVORBEK/test/vorbek.exe" : "games/TivoranVORBEK/vorbek.exe";
    EXPECT_TRUE(HostPathExists(temp.Sub(dir)));
  }
}

const std::string kUsageLine = "usage: vorbek-update";

INSTANTIATE_TEST_SUITE_P(
    Runs, VorbekUpdateTool,
    ::testing::Values(
        ToolCase{"InstallsAndStartsTheGame", {"--settings", "@SETTINGS", "--start-game", kTail}, true, 0,
                 0, "status 0", "", "", "install", "installed version 5 in @GAMES/TivoranVORBEK"},
        ToolCase{"InstallsWithoutStartingTheGame", {"--settings", "@SETTINGS"}, true, 0,
                 0, "status 0", "", "", "", "installed version 5 in @GAMES/TivoranVORBEK"},
        ToolCase{"AlreadyUpToDate", {"--settings", "@SETTINGS"}, true, 0,
                 0, "status 0", "", "", "", "already at version 5 in @GAMES/TivoranVORBEK", 1},
        ToolCase{"PackageMissing", {"--settings", "@SETTINGS", "--start-game", kTail}, false, 0,
                 1, "status -10001", "网络不稳定，无法获取安装包，请您重试或退出再次登录后重试。谢谢！", "", ""},
        ToolCase{"TestVersionAccepted", {"--accept-test", "--settings", "@SETTINGS", "--start-game", kTail}, true, 6,
                 0, "status 0", "", "test version accepted", "test",
                 "installed test version 6 in @GAMES/TivoranVORBEK/test"},
        // Not on a terminal and not told: the normal version.
        ToolCase{"TestVersionDeclinedWithoutTerminal", {"--settings", "@SETTINGS", "--start-game", kTail}, true, 6,
                 0, "status 0", "", "test version declined", "install"},
        // Updated, but the game cannot start here: its own exit code, and why.
        ToolCase{"WindowsGameWithoutWine", {"--settings", "@SETTINGS", "--start-game", kTail}, true, 0,
                 3, "status 0", "", "", "", "installed version 5 in @GAMES/TivoranVORBEK", 0, true, "",
                 "hint: vorbek.exe is a Windows program; it is started with VORBEK_WINE=/nonexistent/wine"},
        ToolCase{"Help", {"--help"}, true, 0, 0, "", "", "", "", "", 0, false, kUsageLine},
        ToolCase{"ShortHelp", {"-h"}, true, 0, 0, "", "", "", "", "", 0, false, kUsageLine},
        ToolCase{"HelpDocumentsTheProgressUnit", {"--help"}, true, 0, 0, "", "", "", "", "", 0, false,
                 "1/10000 (10000: finished)"},
        ToolCase{"ToolVersion", {"--version"}, true, 0, 0, "", "", "", "", "", 0, false,
                 ToolVersionLine("vorbek-update")},
        ToolCase{"VersionWithOtherOptions", {"--version", "--settings", "@SETTINGS"}, true, 0, 2, "", "", "", "",
                 "", 0, false, "", "--version is given alone"},
        ToolCase{"UnknownOption", {"--settings", "@SETTINGS", "--fast"}, true, 0, 2, "", "", "", "", "", 0, false, "",
                 "unknown option: --fast"},
        ToolCase{"RepeatedOption", {"--settings", "@SETTINGS", "--settings", "@SETTINGS"}, true, 0, 2, "", "", "",
                 "", "", 0, false, "", "--settings given twice"},
        ToolCase{"BothTestAnswers", {"--accept-test", "--decline-test"}, true, 0, 2, "", "", "", ""},
        ToolCase{"MissingSettingsFile", {"--settings", "/nonexistent/custom.ini"}, true, 0, 2, "", "", "", ""},
        ToolCase{"EmptyGameTail", {"--settings", "@SETTINGS", "--start-game", ""}, true, 0, 2, "", "", "", ""}),
    [](const ::testing::TestParamInfo<ToolCase>& info) { return info.param.name; });

// A failed run: the reason just before the status line, the log block streamed to stderr with
// --verbose and appended to update.log, and none of the command line's or the addresses'
// secrets in either.
TEST(VorbekUpdateLog, FailedRunSaysWhyAndKeepsSecretsOut) {
  TempDir temp;
  TestHttpServer server;
  ASSERT_TRUE(server.ok());
  plat::PosixPlatform machine(plat::MachineConfig::FromEnvironment());
  ASSERT_TRUE(WriteHostFile(temp.Sub("games/.keep"), ""));
  const std::string base = machine.FromHostPathA(temp.Sub("games")) + "\\";
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  const std::string settings = temp.Sub("ops/custom.ini");
  ASSERT_TRUE(WriteHostFile(settings, "[vorbek]\napp_path=" + base + "\nversion_url=http://op:Pw7xQ@" + host +
                                          "/version.xml?token=Tk9zZ\npackage_url_format=http://" + host +
                                          "/full/%d.7z?sig=Sg4vV\n"));
  server.SetBody("/version.xml", Manifest(5));  // the package is not there: 404

  ASSERT_TRUE(WaitUntilNoGameListed(machine));
  const std::string tail = "ID=Uid3kR,Key=Ky8mW,PID=7,PROCPARA=66666";
  const ProgramRun run =
      RunProgram({VORBEK_UPDATE_PATH, "--settings", settings, "--verbose", "--start-game", tail},
                 {"XDG_DATA_HOME=" + temp.Sub("appdata"), "VORBEK_TRACE=0"}, temp.Sub("stderr.txt"));

  EXPECT_EQ(run.exitCode, 1) << run.out;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 3u) << run.out;
  EXPECT_EQ(lines.back(), "status -10001");
  EXPECT_EQ(lines[lines.size() - 2],
            "reason: package: the server answered with an error status: http://" + host +
                "/full/5.7z?*** (HTTP 404; the package is too small: 9 bytes, below the 10000-byte minimum)");
  EXPECT_EQ(lines[lines.size() - 3], "网络不稳定，无法获取安装包，请您重试或退出再次登录后重试。谢谢！");

  const std::string log = ReadHostFile(temp.Sub("appdata/vorbekLoader/update.log"));
  EXPECT_EQ(ReadHostFile(temp.Sub("stderr.txt")), log) << "--verbose shows the block as the log has it";
  EXPECT_EQ(log.rfind("== ", 0), 0u) << log;
  EXPECT_NE(log.find(" vorbek-update " + std::string(kProgramVersion) + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\nsettings: " + settings + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\ntransfer: http://***@" + host + "/version.xml?*** -> HTTP 200, "), std::string::npos) << log;
  EXPECT_NE(log.find("\ndecision: full (R=5, L=0)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\npackage order: download, then unpack (the server answered HTTP 404 for the first bytes)\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\nstatus: -10001 UPDATE_ERR_PACKAGE\n" + lines[lines.size() - 2] + "\n"), std::string::npos)
      << log;
  for (const char* secret : {"Uid3kR", "Ky8mW", "op:", "Pw7xQ", "Tk9zZ", "Sg4vV"}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in\n" << log;
    EXPECT_EQ(run.out.find(secret), std::string::npos) << secret << " in\n" << run.out;
  }

  // --help names the log it wrote to.
  const ProgramRun help = RunProgram({VORBEK_UPDATE_PATH, "--help"}, {"XDG_DATA_HOME=" + temp.Sub("appdata")},
                                     temp.Sub("help-stderr.txt"));
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("update log: " + temp.Sub("appdata/vorbekLoader/update.log") + "\n"), std::string::npos)
      << help.out;
}

// With update_key set, a failed check of the trusted update is named in the reason line, after
// the loader's message and before the status line.
TEST(VorbekUpdateChecks, NamesTheCheckThatFailed) {
  TempDir temp;
  TestHttpServer server;
  ASSERT_TRUE(server.ok());
  plat::PosixPlatform machine(plat::MachineConfig::FromEnvironment());
  ASSERT_TRUE(WriteHostFile(temp.Sub("games/.keep"), ""));
  ASSERT_TRUE(WriteHostFile(temp.Sub("data/.keep"), ""));
  TestSigner publisher, stranger;
  const std::string settings = temp.Sub("ops/custom.ini");
  const std::string manifest = "<update><package><bundleVersionCode>5</bundleVersionCode><signedAt>1</signedAt>"
                               "</package></update>";
  server.SetBody("/version.xml", manifest);
  server.SetBody("/full/5.7z", Package(5));
  const struct {
    const char* name;
    std::string keys;
    std::string signature;
    std::string lastLines;  // the end of stdout ("PORT": the server's port)
  } cases[] = {
      {"another key's signature", publisher.PublicKeyBase64(), stranger.SignatureFile(manifest),
       "网络不稳定，无法连上服务器，请您重试或退出再次登录后重试。谢谢！\n"
       "reason: signature: the signature does not verify: http://127.0.0.1:PORT/version.xml.sig (version.xml.sig "
       "does not verify with update_key (manifest changed or another key))\nstatus -10000\n"},
      {"no digest for the package", publisher.PublicKeyBase64(), publisher.SignatureFile(manifest),
       "网络不稳定，无法获取安装包，请您重试或退出再次登录后重试。谢谢！\n"
       "reason: package: the package is not the one the manifest names: http://127.0.0.1:PORT/full/5.7z (the signed "
       "manifest gives no size and SHA-256 for the chosen package)\nstatus -10001\n"},
      {"bad key", "abc", "",
       "安装配置出错，请您删除游戏后再打开。谢谢！\nreason: settings: a setting has an unusable value: update_key "
       "(update_key is not a list of one to four base64 Ed25519 public keys)\nstatus -10003\n"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteHostFile(settings, "[vorbek]\napp_path=" + machine.FromHostPathA(temp.Sub("games")) +
                                            "\\\nversion_url=" + server.Url("/version.xml") +
                                            "\npackage_url_format=" + server.Url("/full/%d.7z") +
                                            "\nupdate_key=" + c.keys + "\n"));
    server.SetBody("/version.xml.sig", c.signature);
    ASSERT_TRUE(WaitUntilNoGameListed(machine));
    const ProgramRun run = RunProgram({VORBEK_UPDATE_PATH, "--settings", settings},
                                      {"VORBEK_TRACE=0", "XDG_DATA_HOME=" + temp.Sub("data")}, temp.Sub("stderr"));
    EXPECT_EQ(run.exitCode, 1) << c.name;
    std::string expected = c.lastLines;
    if (const size_t at = expected.find("PORT"); at != std::string::npos) {
      expected.replace(at, 4, std::to_string(server.port()));
    }
    ASSERT_GE(run.out.size(), expected.size()) << c.name << "\n" << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - expected.size()), expected) << c.name << "\n" << run.out;
  }
}

TEST(VorbekUpdateOptions, ParsesTheCommandLine) {
  const struct {
    std::vector<std::string> args;
    ParseOutcome outcome;
    std::string settings;
    TestChoice choice;
    bool start;
    std::string tail;
  } cases[] = {
      {{}, ParseOutcome::Run, "", TestChoice::Ask, false, ""},
      {{"--settings", "a.ini", "--decline-test"}, ParseOutcome::Run, "a.ini", TestChoice::Decline, false, ""},
      {{"--start-game", "ID=1 --settings x"}, ParseOutcome::Run, "", TestChoice::Ask, true, "ID=1 --settings x"},
      {{"--accept-test", "--start-game", "--settings"}, ParseOutcome::Run, "", TestChoice::Accept, true, "--settings"},
      {{"--start-game", "--help"}, ParseOutcome::Run, "", TestChoice::Ask, true, "--help"},
      {{"--settings", "a.ini", "-h"}, ParseOutcome::Help, "", TestChoice::Ask, false, ""},
      {{"--version"}, ParseOutcome::Version, "", TestChoice::Ask, false, ""},
      {{"--settings"}, ParseOutcome::UsageError, "", TestChoice::Ask, false, ""},
      {{"--settings", "a", "--settings", "b"}, ParseOutcome::UsageError, "", TestChoice::Ask, false, ""},
      {{"--start-game", "x", "--start-game", "y"}, ParseOutcome::UsageError, "", TestChoice::Ask, false, ""},
      {{"--decline-test", "--decline-test"}, ParseOutcome::UsageError, "", TestChoice::Ask, false, ""},
      {{"--accept-test", "--decline-test"}, ParseOutcome::UsageError, "", TestChoice::Ask, false, ""},
      {{"extra"}, ParseOutcome::UsageError, "", TestChoice::Ask, false, ""},
      {{"--verbose", "--decline-test"}, ParseOutcome::Run, "", TestChoice::Decline, false, ""},
  };
  for (const auto& c : cases) {
    UpdateOptions options;
    std::string error;
    const ParseOutcome outcome = ParseUpdateOptions(c.args, &options, &error);
    const std::string shown = ::testing::PrintToString(c.args);
    EXPECT_EQ(outcome, c.outcome) << shown;
    if (outcome != ParseOutcome::Run) {
      EXPECT_EQ(error.empty(), outcome != ParseOutcome::UsageError) << shown;
      continue;
    }
    EXPECT_EQ(options.settingsFile, c.settings) << shown;
    EXPECT_EQ(options.testChoice, c.choice) << shown;
    EXPECT_EQ(options.startGame, c.start) << shown;
    EXPECT_EQ(options.gameTail, c.tail) << shown;
  }
  for (const auto& [args, verbose] : {std::pair{std::vector<std::string>{"--verbose"}, true},
                                      std::pair{std::vector<std::string>{"--settings", "a.ini"}, false}}) {
    UpdateOptions options;
    std::string error;
    ASSERT_EQ(ParseUpdateOptions(args, &options, &error), ParseOutcome::Run) << error;
    EXPECT_EQ(options.verbose, verbose) << ::testing::PrintToString(args);
  }
}

}  // namespace

namespace {

// The console shows the loader's messages in UTF-8, whatever the ANSI code page.
TEST(VorbekUpdateMessages, EveryStatusInUtf8) {
  const struct {
    int32_t status;
    const char* text;
  } cases[] = {
      {0, ""},
      {-10000, "网络不稳定，无法连上服务器，请您重试或退出再次登录后重试。谢谢！"},
      {-10001, "网络不稳定，无法获取安装包，请您重试或退出再次登录后重试。谢谢！"},
      {-10002, "当前游戏还在运行无法安装？请您退出重新登录后再打开。谢谢！"},
      {-10003, "安装配置出错，请您删除游戏后再打开。谢谢！"},
      {-10004, "上次异常退出，请到任务管理器中删除vorbek.exe进程，然后再次点击进入。谢谢！"},
      {-12345, "安装出错，请您退出重新登录后再打开。谢谢！"},
      {-1, "安装出错，请您退出重新登录后再打开。谢谢！"},
  };
  for (const auto& c : cases) EXPECT_EQ(StatusMessageUtf8(c.status), c.text) << c.status;
}

}  // namespace

namespace {

// Started as a player would, beside its own setting.ini, from a folder of the host: where the
// game goes. With no app_path and no ~/.local/share yet, it goes to the player's drive C: (made
// on first use), never to the host's root; a host folder written in app_path is that folder.
TEST(VorbekUpdatePlaces, TheGameGoesWhereThePlayerOwnsIt) {
  const std::string name = "ZvPlaceProbe" + std::to_string(getpid());
  const struct {
    const char* what;
    std::string appPath;  // relative to the temporary folder when it starts with "/"
    std::string installed;  // where vorbek.exe must be, relative to the temporary folder
  } cases[] = {
      {"automatic place", "", "home/.local/share/vorbek/drive_c/" + name + "/vorbek.exe"},
      {"host folder without a trailing slash", "/games", "games/" + name + "/vorbek.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir temp;
    TestHttpServer server;
    ASSERT_TRUE(server.ok());
    server.SetBody("/version.xml", Manifest(5));
    server.SetBody("/full/5.7z", Package(5));
    std::filesystem::create_directories(temp.Sub("client"));
    std::filesystem::create_directories(temp.Sub("home"));
    std::filesystem::create_directories(temp.Sub("games"));
    const std::string program = temp.Sub("client/vorbek-update");
    std::filesystem::copy_file(VORBEK_UPDATE_PATH, program);
    const std::string appPath = c.appPath.empty() ? "" : temp.path() + c.appPath;
    ASSERT_TRUE(WriteHostFile(temp.Sub("client/setting.ini"),
                              "[vorbek]\napp_dir_name=" + name + "\napp_path=" + appPath + "\nversion_url=" +
                                  server.Url("/version.xml") + "\npackage_url_format=" + server.Url("/full/%d.7z") + "\n"));

    plat::PosixPlatform machine(plat::MachineConfig::FromEnvironment());
    ASSERT_TRUE(WaitUntilNoGameListed(machine));
    const ProgramRun run = RunProgram({program},
                                      {"HOME=" + temp.Sub("home"), "XDG_DATA_HOME=" + temp.Sub("home/.local/share"),
                                       "VORBEK_DRIVES=", "VORBEK_TRACE=0"},
                                      temp.Sub("stderr"));
    const bool atRoot = HostPathExists("/" + name);
    if (atRoot) std::filesystem::remove_all("/" + name);  // only what this run left there

    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_FALSE(atRoot) << "the game was installed at the host's root";
    EXPECT_TRUE(HostPathExists(temp.Sub(c.installed))) << run.out << ReadHostFile(temp.Sub("stderr"));
  }
}

}  // namespace
