// Blocking HTTP GET through WinINet, up to three attempts each. Called from worker threads.
//
// Every wait is bounded: connect, send and each receive time out on the request handle itself,
// and an attempt fails when fewer than 1 KiB arrived within the progress window (a server that
// trickles a byte now and then beats any per-read timeout). A body counts only when it is whole:
// its Content-Length reached, or a chunked body's end seen; one without either is refused before
// it is read. At most 5 redirects are followed, and never from https to http. Transfers may run
// on several threads at once: the process allows several connections to one server.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "win/handles.h"

namespace net {

// The waits of every transfer. The defaults are the product's; tests shorten them.
struct TransferTiming {
  unsigned long memoryTimeoutMs = 20000;    // connect, send and each receive of a memory fetch
  unsigned long downloadTimeoutMs = 30000;  // the same for a download
  unsigned long progressWindowMs = 30000;   // fewer than 1 KiB within it fails the attempt
  unsigned long pauseMs = 1000;             // after a failed attempt
};
// Replaces the timing of every later transfer (test seam); returns the previous one.
TransferTiming SetTransferTiming(const TransferTiming& timing);

// What a caller may ask beyond the URL.
struct TransferOptions {
  // The most body bytes accepted (0: no limit of the caller's; a memory fetch is always capped
  // at 16 MiB). A larger declared length fails at once, a longer body as soon as it is.
  std::uint64_t maxBytes = 0;
  // A GetTickCount64() value by which every attempt, pause included, has ended (0: none).
  unsigned long long deadline = 0;
  // Called after each piece of body with the bytes received so far and the declared length
  // (0 when none was declared).
  std::function<void(std::uint64_t received, std::uint64_t declared)> onProgress;
  // Downloads only: makes the file the body goes to (replacing one there), open for
  // GENERIC_WRITE and DELETE, in place of a CreateFileW of the path: a caller that must not
  // resolve the path again (a held folder) makes it by handle. A failed attempt deletes it
  // through that handle.
  std::function<win::FileHandle()> createTarget;
  // When set (by another thread), the transfer breaks off at its next read or pause and makes
  // no further attempt: it fails.
  const std::atomic<bool>* cancel = nullptr;
  // The floor of a body's average rate: once minAverageAfterMs have passed since its first
  // byte, an attempt whose body has averaged under minAverageRate bytes a second fails as
  // stalled (a server that drips 1 KiB every 30 s would keep it alive for ever otherwise).
  std::uint64_t minAverageRate = 4096;
  unsigned long minAverageAfterMs = 60000;
};

// Body of the resource, or empty after three failed attempts. An attempt fails on a connection
// or certificate error, a status other than 200 (retried at once), an empty, cut-short,
// unframed, stalled or over-limit body (the others are retried after the pause).
std::string HttpGetToMemory(const std::string& url, const TransferOptions& options = {});

// Streams the resource into path (replacing a file there). True when an attempt delivered the
// whole body; on false no file created by an attempt is left behind, and a status other than
// 200 never touches an existing file. A pause after every failed attempt. With sha256, the
// delivering attempt's bytes are hashed as they are written and their digest stored there
// (empty when the digest failed), so the file need not be read back.
// False when no attempt brought the whole body; GetLastError() then holds the last attempt's
// system error (ERROR_DISK_FULL when the disk filled: not tried again), or 0 when the server
// or the network was at fault.
bool HttpDownloadToFile(const std::string& url, const std::wstring& path,
                        std::string* sha256 = nullptr, const TransferOptions& options = {});

// Request flags for a URL (exposed for tests): https only for a URL starting "https://".
unsigned long HttpRequestFlags(const std::string& url);

// True when the request's final URL, after any redirects, can be read and starts "https://"
// (exposed for tests).
bool FinalUrlIsHttps(void* request);  // a WinINet request handle

}  // namespace net
