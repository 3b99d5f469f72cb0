#include "loader/update/curl_rules.h"

namespace {

constexpr long kReceiveBufferBytes = 512 * 1024;
constexpr long kMaxRedirects = 5;
// A server, or a redirect it sends, may only lead to these schemes: never file://, ftp:// or
// anything else libcurl happens to support.
constexpr const char* kAllowedProtocols = "http,https";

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

}  // namespace

void ApplyTransferRules(CURL* curl, plat::IPlatform& platform, long stallSeconds, char* errorBuffer) {
  errorBuffer[0] = '\0';
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &OnDebug);
  curl_easy_setopt(curl, CURLOPT_DEBUGDATA, static_cast<plat::ITrace*>(&platform));
  // Below one byte per second for the whole window counts as a dead connection.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stallSeconds < 1 ? 1L : stallSeconds);
}

CurlOutcome ReadOutcome(CURL* curl, CURLcode result, const char* errorBuffer) {
  CurlOutcome outcome;
  outcome.result = result;
  outcome.errorText = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(result);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &outcome.httpStatus);
  curl_easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &outcome.redirects);
  char* effective = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective != nullptr) {
    outcome.effectiveUrl = effective;
  }
  return outcome;
}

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
