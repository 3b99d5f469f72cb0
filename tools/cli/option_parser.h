// Command lines of the operator tools, parsed by one set of rules so that every tool behaves the
// same way:
//   --help or -h (where an option is expected)  usage on stdout, exit 0
//   --version as the only argument              the tool's own version on stdout, exit 0
//   an option the tool does not know            "unknown option: X", exit 2
//   an option given twice (also by its alias)   "X given twice", exit 2
//   an option without its value, or with an empty one   "X needs a value", exit 2
//   a number that is not a whole number in its range     "X needs a whole number from A to B,
//                                                         not "V"", exit 2
//   a word where no more words are expected     "unexpected argument: W", exit 2
// A value is always the next argument, whatever it looks like (a value may start with "-").
// Pure: nothing is read or written.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Exit codes shared by the tools. A tool may add codes of its own above these.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct OptionDef {
  std::string name;       // "--build"
  std::string valueName;  // "DIR"; empty: a flag that takes no value
  std::string help;       // shown in the usage; '\n' continues on the next line
  std::string alias;      // another spelling of the same option, or empty
  // A number option when max >= min: its value must be decimal digits only, within [min, max].
  int64_t min = 0;
  int64_t max = -1;

  bool IsNumber() const { return max >= min; }

  // The three kinds of rows of an option table.
  static OptionDef Flag(std::string name, std::string help) {
    return OptionDef{std::move(name), "", std::move(help), "", 0, -1};
  }
  static OptionDef Value(std::string name, std::string valueName, std::string help,
                          std::string alias = "") {
    return OptionDef{std::move(name), std::move(valueName), std::move(help), std::move(alias), 0, -1};
  }
  static OptionDef Number(std::string name, std::string valueName, std::string help, int64_t min,
                           int64_t max, std::string alias = "") {
    return OptionDef{std::move(name), std::move(valueName), std::move(help), std::move(alias), min, max};
  }
};

struct ParsedArgs {
  std::map<std::string, std::string> values;  // by OptionDef::name; flags map to ""
  std::vector<std::string> words;             // arguments that are not options, in order

  bool Has(const std::string& name) const { return values.count(name) != 0; }
  std::string Text(const std::string& name) const;
  // The value of a number option (already checked against its range); 0 when absent.
  int64_t Number(const std::string& name) const;
};

enum class ParseOutcome { Run, Help, Version, UsageError };

// Parses args (without the program name) against the options of one command. maxWords is how many
// non-option arguments the command takes. On UsageError *error holds the one-line reason.
ParseOutcome ParseArgs(const std::vector<OptionDef>& table, size_t maxWords,
                       const std::vector<std::string>& args, ParsedArgs* parsed,
                       std::string* error);

// The option lines of a usage text, one option per line, help texts aligned:
//   "  --build DIR            the game build ..."
std::string OptionsHelp(const std::vector<OptionDef>& table);

// The version of the operator tools ("1.1.0").
std::string ToolsVersion();
// "vorbek-pack 1.1.0\n": what --version prints.
std::string ToolVersionLine(const std::string& tool);
