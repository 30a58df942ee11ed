/*
 * Paces the status line: Started keeps only the newest path, Announce queues a must-see text and
 * drops that pending start, and Next, once WaitFrom reaches zero, hands out queued texts before
 * the download line and stamps nowMs as shown.
 */
#include "core/status_pacer.h"

#include "core/texts.h"

namespace core {

void StatusPacer::Started(const std::string& path) { startedLast_ = path; }

void StatusPacer::Announce(const std::string& text) {
  announced_.push_back(text);
  startedLast_.clear();
}

std::optional<std::uint64_t> StatusPacer::WaitFrom(std::uint64_t nowMs) const {
  if (announced_.empty() && startedLast_.empty()) return std::nullopt;
  if (!shownAt_ || nowMs >= *shownAt_ + intervalMs_) return 0;
  // With intervalMs_ 100 and shownAt_ 1000, nowMs 1040 waits 60 more milliseconds.
  return *shownAt_ + intervalMs_ - nowMs;
}

std::optional<std::string> StatusPacer::Next(std::uint64_t nowMs) {
  const std::optional<std::uint64_t> wait = WaitFrom(nowMs);
  if (!wait || *wait > 0) return std::nullopt;
  shownAt_ = nowMs;
  if (!announced_.empty()) {
    std::string text = std::move(announced_.front());
    announced_.pop_front();
    return text;
  }
  std::string text = text::kDownloading + startedLast_;
  startedLast_.clear();
  return text;
}

}  // namespace core
