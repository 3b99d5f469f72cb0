// One update run's block of update.log: what the run found, chose and did, line by line as it
// happens, so a run that is cut short (the loader closed, the machine off) still leaves what it
// got to. Each line is "name: value" in UTF-8; the block starts with a "== time program version"
// line and ends with "status: N NAME" and, after a failure, "reason: ..." (UpdateReason::Text).
//
// What never goes in: the launcher's command line (user id and key) is not known to the engine
// and must never be handed to it; addresses pass through SafeAddress (no user names, passwords,
// query strings); the bundle-token key is never written. Callers keep it that way: only safe
// texts (paths, SafeAddress, reasons) are passed to Line().
//
// An observer (for vorbek-update --verbose) sees every line of the block, also when the file
// cannot be written. Lines are cut at kMaxLineBytes; past kUpdateLogBlockMaxBytes minus the
// room kept for the end of the block, further lines are dropped (the end lines never are).
//
// Threads: the update worker writes; the observer is called on the worker thread, before the
// run publishes its result.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/update_reason.h"
#include "loader/update/download_client.h"
#include "loader/update/package_extractor.h"
#include "loader/update/token_check.h"
#include "loader/update/update_log.h"

using LogObserver = std::function<void(const std::string& line)>;

class RunLog {
 public:
  static constexpr size_t kMaxLineBytes = 2048;

  explicit RunLog(plat::IPlatform& platform) : file_(platform) {}

  void SetObserver(LogObserver observer) { observer_ = std::move(observer); }

  // Opens the file (a failure only means this block goes to the observer alone) and writes the
  // first line: the UTC time, the program and its version.
  void Begin(std::string_view program, std::string_view version);
  // "name: value".
  void Line(std::string_view name, std::string_view value);
  // "transfer: address -> HTTP n, b bytes in s (speed)", and where redirects led, and why a
  // failed one failed.
  void Transfer(const TransferReport& transfer);
  // "unpacking: n of m entries, b bytes in s (speed)".
  void Unpacking(const ExtractReport& unpack);
  // "token: ..." (computed and expected token, match, the token file) and the report transfer.
  void Token(const TokenReport& token, std::string_view expected);
  // "status: N NAME" and, when the run failed, "reason: ...". Closes the file.
  void End(int32_t status, const UpdateReason& reason);

 private:
  void Write(std::string line, bool endOfBlock);

  UpdateLogFile file_;
  LogObserver observer_;
  uint64_t blockBytes_ = 0;
  bool dropping_ = false;
};

// "12345 bytes in 0.012 s (1.0 MiB/s)".
std::string FormatAmount(uint64_t bytes, double seconds);
// The name of a status code ("UPDATE_ERR_PACKAGE"); "unknown status" for others.
const char* UpdateStatusName(int32_t status);
