#include "core/random.h"

#include <atomic>

namespace core {
namespace {
std::atomic<std::uint32_t> randomState{1};
}

void SeedRandom(std::uint32_t seed) { randomState.store(seed); }

int NextRandom() {
  // Linear congruential step of the classic C runtime; one atomic update per draw so that
  // two threads never get the same step of the sequence.
  std::uint32_t current = randomState.load();
  std::uint32_t next;
  do {
    next = current * 214013u + 2531011u;
  } while (!randomState.compare_exchange_weak(current, next));
  return static_cast<int>((next >> 16) & 0x7FFF);
}

}  // namespace core
