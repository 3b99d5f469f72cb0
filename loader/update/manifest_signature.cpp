#include "loader/update/manifest_signature.h"

#include <openssl/evp.h>

#include <memory>

namespace {

bool IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};

bool VerifiesWith(const UpdateKey& key, std::string_view message, const std::string& signature) {
  std::unique_ptr<EVP_PKEY, PkeyFree> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  if (!pkey) return false;
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx) return false;
  // Ed25519 signs the message itself (no separate digest): the one-shot call is the only form.
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

}  // namespace

std::string EncodeBase64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

bool DecodeBase64(std::string_view text, std::string* bytes) {
  bytes->clear();
  if (text.empty() || text.size() % 4 != 0) return false;
  size_t padding = 0;
  if (text.back() == '=') ++padding;
  if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
  for (size_t i = 0; i < text.size() - padding; ++i) {
    if (!IsBase64Char(text[i])) return false;
  }
  std::string out(text.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0 || static_cast<size_t>(n) != out.size()) return false;
  out.resize(out.size() - padding);  // EVP_DecodeBlock counts the padding as zero bytes
  // One text per byte string: unused low bits of the last character must be zero.
  if (EncodeBase64(out) != text) return false;
  *bytes = std::move(out);
  return true;
}

KeySetting ParseUpdateKeys(std::string_view text, std::vector<UpdateKey>* keys) {
  keys->clear();
  if (TrimBlanks(text).empty()) return KeySetting::Absent;
  std::vector<UpdateKey> parsed;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::string_view item = TrimBlanks(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
    std::string raw;
    if (!DecodeBase64(item, &raw) || raw.size() != kUpdateKeyBytes) return KeySetting::Invalid;
    if (parsed.size() == kMaxUpdateKeys) return KeySetting::Invalid;
    UpdateKey key;
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(raw[i]);
    parsed.push_back(key);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  *keys = std::move(parsed);
  return KeySetting::Valid;
}

SignatureVerdict VerifyManifestSignature(std::string_view manifestBytes, std::string_view signatureFile,
                                         const std::vector<UpdateKey>& keys) {
  std::string_view text = signatureFile;
  if (!text.empty() && text.back() == '\n') {
    text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  }
  std::string signature;
  if (!DecodeBase64(text, &signature) || signature.size() != kSignatureBytes) return SignatureVerdict::Malformed;
  for (const UpdateKey& key : keys) {
    if (VerifiesWith(key, manifestBytes, signature)) return SignatureVerdict::Valid;
  }
  return SignatureVerdict::Wrong;
}

std::string SignatureUrl(const std::string& manifestUrl) {
  const size_t end = manifestUrl.find_first_of("?#");
  if (end == std::string::npos) return manifestUrl + ".sig";
  return manifestUrl.substr(0, end) + ".sig" + manifestUrl.substr(end);
}
