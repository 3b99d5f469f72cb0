// The version.xml reader on arbitrary bytes (a hostile or broken update server).
//
// Properties: no crash, overrun or stack exhaustion; the details record is always cleared
// before it is filled (a record full of old values gives the same result as a fresh one); the
// version code does not depend on whether details were asked for; the nesting scan that guards
// the XML loader gives the depth the loader itself reaches.
#include <cstdint>
#include <string>

#include <tinyxml.h>

#include <vector>

#include "fuzz_support.h"
#include "loader/update/version_manifest.h"
#include "loader/update/xml_nesting.h"

namespace {

// The deepest element nesting of a TinyXML tree (elements stay in the tree when the parse fails
// after them, so this is how deep the parse went).
size_t TreeDepth(const TiXmlNode* root) {
  size_t deepest = 0;
  std::vector<std::pair<const TiXmlNode*, size_t>> todo = {{root, 0}};
  while (!todo.empty()) {
    auto [node, depth] = todo.back();
    todo.pop_back();
    if (depth > deepest) deepest = depth;
    for (const TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
      todo.push_back({child, depth + (child->ToElement() != nullptr ? 1 : 0)});
    }
  }
  return deepest;
}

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

  // Only shallow documents go to TinyXML here (the scan is what keeps deep ones from it).
  std::string padded = bytes.substr(0, bytes.find('\0')) + std::string(kXmlNestingPadding, '\0');
  constexpr size_t kShallow = 200;
  const size_t scanned = DeepestXmlNesting(padded.c_str(), kShallow);
  if (scanned <= kShallow) {
    TiXmlBase::SetCondenseWhiteSpace(false);  // as the reader parses
    TiXmlDocument document;
    document.Parse(padded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    FUZZ_CHECK(TreeDepth(&document) == scanned);
  }
  return 0;
}
