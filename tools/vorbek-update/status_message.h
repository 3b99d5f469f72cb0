// The message the loader shows for each update result, in UTF-8 for a console.
#pragma once

#include <cstdint>
#include <string>

// The text for a non-zero result (unknown codes get the general installation message); empty
// for UPDATE_OK.
std::string StatusMessageUtf8(int32_t status);
