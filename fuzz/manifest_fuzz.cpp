// The version.xml reader on arbitrary bytes (a hostile or broken update server).
//
// Properties: no crash, overrun or stack exhaustion; the details record is always cleared
// before it is filled (a record full of old values gives the same result as a fresh one); the
// version code does not depend on whether details were asked for.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "loader/update/version_manifest.h"

namespace {

bool SameRecord(const VersionManifest& a, const VersionManifest& b) {
  return a.testVersionCode == b.testVersionCode &&
         a.testStopVersionCode == b.testStopVersionCode && a.incVersionCode == b.incVersionCode &&
         a.buldleCheck == b.buldleCheck && a.buldleTok == b.buldleTok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  VersionManifest fresh;
  const uint32_t code = ParseVersionManifestBytes(bytes, &fresh);

  VersionManifest stale;
  stale.testVersionCode = 77;
  stale.testStopVersionCode = 78;
  stale.incVersionCode = 79;
  stale.buldleCheck = true;
  stale.buldleTok = "stale-token";
  FUZZ_CHECK(ParseVersionManifestBytes(bytes, &stale) == code);
  FUZZ_CHECK(SameRecord(fresh, stale));

  FUZZ_CHECK(ParseVersionManifestBytes(bytes, nullptr) == code);
  if (code == 0 && bytes.find("bundleVersionCode") == std::string::npos) {
    // Without the element no file is usable, and nothing can have been read from it.
    FUZZ_CHECK(SameRecord(fresh, VersionManifest{}));
  }
  return 0;
}
