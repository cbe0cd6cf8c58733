#include "platform/random.h"

// PCG32 (O'Neill): a 64-bit linear congruential state with a permuted 32-bit output.
static uint64_t gState = 0x853c49e6748fea9bULL;
static const uint64_t kIncrement = 0xda3e39cb94b95bdbULL;

static uint32_t Next() {
  uint64_t old = gState;
  gState = old * 6364136223846793005ULL + kIncrement;
  uint32_t xorshifted = (uint32_t)(((old >> 18) ^ old) >> 27);
  uint32_t rot = (uint32_t)(old >> 59);
  return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

void SeedGameRandom(uint64_t seed) {
  gState = 0;
  Next();
  gState += seed;
  Next();
}

int32_t GameRandom() { return (int32_t)(Next() >> 1); }
