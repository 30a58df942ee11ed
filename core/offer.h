// What an install.json offers, read once from its text: every consumer (the start-up fetch, the
// install run, the uninstaller, the release tool) takes its values from here rather than picking
// keys out of the raw text again.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/manifest.h"
#include "core/url_template.h"

namespace core {

struct Offer {
  std::string text;         // the manifest's exact bytes: what a signature covers, what is kept
  std::string name;         // "AppName" as written; may be empty
  std::string description;  // "AppDes" as written; may be empty
  std::string version;      // "Vison"; may be empty
  std::string vstoUrl;      // "VSTO", expanded
  std::string vstoHash;     // "VSTOHash": the pinned SHA-256 of the VSTO runtime
  std::string command;      // "Cmd", unexpanded
  std::string expires;      // "Expires" as written
  std::vector<FileEntry> files;  // the accepted file entries in manifest order, hashed or not
  // "Remove": files this release drops that an update removes, as written ("/" or "\").
  std::vector<std::string> removals;

  // The name and description with the installer's defaults in place of a missing one.
  std::string NameOrDefault() const;
  std::string DescriptionOrDefault() const;
  // The entries a run installs: a signed manifest's hashes and sizes are what vouch for its
  // files and bound their downloads, so for a keyed build an entry without either is left out.
  std::vector<FileEntry> FilesToInstall(bool keyed) const;
};

// The paths of removals that an update may remove: each inside the install directory (not the
// staging folder), listed by an earlier release (listedBefore: the protected record's paths)
// and not by this one; "\" separators, in order, each once. Letter case is ignored as Windows
// ignores it.
std::vector<std::string> RemovalsToDo(const std::vector<std::string>& removals,
                                      const std::vector<std::string>& listedBefore,
                                      const std::vector<FileEntry>& listedNow);

// Reads every value of the manifest text once ("[host]" in URLs is baseUrl).
Offer ReadOffer(std::string text, std::string_view baseUrl = FileServerBaseUrl());

// The one "newer" rule, for the button's label, the version tag's colour and the release tool:
// a named offered version above the installed one; any named version is newer than an installed
// copy whose version is unknown (empty).
bool IsNewerThanInstalled(std::string_view offered, std::string_view installed);

// The install button's label for an offer: "立即安装" with nothing installed (nullopt), else
// "一键更新" for a newer version and "覆盖安装" for the same or an older one.
const char* InstallButtonLabel(std::string_view offered,
                               const std::optional<std::string>& installed);

}  // namespace core
