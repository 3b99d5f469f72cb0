#include "loader/update/run_log.h"

#include <chrono>
#include <cstdio>

#include "common/update_status.h"

namespace {

// Room kept at the end of a block for its status and reason lines.
constexpr uint64_t kEndReserveBytes = 2 * RunLog::kMaxLineBytes + 64;

// Cuts a line to the limit without splitting a UTF-8 sequence.
std::string CutLine(std::string line) {
  if (line.size() <= RunLog::kMaxLineBytes) return line;
  size_t end = RunLog::kMaxLineBytes - 3;
  while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
  line.resize(end);
  return line + "...";
}

std::string UtcNow() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss<seconds> time{floor<seconds>(now - day)};
  char text[40];
  std::snprintf(text, sizeof(text), "%04d-%02u-%02u %02d:%02d:%02d UTC", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

std::string Speed(double bytesPerSecond) {
  static const char* const kUnits[] = {"B/s", "KiB/s", "MiB/s", "GiB/s"};
  size_t unit = 0;
  while (bytesPerSecond >= 1024 && unit + 1 < sizeof(kUnits) / sizeof(kUnits[0])) {
    bytesPerSecond /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof(text), "%.1f %s", bytesPerSecond, kUnits[unit]);
  return text;
}

}  // namespace

std::string FormatAmount(uint64_t bytes, double seconds) {
  char text[64];
  std::snprintf(text, sizeof(text), "%llu bytes in %.3f s", static_cast<unsigned long long>(bytes), seconds);
  std::string out = text;
  // A transfer of a few bytes takes no measurable time: no speed then.
  if (seconds >= 0.001 && bytes > 0) out += " (" + Speed(static_cast<double>(bytes) / seconds) + ")";
  return out;
}

const char* UpdateStatusName(int32_t status) {
  switch (status) {
    case UPDATE_OK: return "UPDATE_OK";
    case UPDATE_ERR_VERSION: return "UPDATE_ERR_VERSION";
    case UPDATE_ERR_PACKAGE: return "UPDATE_ERR_PACKAGE";
    case UPDATE_ERR_INSTALL: return "UPDATE_ERR_INSTALL";
    case UPDATE_ERR_CONFIG: return "UPDATE_ERR_CONFIG";
    case UPDATE_ERR_GAME_RUNNING: return "UPDATE_ERR_GAME_RUNNING";
  }
  return "unknown status";
}

void RunLog::Begin(std::string_view program, std::string_view version) {
  blockBytes_ = 0;
  dropping_ = false;
  file_.Open();
  Write("== " + UtcNow() + " " + std::string(program) + " " + std::string(version), false);
}

void RunLog::Line(std::string_view name, std::string_view value) {
  Write(std::string(name) + ": " + std::string(value), false);
}

void RunLog::Transfer(const TransferReport& transfer) {
  std::string line = transfer.address;
  if (!transfer.range.empty()) line += " [bytes " + transfer.range + "]";
  line += " -> ";
  line += transfer.httpStatus != 0 ? "HTTP " + std::to_string(transfer.httpStatus) : std::string("no answer");
  line += ", " + FormatAmount(transfer.bytes, transfer.seconds);
  if (!transfer.finalAddress.empty()) line += ", via " + transfer.finalAddress;
  if (transfer.reason.failed()) {
    // The address is on the line already.
    const UpdateReason& r = transfer.reason;
    line += ", failed: " +
            UpdateReason(r.cause(), r.subject() == transfer.address ? std::string() : r.subject(), r.detail(), r.os())
                .Text();
  }
  Line("transfer", line);
}

void RunLog::Unpacking(const ExtractReport& unpack) {
  Line("unpacking", std::to_string(unpack.unpacked) + " of " + std::to_string(unpack.entries) + " entries, " +
                        FormatAmount(unpack.bytes, unpack.seconds));
}

void RunLog::Token(const TokenReport& token, std::string_view expected) {
  std::string line = token.computed + (token.matches ? " matches " : " differs from ") + "the expected " +
                     std::string(expected) + "; token file " + token.tokenFile;
  line += token.fileError ? " not written (" + token.fileError.message() + ")" : std::string(" written");
  if (!token.matches) line += token.reported ? "; mismatch reported" : "; no report address";
  Line("token", line);
  if (token.reported) Transfer(token.transfer);
}

void RunLog::End(int32_t status, const UpdateReason& reason) {
  Write("status: " + std::to_string(status) + " " + UpdateStatusName(status), true);
  if (reason.failed()) Write("reason: " + reason.Text(), true);
  file_.Close();
}

void RunLog::Write(std::string line, bool endOfBlock) {
  // One fact, one line: whatever a server or an archive put into a name cannot start another.
  for (char& c : line) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '?';
  }
  line = CutLine(std::move(line));
  if (!endOfBlock) {
    if (dropping_) return;
    if (blockBytes_ + line.size() + 1 + kEndReserveBytes > kUpdateLogBlockMaxBytes) {
      dropping_ = true;
      line = "(further lines of this run left out)";
    }
  }
  blockBytes_ += line.size() + 1;
  file_.Append(line);
  if (observer_) observer_(line);
}
