#include "tests/support/record_args.h"

#include <chrono>
#include <thread>

#include "tests/support/temp_dir.h"

std::string RecordArgsProgram() { return VORBEK_RECORD_ARGS_PATH; }

bool WaitForRecordedArgs(const std::string& outPath, RecordedArgs* got, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!HostPathExists(outPath)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (got != nullptr) {
    got->tail = ReadHostFile(outPath);
    got->cwd = ReadHostFile(outPath + ".cwd");
  }
  return true;
}
