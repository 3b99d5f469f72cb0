// The rules every HTTP transfer of the update engine follows, in one place for the plain
// download (download_client.h) and the package transfer (resumable_transfer.h): http and https
// only (also for redirects, at most 5), 512 KiB receive pieces, libcurl's verbose output to the
// debugger output, and a stall limit (below one byte per second for that many seconds fails the
// transfer). Worker threads; one easy handle per transfer, used by one thread at a time.
#pragma once

#include <curl/curl.h>

#include <string>

#include "common/update_reason.h"
#include "platform/platform.h"

// Sets the rules on a fresh (or reset) easy handle; errorBuffer (CURL_ERROR_SIZE bytes) receives
// libcurl's own words for a failure and must outlive the transfer.
void ApplyTransferRules(CURL* curl, plat::IPlatform& platform, long stallSeconds, char* errorBuffer);

// What libcurl knew about a transfer when it ended.
struct CurlOutcome {
  CURLcode result = CURLE_OK;
  std::string errorText;  // libcurl's own words, or its text for the result code
  long httpStatus = 0;
  long redirects = 0;
  std::string effectiveUrl;
};

// Reads the outcome of the transfer curl just performed (result: curl_easy_perform's).
CurlOutcome ReadOutcome(CURL* curl, CURLcode result, const char* errorBuffer);

// Why a transfer that libcurl ended with an error failed, in the words of the reason type;
// address as SafeAddress shows it.
UpdateReason TransferFailure(const CurlOutcome& outcome, const std::string& address);
