// SHA-256 of a file through the Windows CryptoAPI.
#pragma once
#include <string>

namespace net {

// 64 lower-case hex digits of the file's digest (an empty file has one too), or empty when the
// file cannot be opened for shared reading or the provider fails. Streams 8192 bytes at a time.
std::string ComputeFileSha256(const std::wstring& path);

}  // namespace net
