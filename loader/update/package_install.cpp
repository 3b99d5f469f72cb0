#include "loader/update/package_install.h"

#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "common/update_status.h"
#include "loader/update/archive_reader.h"
#include "loader/update/background_sha256.h"
#include "loader/update/package_download.h"
#include "loader/update/package_archive.h"
#include "loader/update/version_manifest.h"

namespace {

// The 7z start header: signature, version, its CRC, and where the end header lies.
constexpr uint64_t kStartHeaderBytes = 32;
// An end header larger than this is not fetched into memory (the package is then downloaded
// first): a package of thousands of files has a header of a few hundred KiB.
constexpr uint64_t kMaxEndHeaderBytes = 64ull << 20;
// What is fetched from the end of the package at least, for the end header.
constexpr uint64_t kEndTailBytes = 64ull << 10;
// What the header pass may fetch beyond the end header (the packed header an encoded end header
// points to): requests and bytes.
constexpr int kMaxHeaderFetches = 8;
constexpr uint64_t kMaxHeaderFetchBytes = 32ull << 20;
constexpr uint64_t kHeaderFetchPiece = 4ull << 20;

uint64_t LittleEndian64(const unsigned char* p) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

// Where the end header lies, from the start header; false when the bytes are no 7z start.
bool ReadStartHeader(const std::string& bytes, uint64_t* headerOffset, uint64_t* headerSize) {
  static const unsigned char kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
  if (bytes.size() < kStartHeaderBytes) return false;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  if (!std::equal(kSignature, kSignature + 6, b) || b[6] != 0) return false;
  *headerOffset = LittleEndian64(b + 12);
  *headerSize = LittleEndian64(b + 20);
  return true;
}

// The package's head and end as the header pass reads them: held ranges, and what else the
// reader asks for fetched with range requests within a budget. Worker thread, before the body.
class HeaderSource : public ArchiveSource {
 public:
  HeaderSource(ResumableTransfer& transfer, uint64_t total, std::vector<HeldRange>* held)
      : transfer_(transfer), total_(total), held_(*held) {}

  int64_t Size() override { return static_cast<int64_t>(total_); }

  int64_t ReadAt(int64_t offset, void* buffer, size_t size) override {
    const auto at = static_cast<uint64_t>(offset);
    if (offset < 0 || at >= total_) return 0;
    const HeldRange* range = Find(at);
    if (range == nullptr) range = Fetch(at);
    if (range == nullptr) return -1;
    const size_t n = std::min<uint64_t>(size, range->offset + range->bytes.size() - at);
    std::copy_n(range->bytes.data() + (at - range->offset), n, static_cast<char*>(buffer));
    return static_cast<int64_t>(n);
  }

  std::string ErrorText() const override { return error_; }

 private:
  const HeldRange* Find(uint64_t at) const {
    for (const HeldRange& r : held_) {
      if (at >= r.offset && at < r.offset + r.bytes.size()) return &r;
    }
    return nullptr;
  }

  const HeldRange* Fetch(uint64_t at) {
    uint64_t to = std::min(total_ - 1, at + kHeaderFetchPiece - 1);
    for (const HeldRange& r : held_) {
      if (r.offset > at) to = std::min(to, r.offset - 1);
    }
    if (fetches_ >= kMaxHeaderFetches || fetched_ + (to - at + 1) > kMaxHeaderFetchBytes) {
      error_ = "the header needs more of the package than is fetched ahead";
      return nullptr;
    }
    ++fetches_;
    fetched_ += to - at + 1;
    HeldRange range{at, {}};
    std::string why;
    if (!transfer_.FetchHeld(at, to, &range.bytes, &why)) {
      error_ = "bytes " + std::to_string(at) + "-" + std::to_string(to) + ": " + why;
      return nullptr;
    }
    held_.push_back(std::move(range));
    return &held_.back();
  }

