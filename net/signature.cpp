/*
 * Checks an RSA-3072 signature with CryptoAPI: the PEM text is decoded to DER, parsed as a
 * public-key info, and imported into a verify-only provider only when it is RSA of exactly
 * kKeyBits. The data is then hashed with SHA-256, and the byte-reversed signature is checked
 * against that hash.
 */
#include <windows.h>

#include "net/signature.h"

#include <wincrypt.h>

#include <algorithm>

#include "net/sha256.h"
#include "win/handles.h"

namespace net {
namespace {

// 3072 bits makes 384 signature bytes, so VerifyRsaSha256 refuses any other length before it
// acquires a provider.
constexpr DWORD kKeyBits = 3072;

// The SubjectPublicKeyInfo bytes inside a PEM text; empty when it is not base64 PEM.
std::vector<BYTE> PemToDer(std::string_view pem) {
  DWORD size = 0;
  if (pem.empty() ||
      !CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                            nullptr, &size, nullptr, nullptr)) {
    return {};
  }
  // The first call, with a null buffer, only reports the size needed; this call fills der and may
  // shrink size, hence the resize below.
  std::vector<BYTE> der(size);
  if (!CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                            der.data(), &size, nullptr, nullptr)) {
    return {};
  }
  der.resize(size);
  return der;
}

// The RSA public key of der, imported into provider; empty unless it is RSA of kKeyBits.
win::CryptKey ImportRsaKey(HCRYPTPROV provider, const std::vector<BYTE>& der) {
  CERT_PUBLIC_KEY_INFO* info = nullptr;
  DWORD size = 0;
  if (der.empty() || !CryptDecodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, der.data(),
                                          static_cast<DWORD>(der.size()), CRYPT_DECODE_ALLOC_FLAG,
                                          nullptr, &info, &size)) {
    return {};
  }
  win::LocalMemory held(info);
  win::CryptKey key;
  if (std::string_view(info->Algorithm.pszObjId) != szOID_RSA_RSA ||
      !CryptImportPublicKeyInfo(provider, X509_ASN_ENCODING, info, key.put())) {
    return {};
  }
  DWORD bits = 0;
  DWORD length = sizeof bits;
  // KP_KEYLEN gives the modulus length in bits, so a 2048- or 4096-bit RSA key is refused here
  // even though it imported.
  if (!CryptGetKeyParam(key.get(), KP_KEYLEN, reinterpret_cast<BYTE*>(&bits), &length, 0) ||
      bits != kKeyBits) {
    return {};
  }
  return key;
}

}  // namespace

bool VerifyRsaSha256(std::string_view publicKeyPem, std::string_view data,
                     const std::vector<unsigned char>& signature) {
  if (signature.size() != kKeyBits / 8) return false;
  win::CryptProvider provider;
  if (!CryptAcquireContextW(provider.put(), nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) {
    return false;
  }
  // A PEM that does not decode gives an empty DER vector, which ImportRsaKey turns into an empty
  // key; the !key test below then returns false.
  const win::CryptKey key = ImportRsaKey(provider.get(), PemToDer(publicKeyPem));
  win::CryptHash hash;
  if (!key || !CryptCreateHash(provider.get(), CALG_SHA_256, 0, 0, hash.put()) ||
      !HashBytes(hash.get(), data.data(), data.size())) {
    return false;
  }
  // CryptoAPI takes the signature little-endian.
  std::vector<BYTE> reversed(signature.rbegin(), signature.rend());
  return CryptVerifySignatureW(hash.get(), reversed.data(), static_cast<DWORD>(reversed.size()),
                               key.get(), nullptr, 0) != FALSE;
}

}  // namespace net
