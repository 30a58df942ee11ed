// Windows console build: the installer's own CryptoAPI digest and WinINet download.
#include <windows.h>

#include <fstream>
#include <iterator>

#include "net/http.h"
#include "net/sha256.h"
#include "tools/release/platform.h"
#include "win/text_encoding.h"

namespace release {

// The digest uses the wide path, so non-ASCII file names reach Windows unchanged.
std::string FileSha256(const std::filesystem::path& path) {
  return net::ComputeFileSha256(path.wstring());
}

std::string Sha256Hex(const std::string& bytes) {
  net::Sha256Digest digest;
  digest.Add(bytes.data(), bytes.size());
  return digest.Finish();
}

Fetched FetchSha256(const std::string& url, bool keepBody) {
  Fetched fetched;
  wchar_t folder[MAX_PATH];
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  // A unique temp file with the prefix "trl" in the user's temp folder receives the download,
  // which is hashed and optionally read back; the file is deleted afterwards whether or not the
  // download worked.
  GetTempFileNameW(folder, L"trl", 0, temp);
  if (!net::HttpDownloadToFile(url, temp)) {
    fetched.error = "download failed after three attempts";
  } else {
    fetched.sha256 = net::ComputeFileSha256(temp);
    if (keepBody) {
      std::ifstream in(std::filesystem::path(temp), std::ios::binary);
      fetched.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  DeleteFileW(temp);
  return fetched;
}

std::string PathText(const std::filesystem::path& path) {
  // The wide generic path is converted to UTF-8, so reports print "/"-separated text.
  return win::WideToUtf8(path.generic_wstring());
}

std::filesystem::path PathFromArgument(const char* argument) {
  // Arguments are read as UTF-8, not in the active code page.
  return std::filesystem::u8path(argument);
}

}  // namespace release
