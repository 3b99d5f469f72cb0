// vorbek-pack: the operator's packing tool. Commands are rows of the table below; without a
// command word the arguments are those of "pack". Exit codes: 0 done, 1 refused or failed
// (message on stderr), 2 bad command line, 128 + signal when interrupted.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/terminal.h"
#include "tools/cli/option_parser.h"
#include "tools/vorbek-pack/pack_cli.h"
#include "tools/vorbek-pack/pack_command.h"
#include "tools/vorbek-pack/sign_commands.h"

namespace {

struct Command {
  const char* name;
  int (*run)(const std::vector<std::string>& args, const PackConsole& console);
};

int Pack(const std::vector<std::string>& args, const PackConsole& console) {
  return RunPackCommand(plat::DefaultPlatform(), args, console);
}

const Command kCommands[] = {
    {"pack", &Pack},
    {"keygen", &RunKeygenCommand},
    {"verify", &RunVerifyCommand},
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  PackConsole console;
  console.errIsTerminal = plat::IsTerminal(plat::StdStream::Error);
  if (!args.empty() && !args[0].empty() && args[0][0] != '-') {
    for (const Command& command : kCommands) {
      if (args[0] == command.name) {
        return command.run(std::vector<std::string>(args.begin() + 1, args.end()), console);
      }
    }
    std::fprintf(stderr, "vorbek-pack: unknown command: %s\n%s", args[0].c_str(),
                 PackUsage().c_str());
    return kExitUsage;
  }
  return Pack(args, console);
}
