#include <windows.h>

#include "net/http.h"

#include <wininet.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/url_template.h"
#include "net/sha256.h"
#include "win/handles.h"
#include "win/held_folder.h"
#include "win/system_dlls.h"
#include "win/text_encoding.h"
#include "win/trace.h"

namespace net {
namespace {

constexpr char kMemoryUserAgent[] = "ZEVoduru-Installer/1.1";
constexpr char kDownloadUserAgent[] = "ZEVoduru-Installer/2026.01.18";
constexpr DWORD kMemoryBufferSize = 4096;
constexpr DWORD kDownloadBufferSize = 32768;
constexpr int kAttempts = 3;
constexpr int kMaxRedirects = 5;
constexpr std::uint64_t kMaxManifestBytes = 16u * 1024u * 1024u;
constexpr std::uint64_t kMinProgressBytes = 1024;
// Neither the server's nor a proxy's cached copy: a stale install.json paired with a fresh
// signature (or the reverse) would fail for a whole cache lifetime.
constexpr wchar_t kNoCacheHeaders[] = L"Cache-Control: no-cache\r\nPragma: no-cache\r\n";

// Certificates are validated and an https request is never downgraded: the installer runs
// elevated and executes what it downloads, and the hashes come over the same channel. So no
// IGNORE_CERT_* flags, no IGNORE_REDIRECT_TO_HTTP and no relaxed security flags.
constexpr DWORD kBaseFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                             INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_AUTH |
                             INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS;

std::mutex timingMutex;
TransferTiming timing;

TransferTiming CurrentTiming() {
  std::lock_guard<std::mutex> lock(timingMutex);
  return timing;
}

bool IsHttps(const std::string& url) { return url.rfind("https://", 0) == 0; }

ULONGLONG Now() { return GetTickCount64(); }

// What is left of the deadline, at most cap (the whole cap without a deadline).
DWORD Remaining(unsigned long long deadline, DWORD cap) {
  if (deadline == 0) return cap;
  const ULONGLONG now = Now();
  if (now >= deadline) return 0;
  return static_cast<DWORD>(std::min<ULONGLONG>(cap, deadline - now));
}

// Connect, send and receive time out after ms on handle. Set on each request handle: Wine's
// WinINet does not hand the root handle's timeouts down (a request's receive timeout stays 0,
// which waits for ever).
void SetTimeouts(HINTERNET handle, DWORD ms) {
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT,
                       INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT,
                       INTERNET_OPTION_DATA_SEND_TIMEOUT}) {
    InternetSetOptionW(handle, option, &ms, sizeof ms);
  }
}

// Connections the process may hold to one server: the parallel downloads plus a fetch beside
// them. Windows allows only 2 (HTTP/1.1) or 4 (HTTP/1.0) by default and queues the rest, which
// would leave most of the downloads waiting; Wine has no limit.
constexpr DWORD kConnectionsPerServer = 10;

void AllowParallelConnections() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (DWORD option :
         {INTERNET_OPTION_MAX_CONNS_PER_SERVER, INTERNET_OPTION_MAX_CONNS_PER_1_0_SERVER}) {
      DWORD connections = kConnectionsPerServer;
      if (!InternetSetOptionW(nullptr, option, &connections, sizeof connections)) {
        win::TraceFailure(L"InternetSetOptionW", L"connections per server", GetLastError());
      }
    }
  });
}

