/*
 * Turns an 80-bit extended float into a double by scaling its 64-bit mantissa.
 */
#include "platform/base/bytes.h"

#include <cmath>

namespace ruvi {

double imFloatFromFloat80(std::span<const uint8_t, 10> extended) {
  constexpr int kExponentMask = 0x7fff;
  constexpr int kBias = 16383;
  constexpr int kFractionBits = 63;
  const int exponent = be_ReadU16(&extended[0]) & kExponentMask;
  const uint64_t mantissa = uint64_t{be_ReadU32(&extended[2])} << 32 | be_ReadU32(&extended[6]);
  // The shift drops the explicit integer bit, so only the fraction tells NaN from infinity.
  const double special = mantissa << 1 ? NAN : INFINITY;
  // For 1.0 the exponent is 16383 and the mantissa 2^63, scaled by 2^-63.
  const double magnitude =
      exponent == kExponentMask ? special : std::ldexp(static_cast<double>(mantissa), exponent - kBias - kFractionBits);
  return extended[0] & 0x80 ? -magnitude : magnitude;
}

}  // namespace ruvi
