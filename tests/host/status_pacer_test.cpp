#include "core/status_pacer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace core {
namespace {

// One step of a script: at ms, a start ("+path"), an announcement ("!text") or a look at what
// is due ("?"); the looks' results make up what the status line showed.
struct Step {
  std::uint64_t ms;
  std::string what;
};

std::vector<std::string> Play(const std::vector<Step>& script) {
  StatusPacer pacer(100);
  std::vector<std::string> shown;
  for (const Step& s : script) {
    if (s.what[0] == '+') pacer.Started(s.what.substr(1));
    if (s.what[0] == '!') pacer.Announce(s.what.substr(1));
    if (s.what[0] == '?') {
      if (auto text = pacer.Next(s.ms)) shown.push_back(*text);
    }
  }
  return shown;
}

TEST(StatusPacerTest, Scripts) {
  struct Row {
    const char* name;
    std::vector<Step> script;
    std::vector<std::string> shown;
  } rows[] = {
      {"TheFirstStartShowsAtOnce", {{0, "+a"}, {0, "?"}}, {"正在下载: a"}},
      {"StartsWithinAnIntervalShowTheLastOnly",
       {{0, "+a"}, {0, "?"}, {10, "+b"}, {20, "+c"}, {50, "?"}, {100, "?"}, {150, "?"}},
       {"正在下载: a", "正在下载: c"}},
      {"NothingNewShowsNothing", {{0, "+a"}, {0, "?"}, {500, "?"}}, {"正在下载: a"}},
      {"AnnouncementsAreNeverDroppedAndKeepTheirOrder",
       {{0, "+a"},
        {0, "?"},
        {10, "!下载失败: a"},
        {20, "!校验失败: b"},
        {30, "+c"},
        {100, "?"},
        {200, "?"},
        {300, "?"}},
       {"正在下载: a", "下载失败: a", "校验失败: b", "正在下载: c"}},
      {"AnAnnouncementStaysUntilAFileStartsAfterIt",
       {{0, "+a"}, {0, "+b"}, {0, "!tip"}, {0, "?"}, {100, "?"}, {150, "+c"}, {200, "?"}},
       {"tip", "正在下载: c"}},
  };
  for (const Row& r : rows) EXPECT_EQ(Play(r.script), r.shown) << r.name;
}

TEST(StatusPacerTest, WaitSaysWhenTheNextTextIsDue) {
  StatusPacer pacer(100);
  EXPECT_FALSE(pacer.WaitFrom(0)) << "nothing waits";
  pacer.Started("a");
  EXPECT_EQ(pacer.WaitFrom(0), 0u);
  ASSERT_TRUE(pacer.Next(0));
  pacer.Announce("x");
  EXPECT_TRUE(pacer.HasAnnouncements());
  EXPECT_EQ(pacer.WaitFrom(30), 70u);
  EXPECT_FALSE(pacer.Next(99)) << "at most one change per interval";
  EXPECT_EQ(pacer.Next(100), "x");
  EXPECT_FALSE(pacer.HasAnnouncements());
}

// An abort shows every text still waiting at once, in order, and nothing is left behind.
TEST(StatusPacerTest, TakeAnnouncementsEmptiesTheQueueInOrder) {
  StatusPacer pacer(100);
  pacer.Started("a");
  ASSERT_TRUE(pacer.Next(0));
  pacer.Announce("下载失败: x");
  pacer.Announce("下载失败: y");
  EXPECT_EQ(pacer.TakeAnnouncements(), (std::deque<std::string>{"下载失败: x", "下载失败: y"}));
  EXPECT_FALSE(pacer.HasAnnouncements());
  EXPECT_FALSE(pacer.WaitFrom(1000)) << "nothing waits any more";
}

}  // namespace
}  // namespace core
