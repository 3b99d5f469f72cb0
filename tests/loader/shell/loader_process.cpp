#include "tests/loader/shell/loader_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "tests/support/record_args.h"

extern char** environ;

namespace fs = std::filesystem;

LoaderInstall::LoaderInstall() {
  std::error_code ec;
  fs::create_directories(ProgramDir(), ec);
  fs::create_directories(InstallDir(), ec);
  fs::create_directories(OtherDir(), ec);
  fs::copy_file(VORBEK_LOADER_PROGRAM, Program(), ec);
  if (ec) return;
  fs::copy(VORBEK_LOADER_RES_DIR, ProgramDir() + "/res", fs::copy_options::recursive, ec);
  ok_ = !ec;
}

std::string LoaderInstall::WindowsPath(const std::string& hostPath) {
  std::string w = "Z:" + hostPath;  // the host's root is drive Z:
  for (char& c : w) c = c == '/' ? '\\' : c;
  return w;
}

bool LoaderInstall::WriteSettings(const std::string& more) {
  return WriteHostFile(ProgramDir() + "/setting.ini",
                       "[vorbek]\napp_path=" + WindowsPath(temp_.Sub("games")) + "\\\n" + more);
}

bool LoaderInstall::PlaceGame(const std::string& relativeDir) {
  std::string dir = InstallDir() + (relativeDir.empty() ? "" : "/" + relativeDir);
  std::error_code ec;
  fs::create_directories(dir, ec);
  fs::copy_file(RecordArgsProgram(), dir + "/vorbek.exe", fs::copy_options::overwrite_existing, ec);
  if (ec) return false;
  fs::permissions(dir + "/vorbek.exe", fs::perms::owner_all, fs::perm_options::add, ec);
  return !ec;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env, const std::string& cwd,
                         const std::string& outputPath) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    size_t eq = kv.find('=');
    if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (const std::string& kv : env) {
    size_t eq = kv.find('=');
    if (eq == std::string::npos) {
      vars.erase(kv);
    } else {
      vars[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
  }
  std::vector<std::string> envStrings;
  for (auto& [k, v] : vars) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings{program};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  if (!outputPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  pid_ = pid;
  return true;
}

bool ChildProcess::Running() {
  if (pid_ <= 0) return false;
  pid_t r = waitpid(pid_, &status_, WNOHANG);
  if (r == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

int ChildProcess::Wait(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (pid_ > 0) {
    pid_t r = waitpid(pid_, &status_, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  return -2;
}
