// The engine's one source of random numbers: script variables (VAR kind 6), weather particles, quakes and
// anything else that draws lots. One seedable generator, so tests fix the sequence.
//
// Lifetime: process-wide state; game initialisation seeds it from the clock. Main thread only.
#pragma once
#include <cstdint>

// Starts the sequence anew from `seed`: the same seed always gives the same numbers.
void SeedGameRandom(uint64_t seed);

// The next number of the sequence, 0..0x7FFFFFFF (the range of the C library's rand on this platform).
int32_t GameRandom();
