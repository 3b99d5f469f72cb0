#include "tools/vorbek-update/options.h"

namespace {

const std::vector<OptionDef>& UpdateOptionDefs() {
  using O = OptionDef;
  static const std::vector<OptionDef> table = {
      O::Value("--settings", "FILE", "read the settings from FILE instead of setting.ini beside the program"),
      O::Flag("--accept-test", "install and use the test version when the server offers one"),
      O::Flag("--decline-test", "stay on the normal version when a test version is offered"),
      O::Value("--start-game", "TAIL", "after a successful update start vorbek.exe with TAIL as its arguments"),
      O::Flag("--verbose", "show the run's block of the update log on stderr as it is written"),
      O::Flag("--help", "this text (also -h); --version alone prints the program's version"),
  };
  return table;
}

}  // namespace

std::string UpdateUsage() {
  return "usage: vorbek-update [--settings FILE] [--accept-test | --decline-test] [--start-game TAIL]\n"
         "                     [--verbose]\n"
         "Updates the game installation the way the loader does, without a window.\n" +
         OptionsHelp(UpdateOptionDefs()) +
         "Progress: on a terminal a bar; otherwise lines \"progress N PHASE [BYTES bytes]\", N in\n"
         "1/10000 (10000: finished), PHASE one of version, checking, package, unpacking, done, failed.\n"
         "Exit code 0: up to date (the line before the last says what was done); 1: the update\n"
         "failed (see the last line, \"status N\"); 2: usage; 3: updated, but the game could not be\n"
         "started (--start-game). After a failure the line before the last says why (\"reason: ...\").\n"
         "Each run appends one block to the update log (--help shows where).\n";
}

ParseOutcome ParseUpdateOptions(const std::vector<std::string>& args, UpdateOptions* options,
                                std::string* error) {
  ParsedArgs parsed;
  const ParseOutcome outcome = ParseArgs(UpdateOptionDefs(), 0, args, &parsed, error);
  if (outcome != ParseOutcome::Run) return outcome;
  if (parsed.Has("--accept-test") && parsed.Has("--decline-test")) {
    *error = "give at most one of --accept-test and --decline-test";
    return ParseOutcome::UsageError;
  }
  UpdateOptions result;
  result.settingsFile = parsed.Text("--settings");
  if (parsed.Has("--accept-test")) result.testChoice = TestChoice::Accept;
  if (parsed.Has("--decline-test")) result.testChoice = TestChoice::Decline;
  result.startGame = parsed.Has("--start-game");
  result.gameTail = parsed.Text("--start-game");
  result.verbose = parsed.Has("--verbose");
  *options = std::move(result);
  return ParseOutcome::Run;
}
