// Expansion of the package address formats (settings text + version code).
//
// Input: 4 bytes of version code (little endian), then the format text. Properties: no crash
// or overrun whatever conversions the text holds; an accepted result has at most 127
// characters; a format without "%" (and without NUL)
// expands to itself; a rejected format leaves the output alone.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "loader/update/download_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t raw = 0;
  std::memcpy(&raw, data, 4);
  const int32_t version = static_cast<int32_t>(raw);
  const std::string format(reinterpret_cast<const char*>(data + 4), size - 4);

  std::string url = "untouched";
  const bool ok = FormatPackageUrl(format, version, &url);
  if (ok) {
    FUZZ_CHECK(url.size() <= 127);
    if (format.find_first_of(std::string("%\0", 2)) == std::string::npos) {
      FUZZ_CHECK(url == format);
    }
  } else {
    FUZZ_CHECK(url == "untouched");
  }
  // The same input gives the same answer (no state between calls).
  std::string again;
  FUZZ_CHECK(FormatPackageUrl(format, version, &again) == ok);
  if (ok) FUZZ_CHECK(again == url);
  return 0;
}
