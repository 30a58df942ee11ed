#include <windows.h>

#include "uninstall/product_removal.h"

#include <shlobj.h>

#include <set>

#include "core/manifest.h"
#include "core/offer.h"
#include "core/texts.h"
#include "system/addin_registration.h"
#include "system/file_tree.h"
#include "system/fonts.h"
#include "system/protected_data.h"
#include "system/removal.h"
#include "system/shortcuts.h"
#include "system/uninstall_entry.h"
#include "uninstall/uninstall_texts.h"
#include "win/handles.h"
#include "win/held_folder.h"
#include "win/text_encoding.h"
#include "win/trace.h"

namespace uninstall {
namespace {

// Written by the installer into the install directory whatever the manifest lists: the add-in's
// deployment manifests, the icon and the uninstaller of the uninstall record, the program of the
// shortcuts, and the runtime installers it downloads there.
constexpr const wchar_t* kFixedFiles[] = {
    L"VERezazi2025.Word.vsto", L"VERezazi2025.Excel.vsto",
    L"VERezazi2025.PPT.vsto",  L"logo.ico",
    L"Uninstall.exe",          L"ZEVoduru.exe",
    L"ndp48-web.exe",          L"MicrosoftEdgeWebview2Setup.exe",
    L"vstor_redist.exe"};

bool SameText(const std::wstring& a, const std::wstring& b) {
  return lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring WithSlash(std::wstring dir) {
  if (!dir.empty() && dir.back() != L'\\') dir += L'\\';
  return dir;
}

bool HasManifestCopy(const std::wstring& dir) {
  const DWORD attributes =
      GetFileAttributesW((dir + win::Utf8ToWide(core::kInstalledManifestFile)).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ReadWholeFile(const std::wstring& path) {
  win::FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return sys::ReadAllBytes(file.get());
}

void CollectFiles(const std::wstring& dir, const std::wstring& relative,
                  std::vector<std::wstring>& files) {
  WIN32_FIND_DATAW found{};
  win::FindHandle find(FindFirstFileW((dir + relative + L"*").c_str(), &found));
  if (!find) return;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      CollectFiles(dir, relative + name + L"\\", files);
    } else {
      files.push_back(relative + name);
    }
  } while (FindNextFileW(find.get(), &found));
}

// Removes the folder name of parentPath when it is empty, through the held parent.
bool RemoveEmptyFolderOf(const std::wstring& parentPath, const std::wstring& name) {
  const win::HeldFolder parent = win::HeldFolder::Open(parentPath);
  return parent && parent.RemoveEmptyFolder(name);
}

// Deletes the product's files, then the folders they leave empty, the install directory when
// nothing is left in it, and its "Veldan" parent when that is empty too. Everything goes
// through held folders from the install directory down, by handle: a link found on the way is
// removed itself or left, never followed.
// The install directory, held: reached from its held parent where it is no link; a link or
// mount point there is taken only when it still leads to the folder the record names by
// identity (a volume mounted there at install time). Anything else, and a folder that is not
// the recorded one, is refused (reported): another user who may write the parent could have put
// a link to any folder in its place.
win::HeldFolder OpenInstallRoot(const std::wstring& root, const std::string& rootId) {
  const auto [parentPath, name] = win::SplitFolderAndName(root);
  // "D:" alone would name drive D's current folder: its root is "D:\".
  const win::HeldFolder parent = win::HeldFolder::Open(
      parentPath.size() == 2 && parentPath[1] == L':' ? parentPath + L"\\" : parentPath);
  if (!parent) return {};
  win::HeldFolder held =
      parent.IsLink(name) ? win::HeldFolder::Open(root) : parent.Child(name, false);
  if (!held) return {};
  const std::string identity = win::FolderIdentity(held.get());
  if (rootId.empty() ? parent.IsLink(name) : identity != rootId) {
    win::TraceFailure(L"the install directory is not the recorded one", root,
                      ERROR_CANT_ACCESS_FILE);
    SetLastError(ERROR_CANT_ACCESS_FILE);
    return {};
  }
  return held;
}

void RemoveFiles(const std::wstring& dir, const std::string& rootId,
                 const std::vector<std::wstring>& files, const std::wstring& skipFile,
                 Outcome& outcome, sys::RemovalReport& report) {
  const std::vector<std::wstring> folders = InstallFolders(dir);
  {
    win::HeldTree tree(OpenInstallRoot(folders.front(), rootId));
    if (!tree.root()) {
      report.Failed(folders.front(), GetLastError());
      return;
    }
    std::set<std::wstring> parents;
    for (const std::wstring& file : files) {
      const auto [folder, name] = win::SplitFolderAndName(file);
      if (!folder.empty()) parents.insert(folder);
      // The running uninstaller, when it is here, is deleted after it has exited.
      if (SameText(dir + file, skipFile)) continue;
      win::HeldTree::Reach reach = win::HeldTree::Reach::Held;
      const win::HeldFolder* held = tree.Folder(folder, false, &reach);
      // A folder that is missing holds nothing of the product; one that is a link holds
      // nothing of it either (the link itself goes with the empty folders below).
      if (held != nullptr && !held->RemoveFile(name)) report.Failed(dir + file, GetLastError());
    }
    const std::wstring staging = win::Utf8ToWide(core::kStagingFolder);
    if (!tree.root().DeleteTree(staging)) report.Failed(dir + staging, ERROR_DIR_NOT_EMPTY);
    // The list stays while anything of the product does, so that another run can finish the
    // job.
    if (report.failures.empty()) {
      const std::wstring copy = win::Utf8ToWide(core::kInstalledManifestFile);
      if (!tree.root().RemoveFile(copy)) report.Failed(dir + copy, GetLastError());
    }
    // Deepest first, so that a folder is empty when its turn comes.
    for (auto folder = parents.rbegin(); folder != parents.rend(); ++folder) {
      tree.RemoveEmptyFolders(*folder);
    }
  }  // the install directory is released, so that it can go
  const auto [parent, name] = win::SplitFolderAndName(folders.front());
  if (RemoveEmptyFolderOf(parent, name)) {
    if (folders.size() > 1) {
      const auto [grandparent, veldan] = win::SplitFolderAndName(folders.back());
      RemoveEmptyFolderOf(grandparent, veldan);
    }
    return;
  }
  std::vector<std::wstring> left;
  CollectFiles(dir, L"", left);
  for (const std::wstring& file : left) {
    if (!SameText(dir + file, skipFile)) outcome.keptFiles.push_back(file);
  }
}

}  // namespace

std::vector<std::wstring> InstallFolders(const std::wstring& dir) {
  std::vector<std::wstring> folders{dir.substr(0, dir.size() - 1)};
  const std::size_t slash = folders.front().rfind(L'\\');
  if (slash != std::wstring::npos) {
    const std::wstring parent = folders.front().substr(0, slash);
    if (SameText(parent.substr(parent.rfind(L'\\') + 1), L"Veldan")) folders.push_back(parent);
  }
  return folders;
}

Installation FindInstallation(const std::wstring& ownFolder) {
  Installation found;
  const std::optional<sys::InstalledCopy> entry = sys::ReadUninstallRecord();
  found.recorded = entry && (!entry->version.empty() || !entry->location.empty());
  // Only the record administrators keep says where the product is: the user's own registry
  // values could name any folder.
  const sys::ProtectedRecord record = sys::ProtectedRecord::Open(false);
  const core::InstallRecord kept = record.Read();
  for (const std::string& refused : kept.refused) {
    win::TraceProblem(L"the install record names no file", win::Utf8ToWide(refused));
  }
  found.protectedRecord = record && !kept.location.empty();
  found.recordLocation = WithSlash(win::Utf8ToWide(kept.location));
  const bool runFromRecord = record && SameText(ownFolder, WithSlash(record.folder()));
  std::vector<std::wstring> candidates{found.recordLocation};
  if (!runFromRecord) candidates.insert(candidates.begin(), ownFolder);
  for (const std::wstring& candidate : candidates) {
    if (candidate.empty() || !IsFolder(candidate)) continue;
    if (HasManifestCopy(candidate) || SameText(candidate, found.recordLocation)) {
      found.dir = candidate;
      break;
    }
  }
  if (!found.dir.empty() && SameText(found.dir, found.recordLocation)) {
    for (const std::string& path : kept.paths) found.recordedPaths.push_back(win::Utf8ToWide(path));
    found.rootId = kept.root;
  }
  return found;
}

std::vector<std::wstring> ProductFiles(const std::wstring& dir,
                                       const std::vector<std::wstring>& recordedPaths) {
  std::vector<std::wstring> files;
  std::set<std::wstring> seen;
  const auto add = [&](const std::wstring& file) {
    std::wstring folded = file;
    CharLowerW(folded.data());
    if (seen.insert(folded).second) files.push_back(file);
  };
  // The protected record lists every path any installed release listed; the manifest copy in
  // the user's folder is only for installations made before there was a record.
  if (recordedPaths.empty() && HasManifestCopy(dir)) {
    const std::string manifest = ReadWholeFile(dir + win::Utf8ToWide(core::kInstalledManifestFile));
    for (const core::FileEntry& entry : core::ReadOffer(manifest).files) {
      add(win::Utf8ToWide(entry.path));
    }
  }
  for (const std::wstring& path : recordedPaths) add(path);
  for (const wchar_t* fixed : kFixedFiles) add(fixed);
  return files;
}

Outcome RemoveProduct(const Installation& installation, const std::wstring& skipFile,
                      const std::function<void(const wchar_t*)>& step) {
  Outcome outcome;
  sys::RemovalReport report;
  const std::wstring& dir = installation.dir;
  const std::wstring location = dir.empty() ? installation.recordLocation : dir;
  const std::vector<std::wstring> files =
      dir.empty() ? std::vector<std::wstring>() : ProductFiles(dir, installation.recordedPaths);

  step(text::kRemovingRegistration);
  sys::UnregisterAddins(report);

  if (!dir.empty()) {
    step(text::kRemovingFonts);
    sys::UninstallFonts(sys::FontFileNames(files), report);
  }

  step(text::kRemovingShortcuts);
  if (!location.empty()) {
    for (const int csidl : {CSIDL_DESKTOP, CSIDL_STARTMENU}) {  // where the installer puts them
      const std::wstring folder = sys::ShellFolder(csidl);
      if (!folder.empty()) {
        sys::RemoveShortcut(folder + core::text::kShortcutFile,
                            location + core::text::kShortcutTarget, report);
      }
    }
  }

  if (!dir.empty()) {
    step(text::kRemovingFiles);
    RemoveFiles(dir, installation.rootId, files, skipFile, outcome, report);
  }

  // With something left behind the records stay, so that "Programs and Features" can run the
  // uninstaller again.
  if (report.failures.empty()) {
    step(text::kRemovingEntry);
    if (installation.recorded) sys::RemoveUninstallEntry(report);
    // The protected record goes when the installation it describes has gone; its uninstaller
    // copy, when that is the running program, after it has exited.
    const bool removed = dir.empty() || SameText(dir, installation.recordLocation);
    if (installation.protectedRecord && removed && report.failures.empty()) {
      const sys::ProtectedRecord record = sys::ProtectedRecord::Open(false);
      if (!record.RemoveRecord()) report.Failed(record.folder(), GetLastError());
      outcome.recordRemoved = report.failures.empty();
    }
  }
  outcome.failures = report.failures;
  return outcome;
}

}  // namespace uninstall
