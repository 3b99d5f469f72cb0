/*
 * Downloads one package over HTTP into a partial file with libcurl, resuming after cuts. Run
 * performs one request on the reused easy handle. Its Exchange carries the request's state into
 * libcurl's header, write and progress callbacks. At the end of the final head, Decide chooses
 * whether the body is appended, written from zero, kept in memory or refused, and Flush passes
 * buffered bytes to the file, the observer, the gate and the progress value. AdoptPartial, Begin,
 * FetchHeld and Complete drive Run through shared state (have_, total_, validator_, the range
 * flags), and KeepRecord keeps the record file in step with the current answer.
 */
#include "loader/update/resumable_transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

#include "loader/update/curl_rules.h"
#include "loader/update/partial_record.h"

namespace {

// OnWrite copies into a buffer of this size and Flush writes it only when full or at the end, so
// the file gets large writes instead of one per libcurl chunk.
constexpr size_t kWriteBufferBytes = 1024 * 1024;
// Pauses are slept in slices so that a stop is seen soon.
constexpr auto kPauseSlice = std::chrono::milliseconds(20);

CURL* Handle(void* curl) { return static_cast<CURL*>(curl); }

// Example: from 0, to 31 gives "0-31"; from 5000 with no end gives "5000-", the open form
// CURLOPT_RANGE takes.
std::string AskText(const RangeAsk& ask) {
  if (!ask.ranged) return {};
  return std::to_string(ask.from) + "-" + (ask.to ? std::to_string(*ask.to) : std::string());
}

// True for a head that another head follows within the same transfer, such as 100 Continue or 302
// with Location. A 304 or a 3xx without Location ends the transfer, so its head is the final one.
bool Followed(const ResponseHead& head) {
  // libcurl follows a redirect that names where to go; 1xx answers come before the real one.
  return (head.status >= 100 && head.status < 200) ||
         (head.status >= 300 && head.status < 400 && head.status != 304 && head.hasLocation);
}

}  // namespace

// One request and its answer, shared with libcurl's callbacks.
struct ResumableTransfer::Exchange {
  ResumableTransfer* owner = nullptr;
  RangeAsk ask;
  std::optional<uint64_t> expectedTotal;
  ArrivalGate* gate = nullptr;
  std::string* memory = nullptr;  // the body goes here instead of the file
  uint64_t memoryLimit = 0;

  ResponseHead head;
  // Set by the first Decide, so the header and write callbacks decide only once per request.
  bool decided = false;
  BodyDecision decision;
  plat::File file;
  std::unique_ptr<char[]> buffer;
  // Bytes in buffer not yet written; owner->have_ counts only flushed bytes.
  size_t used = 0;
  // Body bytes received by this request, whether they went to the file or to memory; used for the
  // report.
  uint64_t bodyBytes = 0;
  bool writeFailed = false;
  std::error_code writeError;
  bool overLimit = false;
  bool stopped = false;

  // Writes what is buffered to the file and tells everyone who follows it.
  bool Flush() {
    // Later calls write nothing after a failure, so writeError keeps the first error.
    if (writeFailed) return false;
    if (used == 0) return true;
    if (!file.Write(buffer.get(), used)) {
      writeFailed = true;
      writeError = plat::LastFileError();
      return false;
    }
    if (owner->observer_ != nullptr) owner->observer_->Written(buffer.get(), used);
    // have_ grows before the gate is told, so Arrived sees a count that includes these bytes.
    owner->have_ += used;
    used = 0;
    if (gate != nullptr) gate->Arrived(owner->have_);
    owner->SetProgress();
    return true;
  }

