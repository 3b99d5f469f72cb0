#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/posix_platform.h"
#include "tests/support/fake_machine.h"
#include "tests/support/record_args.h"

namespace fs = std::filesystem;

namespace {

std::string SelfDirectory() { return fs::read_symlink("/proc/self/exe").parent_path().string(); }

// Everything CreateProcessA started must be out of our hands: the middle process reaped, the
// program itself re-parented. No child of ours may be left.
void ExpectNoChildren() {
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(CreateProcess, QuotedProgramBesideTheExecutableGetsItsTailByteForByte) {
  TempDir tmp;
  // Beside the test executable, without a suffix; the command line names it with ".exe".
  const std::string name = "rec_args_" + std::to_string(getpid());
  const std::string beside = SelfDirectory() + "/" + name;
  fs::copy_file(RecordArgsProgram(), beside, fs::copy_options::overwrite_existing);
  struct Remove {
    std::string path;
    ~Remove() { unlink(path.c_str()); }
  } cleanup{beside};

  const std::string trap = tmp.Sub("pwned");
  const std::string tails[] = {
      "ID=10001 Key=0123abcd PID=7 PROCPARA=zorvane",
      "  leading and  double  blanks and trailing  ",
      "quotes \"inside\" and 'single' and \\backslashes\\",
      "\xD6\xD0\xCE\xC4 GBK \x80 bytes",
      "$(touch " + trap + ") ; touch " + trap + " | & * `touch " + trap + "`",
      "",
  };
  int n = 0;
  for (const std::string& tail : tails) {
    SCOPED_TRACE(tail);
    const std::string out = tmp.Sub("out" + std::to_string(n++));
    setenv("RECORD_ARGS_OUT", out.c_str(), 1);
    ASSERT_TRUE(plat::DefaultPlatform().CreateProcessA("\"" + name + ".exe\" " + tail));
    RecordedArgs got;
    ASSERT_TRUE(WaitForRecordedArgs(out, &got));
    // The blanks after the program belong to no one; everything after them arrives.
    std::string expected = tail.substr(std::min(tail.find_first_not_of(' '), tail.size()));
    EXPECT_EQ(got.tail, expected);
    EXPECT_EQ(got.cwd, fs::current_path().string());
  }
  unsetenv("RECORD_ARGS_OUT");
  EXPECT_FALSE(HostPathExists(trap));  // no shell ever saw the line
  ExpectNoChildren();
}

TEST(CreateProcess, FindsProgramsLikeWindowsOnAFakeMachine) {
  struct Case {
    const char* name;
    const char* install;  // where record_args is copied (nullptr: nowhere)
    std::string commandLine;
    bool started;
    std::string tail;
  };
  const Case cases[] = {
      {"quoted path with a blank", "D:\\My Games\\vorbek.exe", "\"D:\\My Games\\vorbek.exe\" ID=1 Key=k", true,
       "ID=1 Key=k"},
      {"bare name beside the module, without .exe", "D:\\games\\vorbekLoader\\zvLoaderT1",
       "zvLoaderT1.exe ID=2", true, "ID=2"},
      {"bare name, no tail", "D:\\games\\vorbekLoader\\zvHelperT2", "zvHelperT2", true, ""},
      {"unquoted path, tabs and blanks", "D:\\x\\prog", "D:\\x\\prog.exe \t t  ", true, "t  "},
      {"quoted path, forward slashes", "D:\\x\\y\\prog2", "\"D:/x/y/prog2\" a", true, "a"},
      {"missing program", nullptr, "\"D:\\x\\missing.exe\" a", false, ""},
      {"unknown drive", nullptr, "\"Q:\\vorbek.exe\" a", false, ""},
      {"empty line", nullptr, "   ", false, ""},
  };
  FakeMachine machine;
  TempDir tmp;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.install != nullptr) {
      ASSERT_TRUE(machine.InstallProgram(c.install, RecordArgsProgram()));
    }
    const std::string out = tmp.Sub("out" + std::to_string(n++));
    setenv("RECORD_ARGS_OUT", out.c_str(), 1);
    EXPECT_EQ(machine.platform().CreateProcessA(c.commandLine), c.started);
    if (c.started) {
      RecordedArgs got;
      ASSERT_TRUE(WaitForRecordedArgs(out, &got));
      EXPECT_EQ(got.tail, c.tail);
    }
  }
  // A file that is neither executable nor a Windows program is not started.
  ASSERT_TRUE(machine.WriteFile("D:\\x\\data.txt", "#!/bin/sh\n"));
  EXPECT_FALSE(machine.platform().CreateProcessA("\"D:\\x\\data.txt\""));
  unsetenv("RECORD_ARGS_OUT");
  ExpectNoChildren();
}

