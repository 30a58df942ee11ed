// The install manifest (install.json) as the installer reads it: a small extractor, not a
// JSON parser. Every lookup scans the raw text again and takes the first occurrence.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/url_template.h"

namespace core {

// path with every "/" turned into "\\" (the form that file entries and records use).
std::string WithBackslashes(std::string path);

// One accepted file object of the manifest.
struct FileEntry {
  std::string url;         // expanded download URL, never empty
  std::string path;        // relative path with "\" separators, never empty, stays inside the dir
  std::string hash;        // expected SHA-256 as written (either case), may be empty
  std::uint64_t size = 0;  // "size" in bytes: a download stops and fails past it
  bool sized = false;      // "size" was given as a byte count (an empty file's 0 included)
};

// The most an entry without "size" may download (an unkeyed manifest's; a keyed one must say
// every size): past it the download fails, so that a server cannot fill the disk.
inline constexpr std::uint64_t kUnsizedFileLimit = 512ull << 20;

// A decimal byte count as "size" holds it (quoted or not); 0 when it is none.
std::uint64_t ParseByteCount(std::string_view text);

// Whether a fetched body can be a whole manifest: NotAManifest when its first character after
// an optional UTF-8 byte order mark and white space is not "{" (a captive portal's page, a
// proxy's error text); CutShort when that object never closes (braces counted outside JSON
// strings), as when a transfer ended early without the transport noticing.
enum class ManifestShape { Whole, NotAManifest, CutShort };
ManifestShape CheckManifestShape(std::string_view body);

// Value of the first "key" anywhere in text, quoted values unescaped, unquoted values as
// their literal characters; empty when missing or malformed.
std::string ManifestValue(std::string_view text, std::string_view key);
// The strings of the array value of key ("key": ["a", "b"]), unescaped; empty when key is
// missing or its value is no array. Items that are no string are passed over.
std::vector<std::string> ManifestStringArray(std::string_view text, std::string_view key);

// Resolves the backslash escapes of a quoted value's body; "\u" escapes are dropped.
std::string UnescapeJsonText(std::string_view raw);

// The folder inside the install directory where a run's downloads wait until the download
// phase has completed; only then do they replace their targets.
inline constexpr char kStagingFolder[] = ".tessaro-staging";

// The copy of the last installed manifest that the installer keeps in the install directory; the
// uninstaller reads the product's file list from it.
inline constexpr char kInstalledManifestFile[] = ".tessaro-installed.json";

// True when a manifest path (already with "\" separators) names a place inside the install
// directory: not empty, not rooted or UNC, no drive or stream ":", no ".." component, no
// control character (NUL included) or any of <>"|?*, no DOS device name (CON, PRN, AUX, NUL,
// COM1-COM9, LPT1-LPT9, with or without an extension) as a component, and not the staging
// folder or the manifest copy (which belong to the installer, never to the product).
bool IsInstallRelativePath(std::string_view path);

// True when the path's first named component is the staging folder (ASCII case ignored, and
// trailing dots and blanks, as Windows ignores them).
bool IsInStagingFolder(std::string_view path);

// True when a digest equals a manifest "hash", ignoring ASCII letter case; an empty digest
// matches only an empty hash.
bool HashesMatch(std::string_view digest, std::string_view expected);

// The last entry for relativePath, the one whose download lands last ("/" or "\" separators,
// ASCII case ignored as Windows compares names); null when no entry names that path.
const FileEntry* ListedEntry(const std::vector<FileEntry>& files, std::string_view relativePath);
// Its hash; empty when no entry names that path or that entry has none.
std::string ManifestHashFor(const std::vector<FileEntry>& files, std::string_view relativePath);

// The object texts of the "Files" (else "files") array as the installer walks it: braces are
// counted without regard to quotes, the walk stops at the array's "]" or an unbalanced object.
std::vector<std::string_view> FileObjects(std::string_view text);

// Why a file object is not installed.
enum class EntryProblem { None, NoUrl, NoPath, UnsafePath };

// The entry of one file object (url expanded with version, "/" in the path made "").
EntryProblem ReadFileObject(std::string_view object, std::string_view version, FileEntry& entry,
                            std::string_view baseUrl = core::FileServerBaseUrl());

// The accepted entries of the "Files" (else "files") array in manifest order; objects without
// url or with a missing or unsafe path are skipped (a signed manifest's entries without a hash
// are left out later, by Offer::FilesToInstall).
std::vector<FileEntry> ParseFileList(std::string_view text, std::string_view version,
                                     std::string_view baseUrl = core::FileServerBaseUrl());

}  // namespace core
