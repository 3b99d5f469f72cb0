#include "loader/update/update_app.h"

#include <chrono>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/debug_trace.h"
#include "common/program_version.h"
#include "loader/install/game_files.h"
#include "loader/install/settings.h"
#include "loader/update/download_client.h"
#include "loader/update/download_folder.h"
#include "loader/update/manifest_signature.h"
#include "loader/update/manifest_trust.h"
#include "loader/update/package_archive.h"
#include "loader/update/package_install.h"
#include "loader/update/signed_at_store.h"
#include "loader/update/signed_manifest.h"
#include "loader/update/token_check.h"
#include "loader/update/version_manifest.h"
#include "platform/text.h"

namespace {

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

  bool Download(const std::string& url, const PathPair& target, std::atomic<int32_t>* progress, long stallSeconds,
                TransferReport* report) {
    return useW_ ? DownloadToFileWithStallLimit(platform_, url, target.w, progress, stallSeconds, report)
                 : DownloadToFileWithStallLimit(platform_, url, target.a, progress, stallSeconds, report);
  }

  bool DownloadLimited(const std::string& url, const PathPair& target, long stallSeconds, const TransferLimits& limits,
                       TransferReport* report) {
    return useW_ ? DownloadToFileLimited(platform_, url, target.w, nullptr, stallSeconds, limits, report)
                 : DownloadToFileLimited(platform_, url, target.a, nullptr, stallSeconds, limits, report);
  }

  void ReadAll(const PathPair& path, std::string* bytes) {
    if (useW_) {
      ReadVersionManifestFile(platform_, path.w, bytes);
    } else {
      ReadVersionManifestFile(platform_, path.a, bytes);
    }
  }

  uint32_t Parse(const PathPair& manifestPath, VersionManifest* details, UpdateReason* why) {
    return useW_ ? ParseVersionManifest(platform_, manifestPath.w, details, why)
                 : ParseVersionManifest(platform_, manifestPath.a, details, why);
  }

  bool GameFilesPresent(const PathPair& dir, std::string* firstMissing) {
    return useW_ ? CheckGameFilesW(platform_, dir.w, firstMissing) : CheckGameFilesA(platform_, dir.a, firstMissing);
  }

  bool TokenMatches(const PathPair& dir, const std::string& expectedToken, TokenReport* report) {
    return CheckBundleToken(platform_, useW_, dir.a, dir.w, expectedToken, report);
  }

  // The path in the form this run uses, for reasons and the log.
  std::string Text(const PathPair& path) const { return useW_ ? PathText(path.w) : PathText(path.a); }

 private:
  plat::IPlatform& platform_;
  bool useW_;
};

// The program's name for the log: the module file name after its folder.
std::string ProgramName(plat::IPlatform& platform) {
  const std::string module = platform.GetModuleFileNameA();
  const size_t slash = module.find_last_of("\\/");
  return PathText(slash == std::string::npos ? module : module.substr(slash + 1));
}

const char* PackageKindName(PackageKind kind) {
  switch (kind) {
    case PackageKind::Full: return "full";
    case PackageKind::Incremental: return "inc";
    case PackageKind::Test: return "test";
  }
  return "full";
}

const char* PackageFormatKey(PackageKind kind) {
  switch (kind) {
    case PackageKind::Full: return "package_url_format";
    case PackageKind::Incremental: return "package_inc_url_format";
    case PackageKind::Test: return "package_test_url_format";
  }
  return "package_url_format";
}