win::InternetHandle OpenRoot(const char* userAgent, DWORD timeoutMs) {
  // WinINet is delay-loaded: without it every transfer fails like a network error, before the
  // first call would make the delay-load helper raise an exception.
  if (win::LoadSystemDll(L"wininet.dll") == nullptr) return {};
  AllowParallelConnections();  // before the first connection: it holds for later ones only
  win::InternetHandle root(InternetOpenW(win::Utf8ToWide(userAgent).c_str(),
                                         INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!root) return root;
  SetTimeouts(root.get(), timeoutMs);
  // HTTP/2 where the server offers it (https only; the protocol is chosen in the TLS
  // handshake): many files over one connection. Older Windows and Wine refuse the option, and
  // then HTTP/1.1 is used as before.
  DWORD protocols = HTTP_PROTOCOL_FLAG_HTTP2;
  static_cast<void>(InternetSetOptionW(root.get(), INTERNET_OPTION_ENABLE_HTTP_PROTOCOL, &protocols,
                                       sizeof protocols));
  return root;
}

bool Cancelled(const TransferOptions& options) {
  return options.cancel != nullptr && options.cancel->load();
}

void TraceNote(const wchar_t* what, const std::string& url) {
  win::TraceProblem(what, win::Utf8ToWide(url));
}

// A transfer that succeeded after failed attempts: their lines go, one note says it was retried.
void RetriedNote(win::TraceBuffer& attempts, int attempt, const std::string& url) {
  attempts.Discard();
  if (attempt > 0) {
    TraceNote((L"succeeded on attempt " + std::to_wstring(attempt + 1) + L":").c_str(), url);
  }
}

// The parts of an absolute http(s) URL that a request needs.
struct UrlParts {
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring pathAndQuery;
};

bool CrackUrl(const std::wstring& url, UrlParts& parts) {
  URL_COMPONENTSW c{};
  c.dwStructSize = sizeof c;
  c.dwHostNameLength = 1;
  c.dwUrlPathLength = 1;
  c.dwExtraInfoLength = 1;
  if (!InternetCrackUrlW(url.c_str(), static_cast<DWORD>(url.size()), 0, &c)) return false;
  if (c.nScheme != INTERNET_SCHEME_HTTP && c.nScheme != INTERNET_SCHEME_HTTPS) return false;
  if (c.lpszHostName == nullptr || c.dwHostNameLength == 0) return false;
  parts.host.assign(c.lpszHostName, c.dwHostNameLength);
  parts.port = c.nPort;
  parts.pathAndQuery.assign(c.lpszUrlPath != nullptr ? c.lpszUrlPath : L"", c.dwUrlPathLength);
  if (c.lpszExtraInfo != nullptr) parts.pathAndQuery.append(c.lpszExtraInfo, c.dwExtraInfoLength);
  if (parts.pathAndQuery.empty()) parts.pathAndQuery = L"/";
  return true;
}

// location resolved against base; empty when it cannot be, or when the result is longer than
// a URL may be.
std::string ResolveLocation(const std::string& base, const std::wstring& location) {
  std::wstring combined(INTERNET_MAX_URL_LENGTH + 1, L'\0');
  DWORD size = static_cast<DWORD>(combined.size());
  if (!InternetCombineUrlW(win::Utf8ToWide(base).c_str(), location.c_str(), combined.data(), &size,
                           ICU_NO_ENCODE)) {
    return {};
  }
  combined.resize(size);
  return win::WideToUtf8(combined);
}

enum class Opened { Failed, Rejected, Ok };

struct Response {
  win::InternetHandle connection;
  win::InternetHandle request;
  void Close() {
    request.reset();  // before the connection that it belongs to
    connection.reset();
  }
};

// Leaves a transfer whose body still flows without closing its handles. Wine's WinINet reads
// the rest of a body when its request handle (or a parent) closes, to reuse the connection:
// for a body without end that never returns. The handles and the socket stay until the process
// ends; a new root serves the next attempt.
void Abandon(Response& response, win::InternetHandle& root, const char* userAgent, DWORD timeout) {
  static_cast<void>(response.request.release());
  static_cast<void>(response.connection.release());
  static_cast<void>(root.release());
  root = OpenRoot(userAgent, timeout);
}

bool IsRedirect(DWORD status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Sends one GET for url (no redirect followed) with the timeouts set before anything is sent.
bool SendRequest(HINTERNET root, const std::string& url, DWORD timeoutMs, Response& response) {
  UrlParts parts;
  const std::wstring wide = win::Utf8ToWide(core::PercentEncodeForRequest(url));
  if (!CrackUrl(wide, parts)) {
    win::TraceFailure(L"InternetCrackUrlW", wide, GetLastError());
    return false;
  }
  response.request.reset();
  response.connection.reset(InternetConnectW(root, parts.host.c_str(), parts.port, nullptr, nullptr,
                                             INTERNET_SERVICE_HTTP, 0, 0));
  if (!response.connection) {
    win::TraceFailure(L"InternetConnectW", wide, GetLastError());
    return false;
  }
  SetTimeouts(response.connection.get(), timeoutMs);
  // Redirects are followed here, one by one, so that they can be counted and checked.
  response.request.reset(HttpOpenRequestW(
      response.connection.get(), L"GET", parts.pathAndQuery.c_str(), nullptr, nullptr, nullptr,
      HttpRequestFlags(url) | INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_KEEP_CONNECTION, 0));
  if (!response.request) {
    win::TraceFailure(L"HttpOpenRequestW", wide, GetLastError());
    return false;
  }
  SetTimeouts(response.request.get(), timeoutMs);
  if (!HttpSendRequestW(response.request.get(), kNoCacheHeaders, static_cast<DWORD>(-1), nullptr,
                        0)) {
    win::TraceFailure(L"HttpSendRequestW", win::Utf8ToWide(url), GetLastError());
    response.request.reset();
    return false;
  }
  return true;
}

// Opens the URL, following up to kMaxRedirects redirects, and judges the response: Rejected only
// when a status could be read and is not 200; a status that cannot be queried is read as 200.
Opened OpenRequest(HINTERNET root, const std::string& url, DWORD timeoutMs, Response& response) {
  std::string current = url;
  for (int redirects = 0;; ++redirects) {
    if (!SendRequest(root, current, timeoutMs, response)) return Opened::Failed;
    DWORD status = 200;
    DWORD size = sizeof status;
    if (!HttpQueryInfoW(response.request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER,
                        &status, &size, nullptr)) {
      status = 200;
    }
    if (IsRedirect(status)) {
      wchar_t location[INTERNET_MAX_URL_LENGTH + 1] = {};
      DWORD length = sizeof location - sizeof(wchar_t);
      const std::string next =
          HttpQueryInfoW(response.request.get(), HTTP_QUERY_LOCATION, location, &length, nullptr)
              ? ResolveLocation(current, location)
              : std::string();
      response.Close();
      if (redirects == kMaxRedirects) {
        TraceNote(L"more than 5 redirects", url);
        return Opened::Failed;
      }
      if (next.empty()) {
        TraceNote(L"redirect without a usable Location", current);
        return Opened::Failed;
      }
      // A redirect must never leave https.
      if (IsHttps(current) && !IsHttps(next)) {
        win::TraceFailure(L"redirect away from https", win::Utf8ToWide(url),
                          ERROR_INTERNET_SEC_CERT_ERRORS);
        return Opened::Failed;
      }
      current = next;
      continue;
    }
    if (status != 200) {
      response.Close();
      win::TraceFailure(L"HTTP status", win::Utf8ToWide(url), status, false);
      return Opened::Rejected;
    }
    return Opened::Ok;
  }
}

// Declared body length, or -1 when the response has none.
long long ContentLength(HINTERNET request) {
  wchar_t text[32] = {};
  DWORD length = sizeof text;
  if (!HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, text, &length, nullptr)) return -1;
  return std::wcstoll(text, nullptr, 10);
}

bool IsChunked(HINTERNET request) {
  wchar_t text[64] = {};
  DWORD length = sizeof text - sizeof(wchar_t);
  if (!HttpQueryInfoW(request, HTTP_QUERY_TRANSFER_ENCODING, text, &length, nullptr)) return false;
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return std::wcsstr(text, L"chunked") != nullptr;
}

enum class BodyEnd {
  Whole,
  ReadFailed,
  Refused,
  Stalled,
  TooSlow,
  OverLimit,
  CutShort,
  Unframed,
  Cancelled
};

const wchar_t* Describe(BodyEnd end) {
  switch (end) {
    case BodyEnd::ReadFailed:
      return L"body read failed";
    case BodyEnd::Refused:
      return L"body could not be stored";
    case BodyEnd::Stalled:
      return L"body stalled (under 1 KiB in the progress window, or past the deadline)";
    case BodyEnd::TooSlow:
      return L"body too slow (its average rate under the floor after the first minute)";
    case BodyEnd::OverLimit:
      return L"body over the limit";
    case BodyEnd::CutShort:
      return L"body shorter than its Content-Length";
    case BodyEnd::Unframed:
      return L"body with neither Content-Length nor chunked encoding";
    case BodyEnd::Cancelled:
      return L"transfer broken off";
    case BodyEnd::Whole:
      break;
  }
  return L"body";
}

// Reads the whole body through buffer, handing each piece to sink (which may refuse it). Whole
// only when a declared length arrived exactly, or a chunked body ended cleanly.
template <typename Sink>
BodyEnd ReadBody(HINTERNET request, char* buffer, DWORD bufferSize, const TransferOptions& options,
                 std::uint64_t maxBytes, DWORD windowMs, Sink&& sink) {
  const long long declared = ContentLength(request);
  // A body that only a closed connection ends cannot be told from one cut short.
  if (declared < 0 && !IsChunked(request)) return BodyEnd::Unframed;
  if (maxBytes != 0 && declared > 0 && static_cast<std::uint64_t>(declared) > maxBytes) {
    return BodyEnd::OverLimit;
  }
  std::uint64_t total = 0;
  const ULONGLONG bodyStart = Now();
  ULONGLONG windowStart = bodyStart;
  std::uint64_t windowBytes = 0;
  while (true) {
    // Only what is there is read: a full buffer may never come from a server that trickles.
    DWORD available = 0;
    if (!InternetQueryDataAvailable(request, &available, 0, 0)) return BodyEnd::ReadFailed;
    DWORD read = 0;
    if (available > 0 &&
        !InternetReadFile(request, buffer, std::min(available, bufferSize), &read)) {
      return BodyEnd::ReadFailed;
    }
    if (read == 0) break;
    total += read;
    windowBytes += read;
    if (maxBytes != 0 && total > maxBytes) return BodyEnd::OverLimit;
    if (!sink(buffer, read)) return BodyEnd::Refused;
    if (options.onProgress) options.onProgress(total, declared > 0 ? declared : 0);
    if (Cancelled(options)) return BodyEnd::Cancelled;
    const ULONGLONG now = Now();
    if (options.deadline != 0 && now >= options.deadline) return BodyEnd::Stalled;
    const ULONGLONG elapsed = now - bodyStart;
    if (options.minAverageRate != 0 && elapsed >= options.minAverageAfterMs &&
        total * 1000 < options.minAverageRate * elapsed) {
      return BodyEnd::TooSlow;
    }
    if (now - windowStart >= windowMs) {
      if (windowBytes < kMinProgressBytes) return BodyEnd::Stalled;
      windowStart = now;
      windowBytes = 0;
    }
  }
  if (declared >= 0 && total != static_cast<std::uint64_t>(declared)) return BodyEnd::CutShort;
  return BodyEnd::Whole;
}

// Waits pauseMs, or what is left of the deadline. False when no time is left for an attempt,
// or when the transfer was cancelled meanwhile.
bool PauseBeforeNextAttempt(const TransferOptions& options, DWORD pauseMs) {
  const ULONGLONG end = Now() + Remaining(options.deadline, pauseMs);
  // In short steps, so that a cancel is seen soon.
  for (ULONGLONG now = Now(); now < end && !Cancelled(options); now = Now()) {
    Sleep(static_cast<DWORD>(std::min<ULONGLONG>(end - now, 50)));
  }
  return !Cancelled(options) && (options.deadline == 0 || Now() < options.deadline);
}

}  // namespace

