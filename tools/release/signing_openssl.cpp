// Host side of the release signing key: OpenSSL's libcrypto.
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "core/manifest_signature.h"
#include "tools/release/platform.h"

namespace release {
namespace {

// An RSA signature is as long as its modulus, so the byte length times 8 gives the key bits; 384
// bytes gives 3072, the size named in the error text below.
constexpr int kKeyBits = static_cast<int>(core::kSignatureBytes * 8);

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

std::string OpenSslError() {
  char text[256];
  // ERR_get_error takes the earliest queued error, and the text is cut to fit the 256-byte buffer.
  ERR_error_string_n(ERR_get_error(), text, sizeof text);
  return text;
}

// Writes one PEM through write into a new file of the given mode; never replaces a file.
template <typename Write>
std::string WritePem(const std::filesystem::path& path, mode_t mode, Write write) {
  // O_CREAT | O_EXCL makes open fail when the path exists, so no file is ever replaced; mode
  // applies only to the new file, further limited by the umask.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
  if (fd < 0) return "cannot create " + path.string();
  FILE* file = fdopen(fd, "w");
  const bool written = file != nullptr && write(file);
  // When fdopen fails, the descriptor is still open and is closed directly; otherwise fclose
  // closes both the stream and the descriptor.
  const bool closed = file != nullptr ? fclose(file) == 0 : close(fd) == 0;
  if (written && closed) return {};
  // A partly written or unclosed file is removed, so no unusable PEM is left behind.
  unlink(path.c_str());
  return "cannot write " + path.string();
}

// The RSA key of kKeyBits in a PEM file, read with read; null with an error otherwise.
template <typename Read>
Key ReadKey(const std::filesystem::path& path, Read read, const char* kind, std::string& error) {
  Key key(nullptr, EVP_PKEY_free);
  FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) {
    error = "cannot read " + path.string();
    return key;
  }
  key.reset(read(file));
  std::fclose(file);
  if (!key) {
    error = path.string() + " is not a PEM " + kind;
  } else if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA ||
             EVP_PKEY_get_bits(key.get()) != kKeyBits) {
    error = path.string() + " is not an RSA-3072 key (tessaro-release keygen makes one)";
    key.reset();
  }
  return key;
}

// The password of an encrypted key, handed to OpenSSL instead of its terminal prompt: the tool
// also runs where nobody can answer one.
struct Password {
  const std::string* text = nullptr;  // null: none was given
  bool asked = false;
};

// OpenSSL's password callback: it returns the number of bytes placed in buffer, and -1 stops the
// read. The text is copied without a NUL, and a password longer than buffer is refused rather than
// cut short.
int GivePassword(char* buffer, int size, int, void* user) {
  auto* password = static_cast<Password*>(user);
  password->asked = true;
  if (password->text == nullptr || static_cast<int>(password->text->size()) > size) return -1;
  password->text->copy(buffer, password->text->size());
  return static_cast<int>(password->text->size());
}

Key ReadPrivateKey(const std::filesystem::path& path, const std::string* passwordText,
                   std::string& error) {
  Password password{passwordText};
  Key key = ReadKey(
      path,
      [&password](FILE* f) { return PEM_read_PrivateKey(f, nullptr, GivePassword, &password); },
      "private key", error);
  // asked tells an encrypted key apart from a file that is no key at all: with no password the
  // message asks for one, and with one it says the password is wrong.
  if (!key && password.asked) {
    error = passwordText == nullptr
                ? path.string() + " is encrypted: give its password with --password-file FILE"
                : "the password does not open " + path.string();
  }
  return key;
}

Key ReadPublicKey(const std::filesystem::path& path, std::string& error) {
  return ReadKey(
      path, [](FILE* f) { return PEM_read_PUBKEY(f, nullptr, nullptr, nullptr); }, "public key",
      error);
}

}  // namespace

std::string GenerateSigningKeys(const std::filesystem::path& privatePem,
                                const std::filesystem::path& publicPem,
                                const std::string* password) {
  // Both paths are checked before a key is made, so generation is skipped when either file exists.
  for (const auto& path : {privatePem, publicPem}) {
    if (access(path.c_str(), F_OK) == 0) return path.string() + " exists; not replaced";
  }
  Key key(EVP_RSA_gen(kKeyBits), EVP_PKEY_free);
  if (!key) return "key generation failed: " + OpenSslError();
  // The private key file gets mode 0600. With a password it is written as PKCS#8 encrypted with
  // AES-256-CBC; without one it is written unencrypted.
  std::string error = WritePem(privatePem, 0600, [&](FILE* f) {
    if (password != nullptr) {
      return PEM_write_PKCS8PrivateKey(f, key.get(), EVP_aes_256_cbc(), password->data(),
                                       static_cast<int>(password->size()), nullptr, nullptr) == 1;
    }
    return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  });
  if (!error.empty()) return error;
  error = WritePem(publicPem, 0644, [&](FILE* f) { return PEM_write_PUBKEY(f, key.get()) == 1; });
  if (!error.empty()) unlink(privatePem.c_str());  // no half of a pair
  return error;
}

Signed SignData(const std::string& data, const std::filesystem::path& privatePem,
                const std::string* password) {
  Signed result;
  const Key key = ReadPrivateKey(privatePem, password, result.error);
  if (!key) return result;
  DigestContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  std::size_t size = 0;
  EVP_PKEY_CTX* settings = nullptr;
  // EVP_DigestSign runs twice: a first call with no buffer reports the largest signature size. The
  // padding is RSA PKCS#1 v1.5 over SHA-256, and settings belongs to context, so it is not freed
  // here.
  if (!context ||
      EVP_DigestSignInit(context.get(), &settings, EVP_sha256(), nullptr, key.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(settings, RSA_PKCS1_PADDING) != 1 ||
      EVP_DigestSign(context.get(), nullptr, &size,
                     reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1) {
    result.error = "signing failed: " + OpenSslError();
    return result;
  }
  result.signature.resize(size);
  if (EVP_DigestSign(context.get(), result.signature.data(), &size,
                     reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1) {
    result.error = "signing failed: " + OpenSslError();
    result.signature.clear();
    return result;
  }
  // The buffer is cut to the length that the second call actually wrote.
  result.signature.resize(size);
  // The public key PEM is derived from the private key and returned with the signature; if writing
  // it fails, publicPem stays empty and the signing still counts as done.
  std::unique_ptr<BIO, decltype(&BIO_free)> pem(BIO_new(BIO_s_mem()), BIO_free);
  char* bytes = nullptr;
  if (pem && PEM_write_bio_PUBKEY(pem.get(), key.get()) == 1) {
    const long length = BIO_get_mem_data(pem.get(), &bytes);
    if (length > 0) result.publicPem.assign(bytes, static_cast<std::size_t>(length));
  }
  return result;
}

std::string VerifyData(const std::string& data, const std::vector<unsigned char>& signature,
                       const std::filesystem::path& publicPem) {
  std::string error;
  const Key key = ReadPublicKey(publicPem, error);
  if (!key) return error;
  DigestContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_PKEY_CTX* settings = nullptr;
  if (!context ||
      EVP_DigestVerifyInit(context.get(), &settings, EVP_sha256(), nullptr, key.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(settings, RSA_PKCS1_PADDING) != 1) {
    return "verification failed: " + OpenSslError();
  }
  // Only a return of 1 means a match. A mismatch or a malformed signature gives the same message,
  // and the error queue is cleared so that a later OpenSslError does not report this old failure.
  if (EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1) {
    ERR_clear_error();
    return "the signature does not match this manifest and key";
  }
  return {};
}

}  // namespace release
