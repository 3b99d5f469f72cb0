// Starting the loader after a login: the command line and the process start.
//
// Called on the user-interface thread, once per login. The launcher never waits for the loader.
#pragma once

#include <string>
#include <string_view>

#include "common/loader_command_line.h"
#include "common/login_result.h"
#include "platform/processes.h"

// The loader's file name as written on its command line (no directory: it is found beside the
// launcher first).
inline constexpr std::string_view kLoaderFileName = "vorbekLoader.exe";

// "ID=<user id>,Key=<key>,PID=<pid>,PROCPARA=66666" in the ANSI code page. Nothing is quoted or
// escaped; characters the code page cannot hold become "?".
LoaderCommandLine BuildLoaderCommandLine(const LoginResult& login, std::u16string_view pid);

// The whole process command line: "\"vorbekLoader.exe\" " followed by BuildLoaderCommandLine.
std::string BuildLoaderProcessCommandLine(const LoginResult& login, std::u16string_view pid);

// Starts the loader through the platform's CreateProcessA (never through a shell). The result
// is only informative: the launcher ends either way.
bool StartLoaderProcess(plat::IProcesses& processes, const LoginResult& login,
                        std::u16string_view pid);
