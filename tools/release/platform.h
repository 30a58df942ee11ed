// What the release tool needs from the platform: file digests and fetching a URL.
#pragma once
#include <filesystem>
#include <string>

namespace release {

// SHA-256 of a file as 64 lower-case hex digits; empty when it cannot be read.
std::string FileSha256(const std::filesystem::path& path);

struct Fetched {
  std::string sha256;  // digest of the body
  std::string error;   // empty on a 200 response
};
// GETs url and digests the body.
Fetched FetchSha256(const std::string& url);

// A path as UTF-8 with "/" separators, and back from a command-line argument.
std::string PathText(const std::filesystem::path& path);
std::filesystem::path PathFromArgument(const char* argument);

}  // namespace release
