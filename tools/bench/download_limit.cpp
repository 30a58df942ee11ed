// The limit of the mandated download path under Wine: every listed file fetched with the
// installer's own HttpDownloadToFile (same WinINet calls, hashed with CryptoAPI as it is written,
// one pass over each byte), one after another, timed inside the process so that Wine's process
// start is not counted. Usage: download_limit BASE_URL DIR LIST -> "files<TAB>seconds"
// LIST holds one relative path per line, "/" separated; BASE_URL ends with "/".
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "net/http.h"
#include "system/file_tree.h"
#include "win/text_encoding.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: download_limit BASE_URL DIR LIST\n");
    return 2;
  }
  std::vector<std::string> paths;
  std::ifstream list(argv[3]);
  for (std::string line; std::getline(list, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) paths.push_back(line);
  }
  const std::string base = argv[1];
  const std::wstring dir = win::Utf8ToWide(argv[2]);
  const auto start = std::chrono::steady_clock::now();
  std::size_t fetched = 0;
  for (const std::string& path : paths) {
    std::wstring target = dir + L"\\" + win::Utf8ToWide(path);
    for (wchar_t& c : target) c = c == L'/' ? L'\\' : c;
    std::string digest;
    fetched += sys::CreateParentFolders(target) &&
               net::HttpDownloadToFile(base + path, target, &digest) && digest.size() == 64;
  }
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  std::printf("%zu\t%.3f\n", fetched, spent.count());
  return fetched == paths.size() && !paths.empty() ? 0 : 1;
}