  // The answer's head is complete: decides what its body is and gets the file ready for it.
  bool Decide() {
    decided = true;
    decision = PlanBody(ask, head, expectedTotal);
    // A FromZero answer here is the whole package answering a small range; it is refused rather
    // than read into memory. Only an appended plan is accepted.
    if (memory != nullptr) {
      // Bytes for memory come only as the 206 asked for.
      if (decision.plan == BodyPlan::kFromZero) {
        decision = BodyDecision{BodyPlan::kRefuse, "the server sent the whole package"};
      }
      if (decision.plan == BodyPlan::kAppend) owner->confirmed_ = true;
      return decision.plan == BodyPlan::kAppend;
    }
    // StartOver, Retry and Refuse end up here; OnHeader then returns 0 and Run reads decision.plan
    // to choose the End.
    if (decision.plan != BodyPlan::kAppend && decision.plan != BodyPlan::kFromZero) return false;
    const std::optional<uint64_t> total = head.Total();
    const uint64_t options = owner->options_.maxBytes;
    // A declared length above the manifest's fails before any body byte is written.
    if (options != 0 && total && *total > options) {
      overLimit = true;
      return false;
    }
    // Truncating resets have_, and the observer and the gate restart, so their counts follow the
    // file.
    if (decision.plan == BodyPlan::kFromZero) {
      file = owner->partial_.Open(owner->platform_, plat::OpenMode::WriteTruncate);
      owner->have_ = 0;
      if (owner->observer_ != nullptr) owner->observer_->Restart();
      if (gate != nullptr) gate->Restarted();
    } else {
      file = owner->partial_.Open(owner->platform_, plat::OpenMode::Append);
    }
    if (!file.IsOpen()) {
      writeFailed = true;
      writeError = plat::LastFileError();
      return false;
    }
    // Appending is right only while the file holds exactly the bytes before this answer.
    if (decision.plan == BodyPlan::kAppend && file.Size() != static_cast<int64_t>(owner->have_)) {
      file.Close();
      decision = BodyDecision{BodyPlan::kStartOver, "the partial file changed under the transfer"};
      return false;
    }
    owner->confirmed_ = true;
    // An error page taken from zero gets no total and no record; without a total, SetProgress
    // leaves the progress value alone.
    const bool success = head.status >= 200 && head.status <= 299;
    owner->total_ = success ? total : std::nullopt;
    if (success) owner->KeepRecord(head);
    if (decision.plan == BodyPlan::kAppend) owner->rangesHonoured_ = true;
    owner->SetProgress();
    // Only file bodies need the buffer; memory bodies append straight to the string.
    buffer.reset(new char[kWriteBufferBytes]);
    return true;
  }

  static size_t OnHeader(char* data, size_t size, size_t count, void* userdata) {
    auto* x = static_cast<Exchange*>(userdata);
    const size_t bytes = size * count;
    std::string_view line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (!line.empty()) {
      AddHeaderLine(line, &x->head);
      return bytes;
    }
    // The end of a head: only the final answer's counts.
    if (x->head.status == 0 || Followed(x->head)) return bytes;
    // Returning fewer bytes than given makes libcurl abort the transfer.
    return x->Decide() ? bytes : 0;
  }

  static size_t OnWrite(char* data, size_t size, size_t count, void* userdata) {
    auto* x = static_cast<Exchange*>(userdata);
    const size_t bytes = size * count;
    // A body can arrive before OnHeader has decided; it is decided here then.
    if (!x->decided && !x->Decide()) return CURL_WRITEFUNC_ERROR;
    if (x->memory != nullptr) {
      // memoryLimit is the asked byte count, so a longer answer aborts.
      if (x->memory->size() + bytes > x->memoryLimit) return CURL_WRITEFUNC_ERROR;
      x->memory->append(data, bytes);
      x->bodyBytes += bytes;
      return count;
    }
    const uint64_t limit = x->owner->options_.maxBytes;
    // Example: maxBytes 1000, have_ 900, used 50 and a chunk of 100 give 1050, so the transfer
    // aborts.
    if (limit != 0 && x->owner->have_ + x->used + bytes > limit) {
      // Past the manifest's length: wrong whatever follows, and it stops an endless answer.
      x->overLimit = true;
      return CURL_WRITEFUNC_ERROR;
    }
    x->bodyBytes += bytes;
    size_t left = bytes;
    while (left > 0) {
      // A chunk longer than the buffer's free space is split, and each full buffer is flushed
      // before the next copy.
      const size_t n = std::min(left, kWriteBufferBytes - x->used);
      std::memcpy(x->buffer.get() + x->used, data, n);
      x->used += n;
      data += n;
      left -= n;
      if (x->used == kWriteBufferBytes && !x->Flush()) return CURL_WRITEFUNC_ERROR;
    }
    // The bar follows the bytes received, not only those written out in whole buffers.
    x->owner->SetProgress(x->used);
    return count;
  }

