// Error diffusion into 8 and 16 bits. What a pixel could not show is passed to the pixel on its right and, through
// the error row, to the one below.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "graphics/blit/row_writers.h"
#include "platform/drawing/pixel_formats.h"

namespace ruvi {
namespace {

constexpr size_t kChannels = 3;
constexpr int kMaxError = 255;
// A third of a patterned error comes from above and two thirds from the left, in 256ths.
constexpr int kWeightAbove = 86;
constexpr int kWeightLeft = 170;
constexpr int kSmallestPatternedError = 2;
// How much the error is varied, in tenths.
constexpr int kNoise[4][4] = {{6, 0, -6, 0}, {0, 0, 0, 0}, {-6, 0, 6, 0}, {0, 0, 0, 0}};

using Channels = std::array<int, kChannels>;

Channels channelsOf(uint32_t pixel) { return {int(redOf(pixel)), int(greenOf(pixel)), int(blueOf(pixel))}; }

uint32_t clampedColor(const Channels& c) {
  const auto clamp = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  return packRgb(clamp(c[0]), clamp(c[1]), clamp(c[2]));
}

// A quantiser stores a colour as pixel i of the row and gives the colour that it shows as.
struct To16 {
  uint32_t operator()(const RowTarget& target, int i, uint32_t color) const {
    const uint16_t pixel = narrowTo15(color);
    reinterpret_cast<uint16_t*>(target.row)[target.x + i] = pixel;
    return widenFrom15(pixel);
  }
};

struct ToInverseIndex {
  uint32_t operator()(const RowTarget& target, int i, uint32_t color) const {
    const uint8_t index = target.inverse[narrowTo15(color)];
    target.row[target.x + i] = index;
    return target.palette32[index];
  }
};

class ToNearestIndex {
 public:
  uint32_t operator()(const RowTarget& target, int i, uint32_t color) {
    if (color != lastColor_) {
      lastColor_ = color;
      index_ = target.inverse[narrowTo15(color)];
      if ((target.palette32[index_] & kColorBits) != color) index_ = clr_NearestIndex(*target.table, color);
    }
    target.row[target.x + i] = index_;
    return target.palette32[index_];
  }

 private:
  uint32_t lastColor_ = ~0u;
  uint8_t index_ = 0;
};

template <typename Quantizer>
void diffuse(const RowTarget& target, const uint32_t* pixels, int count) {
  Quantizer quantize;
  int32_t* left = target.ditherErrors;
  for (int i = 0; i < count; ++i, left += kChannels) {
    int32_t* above = left + kChannels;
    Channels wanted = channelsOf(pixels[i]);
    for (size_t c = 0; c < kChannels; ++c) wanted[c] += left[c] + above[c];
    const Channels shown = channelsOf(quantize(target, i, clampedColor(wanted)));
    for (size_t c = 0; c < kChannels; ++c) above[c] = std::clamp((wanted[c] - shown[c]) >> 1, -kMaxError, kMaxError);
  }
}

// Prefers the error that takes back half of the left neighbour's, when that is no larger.
int dampedError(int error, int left) {
  const int damped = error + left / 2 - left;
  const int chosen = std::abs(damped) <= std::abs(error) ? damped : error;
  return std::abs(chosen) < kSmallestPatternedError ? 0 : std::clamp(chosen, -kMaxError, kMaxError);
}

// Runs on from copy to copy, so the noise does not stand still.
unsigned patternedRowCounter = 0;

template <typename Quantizer>
void diffusePatterned(const RowTarget& target, const uint32_t* pixels, int count) {
  Quantizer quantize;
  const auto& noise = kNoise[patternedRowCounter++ & 3];
  Channels left{};
  int32_t* above = target.ditherErrors;
  for (int i = 0; i < count; ++i, above += kChannels) {
    Channels wanted = channelsOf(pixels[i]);
    for (size_t c = 0; c < kChannels; ++c) {
      const int error = (above[c] * kWeightAbove + left[c] * kWeightLeft) >> 8;
      wanted[c] = std::clamp(wanted[c] + error + noise[(target.x + i) & 3] * error / 10, 0, 255);
    }
    const Channels shown = channelsOf(quantize(target, i, clampedColor(wanted)));
    for (size_t c = 0; c < kChannels; ++c) above[c] = left[c] = dampedError(wanted[c] - shown[c], left[c]);
  }
}

}  // namespace

RowWriter chooseDitherWriter(int depth, bool patterned) {
  if (depth == 16) return patterned ? diffusePatterned<To16> : diffuse<To16>;
  return patterned ? diffusePatterned<ToNearestIndex> : diffuse<ToInverseIndex>;
}

}  // namespace ruvi
