// Reading version.xml: the file is read through the platform layer into memory and handed to
// TinyXML's parser, the way TiXmlDocument::LoadFile would (line ends normalised, text up to the
// first NUL byte, encoding left to TinyXML's detection).

#include <tinyxml.h>

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "loader/update/version_manifest.h"
#include "loader/update/version_text.h"
#include "loader/update/xml_nesting.h"
#include "platform/thread_locale.h"

namespace {

// A real manifest is a few hundred bytes; one that also lists files or carries a release note
// may hold thousands of elements. Anything larger than this is not ours and is not loaded at
// all, so a hostile server cannot make us hold an arbitrary file in memory.
constexpr size_t kMaxManifestBytes = 1024 * 1024;

// TinyXML recurses once per level of nested elements (at about 230 bytes of stack a level);
// a real manifest nests three or four deep. Deeper documents are refused before TinyXML sees
// them, which keeps its deepest recursion near 60 KiB whatever the file holds.
constexpr size_t kMaxNesting = 256;

// Element texts are taken as written: TinyXML's default would strip leading and trailing
// blanks and collapse inner runs, so that " true" would enforce the bundle token and a token
// would lose its blanks. The setting is process-wide; it is switched once, before the first
// parse, and this reader is TinyXML's only user.
void KeepWhiteSpace() {
  static std::once_flag once;
  std::call_once(once, [] { TiXmlBase::SetCondenseWhiteSpace(false); });
}

// What LoadFile hands to the parser: CR LF and lone CR become LF, and the text ends at the
// first NUL byte.
std::string NormaliseLineEnds(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\0') break;
    if (c == '\r') {
      out.push_back('\n');
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The value of an element: the text of its first child node when that node is a text node
// (TinyXML's GetText has exactly this rule). Null for a missing element, an empty one, or one
// whose first child is an element or a comment.
const char* ChildText(const TiXmlElement* parent, const char* name) {
  const TiXmlElement* element = parent->FirstChildElement(name);
  return element ? element->GetText() : nullptr;
}

void ReadCode(const TiXmlElement* package, const char* name, uint32_t* field) {
  if (const char* text = ChildText(package, name)) *field = VersionCodeFromText(text);
}

// Reads the whole file through an already opened handle; false on a read error or when the
// file is larger than a manifest can be.
bool ReadWholeFile(plat::File& file, std::string* bytes) {
  bytes->clear();
  char buffer[16 * 1024];
  for (;;) {
    int64_t n = file.Read(buffer, sizeof buffer);
    if (n < 0) return false;
    if (n == 0) return true;
    bytes->append(buffer, static_cast<size_t>(n));
    if (bytes->size() > kMaxManifestBytes) return false;
  }
}

// 0, with the reason when one is wanted.
uint32_t Unusable(UpdateReason* why, std::string detail) {
  if (why != nullptr) *why = UpdateReason(UpdateCause::kManifestUnusable, {}, std::move(detail));
  return 0;
}

template <typename Path>
uint32_t ParseFile(plat::IPlatform& platform, const Path& path, VersionManifest* manifest, UpdateReason* why) {
  if (manifest) *manifest = VersionManifest{};
  if (why) *why = UpdateReason();
  plat::File file = platform.OpenFile(path, plat::OpenMode::Read);
  if (!file.IsOpen()) {
    if (why) *why = UpdateReason(UpdateCause::kManifestUnreadable, PathText(path), {}, plat::LastFileError());
    return 0;
  }
  std::string bytes;
  bool read = ReadWholeFile(file, &bytes);
  const std::error_code readError = plat::LastFileError();
  file.Close();  // read-only handle: nothing to lose on a failed close
  if (!read) {
    if (why) {
      *why = bytes.size() > kMaxManifestBytes
                 ? UpdateReason(UpdateCause::kManifestUnusable, PathText(path), "larger than 1 MiB")
                 : UpdateReason(UpdateCause::kManifestUnreadable, PathText(path), {}, readError);
    }
    return 0;
  }
  const uint32_t code = ParseVersionManifestBytes(bytes, manifest, why);
  if (why && why->failed()) *why = UpdateReason(why->cause(), PathText(path), why->detail());
  return code;
}

// The whole file as the reader loads it; false (bytes empty) when it cannot be opened or read,
// or is larger than a manifest can be.
template <typename Path>
bool ReadFile(plat::IPlatform& platform, const Path& path, std::string* bytes) {
  bytes->clear();
  plat::File file = platform.OpenFile(path, plat::OpenMode::Read);
  if (!file.IsOpen()) return false;
  const bool read = ReadWholeFile(file, bytes);
  file.Close();  // read-only handle: nothing to lose on a failed close
  if (!read) bytes->clear();
  return read;
}

// Loads bytes as TinyXML would load the file and finds update/package; null (and *why, when
// given) when the bytes are too large, nested too deep, not a document, or lack either element.
const TiXmlElement* LoadPackageElement(const std::string& bytes, TiXmlDocument* document, UpdateReason* why) {
  if (bytes.size() > kMaxManifestBytes) {
    Unusable(why, "larger than 1 MiB");
    return nullptr;
  }
  std::string text = NormaliseLineEnds(bytes);

  // In UTF-8 mode TinyXML steps over a whole multi-byte sequence from its lead byte without
  // checking for the terminator, and then over the end marker it was looking for, so a document
  // ending in a cut-off sequence makes it read up to seven bytes past the end, and go on parsing
  // whatever lies there. Trailing NUL bytes keep every such step inside the buffer and stop the
  // parser there.
  text.append(kXmlNestingPadding, '\0');

  // TinyXML's character tests (isspace, isalpha, tolower) follow the thread's locale; the
  // nesting scan reads them as the C locale has them, so the parse runs in the C locale.
  plat::ThreadLocaleScope cLocale(plat::ThreadLocaleScope::Kind::kClassic);
  if (DeepestXmlNesting(text.c_str(), kMaxNesting) > kMaxNesting) {
    Unusable(why, "elements nested more than " + std::to_string(kMaxNesting) + " deep");
    return nullptr;
  }

  KeepWhiteSpace();
  document->Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  if (document->Error()) {
    Unusable(why, std::string("not XML: ") + document->ErrorDesc() + " at line " +
                      std::to_string(document->ErrorRow()) + ", column " + std::to_string(document->ErrorCol()));
    return nullptr;
  }

  const TiXmlElement* update = document->FirstChildElement("update");
  if (!update) {
    Unusable(why, "no <update> element");
    return nullptr;
  }
  const TiXmlElement* package = update->FirstChildElement("package");
  if (!package) {
    Unusable(why, "no <package> element in <update>");
    return nullptr;
  }
  return package;
}

}  // namespace

uint32_t ParseVersionManifestBytes(const std::string& bytes, VersionManifest* manifest, UpdateReason* why) {
  if (manifest) *manifest = VersionManifest{};
  if (why) *why = UpdateReason();
  TiXmlDocument document;
  const TiXmlElement* package = LoadPackageElement(bytes, &document, why);
  if (!package) return 0;
  const char* codeText = ChildText(package, "bundleVersionCode");
  if (!codeText) return Unusable(why, "no text in <bundleVersionCode>");
  uint32_t code = VersionCodeFromText(codeText);
  if (code == 0 && why) {
    // Cut: the text comes from whoever served the file.
    *why = UpdateReason(UpdateCause::kManifestUnusable, {},
                        "<bundleVersionCode> \"" + std::string(codeText).substr(0, 40) + "\" is not a version above 0");
  }

  if (manifest) {
    ReadCode(package, "testVersionCode", &manifest->testVersionCode);
    ReadCode(package, "testStopVersionCode", &manifest->testStopVersionCode);
    ReadCode(package, "incVersionCode", &manifest->incVersionCode);
    if (const char* token = ChildText(package, "buldleTok")) manifest->buldleTok = token;
    if (const char* check = ChildText(package, "buldleCheck")) {
      manifest->buldleCheck = std::string(check) == "true";
    }
  }
  return code;
}

bool ReadPackageChildTexts(const std::string& bytes, const std::vector<std::string>& names,
                           std::map<std::string, std::string>* texts) {
  texts->clear();
  TiXmlDocument document;
  const TiXmlElement* package = LoadPackageElement(bytes, &document, nullptr);
  if (!package) return false;
  for (const std::string& name : names) {
    if (const char* text = ChildText(package, name.c_str())) (*texts)[name] = text;
  }
  return true;
}

bool ReadVersionManifestFile(plat::IPlatform& platform, const std::string& path, std::string* bytes) {
  return ReadFile(platform, path, bytes);
}

bool ReadVersionManifestFile(plat::IPlatform& platform, const std::u16string& path, std::string* bytes) {
  return ReadFile(platform, path, bytes);
}

uint32_t ParseVersionManifest(plat::IPlatform& platform, const std::string& path,
                              VersionManifest* manifest, UpdateReason* why) {
  return ParseFile(platform, path, manifest, why);
}

uint32_t ParseVersionManifest(plat::IPlatform& platform, const std::u16string& path,
                              VersionManifest* manifest, UpdateReason* why) {
  return ParseFile(platform, path, manifest, why);
}
