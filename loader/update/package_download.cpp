#include "loader/update/package_download.h"

#include <memory>

#include "loader/update/background_sha256.h"

namespace {

template <typename Path>
PackageTransfer Fetch(plat::IPlatform& platform, const std::string& url, const Path& path,
                      std::atomic<int32_t>* progress, const PackageExpectation& expected, long stallSeconds) {
  std::unique_ptr<BackgroundSha256> hasher;
  if (!expected.sha256.empty()) hasher = std::make_unique<BackgroundSha256>();
  TransferLimits limits;
  limits.maxBytes = expected.size.value_or(0);
  limits.hasher = hasher.get();
  PackageTransfer result;
  TransferReport& report = result.report;
  result.transferred = DownloadToFileLimited(platform, url, path, progress, stallSeconds, limits, &report);
  if (!result.transferred && !report.overLimit) {
    result.reason = report.reason;
    return result;
  }
  result.failed = JudgePackage(expected, report.bytes, report.overLimit, hasher.get(), report.address, &result.reason);
  return result;
}

}  // namespace

TrustCheck JudgePackage(const PackageExpectation& expected, uint64_t bytes, bool overLimit, BackgroundSha256* hasher,
                        const std::string& address, UpdateReason* reason) {
  auto refuse = [&](TrustCheck check, const std::string& detail) {
    *reason = UpdateReason(UpdateCause::kPackageMismatch, address, std::string(TrustCheckText(check)) + ": " + detail);
    return check;
  };
  // A stopped transfer says the most about the file: it was too long.
  if (overLimit) {
    return refuse(TrustCheck::PackageTooLong,
                  "stopped after " + std::to_string(expected.size.value_or(bytes)) + " bytes");
  }
  if (expected.size && bytes != *expected.size) {
    return refuse(TrustCheck::PackageSize,
                  std::to_string(bytes) + " bytes, the manifest says " + std::to_string(*expected.size));
  }
  if (!expected.sha256.empty()) {
    const std::string found = hasher != nullptr ? hasher->FinishHex() : std::string();
    if (found != expected.sha256) {
      return refuse(TrustCheck::PackageSha256, "SHA-256 " + (found.empty() ? std::string("not computed") : found) +
                                                   ", the manifest says " + expected.sha256);
    }
  }
  return TrustCheck::None;
}

PackageTransfer DownloadCheckedPackage(plat::IPlatform& platform, const std::string& url, const std::string& path,
                                       std::atomic<int32_t>* progress, const PackageExpectation& expected,
                                       long stallSeconds) {
  return Fetch(platform, url, path, progress, expected, stallSeconds);
}

PackageTransfer DownloadCheckedPackage(plat::IPlatform& platform, const std::string& url, const std::u16string& path,
                                       std::atomic<int32_t>* progress, const PackageExpectation& expected,
                                       long stallSeconds) {
  return Fetch(platform, url, path, progress, expected, stallSeconds);
}
