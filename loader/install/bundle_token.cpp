// The bundle token: the listed DLL digests, scrambled with a 5-byte key, digested again.
#include <array>
#include <string>
#include <string_view>

#include "common/digest.h"
#include "loader/install/game_files.h"
#include "loader/install/settings.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

BundleTokenKey DefaultBundleTokenKey() { return {0x5A, 0xC3, 0x19, 0xE7, 0x4D}; }

bool ParseBundleTokenKey(const std::string& hex, BundleTokenKey* key) {
  if (hex.size() != 10) return false;
  BundleTokenKey parsed{};
  for (size_t i = 0; i < parsed.size(); ++i) {
    int high = HexValue(hex[2 * i]);
    int low = HexValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    parsed[i] = static_cast<uint8_t>(high * 16 + low);
  }
  if (key != nullptr) *key = parsed;
  return true;
}

bool ReadBundleTokenKey(plat::IPlatform& platform, BundleTokenKey* key) {
  *key = DefaultBundleTokenKey();
  const std::string text = ReadSettingA(platform, kSettingsSection, "bundle_token_key", "");
  if (text.empty() || ParseBundleTokenKey(text, key)) return true;
  *key = DefaultBundleTokenKey();
  return false;
}

std::string ComputeBundleTokenFrom(const std::map<std::string, std::string>& digests,
                                   const BundleTokenKey& key) {
  std::string text;
  for (std::string_view name : kDigestedDllNames) {
    auto it = digests.find(std::string(name));
    if (it != digests.end()) text += it->second;
  }
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(text[i] ^ key[i % key.size()]);
  // The whole length is digested: a scrambled byte may well be zero.
  return Md5Hex(text);
}

std::string ComputeBundleToken(const BundleTokenKey& key) { return ComputeBundleTokenFrom(DllDigestTable(), key); }
