// Version codes written as text (version.xml): converted like the C library's atoi.
#pragma once

#include <cstdint>
#include <string_view>

// Leading white space (space, \t, \n, \v, \f, \r), an optional sign and decimal digits, stopping
// at the first other character; no leading digits gives 0. The signed 32-bit result is returned
// as its unsigned bit pattern, so "-1" is 0xFFFFFFFF and compares above every positive code.
// Digits beyond the 32-bit range saturate at INT32_MAX / INT32_MIN, as atoi does on Windows.
// Pure; thread-safe.
uint32_t VersionCodeFromText(std::string_view text);
