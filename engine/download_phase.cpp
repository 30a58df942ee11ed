#include <windows.h>

#include "engine/download_phase.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "core/download_progress.h"
#include "core/random.h"
#include "core/status_pacer.h"
#include "core/texts.h"
#include "engine/engine_state.h"
#include "engine/message_box.h"
#include "net/http.h"
#include "win/handles.h"
#include "win/text_encoding.h"
#include "win/trace.h"

namespace engine {
namespace {

// How often the coordinating thread looks at the transfers when nothing else wakes it: the
// bar's bytes and a quit are seen within this.
constexpr std::chrono::milliseconds kLookInterval(100);

std::string NextTip(int& lastTipIndex) {
  int tip;
  do {
    tip = core::NextRandom() % static_cast<int>(core::text::kInstallTips.size());
  } while (tip == lastTipIndex);
  lastTipIndex = tip;
  return core::text::kInstallTips[static_cast<std::size_t>(tip)];
}

// The folder part ("" at the top) and the name of a manifest path.
std::pair<std::wstring, std::wstring> SplitPath(const std::string& path) {
  return win::SplitFolderAndName(win::Utf8ToWide(path));
}

// The held staging tree as several transfers reach it: the tree's cache of held folders is
// changed under one lock; each file is then written through its own handle.
class SharedStaging {
 public:
  explicit SharedStaging(win::HeldTree& tree) : tree_(tree) {}

  // The staged file of name in folder, made new, or empty when the folder cannot be reached
  // without a link. Written by handle into the held staging folder (which only administrators
  // may change): no path is resolved again, and nothing that stands there is followed.
  win::FileHandle Create(const std::wstring& folder, const std::wstring& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    const win::HeldFolder* held = tree_.Folder(folder, true);
    if (held == nullptr || held->IsLink(name)) return {};
    return win::OpenRelative(held->get(), name, GENERIC_WRITE | DELETE, 0, FILE_OVERWRITE_IF,
                             FILE_NON_DIRECTORY_FILE);
  }

  void Delete(const std::wstring& folder, const std::wstring& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (const win::HeldFolder* held = tree_.Folder(folder, false)) held->DeleteTree(name);
  }

  bool Usable() const { return static_cast<bool>(tree_.root()); }

 private:
  win::HeldTree& tree_;
  std::mutex mutex_;
};

// One file's end: whether its bytes are staged and verified, else the status text saying why.
struct FileResult {
  std::size_t index = 0;  // in the download list
  bool staged = false;
  bool diskFull = false;  // the disk filled as it was written: every other file would too
  std::string failure;
};

// What the transfers and the coordinating thread share; everything but stop under mutex.
struct Transfers {
  explicit Transfers(std::size_t workers) : inFlight(workers) {}

