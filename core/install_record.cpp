/*
 * Reads, merges and writes the uninstall record as line-based text. ParseInstallRecord splits on
 * LF, tolerates CRLF, and sorts path lines into accepted or refused with IsInstallRelativePath;
 * MergeInstallRecord joins an earlier record's paths with a new release's without repeats;
 * FormatInstallRecord writes a record with CRLF line ends.
 */
#include "core/install_record.h"

#include <set>

#include "core/manifest.h"

namespace core {
namespace {

constexpr std::string_view kFirstLine = "Tessaro install record 1";

// A comparison key only: ASCII letters lowered and "/" made "\", so "X64/Lib/A.dll" and
// "x64\lib\a.dll" count as one path in the merge.
std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '/') c = '\\';
  }
  return folded;
}

}  // namespace

InstallRecord ParseInstallRecord(std::string_view text) {
  InstallRecord record;
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  // Without the exact header as the first line the whole text is ignored and an empty record is
  // returned, which callers see as an empty location.
  if (lines.empty() || lines.front() != kFirstLine) return record;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.substr(0, 9) == "location=") {
      record.location = std::string(line.substr(9));
      // A location is always stored with a trailing backslash, so "C:\App" reads back as
      // "C:\App\"; a repeated key line replaces the value before it.
      if (!record.location.empty() && record.location.back() != '\\') record.location += '\\';
    } else if (line.substr(0, 5) == "root=") {
      record.root = std::string(line.substr(5));
    } else if (line.substr(0, 8) == "version=") {
      record.version = std::string(line.substr(8));
    } else if (line.substr(0, 5) == "path=") {
      const std::string path = WithBackslashes(std::string(line.substr(5)));
      (IsInstallRelativePath(path) ? record.paths : record.refused).push_back(path);
    } else if (!line.empty()) {
      // Unknown non-blank lines go to refused rather than being lost; blank lines, including the
      // one after the final line break, are skipped.
      record.refused.emplace_back(line);
    }
  }
  return record;
}

InstallRecord MergeInstallRecord(const InstallRecord& earlier, const std::string& location,
                                 const std::vector<std::string>& paths,
                                 const std::string& version) {
  InstallRecord merged;
  merged.location = location;
  merged.version = version;
  // seen holds folded forms, so the first spelling of a path is kept and later case or slash
  // variants are dropped.
  std::set<std::string> seen;
  const auto add = [&](const std::string& path) {
    if (IsInstallRelativePath(path) && seen.insert(Folded(path)).second) {
      merged.paths.push_back(path);
    }
  };
  // Earlier paths are carried over only for the same location, and they come before the new
  // release's paths; after a move to another folder they name files elsewhere and are left out.
  if (!earlier.location.empty() && Folded(earlier.location) == Folded(location)) {
    for (const std::string& path : earlier.paths) add(path);
  }
  for (const std::string& path : paths) add(path);
  return merged;
}

std::string FormatInstallRecord(const InstallRecord& record) {
  std::string text(kFirstLine);
  text += "\r\nlocation=" + record.location + "\r\n";
  // A version with a line break in it would add lines of its own.
  if (!record.version.empty() && record.version.find_first_of("\r\n") == std::string::npos) {
    text += "version=" + record.version + "\r\n";
  }
  // MergeInstallRecord leaves root empty, so a merged record writes no root line unless the caller
  // fills it in.
  if (!record.root.empty() && record.root.find_first_of("\r\n") == std::string::npos) {
    text += "root=" + record.root + "\r\n";
  }
  for (const std::string& path : record.paths) text += "path=" + path + "\r\n";
  return text;
}

}  // namespace core
