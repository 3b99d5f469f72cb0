// The update key setting and the Ed25519 signature of the server's version.xml (OpenSSL EVP
// does the cryptography). Pure functions over bytes; thread-safe.
//
// A signature file holds the standard base64 (with padding) of the 64-byte Ed25519 signature
// of the exact bytes of version.xml, optionally followed by one line end (LF or CR LF).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t kMaxUpdateKeys = 4;
constexpr size_t kUpdateKeyBytes = 32;
constexpr size_t kSignatureBytes = 64;

using UpdateKey = std::array<uint8_t, kUpdateKeyBytes>;

enum class KeySetting { Absent, Valid, Invalid };

// update_key: empty or blanks only is Absent. Otherwise one to four items separated by commas,
// each (blanks around it ignored) the base64 of 32 bytes: Valid, *keys filled. Anything else
// (bad base64, another length, an empty item, a fifth key) is Invalid with *keys empty.
KeySetting ParseUpdateKeys(std::string_view text, std::vector<UpdateKey>* keys);

enum class SignatureVerdict { Valid, Malformed, Wrong };

// Malformed: the file is not one base64 text of 64 bytes (e.g. an error page, empty, cut).
// Valid: the signature verifies over exactly manifestBytes with at least one of the keys.
SignatureVerdict VerifyManifestSignature(std::string_view manifestBytes, std::string_view signatureFile,
                                         const std::vector<UpdateKey>& keys);

// Standard base64 with padding, canonical form only (what EncodeBase64 writes); false on any
// other text, *bytes then empty.
bool DecodeBase64(std::string_view text, std::string* bytes);
std::string EncodeBase64(std::string_view bytes);

// The signature's address: ".sig" appended to the manifest address's path, before any query
// ("?") or fragment ("#").
std::string SignatureUrl(const std::string& manifestUrl);
