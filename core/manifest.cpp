/*
 * Pulls the file list and single values out of a manifest's JSON text by finding keys and scanning
 * characters, without building a tree, and checks each listed path before it can be used under the
 * install directory. In ParseFileList, FileObjects cuts out each object of the files array,
 * ReadFileObject reads its url, path, hash and size through ManifestValue, and only entries with
 * no EntryProblem are kept. IsInstallRelativePath is the path gate, also used when reading the
 * install record. CheckManifestShape tells a complete body from a truncated one or from text that
 * is no object.
 */
#include "core/manifest.h"

#include "core/url_template.h"

namespace core {
namespace {

bool IsJsonSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A component made only of dots and blanks other than "." itself: ".." and the forms that
// Windows trims to it ("...", ".. ") climb out of the install directory.
bool IsParentComponent(std::string_view component) {
  // "." is the current folder and passes; "..", "..." and ". ." return true, while "a.." does not
  // because it holds another character.
  if (component.empty() || component == ".") return false;
  return component.find_first_not_of(". ") == std::string_view::npos;
}

// Locale-free lowering of ASCII letters only; bytes of UTF-8 sequences pass through unchanged.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace

std::vector<std::string> ManifestStringArray(std::string_view text, std::string_view key) {
  std::vector<std::string> items;
  std::string pattern;
  pattern.reserve(key.size() + 2);
  pattern.append(1, '"').append(key).append(1, '"');
  // The first occurrence of the quoted key anywhere in the text is used, whatever object it sits
  // in.
  const std::size_t found = text.find(pattern);
  if (found == std::string_view::npos) return items;
  std::size_t at = text.find(':', found + pattern.size());
  if (at == std::string_view::npos) return items;
  ++at;
  while (at < text.size() && IsJsonSpace(text[at])) ++at;
  // A key whose value is not an array yields an empty list.
  if (at >= text.size() || text[at] != '[') return items;
  for (++at; at < text.size() && text[at] != ']';) {
    // Only quoted strings become items; other characters are stepped over one by one, and the
    // first "]" reached that way ends the scan.
    if (text[at] != '"') {
      ++at;  // blanks, commas, and whatever is no string
      continue;
    }
    std::size_t close = at + 1;
    while (close < text.size() && !(text[close] == '"' && text[close - 1] != '\\')) ++close;
    // An unterminated string ends the list, keeping the items already read.
    if (close >= text.size()) break;
    items.push_back(UnescapeJsonText(text.substr(at + 1, close - at - 1)));
    at = close + 1;
  }
  return items;
}

std::string ManifestValue(std::string_view text, std::string_view key) {
  std::string pattern;
  pattern.reserve(key.size() + 2);
  pattern.append(1, '"').append(key).append(1, '"');
  const std::size_t found = text.find(pattern);
  if (found == std::string_view::npos) return {};
  const std::size_t after = found + pattern.size();
  // A key at the very end of the text has no value.
  if (after >= text.size()) return {};
  const std::size_t colon = text.find(':', after);
  if (colon == std::string_view::npos) return {};
  std::size_t at = colon + 1;
  while (at < text.size() && IsJsonSpace(text[at])) ++at;
  if (at >= text.size()) return {};

  // Quoted values are unescaped; bare values are returned as written, up to a blank, comma or
  // closing bracket, so "size": 1024, gives "1024".
  if (text[at] == '"') {
    std::size_t close = at + 1;
    while (close < text.size() && !(text[close] == '"' && text[close - 1] != '\\')) ++close;
    if (close >= text.size()) return {};
    return UnescapeJsonText(text.substr(at + 1, close - at - 1));
  }
  std::size_t end = at;
  while (end < text.size() && !IsJsonSpace(text[end]) && text[end] != ',' && text[end] != '}' &&
         text[end] != ']') {
    ++end;
  }
  return std::string(text.substr(at, end - at));
}

std::string UnescapeJsonText(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  std::size_t i = 0;
  while (i < raw.size()) {
    // A backslash as the last character is kept as text.
    if (raw[i] != '\\' || i + 1 >= raw.size()) {
      out.push_back(raw[i]);
      ++i;
      continue;
    }
    switch (raw[i + 1]) {
      case '"':
        out.push_back('"');
        i += 2;
        break;
      case '/':
        out.push_back('/');
        i += 2;
        break;
      case '\\':
        out.push_back('\\');
        i += 2;
        break;
      case 'n':
        out.push_back('\n');
        i += 2;
        break;
      case 'r':
        out.push_back('\r');
        i += 2;
        break;
      case 't':
        out.push_back('\t');
        i += 2;
        break;
      case 'u':
        // Non-ASCII text must be raw UTF-8: a complete escape vanishes, an incomplete one
        // loses only its backslash.
        i += (i + 5 < raw.size()) ? 6 : 1;
        break;
      // An unknown escape such as \b keeps both characters: the backslash now, the next character
      // on the following pass.
      default:
        out.push_back('\\');
        ++i;
        break;
    }
  }
  return out;
}

namespace {

// True when the first named component of path is name (ASCII case ignored; trailing dots and
// blanks trimmed, as Windows trims them).
bool FirstComponentIs(std::string_view path, std::string_view name) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t sep = path.find('\\', start);
    if (sep == std::string_view::npos) sep = path.size();
    std::string_view component = path.substr(start, sep - start);
    start = sep + 1;
    // Empty and "." components are skipped, so ".\name\x" and "\name" both have name as their
    // first component.
    if (component.empty() || component == ".") continue;
    // Windows trims trailing dots and blanks from a name: ".tessaro-staging. " is the folder.
    while (!component.empty() && (component.back() == '.' || component.back() == ' ')) {
      component.remove_suffix(1);
    }
    // name must already be lower case, since only the component is lowered.
    if (component.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
      if (AsciiLower(component[i]) != name[i]) return false;
    }
    return true;
  }
  return false;
}

// True when a path component names a DOS device ("CON", "nul.txt", "COM1 .log"): Windows
// opens the device, whatever folder the name is in.
bool IsDeviceName(std::string_view component) {
  // Only the part before the first dot counts, with trailing blanks trimmed: "COM1 .log" gives
  // "com1", a device, while "com10" has five letters and is not one.
  std::string_view base = component.substr(0, component.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  std::string lower;
  for (char c : base) lower += AsciiLower(c);
  if (lower == "con" || lower == "prn" || lower == "aux" || lower == "nul") return true;
  // COM and LPT need exactly one digit from 1 to 9, so COM0 does not match.
  return lower.size() == 4 && (lower.rfind("com", 0) == 0 || lower.rfind("lpt", 0) == 0) &&
         lower[3] >= '1' && lower[3] <= '9';
}

// True for a character no Windows file name may hold: control characters (NUL included) and
// the wildcard and redirection characters.
bool IsForbiddenNameCharacter(char c) {
  return static_cast<unsigned char>(c) < 0x20 ||
         std::string_view("<>\"|?*").find(c) != std::string_view::npos;
}

}  // namespace

std::string WithBackslashes(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

bool IsInStagingFolder(std::string_view path) { return FirstComponentIs(path, kStagingFolder); }

bool IsInstallRelativePath(std::string_view path) {
  // Refused outright: an empty path, a rooted one, any colon (a drive letter or a stream name),
  // and paths into the staging folder or the installed manifest file.
  if (path.empty() || path.front() == '\\' || path.find(':') != std::string_view::npos ||
      IsInStagingFolder(path) || FirstComponentIs(path, kInstalledManifestFile)) {
    return false;
  }
  for (char c : path) {
    if (IsForbiddenNameCharacter(c)) return false;
  }
  // Every component is checked, empty ones included; an empty component is neither a parent form
  // nor a device name, so doubled separators pass.
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t sep = path.find('\\', start);
    if (sep == std::string_view::npos) sep = path.size();
    const std::string_view component = path.substr(start, sep - start);
    if (IsParentComponent(component) || IsDeviceName(component)) return false;
    start = sep + 1;
  }
  return true;
}

// Lengths must match and only ASCII letter case is ignored, so an upper-case hex digest matches
// its lower-case form.
bool HashesMatch(std::string_view digest, std::string_view expected) {
  if (digest.size() != expected.size()) return false;
  for (std::size_t i = 0; i < digest.size(); ++i) {
    if (AsciiLower(digest[i]) != AsciiLower(expected[i])) return false;
  }
  return true;
}

const FileEntry* ListedEntry(const std::vector<FileEntry>& files, std::string_view relativePath) {
  const auto same = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      // Slashes and ASCII case are folded on both sides, so "Lib/A.dll" finds "lib\a.dll".
      const auto fold = [](char c) { return c == '/' ? '\\' : AsciiLower(c); };
      if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
  };
  // Searching from the back makes the last listing win when a manifest names a path twice.
  for (auto entry = files.rbegin(); entry != files.rend(); ++entry) {
    if (same(entry->path, relativePath)) return &*entry;
  }
  return nullptr;
}

