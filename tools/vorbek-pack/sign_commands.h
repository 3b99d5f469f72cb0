// The signing commands of vorbek-pack (rows of the command table in main.cpp):
//   vorbek-pack keygen --out DIR
//     writes DIR/update-signing.key (Ed25519, PEM, mode 0600; never replaces a file) and prints
//     the loaders' setting line "update_key=<base64>" on stdout (the only line there).
//   vorbek-pack verify DIR --key BASE64[,BASE64...] [--package-format FMT] [--inc-format FMT]
//                      [--test-format FMT]
//     checks DIR/version.xml and DIR/version.xml.sig as a loader with that update_key will:
//     the signature, <signedAt>, <expiresAt>, and the size and SHA-256 of every package the
//     manifest names (package names from the formats, vorbek-pack's defaults unless given).
// Command lines follow the tools' conventions (tools/cli/option_parser.h). Main thread.
#pragma once

#include <string>
#include <vector>

#include "tools/vorbek-pack/pack_command.h"

// Exit code: 0 done (verify: the folder passes), 1 failed, 2 usage.
int RunKeygenCommand(const std::vector<std::string>& args, const PackConsole& console);
int RunVerifyCommand(const std::vector<std::string>& args, const PackConsole& console);
