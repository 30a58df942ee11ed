// SHA-256 of a file through the Windows CryptoAPI.
#pragma once
#include <windows.h>

#include <string>

namespace net {

// 64 lower-case hex digits of the file's digest (an empty file has one too), or empty when the
// file cannot be opened for shared reading, a read fails or the provider fails. Streams 8192
// bytes at a time.
std::string ComputeFileSha256(const std::wstring& path);

// The same digest of everything readable through an open file handle, read from its start;
// empty on any read or provider failure (never the digest of a prefix).
std::string ComputeHandleSha256(HANDLE file);

}  // namespace net
