// One step of IMA ADPCM: a 4-bit code moves the predictor by a multiple of the step, and the step adapts.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace ruvi {

inline constexpr int kImaMaxIndex = 88;

inline constexpr std::array<int16_t, kImaMaxIndex + 1> kImaStepTable = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

inline constexpr std::array<int8_t, 16> kImaIndexTable = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

struct ImaChannel {
  int32_t predictor = 0;
  int32_t index = 0;

  // The difference is about (2m + 1) * step / 8, where m is the low three bits, summed from
  // separately truncated shifts. From predictor 0 and index 0, code 5 takes step 7, giving 0 + 7 +
  // 1 = 8, and moves the index to 4. The index must lie between 0 and kImaMaxIndex on entry, since
  // the step is looked up before any clamp.
  int16_t decode(uint8_t code) {
    const int32_t step = kImaStepTable[static_cast<size_t>(index)];
    int32_t diff = step >> 3;
    if (code & 4) diff += step;
    if (code & 2) diff += step >> 1;
    if (code & 1) diff += step >> 2;
    predictor = std::clamp(code & 8 ? predictor - diff : predictor + diff, -32768, 32767);
    // Clamping after each code keeps the next call's lookup inside the step table.
    index = std::clamp(index + kImaIndexTable[code & 15], 0, kImaMaxIndex);
    return static_cast<int16_t>(predictor);
  }
};

}  // namespace ruvi
