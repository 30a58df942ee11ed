/*
 * Builds an Offer from manifest text and derives what a run acts on: the files to install, the
 * removals an update may do, and the version rule behind the install button's label. RemovalsToDo
 * compares paths in a lower-case ASCII, backslash form.
 */
#include "core/offer.h"

#include <set>

#include "core/texts.h"
#include "core/version.h"

namespace core {

std::string Offer::NameOrDefault() const { return name.empty() ? text::kDefaultAppName : name; }

std::string Offer::DescriptionOrDefault() const {
  return description.empty() ? text::kDefaultAppDescription : description;
}

std::vector<FileEntry> Offer::FilesToInstall(bool keyed) const {
  // An unkeyed build installs every accepted entry; a keyed one keeps only entries with both a
  // hash and a byte-count size.
  if (!keyed) return files;
  std::vector<FileEntry> vouched;
  for (const FileEntry& entry : files) {
    if (!entry.hash.empty() && entry.sized) vouched.push_back(entry);
  }
  return vouched;
}

Offer ReadOffer(std::string text, std::string_view baseUrl) {
  Offer offer;
  offer.name = ManifestValue(text, "AppName");
  offer.description = ManifestValue(text, "AppDes");
  // The version is read before the URL and the file list because both expand with it; the text is
  // moved in only after every read, since each read scans it.
  offer.version = ManifestValue(text, "Vison");
  offer.vstoUrl = ExpandUrlTemplate(ManifestValue(text, "VSTO"), offer.version, baseUrl);
  offer.vstoHash = ManifestValue(text, "VSTOHash");
  offer.command = ManifestValue(text, "Cmd");
  offer.expires = ManifestValue(text, "Expires");
  offer.files = ParseFileList(text, offer.version, baseUrl);
  offer.removals = ManifestStringArray(text, "Remove");
  offer.text = std::move(text);
  return offer;
}

std::vector<std::string> RemovalsToDo(const std::vector<std::string>& removals,
                                      const std::vector<std::string>& listedBefore,
                                      const std::vector<FileEntry>& listedNow) {
  const auto lower = [](std::string path) {
    for (char& c : path) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return path;
  };
  std::set<std::string> before;
  for (const std::string& path : listedBefore) before.insert(lower(WithBackslashes(path)));
  std::set<std::string> now;
  for (const FileEntry& entry : listedNow) now.insert(lower(entry.path));
  std::vector<std::string> todo;
  std::set<std::string> taken;
  for (const std::string& written : removals) {
    const std::string path = WithBackslashes(written);
    const std::string key = lower(path);
    if (!IsInstallRelativePath(path) || IsInStagingFolder(path)) continue;
    // Short-circuit order means taken records a path only once it has passed every other test; a
    // safe "A/b.dll" then "a\b.DLL", listed before and not now, yields "A\b.dll" once.
    if (!before.count(key) || now.count(key) || !taken.insert(key).second) continue;
    todo.push_back(path);
  }
  return todo;
}

bool IsNewerThanInstalled(std::string_view offered, std::string_view installed) {
  // An empty offered version is never newer, so with a copy installed InstallButtonLabel gives it
  // the reinstall label.
  return !offered.empty() && (installed.empty() || CompareVersions(offered, installed) > 0);
}

const char* InstallButtonLabel(std::string_view offered,
                               const std::optional<std::string>& installed) {
  if (!installed) return text::kInstallNow;
  return IsNewerThanInstalled(offered, *installed) ? text::kUpdate : text::kReinstall;
}

}  // namespace core
