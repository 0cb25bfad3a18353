// Pseudo-random numbers. The sequence follows from the seed alone, so that a movie can repeat it.
#pragma once

#include <cstdint>

namespace ruvi {

// A number from 0 to range - 1; 0 for a range below 1.
int64_t num_Random(int64_t range);
// Zero counts as 1.
void num_SetRandomSeed(uint32_t seed);
uint32_t num_GetRandomSeed();

// A Galois shift register that visits every number from 1 to `mask` once before it repeats.
struct Lfsr {
  uint32_t state = 1;
  uint32_t taps = 0;
  uint32_t mask = 0;

  uint32_t next() { return state = state >> 1 ^ (state & 1 ? taps : 0); }
};

// For 2 to 32 bits.
Lfsr num_LfsrInit(int bits);

// The next value of a counter that stamps colour tables and their changes.
uint32_t sys_NextSeed();

}  // namespace ruvi
