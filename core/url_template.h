// URL templates of the manifest and the installer: "[host]", "[vision]" and "[rand]".
#pragma once
#include <string>
#include <string_view>

namespace core {

// The file server's base URL (ends with "/"), fixed when the program is built.
std::string_view FileServerBaseUrl();

// "TessaroBuildInfo:server=<file server>;website=<website>;": what this build talks to, in
// one text that the run's log shows and `tessaro-release inspect` finds in a built exe.
inline constexpr char kBuildInfoMarker[] = "TessaroBuildInfo:";
std::string_view BuildInfo();

// Expands "[host]", then "[vision]" (by version), then "[rand]" (a fresh 0..32767 number per
// occurrence); each pass resumes after the text it inserted. Finally every "\" becomes "/".
std::string ExpandUrlTemplate(std::string_view urlTemplate, std::string_view version);

// The same with another base URL for "[host]" (release tools checking another server).
std::string ExpandUrlTemplate(std::string_view urlTemplate, std::string_view version,
                              std::string_view baseUrl);

// The URL as sent on the wire: bytes outside printable ASCII (UTF-8 of a Chinese file name,
// spaces, controls) become %XX, so the server sees UTF-8 whatever the system code page is.
std::string PercentEncodeForRequest(std::string_view url);

}  // namespace core
