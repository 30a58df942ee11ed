// Blocking HTTP GET through WinINet, up to three attempts each. Called from worker threads.
#pragma once
#include <string>

namespace net {

// Body of the resource, or empty after three failed attempts. An attempt fails on a connection
// or certificate error, a status other than 200 (retried at once), an empty or cut-short body,
// or a body over 16 MiB (the others are retried after 1000 ms).
std::string HttpGetToMemory(const std::string& url);

// Streams the resource into path (replacing a file there). True when an attempt delivered the
// whole body; on false no file created by an attempt is left behind, and a status other than
// 200 never touches an existing file. 1000 ms pause after every failed attempt. With sha256,
// the delivering attempt's bytes are hashed as they are written and their digest stored there
// (empty when the digest failed), so the file need not be read back.
bool HttpDownloadToFile(const std::string& url, const std::wstring& path,
                        std::string* sha256 = nullptr);

// Request flags for a URL (exposed for tests): https only for a URL starting "https://".
unsigned long HttpRequestFlags(const std::string& url);

// True when the request's final URL, after any redirects, can be read and starts "https://"
// (exposed for tests).
bool FinalUrlIsHttps(void* request);  // a WinINet request handle

}  // namespace net