  ResumableTransfer& transfer_;
  uint64_t total_;
  std::vector<HeldRange>& held_;
  int fetches_ = 0;
  uint64_t fetched_ = 0;
  std::string error_;
};

// Gets everything the unpacking needs before the body: the start header (from the partial
// file), the end header and what it points to. False, with *why, when the package cannot be
// unpacked while it downloads.
bool PrepareStreaming(plat::IPlatform& platform, ResumableTransfer& transfer, const RunPath& partial,
                      std::vector<HeldRange>* held, std::string* why) {
  if (transfer.Failed()) return false;
  if (transfer.Done()) {
    // An error page is a whole answer too; the log must not call it the package.
    const std::vector<TransferReport>& answers = transfer.Reports();
    if (!answers.empty() && answers.back().ErrorStatus()) {
      *why = "the server answered HTTP " + std::to_string(answers.back().httpStatus) + " for the first bytes";
    } else {
      *why = "the server sent the whole package for its first bytes";
    }
    return false;
  }
  if (!transfer.RangesHonoured() || !transfer.Resumable()) {
    *why = transfer.Validator().empty() ? "the server names no validator (ETag, Last-Modified) for the package"
                                        : "the server does not honour ranges for the package";
    return false;
  }
  const uint64_t total = *transfer.Total();
  if (total < kMinPackageBytes) {
    *why = "the package is only " + std::to_string(total) + " bytes long";
    return false;
  }
  std::string start(kStartHeaderBytes, '\0');
  plat::File file = partial.Open(platform, plat::OpenMode::Read);
  if (transfer.Have() < kStartHeaderBytes || !file.IsOpen() ||
      file.Read(start.data(), start.size()) != static_cast<int64_t>(start.size())) {
    *why = "the start of the package cannot be read back";
    return false;
  }
  uint64_t headerOffset = 0;
  uint64_t headerSize = 0;
  if (!ReadStartHeader(start, &headerOffset, &headerSize)) {
    *why = "the package does not start like a 7z archive";
    return false;
  }
  if (headerSize == 0 || headerSize > kMaxEndHeaderBytes || headerOffset > total ||
      kStartHeaderBytes + headerOffset + headerSize != total) {
    *why = "the 7z end header does not end the package";
    return false;
  }
  held->push_back(HeldRange{0, start});
  // An encoded end header points to the packed header just before it: a tail of the package
  // large enough for both usually saves a request.
  const uint64_t tail = std::min(total - kStartHeaderBytes, std::max(headerSize, kEndTailBytes));
  HeldRange end{total - tail, {}};
  std::string fetchWhy;
  if (!transfer.FetchHeld(end.offset, total - 1, &end.bytes, &fetchWhy)) {
    *why = "the end header did not come: " + fetchWhy;
    return false;
  }
  held->push_back(std::move(end));
  // Reading the header once here fetches whatever else it points to, before the body starts.
  plat::ThreadLocaleScope utf8(plat::ThreadLocaleScope::Kind::kUtf8Text);
  HeaderSource source(transfer, total, held);
  SevenZipReader reader(source);
  if (!reader.Open()) {
    *why = "the end header does not read: " + reader.ErrorText();
    return false;
  }
  archive_entry* entry = nullptr;
  for (;;) {
    const int r = reader.Next(&entry);
    if (r == 0) break;
    if (r < 0) {
      *why = "the end header does not read: " + reader.ErrorText();
      return false;
    }
  }
  return true;
}

// The package's SHA-256 over every byte of the partial file, in file order: fed from the
// transfer's writes, started anew when the file starts over.
class PackageDigest : public PartialObserver {
 public:
  explicit PackageDigest(bool wanted) {
    if (wanted) hasher_ = std::make_unique<BackgroundSha256>();
  }
  void Restart() override {
    if (hasher_) hasher_ = std::make_unique<BackgroundSha256>();
  }
  void Written(const char* data, size_t size) override {
    if (hasher_) hasher_->Feed(data, size);
  }
  // The bytes an earlier run left in the partial file. False on a read error.
  bool FeedExisting(plat::IPlatform& platform, const RunPath& partial) {
    if (!hasher_) return true;
    plat::File file = partial.Open(platform, plat::OpenMode::Read);
    return file.IsOpen() && hasher_->FeedFile(file);
  }
  BackgroundSha256* Hasher() { return hasher_.get(); }

 private:
  std::unique_ptr<BackgroundSha256> hasher_;
};

class LogWriter {
 public:
  LogWriter(RunLog& log, const ResumableTransfer& transfer) : log_(log), transfer_(transfer) {}
  // Writes the reports of requests made since the last call.
  void Transfers() {
    const auto& reports = transfer_.Reports();
    for (; logged_ < reports.size(); ++logged_) log_.Transfer(reports[logged_]);
  }

