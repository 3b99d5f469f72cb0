// Command line of vorbek-pack. The tool has commands: "vorbek-pack [pack] OPTIONS" makes a
// release (pack is the default command); further commands are rows of the table in main.cpp.
// The conventions (help, version, unknown, repeated and number options, exit codes) are those of
// every operator tool (tools/cli/option_parser.h). Pure: no file is touched.
#pragma once

#include <string>
#include <vector>

#include "tools/cli/option_parser.h"
#include "tools/vorbek-pack/pack_job.h"

struct PackCommandLine {
  PackOptions job;
  bool json = false;  // the summary as one JSON document
};

// The option table of the pack command (also the source of its usage text).
const std::vector<OptionDef>& PackOptionDefs();

// The usage text printed for --help and after a usage error.
std::string PackUsage();

// Parses the arguments of the pack command (without the program name and command word).
// UsageError with a message on an unknown option, a missing value, a bad number or key, a
// missing required option; Help and Version when those were asked for.
ParseOutcome ParsePackArgs(const std::vector<std::string>& args, PackCommandLine* commandLine,
                           std::string* error);
