#include "tools/vorbek-pack/signing_key.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "loader/update/manifest_signature.h"

namespace {

EVP_PKEY* Key(void* key) { return static_cast<EVP_PKEY*>(key); }

}  // namespace

SigningKey::SigningKey() = default;

SigningKey::~SigningKey() { EVP_PKEY_free(Key(key_)); }

SigningKey::SigningKey(SigningKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}

SigningKey& SigningKey::operator=(SigningKey&& other) noexcept {
  if (this != &other) {
    EVP_PKEY_free(Key(key_));
    key_ = std::exchange(other.key_, nullptr);
  }
  return *this;
}

SigningKey SigningKey::Generate() {
  SigningKey result;
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
  EVP_PKEY* key = nullptr;
  if (ctx && EVP_PKEY_keygen_init(ctx) == 1 && EVP_PKEY_keygen(ctx, &key) == 1) result.key_ = key;
  EVP_PKEY_CTX_free(ctx);
  return result;
}

SigningKey SigningKey::Load(const std::string& hostPath, std::string* error) {
  SigningKey result;
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) {
    *error = "cannot read the signing key " + hostPath;
    return result;
  }
  const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  // No passphrase callback: an encrypted key fails here instead of prompting.
  EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, [](char*, int, int, void*) { return 0; }, nullptr)
                      : nullptr;
  BIO_free(bio);
  if (!key) {
    *error = hostPath + " is not an unencrypted PEM private key (make one with vorbek-pack keygen)";
    return result;
  }
  if (EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
    EVP_PKEY_free(key);
    *error = hostPath + " is not an Ed25519 key (make one with vorbek-pack keygen)";
    return result;
  }
  result.key_ = key;
  return result;
}

std::string SigningKey::PublicKeyBase64() const {
  unsigned char raw[kUpdateKeyBytes];
  size_t size = sizeof raw;
  if (!key_ || EVP_PKEY_get_raw_public_key(Key(key_), raw, &size) != 1 || size != sizeof raw) return {};
  return EncodeBase64(std::string_view(reinterpret_cast<const char*>(raw), size));
}

std::string SigningKey::Sign(const std::string& bytes) const {
  if (!key_) return {};
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  std::string signature(kSignatureBytes, '\0');
  size_t size = signature.size();
  // Ed25519 signs the message itself: the one-shot call is the only form.
  const bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, Key(key_)) == 1 &&
                  EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &size,
                                 reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1;
  EVP_MD_CTX_free(ctx);
  if (!ok || size != kSignatureBytes) return {};
  return signature;
}

bool SigningKey::WriteNew(const std::string& hostPath, std::string* error) const {
  if (!key_) {
    *error = "no key was made";
    return false;
  }
  BIO* bio = BIO_new(BIO_s_mem());
  std::string pem;
  if (bio && PEM_write_bio_PrivateKey(bio, Key(key_), nullptr, nullptr, 0, nullptr, nullptr) == 1) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    if (n > 0) pem.assign(data, static_cast<size_t>(n));
  }
  BIO_free(bio);
  if (pem.empty()) {
    *error = "the key could not be written as PEM";
    return false;
  }
  // O_EXCL: an existing key (perhaps the one every player's loader trusts) is never replaced.
  const int fd = ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = errno == EEXIST ? hostPath + " exists already; it is never replaced (move it away first)"
                             : "cannot create " + hostPath + ": " + std::strerror(errno);
    return false;
  }
  bool ok = ::fchmod(fd, 0600) == 0;  // whatever the umask did
  size_t done = 0;
  while (ok && done < pem.size()) {
    const ssize_t n = ::write(fd, pem.data() + done, pem.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    ::unlink(hostPath.c_str());
    *error = "cannot write " + hostPath;
  }
  return ok;
}
