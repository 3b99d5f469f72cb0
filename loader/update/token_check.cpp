// The installed check's token step: scan, compute, compare, write the token file, report.
#include "loader/update/token_check.h"

#include "loader/install/game_files.h"
#include "loader/install/settings.h"
#include "loader/update/download_client.h"

namespace {

// The OS error when the token file could not be written; empty when it was.
template <typename Ch>
std::error_code WriteTokenFile(plat::IPlatform& platform, const std::basic_string<Ch>& path, const std::string& token) {
  plat::File file = platform.OpenFile(std::basic_string_view<Ch>(path), plat::OpenMode::WriteTruncate);
  // A folder "vorbek_Data" that does not exist, or a read-only file: nothing is written.
  if (!file.IsOpen()) return plat::LastFileError();
  if (!file.Write(token.data(), token.size())) return plat::LastFileError();
  if (!file.Close()) return plat::LastFileError();
  return {};
}

template <typename Ch>
void ReportMismatch(plat::IPlatform& platform, const std::string& url, const std::basic_string<Ch>& answerPath,
                    TransferReport* transfer) {
  // A plain GET of the configured address: nothing about the installation is added to it.
  if (DownloadToFile(platform, url, answerPath, nullptr, transfer)) {
    platform.DeleteFile(std::basic_string_view<Ch>(answerPath));
  }
}

}  // namespace

bool CheckBundleToken(plat::IPlatform& platform, bool useW, const std::string& installDirA,
                      const std::u16string& installDirW, const std::string& expectedToken, TokenReport* report) {
  TokenReport local;
  TokenReport& r = report != nullptr ? *report : local;
  r = TokenReport{};
  DllDigestTable().clear();
  if (useW) {
    ScanDllDigestsW(platform, installDirW, u"");
  } else {
    ScanDllDigestsA(platform, installDirA, "");
  }
  // A malformed key setting never gets here: the run ends with a configuration error first.
  BundleTokenKey key;
  ReadBundleTokenKey(platform, &key);
  const std::string token = ComputeBundleToken(key);
  // Byte for byte: no trimming, case-sensitive.
  const bool matches = token == expectedToken;
  r.computed = token;
  r.matches = matches;

  if (useW) {
    const std::u16string path = installDirW + u"vorbek_Data\\BundleToken.txt";
    r.tokenFile = PathText(path);
    r.fileError = WriteTokenFile(platform, path, token);
  } else {
    const std::string path = installDirA + "vorbek_Data\\BundleToken.txt";
    r.tokenFile = PathText(path);
    r.fileError = WriteTokenFile(platform, path, token);
  }

  if (!matches) {
    const std::string url = ReadSettingA(platform, kSettingsSection, "token_report_url", "");
    if (!url.empty()) {
      r.reported = true;
      if (useW) {
        ReportMismatch(platform, url, installDirW + u"_a.tmp", &r.transfer);
      } else {
        ReportMismatch(platform, url, installDirA + "_a.tmp", &r.transfer);
      }
    }
  }
  return matches;
}
