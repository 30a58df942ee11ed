// The limit of the mandated hashing API under Wine: every file under a folder digested with the
// installer's own ComputeFileSha256 (same CryptoAPI calls), timed inside the process so that
// Wine's process start is not counted. The installer's copy of its manifest is not a product
// file: its check phase does not digest it, and neither does this. Usage: hash_limit DIR ->
// "files<TAB>seconds"
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/manifest.h"
#include "net/sha256.h"
#include "win/handles.h"
#include "win/text_encoding.h"

namespace {

void CollectFiles(const std::wstring& dir, std::vector<std::wstring>& files) {
  WIN32_FIND_DATAW found;
  win::FindHandle find(FindFirstFileW((dir + L"\\*").c_str(), &found));
  if (!find) return;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L".." || name == win::Utf8ToWide(core::kInstalledManifestFile)) {
      continue;
    }
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      CollectFiles(dir + L"\\" + name, files);
    } else {
      files.push_back(dir + L"\\" + name);
    }
  } while (FindNextFileW(find.get(), &found));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hash_limit DIR\n");
    return 2;
  }
  std::vector<std::wstring> files;
  CollectFiles(win::Utf8ToWide(argv[1]), files);
  const auto start = std::chrono::steady_clock::now();
  std::size_t digested = 0;
  for (const std::wstring& file : files) digested += net::ComputeFileSha256(file).size() == 64;
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  std::printf("%zu\t%.3f\n", digested, spent.count());
  return digested == files.size() && !files.empty() ? 0 : 1;
}