// Fetches version.xml.sig beside the manifest (same transfer rules), checks the signature and
// the manifest's freshness, and remembers its <signedAt> once believed. The signature file is
// deleted again whatever the outcome. *transfer receives what its transfer did (for the log),
// *why the reason of a failed check.
TrustCheck CheckServerManifest(plat::IPlatform& platform, RunFiles& files, bool useW, long stallSeconds,
                               const std::string& versionUrl, const PathPair& downloadDir,
                               const std::string& manifestBytes, const std::vector<UpdateKey>& keys,
                               ManifestTrust* trust, TransferReport* transferReport, UpdateReason* why) {
  const PathPair signaturePath = Append(downloadDir, "version.xml.sig", useW);
  files.Delete(signaturePath);
  SignatureFile signature;
  TransferLimits limits;
  limits.maxBytes = kMaxSignatureFileBytes;
  TransferReport& transfer = *transferReport;
  signature.fetched = files.DownloadLimited(SignatureUrl(versionUrl), signaturePath, stallSeconds, limits, &transfer);
  signature.tooLarge = transfer.overLimit;
  if (signature.fetched) files.ReadAll(signaturePath, &signature.bytes);
  files.Delete(signaturePath);

  const uint64_t newest = LoadNewestSignedAt(platform);
  const auto clock = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch()).count();
  const uint64_t now = clock < 0 ? 0 : static_cast<uint64_t>(clock);
  const TrustCheck failed = CheckSignedManifest(manifestBytes, signature, keys, now, newest, trust);
  switch (failed) {
    case TrustCheck::None:
      // Remembered once believed, so that no older manifest is believed again on this machine.
      if (*trust->signedAt > newest && !StoreNewestSignedAt(platform, *trust->signedAt)) {
        DebugTrace(platform, "UpdateApp signedAt %llu not stored", static_cast<unsigned long long>(*trust->signedAt));
      }
      break;
    case TrustCheck::SignatureFetch:
    case TrustCheck::SignatureMalformed:
    case TrustCheck::SignatureWrong: {
      *why = UpdateReason(UpdateCause::kSignatureInvalid, transfer.address, TrustCheckText(failed));
      if (!signature.fetched && transfer.reason.failed()) why->AddDetail(transfer.reason.Text());
      if (transfer.ErrorStatus()) why->AddDetail("HTTP " + std::to_string(transfer.httpStatus));
      break;
    }
    default: {
      std::string dates = TrustCheckText(failed);
      if (trust->signedAt) dates += "; signedAt " + std::to_string(*trust->signedAt);
      if (trust->expiresAt) dates += ", expiresAt " + std::to_string(*trust->expiresAt);
      dates += "; now " + std::to_string(now) + ", newest accepted signedAt " + std::to_string(newest);
      *why = UpdateReason(UpdateCause::kManifestStale, SafeAddress(versionUrl), dates);
      break;
    }
  }
  return failed;
}

std::string Versions(uint32_t target, uint32_t installed, uint32_t testInstalled) {
  return "server R=" + std::to_string(target) + ", installed L=" + std::to_string(installed) +
         ", test T=" + std::to_string(testInstalled);
}

}  // namespace

UpdateApp::UpdateApp(plat::IPlatform& platform)
    : platform_(platform), log_(platform), stallSeconds_(kDownloadStallSeconds), resumePause_(ResumableTransferOptions{}.firstPause) {
  InstallDirectories dirs = SelectInstallDirectory(platform_);
  strAppPath = std::move(dirs.strAppPath);
  strTestPath = std::move(dirs.strTestPath);
  wstrAppPath = std::move(dirs.wstrAppPath);
  wstrTestPath = std::move(dirs.wstrTestPath);
  m_bUseW = dirs.m_bUseW;
  installFallback_ = std::move(dirs.fallback);
  installFallback_.At(UpdateStep::kInstallFolder);
}

void UpdateApp::SetLogObserver(LogObserver observer) { log_.SetObserver(std::move(observer)); }

void UpdateApp::SetSettingsFileName(std::string name) { settingsName_ = std::move(name); }

void UpdateApp::SetTransferStallLimit(long seconds) { stallSeconds_ = seconds < 1 ? 1 : seconds; }

