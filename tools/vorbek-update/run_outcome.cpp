#include "tools/vorbek-update/run_outcome.h"

#include <cstdlib>

#include "loader/update/version_manifest.h"

namespace {

// The host form of a game folder, without the trailing separator.
std::string HostFolder(const std::string& host) {
  if (host.size() > 1 && host.back() == '/') return host.substr(0, host.size() - 1);
  return host;
}

}  // namespace

std::string SuccessLine(plat::IPlatform& platform, const UpdateApp& app) {
  const bool test = app.m_bTestOffered.load(std::memory_order_acquire);
  uint32_t version = 0;
  std::string folder;
  if (app.m_bUseW) {
    const std::u16string& dir = test ? app.wstrTestPath : app.wstrAppPath;
    version = ParseVersionManifest(platform, dir + u"version.xml", nullptr);
    folder = platform.ToHostPath(std::u16string_view(dir));
  } else {
    const std::string& dir = test ? app.strTestPath : app.strAppPath;
    version = ParseVersionManifest(platform, dir + "version.xml", nullptr);
    folder = platform.ToHostPath(std::string_view(dir));
  }
  // Unpacking is the only way a run that ends well can have moved the extraction progress.
  const bool installed = app.m_nExtractProgress.load(std::memory_order_acquire) > 0;
  return std::string(installed ? "installed " : "already at ") + (test ? "test version " : "version ") +
         std::to_string(version) + " in " + HostFolder(folder);
}

std::string GameStartHint(plat::IPlatform& platform, const std::string& gameDir) {
  const std::string exe = gameDir + "vorbek.exe";
  plat::File file = platform.OpenFile(std::string_view(exe), plat::OpenMode::Read);
  if (!file.IsOpen()) {
    return "hint: there is no readable vorbek.exe in " + HostFolder(platform.ToHostPath(std::string_view(gameDir)));
  }
  char magic[2] = {};
  const bool windowsProgram = file.Read(magic, 2) == 2 && magic[0] == 'M' && magic[1] == 'Z';
  if (!windowsProgram) {
    return "hint: vorbek.exe is neither a Windows program nor executable on this machine";
  }
  const char* wine = std::getenv("VORBEK_WINE");
  if (wine != nullptr && *wine != '\0') {
    return std::string("hint: vorbek.exe is a Windows program; it is started with VORBEK_WINE=") + wine +
           ", which is not a program that can be run here (set VORBEK_WINE to the Wine program)";
  }
  return "hint: vorbek.exe is a Windows program; it needs Wine: install it (Debian package \"wine\") "
         "or set VORBEK_WINE to the program that runs Windows programs";
}
