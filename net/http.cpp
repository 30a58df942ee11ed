#include <windows.h>

#include "net/http.h"

#include <wininet.h>

#include <cwchar>
#include <memory>
#include <optional>
#include <vector>

#include "core/url_template.h"
#include "net/sha256.h"
#include "win/handles.h"
#include "win/system_dlls.h"
#include "win/text_encoding.h"
#include "win/trace.h"

namespace net {
namespace {

constexpr char kMemoryUserAgent[] = "ZEVoduru-Installer/1.1";
constexpr char kDownloadUserAgent[] = "ZEVoduru-Installer/2026.01.18";
constexpr DWORD kMemoryTimeoutMs = 20000;
constexpr DWORD kDownloadTimeoutMs = 30000;
constexpr DWORD kMemoryBufferSize = 4096;
constexpr DWORD kDownloadBufferSize = 32768;
constexpr int kAttempts = 3;
constexpr DWORD kPauseMs = 1000;
constexpr std::size_t kMaxManifestBytes = 16u * 1024u * 1024u;

// Certificates are validated and an https request is never downgraded: the installer runs
// elevated and executes what it downloads, and the hashes come over the same channel. So no
// IGNORE_CERT_* flags, no IGNORE_REDIRECT_TO_HTTP and no relaxed security flags.
constexpr DWORD kBaseFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                             INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_AUTH |
                             INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS;

bool IsHttps(const std::string& url) { return url.rfind("https://", 0) == 0; }

win::InternetHandle OpenRoot(const char* userAgent, DWORD timeoutMs) {
  // WinINet is delay-loaded: without it every transfer fails like a network error, before the
  // first call would make the delay-load helper raise an exception.
  if (win::LoadSystemDll(L"wininet.dll") == nullptr) return {};
  win::InternetHandle root(InternetOpenW(win::Utf8ToWide(userAgent).c_str(),
                                         INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!root) return root;
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT,
                       INTERNET_OPTION_SEND_TIMEOUT}) {
    InternetSetOptionW(root.get(), option, &timeoutMs, sizeof timeoutMs);
  }
  return root;
}

enum class Opened { Failed, Rejected, Ok };

// Opens the URL and judges the response: Rejected only when a status could be read and is not
// 200; a status that cannot be queried is read as 200.
Opened OpenRequest(HINTERNET root, const std::string& url, win::InternetHandle& request) {
  // WinINet would send non-ASCII characters in the ANSI code page; send UTF-8 instead.
  request.reset(InternetOpenUrlW(root, win::Utf8ToWide(core::PercentEncodeForRequest(url)).c_str(),
                                 nullptr, 0, HttpRequestFlags(url), 0));
  if (!request) {
    win::TraceFailure(L"InternetOpenUrlW", win::Utf8ToWide(url), GetLastError());
    return Opened::Failed;
  }
  // A redirect must not have left https (whatever the WinINet build does on its own).
  if (IsHttps(url) && !FinalUrlIsHttps(request.get())) {
    request.reset();
    win::TraceFailure(L"redirect away from https", win::Utf8ToWide(url),
                      ERROR_INTERNET_SEC_CERT_ERRORS);
    return Opened::Failed;
  }
  wchar_t status[16] = {};  // 32 bytes
  DWORD length = sizeof status;
  if (HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE, status, &length, nullptr) &&
      std::wcstol(status, nullptr, 10) != 200) {
    request.reset();
    win::TraceFailure(L"HTTP status", win::Utf8ToWide(url),
                      static_cast<unsigned long>(std::wcstol(status, nullptr, 10)), false);
    return Opened::Rejected;
  }
  return Opened::Ok;
}

// Declared body length, or -1 when the response has none.
long long ContentLength(HINTERNET request) {
  wchar_t text[32] = {};
  DWORD length = sizeof text;
  if (!HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, text, &length, nullptr)) return -1;
  return std::wcstoll(text, nullptr, 10);
}

// Reads the whole body through buffer, handing each chunk to sink (which may refuse it).
// True only when the body ended with a clean 0-byte read and, when a length was declared,
// every declared byte arrived.
template <typename Sink>
bool ReadBody(HINTERNET request, char* buffer, DWORD bufferSize, Sink&& sink) {
  const long long declared = ContentLength(request);
  long long total = 0;
  while (true) {
    DWORD read = 0;
    if (!InternetReadFile(request, buffer, bufferSize, &read)) return false;
    if (read == 0) break;
    total += read;
    if (!sink(buffer, read)) return false;
  }
  return declared < 0 || total >= declared;
}

}  // namespace

unsigned long HttpRequestFlags(const std::string& url) {
  return IsHttps(url) ? (kBaseFlags | INTERNET_FLAG_SECURE) : kBaseFlags;
}

bool FinalUrlIsHttps(void* request) {
  // A final URL that cannot be read (longer than WinINet's own limit, or no URL at all) proves
  // nothing.
  wchar_t finalUrl[INTERNET_MAX_URL_LENGTH + 1] = {};
  DWORD size = sizeof finalUrl;
  return InternetQueryOptionW(request, INTERNET_OPTION_URL, finalUrl, &size) &&
         std::wcsncmp(finalUrl, L"https://", 8) == 0;
}

std::string HttpGetToMemory(const std::string& url) {
  win::InternetHandle root = OpenRoot(kMemoryUserAgent, kMemoryTimeoutMs);
  if (!root) return {};
  char buffer[kMemoryBufferSize];
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    win::InternetHandle request;
    const Opened opened = OpenRequest(root.get(), url, request);
    if (opened == Opened::Rejected) continue;  // no pause after a rejected status
    if (opened == Opened::Ok) {
      std::string body;
      const bool complete =
          ReadBody(request.get(), buffer, kMemoryBufferSize, [&body](const char* data, DWORD size) {
            if (body.size() + size > kMaxManifestBytes) return false;
            body.append(data, size);
            return true;
          });
      if (complete && !body.empty()) return body;
      win::TraceFailure(L"body incomplete or over the limit", win::Utf8ToWide(url), GetLastError());
    }
    Sleep(kPauseMs);
  }
  return {};
}

bool HttpDownloadToFile(const std::string& url, const std::wstring& path, std::string* sha256) {
  win::InternetHandle root = OpenRoot(kDownloadUserAgent, kDownloadTimeoutMs);
  if (!root) return false;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    win::InternetHandle request;
    const Opened opened = OpenRequest(root.get(), url, request);
    if (opened != Opened::Ok) {
      Sleep(kPauseMs);
      continue;
    }
    bool complete = false;
    {
      win::FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
      std::unique_ptr<char[]> buffer(new (std::nothrow) char[kDownloadBufferSize]);
      std::optional<Sha256Digest> digest;
      if (sha256 != nullptr) digest.emplace();  // each attempt hashes its own bytes
      if (file && buffer) {
        complete = ReadBody(request.get(), buffer.get(), kDownloadBufferSize,
                            [&file, &digest](const char* data, DWORD size) {
                              DWORD written = 0;
                              if (digest) digest->Add(data, size);
                              return WriteFile(file.get(), data, size, &written, nullptr) &&
                                     written == size;
                            });
      }
      if (complete && digest) *sha256 = digest->Finish();
    }  // the file is closed before it may be deleted
    if (complete) return true;
    win::TraceFailure(L"download incomplete", win::Utf8ToWide(url) + L" -> " + path,
                      GetLastError());
    DeleteFileW(path.c_str());
    Sleep(kPauseMs);
  }
  return false;
}

}  // namespace net
