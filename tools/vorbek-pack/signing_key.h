// The publisher's Ed25519 signing key (OpenSSL EVP): made once with `vorbek-pack keygen`, kept
// offline, used by `vorbek-pack --sign-key` to sign each server version.xml. Single-threaded.
#pragma once

#include <memory>
#include <string>

// The name keygen gives the key file inside its folder.
constexpr char kSigningKeyFileName[] = "update-signing.key";

class SigningKey {
 public:
  SigningKey();
  ~SigningKey();
  SigningKey(SigningKey&& other) noexcept;
  SigningKey& operator=(SigningKey&& other) noexcept;
  SigningKey(const SigningKey&) = delete;
  SigningKey& operator=(const SigningKey&) = delete;

  bool ok() const { return key_ != nullptr; }
  // The base64 of the 32-byte public key: the loaders' update_key value.
  std::string PublicKeyBase64() const;
  // The 64-byte signature of bytes; empty on failure.
  std::string Sign(const std::string& bytes) const;

  // A fresh random key.
  static SigningKey Generate();
  // Reads a PEM private key file (PKCS #8, unencrypted) that must hold an Ed25519 key. An
  // invalid key with a message in *error.
  static SigningKey Load(const std::string& hostPath, std::string* error);

  // Writes the key as PEM to hostPath, created new with mode 0600 (an existing file is never
  // replaced). False with a message.
  bool WriteNew(const std::string& hostPath, std::string* error) const;

 private:
  void* key_ = nullptr;  // EVP_PKEY
};
