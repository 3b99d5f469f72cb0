// The built loader installed in a temporary folder (program, "res" pictures, setting.ini, a
// games folder) and run as a child process, the way a player's machine has it.
//
// Paths: the real machine's drive C: is the host root, so a host path /tmp/x is C:\tmp\x to
// the loader. The game stand-in is the record_args program copied as "vorbek.exe"; it writes
// its command-line tail to ArgsOut() (the loader's environment carries RECORD_ARGS_OUT).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

class LoaderInstall {
 public:
  LoaderInstall();

  bool ok() const { return ok_; }
  // Host folder of the program.
  std::string ProgramDir() const { return temp_.Sub("loader"); }
  std::string Program() const { return ProgramDir() + "/vorbekLoader"; }
  // The install directory the settings below make the loader choose: <temp>/games/TivoranVORBEK.
  std::string InstallDir() const { return temp_.Sub("games/TivoranVORBEK"); }
  // A folder to run the loader from (not its own).
  std::string OtherDir() const { return temp_.Sub("elsewhere"); }
  std::string ArgsOut() const { return temp_.Sub("game-args"); }
  std::string Sub(const std::string& relative) const { return temp_.Sub(relative); }

  // setting.ini beside the program: app_path = the games folder, then `more` lines.
  bool WriteSettings(const std::string& more);
  // Places the game stand-in as <install dir>/<relative>/vorbek.exe ("" for the install dir).
  bool PlaceGame(const std::string& relativeDir);

  static std::string WindowsPath(const std::string& hostPath);

 private:
  TempDir temp_;
  bool ok_ = false;
};

// One run of a program as a child process with its own environment additions.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // kills a child still running
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // env: "NAME=value" entries set (or, as "NAME", removed) over the test's environment.
  bool Start(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
             const std::string& cwd, const std::string& outputPath);
  // The exit code; -1 when it did not end in time (it is then killed), -2 when killed by a signal.
  int Wait(int timeoutMs);
  bool Running();

 private:
  pid_t pid_ = -1;
  int status_ = 0;
};
