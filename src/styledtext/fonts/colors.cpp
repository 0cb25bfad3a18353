/*
 * Converts between the packed colour and 16-bit channels, averages a packed colour to a grey level
 * and derives shades. ste_ShadeColor takes the high byte of each channel, lifts dark ones, scales
 * them and passes each result through visibly, which compares it with the channel as it came in.
 */
#include "styledtext/fonts/colors.h"

#include <algorithm>
#include <cstdlib>

namespace ruvi {
namespace {

constexpr int kLeast = 32;
constexpr int kLeastChange = 24;

int scaled(int channel, int factor) {
  const int product = channel * factor;
  return product >= 25600 ? 255 : std::clamp(product / 100, 0, 255);
}

// A channel that would hardly change moves by the least change, away from the nearer end.
int visibly(int changed, uint16_t old) {
  const int before = old >> 8;
  if (std::abs(changed - before) >= kLeastChange) return changed;
  return std::clamp(old < 0x8100 ? before + kLeastChange : before - kLeastChange, 0, 255);
}

}  // namespace

SteColor ste_UnpackColor(int64_t value) {
  // Multiplying by 257 repeats the byte in both halves, 0x80 becoming 0x8080, so the high byte
  // that ste_PackColor takes gives it back exactly.
  const auto channel = [&](int shift) { return static_cast<uint16_t>(((value >> shift) & 0xFF) * 257); };
  return {channel(0), channel(8), channel(16), 0};
}

int64_t ste_PackColor(const SteColor& color) {
  return (color.red >> 8) | (color.green & 0xFF00) | (int64_t{color.blue >> 8} << 16);
}

int ste_ColorGrey(int64_t value) {
  return static_cast<int>(((value & 0xFF) + ((value >> 8) & 0xFF) + ((value >> 16) & 0xFF)) / 3);
}

int64_t ste_ShadeColor(const SteColor& color, int percent) {
  // A negative percentage is the share that remains: -54 takes a grey of 200 to 108, while 13
  // scales by 113.
  const int factor = percent >= 0 ? 100 + percent : -percent;
  const int r = color.red >> 8, g = color.green >> 8, b = color.blue >> 8;
  // Black is lifted to 32 in all three channels before scaling, which would otherwise leave it at
  // 0: at 13 percent each becomes 36.
  int h = 0, l = 0;
  if (r >= kLeast) {
    h = g;
    l = g > kLeast - 1 ? b : b - g + kLeast;
  } else {
    h = g - r + kLeast;
    l = h > kLeast - 1 ? b - r + kLeast : b - g + kLeast;
  }
  const int m = l < kLeast ? kLeast - l : 0;
  const int d = h < kLeast ? kLeast - h : 0;
  const int red = visibly(scaled(d + std::max(r, kLeast) + m, factor), color.red);
  const int green = visibly(scaled(m + std::max(h, kLeast), factor), color.green);
  const int blue = visibly(scaled(std::max(l, kLeast), factor), color.blue);
  return red | (green << 8) | (int64_t{blue} << 16);
}

}  // namespace ruvi