TransferTiming SetTransferTiming(const TransferTiming& next) {
  std::lock_guard<std::mutex> lock(timingMutex);
  const TransferTiming previous = timing;
  timing = next;
  return previous;
}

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

std::string HttpGetToMemory(const std::string& url, const TransferOptions& options) {
  const TransferTiming t = CurrentTiming();
  win::InternetHandle root = OpenRoot(kMemoryUserAgent, t.memoryTimeoutMs);
  if (!root) return {};
  const std::uint64_t maxBytes =
      options.maxBytes != 0 ? std::min(options.maxBytes, kMaxManifestBytes) : kMaxManifestBytes;
  char buffer[kMemoryBufferSize];
  // A failed attempt that a later one makes good is no error: its lines are dropped then.
  win::TraceBuffer attempts;
  for (int attempt = 0; attempt < kAttempts && root && !Cancelled(options); ++attempt) {
    const DWORD timeoutMs = Remaining(options.deadline, t.memoryTimeoutMs);
    if (timeoutMs == 0) break;
    Response response;
    const Opened opened = OpenRequest(root.get(), url, timeoutMs, response);
    if (opened == Opened::Rejected) continue;  // no pause after a rejected status
    if (opened == Opened::Ok) {
      std::string body;
      const BodyEnd end =
          ReadBody(response.request.get(), buffer, kMemoryBufferSize, options, maxBytes,
                   t.progressWindowMs, [&body](const char* data, DWORD size) {
                     body.append(data, size);
                     return true;
                   });
      if (end == BodyEnd::Whole && !body.empty()) {
        RetriedNote(attempts, attempt, url);
        return body;
      }
      if (end == BodyEnd::OverLimit || end == BodyEnd::Cancelled) {
        Abandon(response, root, kMemoryUserAgent, t.memoryTimeoutMs);
      }
      if (end == BodyEnd::Cancelled) break;
      if (end == BodyEnd::Whole) {
        TraceNote(L"empty body", url);
      } else if (end == BodyEnd::ReadFailed) {
        win::TraceFailure(Describe(end), win::Utf8ToWide(url), GetLastError());
      } else {
        TraceNote(Describe(end), url);
      }
    }
    if (!PauseBeforeNextAttempt(options, t.pauseMs)) break;
  }
  return {};
}