std::string ManifestHashFor(const std::vector<FileEntry>& files, std::string_view relativePath) {
  const FileEntry* entry = ListedEntry(files, relativePath);
  // A path that is not listed gives an empty hash.
  return entry != nullptr ? entry->hash : std::string();
}

std::vector<std::string_view> FileObjects(std::string_view text) {
  std::vector<std::string_view> objects;
  // Only the spellings "Files" and "files" are recognised, the capitalised one first.
  std::size_t key = text.find("\"Files\"");
  if (key == std::string_view::npos) key = text.find("\"files\"");
  if (key == std::string_view::npos) return objects;
  const std::size_t open = text.find('[', key);
  if (open == std::string_view::npos) return objects;
  std::size_t i = open + 1;
  if (i >= text.size()) return objects;

  while (true) {
    const std::size_t begin = text.find('{', i);
    if (begin == std::string_view::npos) break;
    // Braces are counted without regard to quotes, exactly as the installer always has.
    int depth = 1;
    std::size_t at = begin + 1;
    for (; at < text.size() && depth > 0; ++at) {
      if (text[at] == '{') ++depth;
      if (text[at] == '}') --depth;
    }
    if (depth > 0) break;
    const std::size_t j = at;
    objects.push_back(text.substr(begin, j - begin));

    // A "]" before the next comma ends the array; otherwise scanning resumes after the comma.
    const std::size_t comma = text.find(',', j);
    const std::size_t close = text.find(']', j);
    if (close != std::string_view::npos && (comma == std::string_view::npos || close < comma)) {
      break;
    }
    i = (comma != std::string_view::npos) ? comma + 1 : j;
    if (i >= text.size()) break;
  }
  return objects;
}

