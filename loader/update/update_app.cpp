#include "loader/update/update_app.h"

#include <chrono>
#include <string_view>
#include <system_error>

#include "common/debug_trace.h"
#include "loader/install/game_files.h"
#include "loader/install/settings.h"
#include "loader/update/download_client.h"
#include "loader/update/package_archive.h"
#include "loader/update/package_extractor.h"
#include "loader/update/token_check.h"
#include "loader/update/version_manifest.h"

namespace {

constexpr char kSection[] = "vorbek";
constexpr char16_t kSectionW[] = u"vorbek";
constexpr auto kTestAnswerPoll = std::chrono::milliseconds(100);

// One path of a run in both forms. The wide form is only filled in wide-path mode.
struct PathPair {
  std::string a;
  std::u16string w;
};

std::u16string AsciiToWide(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// dir (ending with a backslash) + a plain ASCII name, in both forms.
PathPair Append(const PathPair& dir, std::string_view name, bool useW) {
  PathPair result{dir.a + std::string(name), {}};
  if (useW) result.w = dir.w + AsciiToWide(name);
  return result;
}

// The file operations of one run, each in the form that wide-path mode selects.
class RunFiles {
 public:
  RunFiles(plat::IPlatform& platform, bool useW) : platform_(platform), useW_(useW) {}

  // Failures (most often: nothing there) are of no interest to the run.
  void Delete(const PathPair& path) {
    if (useW_) {
      platform_.DeleteFile(std::u16string_view(path.w));
    } else {
      platform_.DeleteFile(std::string_view(path.a));
    }
  }

  // Creates dir (ending with a backslash) one level deep; it usually exists already.
  void CreateDir(const PathPair& dir) {
    if (useW_) {
      platform_.CreateDirectory(std::u16string_view(dir.w).substr(0, dir.w.empty() ? 0 : dir.w.size() - 1));
    } else {
      platform_.CreateDirectory(std::string_view(dir.a).substr(0, dir.a.empty() ? 0 : dir.a.size() - 1));
    }
  }

  bool Download(const std::string& url, const PathPair& target, std::atomic<int32_t>* progress) {
    return useW_ ? DownloadToFile(platform_, url, target.w, progress)
                 : DownloadToFile(platform_, url, target.a, progress);
  }

  uint32_t Parse(const PathPair& manifestPath, VersionManifest* details) {
    return useW_ ? ParseVersionManifest(platform_, manifestPath.w, details)
                 : ParseVersionManifest(platform_, manifestPath.a, details);
  }

  uint64_t Size(const PathPair& path) {
    return useW_ ? PackageArchiveSize(platform_, path.w) : PackageArchiveSize(platform_, path.a);
  }

  bool Extract(const PathPair& archive, const PathPair& dir, std::atomic<int32_t>* progress) {
    return useW_ ? ExtractPackage(platform_, archive.w, dir.w, progress)
                 : ExtractPackage(platform_, archive.a, dir.a, progress);
  }

  bool GameFilesPresent(const PathPair& dir) {
    return useW_ ? CheckGameFilesW(platform_, dir.w) : CheckGameFilesA(platform_, dir.a);
  }

  bool TokenMatches(const PathPair& dir, const std::string& expectedToken) {
    return CheckBundleToken(platform_, useW_, dir.a, dir.w, expectedToken);
  }

 private:
  plat::IPlatform& platform_;
  bool useW_;
};

}  // namespace

UpdateApp::UpdateApp(plat::IPlatform& platform) : platform_(platform) {
  InstallDirectories dirs = SelectInstallDirectory(platform_);
  strAppPath = std::move(dirs.strAppPath);
  strTestPath = std::move(dirs.strTestPath);
  wstrAppPath = std::move(dirs.wstrAppPath);
  wstrTestPath = std::move(dirs.wstrTestPath);
  m_bUseW = dirs.m_bUseW;
}

UpdateApp::~UpdateApp() {
  stopRequested_.store(true, std::memory_order_release);
  if (m_hThread.joinable()) m_hThread.join();
}

bool UpdateApp::Start() {
  DebugTrace(platform_, "UpdateApp::Start");
  const int32_t progress = m_nProgress.load(std::memory_order_acquire);
  if (progress > 0 && progress < kProgressDone) return false;
  // A worker that has not ended yet is a run under way too, even while its progress still reads
  // 0 (nobody polled yet): a second worker on the same object would share its fields.
  if (m_hThread.joinable()) {
    if (!threadEnded_.load(std::memory_order_acquire)) return false;
    m_hThread.join();  // ended already: this only collects it
  }

  m_nResult.store(0, std::memory_order_release);
  m_nVersionProgress.store(0, std::memory_order_release);
  m_nPackageProgress.store(0, std::memory_order_release);
  m_nExtractProgress.store(0, std::memory_order_release);
  m_bTestOffered.store(false, std::memory_order_release);
  m_nTestAnswer.store(0, std::memory_order_release);
  // A finished earlier run left 10000 here; kept, it would make the new run look finished (with
  // result 0) before it has done anything.
  m_nProgress.store(0, std::memory_order_release);

  threadEnded_.store(false, std::memory_order_release);
  try {
    m_hThread = std::thread([this] {
      Run();
      threadEnded_.store(true, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    threadEnded_.store(true, std::memory_order_release);
    return false;
  }
  return true;
}

int32_t UpdateApp::GetProgress() {
  int32_t current = m_nProgress.load(std::memory_order_acquire);
  if (current == kProgressDone) return kProgressDone;
  // Each term truncates on its own: manifest 10%, package 80%, unpacking 10%.
  int32_t sum = m_nVersionProgress.load(std::memory_order_acquire) / 10 +
                m_nPackageProgress.load(std::memory_order_acquire) * 8 / 10 +
                m_nExtractProgress.load(std::memory_order_acquire) / 10;
  // With all three parts at 10000 the sum is 10000 while the run still verifies what it
  // unpacked; 10000 means "ended, result published", and only Finish may say that.
  if (sum >= kProgressDone) sum = kProgressDone - 1;
  // Store only over a value below 10000, so a Finish that ran meanwhile is never undone.
  while (current < kProgressDone) {
    if (m_nProgress.compare_exchange_weak(current, sum, std::memory_order_acq_rel,
                                          std::memory_order_acquire)) {
      return sum;
    }
  }
  return kProgressDone;
}

bool UpdateApp::IsFinished() const {
  return !m_hThread.joinable() || threadEnded_.load(std::memory_order_acquire);
}

std::string UpdateApp::GetGamePath() const {
  return m_bTestOffered.load(std::memory_order_acquire) ? strTestPath : strAppPath;
}

void UpdateApp::AnswerTestOffer(bool accept) {
  m_nTestAnswer.store(accept ? 1 : 0, std::memory_order_release);
}

void UpdateApp::Finish(int32_t progress, int32_t code) {
  m_nResult.store(code, std::memory_order_release);
  m_nProgress.store(progress, std::memory_order_release);
}

UpdateApp::TestAnswer UpdateApp::WaitForTestAnswer() {
  // The flag goes first: a reader that sees the -1 also sees the offer.
  m_bTestOffered.store(true, std::memory_order_release);
  m_nTestAnswer.store(-1, std::memory_order_release);
  while (m_nTestAnswer.load(std::memory_order_acquire) < 0) {
    if (stopRequested_.load(std::memory_order_acquire)) return TestAnswer::Abandoned;
    std::this_thread::sleep_for(kTestAnswerPoll);
  }
  if (m_nTestAnswer.load(std::memory_order_acquire) == 1) return TestAnswer::Accepted;
  m_bTestOffered.store(false, std::memory_order_release);
  return TestAnswer::Declined;
}

void UpdateApp::Run() {
  // Settings, in the order the settings file is consulted.
  const std::string downloadPathA = ReadSettingA(platform_, kSection, "download_path", "");
  const std::u16string downloadPathW = ReadSettingW(platform_, kSectionW, u"download_path", u"");
  const bool useW = m_bUseW;
  PathPair installDir{strAppPath, useW ? wstrAppPath : std::u16string()};
  const PathPair testDir{strTestPath, useW ? wstrTestPath : std::u16string()};
  const std::string versionUrl = ReadSettingA(platform_, kSection, "version_url", "");
  const std::string fullFormat = ReadSettingA(platform_, kSection, "package_url_format", "");
  const std::string incFormat = ReadSettingA(platform_, kSection, "package_inc_url_format", "");
  const std::string testFormat = ReadSettingA(platform_, kSection, "package_test_url_format", "");

  if (versionUrl.empty() || fullFormat.empty()) return Finish(kProgressDone, UPDATE_ERR_CONFIG);
  if (IsGameRunning(platform_)) return Finish(kProgressDone, UPDATE_ERR_GAME_RUNNING);

  RunFiles files(platform_, useW);

  // The download folder: the configured one as given, or "temp\" in the install directory.
  PathPair downloadDir;
  if (downloadPathA.empty()) {
    downloadDir = Append(installDir, "temp\\", useW);
    files.CreateDir(downloadDir);
  } else {
    downloadDir = PathPair{downloadPathA, useW ? downloadPathW : std::u16string()};
  }
  const PathPair serverManifest = Append(downloadDir, "version.xml", useW);
  PathPair installedManifest = Append(installDir, "version.xml", useW);
  const PathPair testManifest = Append(testDir, "version.xml", useW);
  const PathPair archive = Append(downloadDir, "vesk.7z", useW);

  files.Delete(serverManifest);
  if (!files.Download(versionUrl, serverManifest, &m_nVersionProgress)) {
    files.Delete(serverManifest);
    return Finish(kProgressDone, UPDATE_ERR_VERSION);
  }

  VersionManifest server;
  uint32_t target = files.Parse(serverManifest, &server);
  uint32_t installed = files.Parse(installedManifest, nullptr);
  const uint32_t testInstalled = files.Parse(testManifest, nullptr);
  // An unusable manifest stays in the download folder for whoever looks into the failure.
  if (target == 0) return Finish(kProgressDone, UPDATE_ERR_VERSION);
  files.Delete(serverManifest);

  bool testAccepted = false;
  if (ShouldOfferTest(target, installed, testInstalled, server)) {
    switch (WaitForTestAnswer()) {
      case TestAnswer::Accepted:
        testAccepted = true;
        target = server.testVersionCode;
        installed = testInstalled;
        installDir = testDir;
        installedManifest = testManifest;
        break;
      case TestAnswer::Declined:
        break;
      case TestAnswer::Abandoned:
        // Nobody is left to use the result; end before any package work starts.
        return Finish(kProgressDone, UPDATE_ERR_INSTALL);
    }
  }

  if (!NeedsPackage(target, installed)) {
    // The versions say current; the bundle token and the critical files have the last word.
    const bool tokenEqual = !server.buldleTok.empty() && files.TokenMatches(installDir, server.buldleTok);
    if (AcceptInstallation(server, tokenEqual, files.GameFilesPresent(installDir))) {
      return Finish(kProgressDone, UPDATE_OK);
    }
    files.Delete(installedManifest);
    installed = 0;
  }

  const PackageKind kind = ChoosePackage(testAccepted, target, installed, server);
  const std::string& packageFormat = kind == PackageKind::Test          ? testFormat
                                     : kind == PackageKind::Incremental ? incFormat
                                                                        : fullFormat;
  std::string packageUrl;
  const bool urlOk = FormatPackageUrl(packageFormat, static_cast<int32_t>(target), &packageUrl);

  files.Delete(archive);
  // A format that does not expand (or is empty) ends the run before any network traffic.
  if (!urlOk || packageUrl.empty() || !files.Download(packageUrl, archive, &m_nPackageProgress)) {
    files.Delete(archive);
    return Finish(kProgressDone, UPDATE_ERR_PACKAGE);
  }
  if (files.Size(archive) < kMinPackageBytes) {
    files.Delete(archive);
    return Finish(kProgressDone, UPDATE_ERR_PACKAGE);
  }

  if (!files.Extract(archive, installDir, &m_nExtractProgress)) {
    // Files already unpacked stay; without the manifest the next run installs again.
    files.Delete(archive);
    files.Delete(installedManifest);
    return Finish(kProgressDone, UPDATE_ERR_INSTALL);
  }
  files.Delete(archive);

  // 0 means missing or unusable, never a version (a target of 0 can come from an accepted test
  // offer whose manifest names no test version).
  const uint32_t unpacked = files.Parse(installedManifest, nullptr);
  if (unpacked != 0 && unpacked == target) return Finish(kProgressDone, UPDATE_OK);
  files.Delete(installedManifest);
  return Finish(kProgressDone, UPDATE_ERR_INSTALL);
}
