// The demo stand-in for the game executable "vorbek.exe": prints "Zorvane" with the arguments
// it received, appends the same line to the file named by VORBEK_DEMO_GAME_LOG (when set), and
// with a display shows it in a small window (xmessage, closing by itself after
// VORBEK_DEMO_GAME_SECONDS, default 8).
// Not part of the client; scripts/demo packs it into the demo game build.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

int main(int argc, char** argv) {
  std::string line = "Zorvane";
  for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);

  if (const char* log = std::getenv("VORBEK_DEMO_GAME_LOG"); log && *log) {
    if (std::FILE* f = std::fopen(log, "ab")) {
      std::fprintf(f, "%s\n", line.c_str());
      std::fclose(f);
    }
  }

  if (const char* display = std::getenv("DISPLAY"); display && *display) {
    // The line goes to xmessage as one argument: no shell sees it.
    std::string seconds = "8";
    if (const char* s = std::getenv("VORBEK_DEMO_GAME_SECONDS"); s && *s) seconds = s;
    std::vector<std::string> args = {"xmessage", "-center", "-timeout", seconds, line};
    std::vector<char*> argvx;
    for (std::string& a : args) argvx.push_back(a.data());
    argvx.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xmessage", nullptr, nullptr, argvx.data(), environ) == 0) {
      int status = 0;
      waitpid(pid, &status, 0);
    }
  }
  return 0;
}
