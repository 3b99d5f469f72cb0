#include "loader/update/signed_at_store.h"

#include <string>

#include "loader/update/manifest_trust.h"

namespace {

constexpr char16_t kFolder[] = u"\\vorbekLoader";
constexpr char16_t kFile[] = u"\\manifest-signed-at";
constexpr char16_t kNewSuffix[] = u".new";

bool Folder(plat::IPlatform& platform, std::u16string* folder) {
  std::u16string appData;
  if (!platform.GetAppDataFolderW(&appData) || appData.empty()) return false;
  *folder = appData + kFolder;
  return true;
}

}  // namespace

uint64_t LoadNewestSignedAt(plat::IPlatform& platform) {
  std::u16string folder;
  if (!Folder(platform, &folder)) return 0;
  plat::File file = platform.OpenFile(std::u16string_view(folder + kFile), plat::OpenMode::Read);
  if (!file.IsOpen()) return 0;
  char buffer[64];
  std::string text;
  for (;;) {
    const int64_t n = file.Read(buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > 64) return 0;  // not ours
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return ParseDecimal(text).value_or(0);
}

bool StoreNewestSignedAt(plat::IPlatform& platform, uint64_t value) {
  std::u16string folder;
  if (!Folder(platform, &folder)) return false;
  platform.CreateDirectory(std::u16string_view(folder));  // usually there already
  const std::u16string path = folder + kFile;
  const std::u16string part = path + kNewSuffix;
  const std::string text = std::to_string(value) + "\n";
  plat::File file = platform.OpenFile(std::u16string_view(part), plat::OpenMode::WriteTruncate);
  if (!file.IsOpen()) return false;
  const bool written = file.Write(text.data(), text.size());
  if (!file.Close() || !written || !platform.MoveFileReplace(std::u16string_view(part), std::u16string_view(path))) {
    platform.DeleteFile(std::u16string_view(part));
    return false;
  }
  return true;
}
