// The installed check's token step: scan, compute, compare, write the token file, report.
#include "loader/update/token_check.h"

#include "loader/install/game_files.h"
#include "loader/install/settings.h"
#include "loader/update/download_client.h"

namespace {

template <typename Ch>
void WriteTokenFile(plat::IPlatform& platform, const std::basic_string<Ch>& path, const std::string& token) {
  plat::File file = platform.OpenFile(std::basic_string_view<Ch>(path), plat::OpenMode::WriteTruncate);
  // A folder "vorbek_Data" that does not exist, or a read-only file: nothing is written.
  if (!file.IsOpen()) return;
  file.Write(token.data(), token.size());
  file.Close();
}

template <typename Ch>
void ReportMismatch(plat::IPlatform& platform, const std::string& url, const std::basic_string<Ch>& answerPath) {
  // A plain GET of the configured address: nothing about the installation is added to it.
  if (DownloadToFile(platform, url, answerPath, nullptr)) {
    platform.DeleteFile(std::basic_string_view<Ch>(answerPath));
  }
}

}  // namespace

bool CheckBundleToken(plat::IPlatform& platform, bool useW, const std::string& installDirA,
                      const std::u16string& installDirW, const std::string& expectedToken) {
  DllDigestTable().clear();
  if (useW) {
    ScanDllDigestsW(platform, installDirW, u"");
  } else {
    ScanDllDigestsA(platform, installDirA, "");
  }
  const std::string token = ComputeBundleToken(ReadBundleTokenKey(platform));
  // Byte for byte: no trimming, case-sensitive.
  const bool matches = token == expectedToken;

  if (useW) {
    WriteTokenFile(platform, installDirW + u"vorbek_Data\\BundleToken.txt", token);
  } else {
    WriteTokenFile(platform, installDirA + "vorbek_Data\\BundleToken.txt", token);
  }

  if (!matches) {
    const std::string url = ReadSettingA(platform, "vorbek", "token_report_url", "");
    if (!url.empty()) {
      if (useW) {
        ReportMismatch(platform, url, installDirW + u"_a.tmp");
      } else {
        ReportMismatch(platform, url, installDirA + "_a.tmp");
      }
    }
  }
  return matches;
}
