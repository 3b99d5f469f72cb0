#include "tools/vorbek-pack/manifest_signing.h"

#include <chrono>

#include "loader/update/manifest_signature.h"
#include "loader/update/manifest_trust.h"

namespace {

std::string Element(const char* name, const std::string& value) {
  return std::string("    <") + name + ">" + value + "</" + name + ">\n";
}

bool AddPackage(const PackageInfo& info, std::string* elements, std::string* error) {
  if (!info.written || info.sha256.empty()) {
    *error = info.name + " was not written; nothing to sign";
    return false;
  }
  const TrustElementNames names = PackageElementNames(info.kind);
  *elements += Element(names.size, std::to_string(info.bytes));
  *elements += Element(names.sha256, info.sha256);
  return true;
}

}  // namespace

bool PrepareTrustElements(int32_t validDays, PackResult* r, std::string* elements, std::string* error) {
  elements->clear();
  if (!AddPackage(r->full, elements, error)) return false;
  if (r->hasInc && !AddPackage(r->inc, elements, error)) return false;
  if (r->hasTest && !AddPackage(r->test, elements, error)) return false;
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch()).count();
  r->signedAt = now < 0 ? 0 : static_cast<uint64_t>(now);
  *elements += Element(kSignedAtElement, std::to_string(r->signedAt));
  if (validDays > 0) {
    r->expiresAt = r->signedAt + static_cast<uint64_t>(validDays) * 86400u;
    *elements += Element(kExpiresAtElement, std::to_string(*r->expiresAt));
  }
  return true;
}

std::string SignatureFileText(const SigningKey& key, const std::string& manifestXml) {
  const std::string signature = key.Sign(manifestXml);
  if (signature.empty()) return {};
  return EncodeBase64(signature) + "\n";
}
