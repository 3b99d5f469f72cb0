// The installed game's bundle token: computed, compared with the server's expected token,
// written to "vorbek_Data\BundleToken.txt", and reported to token_report_url on a mismatch.
// Worker thread.
#pragma once

#include <string>

#include "loader/update/download_client.h"
#include "platform/platform.h"

// What one check did, for the update log. Nothing in it changes the verdict.
struct TokenReport {
  std::string computed;        // the token of the installed DLLs
  bool matches = false;
  std::string tokenFile;       // the token file (UTF-8)
  std::error_code fileError;   // why the token file could not be written; empty when it was
  bool reported = false;       // a report address was configured and fetched
  TransferReport transfer;     // that fetch
};

// Runs the check on an install directory given in both forms (useW picks the form used for
// every file operation). expectedToken is the manifest's non-empty buldleTok. Returns whether
// the token matched byte for byte. Token file and report failures are silent (report, when
// given, records them).
bool CheckBundleToken(plat::IPlatform& platform, bool useW, const std::string& installDirA,
                      const std::u16string& installDirW, const std::string& expectedToken,
                      TokenReport* report = nullptr);
