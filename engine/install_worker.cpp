#include <windows.h>

#include "engine/install_worker.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <memory>
#include <set>
#include <vector>

#include "core/download_progress.h"
#include "core/manifest.h"
#include "core/random.h"
#include "core/texts.h"
#include "core/url_template.h"
#include "engine/installer_state.h"
#include "engine/manifest_trust.h"
#include "engine/message_box.h"
#include "net/http.h"
#include "net/sha256.h"
#include "win/handles.h"
#include "win/held_folder.h"
#include "win/text_encoding.h"
#include "win/trace.h"

namespace engine {

int lastTipIndex = -1;

namespace {

// The run is aborted past this many failures: fewer than 10 downloads tolerate 2, others 5.
bool TooManyFailures(int failed, std::size_t downloads) {
  return failed > 5 || (downloads < 10 && failed > 2);
}

void ShowNextTip() {
  int tip;
  do {
    tip = core::NextRandom() % static_cast<int>(core::text::kInstallTips.size());
  } while (tip == lastTipIndex);
  lastTipIndex = tip;
  SetStatusText(core::text::kInstallTips[static_cast<std::size_t>(tip)]);
}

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

std::wstring TargetOf(const RunValues& run, const core::FileEntry& entry) {
  return run.installDir + win::Utf8ToWide(entry.path);
}

// Check phase (progress 0 to 50): the entries that are missing or not current.
bool CheckExistingFiles(const RunValues& run, const std::vector<core::FileEntry>& files,
                        std::vector<core::FileEntry>& toDownload) {
  SetStatusText(core::text::kChecking);
  const std::size_t n = files.size();
  for (std::size_t k = 0; k < n; ++k) {
    if (quitRequested.load()) return false;
    const core::FileEntry& entry = files[k];
    const std::wstring target = TargetOf(run, entry);
    if (PathFileExistsW(target.c_str())) {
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

std::wstring StagingFolderOf(const RunValues& run) {
  return run.installDir + win::Utf8ToWide(core::kStagingFolder);
}

std::wstring StagedPathOf(const RunValues& run, const core::FileEntry& entry) {
  return StagingFolderOf(run) + L'\\' + win::Utf8ToWide(entry.path);
}

// The folder part ("" at the top) and the name of a manifest path.
std::pair<std::wstring, std::wstring> SplitPath(const std::string& path) {
  const std::wstring wide = win::Utf8ToWide(path);
  const std::size_t slash = wide.rfind(L'\\');
  if (slash == std::wstring::npos) return {L"", wide};
  return {wide.substr(0, slash), wide.substr(slash + 1)};
}

// Whether the file name in folder can be replaced now: it is missing, or it opens for writing
// and deletion with every other handle sharing both. A running program, a document held open,
// a read-only file and a link cannot be replaced.
bool CanReplace(const win::HeldFolder& folder, const std::wstring& name) {
  if (folder.IsLink(name)) {
    SetLastError(ERROR_CANT_ACCESS_FILE);
    return false;
  }
  win::FileHandle file = win::OpenRelative(folder.get(), name, GENERIC_WRITE | DELETE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           FILE_OPEN, FILE_NON_DIRECTORY_FILE);
  if (file) return true;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The staged entries whose targets can be replaced, once per path (a later entry for the same
// path was downloaded over the earlier one). A target behind a link, or one that cannot be
// replaced, is reported like a failed download and counted in failed.
std::vector<const core::FileEntry*> ReplaceableTargets(
    const RunValues& run, win::HeldTree& targets, const std::vector<const core::FileEntry*>& staged,
    int& failed) {
  std::vector<const core::FileEntry*> replaceable;
  std::set<std::wstring> seen;
  for (const core::FileEntry* entry : staged) {
    const std::wstring target = TargetOf(run, *entry);
    if (!seen.insert(target).second) continue;
    const auto [folder, name] = SplitPath(entry->path);
    win::HeldTree::Reach reach = win::HeldTree::Reach::Held;
    const win::HeldFolder* parent = targets.Folder(folder, false, &reach);
    if (reach == win::HeldTree::Reach::Missing ||
        (parent != nullptr && CanReplace(*parent, name))) {
      replaceable.push_back(entry);
    } else {
      win::TraceFailure(L"CanReplace", target, GetLastError());
      SetStatusText(core::text::kDownloadFailed + entry->path);
      ++failed;
    }
  }
  return replaceable;
}

// Replaces each target with its staged download, by handle: the staged file is taken from the
// held staging folder and renamed into the held target folder, so no path is resolved again and
// no link is followed. A move is a rename inside the install directory's volume: a target is
// the old file or the new one, never part of either. Returns how many targets could not be
// replaced after all; each is reported like a failed download and keeps its earlier version.
int MoveStagedFilesIntoPlace(win::HeldTree& staging, win::HeldTree& targets,
                             const std::vector<const core::FileEntry*>& staged) {
  int failed = 0;
  for (const core::FileEntry* entry : staged) {
    const auto [folder, name] = SplitPath(entry->path);
    const win::HeldFolder* from = staging.Folder(folder, false);
    win::FileHandle file =
        from == nullptr ? win::FileHandle()
                        : win::OpenRelative(from->get(), name, DELETE | FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ, FILE_OPEN, FILE_NON_DIRECTORY_FILE);
    const win::HeldFolder* to = targets.Folder(folder, true);
    if (!file || to == nullptr || !to->MoveInto(file.get(), name)) {
      win::TraceFailure(L"MoveStagedFilesIntoPlace", win::Utf8ToWide(entry->path), GetLastError());
      SetStatusText(core::text::kDownloadFailed + entry->path);
      ++failed;
    }
  }
  return failed;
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

enum class DownloadEnd { Completed, Aborted, Quit };

DownloadEnd AbortDownloads() {
  runEnd.store(core::RunEnd::DownloadsAborted);
  SetStatusText(core::text::kAborted);
  RestoreIdleControls();
  ShowMessageBox(core::text::kDownloadError, core::text::kDownloadErrorCaption, MB_ICONERROR);
  return DownloadEnd::Aborted;
}

// Download phase (progress 50 to 75), with verification and the failure thresholds. Every
// download lands in the staging folder and is verified there; the targets change only when
// the phase completes, so an aborted, closed or killed run leaves the earlier installation
// whole.
DownloadEnd DownloadMissingFiles(const RunValues& run, win::HeldTree& targets,
                                 win::HeldTree& staging,
                                 const std::vector<core::FileEntry>& toDownload) {
  const std::size_t m = toDownload.size();
  int succeeded = 0;
  int failed = 0;
  std::vector<const core::FileEntry*> staged;
  for (const core::FileEntry& entry : toDownload) {
    if (quitRequested.load()) return DownloadEnd::Quit;
    if (succeeded > 0 && succeeded % 20 == 0) {
      ShowNextTip();
    } else {
      SetStatusText(core::text::kDownloading + entry.path);
    }
    const std::wstring stagedPath = StagedPathOf(run, entry);
    std::string digest;  // of the bytes as they were written
    // A large file moves the bar within its own share, by bytes received.
    const int done = succeeded;
    auto onProgress = [done, m](std::uint64_t received, std::uint64_t declared) {
      if (declared == 0) return;
      SetProgress(core::DownloadProgress(done, received, declared, m));
    };
    // Written by handle into the held staging folder (which only administrators may change):
    // no path is resolved again, and nothing that stands there is followed.
    const auto [folder, name] = SplitPath(entry.path);
    auto createTarget = [&staging, folder = folder, name = name]() -> win::FileHandle {
      const win::HeldFolder* held = staging.Folder(folder, true);
      if (held == nullptr || held->IsLink(name)) return {};
      return win::OpenRelative(held->get(), name, GENERIC_WRITE | DELETE, 0, FILE_OVERWRITE_IF,
                               FILE_NON_DIRECTORY_FILE);
    };
    bool ok = staging.root() && net::HttpDownloadToFile(entry.url, stagedPath, &digest,
                                                        {.maxBytes = entry.size,
                                                         .deadline = 0,
                                                         .onProgress = onProgress,
                                                         .createTarget = createTarget});
    if (!ok) {
      SetStatusText(core::text::kDownloadFailed + entry.path);
    } else if (!entry.hash.empty() && !core::HashesMatch(digest, entry.hash)) {
      SetStatusText(core::text::kVerifyFailed + entry.path);
      if (const win::HeldFolder* held = staging.Folder(folder, false)) held->DeleteTree(name);
      ok = false;
    }
    if (ok) {
      staged.push_back(&entry);
      ++succeeded;
      SetProgress(core::DownloadProgress(succeeded, 0, 0, m));
      continue;
    }
    ++failed;
    // A signed release installs whole or not at all: one file left at its old version would
    // run beside the new ones under the new version number.
    if (run.keyed || TooManyFailures(failed, m)) return AbortDownloads();
  }
  // Targets that cannot be replaced fail like downloads, before the first move: the thresholds
  // apply to the sum, and an abort leaves every target as it was.
  const std::vector<const core::FileEntry*> replaceable =
      ReplaceableTargets(run, targets, staged, failed);
  if ((run.keyed && failed > 0) || TooManyFailures(failed, m)) return AbortDownloads();
  failed += MoveStagedFilesIntoPlace(staging, targets, replaceable);
  if (failed >= 1) {
    runWarned.store(true);
    ShowMessageBox(
        core::text::kSomeFailedPrefix + std::to_string(failed) + core::text::kSomeFailedSuffix,
        core::text::kWarningCaption, MB_ICONWARNING);
  }
  return DownloadEnd::Completed;
}

}  // namespace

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
    installing.exchange(false);
    return 0;
  }
  InstallRun();
  return 0;
}

}  // namespace engine
