// The package's way from the update server into the partial file ("vesk.7z.part" in the
// download folder), one libcurl easy handle for all its requests (so they share a connection).
//
//   ResumableTransfer t(platform, url, partial, record, options, &progress);
//   t.AdoptPartial();          // continue what an earlier run left for this address, or remove it
//   t.Begin(32);               // the package's first 32 bytes with a range request; a server that
//                              // answers with the whole package (200, an error page) is simply
//                              // downloading it now
//   t.FetchHeld(from, to, &b); // more bytes into memory (the 7z end header), nothing to the file
//   t.Complete(&gate);         // the rest, resuming after cuts; on another thread while the
//                              // package is unpacked from the partial file
//
// Ranges and resumption are used only when the server honours ranges (a 206 that fits, or a 200
// with "Accept-Ranges: bytes") and names a validator for the package (a strong ETag, else its
// Last-Modified date), which goes back as If-Range: a changed package then comes whole (a 200)
// and the partial file starts over. A transfer cut after its answer began is resumed from the
// last byte written, up to options.maxResumes times, pausing options.firstPause, then twice as
// long before each further resume. Whatever does not fit (another length, a Content-Range for
// other bytes, a validator that changed, a 416) is never appended: the transfer starts over from
// zero, once; a 206 to a request without a range fails it.
//
// While the answer is resumable the record beside the partial file (partial_record.h) names the
// address, validator and length, so that a run that ends with a cut transfer (or is killed)
// leaves a partial file the next run continues.
//
// Threads: one thread at a time (the worker, then the transfer thread for Complete, then the
// worker again after joining it). The progress value is written from whichever runs: the bytes
// received (those an earlier run left in the file included) over the package's length, in 1/10000.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/update_reason.h"
#include "loader/update/download_client.h"
#include "loader/update/http_range.h"
#include "loader/update/run_path.h"
#include "loader/update/streamed_source.h"
#include "platform/platform.h"

struct ResumableTransferOptions {
  long stallSeconds = kDownloadStallSeconds;
  // Before the first resume; each further one waits twice as long as the one before.
  std::chrono::milliseconds firstPause{1000};
  int maxResumes = 3;
  // The package's length as the manifest gives it; 0: not given. An answer that would make the
  // file longer fails the transfer at once.
  uint64_t maxBytes = 0;
};

// Sees every byte that goes into the partial file, in file order (a digest of the package).
// Called on the thread that runs the transfer.
class PartialObserver {
 public:
  virtual ~PartialObserver() = default;
  // The partial file starts over empty.
  virtual void Restart() = 0;
  // The next bytes of the file were written.
  virtual void Written(const char* data, size_t size) = 0;
};

class ResumableTransfer {
 public:
  ResumableTransfer(plat::IPlatform& platform, std::string url, RunPath partial, RunPath record,
                  ResumableTransferOptions options, std::atomic<int32_t>* progress);
  ~ResumableTransfer();
  ResumableTransfer(const ResumableTransfer&) = delete;
  ResumableTransfer& operator=(const ResumableTransfer&) = delete;

  // Continues the partial file an earlier run left when its record names this address, a
  // validator, a length that the manifest's (options.maxBytes, when given) agrees with and that
  // the file does not exceed; otherwise removes the file and the record. Returns a line for the
  // update log saying what was found and done; "" when there was nothing.
  std::string AdoptPartial();

  // When the partial file is empty: asks for its first count bytes. Afterwards Have() == count
  // when the server sent exactly those (RangesHonoured()); or the answer was the whole package
  // and is in the file (Done()), or was cut (Complete resumes it), or failed (Failed()).
  void Begin(uint64_t count);

  // Fetches bytes [from, to] of the same package into *bytes (nothing goes to the file). False,
  // with *why, when the answer is not a 206 with exactly these bytes of this package.
  bool FetchHeld(uint64_t from, uint64_t to, std::string* bytes, std::string* why);

  // Brings the partial file to the whole package. gate (may be null) is told of every byte
  // written, of a start over and of the end; its Stop() ends the transfer (and the pauses).
  bool Complete(ArrivalGate* gate);

  uint64_t Have() const { return have_; }
  std::optional<uint64_t> Total() const { return total_; }
  bool Done() const { return done_; }
  bool Failed() const { return failed_; }
  // Ranges can continue this package: a validator, a known length, ranges honoured.
  bool Resumable() const { return resumable_; }
  bool RangesHonoured() const { return rangesHonoured_; }
  const std::string& Validator() const { return validator_; }
  // Why the transfer failed (the last answer's address with libcurl's words, the file with the
  // OS error, the answer that could not be used); empty unless Failed().
  const UpdateReason& Failure() const { return failure_; }
  // The transfer failed by a cut after its resumes and its partial file and record are kept for
  // the next run.
  bool KeptForLater() const { return keptForLater_; }
  // One report per request, in order (for the update log).
  const std::vector<TransferReport>& Reports() const { return reports_; }
  // The report of the last answer whose body went into the file (its status names an error
  // page for the checks that follow); empty when none did.
  const TransferReport& BodyReport() const { return bodyReport_; }
  // Resumes done in this run.
  int Resumes() const { return resumes_; }
  // The failure was an answer longer than options.maxBytes (stopped as soon as that showed).
  bool OverLimit() const { return overLimit_; }

  void SetObserver(PartialObserver* observer) { observer_ = observer; }
  // Removes the partial file and its record (after a failure that is not a cut, or a success).
  void Discard();

 private:
  enum class End { kComplete, kCut, kStartOver, kRetry, kRefused, kFailed, kStopped };
  struct Exchange;

  End Run(const RangeAsk& ask, ArrivalGate* gate, std::string* memory, uint64_t memoryLimit);
  void Fail(UpdateReason reason);
  void Pause(int resume, ArrivalGate* gate);
  // The bytes in the file and `buffered` more over the package's length.
  void SetProgress(uint64_t buffered = 0);
  void KeepRecord(const ResponseHead& head);

  plat::IPlatform& platform_;
  std::string url_;
  std::string address_;  // SafeAddress(url_)
  RunPath partial_;
  RunPath record_;
  ResumableTransferOptions options_;
  std::atomic<int32_t>* progress_;
  PartialObserver* observer_ = nullptr;
  void* curl_ = nullptr;  // CURL*
  bool globalInit_ = false;

  uint64_t have_ = 0;
  std::optional<uint64_t> total_;
  std::string validator_;
  bool resumable_ = false;
  bool rangesHonoured_ = false;
  bool rangesBroken_ = false;  // ask for the whole package: ranges gave something unusable
  bool done_ = false;
  bool failed_ = false;
  bool pendingCut_ = false;
  bool keptForLater_ = false;
  bool overLimit_ = false;
  bool confirmed_ = false;  // an answer of this run showed the server serves this package
  int resumes_ = 0;
  int startOvers_ = 0;
  std::string recordWritten_;  // the record's text on disk, "" when none
  UpdateReason failure_;
  UpdateReason lastCut_;
  std::vector<TransferReport> reports_;
  TransferReport bodyReport_;
};
