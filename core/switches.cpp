#include "core/switches.h"

#include <cwctype>

namespace core {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// True when text starts with prefix, letter case ignored.
bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::towupper(text[i]) != std::towupper(prefix[i])) return false;
  }
  return true;
}

bool Is(std::wstring_view text, std::wstring_view word) {
  return text.size() == word.size() && StartsWith(text, word);
}

std::wstring_view Trimmed(std::wstring_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The next argument from position at: up to a blank outside quotes, quotes removed.
std::wstring NextArgument(std::wstring_view line, std::size_t& at) {
  std::wstring argument;
  bool quoted = false;
  for (; at < line.size() && (quoted || !IsBlank(line[at])); ++at) {
    if (line[at] == L'"') {
      quoted = !quoted;
    } else {
      argument += line[at];
    }
  }
  return argument;
}

// Skips the program's own path at the line's start, when it is written there whole (quoted or
// not) and ends at a blank or the line's end. True when it was.
bool SkipProgramPath(std::wstring_view line, std::wstring_view path, std::size_t& at) {
  if (path.empty()) return false;
  const bool quoted = at < line.size() && line[at] == L'"';
  const std::size_t start = at + (quoted ? 1 : 0);
  if (!StartsWith(line.substr(start), path)) return false;
  std::size_t end = start + path.size();
  if (quoted) {
    if (end >= line.size() || line[end] != L'"') return false;
    ++end;
  }
  if (end < line.size() && !IsBlank(line[end])) return false;
  at = end;
  return true;
}

// Deployment tools write switches with "/" or "-".
bool IsSign(wchar_t c) { return c == L'/' || c == L'-'; }

// Where a "/LOG=" (or "-LOG=", quoted or not) that follows "/D=<dir>" starts in the rest of the
// line, at the blank before it; npos when none does. The last one counts: a folder name cannot
// hold "/".
std::size_t TrailingLog(std::wstring_view rest) {
  for (std::size_t i = rest.size(); i-- > 0;) {
    if (!IsBlank(rest[i])) continue;
    std::size_t j = i + 1;
    if (j < rest.size() && rest[j] == L'"') ++j;
    if (j < rest.size() && IsSign(rest[j]) && StartsWith(rest.substr(j + 1), L"LOG=")) return i;
  }
  return std::wstring_view::npos;
}

// The switch's name after its sign ("S" of "/S" or "-s"); empty for an argument without one.
std::wstring_view NameOf(const std::wstring& argument) {
  if (argument.size() < 2 || !IsSign(argument[0])) return {};
  return std::wstring_view(argument).substr(1);
}

void TakeArgument(Switches& switches, const std::wstring& argument) {
  const std::wstring_view name = NameOf(argument);
  // The silent switches of the installers deployment tools know (NSIS, Inno Setup, Windows
  // Installer, the bundle engines): all mean /S.
  if (Is(name, L"S") || Is(name, L"SILENT") || Is(name, L"VERYSILENT") || Is(name, L"QUIET") ||
      Is(name, L"Q")) {
    switches.silent = true;
  } else if (Is(name, L"NORESTART")) {
    switches.noRestart = true;
  } else if (Is(name, L"CLOSEAPPS")) {
    switches.closeApps = true;
  } else if (Is(name, L"?")) {
    switches.help = true;
  } else if (StartsWith(name, L"LOG=") && name.size() > 4) {
    switches.log = std::wstring(name.substr(4));
  } else if (switches.unknown.empty()) {
    switches.unknown = argument;
  }
}

}  // namespace

Switches ParseSwitches(std::wstring_view line, std::wstring_view programPath) {
  Switches switches;
  std::size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) ++at;
  if (!SkipProgramPath(line, programPath, at)) NextArgument(line, at);  // the program's own path
  while (at < line.size()) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (at >= line.size()) break;
    // "/D=<dir>", also quoted whole as "\"/D=<dir>\"" (as some tools quote every argument).
    const bool quotedWhole = line[at] == L'"' && at + 1 < line.size() && IsSign(line[at + 1]) &&
                             StartsWith(line.substr(at + 2), L"D=");
    if (quotedWhole || (IsSign(line[at]) && StartsWith(line.substr(at + 1), L"D="))) {
      std::wstring_view rest = line.substr(at + (quotedWhole ? 4 : 3));
      // It runs to the end of the line, but for a "/LOG=" after it: that is still the log.
      const std::size_t log = TrailingLog(rest);
      if (log != std::wstring_view::npos) {
        std::size_t from = 0;
        const std::wstring_view tail = rest.substr(log + 1);
        const std::wstring logArgument = NextArgument(tail, from);
        TakeArgument(switches, logArgument);
        rest = rest.substr(0, log);
      }
      std::wstring_view dir = Trimmed(rest);
      if (quotedWhole && !dir.empty() && dir.back() == L'"') dir.remove_suffix(1);
      if (!quotedWhole && dir.size() >= 2 && dir.front() == L'"' && dir.back() == L'"') {
        dir = dir.substr(1, dir.size() - 2);
      }
      if (dir.empty()) {
        if (switches.unknown.empty()) switches.unknown = L"/D=";
      } else {
        switches.dir = std::wstring(dir);
      }
      break;
    }
    TakeArgument(switches, NextArgument(line, at));
  }
  return switches;
}

int ExitCodeFor(RunEnd end, bool warned, bool restartRequested) {
  switch (end) {
    case RunEnd::Installed:
      return restartRequested ? kExitRestart : warned ? kExitWarnings : kExitInstalled;
    case RunEnd::ManifestUnusable:
      return kExitNoManifest;
    case RunEnd::DirectoryUnusable:
      return kExitDirUnusable;
    case RunEnd::RecordUnusable:
      return kExitNotRecorded;
    case RunEnd::DiskFull:
      return kExitDiskFull;
    case RunEnd::DownloadsAborted:
    case RunEnd::None:
      break;
  }
  return kExitAborted;
}

}  // namespace core
