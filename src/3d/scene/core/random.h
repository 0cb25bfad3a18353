// The one source of random numbers of a world, so that what draws from it (particle emission) repeats exactly
// for a world seeded alike.
#pragma once

#include <cstdint>

namespace ruvi {

class QLXRandom {
 public:
  static constexpr uint32_t kDefaultSeed = 1;
  static constexpr uint32_t kModulus = 0x7FFFFFFF;  // 2^31 - 1

  explicit QLXRandom(uint32_t seed = kDefaultSeed) { Seed(seed); }
  // A seed of 0 (or a multiple of the modulus) would stick at 0; it is taken as 1.
  void Seed(uint32_t seed) {
    state_ = seed % kModulus;
    if (state_ == 0) state_ = 1;
  }
  // 1 .. 2^31 - 2, by the minimal standard multiplier.
  uint32_t Next() {
    state_ = uint32_t(uint64_t(state_) * 48271u % kModulus);
    return state_;
  }
  // [0, 1): the draw scaled by 2^-31.
  float NextUnit() { return float(Next()) * 4.656613e-10f; }

 private:
  uint32_t state_ = 1;
};

}  // namespace ruvi
