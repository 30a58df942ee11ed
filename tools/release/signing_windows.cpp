// Windows console build of the release signing key: verification only, with the installer's
// own CryptoAPI check (keys are made and used where OpenSSL is, in the Linux build).
#include <windows.h>

#include <fstream>
#include <sstream>

#include "net/signature.h"
#include "tools/release/platform.h"

namespace release {

std::string GenerateSigningKeys(const std::filesystem::path&, const std::filesystem::path&,
                                const std::string*) {
  return "keygen runs in the Linux build of tessaro-release (build/host)";
}

Signed SignData(const std::string&, const std::filesystem::path&, const std::string*) {
  return {.signature = {},
          .publicPem = {},
          .error = "sign runs in the Linux build of tessaro-release (build/host)"};
}

std::string VerifyData(const std::string& data, const std::vector<unsigned char>& signature,
                       const std::filesystem::path& publicPem) {
  std::ifstream in(publicPem, std::ios::binary);
  if (!in) return "cannot read " + publicPem.string();
  std::stringstream pem;
  pem << in.rdbuf();
  if (!net::VerifyRsaSha256(pem.str(), data, signature)) {
    return "the signature does not match this manifest and key (or the key is no RSA-3072 "
           "public key)";
  }
  return {};
}

}  // namespace release