  std::mutex mutex;
  std::condition_variable changed;  // a file ended, or a worker did
  std::atomic<bool> stop{false};    // an abort or a quit: no file starts, transfers break off
  std::size_t next = 0;             // the next file of the list to start
  std::uint64_t starts = 0;         // files started so far
  std::string startedLast;          // the path of the file started last
  std::deque<FileResult> ended;     // not yet taken by the coordinating thread
  std::vector<std::pair<std::uint64_t, std::uint64_t>> inFlight;  // per worker: bytes, declared
  std::size_t running = 0;                                        // workers not yet ended
};

// The most bytes entry's download may bring: its size (an empty file admits one stray byte,
// which its hash refuses: 0 would mean no limit), or the limit of entries without one.
std::uint64_t MostBytesOf(const core::FileEntry& entry) {
  if (!entry.sized) return core::kUnsizedFileLimit;
  return entry.size != 0 ? entry.size : 1;
}

// Downloads one entry into the staging folder and verifies it there.
FileResult DownloadAndVerify(const RunValues& run, SharedStaging& staging, Transfers& transfers,
                             std::size_t worker, const core::FileEntry& entry) {
  FileResult result;
  const auto [folder, name] = SplitPath(entry.path);
  const std::wstring stagedPath = run.StagedPathOf(entry);
  std::string digest;  // of the bytes as they were written
  // A large file moves the bar within its own share, by bytes received.
  auto onProgress = [&transfers, worker](std::uint64_t received, std::uint64_t declared) {
    std::lock_guard<std::mutex> lock(transfers.mutex);
    transfers.inFlight[worker] = {received, declared};
  };
  auto createTarget = [&staging, &folder, &name]() { return staging.Create(folder, name); };
  const bool downloaded =
      staging.Usable() && net::HttpDownloadToFile(entry.url, stagedPath, &digest,
                                                  {.maxBytes = MostBytesOf(entry),
                                                   .deadline = 0,
                                                   .onProgress = onProgress,
                                                   .createTarget = createTarget,
                                                   .cancel = &transfers.stop});
  if (!downloaded) {
    const DWORD error = GetLastError();
    result.diskFull = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
    result.failure = core::text::kDownloadFailed + entry.path;
  } else if (!entry.hash.empty() && !core::HashesMatch(digest, entry.hash)) {
    result.failure = core::text::kVerifyFailed + entry.path;
    staging.Delete(folder, name);
  } else {
    result.staged = true;
  }
  return result;
}

// A worker: takes the next file of the list until none is left or the transfers stop.
void Work(const EngineState& state, const RunValues& run, SharedStaging& staging,
          Transfers& transfers, std::size_t worker, const std::vector<core::FileEntry>& list) {
  for (;;) {
    std::size_t index;
    {
      std::lock_guard<std::mutex> lock(transfers.mutex);
      if (transfers.stop.load() || state.quitRequested.load() || transfers.next == list.size())
        break;
      index = transfers.next++;
      transfers.startedLast = list[index].path;
      ++transfers.starts;
      transfers.inFlight[worker] = {0, 0};
    }
    FileResult result = DownloadAndVerify(run, staging, transfers, worker, list[index]);
    result.index = index;
    {
      std::lock_guard<std::mutex> lock(transfers.mutex);
      transfers.inFlight[worker] = {0, 0};
      transfers.ended.push_back(std::move(result));
    }
    transfers.changed.notify_one();
  }
  {
    std::lock_guard<std::mutex> lock(transfers.mutex);
    --transfers.running;
  }
  transfers.changed.notify_one();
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

// The staged entries whose targets can be replaced. A target behind a link, or one that
// cannot be replaced, is reported like a failed download and counted in failed.
std::vector<const core::FileEntry*> ReplaceableTargets(
    EngineState& state, const RunValues& run, win::HeldTree& targets,
    const std::vector<const core::FileEntry*>& staged, int& failed) {
  std::vector<const core::FileEntry*> replaceable;
  for (const core::FileEntry* entry : staged) {
    const auto [folder, name] = SplitPath(entry->path);
    win::HeldTree::Reach reach = win::HeldTree::Reach::Held;
    const win::HeldFolder* parent = targets.Folder(folder, false, &reach);
    if (reach == win::HeldTree::Reach::Missing ||
        (parent != nullptr && CanReplace(*parent, name))) {
      replaceable.push_back(entry);
    } else {
      win::TraceFailure(L"CanReplace", run.TargetOf(*entry), GetLastError());
      state.SetStatusText(core::text::kDownloadFailed + entry->path);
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
int MoveStagedFilesIntoPlace(EngineState& state, win::HeldTree& staging, win::HeldTree& targets,
                             const std::vector<const core::FileEntry*>& staged) {
  int failed = 0;
  for (const core::FileEntry* entry : staged) {
    const auto [folder, name] = SplitPath(entry->path);
    const win::HeldFolder* from = staging.Folder(folder, false);
    win::FileHandle file =
        from == nullptr
            ? win::FileHandle()
            : win::OpenRelative(from->get(), name,
                                DELETE | FILE_READ_ATTRIBUTES | READ_CONTROL | WRITE_DAC,
                                FILE_SHARE_READ, FILE_OPEN, FILE_NON_DIRECTORY_FILE);
    const win::HeldFolder* to = targets.Folder(folder, true);
    if (!file || to == nullptr || !to->MoveInto(file.get(), name)) {
      win::TraceFailure(L"MoveStagedFilesIntoPlace", win::Utf8ToWide(entry->path), GetLastError());
      state.SetStatusText(core::text::kDownloadFailed + entry->path);
      ++failed;
      continue;
    }
    // In place it takes the install directory's rights, so that its user can read and run it;
    // staged, it had the administrators-only folder's. Traced when it fails; the file is there.
    win::InheritFromParent(file.get());
  }
  return failed;
}

// The abort said: its text on the status line, then its box. A full disk says so (not the
// network), and ends the run with its own code.
void ShowAbort(EngineState& state, bool diskFull = false) {
  if (diskFull) {
    state.runEnd.store(core::RunEnd::DiskFull);
    state.SetStatusText(core::text::kDiskFilledStatus);
    ShowMessageBox(state, core::text::kDiskFilled, core::text::kDiskFullCaption, MB_ICONERROR);
    return;
  }
  state.runEnd.store(core::RunEnd::DownloadsAborted);
  state.SetStatusText(core::text::kAborted);
  ShowMessageBox(state, core::text::kDownloadError, core::text::kDownloadErrorCaption,
                 MB_ICONERROR);
}

// An abort with no transfer in flight: said, and the install button back.
DownloadEnd AbortDownloads(EngineState& state) {
  ShowAbort(state);
  state.RestoreIdleControls();
  return DownloadEnd::Aborted;
}

// Starts the workers; returns them (fewer than asked when the system refuses a thread).
std::vector<std::thread> StartWorkers(const EngineState& state, const RunValues& run,
                                      SharedStaging& staging, Transfers& transfers,
                                      const std::vector<core::FileEntry>& list) {
  std::vector<std::thread> workers;
  for (std::size_t k = 0; k < transfers.inFlight.size(); ++k) {
    {
      std::lock_guard<std::mutex> lock(transfers.mutex);
      ++transfers.running;
    }
    try {
      workers.emplace_back(Work, std::cref(state), std::cref(run), std::ref(staging),
                           std::ref(transfers), k, std::cref(list));
    } catch (const std::system_error& error) {
      win::TraceFailure(L"std::thread", L"download worker",
                        static_cast<DWORD>(error.code().value()), false);
      std::lock_guard<std::mutex> lock(transfers.mutex);
      --transfers.running;
      break;
    }
  }
  return workers;
}

}  // namespace

// The coordinating thread (the caller) takes each ended file in turn: it counts successes and
// failures, decides on an abort, draws the tips, and is the only one to change the status line
// (paced by core::StatusPacer) and the bar (files ended plus the bytes of those in flight,
// never backwards).
DownloadEnd DownloadMissingFiles(EngineState& state, const RunValues& run, win::HeldTree& targets,
                                 win::HeldTree& staging,
                                 const std::vector<core::FileEntry>& toDownload) {
  const std::vector<core::FileEntry>& list = toDownload;
  const std::size_t m = list.size();
  SharedStaging sharedStaging(staging);
  Transfers transfers(std::min<std::size_t>(kParallelDownloads, m));
  std::vector<std::thread> workers = StartWorkers(state, run, sharedStaging, transfers, list);
  if (workers.empty() && m > 0)
    return AbortDownloads(state);  // not one worker: nothing can download

  core::StatusPacer pacer;
  int succeeded = 0;
  int failed = 0;
  int bar = 50;
  bool diskFull = false;
  std::uint64_t startsSeen = 0;
  DownloadEnd end = DownloadEnd::Completed;
  std::vector<const core::FileEntry*> staged;
  for (;;) {
    std::deque<FileResult> ended;
    std::string startedLast;
    std::uint64_t shares = 0;
    bool workersLeft = false;
    {
      std::unique_lock<std::mutex> lock(transfers.mutex);
      // Stopping, only the workers' ends are waited for (nothing is shown any more); else the
      // next ended file, or the next text the pacer lets through.
      const bool stopping = end != DownloadEnd::Completed;
      const auto wait =
          stopping ? kLookInterval
                   : std::min<std::chrono::milliseconds>(
                         kLookInterval,
                         std::chrono::milliseconds(
                             pacer.WaitFrom(GetTickCount64()).value_or(kLookInterval.count())));
      transfers.changed.wait_for(lock, wait, [&] {
        if (stopping) return transfers.running == 0;
        return !transfers.ended.empty() || (transfers.running == 0 && !pacer.HasAnnouncements());
      });
      ended.swap(transfers.ended);
      if (transfers.starts != startsSeen) {
        startsSeen = transfers.starts;
        startedLast = transfers.startedLast;
      }
      for (const auto& [received, declared] : transfers.inFlight) {
        shares += core::ReceivedShare(received, declared);
      }
      workersLeft = transfers.running > 0;
    }
    if (end != DownloadEnd::Completed) {
      if (!workersLeft) break;
      continue;  // stopping: what still ends counts no more
    }
    if (!startedLast.empty()) pacer.Started(startedLast);
    for (const FileResult& result : ended) {
      if (result.staged) {
        staged.push_back(&list[result.index]);
        if (++succeeded % 20 == 0) pacer.Announce(NextTip(state.lastTipIndex));
        continue;
      }
      ++failed;
      diskFull = diskFull || result.diskFull;
      // A signed release installs whole or not at all: one file left at its old version would
      // run beside the new ones under the new version number. A full disk fills for the next
      // file too.
      if (run.keyed || result.diskFull || core::TooManyFailures(failed, m)) {
        // The failures still waiting for their turn and the one that decided it are shown at
        // once: none is dropped, and the abort does not wait for the pacer.
        pacer.Announce(result.failure);
        for (const std::string& text : pacer.TakeAnnouncements()) state.SetStatusText(text);
        end = DownloadEnd::Aborted;
        break;
      }
      pacer.Announce(result.failure);
    }
    if (end == DownloadEnd::Completed && state.quitRequested.load()) end = DownloadEnd::Quit;
    if (end != DownloadEnd::Completed) {
      transfers.stop.store(true);
      // Said at once: a transfer that is stalled ends only at its receive time-out. The
      // install button comes back once every transfer has ended, so that no second run starts
      // while this one's transfers still write into the staging folder.
      if (end == DownloadEnd::Aborted) ShowAbort(state, diskFull);
      continue;
    }
    if (const std::optional<std::string> text = pacer.Next(GetTickCount64())) {
      state.SetStatusText(*text);
    }
    const int now = core::DownloadProgressOfShares(static_cast<std::size_t>(succeeded), shares, m);
    if (now > bar) {
      bar = now;
      state.SetProgress(bar);
    }
    // Done when every worker has ended and every failure and tip has been on the status line.
    if (!workersLeft && !pacer.HasAnnouncements()) break;
  }
  for (std::thread& worker : workers) worker.join();
  if (end == DownloadEnd::Quit) return end;
  if (end == DownloadEnd::Aborted) {
    state.RestoreIdleControls();
    return end;
  }

  // Targets that cannot be replaced fail like downloads, before the first move: the thresholds
  // apply to the sum, and an abort leaves every target as it was.
  const std::vector<const core::FileEntry*> replaceable =
      ReplaceableTargets(state, run, targets, staged, failed);
  if ((run.keyed && failed > 0) || core::TooManyFailures(failed, m)) return AbortDownloads(state);
  failed += MoveStagedFilesIntoPlace(state, staging, targets, replaceable);
  if (failed >= 1) {
    state.runWarned.store(true);
    ShowMessageBox(
        state,
        core::text::kSomeFailedPrefix + std::to_string(failed) + core::text::kSomeFailedSuffix,
        core::text::kWarningCaption, MB_ICONWARNING);
  }
  return DownloadEnd::Completed;
}

}  // namespace engine
