// Verifies the product team's signature over a downloaded text with the system's CryptoAPI.
#pragma once
#include <string_view>
#include <vector>

namespace net {

// True when signature (RSASSA-PKCS1-v1_5 with SHA-256, bytes big-endian as OpenSSL writes them)
// signs data under the RSA-3072 public key in publicKeyPem ("-----BEGIN PUBLIC KEY-----", a
// SubjectPublicKeyInfo). Any other key, a malformed key or a failing API gives false.
bool VerifyRsaSha256(std::string_view publicKeyPem, std::string_view data,
                     const std::vector<unsigned char>& signature);

}  // namespace net
