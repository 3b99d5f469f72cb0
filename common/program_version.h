// The version of the client's programs and operator tools, as the update log, --version and
// the packing summary show it. One number for all of them.
#pragma once

inline constexpr char kProgramVersion[] = "1.1.0";