// A bare program name is looked for folder by folder (the program's own folder, the current
// folder, PATH), trying "x.exe" and "x" in each before the next folder: a "x.exe" planted in the
// current folder or on PATH never wins over the "x" installed beside the program.
TEST(CreateProcess, BareNameIsSearchedFolderByFolder) {
  enum Where { kBeside, kCurrent, kPath };
  struct Placed {
    Where where;
    const char* file;  // the name written there
    bool real;         // the program that must start (record_args); otherwise a decoy
  };
  struct Case {
    const char* name;
    std::vector<Placed> files;
  };
  const Case cases[] = {
      {"beside the program without .exe, decoys elsewhere with it",
       {{kBeside, "zvSearch", true}, {kCurrent, "zvSearch.exe", false}, {kPath, "zvSearch.exe", false}}},
      {"current folder before PATH", {{kCurrent, "zvSearch", true}, {kPath, "zvSearch.exe", false}}},
      {"the name as written first within one folder", {{kPath, "zvSearch.exe", true}, {kPath, "zvSearch", false}}},
      {"only on PATH", {{kPath, "zvSearch", true}}},
  };
  const std::string savedPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  const std::filesystem::path savedCwd = std::filesystem::current_path();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMachine machine;
    TempDir tmp;
    const std::string folders[] = {machine.Host("D:\\games\\vorbekLoader"), tmp.Sub("cwd"), tmp.Sub("path")};
    for (const std::string& f : folders) std::filesystem::create_directories(f);
    for (const Placed& f : c.files) {
      const std::string host = folders[f.where] + "/" + f.file;
      if (f.real) {
        std::filesystem::copy_file(RecordArgsProgram(), host);
      } else {
        ASSERT_TRUE(WriteHostFile(host, "#!/bin/sh\necho \"$0\" >> \"$DECOY_OUT\"\n"));
      }
      ASSERT_EQ(chmod(host.c_str(), 0755), 0);
    }
    const std::string out = tmp.Sub("out" + std::to_string(n++));
    setenv("RECORD_ARGS_OUT", out.c_str(), 1);
    setenv("DECOY_OUT", tmp.Sub("decoy").c_str(), 1);
    setenv("PATH", (tmp.Sub("path") + ":" + savedPath).c_str(), 1);
    std::filesystem::current_path(tmp.Sub("cwd"));
    const bool started = machine.platform().CreateProcessA("\"zvSearch.exe\" ID=7,Key=k");
    std::filesystem::current_path(savedCwd);
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_TRUE(started);
    RecordedArgs got;
    EXPECT_TRUE(WaitForRecordedArgs(out, &got)) << "the real program did not start; decoys: "
                                                 << ReadHostFile(tmp.Sub("decoy"));
    EXPECT_EQ(got.tail, "ID=7,Key=k");
    EXPECT_FALSE(HostPathExists(tmp.Sub("decoy"))) << ReadHostFile(tmp.Sub("decoy"));
  }
  unsetenv("RECORD_ARGS_OUT");
  unsetenv("DECOY_OUT");
  ExpectNoChildren();
}

TEST(CreateProcess, WindowsExecutablesGoThroughWine) {
  FakeMachine machine;
  TempDir tmp;
  ASSERT_TRUE(machine.WriteFile("D:\\game\\vorbek.exe", std::string("MZ\x90\0\3\0\0\0", 8)));
  const std::string out = tmp.Sub("wine-args");
  setenv("RECORD_ARGS_OUT", out.c_str(), 1);
  // record_args stands in for wine: it sees the program and the tail's words.
  setenv("VORBEK_WINE", RecordArgsProgram().c_str(), 1);
  EXPECT_TRUE(machine.platform().CreateProcessA("\"D:\\game\\vorbek.exe\" ID=1 Key=k PID=2 PROCPARA=p"));
  RecordedArgs got;
  ASSERT_TRUE(WaitForRecordedArgs(out, &got));
  EXPECT_EQ(got.tail, machine.Host("D:\\game\\vorbek.exe") + " ID=1 Key=k PID=2 PROCPARA=p");

  setenv("VORBEK_WINE", tmp.Sub("no-such-wine").c_str(), 1);
  EXPECT_FALSE(machine.platform().CreateProcessA("\"D:\\game\\vorbek.exe\" ID=1"));
  unsetenv("VORBEK_WINE");
  unsetenv("RECORD_ARGS_OUT");
  ExpectNoChildren();
}

bool Listed(const std::string& name) {
  std::vector<std::string> names;
  EXPECT_TRUE(plat::DefaultPlatform().ListProcessNames(&names));
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool WaitUntilListed(const std::string& name, bool listed) {
  for (int i = 0; i < 500; ++i) {
    if (Listed(name) == listed) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(ProcessList, ShowsExecutableNamesNotTheShortComm) {
  struct Case {
    const char* name;
    std::string fileName;  // the copy of sleep
    std::string argv0;
    std::string listedAs;
  };
  const std::string tag = std::to_string(getpid());
  const Case cases[] = {
      {"long renamed program", "zv_running_game_" + tag + ".exe", "", "zv_running_game_" + tag + ".exe"},
      {"Wine-run game shows argv[0]", "wine-preloader-" + tag, "C:\\Games\\Zorvane\\zvgame" + tag + ".EXE",
       "zvgame" + tag + ".EXE"},
  };
  TempDir tmp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = tmp.Sub(c.fileName);
    fs::copy_file("/bin/sleep", path);
    const std::string argv0 = c.argv0.empty() ? path : c.argv0;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      execl(path.c_str(), argv0.c_str(), "30", static_cast<char*>(nullptr));
      _exit(127);
    }
    EXPECT_TRUE(WaitUntilListed(c.listedAs, true));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_FALSE(Listed(c.listedAs));
  }
}

// A game that has exited but was not yet collected by its parent is not running: the loader
// would otherwise refuse to update right after a game it started itself has ended.
TEST(ProcessList, EndedButUncollectedProcessIsNotListed) {
  TempDir tmp;
  // Short enough (15 characters at most) that the kernel still shows the whole name as comm.
  const std::string name = "zz" + std::to_string(getpid() % 100000) + ".exe";
  const std::string path = tmp.Sub(name);
  fs::copy_file("/bin/sleep", path);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl(path.c_str(), path.c_str(), "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_TRUE(WaitUntilListed(name, true));
  kill(pid, SIGKILL);
  // Not collected yet: wait (bounded) until the kernel shows it as a zombie.
  siginfo_t info{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
  EXPECT_FALSE(Listed(name));
  waitpid(pid, nullptr, 0);
}

}  // namespace