void UpdateApp::SetResumePause(std::chrono::milliseconds pause) {
  resumePause_ = pause < std::chrono::milliseconds(0) ? std::chrono::milliseconds(0) : pause;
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
  failedCheck_ = TrustCheck::None;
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

void UpdateApp::EndRunFailedCheck(int32_t code, TrustCheck check, UpdateReason reason) {
  if (check != TrustCheck::None) {
    DebugTrace(platform_, "UpdateApp check failed: %s", TrustCheckText(check));
    failedCheck_ = check;
  }
  EndRun(code, std::move(reason));
}

void UpdateApp::EndRun(int32_t code, UpdateReason reason) {
  m_reason = std::move(reason);
  log_.End(code, m_reason);
  Finish(kProgressDone, code);
}

UpdateReason UpdateApp::SettingsReason(bool versionUrlEmpty, bool packageFormatEmpty) {
  const std::string file = settingsName_.empty() ? PathText(SettingsFilePathA(platform_)) : settingsName_;
  // A file named on vorbek-update's command line was checked when it was named.
  if (settingsName_.empty() && !platform_.PathFileExists(std::string_view(SettingsFilePathA(platform_)))) {
    return UpdateReason(UpdateCause::kSettingsFileMissing, file).At(UpdateStep::kSettings);
  }
  const std::string keys = versionUrlEmpty && packageFormatEmpty ? "version_url and package_url_format"
                           : versionUrlEmpty                     ? "version_url"
                                                                 : "package_url_format";
  return UpdateReason(UpdateCause::kSettingMissing, keys, "empty or absent in section [vorbek] of " + file)
      .At(UpdateStep::kSettings);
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
  log_.Begin(ProgramName(platform_), kProgramVersion);
  // Settings, in the order the settings file is consulted.
  const DownloadFolder download = ReadDownloadFolder(platform_, strAppPath, wstrAppPath);
  const bool useW = m_bUseW;
  PathPair installDir{strAppPath, useW ? wstrAppPath : std::u16string()};
  const PathPair testDir{strTestPath, useW ? wstrTestPath : std::u16string()};
  const std::string versionUrl = ReadSettingA(platform_, kSettingsSection, "version_url", "");
  const std::string fullFormat = ReadSettingA(platform_, kSettingsSection, "package_url_format", "");
  const std::string incFormat = ReadSettingA(platform_, kSettingsSection, "package_inc_url_format", "");
  const std::string testFormat = ReadSettingA(platform_, kSettingsSection, "package_test_url_format", "");
  const std::string updateKey = ReadSettingA(platform_, kSettingsSection, "update_key", "");

  RunFiles files(platform_, useW);
  log_.Line("settings", settingsName_.empty() ? PathText(SettingsFilePathA(platform_)) : settingsName_);
  log_.Line("install folder", files.Text(installDir) + (useW ? " (wide paths)" : ""));
  if (installFallback_.failed()) log_.Line("note", installFallback_.Text());

  if (versionUrl.empty() || fullFormat.empty()) {
    return EndRun(UPDATE_ERR_CONFIG, SettingsReason(versionUrl.empty(), fullFormat.empty()));
  }
  // A key that does not parse would make every token mismatch: with buldleCheck every start
  // would download the whole game again. Said at once, before any traffic.
  BundleTokenKey tokenKey;
  if (!ReadBundleTokenKey(platform_, &tokenKey)) {
    DebugTrace(platform_, "UpdateApp setting bundle_token_key is malformed (10 hexadecimal digits expected)");
    return EndRun(UPDATE_ERR_CONFIG, UpdateReason(UpdateCause::kSettingInvalid, "bundle_token_key",
                                                  "not 10 hexadecimal digits")
                                         .At(UpdateStep::kSettings));
  }
  // A loader its operator meant to protect never runs unprotected on a mistyped key.
  std::vector<UpdateKey> keys;
  if (ParseUpdateKeys(updateKey, &keys) == KeySetting::Invalid) {
    return EndRunFailedCheck(UPDATE_ERR_CONFIG, TrustCheck::KeySetting,
                             UpdateReason(UpdateCause::kSettingInvalid, "update_key",
                                          TrustCheckText(TrustCheck::KeySetting))
                                 .At(UpdateStep::kSettings));
  }
  const bool signedRun = !keys.empty();
  if (signedRun) log_.Line("update_key", std::to_string(keys.size()) + " key(s): signed manifests only");
  std::string runningGame;
  if (IsGameRunning(platform_, &runningGame)) {
    return EndRun(UPDATE_ERR_GAME_RUNNING,
                  UpdateReason(UpdateCause::kGameRunning, PathText(runningGame)).At(UpdateStep::kGameCheck));
  }

  const PathPair downloadDir{download.a, useW ? download.w : std::u16string()};
  if (!download.configured) files.CreateDir(downloadDir);
  log_.Line("download folder", files.Text(downloadDir));
  const PathPair serverManifest = Append(downloadDir, "version.xml", useW);
  PathPair installedManifest = Append(installDir, "version.xml", useW);
  const PathPair testManifest = Append(testDir, "version.xml", useW);
  const PathPair archive = Append(downloadDir, kPackageArchiveName, useW);

  files.Delete(serverManifest);
  TransferReport manifestTransfer;
  const bool manifestFetched =
      files.Download(versionUrl, serverManifest, &m_nVersionProgress, stallSeconds_, &manifestTransfer);
  log_.Transfer(manifestTransfer);
  if (!manifestFetched) {
    files.Delete(serverManifest);
    return EndRun(UPDATE_ERR_VERSION, std::move(manifestTransfer.reason.At(UpdateStep::kManifest)));
  }

  std::string manifestBytes;
  files.ReadAll(serverManifest, &manifestBytes);
  ManifestTrust trust;
  if (signedRun) {
    UpdateReason why;
    TransferReport signatureTransfer;
    const TrustCheck failed = CheckServerManifest(platform_, files, useW, stallSeconds_, versionUrl, downloadDir,
                                                  manifestBytes, keys, &trust, &signatureTransfer, &why);
    log_.Transfer(signatureTransfer);
    if (failed != TrustCheck::None) {
      files.Delete(serverManifest);
      return EndRunFailedCheck(UPDATE_ERR_VERSION, failed, std::move(why.At(UpdateStep::kSignature)));
    }
    log_.Line("signature", "verified; signedAt " + std::to_string(*trust.signedAt) +
                               (trust.expiresAt ? ", expiresAt " + std::to_string(*trust.expiresAt) : ""));
  } else {
    // Unsigned, the sizes and digests a manifest may carry still catch a corrupt transfer.
    trust = ReadManifestTrust(manifestBytes);
  }

  VersionManifest server;
  UpdateReason serverWhy;
  UpdateReason installedWhy;
  // A signed run reads the very bytes whose signature it checked.
  uint32_t target = signedRun ? ParseVersionManifestBytes(manifestBytes, &server, &serverWhy)
                              : files.Parse(serverManifest, &server, &serverWhy);
  uint32_t installed = files.Parse(installedManifest, nullptr, &installedWhy);
  const uint32_t testInstalled = files.Parse(testManifest, nullptr, nullptr);
  log_.Line("versions", Versions(target, installed, testInstalled));
  if (installed == 0) log_.Line("installed", "none (" + installedWhy.Text() + ")");
  // An unusable manifest stays in the download folder for whoever looks into the failure.
  if (target == 0) {
    UpdateReason why(serverWhy.cause(), manifestTransfer.address, serverWhy.detail(), serverWhy.os());
    why.AddDetail("kept as " + files.Text(serverManifest));
    return EndRun(UPDATE_ERR_VERSION, ReasonFromAnswer(manifestTransfer, std::move(why)).At(UpdateStep::kManifest));
  }
  files.Delete(serverManifest);

  bool testAccepted = false;
  if (ShouldOfferTest(target, installed, testInstalled, server)) {
    log_.Line("test offer", "test version " + std::to_string(server.testVersionCode) + " offered");
    switch (WaitForTestAnswer()) {
      case TestAnswer::Accepted:
        log_.Line("test offer", "accepted");
        testAccepted = true;
        target = server.testVersionCode;
        installed = testInstalled;
        installDir = testDir;
        installedManifest = testManifest;
        log_.Line("install folder", files.Text(installDir));
        log_.Line("versions", Versions(target, installed, testInstalled));
        break;
      case TestAnswer::Declined:
        log_.Line("test offer", "declined");
        break;
      case TestAnswer::Abandoned:
        // Nobody is left to use the result; end before any package work starts.
        return EndRun(UPDATE_ERR_INSTALL, UpdateReason(UpdateCause::kAbandoned, {},
                                                       "the loader closed while the test-version question was open"));
    }
  }

  if (!NeedsPackage(target, installed)) {
    // The versions say current; the bundle token and the critical files have the last word.
    bool tokenEqual = false;
    if (!ExpectsBundleToken(server)) {
      log_.Line("token", "not checked (the manifest names no token)");
    } else {
      TokenReport token;
      tokenEqual = files.TokenMatches(installDir, server.buldleTok, &token);
      log_.Token(token, server.buldleTok);
    }
    std::string missing;
    const bool filesPresent = files.GameFilesPresent(installDir, &missing);
    if (AcceptInstallation(server, tokenEqual, filesPresent)) {
      log_.Line("decision", "accept (R=" + std::to_string(target) + " <= L=" + std::to_string(installed) + ")");
      return EndRun(UPDATE_OK, {});
    }
    log_.Line("installed check", !filesPresent                ? "rejected: " + missing + " is missing or empty"
                                 : !ExpectsBundleToken(server) ? "rejected: buldleCheck is set but the manifest names no token"
                                                               : "rejected: the bundle token does not match and buldleCheck is set");
    files.Delete(installedManifest);
    installed = 0;
  }

  const PackageKind kind = ChoosePackage(testAccepted, target, installed, server);
  log_.Line("decision", std::string(PackageKindName(kind)) + " (R=" + std::to_string(target) +
                            ", L=" + std::to_string(installed) + ")");
  const std::string& packageFormat = kind == PackageKind::Test          ? testFormat
                                     : kind == PackageKind::Incremental ? incFormat
                                                                        : fullFormat;
  std::string packageUrl;
  const bool urlOk = FormatPackageUrl(packageFormat, static_cast<int32_t>(target), &packageUrl);

  files.Delete(archive);
  // A format that does not expand (or is empty) ends the run before any network traffic.
  if (!urlOk || packageUrl.empty()) {
    files.Delete(archive);
    const std::string detail =
        packageFormat.empty()
            ? std::string("the setting is empty")
            : "\"" + SafeAddress(packageFormat) +
                  "\" does not expand: at most two integer conversions, at most 127 characters";
    return EndRun(UPDATE_ERR_PACKAGE,
                  UpdateReason(UpdateCause::kAddressInvalid, PackageFormatKey(kind), detail).At(UpdateStep::kPackage));
  }
  // A signed run takes only a package whose size and SHA-256 the signature covers.
  const PackageExpectation& expected = trust.For(kind);
  if (signedRun && !expected.Complete()) {
    return EndRunFailedCheck(UPDATE_ERR_PACKAGE, TrustCheck::PackageDigestMissing,
                             UpdateReason(UpdateCause::kPackageMismatch, SafeAddress(packageUrl),
                                          TrustCheckText(TrustCheck::PackageDigestMissing))
                                 .At(UpdateStep::kPackage));
  }
  PackageJob job;
  job.url = packageUrl;
  job.archive = RunPath{archive.a, archive.w, useW};
  job.installDir = useW ? installDir.w : plat::AnsiToWide(installDir.a);
  job.installedManifest = RunPath{installedManifest.a, installedManifest.w, useW};
  job.version = target;
  job.expected = expected;
  job.options.stallSeconds = stallSeconds_;
  job.options.firstPause = resumePause_;
  job.packageProgress = &m_nPackageProgress;
  job.extractProgress = &m_nExtractProgress;
  PackageOutcome package = InstallPackage(platform_, job, log_);
  if (package.status != UPDATE_OK) {
    // Nothing of the package is in place; without the manifest the next run installs again.
    if (package.status == UPDATE_ERR_INSTALL) files.Delete(installedManifest);
    return EndRunFailedCheck(package.status, package.failed, std::move(package.reason));
  }

  // 0 means missing or unusable, never a version (a target of 0 can come from an accepted test
  // offer whose manifest names no test version).
  // The package's own copy was checked before it moved into place; this reads what is there now.
  UpdateReason unpackedWhy;
  const uint32_t unpackedCode = files.Parse(installedManifest, nullptr, &unpackedWhy);
  if (unpackedCode != 0 && unpackedCode == target) return EndRun(UPDATE_OK, {});
  log_.Line("verification", "version.xml says " + std::to_string(unpackedCode) + ", expected " + std::to_string(target));
  files.Delete(installedManifest);
  const std::string detail = unpackedCode == 0 ? "it is missing or unusable: " + unpackedWhy.Text()
                                               : "it says " + std::to_string(unpackedCode) + ", expected " +
                                                     std::to_string(target);
  return EndRun(UPDATE_ERR_INSTALL, UpdateReason(UpdateCause::kVersionMismatch, files.Text(installedManifest), detail)
                                        .At(UpdateStep::kVerification));
}
