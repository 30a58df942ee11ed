// The download phase of an install run (progress 50 to 75): every missing or stale file is
// downloaded into the staging folder and verified there, several at once; the targets change
// only when every download is done, so an aborted, closed or killed run leaves the earlier
// installation whole.
#pragma once
#include <vector>

#include "core/manifest.h"
#include "engine/install_worker.h"
#include "win/held_folder.h"

namespace engine {

class EngineState;

// Transfers in flight at once. Six is what browsers open to one server over HTTP/1.1, so file
// servers and CDNs are set up for it; far from the server it fetches a product's many small
// files about six times as fast as one at a time, and past it the user's own line, not the
// round trips, is what limits (more connections only take more of the server).
inline constexpr unsigned kParallelDownloads = 6;

enum class DownloadEnd { Completed, Aborted, Quit };

// Downloads toDownload (each path listed once) into the held staging tree with up to
// kParallelDownloads in flight, then replaces the targets by handle. The status line and the
// bar are changed from the calling thread only. Failures are counted across every transfer;
// past the thresholds (or at the first one in a keyed build) the others break off and the
// "下载错误" box shows once. A quit stops every transfer at its next read.
DownloadEnd DownloadMissingFiles(EngineState& state, const RunValues& run, win::HeldTree& targets,
                                 win::HeldTree& staging,
                                 const std::vector<core::FileEntry>& toDownload);

}  // namespace engine
