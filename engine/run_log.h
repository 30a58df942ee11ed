// The log of a run that "/LOG=<file>" asks for: UTF-8 lines (with a byte order mark, so that
// Windows PowerShell reads the Chinese texts right), each written through at once, so that a
// killed run leaves what happened until then. Every status text, every box a window run shows,
// every trace line and the exit code go there. Without an open log nothing is written.
#pragma once
#include <string>

namespace engine {

// Creates (or replaces) the file; false when it cannot be written (the run goes on without).
bool OpenRunLog(const std::wstring& path);

// "<date> <time> <tag><text>" as one line; tag is one of core::text::kLog*.
void LogLine(const char* tag, const std::string& text);

}  // namespace engine
