// Debugger output (OutputDebugStringA's place): silent unless VORBEK_TRACE=1, then one line to
// stderr in UTF-8. Thread-safe.
#pragma once

#include <string_view>

namespace plat {

class ITrace {
 public:
  virtual ~ITrace() = default;
  virtual void OutputDebugStringA(std::string_view ansiText) = 0;
};

}  // namespace plat
