#include <windows.h>

#include "uninstall/product_removal.h"

#include <shlobj.h>

#include <fstream>
#include <set>
#include <sstream>

#include "core/manifest.h"
#include "core/texts.h"
#include "system/addin_registration.h"
#include "system/file_tree.h"
#include "system/fonts.h"
#include "system/removal.h"
#include "system/shortcuts.h"
#include "system/uninstall_entry.h"
#include "uninstall/uninstall_texts.h"
#include "win/handles.h"
#include "win/text_encoding.h"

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

std::wstring RecordedLocation() {
  std::string version;
  std::string location;
  sys::ReadInstalledCopy(version, location);
  return win::Utf8ToWide(location);
}

bool HasManifestCopy(const std::wstring& dir) {
  const DWORD attributes =
      GetFileAttributesW((dir + win::Utf8ToWide(core::kInstalledManifestFile)).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ReadWholeFile(const std::wstring& path) {
  win::FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  std::string text;
  char buffer[65536];
  DWORD read = 0;
  while (file && ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0) {
    text.append(buffer, read);
  }
  return text;
}

// The .ttf file names the installer loaded from dir\fonts: what is there now, and what the
// manifest listed there.
std::vector<std::wstring> FontFiles(const std::wstring& dir,
                                    const std::vector<std::wstring>& files) {
  std::set<std::wstring> names;
  WIN32_FIND_DATAW found{};
  win::FindHandle find(FindFirstFileW((dir + L"fonts\\*.ttf").c_str(), &found));
  if (find) {
    do {
      names.insert(found.cFileName);
    } while (FindNextFileW(find.get(), &found));
  }
  for (const std::wstring& file : files) {
    const std::wstring prefix = L"fonts\\";
    if (file.size() > prefix.size() + 4 && SameText(file.substr(0, prefix.size()), prefix) &&
        file.find(L'\\', prefix.size()) == std::wstring::npos &&
        SameText(file.substr(file.size() - 4), L".ttf")) {
      names.insert(file.substr(prefix.size()));
    }
  }
  return {names.begin(), names.end()};
}

void DeleteProductFile(const std::wstring& path, sys::RemovalReport& report) {
  if (DeleteFileW(path.c_str())) return;
  DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
  if (error == ERROR_ACCESS_DENIED) {  // a read-only file is still the product's
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY) &&
        DeleteFileW(path.c_str())) {
      return;
    }
    error = GetLastError();
  }
  report.Failed(path, error);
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

// Deletes the product's files, then the folders they leave empty, the install directory when
// nothing is left in it, and its "Veldan" parent when that is empty too.
void RemoveFiles(const std::wstring& dir, const std::vector<std::wstring>& files,
                 const std::wstring& skipFile, Outcome& outcome, sys::RemovalReport& report) {
  for (const std::wstring& file : files) {
    // The running uninstaller, when it could not move out, is deleted after it has exited.
    if (!SameText(dir + file, skipFile)) DeleteProductFile(dir + file, report);
  }
  for (const std::wstring& font : FontFiles(dir, files)) {
    DeleteProductFile(dir + L"fonts\\" + font, report);
  }
  if (!sys::RemoveTree(dir + win::Utf8ToWide(core::kStagingFolder))) {
    report.Failed(dir + win::Utf8ToWide(core::kStagingFolder), ERROR_DIR_NOT_EMPTY);
  }
  // The list stays while anything of the product does, so that another run can finish the job.
  if (report.failures.empty()) {
    DeleteProductFile(dir + win::Utf8ToWide(core::kInstalledManifestFile), report);
  }
  const std::vector<std::wstring> folders = InstallFolders(dir);
  for (const std::wstring& file : files) {
    const std::size_t slash = file.rfind(L'\\');
    if (slash != std::wstring::npos) {
      sys::RemoveEmptyFolders(dir + file.substr(0, slash), folders.front());
    }
  }
  sys::RemoveEmptyFolders(dir + L"fonts", folders.front());
  if (RemoveDirectoryW(folders.front().c_str())) {
    if (folders.size() > 1) RemoveDirectoryW(folders.back().c_str());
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
  std::string version;
  std::string location;
  found.recorded = sys::ReadInstalledCopy(version, location) || !location.empty();
  const std::wstring recorded = WithSlash(win::Utf8ToWide(location));
  for (const std::wstring& candidate : {ownFolder, recorded}) {
    if (candidate.empty() || !IsFolder(candidate)) continue;
    if (HasManifestCopy(candidate) || (!recorded.empty() && SameText(candidate, recorded))) {
      found.dir = candidate;
      break;
    }
  }
  return found;
}

std::vector<std::wstring> ProductFiles(const std::wstring& dir) {
  std::vector<std::wstring> files;
  std::set<std::wstring> seen;
  const auto add = [&](const std::wstring& file) {
    std::wstring folded = file;
    CharLowerW(folded.data());
    if (seen.insert(folded).second) files.push_back(file);
  };
  if (HasManifestCopy(dir)) {
    const std::string manifest = ReadWholeFile(dir + win::Utf8ToWide(core::kInstalledManifestFile));
    for (const core::FileEntry& entry :
         core::ParseFileList(manifest, core::ManifestValue(manifest, "Vison"))) {
      add(win::Utf8ToWide(entry.path));
    }
  }
  for (const wchar_t* fixed : kFixedFiles) add(fixed);
  return files;
}

Outcome RemoveProduct(const Installation& installation, const std::wstring& skipFile,
                      const std::function<void(const wchar_t*)>& step) {
  Outcome outcome;
  sys::RemovalReport report;
  const std::wstring& dir = installation.dir;
  const std::wstring location = dir.empty() ? WithSlash(RecordedLocation()) : dir;
  const std::vector<std::wstring> files =
      dir.empty() ? std::vector<std::wstring>() : ProductFiles(dir);

  step(text::kRemovingRegistration);
  sys::UnregisterAddins(report);

  if (!dir.empty()) {
    step(text::kRemovingFonts);
    sys::UninstallFonts(FontFiles(dir, files), report);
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
    RemoveFiles(dir, files, skipFile, outcome, report);
  }

  // With something left behind the record stays, so that "Programs and Features" can run the
  // uninstaller again.
  if (report.failures.empty() && installation.recorded) {
    step(text::kRemovingEntry);
    sys::RemoveUninstallEntry(report);
  }
  outcome.failures = report.failures;
  return outcome;
}

}  // namespace uninstall
