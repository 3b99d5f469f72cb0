// Processes: creation from a Windows command line and the process list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat {

class IProcesses {
 public:
  virtual ~IProcesses() = default;

  // CreateProcessA(NULL, commandLine, ...). The first token, quoted or not, is the program; a
  // bare name is searched folder by folder, in the running executable's directory, the current
  // directory and PATH, trying in each folder the name as written, then without a trailing
  // ".exe", before the next folder. A path names its file as every file operation does (case
  // resolved, files.h). The rest of the line after the
  // blanks that follow the program is passed byte for byte as one argument (none when empty).
  // No shell is involved. The child runs detached in its own session and is not waited for.
  // A Windows executable ("MZ" header) is started through wine (VORBEK_WINE, else "wine" on
  // PATH). True when the child was started.
  virtual bool CreateProcessA(std::string_view commandLine) = 0;

  // Executable base names of the running processes (the Process32 szExeFile column), from
  // the executable path, not the 15-character comm. False when the list cannot be read.
  virtual bool ListProcessNames(std::vector<std::string>* exeNames) = 0;
};

// The command-line tail of our own programs: their arguments joined by single blanks, so a
// tail passed as one argument arrives byte for byte.
std::string JoinCommandLineTail(int argc, char** argv);

}  // namespace plat
