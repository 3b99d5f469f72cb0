// One HTTP/HTTPS download into a file (libcurl easy interface). Worker thread only, one
// transfer at a time.
//
// The progress value (may be null) is written from the transfer: downloaded/total*10000 when the
// total is known, 10000 after the call whether it succeeded or not; it is left untouched when the
// target file cannot be created. Only http and https are allowed, also for redirects (at most 5).
// No HTTP status is examined: an error page counts as a finished transfer. Returns true when
// libcurl's result is 0.
//
// report (may be null) receives what the transfer did, for the update log and for the reason
// of a failure: the status of the last answer, the body bytes written, the time taken, and,
// when the call returns false, why (UpdateReason: the target file with the OS error, or the
// address with libcurl's error text). The status is reported, never judged: the caller decides
// what an error status means for the file it asked for.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "common/update_reason.h"
#include "platform/platform.h"

struct TransferReport {
  std::string address;       // the address asked for, as SafeAddress shows it
  std::string finalAddress;  // where the redirects led, when they led anywhere (SafeAddress)
  std::string range;         // the bytes asked for ("0-31", "1048576-"); empty for the whole file
  long httpStatus = 0;       // status of the last answer (after redirects); 0 when none came
  uint64_t bytes = 0;        // body bytes received
  bool overLimit = false;    // stopped because the body went past TransferLimits::maxBytes
  double seconds = 0;        // the whole call
  UpdateReason reason;     // why the call returned false; empty when it returned true

  // True when an answer came with a status outside 200..299 (its body is in the file).
  bool ErrorStatus() const { return httpStatus != 0 && (httpStatus < 200 || httpStatus > 299); }
};

// After a transfer answered with an error status, whatever check of its file failed next was
// caused by that answer: the reason names the status and keeps what the check found. Other
// answers leave found as it is.
UpdateReason ReasonFromAnswer(const TransferReport& transfer, UpdateReason found);

bool DownloadToFile(plat::IPlatform& platform, const std::string& url, const std::string& path,
                    std::atomic<int32_t>* progress, TransferReport* report = nullptr);
bool DownloadToFile(plat::IPlatform& platform, const std::string& url, const std::u16string& path,
                    std::atomic<int32_t>* progress, TransferReport* report = nullptr);

// A transfer that receives nothing for this many seconds fails: a server that stops sending but
// keeps its connection open must not hold the update (and the player) forever.
constexpr long kDownloadStallSeconds = 60;

// DownloadToFile with another stall limit (in seconds, at least 1).
bool DownloadToFileWithStallLimit(plat::IPlatform& platform, const std::string& url, const std::string& path,
                                  std::atomic<int32_t>* progress, long stallSeconds,
                                  TransferReport* report = nullptr);
bool DownloadToFileWithStallLimit(plat::IPlatform& platform, const std::string& url, const std::u16string& path,
                                  std::atomic<int32_t>* progress, long stallSeconds,
                                  TransferReport* report = nullptr);

class BackgroundSha256;

// What a transfer is held to besides the rules above.
struct TransferLimits {
  // 0: none. A body longer than this fails the transfer as soon as the excess arrives (and a
  // server that announces a longer one is refused before the body); the report then says
  // overLimit, its reason names the limit.
  uint64_t maxBytes = 0;
  // Receives every body byte, in order, as it is written to the file (may be null).
  BackgroundSha256* hasher = nullptr;
};

// DownloadToFileWithStallLimit held to limits.
bool DownloadToFileLimited(plat::IPlatform& platform, const std::string& url, const std::string& path,
                           std::atomic<int32_t>* progress, long stallSeconds, const TransferLimits& limits,
                           TransferReport* report);
bool DownloadToFileLimited(plat::IPlatform& platform, const std::string& url, const std::u16string& path,
                           std::atomic<int32_t>* progress, long stallSeconds, const TransferLimits& limits,
                           TransferReport* report);

// Expands a package address format with the version code: only "%%" and integer conversions
// (d, i, u, o, x, X with flags, width, precision and a length modifier: hh, h, l, ll, j, z, t,
// I, I32, I64) are allowed, at most two, both given the version, each formatted as printf
// formats the version code converted to the conversion's type. Any other conversion, a third
// one, or a result over 127 characters: false (url untouched).
bool FormatPackageUrl(const std::string& format, int32_t versionCode, std::string* url);
