// The log of a run that "/LOG=<file>" asks for: UTF-8 lines (with a byte order mark, so that
// Windows PowerShell reads the Chinese texts right), each written through at once, so that a
// killed run leaves what happened until then. Every status text, every box a window run shows,
// every trace line and the exit code go there. Without an open log nothing is written.
#pragma once
#include <string>

namespace win {

// Why a log path is refused: the elevated run must not write through a name somebody else
// placed there.
enum class LogRefusal {
  None,          // opened: made new, or an existing plain file emptied
  NoFolder,      // its folder is missing or no folder
  Link,          // the name is a link or junction: writing would change its target
  HardLinked,    // the file has other names: writing would change them too
  ForeignOwner,  // the file belongs to someone else than an administrator or SYSTEM
  CannotWrite,   // it cannot be opened or made for writing
};

// Opens the log at path through its held folder: a relative path is taken under %TEMP%; on a
// drive, missing folders are made (never through a link); a missing file is made new
// (FILE_CREATE), an existing one is emptied only when it is a plain file of an administrator's
// with no other name. Otherwise nothing is written, and the refusal says why. opened: the full
// path the log went to.
LogRefusal OpenRunLog(const std::wstring& path, std::wstring* opened = nullptr);

// "<date> <time> <tag><text>" as one line; tag is one of core::text::kLog*.
void LogLine(const char* tag, const std::string& text);

}  // namespace win
