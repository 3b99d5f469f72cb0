// DownloadToFile: one libcurl easy transfer into a file opened through the platform layer.
//
// The body goes through a 1 MiB buffer in front of the file and libcurl receives in 512 KiB
// pieces: with libcurl's 16 KiB default and one small write per piece the transfer spends its
// time in system calls. The buffering changes nothing that a caller can see except speed; the
// last piece is flushed and the file closed before the call returns, and a failure there makes
// the call fail like a write error during the transfer would.

#include <curl/curl.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "loader/update/download_client.h"

namespace {

constexpr size_t kWriteBufferBytes = 1024 * 1024;
constexpr long kReceiveBufferBytes = 512 * 1024;
constexpr long kMaxRedirects = 5;
// A server, or a redirect it sends, may only lead to these schemes: never file://, ftp:// or
// anything else libcurl happens to support.
constexpr const char* kAllowedProtocols = "http,https";

// Lives on the worker's stack for one call; libcurl's callbacks receive it.
struct TransferContext {
  plat::File* file = nullptr;
  std::unique_ptr<char[]> buffer;
  size_t used = 0;
  bool writeFailed = false;

  bool Flush() {
    if (writeFailed) return false;
    if (used != 0 && !file->Write(buffer.get(), used)) writeFailed = true;
    used = 0;
    return !writeFailed;
  }
};

size_t OnWrite(char* data, size_t size, size_t count, void* userdata) {
  auto* context = static_cast<TransferContext*>(userdata);
  size_t bytes = size * count;
  if (context->writeFailed) return CURL_WRITEFUNC_ERROR;
  if (context->used + bytes > kWriteBufferBytes) {
    if (!context->Flush()) return CURL_WRITEFUNC_ERROR;
    // A piece as large as the buffer gains nothing from a copy.
    if (bytes >= kWriteBufferBytes) {
      if (!context->file->Write(data, bytes)) {
        context->writeFailed = true;
        return CURL_WRITEFUNC_ERROR;
      }
      return count;
    }
  }
  std::memcpy(context->buffer.get() + context->used, data, bytes);
  context->used += bytes;
  return count;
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

CURLcode Transfer(plat::IPlatform& platform, const std::string& url, TransferContext* context,
                  std::atomic<int32_t>* progress, long stallSeconds) {
  CURL* curl = curl_easy_init();
  // No handle means nothing was transferred; that is a failure, not an empty success.
  if (!curl) return CURLE_FAILED_INIT;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnWrite);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, context);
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
  CURLcode result = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  return result;
}

template <typename Path>
bool Download(plat::IPlatform& platform, const std::string& url, const Path& path,
              std::atomic<int32_t>* progress, long stallSeconds) {
  // The target is created (or truncated) before any network activity; when that fails the
  // caller's progress is left alone.
  plat::File file = platform.OpenFile(path, plat::OpenMode::WriteTruncate);
  if (!file.IsOpen()) return false;

  TransferContext context;
  context.file = &file;
  context.buffer.reset(new char[kWriteBufferBytes]);

  CURLcode result = curl_global_init(CURL_GLOBAL_ALL);
  if (result == CURLE_OK) {
    result = Transfer(platform, url, &context, progress, stallSeconds);
    curl_global_cleanup();
  }
  // Whatever arrived is kept in the file, also after a failed transfer.
  bool flushed = context.Flush();
  bool closed = file.Close();
  if (progress) progress->store(10000, std::memory_order_release);
  return result == CURLE_OK && flushed && closed;
}

}  // namespace

bool DownloadToFile(plat::IPlatform& platform, const std::string& url, const std::string& path,
                    std::atomic<int32_t>* progress) {
  return Download(platform, url, path, progress, kDownloadStallSeconds);
}

bool DownloadToFile(plat::IPlatform& platform, const std::string& url, const std::u16string& path,
                    std::atomic<int32_t>* progress) {
  return Download(platform, url, path, progress, kDownloadStallSeconds);
}

bool DownloadToFileWithStallLimit(plat::IPlatform& platform, const std::string& url, const std::string& path,
                                  std::atomic<int32_t>* progress, long stallSeconds) {
  return Download(platform, url, path, progress, stallSeconds);
}
