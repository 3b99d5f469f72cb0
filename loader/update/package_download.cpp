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
  auto refuse = [&](TrustCheck check, std::string detail) {
    result.failed = check;
    result.reason = UpdateReason(UpdateCause::kPackageMismatch, report.address,
                                 std::string(TrustCheckText(check)) + ": " + detail);
  };
  // A stopped transfer says the most about the file: it was too long.
  if (report.overLimit) {
    refuse(TrustCheck::PackageTooLong, "stopped after " + std::to_string(*expected.size) + " bytes");
  } else if (!result.transferred) {
    result.reason = report.reason;
  } else if (expected.size && report.bytes != *expected.size) {
    refuse(TrustCheck::PackageSize,
           std::to_string(report.bytes) + " bytes, the manifest says " + std::to_string(*expected.size));
  } else if (hasher) {
    const std::string found = hasher->FinishHex();
    if (found != expected.sha256) {
      refuse(TrustCheck::PackageSha256, "SHA-256 " + (found.empty() ? std::string("not computed") : found) +
                                            ", the manifest says " + expected.sha256);
    }
  }
  return result;
}

}  // namespace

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
