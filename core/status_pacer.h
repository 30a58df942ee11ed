// What the status line shows while several downloads run at once. Every start would change it
// hundreds of times a second, which nobody can read and which costs a repaint each; so it
// names the file started last, at most once per interval. Texts that must be seen (a failed
// file, a tip) are never dropped: each is shown in turn for at least one interval, and stays
// until a file starts after it.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>

namespace core {

class StatusPacer {
 public:
  explicit StatusPacer(std::uint64_t intervalMs = 100) : intervalMs_(intervalMs) {}

  // A download of path started: "正在下载: <path>" when its turn comes, unless a later start
  // takes its place.
  void Started(const std::string& path);
  // A text that must be seen, after those announced before it. The starts before it are not
  // named after it.
  void Announce(const std::string& text);
  // The text to show at nowMs (milliseconds on any steady clock), if one is due; it then
  // counts as shown at nowMs.
  std::optional<std::string> Next(std::uint64_t nowMs);
  // Milliseconds from nowMs until Next has a text; nothing when nothing waits.
  std::optional<std::uint64_t> WaitFrom(std::uint64_t nowMs) const;
  // True while an announced text has not been shown.
  bool HasAnnouncements() const { return !announced_.empty(); }
  // The announced texts not yet shown, in order, for an end that shows them all at once (an
  // abort); none is left after.
  std::deque<std::string> TakeAnnouncements() { return std::exchange(announced_, {}); }

 private:
  std::uint64_t intervalMs_;
  std::deque<std::string> announced_;
  std::string startedLast_;  // empty: no start since the last text shown
  std::optional<std::uint64_t> shownAt_;
};

}  // namespace core
