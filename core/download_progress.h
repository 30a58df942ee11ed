// The download phase's arithmetic: where the progress bar stands (50 to 75) and how many failed
// files end the run.
#pragma once
#include <cstddef>
#include <cstdint>

namespace core {

// The part of one file received, in millionths of that file (0 without a declared length, at
// most the whole file). A million divides by 25, so a bar value that is whole for the exact
// fraction is whole for the share too.
std::uint64_t ReceivedShare(std::uint64_t received, std::uint64_t declared);

// 50 + 25 × (finished + shares / 1,000,000) / downloads, rounded down and never past 75: the
// bar with several files in flight, shares being the sum of their ReceivedShare.
int DownloadProgressOfShares(std::size_t finished, std::uint64_t shares, std::size_t downloads);

// 50 + 25 × (finished + received / declared) / downloads, rounded down: at a file boundary
// (received 0, or no declared length) exactly 50 + finished × 25 / downloads; within a file, a
// part of that file's share by the bytes received (never past its end).
int DownloadProgress(std::size_t finished, std::uint64_t received, std::uint64_t declared,
                     std::size_t downloads);

// The run is aborted past this many failed files: fewer than 10 downloads tolerate 2, others 5.
bool TooManyFailures(int failed, std::size_t downloads);

}  // namespace core
