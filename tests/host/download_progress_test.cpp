#include "core/download_progress.h"

#include <gtest/gtest.h>

namespace core {
namespace {

TEST(DownloadProgressTest, FileBoundariesAndBytesWithinAFile) {
  struct Row {
    const char* name;
    std::size_t finished;
    std::uint64_t received, declared;
    std::size_t downloads;
    int percent;
  } rows[] = {
      {"Start", 0, 0, 0, 4, 50},
      {"BoundaryAsIntegerDivision", 1, 0, 0, 3, 58},  // 50 + 25 / 3
      {"AllDone", 3, 0, 0, 3, 75},
      {"HalfOfTheOnlyFile", 0, 500, 1000, 1, 62},
      {"AllBytesOfTheOnlyFile", 0, 1000, 1000, 1, 75},
      {"MoreThanDeclaredStopsAtItsShare", 0, 5000, 1000, 2, 62},
      {"HalfOfTheSecondOfTwo", 1, 1, 2, 2, 68},
      {"NoLengthKnownIsTheBoundary", 1, 700, 0, 2, 62},
      {"LargeFile", 0, 3ull << 30, 4ull << 30, 1, 68},
      {"NoDownloads", 0, 0, 0, 0, 50},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(DownloadProgress(r.finished, r.received, r.declared, r.downloads), r.percent)
        << r.name;
  }
}

}  // namespace
}  // namespace core
