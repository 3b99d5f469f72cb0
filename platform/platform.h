// The machine as the rest of the system sees it: one object with every OS concern, handed to
// the update engine and the programs at construction. The POSIX backend (platform/posix) is the
// real one; tests build fake machines from it with other drives or another Windows version.
#pragma once

#include "platform/drives.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/processes.h"
#include "platform/shell.h"
#include "platform/system_info.h"
#include "platform/trace.h"

namespace plat {

class IPlatform : public IPathMapper,
                  public IFileSystem,
                  public IDrives,
                  public ISystemInfo,
                  public IIniFiles,
                  public IProcesses,
                  public ITrace,
                  public IShell {
 public:
  ~IPlatform() override = default;
};

// The real machine (POSIX backend), configured from the environment. Lives for the process.
IPlatform& DefaultPlatform();

}  // namespace plat