  static int OnProgress(void* userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* x = static_cast<Exchange*>(userdata);
    if (x->gate != nullptr && x->gate->Stopped()) {
      x->stopped = true;
      // A nonzero return makes libcurl abort with CURLE_ABORTED_BY_CALLBACK; stopped lets Run tell
      // this from a cut.
      return 1;
    }
    return 0;
  }
};

ResumableTransfer::ResumableTransfer(plat::IPlatform& platform, std::string url, RunPath partial, RunPath record,
                                 ResumableTransferOptions options, std::atomic<int32_t>* progress)
    : platform_(platform),
      url_(std::move(url)),
      address_(SafeAddress(url_)),
      partial_(std::move(partial)),
      record_(std::move(record)),
      options_(options),
      progress_(progress) {
  // The handle is made only after global init succeeds; otherwise curl_ stays null and Run reports
  // CURLE_FAILED_INIT.
  globalInit_ = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
  if (globalInit_) curl_ = curl_easy_init();
}

ResumableTransfer::~ResumableTransfer() {
  if (curl_ != nullptr) curl_easy_cleanup(Handle(curl_));
  if (globalInit_) curl_global_cleanup();
}

void ResumableTransfer::SetProgress(uint64_t buffered) {
  if (progress_ == nullptr || !total_ || *total_ == 0) return;
  // Example: have_ 250 and total 1000 give 2500, that is 25.00%. The min keeps the value at most
  // 10000.
  const uint64_t share = std::min<uint64_t>(have_ + buffered, *total_) * 10000 / *total_;
  progress_->store(static_cast<int32_t>(share), std::memory_order_release);
}

void ResumableTransfer::Fail(UpdateReason reason) {
  failed_ = true;
  failure_ = std::move(reason);
}

void ResumableTransfer::Discard() {
  partial_.Delete(platform_);
  record_.Delete(platform_);
  // Clearing it makes the next KeepRecord write the record anew.
  recordWritten_.clear();
}

void ResumableTransfer::KeepRecord(const ResponseHead& head) {
  validator_ = head.Validator();
  // A 206, or a 200 with Accept-Ranges: bytes, shows that the server serves ranges.
  const bool rangesAnnounced = head.status == 206 || head.acceptRanges == "bytes";
  resumable_ = !rangesBroken_ && rangesAnnounced && !validator_.empty() && total_.has_value();
  if (!resumable_) {
    // A record left from an earlier answer no longer fits, so it is removed and the next run
    // cannot continue a file it does not describe.
    if (!recordWritten_.empty()) record_.Delete(platform_);
    recordWritten_.clear();
    return;
  }
  const PartialRecord record{url_, validator_, *total_};
  const std::string text = FormatPartialRecord(record);
  // Answers to resumed requests repeat the same text; the file is not rewritten for them.
  if (text == recordWritten_) return;
  // A record that cannot be written only costs the next run its head start.
  recordWritten_ = WritePartialRecord(platform_, record_, record) ? text : std::string();
}

