#include <windows.h>

#include "engine/install_worker.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <memory>
#include <set>
#include <vector>

#include "core/chosen_dir.h"
#include "core/manifest.h"
#include "core/offer.h"
#include "core/texts.h"
#include "engine/download_phase.h"
#include "engine/engine_state.h"
#include "engine/integration.h"
#include "engine/manifest_trust.h"
#include "engine/message_box.h"
#include "net/sha256.h"
#include "system/protected_data.h"
#include "win/handles.h"
#include "win/held_folder.h"
#include "win/run_log.h"
#include "win/text_encoding.h"
#include "win/trace.h"

namespace engine {

namespace {

// Takes the run's values from the offer and fixes the install directory.
RunValues PrepareRun(EngineState& state, const core::Offer& offer) {
  RunValues run;
  run.appName = offer.NameOrDefault();
  run.appDescription = offer.DescriptionOrDefault();
  run.version = offer.version;
  {
    ModelLock lock(state.modelMutex);
    std::string& dir = state.model.installDir;
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    run.installDir = win::Utf8ToWide(dir);
  }
  run.vstoUrl = offer.vstoUrl;
  run.command = offer.command;
  run.vstoHash = offer.vstoHash;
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
bool CheckExistingFiles(EngineState& state, const RunValues& run,
                        const std::vector<core::FileEntry>& files,
                        std::vector<core::FileEntry>& toDownload) {
  state.SetStatusText(core::text::kChecking);
  const std::size_t n = files.size();
  const std::vector<bool> listedAgain = ListedAgainLater(files);
  for (std::size_t k = 0; k < n; ++k) {
    if (state.quitRequested.load()) return false;
    const core::FileEntry& entry = files[k];
    const std::wstring target = run.TargetOf(entry);
    if (listedAgain[k]) {
      // left to its later entry
    } else if (PathFileExistsW(target.c_str())) {
      if (k % 5 == 0) state.SetStatusText(core::text::kVerifying + entry.path);
      if (!core::HashesMatch(net::ComputeFileSha256(target), entry.hash))
        toDownload.push_back(entry);
    } else {
      toDownload.push_back(entry);
    }
    state.SetProgress(static_cast<int>((k + 1) * 50 / n));
  }
  return true;
}

// Keeps the manifest the installation now follows beside it, so that the uninstaller of an
// installation without a protected record knows which files are the product's. Written whole
// under a fresh name this run made (FILE_CREATE: never a file or link somebody left there) and
// moved over the old copy by handle, in the held install directory: a run that dies here leaves
// the old copy or the new one, and no path is resolved again.
void SaveInstalledManifest(const win::HeldFolder& root, const std::string& manifest) {
  const std::wstring copy = win::Utf8ToWide(core::kInstalledManifestFile);
  const std::wstring fresh = copy + L".new-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                             std::to_wstring(GetTickCount64());
  win::FileHandle file = root ? win::OpenRelative(root.get(), fresh, GENERIC_WRITE | DELETE, 0,
                                                  FILE_CREATE, FILE_NON_DIRECTORY_FILE)
                              : win::FileHandle();
  DWORD written = 0;
  if (!file ||
      !WriteFile(file.get(), manifest.data(), static_cast<DWORD>(manifest.size()), &written,
                 nullptr) ||
      written != manifest.size() || !FlushFileBuffers(file.get()) ||
      !root.MoveInto(file.get(), copy)) {
    // The uninstaller then goes by the previous copy (or none): support must see why.
    win::TraceFailure(L"SaveInstalledManifest", root.path() + L"\\" + fresh, GetLastError());
    if (file) win::MarkForDeletion(file.get());
  }
}

// Whether the install directory's volume has room for the downloads: they are staged there
// while the files they replace still are, so at the peak each needs its size (an entry without
// one counts as nothing), with 1 MiB to spare for the run's own writes there. Too little is the
// "磁盘空间不足" box before anything is downloaded, not a half-filled disk.
bool EnoughSpaceFor(EngineState& state, const RunValues& run,
                    const std::vector<core::FileEntry>& toDownload) {
  constexpr std::uint64_t kSpare = 1ull << 20;  // the manifest copy, the staging folder's entries
  std::uint64_t needed = kSpare;
  for (const core::FileEntry& entry : toDownload) needed += entry.size;
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(run.installDir.c_str(), &available, nullptr, nullptr)) return true;
  if (available.QuadPart >= needed) return true;
  constexpr std::uint64_t kMiB = 1ull << 20;
  state.EndRun(core::RunEnd::DiskFull, core::text::kDiskFullStatus);
  ShowMessageBox(state,
                 core::text::kDiskFullPrefix + std::to_string((needed + kMiB - 1) / kMiB) +
                     core::text::kDiskFullMiddle + std::to_string(available.QuadPart / kMiB) +
                     core::text::kDiskFullSuffix,
                 core::text::kDiskFullCaption, MB_ICONERROR);
  return false;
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

// Files the release drops and names in "Remove": ones an earlier release installed here (the
// protected record lists them) that this one no longer lists, removed through the held install
// directory (a link there is never followed). They stay in the record's list, so that an
// uninstall still looks for them.
void RemoveDroppedFiles(win::HeldTree& targets, const core::Offer& offer, const RunValues& run) {
  if (offer.removals.empty()) return;
  const core::InstallRecord earlier = sys::ReadKeptRecord();
  if (!core::SameFolder(win::Utf8ToWide(earlier.location), run.installDir)) return;
  for (const std::string& path : core::RemovalsToDo(offer.removals, earlier.paths, run.files)) {
    const auto [folder, name] = win::SplitFolderAndName(win::Utf8ToWide(path));
    const win::HeldFolder* parent = targets.Folder(folder, false);
    if (parent != nullptr && !parent->RemoveFile(name)) {
      win::TraceFailure(L"RemoveFile (a file the release drops)",
                        run.installDir + win::Utf8ToWide(path), GetLastError());
      continue;
    }
    win::LogLine(core::text::kLogInstall, "removed " + path + " (the release drops it)");
  }
}

void InstallRun(EngineState& state) {
  state.runEnd.store(core::RunEnd::None);
  state.runWarned.store(false);
  state.restartRequested.store(false);
  core::Offer offer;
  {
    ModelLock lock(state.modelMutex);
    offer = state.model.offer;
  }
  RunValues run = PrepareRun(state, offer);
  const int created = SHCreateDirectoryExW(nullptr, run.installDir.c_str(), nullptr);
  if ((created != ERROR_SUCCESS && created != ERROR_ALREADY_EXISTS) ||
      !PathIsDirectoryW(run.installDir.c_str())) {
    state.EndRun(core::RunEnd::DirectoryUnusable, core::text::kCannotCreateDirStatus);
    ShowMessageBox(state,
                   core::text::kCannotCreateDirPrefix + win::WideToUtf8(run.installDir) +
                       core::text::kCannotCreateDirSuffix,
                   core::text::kDirErrorCaption, MB_ICONERROR);
    return;
  }
  // Fail closed before anything is downloaded: without the protected record the run could not
  // register the product without naming an uninstaller in the user's own folder.
  if (!sys::ProtectedRecord::Open(true)) {
    EndWithoutRecord(state);
    return;
  }
  // A signed manifest's hashes are what vouch for its files: an entry without one is not used.
  run.files = offer.FilesToInstall(run.keyed);
  const std::vector<core::FileEntry>& files = run.files;
  {
    std::string installed;
    {
      ModelLock lock(state.modelMutex);
      installed = state.model.installedVersion;
    }
    win::LogLine(core::text::kLogInstall,
                 "version=" + run.version + " dir=" + win::WideToUtf8(run.installDir) +
                     " installed=" + (installed.empty() ? "-" : installed) +
                     " files=" + std::to_string(run.files.size()) + (run.keyed ? " keyed" : ""));
  }

  if (files.empty()) {
    state.EndRun(core::RunEnd::ManifestUnusable, core::text::kEmptyFileList);
    return;
  }
  // The install directory and every folder the run changes are held from here on: reached
  // through held parents, never through a link, and not to be swapped while held.
  std::wstring root = run.installDir;
  root.pop_back();
  win::HeldTree targets(win::HeldFolder::Open(root));
  // Kept in the record: the uninstaller works on this folder only while it is still this one.
  run.rootId = targets.root() ? win::FolderIdentity(targets.root().get()) : std::string();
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
  if (!CheckExistingFiles(state, run, files, toDownload)) return;  // the process is ending
  if (!EnoughSpaceFor(state, run, toDownload)) {
    staging.reset();
    targets.root().DeleteTree(staged);
    return;
  }
  const DownloadEnd end = DownloadMissingFiles(state, run, targets, *staging, toDownload);
  staging.reset();  // released, so that it can go
  targets.root().DeleteTree(staged);
  if (end != DownloadEnd::Completed) return;
  SaveInstalledManifest(targets.root(), offer.text);
  RemoveDroppedFiles(targets, offer, run);
  RunIntegration(state, run);
}

DWORD WINAPI InstallWorker(LPVOID parameter) {
  EngineState& state = *static_cast<EngineState*>(parameter);
  Sleep(100);
  if (state.quitRequested.load()) {
    state.phase.store(Phase::Ready);
    return 0;
  }
  InstallRun(state);
  if (state.runEnd.load() == core::RunEnd::Installed) {
    state.installedExitCode.store(core::ExitCodeFor(core::RunEnd::Installed, state.runWarned.load(),
                                                    state.restartRequested.load()));
  }
  return 0;
}

}  // namespace engine