EntryProblem ReadFileObject(std::string_view object, std::string_view version, FileEntry& entry,
                            std::string_view baseUrl) {
  // The empty-url check below is made on the expanded url, not on the raw value.
  entry.url = core::ExpandUrlTemplate(ManifestValue(object, "url"), version, baseUrl);
  entry.path = WithBackslashes(ManifestValue(object, "path"));
  entry.hash = ManifestValue(object, "hash");
  const std::string size = ManifestValue(object, "size");
  entry.size = ParseByteCount(size);
  // sized tells an explicit 0 from a missing or unreadable size, both of which parse to 0.
  entry.sized = entry.size != 0 || size == "0";
  if (entry.url.empty()) return EntryProblem::NoUrl;
  if (entry.path.empty()) return EntryProblem::NoPath;
  // Checks run in order, so an entry missing both url and path reports NoUrl.
  if (!IsInstallRelativePath(entry.path)) return EntryProblem::UnsafePath;
  return EntryProblem::None;
}

std::uint64_t ParseByteCount(std::string_view text) {
  // Anything but plain decimal digits gives 0: "12a", "-1" and " 5" all read as 0, as do 20 or
  // more digits.
  if (text.empty() || text.size() > 19) return 0;  // 19 digits always fit 64 bits
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

ManifestShape CheckManifestShape(std::string_view body) {
  // A UTF-8 byte order mark is skipped before looking for the opening brace.
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  const std::size_t first = body.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || body[first] != '{') return ManifestShape::NotAManifest;
  int depth = 0;
  bool inString = false;
  // Unlike FileObjects, this scan ignores braces inside strings and honours escapes, so {"a":"}"}
  // is Whole only at its final brace.
  for (std::size_t i = first; i < body.size(); ++i) {
    const char c = body[i];
    if (inString) {
      if (c == '\\') {
        ++i;  // the escaped character, a quote included
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      // Anything after the closing brace is not examined.
      return ManifestShape::Whole;
    }
  }
  // Running out of text with a brace still open, or inside a string, means the body was cut short.
  return ManifestShape::CutShort;
}

std::vector<FileEntry> ParseFileList(std::string_view text, std::string_view version,
                                     std::string_view baseUrl) {
  std::vector<FileEntry> entries;
  for (const std::string_view object : FileObjects(text)) {
    FileEntry entry;
    // Entries with any problem are dropped silently; the rest keep the manifest's order.
    if (ReadFileObject(object, version, entry, baseUrl) == EntryProblem::None) {
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

}  // namespace core
