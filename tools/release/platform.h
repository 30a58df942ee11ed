// What the release tool needs from the platform: file digests, fetching a URL, and the
// release signing key (RSA-3072, RSASSA-PKCS1-v1_5 with SHA-256).
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace release {

// SHA-256 of a file as 64 lower-case hex digits; empty when it cannot be read.
std::string FileSha256(const std::filesystem::path& path);
// SHA-256 of bytes as 64 lower-case hex digits.
std::string Sha256Hex(const std::string& bytes);

struct Fetched {
  std::string sha256;  // digest of the body
  std::string body;    // the body itself, when asked for
  std::string error;   // empty on a 200 response
};
// GETs url and digests the body; with keepBody the body is kept too.
Fetched FetchSha256(const std::string& url, bool keepBody = false);

// A path as UTF-8 with "/" separators, and back from a command-line argument.
std::string PathText(const std::filesystem::path& path);
std::filesystem::path PathFromArgument(const char* argument);

// A new signing key pair: the private key (PKCS#8 PEM) created readable by its owner only, the
// public key as a SubjectPublicKeyInfo PEM. Refuses to replace an existing file. Returns an
// error text, empty on success.
// With password, the private key is encrypted (AES-256-CBC, PKCS#8) and opens only with it.
std::string GenerateSigningKeys(const std::filesystem::path& privatePem,
                                const std::filesystem::path& publicPem,
                                const std::string* password = nullptr);

// The signature of data with the private key in privatePem (big-endian bytes), or an error.
// An encrypted key opens with password (null: none given; never asked for on a terminal).
struct Signed {
  std::vector<unsigned char> signature;
  std::string publicPem;  // the public half of the key, PEM
  std::string error;
};
Signed SignData(const std::string& data, const std::filesystem::path& privatePem,
                const std::string* password = nullptr);

// Empty when signature signs data under the public key in publicPem; otherwise why not.
std::string VerifyData(const std::string& data, const std::vector<unsigned char>& signature,
                       const std::filesystem::path& publicPem);

}  // namespace release
