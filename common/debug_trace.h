// The loader's diagnostic trace: printf-style into a 10240-byte buffer, at most 10237 bytes of
// text (a longer text is cut there), handed to the platform's debugger output. Never written to
// a file, never shown. Thread-safe.
#pragma once

#include "platform/trace.h"

void DebugTrace(plat::ITrace& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
