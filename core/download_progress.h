// Where the progress bar stands during the download phase (50 to 75).
#pragma once
#include <cstddef>
#include <cstdint>

namespace core {

// 50 + 25 × (finished + received / declared) / downloads, rounded down: at a file boundary
// (received 0, or no declared length) exactly 50 + finished × 25 / downloads; within a file, a
// part of that file's share by the bytes received (never past its end).
int DownloadProgress(std::size_t finished, std::uint64_t received, std::uint64_t declared,
                     std::size_t downloads);

}  // namespace core