 private:
  RunLog& log_;
  const ResumableTransfer& transfer_;
  size_t logged_ = 0;
};

PackageOutcome Failure(int32_t status, UpdateReason reason, UpdateStep step) {
  PackageOutcome outcome;
  outcome.status = status;
  outcome.reason = std::move(reason.At(step));
  return outcome;
}

// The package's bytes against the manifest's size and SHA-256; UPDATE_OK when they pass.
PackageOutcome Judge(const PackageJob& job, const ResumableTransfer& transfer, PackageDigest& digest) {
  PackageOutcome outcome;
  UpdateReason why;
  outcome.failed = JudgePackage(job.expected, transfer.Have(), transfer.OverLimit(), digest.Hasher(),
                                SafeAddress(job.url), &why);
  if (outcome.failed != TrustCheck::None) {
    outcome.status = UPDATE_ERR_PACKAGE;
    outcome.reason = std::move(why.At(UpdateStep::kPackage));
  }
  return outcome;
}

// A transfer that failed: the size check names a package that went past the manifest's length.
PackageOutcome TransferFailure(const PackageJob& job, const ResumableTransfer& transfer, PackageDigest& digest) {
  if (transfer.OverLimit()) return Judge(job, transfer, digest);
  return Failure(UPDATE_ERR_PACKAGE, transfer.Failure(), UpdateStep::kPackage);
}

// The checks of the staged package and the commit.
PackageOutcome Finish(plat::IPlatform& platform, const PackageJob& job, StagedPackage& staged, RunLog& log,
                      PackageOutcome outcome) {
  {
    // 0 means missing or unusable, never a version (a target of 0 can come from an accepted test
    // offer whose manifest names no test version): such a package is never moved into place.
    uint32_t code = 0;
    UpdateReason why;
    if (!staged.ManifestTemp().empty()) code = ParseVersionManifest(platform, staged.ManifestTemp(), nullptr, &why);
    log.Line("verification", "version.xml says " + std::to_string(code) + ", expected " + std::to_string(job.version));
    if (code == 0 || code != job.version) {
      const std::string detail = staged.ManifestTemp().empty() ? std::string("the package holds no version.xml")
                                 : code == 0 ? "it is unusable: " + why.Text()
                                             : "it says " + std::to_string(code) + ", expected " + std::to_string(job.version);
      PackageOutcome failed = Failure(UPDATE_ERR_INSTALL,
                                      UpdateReason(UpdateCause::kVersionMismatch, job.installedManifest.Text(), detail),
                                      UpdateStep::kVerification);
      failed.streamed = outcome.streamed;
      failed.unpack = std::move(outcome.unpack);
      return failed;
    }
  }
  UpdateReason why;
  if (!staged.Commit(&why)) {
    PackageOutcome failed = Failure(UPDATE_ERR_INSTALL, std::move(why), UpdateStep::kUnpacking);
    failed.streamed = outcome.streamed;
    failed.unpack = std::move(outcome.unpack);
    return failed;
  }
  outcome.status = UPDATE_OK;
  return outcome;
}

}  // namespace

RunPath PartialPath(const RunPath& archive) { return archive.Plus(".part"); }
RunPath PartialRecordPath(const RunPath& archive) { return archive.Plus(".part.info"); }

