// One HTTP/HTTPS download into a file (libcurl easy interface). Worker thread only, one
// transfer at a time.
//
// The progress value (may be null) is written from the transfer: downloaded/total*10000 when the
// total is known, 10000 after the call whether it succeeded or not; it is left untouched when the
// target file cannot be created. Only http and https are allowed, also for redirects (at most 5).
// No HTTP status is examined: an error page counts as a finished transfer. Returns true when
// libcurl's result is 0.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/platform.h"

bool DownloadToFile(plat::IPlatform& platform, const std::string& url, const std::string& path,
                    std::atomic<int32_t>* progress);
bool DownloadToFile(plat::IPlatform& platform, const std::string& url, const std::u16string& path,
                    std::atomic<int32_t>* progress);

// A transfer that receives nothing for this many seconds fails: a server that stops sending but
// keeps its connection open must not hold the update (and the player) forever.
constexpr long kDownloadStallSeconds = 60;

// DownloadToFile with another stall limit (in seconds, at least 1).
bool DownloadToFileWithStallLimit(plat::IPlatform& platform, const std::string& url, const std::string& path,
                                  std::atomic<int32_t>* progress, long stallSeconds);

// Expands a package address format with the version code: only "%%" and integer conversions
// (d, i, u with flags, width and precision) are allowed, at most two, both given the version.
// Any other conversion, a third one, or a result over 127 characters: false (url untouched).
bool FormatPackageUrl(const std::string& format, int32_t versionCode, std::string* url);
