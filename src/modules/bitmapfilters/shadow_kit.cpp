/*
 * Turns a light's angle and distance into a fixed-point offset, takes the surface's alpha into a
 * blurred mask, and samples that mask between pixels. offsetRule and blurReach come first, because
 * the mask's place, its margins and the sample weights derive from their results; shadowMask then
 * fills and blurs the mask over that place. The passes in the header read it through the sample
 * functions, and ShadowWork carries their result back to the surface. The margins that the place
 * functions add must match the positions at which the passes start reading.
 */
#include "modules/bitmapfilters/shadow_kit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/base/wide_vectors.h"

namespace ruvi::filters {
namespace {

constexpr double kQuarterTurn = 1.57079632;  // as the light's angle has always been measured
constexpr double kDegrees = std::numbers::pi / 180;
constexpr int32_t kUnit = 256;
constexpr int32_t kBias = 65536;  // 256 pixels in 1/256, so that the offset stays positive
constexpr double kSharp = 1.00001;

struct Polar {
  double sinPhi = 0, cosPhi = 0, length = 0;
};

Polar polarOf(double radians, int32_t distance, float scale) {
  const double y = scale * static_cast<double>(distance) * std::sin(radians);
  const double x = scale * static_cast<double>(distance) * std::cos(radians);
  const double phi = std::atan2(y, x);
  return {std::sin(phi), std::cos(phi), std::sqrt(y * y + x * x)};
}

int32_t biasedU(const Polar& p) { return truncToInt(p.length * p.sinPhi * kUnit + kBias); }
int32_t biasedV(const Polar& p) { return truncToInt(p.length * p.cosPhi * -kUnit + kBias); }

int32_t reachOf(double size, int32_t quality) {
  return std::max(0, truncToInt((std::max(size, 1.0) * QualityFactor(quality) + 1) * 0.5));
}

}  // namespace

ShadowOffset offsetRule(int32_t angle, int32_t distance, float scale) {
  const Polar polar = polarOf((360.0 - angle) * kDegrees + kQuarterTurn, distance, scale);
  ShadowOffset o;
  // The bias makes the integer divisions round down for negative offsets too: half a pixel to the
  // left gives u = 65536 - 128 = 65408, so ix = 255 - 256 = -1 and fu = 128, that is -1 + 0.5.
  o.u = biasedU(polar);
  o.v = biasedV(polar);
  o.cu = kUnit - o.u / kUnit;
  o.cv = kUnit - o.v / kUnit;
  o.fu = o.u - kUnit * (o.u / kUnit);
  o.fv = o.v - kUnit * (o.v / kUnit);
  o.ix = o.u / kUnit - kUnit;
  o.iy = o.v / kUnit - kUnit;
  o.wB = ((kUnit - o.fu) * o.fv) / kUnit;
  o.wC = ((kUnit - o.fv) * o.fu) / kUnit;
  o.wD = ((kUnit - o.fv) * (kUnit - o.fu)) / kUnit;
  // Takes what the three truncated products leave, so that the sum is exactly 256: fu = 100 and fv
  // = 50 give 30, 80 and 125, and 21 remains. Without a fraction wD is 256, so the pixel itself is
  // the bottom right byte of its footprint.
  o.wA = kUnit - o.wB - o.wC - o.wD;
  return o;
}

BlurReach blurReach(int32_t blurX, int32_t blurY, int32_t quality, float scale) {
  BlurReach reach;
  // A blur of 1 stays 1 at any scale, while 5 at scale 2 gives 4 * 2 + 1 = 9.
  reach.sx = (blurX - 1) * static_cast<double>(scale) + 1;
  reach.sy = (blurY - 1) * static_cast<double>(scale) + 1;
  reach.rx = reachOf(reach.sx, quality);
  reach.ry = reachOf(reach.sy, quality);
  return reach;
}

// The angle is not mirrored as in offsetRule, which flips the sign of v, so here a negative v
// lowers the bottom edge. An edge moves outward or stays: u = 4 with rx = 3 moves the right edge
// by 7 and leaves the left one.
GfxRect shadowEffect(const GfxRect& object, int32_t angle, int32_t distance, float scale, const BlurReach& reach) {
  const Polar polar = polarOf(angle * kDegrees + kQuarterTurn, distance, scale);
  const int32_t u = biasedU(polar) / kUnit - kUnit, v = biasedV(polar) / kUnit - kUnit;
  GfxRect out = object;
  if (u - reach.rx < 0) out.left = wrappingAdd(out.left, u - reach.rx);
  if (u + reach.rx >= 1) out.right = wrappingAdd(out.right, u + reach.rx);
  if (v - reach.ry < 0) out.bottom = wrappingAdd(out.bottom, reach.ry - v);
  if (v + reach.ry >= 1) out.top = wrappingSub(out.top, v + reach.ry);
  return out;
}

GfxRect bevelEffect(const GfxRect& object, int32_t angle, int32_t distance, float scale, const BlurReach& reach) {
  const Polar polar = polarOf(angle * kDegrees + kQuarterTurn, distance, scale);
  // The bevel samples on both sides of a pixel, so the offset counts by its size alone and widens
  // opposite edges alike.
  const int32_t gx = reach.rx + std::abs(biasedU(polar) / kUnit - kUnit);
  const int32_t gy = reach.ry + std::abs(biasedV(polar) / kUnit - kUnit);
  return {wrappingSub(object.left, gx), wrappingSub(object.top, gy), wrappingAdd(object.right, gx),
          wrappingAdd(object.bottom, gy)};
}

AlphaMask::AlphaMask(int32_t w, int32_t h, uint8_t fill, std::vector<uint8_t> room)
    : bytes(std::move(room)), width(w), height(h) {
  // The extra w + 2 bytes hold the reads below and right of the last pixel: a 4 by 3 mask has 18
  // bytes, its last pixel is byte 11, and the footprint there ends at byte 16.
  bytes.assign(static_cast<size_t>(w) * static_cast<size_t>(h) + static_cast<size_t>(w) + 2, fill);
  std::fill(bytes.end() - w - 2, bytes.end(), 0);
}

std::optional<AlphaMask> shadowMask(const Raster& surface, const GfxRect& place, uint8_t fill, bool invert,
                                    const BlurReach& reach, int32_t quality, MaskRoom& room) {
  const int64_t w = int64_t{place.right} - place.left, h = int64_t{place.bottom} - place.top;
  // Returning before room.mask is moved from leaves the storage with its owner when the mask is
  // refused.
  if (w > kLargestMask || h > kLargestMask || w <= 0 || h <= 0) return std::nullopt;
  AlphaMask mask(static_cast<int32_t>(w), static_cast<int32_t>(h), fill, std::move(room.mask));
  GfxRect covered;
  if (RectIntersect(covered, place, surface.bounds())) {
    // Mask bytes outside the surface keep `fill`. A place whose left is -3 puts surface column 0
    // at mask column 3.
    CopyAlphaToMask(surface, mask.at(std::max(0, -place.left), std::max(0, -place.top)), covered, mask.width, invert);
  }
  if ((reach.sx > kSharp || reach.sy > kSharp) && quality > 0) {
    BoxBlurMask(mask.bytes.data(), mask.width, mask.height, quality, std::max(reach.sx, 1.0), std::max(reach.sy, 1.0),
                room.scratch);
  }
  return mask;
}

namespace {

struct Footprint {
  int32_t topLeft, topRight, bottomLeft, bottomRight;
};

Footprint bevelWeights(const ShadowOffset& o) {
  Footprint w{((kUnit - o.fu) * (kUnit - o.fv)) / kUnit, (o.fu * (kUnit - o.fv)) / kUnit,
              ((kUnit - o.fu) * o.fv) / kUnit, 0};
  w.bottomRight = kUnit - w.topLeft - w.topRight - w.bottomLeft;
  return w;
}

}  // namespace

RUVI_WIDE_VECTORS void sampleRow(const uint8_t* p, int32_t width, const ShadowOffset& o, uint8_t* __restrict out,
                                 int32_t count) {
  const uint8_t* __restrict top = p;
  const uint8_t* __restrict bottom = p + width;
  const int32_t a = o.wA, b = o.wB, c = o.wC, d = o.wD;
  for (int32_t x = 0; x < count; ++x) {
    const int32_t sum = top[x] * a + top[x + 1] * b + bottom[x] * c + bottom[x + 1] * d;
    out[x] = static_cast<uint8_t>(std::clamp(sum >> 8, 0, 255));
  }
}

int32_t sampleForward(const uint8_t* p, int32_t width, const ShadowOffset& o) {
  const Footprint w = bevelWeights(o);
  return (p[0] * w.topLeft + p[1] * w.topRight + p[width] * w.bottomLeft + p[width + 1] * w.bottomRight) >> 8;
}

int32_t sampleBackward(const uint8_t* p, int32_t width, const ShadowOffset& o) {
  const Footprint w = bevelWeights(o);
  // The forward weights, swapped corner for corner. With fu = 64 and fv = 0, sampleForward puts
  // 192 on p[0] and 64 on p[1]; here 192 falls on p[width + 1] and 64 on p[width], a quarter pixel
  // the other way.
  return (p[0] * w.bottomRight + p[1] * w.bottomLeft + p[width] * w.topRight + p[width + 1] * w.topLeft) >> 8;
}

uint32_t strengthAlpha(int32_t value, double strength) {
  const double scaled = value * strength;
  // Bevel differences can be negative; they become 0 before the cast, which is undefined for a
  // negative double.
  return scaled >= 255 ? 255 : scaled > 0 ? static_cast<uint32_t>(scaled) : 0;
}

Pixel BevelMode::combine(Pixel work, Pixel surface, Pixel color) const {
  if (knockout) {
    if (inner == 2) return color;
    if (inner == 0) return AlphaScale(color, 255 - alphaOf(surface));
    return AlphaScale(color, alphaOf(surface));
  }
  // The object is drawn over this colour later, by ShadowWork::finish, when drawsObjectOver says
  // so.
  if (inner == 0) return color;
  if (inner == 2) {
    if (alphaOf(work) == 0) return color;
    if (alphaOf(color) == 0) return work;
    CompositeRow(&work, &color, 1);
    return work;
  }
  if (alphaOf(work) == 255) return BlendOver(work, color, alphaOf(color));
  // Blends as if the object were opaque, then scales by its own alpha, so the bevel fades along
  // with the object's soft edges.
  return AlphaScale(BlendOver(withAlpha(work, 255), color, alphaOf(color)), alphaOf(work));
}

ShadowWork::ShadowWork(const Raster& surface, bool cleared)
    : buffer(cleared ? PixelBuffer(surface.width, surface.height) : PixelBuffer::copyOf(surface)) {}

void ShadowWork::finish(const Raster& surface, const GfxRect& clip, bool drawObjectOver) {
  // This must precede the copy below, which overwrites the object's pixels in the surface. The
  // copy covers whole rows, not just clip.
  if (drawObjectOver) CopyOrComposite(surface, buffer.raster, clip, clip.topLeft(), nullptr, false);
  for (int32_t y = 0; y < surface.height; ++y) {
    CopyRow(surface.row(y), buffer.raster.row(y), static_cast<size_t>(surface.width));
  }
}

// The two samples of a pixel read a 2 by 2 footprint on each side, one pixel past the whole offset, so the margin on
// the right and at the bottom is never less than that pixel, even when no blur widens it (quality 0).
GfxRect bevelMaskPlace(const GfxRect& clip, const ShadowOffset& o, const BlurReach& reach) {
  // The extra one at the left and top is for the backward sample, which starts a pixel early: ix =
  // 3 and rx = 2 put the place 6 columns before clip, and the backward read starts at column 2.
  const int32_t gx = std::abs(o.ix) + reach.rx, gy = std::abs(o.iy) + reach.ry;
  const int32_t right = std::abs(o.ix) + std::max(reach.rx, 1), bottom = std::abs(o.iy) + std::max(reach.ry, 1);
  return {clip.left - gx - 1, clip.top - gy - 1, clip.right + right, clip.bottom + bottom};
}

GfxRect shadowMaskPlace(const GfxRect& clip, const ShadowOffset& o, const BlurReach& reach) {
  // The extra column and row at the left and top hold the start of the first footprint, so a pass
  // that begins at column rx finds the shifted pixel at its bottom right.
  const GfxRect shifted = clip.offset(o.cu, o.cv);
  return {shifted.left - reach.rx - 1, shifted.top - reach.ry - 1, shifted.right + reach.rx, shifted.bottom + reach.ry};
}

}  // namespace ruvi::filters
