// vorbek-pack: the operator's packing tool. Prints the summary on success (exit 0); a message
// on stderr on failure (exit 1) or a bad command line (exit 2).
#include <iostream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/vorbek-pack/pack_cli.h"
#include "tools/vorbek-pack/pack_job.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  PackOptions options;
  bool help = false;
  std::string error;
  if (!ParsePackArgs(args, &options, &help, &error)) {
    std::cerr << "vorbek-pack: " << error << "\n" << PackUsage();
    return 2;
  }
  if (help) {
    std::cout << PackUsage();
    return 0;
  }
  PackResult result;
  if (!RunPackJob(plat::DefaultPlatform(), options, &result, &error)) {
    std::cerr << "vorbek-pack: " << error << "\n";
    return 1;
  }
  std::cout << FormatSummary(options, result);
  return 0;
}