std::string ResumableTransfer::AdoptPartial() {
  uint64_t size = 0;
  const bool partialThere = partial_.Size(platform_, &size);
  const std::optional<PartialRecord> record = ReadPartialRecord(platform_, record_);
  // Existence is checked on its own so that an unreadable record can be told from a missing one.
  const bool recordThere = record_.Exists(platform_);
  if (!partialThere && !recordThere) return {};
  std::string refused;
  // The first failing check gives the reason. Example: a valid record beside a 0-byte file gives
  // "it is empty". A file exactly as long as the record is kept; Complete confirms it with its
  // last byte.
  if (!partialThere) refused = "a record without its partial file";
  else if (!record) refused = recordThere ? "its record is unreadable" : "it has no record";
  else if (record->address != url_) refused = "it is of another address";
  else if (options_.maxBytes != 0 && record->size != options_.maxBytes)
    refused = "the manifest gives the package " + std::to_string(options_.maxBytes) + " bytes, the record " +
              std::to_string(record->size);
  else if (size > record->size) refused = "it is longer than the package";
  else if (size == 0) refused = "it is empty";
  if (!refused.empty()) {
    Discard();
    return "partial file " + partial_.Text() + " removed: " + refused;
  }
  have_ = size;
  total_ = record->size;
  validator_ = record->validator;
  resumable_ = true;
  // A record is only written for a server that honoured ranges; the next answer under If-Range
  // tells whether it still does for this package.
  rangesHonoured_ = true;
  // Matches the text on disk, so KeepRecord leaves an unchanged record alone.
  recordWritten_ = FormatPartialRecord(*record);
  SetProgress();
  return "continuing " + partial_.Text() + " at " + std::to_string(size) + " of " + std::to_string(record->size) +
         " bytes (validator " + validator_ + ")";
}

ResumableTransfer::End ResumableTransfer::Run(const RangeAsk& ask, ArrivalGate* gate, std::string* memory,
                                          uint64_t memoryLimit) {
  const auto started = std::chrono::steady_clock::now();
  TransferReport report;
  report.address = address_;
  report.range = AskText(ask);

  Exchange x;
  x.owner = this;
  x.ask = ask;
  // The length known from an earlier answer or the record, else the manifest's, else none.
  x.expectedTotal = total_ ? total_ : (options_.maxBytes != 0 ? std::optional<uint64_t>(options_.maxBytes) : std::nullopt);
  x.gate = gate;
  x.memory = memory;
  x.memoryLimit = memoryLimit;

  CURLcode result = CURLE_FAILED_INIT;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  curl_slist* headers = nullptr;
  CURL* curl = Handle(curl_);
  if (curl != nullptr) {
    // Reset clears the previous request's options while keeping the handle's open connections.
    curl_easy_reset(curl);
    ApplyTransferRules(curl, platform_, options_.stallSeconds, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
    if (ask.ranged) curl_easy_setopt(curl, CURLOPT_RANGE, report.range.c_str());
    if (!ask.ifRange.empty()) {
      headers = curl_slist_append(headers, ("If-Range: " + ask.ifRange).c_str());
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    }
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Exchange::OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &x);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Exchange::OnWrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &x);
    // Turns on the transfer-info callback, which checks the gate for a stop.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Exchange::OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &x);
    result = curl_easy_perform(curl);
  }
  // Whatever arrived goes into the file, also after a cut.
  if (x.file.IsOpen()) {
    x.Flush();
    if (!x.file.Close() && !x.writeFailed) {
      x.writeFailed = true;
      x.writeError = plat::LastFileError();
    }
  }
  CurlOutcome outcome;
  if (curl != nullptr) {
    outcome = ReadOutcome(curl, result, errorBuffer);
  } else {
    outcome.result = result;
    outcome.errorText = curl_easy_strerror(result);
  }
  if (headers != nullptr) curl_slist_free_all(headers);

  // The decided head's status; without one, libcurl's last status.
  report.httpStatus = x.decided ? x.head.status : outcome.httpStatus;
  report.bytes = x.bodyBytes;
  if (outcome.redirects > 0 && !outcome.effectiveUrl.empty()) report.finalAddress = SafeAddress(outcome.effectiveUrl);

  End end = End::kFailed;
  const bool bodyTaken = x.decided && (x.decision.plan == BodyPlan::kAppend ||
                                       (memory == nullptr && x.decision.plan == BodyPlan::kFromZero));
  // The first matching case wins. A write failure is reported as such even when libcurl also
  // reports the aborted write.
  if (!x.decided) {
    // No answer at all (no connection, a refused redirect, no head): nothing to resume.
    report.reason = result == CURLE_OK ? UpdateReason(UpdateCause::kTransferFailed, address_, "no answer came")
                                       : TransferFailure(outcome, address_);
  } else if (!bodyTaken) {
    const std::string answer = "HTTP " + std::to_string(x.head.status) + ": " + x.decision.why;
    report.reason = UpdateReason(UpdateCause::kRangeMismatch, address_, answer);
    switch (x.decision.plan) {
      case BodyPlan::kStartOver: end = End::kStartOver; break;
      case BodyPlan::kRetry: end = End::kRetry; break;
      default: end = End::kRefused; break;
    }
  } else if (x.writeFailed) {
    report.reason = UpdateReason(UpdateCause::kFileWrite, partial_.Text(), {}, x.writeError);
  } else if (x.overLimit) {
    overLimit_ = true;
    report.reason = UpdateReason(UpdateCause::kPackageMismatch, address_,
                                 "longer than the " + std::to_string(options_.maxBytes) +
                                     " bytes the manifest gives");
  } else if (x.stopped) {
    report.reason = UpdateReason(UpdateCause::kAbandoned, address_, "stopped: the unpacking gave up");
    end = End::kStopped;
  } else if (result != CURLE_OK) {
    report.reason = TransferFailure(outcome, address_);
    end = End::kCut;
  } else if (memory != nullptr) {
    // ask.to is always set by FetchHeld; the answer is complete only with exactly to - from + 1
    // bytes.
    end = memory->size() == *ask.to - ask.from + 1 ? End::kComplete : End::kCut;
    if (end == End::kCut) report.reason = UpdateReason(UpdateCause::kTransferFailed, address_, "the answer ended early");
  } else {
    // A bounded request is complete with its bytes; any other with the whole package.
    std::optional<uint64_t> want = x.decision.plan == BodyPlan::kAppend && ask.to ? std::optional<uint64_t>(*ask.to + 1)
                                                                                   : x.head.Total();
    // A non-2xx answer written from zero is an error page; its Content-Length is what completes
    // it.
    if (!(x.head.status >= 200 && x.head.status <= 299) && x.decision.plan == BodyPlan::kFromZero) {
      want = x.head.contentLength;
    }
    // With no known length, an answer that ended without error counts as complete.
    if (want && have_ < *want) {
      report.reason = UpdateReason(UpdateCause::kTransferFailed, address_,
                                   "the answer ended after " + std::to_string(have_) + " of " +
                                       std::to_string(*want) + " bytes");
      end = End::kCut;
    } else {
      end = End::kComplete;
    }
  }
  // Only answers whose body went into the file become bodyReport_; memory fetches do not replace
  // it.
  if (bodyTaken && memory == nullptr) bodyReport_ = report;
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (bodyTaken && memory == nullptr) bodyReport_.seconds = report.seconds;
  reports_.push_back(report);
  return end;
}

