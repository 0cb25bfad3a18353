#include "platform/system/random.h"

#include <algorithm>

namespace ruvi {
namespace {

constexpr int kFewestBits = 2;
constexpr uint32_t kMaximalTaps[] = {0x3,        0x6,        0xC,       0x14,      0x30,      0x60,      0xB8,
                                     0x110,      0x240,      0x500,     0xE08,     0x1C80,    0x3802,    0x6000,
                                     0xD008,     0x12000,    0x20400,   0x72000,   0x90000,   0x140000,  0x300000,
                                     0x420000,   0xE10000,   0x1200000, 0x2000023, 0x4000013, 0x9000000, 0x14000000,
                                     0x20000029, 0x48000000, 0x80200003};

uint32_t state = 1;

}  // namespace

// A xorshift step; the multiplication spreads small seeds over the high bits, which choose the result.
int64_t num_Random(int64_t range) {
  constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return range < 1 ? 0 : static_cast<int64_t>(static_cast<__uint128_t>(state * kGoldenRatio) * range >> 64);
}

void num_SetRandomSeed(uint32_t seed) { state = std::max(seed, 1u); }
uint32_t num_GetRandomSeed() { return state; }

Lfsr num_LfsrInit(int bits) {
  bits = std::clamp(bits, kFewestBits, 32);
  return {.taps = kMaximalTaps[bits - kFewestBits], .mask = UINT32_MAX >> (32 - bits)};
}

uint32_t sys_NextSeed() {
  static uint32_t last = 0;
  return ++last;
}

}  // namespace ruvi
