// The release tool's core: writes install.json so that the installer reads it back exactly,
// and tells what the installer will do with a given install.json (no file system, no network).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/manifest.h"
#include "core/manifest_signature.h"

namespace release {

struct ReleaseFile {
  std::string path;        // relative, "/" separators
  std::string hash;        // SHA-256, lower-case hex
  std::uint64_t size = 0;  // bytes, written as "size" (an empty file's 0 too)
};

struct MakeOptions {
  std::string name;
  std::string description;
  std::string version;
  std::string vsto;                             // optional "VSTO" URL template
  std::string vstoHash;                         // optional "VSTOHash": the runtime's SHA-256
  std::string command;                          // optional "Cmd"
  std::string expires;                          // optional "Expires", YYYY-MM-DD
  std::string urlTemplate = "[host][vision]/";  // followed by the path
  // "Remove": files an earlier release listed that an update removes ("\" separators).
  std::vector<std::string> removals;
};

// install.json for files (in the given order), or an error naming the file or key that the
// installer would misread.
struct MadeManifest {
  std::string text;
  std::string error;
};
MadeManifest MakeManifest(const MakeOptions& options, std::vector<ReleaseFile> files);

struct CheckOptions {
  std::optional<std::string> installedVersion;  // the button label for this installed copy
  std::optional<std::string> previousVersion;   // the release before: this one must be newer
  std::string host;                             // "[host]"; empty: the installer's own
  core::Date today;                             // UTC, for the "Expires" date
  bool signedRelease = false;  // checked for a build with a manifest key: every file hashed
};

struct Report {
  std::string productName;  // defaults applied, as the installer uses them
  std::string description;
  std::string version;
  std::string buttonLabel;
  std::string vstoUrl;
  std::string vstoHash;  // "VSTOHash", lower-case hex; empty: none
  std::string command;
  std::string expires;
  std::vector<core::FileEntry> entries;
  std::vector<std::string> removals;  // "Remove", "\" separators
  std::vector<std::string> warnings;
  std::vector<std::string> errors;
};
Report CheckManifest(std::string_view text, const CheckOptions& options);

}  // namespace release
