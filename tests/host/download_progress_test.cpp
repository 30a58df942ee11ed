/*
 * Pins the install bar's download phase, which runs from 50 to 75 percent. The finished files and
 * the bytes of files in flight are turned into that span with integer division, and
 * TooManyFailures decides when failed downloads abort the run. Each table row names its case, so a
 * failing row reports which one.
 */
#include "core/download_progress.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace core {
namespace {

// Each row is finished files, bytes received and declared for the current file, the download
// count, and the expected percent. For example, 500 of 1000 bytes of the only file gives 50 + 25 *
// 0.5 = 62.5, truncated to 62. Received bytes beyond the declared length count as one whole file
// at most. A declared length of 0 counts the file as not started.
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

// With several files in flight their received parts add up; the bar never passes 75.
TEST(DownloadProgressTest, SharesOfFilesInFlight) {
  struct Row {
    const char* name;
    std::size_t finished;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> inFlight;  // received, declared
    std::size_t downloads;
    int percent;
  } rows[] = {
      {"TwoHalvesMakeOneFile", 1, {{50, 100}, {7, 14}}, 3, 66},
      {"AThirdOfAFileAsIntegerDivision", 0, {{1, 3}}, 1, 58},
      {"NoLengthCountsNothing", 2, {{900, 0}}, 4, 62},
      {"LargeFiles", 0, {{3ull << 30, 4ull << 30}, {1ull << 30, 4ull << 30}}, 2, 62},
      {"MoreThanEverythingStopsAt75", 3, {{10, 10}}, 3, 75},
  };
  // The ReceivedShare values of all files in flight are summed before the percent is taken. Two
  // half files with one finished make 2 of 3, so 50 + 25 * 2 / 3 = 66.
  for (const Row& r : rows) {
    std::uint64_t shares = 0;
    for (const auto& [received, declared] : r.inFlight) shares += ReceivedShare(received, declared);
    EXPECT_EQ(DownloadProgressOfShares(r.finished, shares, r.downloads), r.percent) << r.name;
  }
}

TEST(DownloadProgressTest, FailureThresholds) {
  struct Row {
    int failed;
    std::size_t downloads;
    bool aborts;
  } rows[] = {{2, 5, false},  {3, 5, true},  {3, 9, true},    {3, 10, false},
              {5, 12, false}, {6, 12, true}, {6, 1000, true}, {0, 0, false}};
  // The rows pin the threshold on both sides: 3 of 9 aborts but 3 of 10 does not, 5 of 12 does not
  // but 6 of 12 does, and 6 aborts even out of 1000. Zero of zero never aborts.
  for (const Row& r : rows) {
    EXPECT_EQ(TooManyFailures(r.failed, r.downloads), r.aborts)
        << r.failed << " of " << r.downloads;
  }
}

}  // namespace
}  // namespace core
