#include <windows.h>

#include "net/sha256.h"

#include <wincrypt.h>

#include <cstdio>

#include "win/handles.h"

namespace net {
namespace {

// Releasing a process's last context of a provider unloads the provider's DLL, and the next
// acquire loads it again: under Wine that reload costs about 3 ms, more than the digest of a
// small file. One context held for the life of the process keeps the DLL loaded; every digest
// still acquires and releases its own context.
void KeepProviderLoaded() {
  static const HCRYPTPROV held = [] {
    HCRYPTPROV provider = 0;
    CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT);
    return provider;
  }();
  (void)held;
}

}  // namespace

std::string ComputeFileSha256(const std::wstring& path) {
  win::FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return {};
  return ComputeHandleSha256(file.get());
}

Sha256Digest::Sha256Digest() {
  KeepProviderLoaded();
  ok_ =
      CryptAcquireContextA(provider_.put(), nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) &&
      CryptCreateHash(provider_.get(), CALG_SHA_256, 0, 0, hash_.put());
}

bool HashBytes(HCRYPTHASH hash, const void* data, std::size_t size) {
  const BYTE* bytes = static_cast<const BYTE*>(data);
  while (size > 0) {
    const DWORD piece = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    if (!CryptHashData(hash, bytes, piece, 0)) return false;
    bytes += piece;
    size -= piece;
  }
  return true;
}

bool Sha256Digest::Add(const void* data, std::size_t size) {
  ok_ = ok_ && HashBytes(hash_.get(), data, size);
  return ok_;
}

std::string Sha256Digest::Finish() {
  BYTE digest[32];
  DWORD length = sizeof digest;
  if (!ok_ || !CryptGetHashParam(hash_.get(), HP_HASHVAL, digest, &length, 0)) return {};
  ok_ = false;  // the hash is finished: nothing more may be added
  std::string hex;
  char pair[3];
  for (DWORD i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

std::string ComputeHandleSha256(HANDLE file) {
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return {};
  Sha256Digest digest;
  // A read that fails part-way (a locked range, a network drive gone) must not yield the
  // digest of the bytes read so far: a prefix could match nothing real, or worse, something.
  BYTE buffer[8192];
  while (true) {
    DWORD read = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &read, nullptr)) return {};
    if (read == 0) break;
    if (!digest.Add(buffer, read)) return {};
  }
  return digest.Finish();
}

}  // namespace net
