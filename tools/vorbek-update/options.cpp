#include "tools/vorbek-update/options.h"

const char kUpdateUsage[] =
    "usage: vorbek-update [--settings FILE] [--accept-test | --decline-test] [--start-game TAIL]\n"
    "  --settings FILE    read the settings from FILE instead of setting.ini beside the program\n"
    "  --accept-test      install and use the test version when the server offers one\n"
    "  --decline-test     stay on the normal version when a test version is offered\n"
    "  --start-game TAIL  after a successful update start vorbek.exe with TAIL as its arguments\n"
    "Exit code 0: up to date; 1: the update failed (see the last line, \"status N\"); 2: usage.\n";

bool ParseUpdateOptions(const std::vector<std::string>& args, UpdateOptions* options,
                        std::string* error) {
  UpdateOptions result;
  bool haveSettings = false;
  bool haveTestChoice = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--settings" || arg == "--start-game") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        *error = arg + " needs a non-empty value";
        return false;
      }
      const std::string& value = args[++i];
      if (arg == "--settings") {
        if (haveSettings) {
          *error = "--settings given twice";
          return false;
        }
        haveSettings = true;
        result.settingsFile = value;
      } else {
        if (result.startGame) {
          *error = "--start-game given twice";
          return false;
        }
        result.startGame = true;
        result.gameTail = value;
      }
    } else if (arg == "--accept-test" || arg == "--decline-test") {
      if (haveTestChoice) {
        *error = "give at most one of --accept-test and --decline-test";
        return false;
      }
      haveTestChoice = true;
      result.testChoice = arg == "--accept-test" ? TestChoice::Accept : TestChoice::Decline;
    } else {
      *error = "unknown argument: " + arg;
      return false;
    }
  }
  *options = std::move(result);
  return true;
}
