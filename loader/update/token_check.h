// The installed game's bundle token: computed, compared with the server's expected token,
// written to "vorbek_Data\BundleToken.txt", and reported to token_report_url on a mismatch.
// Worker thread.
#pragma once

#include <string>

#include "platform/platform.h"

// Runs the check on an install directory given in both forms (useW picks the form used for
// every file operation). expectedToken is the manifest's non-empty buldleTok. Returns whether
// the token matched byte for byte. Token file and report failures are silent.
bool CheckBundleToken(plat::IPlatform& platform, bool useW, const std::string& installDirA,
                      const std::u16string& installDirW, const std::string& expectedToken);