PackageOutcome InstallPackage(plat::IPlatform& platform, const PackageJob& job, RunLog& log) {
  const RunPath partial = PartialPath(job.archive);
  const RunPath record = PartialRecordPath(job.archive);
  job.archive.Delete(platform);

  ResumableTransferOptions options = job.options;
  options.maxBytes = job.expected.size.value_or(0);
  ResumableTransfer transfer(platform, job.url, partial, record, options, job.packageProgress);
  PackageDigest digest(!job.expected.sha256.empty());
  transfer.SetObserver(&digest);
  LogWriter logged(log, transfer);
  const std::string found = transfer.AdoptPartial();
  if (!found.empty()) log.Line("partial package", found);
  // A failed read leaves a digest that cannot match: the package is then refused and removed.
  if (transfer.Have() > 0 && !digest.FeedExisting(platform, partial)) {
    log.Line("partial package", "cannot read " + partial.Text() + " back for its SHA-256");
  }
  transfer.Begin(kStartHeaderBytes);
  std::vector<HeldRange> held;
  std::string plainWhy;
  bool streaming = PrepareStreaming(platform, transfer, partial, &held, &plainWhy);
  logged.Transfers();

  PackageOutcome outcome;
  StagedPackage staged(platform, job.installDir);
  bool unpacked = false;
  if (streaming) {
    log.Line("package order", "unpacking while downloading");
    ArrivalGate gate;
    gate.Arrived(transfer.Have());
    // Read before the transfer's thread starts: until it is joined the transfer is that thread's.
    const uint64_t total = *transfer.Total();
    std::thread body;
    try {
      body = std::thread([&] { gate.Finished(transfer.Complete(&gate)); });
    } catch (const std::system_error&) {
      streaming = false;
      plainWhy = "no thread for the transfer";
    }
    if (streaming) {
      outcome.streamed = true;
      StreamedSource source(gate, partial.Open(platform, plat::OpenMode::Read), total, std::move(held));
      unpacked = StagePackage(platform, source, partial.Text(), job.installDir, job.extractProgress, &outcome.unpack,
                              &staged);
      // A package that started over on the server goes on downloading and is unpacked again
      // below; one the manifest gives a SHA-256 for is fetched to its end, to be judged.
      if (!unpacked && !gate.WasRestarted() && job.expected.sha256.empty()) gate.Stop();
      body.join();
      logged.Transfers();
      const bool stoppedByUs = !unpacked && transfer.Failed() && transfer.Failure().cause() == UpdateCause::kAbandoned;
      if (transfer.Failed() && !stoppedByUs) {
        if (job.packageProgress != nullptr) job.packageProgress->store(10000, std::memory_order_release);
        log.Unpacking(outcome.unpack);
        staged.Discard();
        PackageOutcome failed = TransferFailure(job, transfer, digest);
        failed.streamed = true;
        failed.unpack = std::move(outcome.unpack);
        return failed;
      }
      if (transfer.Done() && !gate.WasRestarted()) {
        PackageOutcome judged = Judge(job, transfer, digest);
        if (judged.status != UPDATE_OK) {
          if (job.packageProgress != nullptr) job.packageProgress->store(10000, std::memory_order_release);
          log.Unpacking(outcome.unpack);
          staged.Discard();
          transfer.Discard();
          judged.streamed = true;
          judged.unpack = std::move(outcome.unpack);
          return judged;
        }
      }
      if (gate.WasRestarted() && transfer.Done()) {
        // What was unpacked came (partly) from the package before it changed.
        staged.Discard();
        outcome.unpack = ExtractReport{};
        log.Line("package order", "the package started over on the server: unpacking it again from the file");
        streaming = false;
        plainWhy.clear();
      } else if (!unpacked) {
        log.Unpacking(outcome.unpack);
        transfer.Discard();
        PackageOutcome failed = Failure(UPDATE_ERR_INSTALL, outcome.unpack.reason, UpdateStep::kUnpacking);
        failed.streamed = true;
        failed.unpack = std::move(outcome.unpack);
        return failed;
      }
    }
  }
  if (!streaming) {
    if (!plainWhy.empty()) log.Line("package order", "download, then unpack (" + plainWhy + ")");
    transfer.Complete(nullptr);
    logged.Transfers();
    if (job.packageProgress != nullptr) job.packageProgress->store(10000, std::memory_order_release);
    if (transfer.Failed()) return TransferFailure(job, transfer, digest);
    // Held to the manifest before anything of it is unpacked.
    if (PackageOutcome judged = Judge(job, transfer, digest); judged.status != UPDATE_OK) {
      transfer.Discard();
      return judged;
    }
    // The whole package: it becomes the archive, and a later run has nothing to continue.
    if (!partial.MoveTo(platform, job.archive)) {
      UpdateReason why(UpdateCause::kFileCreate, job.archive.Text(), "cannot rename " + partial.Text(),
                       plat::LastFileError());
      transfer.Discard();
      return Failure(UPDATE_ERR_PACKAGE, std::move(why), UpdateStep::kPackage);
    }
    record.Delete(platform);
    uint64_t size = 0;
    if (!job.archive.Size(platform, &size)) size = 0;
    if (size < kMinPackageBytes) {
      job.archive.Delete(platform);
      UpdateReason small(UpdateCause::kPackageTooSmall, transfer.BodyReport().address,
                         std::to_string(size) + " bytes, below the " + std::to_string(kMinPackageBytes) +
                             "-byte minimum");
      return Failure(UPDATE_ERR_PACKAGE, ReasonFromAnswer(transfer.BodyReport(), std::move(small)),
                     UpdateStep::kPackage);
    }
    plat::File file = job.archive.Open(platform, plat::OpenMode::Read);
    if (!file.IsOpen()) {
      outcome.unpack.reason = UpdateReason(UpdateCause::kArchiveUnreadable, job.archive.Text(), {},
                                           plat::LastFileError());
    } else {
      FileArchiveSource source(std::move(file));
      unpacked = StagePackage(platform, source, job.archive.Text(), job.installDir, job.extractProgress,
                              &outcome.unpack, &staged);
    }
    if (!unpacked) {
      log.Unpacking(outcome.unpack);
      job.archive.Delete(platform);
      return Failure(UPDATE_ERR_INSTALL, ReasonFromAnswer(transfer.BodyReport(), outcome.unpack.reason),
                     UpdateStep::kUnpacking);
    }
  }
  if (job.packageProgress != nullptr) job.packageProgress->store(10000, std::memory_order_release);
  log.Unpacking(outcome.unpack);
  // The package is in: nothing of it is needed beyond the staged files.
  job.archive.Delete(platform);
  transfer.Discard();
  return Finish(platform, job, staged, log, std::move(outcome));
}
