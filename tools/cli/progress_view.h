// How the operator tools show long work: a bar redrawn in place on a terminal, or one plain line
// per change of whole percent or phase otherwise (logs, pipes, scripts). Shared by vorbek-update
// and vorbek-pack so both draw the same bar. One thread only (the one that draws); writes only
// to the stream it was given.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

class ProgressView {
 public:
  using Clock = std::chrono::steady_clock;

  ProgressView(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}

  // progress in 1/10000; bytes: what the current step has moved so far (downloaded, packed),
  // when known; the speed is derived from it.
  void Show(int32_t progress, const std::string& phase, std::optional<uint64_t> bytes,
            Clock::time_point now);
  // Ends a bar line so that other output starts on a line of its own.
  void BreakLine();

 private:
  void UpdateSpeed(std::optional<uint64_t> bytes, Clock::time_point now);

  std::FILE* out_;
  bool terminal_;
  bool barOnLine_ = false;
  int32_t lastPercent_ = -1;
  std::string lastPhase_;
  // Speed: bytes per second over the last sample interval of at least a second.
  std::optional<uint64_t> sampleBytes_;
  Clock::time_point sampleTime_;
  double bytesPerSecond_ = 0;
};

// "12.3 MiB" style text for a byte count.
std::string FormatBytes(double bytes);
