// Numbers into integers that stop at the integer's limits instead of overflowing: a script's number beyond the range
// of a frame, a time or a count reads as the nearest limit, and NaN as 0, so no conversion is ever out of range.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ruvi {

inline int32_t truncateToInt32(double number) {
  return std::isnan(number) ? 0 : static_cast<int32_t>(std::clamp<double>(number, INT32_MIN, INT32_MAX));
}

// Halves away from zero.
inline int32_t roundToInt32(double number) { return truncateToInt32(number < 0 ? number - 0.5 : number + 0.5); }

}  // namespace ruvi
