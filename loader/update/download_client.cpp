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

#include "loader/update/download_client.h"
#include "loader/update/transfer_sink.h"

namespace {

constexpr long kReceiveBufferBytes = 512 * 1024;
constexpr long kMaxRedirects = 5;
// A server, or a redirect it sends, may only lead to these schemes: never file://, ftp:// or
// anything else libcurl happens to support.
constexpr const char* kAllowedProtocols = "http,https";

// What libcurl knew about the transfer when it ended.
struct CurlOutcome {
  CURLcode result = CURLE_OK;
  std::string errorText;  // libcurl's own words, or its text for the result code
  long httpStatus = 0;
  long redirects = 0;
  std::string effectiveUrl;
};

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

// libcurl's verbose diagnostics go to the debugger output (silent unless tracing is on); the
// body bytes themselves are not traced.
int OnDebug(CURL* /*handle*/, curl_infotype type, char* data, size_t size, void* userdata) {
  const char* prefix = nullptr;
  switch (type) {
    case CURLINFO_TEXT: prefix = "* "; break;
    case CURLINFO_HEADER_IN: prefix = "< "; break;
    case CURLINFO_HEADER_OUT: prefix = "> "; break;
    default: return 0;
  }
  std::string line(prefix);
  line.append(data, size);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  static_cast<plat::ITrace*>(userdata)->OutputDebugStringA(line);
  return 0;
}

CurlOutcome Transfer(plat::IPlatform& platform, const std::string& url, TransferSink* sink,
                     std::atomic<int32_t>* progress, long stallSeconds, uint64_t maxBytes) {
  CurlOutcome outcome;
  CURL* curl = curl_easy_init();
  // No handle means nothing was transferred; that is a failure, not an empty success.
  if (!curl) {
    outcome.result = CURLE_FAILED_INIT;
    outcome.errorText = curl_easy_strerror(outcome.result);
    return outcome;
  }
  char errorBuffer[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnWrite);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, sink);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &OnDebug);
  curl_easy_setopt(curl, CURLOPT_DEBUGDATA, static_cast<plat::ITrace*>(&platform));
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, progress);
  // Below one byte per second for the whole window counts as a dead connection.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stallSeconds < 1 ? 1L : stallSeconds);
  // A server that announces more than the caller expects is refused before the body.
  if (maxBytes != 0) curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
  outcome.result = curl_easy_perform(curl);
  outcome.errorText = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(outcome.result);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &outcome.httpStatus);
  curl_easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &outcome.redirects);
  char* effective = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective != nullptr) {
    outcome.effectiveUrl = effective;
  }
  curl_easy_cleanup(curl);
  return outcome;
}

// Why a transfer that libcurl ended with an error failed, in the words of the reason type.
UpdateReason TransferFailure(const CurlOutcome& outcome, const std::string& address) {
  const std::string curlText = SafeText(outcome.errorText);
  switch (outcome.result) {
    case CURLE_UNSUPPORTED_PROTOCOL:
      // Only a redirect can lead to another scheme once the first request went out.
      if (outcome.redirects > 0) {
        return UpdateReason(UpdateCause::kRedirectRefused, address,
                            "redirected to " + SafeAddress(outcome.effectiveUrl) + ": " + curlText);
      }
      break;
    case CURLE_TOO_MANY_REDIRECTS:
      return UpdateReason(UpdateCause::kRedirectRefused, address,
                          curlText + ", the next one to " + SafeAddress(outcome.effectiveUrl));
    case CURLE_OPERATION_TIMEDOUT:
      return UpdateReason(UpdateCause::kTransferStalled, address, curlText);
    default:
      break;
  }
  UpdateReason reason(UpdateCause::kTransferFailed, address, curlText);
  if (outcome.httpStatus != 0) reason.AddDetail("after HTTP " + std::to_string(outcome.httpStatus));
  return reason;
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
