// record_args: a stand-in program for tests that start other programs (the loader, the game).
//
// It writes its command-line tail (its arguments joined by single blanks, as our programs read
// them) byte for byte to the file named by $RECORD_ARGS_OUT, and its current directory to that
// name + ".cwd". The ".cwd" file is written first and the main file appears by an atomic
// rename, so a test that sees the main file can read both whole. With $RECORD_ARGS_SLEEP_MS
// it then stays alive that long (for tests that look for a running process). Exit status 0
// when the files were written, 1 otherwise.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/processes.h"

namespace {

bool WriteWhole(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  const char* out = std::getenv("RECORD_ARGS_OUT");
  if (out == nullptr || *out == '\0') return 1;
  const std::string outPath = out;
  char cwd[4096];
  if (getcwd(cwd, sizeof(cwd)) == nullptr) cwd[0] = '\0';
  const std::string temp = outPath + ".part" + std::to_string(getpid());
  bool ok = WriteWhole(outPath + ".cwd", cwd) && WriteWhole(temp, plat::JoinCommandLineTail(argc, argv)) &&
            std::rename(temp.c_str(), outPath.c_str()) == 0;
  if (const char* sleepMs = std::getenv("RECORD_ARGS_SLEEP_MS")) {
    long ms = std::strtol(sleepMs, nullptr, 10);
    if (ms > 0 && ms <= 600000) usleep(static_cast<useconds_t>(ms) * 1000);
  }
  return ok ? 0 : 1;
}
