// Command line of vorbek-update:
//   vorbek-update [--settings FILE] [--accept-test | --decline-test] [--start-game TAIL] [--verbose]
//   vorbek-update --help | -h | --version
// Operators script this interface; keep it stable. The conventions (help, version, unknown or
// repeated options) are those of every operator tool (tools/cli/option_parser.h).
#pragma once

#include <string>
#include <vector>

#include "tools/cli/option_parser.h"

enum class TestChoice { Ask, Accept, Decline };

struct UpdateOptions {
  std::string settingsFile;  // host path; empty: setting.ini beside the program
  TestChoice testChoice = TestChoice::Ask;
  bool startGame = false;
  std::string gameTail;  // the loader command line handed to the game, byte for byte
  bool verbose = false;  // stream the run's update.log block to stderr
};

// Exit code of a successful update whose game could not be started (--start-game).
constexpr int kExitGameNotStarted = 3;

// args are the arguments after the program name. UsageError with a one-line reason in *error for
// an unknown option, a missing or empty value, a repeated option, or both test answers; Help and
// Version when those were asked for (nothing else is filled then).
ParseOutcome ParseUpdateOptions(const std::vector<std::string>& args, UpdateOptions* options,
                                std::string* error);

// The usage text printed for --help and after a usage error.
std::string UpdateUsage();
