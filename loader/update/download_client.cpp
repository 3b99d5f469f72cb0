// DownloadToFile: one libcurl easy transfer into a file opened through the platform layer.
//
// The body goes through a 1 MiB buffer in front of the file (TransferSink, which also applies a
// byte limit and feeds a background SHA-256 when asked) and libcurl receives in 512 KiB pieces: with libcurl's 16 KiB default and one small write per piece the transfer spends its
// time in system calls. The buffering changes nothing that a caller can see except speed; the
// last piece is flushed and the file closed before the call returns, and a failure there makes
// the call fail like a write error during the transfer would.

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "loader/update/curl_rules.h"
#include "loader/update/download_client.h"
#include "loader/update/transfer_sink.h"

namespace {

size_t OnWrite(char* data, size_t size, size_t count, void* userdata) {
  auto* sink = static_cast<TransferSink*>(userdata);
  return sink->Append(data, size * count) ? count : CURL_WRITEFUNC_ERROR;
}

// The share of the announced length received so far, in 1/10000. Nothing is written while the
// length is unknown (no Content-Length), so such a transfer shows 0 until it ends.
int OnProgress(void* clientp, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t /*uploadTotal*/,
               curl_off_t /*uploaded*/) {
  auto* progress = static_cast<std::atomic<int32_t>*>(clientp);
  if (!progress) return 0;
  double total = static_cast<double>(downloadTotal);
  if (!(total > 0.001)) return 0;
  double share = static_cast<double>(downloaded) / total * 10000.0;
  progress->store(share > 10000.0 ? 10000 : static_cast<int32_t>(share), std::memory_order_release);
  return 0;  // never aborts the transfer
}

CurlOutcome Transfer(plat::IPlatform& platform, const std::string& url, TransferSink* sink,
                     std::atomic<int32_t>* progress, long stallSeconds, uint64_t maxBytes) {
  CURL* curl = curl_easy_init();
  // No handle means nothing was transferred; that is a failure, not an empty success.
  if (!curl) {
    CurlOutcome outcome;
    outcome.result = CURLE_FAILED_INIT;
    outcome.errorText = curl_easy_strerror(outcome.result);
    return outcome;
  }
  char errorBuffer[CURL_ERROR_SIZE] = {};
  ApplyTransferRules(curl, platform, stallSeconds, errorBuffer);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnWrite);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, sink);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, progress);
  // A server that announces more than the caller expects is refused before the body.
  if (maxBytes != 0) curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
  const CURLcode result = curl_easy_perform(curl);
  CurlOutcome outcome = ReadOutcome(curl, result, errorBuffer);
  curl_easy_cleanup(curl);
  return outcome;
}

template <typename Path>
bool Download(plat::IPlatform& platform, const std::string& url, const Path& path,
              std::atomic<int32_t>* progress, long stallSeconds, TransferReport* report,
              const TransferLimits& limits = {}) {
  const auto started = std::chrono::steady_clock::now();
  TransferReport local;
  TransferReport& r = report != nullptr ? *report : local;
  r = TransferReport{};
  r.address = SafeAddress(url);
  auto finish = [&](bool ok) {
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return ok;
  };

  // The target is created (or truncated) before any network activity; when that fails the
  // caller's progress is left alone.
  plat::File file = platform.OpenFile(path, plat::OpenMode::WriteTruncate);
  if (!file.IsOpen()) {
    r.reason = UpdateReason(UpdateCause::kFileCreate, PathText(path), {}, plat::LastFileError());
    return finish(false);
  }

  TransferSink sink(&file, limits.hasher, limits.maxBytes);

  CurlOutcome outcome;
  outcome.result = curl_global_init(CURL_GLOBAL_ALL);
  if (outcome.result == CURLE_OK) {
    outcome = Transfer(platform, url, &sink, progress, stallSeconds, limits.maxBytes);
    curl_global_cleanup();
  } else {
    outcome.errorText = curl_easy_strerror(outcome.result);
  }
  // Whatever arrived is kept in the file, also after a failed transfer.
  bool flushed = sink.Flush();
  bool closed = file.Close();
  std::error_code writeError = sink.WriteError();
  if (!closed && !sink.WriteFailed()) writeError = plat::LastFileError();
  const bool writeFailed = sink.WriteFailed() || !closed;
  if (progress) progress->store(10000, std::memory_order_release);

  r.httpStatus = outcome.httpStatus;
  r.bytes = sink.BodyBytes();
  r.overLimit = sink.OverLimit() || outcome.result == CURLE_FILESIZE_EXCEEDED;
  if (outcome.redirects > 0 && !outcome.effectiveUrl.empty()) r.finalAddress = SafeAddress(outcome.effectiveUrl);
  if (writeFailed) {
    // A full disk shows up as libcurl's write error; the file and the OS error say more.
    r.reason = UpdateReason(UpdateCause::kFileWrite, PathText(path), {}, writeError);
  } else if (r.overLimit) {
    r.reason = UpdateReason(UpdateCause::kTransferFailed, r.address,
                            "longer than the expected " + std::to_string(limits.maxBytes) +
                                " bytes: the transfer was stopped");
  } else if (outcome.result != CURLE_OK) {
    r.reason = TransferFailure(outcome, r.address);
  }
  return finish(outcome.result == CURLE_OK && flushed && closed);
}

}  // namespace

UpdateReason ReasonFromAnswer(const TransferReport& transfer, UpdateReason found) {
  if (!transfer.ErrorStatus()) return found;
  std::string what = UpdateCauseMessage(found.cause());
  if (!found.subject().empty() && found.subject() != transfer.address) what += ": " + found.subject();
  if (!found.detail().empty()) what += ": " + found.detail();
  if (found.os()) what += ": " + found.os().message();
  UpdateReason reason(UpdateCause::kHttpStatus, transfer.address, "HTTP " + std::to_string(transfer.httpStatus));
  return reason.AddDetail(what);
}

bool DownloadToFile(plat::IPlatform& platform, const std::string& url, const std::string& path,
                    std::atomic<int32_t>* progress, TransferReport* report) {
  return Download(platform, url, path, progress, kDownloadStallSeconds, report);
}

bool DownloadToFile(plat::IPlatform& platform, const std::string& url, const std::u16string& path,
                    std::atomic<int32_t>* progress, TransferReport* report) {
  return Download(platform, url, path, progress, kDownloadStallSeconds, report);
}

bool DownloadToFileLimited(plat::IPlatform& platform, const std::string& url, const std::string& path,
                           std::atomic<int32_t>* progress, long stallSeconds, const TransferLimits& limits,
                           TransferReport* report) {
  return Download(platform, url, path, progress, stallSeconds, report, limits);
}

bool DownloadToFileLimited(plat::IPlatform& platform, const std::string& url, const std::u16string& path,
                           std::atomic<int32_t>* progress, long stallSeconds, const TransferLimits& limits,
                           TransferReport* report) {
  return Download(platform, url, path, progress, stallSeconds, report, limits);
}

bool DownloadToFileWithStallLimit(plat::IPlatform& platform, const std::string& url, const std::string& path,
                                  std::atomic<int32_t>* progress, long stallSeconds, TransferReport* report) {
  return Download(platform, url, path, progress, stallSeconds, report);
}

bool DownloadToFileWithStallLimit(plat::IPlatform& platform, const std::string& url, const std::u16string& path,
                                  std::atomic<int32_t>* progress, long stallSeconds, TransferReport* report) {
  return Download(platform, url, path, progress, stallSeconds, report);
}
