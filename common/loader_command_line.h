// The one-line text the launcher hands to the loader and the loader to the game:
// "ID=<user id>,Key=<key>,PID=<platform tag>,PROCPARA=66666", in the ANSI code page,
// never quoted or escaped, kept verbatim by the loader.
#pragma once

#include <string>

using LoaderCommandLine = std::string;