void ResumableTransfer::Begin(uint64_t count) {
  // Only for an empty file in a fresh state; an adopted partial file skips it.
  if (have_ != 0 || failed_ || done_ || count == 0) return;
  RangeAsk ask;
  ask.from = 0;
  ask.to = count - 1;
  ask.ranged = true;
  const End end = Run(ask, nullptr, nullptr, 0);
  // have_ was 0, so rangesHonoured_ can only have been set by this Run's append.
  const BodyPlan taken = rangesHonoured_ ? BodyPlan::kAppend : BodyPlan::kFromZero;
  switch (end) {
    case End::kComplete:
      // The head asked for, or the whole package (or an error page) in one answer.
      if (taken == BodyPlan::kFromZero) done_ = true;
      break;
    case End::kCut:
      pendingCut_ = true;
      lastCut_ = reports_.back().reason;
      break;
    case End::kStartOver:
      // Complete then asks for the whole package without a range.
      rangesBroken_ = true;
      ++startOvers_;
      break;
    default:
      Fail(reports_.back().reason);
      break;
  }
  // Without a validator the head cannot be continued safely: the whole package comes anew.
  if (end == End::kComplete && taken == BodyPlan::kAppend && !resumable_) rangesBroken_ = true;
}

bool ResumableTransfer::FetchHeld(uint64_t from, uint64_t to, std::string* bytes, std::string* why) {
  bytes->clear();
  // Without a validator, the If-Range could not make a changed package come whole.
  if (failed_ || !resumable_ || to < from) {
    *why = "the server's answers cannot be continued";
    return false;
  }
  RangeAsk ask;
  ask.from = from;
  ask.to = to;
  ask.ranged = true;
  // When the package changed, the server sends a 200, which Decide refuses for memory.
  ask.ifRange = validator_;
  const End end = Run(ask, nullptr, bytes, to - from + 1);
  if (end == End::kComplete) return true;
  const UpdateReason& r = reports_.back().reason;
  *why = r.detail().empty() ? UpdateCauseMessage(r.cause()) : r.detail();
  bytes->clear();
  return false;
}

