// Where the time of one file goes under Wine: each per-file step of an install, timed on its own
// with the installer's own code. Usage: step_costs URL WORKDIR [REPEATS] [BIG_URL]
// URL names a small file on a fast server, BIG_URL a large one (its transfer rate). When an
// installer window is open, its synchronous repaint is timed too, through the same send that a
// worker thread uses.
#include <windows.h>

#include <shlobj.h>
#include <shlwapi.h>
#include <wincrypt.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "core/texts.h"
#include "net/http.h"
#include "net/sha256.h"
#include "ui/window_screen.h"
#include "win/handles.h"
#include "win/text_encoding.h"

namespace {

double MillisecondsPerCall(int repeats, const std::function<void()>& step) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; ++i) step();
  const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / repeats;
}

void Report(const char* step, double ms) { std::printf("%s\t%.3f\tms\n", step, ms); }

// Megabytes per second of CryptHashData over bytes already in memory, fed in chunks.
double HashRate(const std::string& bytes, std::size_t chunk) {
  HCRYPTPROV provider = 0;
  HCRYPTHASH hash = 0;
  CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT);
  CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash);
  const double ms = MillisecondsPerCall(1, [&] {
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
      CryptHashData(hash, reinterpret_cast<const BYTE*>(bytes.data()) + at,
                    static_cast<DWORD>(std::min(chunk, bytes.size() - at)), 0);
    }
  });
  CryptDestroyHash(hash);
  CryptReleaseContext(provider, 0);
  return bytes.size() / 1e6 / (ms / 1000.0);
}

void AcquireAndRelease() {
  HCRYPTPROV provider = 0;
  if (CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) {
    CryptReleaseContext(provider, 0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: step_costs URL WORKDIR [REPEATS] [BIG_URL]\n");
    return 2;
  }
  const std::string url = argv[1];
  const std::wstring dir = win::Utf8ToWide(argv[2]);
  const int repeats = argc > 3 ? std::atoi(argv[3]) : 200;
  const std::wstring target = dir + L"\\sub\\step.bin";
  SHCreateDirectoryExW(nullptr, (dir + L"\\sub").c_str(), nullptr);

  bool downloaded = true;
  Report("download (HttpDownloadToFile)", MillisecondsPerCall(repeats, [&] {
           downloaded = net::HttpDownloadToFile(url, target) && downloaded;
         }));
  if (!downloaded) {
    std::fprintf(stderr, "step_costs: download of %s failed\n", url.c_str());
    return 1;
  }
  // Before the first digest nothing holds the provider: each release unloads its DLL.
  Report("provider acquire+release, first digest not yet run",
         MillisecondsPerCall(repeats, AcquireAndRelease));
  Report("digest (ComputeFileSha256)",
         MillisecondsPerCall(repeats, [&] { net::ComputeFileSha256(target); }));
  Report("provider acquire+release, after a digest",
         MillisecondsPerCall(repeats, AcquireAndRelease));
  Report("parent folder + exists check", MillisecondsPerCall(repeats, [&] {
           SHCreateDirectoryExW(nullptr, (dir + L"\\sub").c_str(), nullptr);
           PathFileExistsW(target.c_str());
         }));

  const HWND window = FindWindowA(core::text::kWindowClass, nullptr);
  if (window != nullptr) {
    Report("message round trip to the window",
           MillisecondsPerCall(repeats, [&] { SendMessageW(window, WM_NULL, 0, 0); }));
    Report("synchronous repaint (idle window, every control shown)",
           MillisecondsPerCall(repeats, [&] {
             InvalidateRect(window, nullptr, FALSE);
             SendMessageW(window, WM_PAINT, 0, 0);
           }));
    // What a status text invalidates (at 96 dpi), as the window's screen does.
    const RECT line = ui::StatusLineArea(core::ComputeLayout(1.0f));
    Report("synchronous repaint of the status line", MillisecondsPerCall(repeats, [&] {
             InvalidateRect(window, &line, FALSE);
             SendMessageW(window, WM_PAINT, 0, 0);
           }));
  }
  // The bytes side: the mandated API's rate on a large file, and whether it is per call.
  const std::string big(32u << 20, '\x5a');
  const std::wstring bigPath = dir + L"\\big.bin";
  {
    win::FileHandle file(CreateFileW(bigPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file ||
        !WriteFile(file.get(), big.data(), static_cast<DWORD>(big.size()), &written, nullptr) ||
        written != big.size()) {
      std::fprintf(stderr, "step_costs: cannot write %s\\big.bin\n", argv[2]);
      return 1;
    }
  }
  const double fileMs = MillisecondsPerCall(1, [&] { net::ComputeFileSha256(bigPath); });
  std::printf("digest of a 32 MiB file (ComputeFileSha256)\t%.1f\tMB/s\n",
              big.size() / 1e6 / (fileMs / 1000.0));
  std::printf("CryptHashData from memory, 8 KiB per call\t%.1f\tMB/s\n", HashRate(big, 8192));
  std::printf("CryptHashData from memory, 1 MiB per call\t%.1f\tMB/s\n", HashRate(big, 1 << 20));
  if (argc > 4) {
    bool fetched = false;
    const double bigMs =
        MillisecondsPerCall(1, [&] { fetched = net::HttpDownloadToFile(argv[4], bigPath); });
    if (!fetched) {
      std::fprintf(stderr, "step_costs: download of %s failed\n", argv[4]);
      return 1;
    }
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(bigPath.c_str(), GetFileExInfoStandard, &data);
    std::printf("download of a large file (HttpDownloadToFile)\t%.1f\tMB/s\n",
                data.nFileSizeLow / 1e6 / (bigMs / 1000.0));
  }
  DeleteFileW(bigPath.c_str());
  DeleteFileW(target.c_str());
  return 0;
}
