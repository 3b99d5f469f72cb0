#include "tools/cli/progress_view.h"

#include <cinttypes>

namespace {
constexpr int kBarWidth = 30;
}  // namespace

std::string FormatBytes(double bytes) {
  static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  size_t unit = 0;
  while (bytes >= 1024 && unit + 1 < sizeof(kUnits) / sizeof(kUnits[0])) {
    bytes /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof(text), unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
  return text;
}

void ProgressView::UpdateSpeed(std::optional<uint64_t> bytes, Clock::time_point now) {
  if (!bytes) {
    sampleBytes_.reset();
    bytesPerSecond_ = 0;
    return;
  }
  if (!sampleBytes_ || *bytes < *sampleBytes_) {  // a new transfer started
    sampleBytes_ = bytes;
    sampleTime_ = now;
    bytesPerSecond_ = 0;
    return;
  }
  const double seconds = std::chrono::duration<double>(now - sampleTime_).count();
  if (seconds >= 1.0) {
    bytesPerSecond_ = static_cast<double>(*bytes - *sampleBytes_) / seconds;
    sampleBytes_ = bytes;
    sampleTime_ = now;
  }
}

void ProgressView::Show(int32_t progress, const std::string& phase, std::optional<uint64_t> bytes,
                        Clock::time_point now) {
  UpdateSpeed(bytes, now);
  if (progress < 0) progress = 0;
  if (progress > 10000) progress = 10000;

  if (!terminal_) {
    const int32_t percent = progress / 100;
    if (percent == lastPercent_ && phase == lastPhase_) return;
    lastPercent_ = percent;
    lastPhase_ = phase;
    std::fprintf(out_, "progress %" PRId32 " %s", progress, phase.c_str());
    if (bytes) std::fprintf(out_, " %" PRIu64 " bytes", *bytes);
    std::fputc('\n', out_);
    std::fflush(out_);
    return;
  }

  const int filled = static_cast<int>(static_cast<int64_t>(progress) * kBarWidth / 10000);
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(kBarWidth - filled), '-');
  // Truncated, not rounded: 9999 must not read as 100.0%.
  std::fprintf(out_, "\r[%s] %3d.%d%%  %s", bar.c_str(), static_cast<int>(progress / 100),
               static_cast<int>(progress % 100 / 10), phase.c_str());
  if (bytes) {
    std::fprintf(out_, "  %s", FormatBytes(static_cast<double>(*bytes)).c_str());
    if (bytesPerSecond_ > 0) std::fprintf(out_, "  %s/s", FormatBytes(bytesPerSecond_).c_str());
  }
  std::fputs("\033[K", out_);  // clear what a longer earlier line left behind
  std::fflush(out_);
  barOnLine_ = true;
}

void ProgressView::BreakLine() {
  if (!barOnLine_) return;
  std::fputc('\n', out_);
  std::fflush(out_);
  barOnLine_ = false;
}
