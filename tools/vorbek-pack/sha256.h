// SHA-256 of package files as 64 lowercase hexadecimal digits: what the release summary reports
// for every package, so that a release can be checked byte for byte. The digest itself is the
// shared one (common/sha256.h, OpenSSL EVP).
#pragma once

#include <cstdint>
#include <string>

#include "common/sha256.h"

// SHA-256 and size of a host file; false when it cannot be read.
bool FileSha256(const std::string& hostPath, std::string* hex, uint64_t* size);
