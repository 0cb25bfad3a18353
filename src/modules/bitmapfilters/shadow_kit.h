// What the shadow, glow, bevel and gradient filters share: the offset of the shadow from its light's angle and
// distance, the reach of the blur, and the blurred alpha mask that they sample with bilinear weights in 1/256.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "modules/bitmapfilters/raster_kit.h"

namespace ruvi::filters {

// The largest mask, in either direction.
inline constexpr int32_t kLargestMask = 2880;

struct ShadowOffset {
  int32_t u = 0, v = 0;    // the offset in 1/256 pixel, biased by 256 pixels
  int32_t cu = 0, cv = 0;  // whole columns and rows to shift the mask by
  int32_t fu = 0, fv = 0;  // the fractions
  int32_t ix = 0, iy = 0;  // the whole offset
  int32_t wA = 0, wB = 0, wC = 0, wD = 0;
};
ShadowOffset offsetRule(int32_t angle, int32_t distance, float scale);

struct BlurReach {
  double sx = 1, sy = 1;  // the blur sizes at this scale
  int32_t rx = 0, ry = 0;
};
BlurReach blurReach(int32_t blurX, int32_t blurY, int32_t quality, float scale);

// The object's rectangle grown to the shadow's blur and offset, and to the bevel's.
GfxRect shadowEffect(const GfxRect& object, int32_t angle, int32_t distance, float scale, const BlurReach& reach);
GfxRect bevelEffect(const GfxRect& object, int32_t angle, int32_t distance, float scale, const BlurReach& reach);

// A W x H byte mask whose top left lies at `place` on the surface. Reads of a sample's footprint may pass its last
// column or row by one, so it keeps a margin of zeros.
struct AlphaMask {
  std::vector<uint8_t> bytes;
  int32_t width = 0;
  int32_t height = 0;

  // `room` is storage to reuse, whatever it holds.
  AlphaMask(int32_t w, int32_t h, uint8_t fill, std::vector<uint8_t> room = {});
  uint8_t* at(int32_t x, int32_t y) { return bytes.data() + static_cast<ptrdiff_t>(y) * width + x; }
};

// Storage that a filter keeps from one run to the next for its mask and the blur's scratch, so that a run does not
// ask the system for fresh pages and fault each one in. The mask's bytes go back into it once the run is done.
struct MaskRoom {
  std::vector<uint8_t> mask;
  std::vector<uint8_t> scratch;
};

// The surface's alpha over `place` (of the mask's size), then blurred; none when it would be too large.
std::optional<AlphaMask> shadowMask(const Raster& surface, const GfxRect& place, uint8_t fill, bool invert,
                                    const BlurReach& reach, int32_t quality, MaskRoom& room);

// The shadow's sample at a mask position. The four weights sum to 256, so four equal bytes give that byte back.
inline uint8_t sampleMask(const uint8_t* p, int32_t width, const ShadowOffset& o) {
  const int32_t m0 = p[0], m1 = p[1], m2 = p[width], m3 = p[width + 1];
  return static_cast<uint8_t>(std::clamp((m0 * o.wA + m1 * o.wB + m2 * o.wC + m3 * o.wD) >> 8, 0, 255));
}
// The shadow's samples of `count` positions from `p` on, one after the other.
void sampleRow(const uint8_t* p, int32_t width, const ShadowOffset& o, uint8_t* out, int32_t count);
// The bevel's two samples, whose footprints start at the positions given, one weighted forward, one in reverse.
int32_t sampleForward(const uint8_t* p, int32_t width, const ShadowOffset& offset);
int32_t sampleBackward(const uint8_t* p, int32_t width, const ShadowOffset& offset);

// A mask value times the strength, as an alpha.
uint32_t strengthAlpha(int32_t value, double strength);

// How the bevel and the gradient filters combine their colour with the object.
struct BevelMode {
  int32_t inner = 1;  // 0 outside, 2 both, any other inside
  bool knockout = false;

