// The process's one pseudo-random generator: seeded once at start-up, shared by every
// thread, 15-bit results (0..32767) like the C runtime's rand().
#pragma once
#include <cstdint>

namespace core {

// Seeds the shared sequence; start-up calls it once with the time in seconds.
void SeedRandom(std::uint32_t seed);

// Next value of the shared sequence, 0..32767. Safe to call from any thread.
int NextRandom();

}  // namespace core
