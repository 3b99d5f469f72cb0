// vorbek-update: runs one update of the game installation without a window.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/posix/posix_platform.h"
#include "platform/terminal.h"
#include "tools/vorbek-update/options.h"
#include "tools/vorbek-update/settings_override.h"
#include "tools/vorbek-update/update_session.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  UpdateOptions options;
  std::string error;
  switch (ParseUpdateOptions(args, &options, &error)) {
    case ParseOutcome::Help: {
      std::fputs(UpdateUsage().c_str(), stdout);
      SettingsOverridePlatform machine(plat::MachineConfig::FromEnvironment());
      const std::string log = UpdateLogHostPath(machine);
      std::printf("The update log: %s\n(update.log.1 beside it keeps the previous MiB of runs.)\n",
                  log.empty() ? "none (this machine has no application-data folder)" : log.c_str());
      return kExitOk;
    }
    case ParseOutcome::Version:
      std::fputs(ToolVersionLine("vorbek-update").c_str(), stdout);
      return kExitOk;
    case ParseOutcome::UsageError:
      std::fprintf(stderr, "vorbek-update: %s\n%s", error.c_str(), UpdateUsage().c_str());
      return kExitUsage;
    case ParseOutcome::Run:
      break;
  }

  SettingsOverridePlatform platform(plat::MachineConfig::FromEnvironment());
  if (!options.settingsFile.empty() && !platform.SetSettingsFile(options.settingsFile)) {
    std::fprintf(stderr, "vorbek-update: cannot read the settings file %s\n%s",
                 options.settingsFile.c_str(), UpdateUsage().c_str());
    return kExitUsage;
  }

  SessionConsole console;
  console.outIsTerminal = plat::IsTerminal(plat::StdStream::Output);
  console.inIsTerminal = plat::IsTerminal(plat::StdStream::Input);
  return RunUpdateSession(platform, options, console);
}
