#include "core/download_progress.h"

#include <algorithm>

namespace core {

int DownloadProgress(std::size_t finished, std::uint64_t received, std::uint64_t declared,
                     std::size_t downloads) {
  if (downloads == 0) return 50;
  if (declared == 0) {
    declared = 1;
    received = 0;
  }
  received = std::min(received, declared);
  // In units of 1/declared of a file: finished × declared stays far inside 64 bits for any
  // real product (10,000 files of 4 GiB are 2^45).
  const std::uint64_t done = static_cast<std::uint64_t>(finished) * declared + received;
  return 50 + static_cast<int>(25 * done / (static_cast<std::uint64_t>(downloads) * declared));
}

}  // namespace core
