/*
 * Turns per-file byte counts into the 50 to 75 stretch of the progress bar, with millionths of a
 * file as the common unit, and decides when failed files end the run.
 */
#include "core/download_progress.h"

#include <algorithm>

namespace core {

namespace {
constexpr std::uint64_t kWholeFile = 1000000;
}

std::uint64_t ReceivedShare(std::uint64_t received, std::uint64_t declared) {
  if (declared == 0) return 0;
  received = std::min(received, declared);
  // received × a million stays inside 64 bits up to 16 TiB; beyond, the division goes first.
  if (received > UINT64_MAX / kWholeFile) return received / (declared / kWholeFile + 1);
  return received * kWholeFile / declared;
}

int DownloadProgressOfShares(std::size_t finished, std::uint64_t shares, std::size_t downloads) {
  // With no downloads the bar stays at the phase's start.
  if (downloads == 0) return 50;
  const std::uint64_t whole = static_cast<std::uint64_t>(downloads) * kWholeFile;
  const std::uint64_t done =
      std::min(static_cast<std::uint64_t>(finished) * kWholeFile + shares, whole);
  // With 4 downloads, 1 finished and half of the next received: done is 1,500,000 of 4,000,000,
  // and 25 × 1,500,000 / 4,000,000 = 9.375 rounds down, so the bar reads 59.
  return 50 + static_cast<int>(25 * done / whole);
}

int DownloadProgress(std::size_t finished, std::uint64_t received, std::uint64_t declared,
                     std::size_t downloads) {
  return DownloadProgressOfShares(finished, ReceivedShare(received, declared), downloads);
}

bool TooManyFailures(int failed, std::size_t downloads) {
  return failed > 5 || (downloads < 10 && failed > 2);
}

}  // namespace core