void ResumableTransfer::Pause(int resume, ArrivalGate* gate) {
  // Example: firstPause 1000 ms waits 1 s before the first resume, 2 s before the second and 4 s
  // before the third; the shift stops at 16.
  const auto pause = options_.firstPause * (1 << std::min(resume, 16));
  const auto until = std::chrono::steady_clock::now() + pause;
  while (std::chrono::steady_clock::now() < until) {
    if (gate != nullptr && gate->Stopped()) return;
    // Slices of at most 20 ms, the last one shorter, so a stop ends the pause soon.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kPauseSlice, until - std::chrono::steady_clock::now()));
  }
}

bool ResumableTransfer::Complete(ArrivalGate* gate) {
  while (!done_ && !failed_) {
    if (total_ && have_ == *total_ && have_ != 0 && !pendingCut_) {
      // A whole package left by an earlier run is taken once the server confirms it still
      // serves that package (its last byte, under If-Range).
      std::string last;
      std::string why;
      // confirmed_ is set when an answer of this run was already taken; otherwise a one-byte
      // If-Range fetch checks the package.
      if (confirmed_ || FetchHeld(have_ - 1, have_ - 1, &last, &why)) {
        done_ = true;
        break;
      }
      // The package changed or cannot be confirmed: the kept file is dropped and the loop fetches
      // from zero, telling the gate and the observer.
      Discard();
      have_ = 0;
      total_.reset();
      resumable_ = false;
      if (gate != nullptr) gate->Restarted();
      if (observer_ != nullptr) observer_->Restart();
      continue;
    }
    if (pendingCut_) {
      // Example: maxResumes 3 fails on the fourth cut, with the last cut's reason and the count.
      if (resumes_ >= options_.maxResumes) {
        UpdateReason why = lastCut_;
        why.AddDetail("cut " + std::to_string(resumes_ + 1) + " times at " + std::to_string(have_) + " bytes");
        Fail(std::move(why));
        // The next run continues where this one stopped, when the server lets it.
        keptForLater_ = resumable_ && !recordWritten_.empty() && have_ > 0;
        break;
      }
      // The pause grows with resumes_ before it is counted.
      Pause(resumes_, gate);
      ++resumes_;
      pendingCut_ = false;
      if (gate != nullptr && gate->Stopped()) {
        Fail(UpdateReason(UpdateCause::kAbandoned, address_, "stopped: the unpacking gave up"));
        break;
      }
    }
    RangeAsk ask;
    // Otherwise the request is unranged, and Decide takes its body from zero.
    if (have_ > 0 && resumable_ && !rangesBroken_) {
      ask.from = have_;
      ask.ranged = true;
      ask.ifRange = validator_;
    }
    const End end = Run(ask, gate, nullptr, 0);
    switch (end) {
      case End::kComplete:
        done_ = true;
        break;
      case End::kCut:
      // A retry counts as a cut, so it uses up resumes and pauses too.
      case End::kRetry:
        pendingCut_ = true;
        lastCut_ = reports_.back().reason;
        break;
      case End::kStartOver:
        // Once: a server whose ranges cannot be trusted sends the whole package or nothing.
        if (++startOvers_ > 1) {
          Fail(reports_.back().reason);
        } else {
          rangesBroken_ = true;
        }
        break;
      case End::kRefused:
      case End::kFailed:
      case End::kStopped:
        Fail(reports_.back().reason);
        break;
    }
  }
  // A success leaves the file for the caller; a failure kept for later keeps the file and the
  // record.
  if (failed_ && !keptForLater_) Discard();
  return done_ && !failed_;
}