  Pixel combine(Pixel work, Pixel surface, Pixel color) const;
  bool drawsObjectOver() const { return !knockout && inner == 0; }
};

// The work buffer that a shadow pass fills: a copy of the surface, or transparent.
struct ShadowWork {
  PixelBuffer buffer;
  ShadowWork(const Raster& surface, bool cleared);
  // Draws the surface's pixels of clip over the work, then puts the work back onto the surface.
  void finish(const Raster& surface, const GfxRect& clip, bool drawObjectOver);
};

// For each pixel of clip in row order, the shadow's sample at (x - ox, y - oy): `colorOf` turns each new sample into
// a colour, which `combine` (work pixel, surface pixel, colour) puts into the work.
template <class ColorOf, class Combine>
void shadowPass(const Raster& surface, Raster& work, const GfxRect& clip, AlphaMask& mask, const ShadowOffset& offset,
                const BlurReach& reach, ColorOf colorOf, Combine combine) {
  // A sample is a byte, so each of its colours is made once, before the pass.
  std::array<Pixel, 256> colors;
  for (size_t a = 0; a < colors.size(); ++a) colors[a] = colorOf(static_cast<int32_t>(a));
  const int32_t width = clip.width();
  for (int32_t y = clip.top; y < clip.bottom; ++y) {
    const uint8_t* samples = mask.at(reach.rx, reach.ry + y - clip.top);
    const Pixel* in = &surface.at(clip.left, y);
    Pixel* out = &work.at(clip.left, y);
    for (int32_t x = 0; x < width; ++x)
      out[x] = combine(out[x], in[x], colors[sampleMask(samples + x, mask.width, offset)]);
  }
}

// The shadow behind the object, made in place: each pixel of clip becomes the surface's pixel composited over the
// colour of the shadow's sample there, as a shadow pass whose work takes the colours and then has the object drawn
// over it would leave it. The mask was taken from the surface before, so the pixels changed are not read again.
template <class ColorOf>
void shadowBehind(const Raster& surface, const GfxRect& clip, AlphaMask& mask, const ShadowOffset& offset,
                  const BlurReach& reach, ColorOf colorOf) {
  std::array<Pixel, 256> colors;
  for (size_t a = 0; a < colors.size(); ++a) colors[a] = colorOf(static_cast<int32_t>(a));
  const int32_t width = clip.width();
  // A row's samples first, all in one loop, then the row's pixels over their colours.
  std::vector<uint8_t> samples(static_cast<size_t>(std::max(width, 0)));
  for (int32_t y = clip.top; y < clip.bottom; ++y) {
    sampleRow(mask.at(reach.rx, reach.ry + y - clip.top), mask.width, offset, samples.data(), width);
    Pixel* pixels = &surface.at(clip.left, y);
    for (int32_t x = 0; x < width; ++x) {
      if (alphaOf(pixels[x]) == 0xFF) continue;  // an opaque pixel hides its shadow
      pixels[x] = CompositePixel(colors[samples[static_cast<size_t>(x)]], pixels[x]);
    }
  }
}

// For each pixel of clip, the difference of the bevel's two samples, which `colorOf` turns into a colour whenever it
// changes; `mode` puts it into the work.
template <class ColorOf>
void bevelPass(const Raster& surface, Raster& work, const GfxRect& clip, AlphaMask& mask, const GfxRect& place,
               const ShadowOffset& offset, const BevelMode& mode, ColorOf colorOf) {
  bool first = true;
  int32_t previous = 0;
  Pixel color = 0;
  for (int32_t y = clip.top; y < clip.bottom; ++y) {
    const uint8_t* ahead = mask.at(clip.left + offset.ix - place.left, y + offset.iy - place.top);
    const uint8_t* behind = mask.at(clip.left - offset.ix - 1 - place.left, y - offset.iy - 1 - place.top);
    const Pixel* in = &surface.at(clip.left, y);
    Pixel* out = &work.at(clip.left, y);
    for (int32_t x = 0; x < clip.width(); ++x) {
      const int32_t d = sampleForward(ahead + x, mask.width, offset) - sampleBackward(behind + x, mask.width, offset);
      if (first || d != previous) color = colorOf(d);
      first = false;
      previous = d;
      out[x] = mode.combine(out[x], in[x], color);
    }
  }
}

// Where a bevel's mask lies: clip grown by the offset and the blur's reach, one more on the top and left.
GfxRect bevelMaskPlace(const GfxRect& clip, const ShadowOffset& offset, const BlurReach& reach);
// And a shadow's: clip moved by the whole offset, grown by the reach.
GfxRect shadowMaskPlace(const GfxRect& clip, const ShadowOffset& offset, const BlurReach& reach);

}  // namespace ruvi::filters
