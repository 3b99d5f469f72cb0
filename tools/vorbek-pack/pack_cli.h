// Command line of vorbek-pack. Pure: no file is touched.
#pragma once

#include <string>
#include <vector>

#include "tools/vorbek-pack/pack_job.h"

// The usage text printed for --help and after a bad command line.
std::string PackUsage();

// Parses the arguments (without the program name) into options. --help sets *help and returns
// true. False with a message on an unknown option, a missing value, a bad number or key, or a
// missing required option.
bool ParsePackArgs(const std::vector<std::string>& args, PackOptions* options, bool* help,
                   std::string* error);
