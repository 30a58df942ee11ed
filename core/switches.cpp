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

}  // namespace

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

Switches ParseSwitches(std::wstring_view line, std::wstring_view programPath) {
  Switches switches;
  std::size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) ++at;
  if (!SkipProgramPath(line, programPath, at)) NextArgument(line, at);  // the program's own path
  while (at < line.size()) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (at >= line.size()) break;
    // "/D=<dir>", also quoted whole as "\"/D=<dir>\"" (as some tools quote every argument).
    const bool quotedWhole = line[at] == L'"' && StartsWith(line.substr(at + 1), L"/D=");
    if (quotedWhole || StartsWith(line.substr(at), L"/D=")) {
      std::wstring_view dir = Trimmed(line.substr(at + (quotedWhole ? 4 : 3)));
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
    const std::wstring argument = NextArgument(line, at);
    if (Is(argument, L"/S")) {
      switches.silent = true;
    } else if (Is(argument, L"/CLOSEAPPS")) {
      switches.closeApps = true;
    } else if (Is(argument, L"/?")) {
      switches.help = true;
    } else if (StartsWith(argument, L"/LOG=") && argument.size() > 5) {
      switches.log = argument.substr(5);
    } else if (switches.unknown.empty()) {
      switches.unknown = argument;
    }
  }
  return switches;
}

int ExitCodeFor(RunEnd end, bool warned, bool restartRequested) {
  switch (end) {
    case RunEnd::Installed:
      return warned ? kExitWarnings : restartRequested ? kExitRestart : kExitInstalled;
    case RunEnd::ManifestUnusable:
      return kExitNoManifest;
    case RunEnd::DirectoryUnusable:
      return kExitDirUnusable;
    case RunEnd::RecordUnusable:
      return kExitNotRecorded;
    case RunEnd::DownloadsAborted:
    case RunEnd::None:
      break;
  }
  return kExitAborted;
}

}  // namespace core
