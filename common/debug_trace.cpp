#include "common/debug_trace.h"

#include <cstdarg>
#include <cstdio>

void DebugTrace(plat::ITrace& out, const char* format, ...) {
  // The trace buffer holds 10240 bytes, of which at most 10237 carry text.
  constexpr size_t kBufferSize = 10240;
  constexpr size_t kMaxText = 10237;
  char buffer[kBufferSize];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, kMaxText + 1, format, args);
  va_end(args);
  if (n < 0) return;
  size_t length = static_cast<size_t>(n) < kMaxText ? static_cast<size_t>(n) : kMaxText;
  out.OutputDebugStringA(std::string_view(buffer, length));
}
