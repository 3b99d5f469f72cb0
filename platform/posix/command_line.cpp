#include "platform/posix/command_line.h"

#include <cctype>

namespace plat::posix {
namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

SplitCommandLine Split(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  SplitCommandLine out;
  if (i < line.size() && line[i] == '"') {
    size_t close = line.find('"', i + 1);
    if (close == std::string_view::npos) {
      out.program = std::string(line.substr(i + 1));
      return out;
    }
    out.program = std::string(line.substr(i + 1, close - i - 1));
    i = close + 1;
  } else {
    size_t end = i;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    out.program = std::string(line.substr(i, end - i));
    i = end;
  }
  while (i < line.size() && IsBlank(line[i])) ++i;
  out.tail = std::string(line.substr(i));
  return out;
}

std::string WithoutExeSuffix(std::string_view name) {
  if (name.size() > 4) {
    std::string_view suffix = name.substr(name.size() - 4);
    bool exe = suffix[0] == '.';
    for (size_t k = 1; k < 4 && exe; ++k) {
      exe = std::tolower(static_cast<unsigned char>(suffix[k])) == "xexe"[k];
    }
    if (exe) return std::string(name.substr(0, name.size() - 4));
  }
  return std::string(name);
}

}  // namespace plat::posix
