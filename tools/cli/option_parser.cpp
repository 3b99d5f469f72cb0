#include "tools/cli/option_parser.h"

#include <algorithm>

// The version of the programs and tools; raised with every change of their command lines or
// output.
#include "common/program_version.h"

namespace {

const OptionDef* Find(const std::vector<OptionDef>& table, const std::string& spelling) {
  for (const OptionDef& def : table) {
    if (def.name == spelling || (!def.alias.empty() && def.alias == spelling)) return &def;
  }
  return nullptr;
}

// Decimal digits only (no sign, no blanks), within [min, max].
bool ParseNumber(const std::string& text, int64_t min, int64_t max, int64_t* value) {
  if (text.empty() || text.size() > 18) return false;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < min || v > max) return false;
  *value = v;
  return true;
}

}  // namespace

std::string ParsedArgs::Text(const std::string& name) const {
  auto it = values.find(name);
  return it == values.end() ? std::string() : it->second;
}

int64_t ParsedArgs::Number(const std::string& name) const {
  auto it = values.find(name);
  if (it == values.end()) return 0;
  int64_t v = 0;
  ParseNumber(it->second, 0, INT64_MAX, &v);
  return v;
}

ParseOutcome ParseArgs(const std::vector<OptionDef>& table, size_t maxWords,
                       const std::vector<std::string>& args, ParsedArgs* parsed,
                       std::string* error) {
  *parsed = ParsedArgs();
  if (args.size() == 1 && args[0] == "--version") return ParseOutcome::Version;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") return ParseOutcome::Help;
    if (arg.size() < 2 || arg[0] != '-') {
      if (parsed->words.size() >= maxWords) {
        *error = "unexpected argument: " + arg;
        return ParseOutcome::UsageError;
      }
      parsed->words.push_back(arg);
      continue;
    }
    const OptionDef* def = Find(table, arg);
    if (def == nullptr) {
      *error = arg == "--version" ? std::string("--version is given alone")
                                  : "unknown option: " + arg;
      return ParseOutcome::UsageError;
    }
    if (parsed->Has(def->name)) {
      *error = def->name + " given twice";
      return ParseOutcome::UsageError;
    }
    if (def->valueName.empty()) {
      parsed->values[def->name] = "";
      continue;
    }
    if (i + 1 >= args.size() || args[i + 1].empty()) {
      *error = arg + " needs a value (" + def->valueName + ")";
      return ParseOutcome::UsageError;
    }
    const std::string& value = args[++i];
    if (def->IsNumber()) {
      int64_t number = 0;
      if (!ParseNumber(value, def->min, def->max, &number)) {
        *error = arg + " needs a whole number from " + std::to_string(def->min) + " to " +
                 std::to_string(def->max) + ", not \"" + value + "\"";
        return ParseOutcome::UsageError;
      }
    }
    parsed->values[def->name] = value;
  }
  return ParseOutcome::Run;
}

std::string OptionsHelp(const std::vector<OptionDef>& table) {
  constexpr size_t kHelpColumn = 24;
  std::string out;
  for (const OptionDef& def : table) {
    std::string head = "  " + def.name;
    if (!def.valueName.empty()) head += " " + def.valueName;
    if (head.size() + 2 > kHelpColumn) {
      out += head + "\n" + std::string(kHelpColumn, ' ');
    } else {
      out += head + std::string(kHelpColumn - head.size(), ' ');
    }
    for (char c : def.help) {
      out += c;
      if (c == '\n') out += std::string(kHelpColumn, ' ');
    }
    out += "\n";
  }
  return out;
}

std::string ToolsVersion() { return kProgramVersion; }

std::string ToolVersionLine(const std::string& tool) {
  return tool + " " + kProgramVersion + "\n";
}
