// Command line of vorbek-update:
//   vorbek-update [--settings FILE] [--accept-test | --decline-test] [--start-game TAIL]
// Operators script this interface; keep it stable.
#pragma once

#include <string>
#include <vector>

enum class TestChoice { Ask, Accept, Decline };

struct UpdateOptions {
  std::string settingsFile;  // host path; empty: setting.ini beside the program
  TestChoice testChoice = TestChoice::Ask;
  bool startGame = false;
  std::string gameTail;  // the loader command line handed to the game, byte for byte
};

// args are the arguments after the program name. False with a one-line reason in *error for
// an unknown option, a missing or empty value, a repeated option, or both test answers.
bool ParseUpdateOptions(const std::vector<std::string>& args, UpdateOptions* options,
                        std::string* error);

extern const char kUpdateUsage[];
