#include "loader/update/update_log.h"

namespace {

constexpr char16_t kLogFolder[] = u"\\vorbekLoader";
constexpr char16_t kLogName[] = u"\\update.log";
constexpr char16_t kOldLogSuffix[] = u".1";

}  // namespace

std::u16string UpdateLogPathW(plat::IPlatform& platform) {
  std::u16string appData;
  if (!platform.GetAppDataFolderW(&appData) || appData.empty()) return {};
  return appData + kLogFolder + kLogName;
}

bool UpdateLogFile::Open() {
  Close();
  const std::u16string path = UpdateLogPathW(platform_);
  if (path.empty()) return false;
  // Usually both are there already (a fresh Linux account may lack the application-data
  // folder); a failure shows when the file does not open.
  const std::u16string_view folder = std::u16string_view(path).substr(0, path.size() - std::u16string_view(kLogName).size());
  platform_.CreateDirectory(folder.substr(0, folder.size() - std::u16string_view(kLogFolder).size()));
  platform_.CreateDirectory(folder);

  uint64_t size = 0;
  if (platform_.GetFileSize(std::u16string_view(path), &size) && size + kUpdateLogBlockMaxBytes > kUpdateLogMaxBytes) {
    // Keep the file within its limit whatever this block writes; when the old file cannot be
    // moved aside, this run is not logged rather than the file outgrowing its limit.
    if (!platform_.MoveFileReplace(std::u16string_view(path), std::u16string_view(path + kOldLogSuffix))) return false;
  }
  file_ = platform_.OpenFile(std::u16string_view(path), plat::OpenMode::Append);
  return file_.IsOpen();
}

bool UpdateLogFile::Append(std::string_view line) {
  if (!file_.IsOpen()) return false;
  std::string text(line);
  text.push_back('\n');
  if (file_.Write(text.data(), text.size())) return true;
  Close();
  return false;
}

void UpdateLogFile::Close() { file_.Close(); }