namespace {

// The attempts of HttpDownloadToFile; lastFailure: the last attempt's system error. Its handles
// and buffered traces are released when it returns, before the caller sets the thread's error.
bool DownloadAttempts(const std::string& url, const std::wstring& path, std::string* sha256,
                      const TransferOptions& options, DWORD& lastFailure) {
  const TransferTiming t = CurrentTiming();
  win::InternetHandle root = OpenRoot(kDownloadUserAgent, t.downloadTimeoutMs);
  if (!root) return false;
  win::TraceBuffer attempts;  // as above: kept only when no attempt succeeds
  for (int attempt = 0; attempt < kAttempts && root && !Cancelled(options); ++attempt) {
    const DWORD timeoutMs = Remaining(options.deadline, t.downloadTimeoutMs);
    if (timeoutMs == 0) break;
    Response response;
    if (OpenRequest(root.get(), url, timeoutMs, response) != Opened::Ok) {
      if (!PauseBeforeNextAttempt(options, t.pauseMs)) break;
      continue;
    }
    BodyEnd end = BodyEnd::Refused;
    win::FileHandle file =
        options.createTarget
            ? options.createTarget()
            : win::FileHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    // Read where it happens: the hash and the buffer released below would overwrite it (a full
    // disk was traced as "error 0").
    DWORD failure = file ? ERROR_SUCCESS : GetLastError();
    {
      std::unique_ptr<char[]> buffer(new (std::nothrow) char[kDownloadBufferSize]);
      std::optional<Sha256Digest> digest;
      if (sha256 != nullptr) digest.emplace();  // each attempt hashes its own bytes
      if (file && buffer) {
        end = ReadBody(response.request.get(), buffer.get(), kDownloadBufferSize, options,
                       options.maxBytes, t.progressWindowMs,
                       [&file, &digest](const char* data, DWORD size) {
                         DWORD written = 0;
                         if (digest) digest->Add(data, size);
                         if (!WriteFile(file.get(), data, size, &written, nullptr)) return false;
                         // A short write without an error (Wine on a full volume) is a full disk
                         // too.
                         if (written != size) SetLastError(ERROR_DISK_FULL);
                         return written == size;
                       });
        if (end != BodyEnd::Whole) failure = GetLastError();
      } else if (!buffer) {
        failure = ERROR_NOT_ENOUGH_MEMORY;
      }
      if (end == BodyEnd::Whole && digest) *sha256 = digest->Finish();
    }
    if (end == BodyEnd::Whole) {
      RetriedNote(attempts, attempt, url);
      return true;
    }
    // Closing a request whose body still flows would read the rest of it first.
    if (end == BodyEnd::OverLimit || end == BodyEnd::Cancelled) {
      Abandon(response, root, kDownloadUserAgent, t.downloadTimeoutMs);
    }
    const std::wstring subject = win::Utf8ToWide(url) + L" -> " + path;
    if (end == BodyEnd::Cancelled) {
      // not a fault of the server's: nothing to trace
    } else if (end == BodyEnd::ReadFailed || end == BodyEnd::Refused) {
      win::TraceFailure(Describe(end), subject, failure);
      lastFailure = failure;
    } else {
      win::TraceProblem(Describe(end), subject);
    }
    if (options.createTarget) {
      if (file) win::MarkForDeletion(file.get());  // by the handle it was made with
      file.reset();
    } else {
      file.reset();  // closed before it may be deleted
      DeleteFileW(path.c_str());
    }
    // A full disk stays full: another attempt would only fill it again.
    if (lastFailure == ERROR_DISK_FULL || lastFailure == ERROR_HANDLE_DISK_FULL) break;
    if (!PauseBeforeNextAttempt(options, t.pauseMs)) break;
  }
  return false;
}

}  // namespace

bool HttpDownloadToFile(const std::string& url, const std::wstring& path, std::string* sha256,
                        const TransferOptions& options) {
  DWORD lastFailure = ERROR_SUCCESS;
  const bool downloaded = DownloadAttempts(url, path, sha256, options, lastFailure);
  SetLastError(downloaded ? ERROR_SUCCESS : lastFailure);
  return downloaded;
}

}  // namespace net
