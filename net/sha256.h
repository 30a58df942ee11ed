// SHA-256 of a file through the Windows CryptoAPI.
#pragma once
#include <windows.h>

#include <cstddef>
#include <string>

#include "win/handles.h"

namespace net {

// Feeds size bytes to a CryptoAPI hash, in pieces a DWORD can count; false when one fails.
bool HashBytes(HCRYPTHASH hash, const void* data, std::size_t size);

// A SHA-256 digest fed piece by piece: a download hashes each block as it writes it, so the
// file is never read back. Any provider failure makes Finish return empty.
class Sha256Digest {
 public:
  Sha256Digest();
  bool Add(const void* data, std::size_t size);  // false once anything has failed
  std::string Finish();  // 64 lower-case hex digits, or empty after a failure; call once

 private:
  win::CryptProvider provider_;
  win::CryptHash hash_;
  bool ok_ = false;
};

// 64 lower-case hex digits of the file's digest (an empty file has one too), or empty when the
// file cannot be opened for shared reading, a read fails or the provider fails. Streams 8192
// bytes at a time.
std::string ComputeFileSha256(const std::wstring& path);

// The same digest of everything readable through an open file handle, read from its start;
// empty on any read or provider failure (never the digest of a prefix).
std::string ComputeHandleSha256(HANDLE file);

}  // namespace net
