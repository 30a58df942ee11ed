#include <windows.h>

#include "engine/install_worker.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <memory>
#include <set>
#include <vector>

#include "core/manifest.h"
#include "core/texts.h"
#include "core/url_template.h"
#include "engine/download_phase.h"
#include "engine/installer_state.h"
#include "engine/integration.h"
#include "engine/manifest_trust.h"
#include "engine/message_box.h"
#include "net/sha256.h"
#include "win/handles.h"
#include "win/held_folder.h"
#include "win/text_encoding.h"
#include "win/trace.h"

namespace engine {

namespace {

// Reads the run's values from its copy of the manifest and fixes the install directory.
RunValues PrepareRun(const std::string& manifest) {
  RunValues run;
  run.appName = core::ManifestValue(manifest, "AppName");
  run.appDescription = core::ManifestValue(manifest, "AppDes");
  run.version = core::ManifestValue(manifest, "Vison");
  if (run.appName.empty()) run.appName = core::text::kDefaultAppName;
  if (run.appDescription.empty()) run.appDescription = core::text::kDefaultAppDescription;
  {
    ModelLock lock(ModelMutex());
    std::string& dir = Model().installDir;
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    run.installDir = win::Utf8ToWide(dir);
  }
  run.vstoUrl = core::ExpandUrlTemplate(core::ManifestValue(manifest, "VSTO"), run.version);
  run.command = core::ManifestValue(manifest, "Cmd");
  run.vstoHash = core::ManifestValue(manifest, "VSTOHash");
  run.keyed = !BuiltInManifestKey().empty();
  return run;
}

// For each entry, whether its path is listed again further down (Windows names ignore case):
// the later entry decides about that file, so each path is checked and downloaded once.
std::vector<bool> ListedAgainLater(const std::vector<core::FileEntry>& files) {
  std::vector<bool> again(files.size());
  std::set<std::wstring> seen;
  for (std::size_t k = files.size(); k-- > 0;) {
    std::wstring key = win::Utf8ToWide(files[k].path);
    CharLowerBuffW(key.data(), static_cast<DWORD>(key.size()));
    again[k] = !seen.insert(key).second;
  }
  return again;
}

// Check phase (progress 0 to 50): the entries that are missing or not current, each path once.
bool CheckExistingFiles(const RunValues& run, const std::vector<core::FileEntry>& files,
                        std::vector<core::FileEntry>& toDownload) {
  SetStatusText(core::text::kChecking);
  const std::size_t n = files.size();
  const std::vector<bool> listedAgain = ListedAgainLater(files);
  for (std::size_t k = 0; k < n; ++k) {
    if (quitRequested.load()) return false;
    const core::FileEntry& entry = files[k];
    const std::wstring target = run.TargetOf(entry);
    if (listedAgain[k]) {
      // left to its later entry
    } else if (PathFileExistsW(target.c_str())) {
      if (k % 5 == 0) SetStatusText(core::text::kVerifying + entry.path);
      if (!core::HashesMatch(net::ComputeFileSha256(target), entry.hash))
        toDownload.push_back(entry);
    } else {
      toDownload.push_back(entry);
    }
    SetProgress(static_cast<int>((k + 1) * 50 / n));
  }
  return true;
}

// Keeps the manifest the installation now follows beside it, so that the uninstaller knows which
// files are the product's. Written whole under another name and then moved over the old copy:
// a run that dies here leaves the old copy or the new one.
void SaveInstalledManifest(const RunValues& run, const std::string& manifest) {
  const std::wstring copy = run.installDir + win::Utf8ToWide(core::kInstalledManifestFile);
  const std::wstring fresh = copy + L".new";
  {
    win::FileHandle file(CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file ||
        !WriteFile(file.get(), manifest.data(), static_cast<DWORD>(manifest.size()), &written,
                   nullptr) ||
        written != manifest.size() || !FlushFileBuffers(file.get())) {
      // The uninstaller then goes by the previous copy (or none): support must see why.
      win::TraceFailure(L"SaveInstalledManifest", fresh, GetLastError());
      file.reset();
      DeleteFileW(fresh.c_str());
      return;
    }
  }
  if (!MoveFileExW(fresh.c_str(), copy.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    win::TraceFailure(L"SaveInstalledManifest", copy, GetLastError());
    DeleteFileW(fresh.c_str());
  }
}

// Deletes what an earlier run left in the staging folder. What cannot be deleted (a link in it
// that the system would follow) is moved aside whole, under a name of its own, so that this run
// can make its folder new; a staging folder that is itself a link stays, and nothing is staged.
void RemoveLeftoverStaging(const win::HeldFolder& root, const std::wstring& staged) {
  if (!root || root.DeleteTree(staged) || root.IsLink(staged)) return;
  win::FileHandle leftover =
      win::OpenRelative(root.get(), staged, DELETE | FILE_READ_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN, FILE_DIRECTORY_FILE);
  if (leftover && !win::IsReparsePoint(leftover.get()) && !root.IsLink(staged)) {
    root.MoveInto(leftover.get(), staged + L"-left-" + std::to_wstring(GetTickCount64()));
  }
}

}  // namespace

std::wstring RunValues::TargetOf(const core::FileEntry& entry) const {
  return installDir + win::Utf8ToWide(entry.path);
}

std::wstring RunValues::StagedPathOf(const core::FileEntry& entry) const {
  return installDir + win::Utf8ToWide(core::kStagingFolder) + L'\\' + win::Utf8ToWide(entry.path);
}

void InstallRun() {
  runEnd.store(core::RunEnd::None);
  runWarned.store(false);
  restartRequested.store(false);
  std::string manifest;
  {
    ModelLock lock(ModelMutex());
    manifest = Model().manifestText;
  }
  RunValues run = PrepareRun(manifest);

  const int created = SHCreateDirectoryExW(nullptr, run.installDir.c_str(), nullptr);
  if ((created != ERROR_SUCCESS && created != ERROR_ALREADY_EXISTS) ||
      !PathIsDirectoryW(run.installDir.c_str())) {
    runEnd.store(core::RunEnd::DirectoryUnusable);
    SetStatusText(core::text::kCannotCreateDirStatus);
    RestoreIdleControls();
    ShowMessageBox(core::text::kCannotCreateDirPrefix + win::WideToUtf8(run.installDir) +
                       core::text::kCannotCreateDirSuffix,
                   core::text::kDirErrorCaption, MB_ICONERROR);
    return;
  }
  // A signed manifest's hashes are what vouch for its files: an entry without one is not used.
  run.files = core::ParseFileList(manifest, run.version, !BuiltInManifestKey().empty());
  const std::vector<core::FileEntry>& files = run.files;
  if (files.empty()) {
    runEnd.store(core::RunEnd::ManifestUnusable);
    SetStatusText(core::text::kEmptyFileList);
    RestoreIdleControls();
    return;
  }
  // The install directory and every folder the run changes are held from here on: reached
  // through held parents, never through a link, and not to be swapped while held.
  std::wstring root = run.installDir;
  root.pop_back();
  win::HeldTree targets(win::HeldFolder::Open(root));
  const std::wstring staged = win::Utf8ToWide(core::kStagingFolder);
  // What an interrupted run left in the staging folder is not installed and not trusted.
  RemoveLeftoverStaging(targets.root(), staged);
  // A new staging folder that only administrators may change, held for the run; when it
  // cannot be made (the directory or a leftover is a link), every download fails.
  const win::LocalMemory adminsOnly = win::AdministratorsOnly();
  auto staging = std::make_unique<win::HeldTree>(
      targets.root() && adminsOnly ? targets.root().Child(staged, true, adminsOnly.get())
                                   : win::HeldFolder());
  std::vector<core::FileEntry> toDownload;
  if (!CheckExistingFiles(run, files, toDownload)) return;  // the process is ending
  const DownloadEnd end = DownloadMissingFiles(run, targets, *staging, toDownload);
  staging.reset();  // released, so that it can go
  targets.root().DeleteTree(staged);
  if (end != DownloadEnd::Completed) return;
  SaveInstalledManifest(run, manifest);
  RunIntegration(run);
}

DWORD WINAPI InstallWorker(LPVOID) {
  Sleep(100);
  if (!WindowAlive()) {
    phase.store(Phase::Ready);
    return 0;
  }
  InstallRun();
  return 0;
}

}  // namespace engine
