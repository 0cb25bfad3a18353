// Copies of 1024 x 768 pixels into 32 bits. Each runs turn about with pixman's nearest operation; the time shown is
// ours, and `vs_pixman` is the ratio of the two.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "graphics/color/builtin_palettes.h"
#include "graphics/port/port_copy.h"

namespace ruvi {
namespace {

// Each `BLIT_CASE` registers `blit` with a `Case`; `blit` fills a source and a destination port
// with noise, wraps the same pixels as pixman images and times both operations in every iteration.
// The geometry is stated twice, in opposite directions: `turnedAboutCenter` carries the
// destination's corners forward for our copy, while `setTransform` leads from destination back to
// source for pixman. The two must change together, or the sides would do different work.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kBlendLevel = 100;

struct Case {
  PixelFormat format;
  pixman_format_code_t pixmanFormat;
  pixman_op_t op;
  Ink ink = Ink::Copy;
  double shrink = 1;  // The source's size over the destination's.
  double angle = 0;
};

// A default-constructed generator has a fixed seed, so the pixels repeat from run to run. Each
// 32-bit draw is cut to its low byte, and in ARGB the alpha varies too.
Ref<Pixmap> noise(PixelFormat format, int width, int height) {
  Ref<Pixmap> pixmap = pix_NewPixmap(format, {}, width, height);
  std::generate_n(pixmap->base, pixmap->byteSize(), std::mt19937());
  return pixmap;
}

pixman_image_t* imageOver(const Pixmap& pixmap, pixman_format_code_t format) {
  return pixman_image_create_bits(format, pixmap.width, pixmap.height, pixmap.row32(0), pixmap.rowBytes);
}

GfxQuad turnedAboutCenter(const GfxRect& rect, double angle) {
  GfxQuad quad = geo_QuadFromRect(rect);
  geo_OffsetQuad(quad, -kWidth / 2, -kHeight / 2);
  // Both coordinates are computed before `p` is assigned, so the second still sees the old x. At
  // 0.5 radians the corner (0, 0) goes to about (246.8, -198.5), outside the destination.
  for (GfxPointD& p : quad)
    p = {p.x * std::cos(angle) - p.y * std::sin(angle), p.x * std::sin(angle) + p.y * std::cos(angle)};
  geo_OffsetQuad(quad, kWidth / 2, kHeight / 2);
  return quad;
}

// Pixman asks where a destination pixel comes from, so the angle is negated and the scale comes
// last. With a shrink of 2, the centre (512, 384) goes to (0, 0), back to (512, 384), then to
// (1024, 768), the centre of the 2048 x 1536 source.
void setTransform(pixman_image_t* image, const Case& c) {
  pixman_f_transform_t toSource;
  pixman_f_transform_init_translate(&toSource, -kWidth / 2, -kHeight / 2);
  pixman_f_transform_rotate(&toSource, nullptr, std::cos(c.angle), -std::sin(c.angle));
  pixman_f_transform_translate(&toSource, nullptr, kWidth / 2, kHeight / 2);
  pixman_f_transform_scale(&toSource, nullptr, c.shrink, c.shrink);
  pixman_transform_t fixed;
  pixman_transform_from_pixman_f_transform(&fixed, &toSource);
  pixman_image_set_transform(image, &fixed);
  // We average when shrinking.
  pixman_image_set_filter(image, c.shrink > 1 ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
}

template <typename Work>
double secondsFor(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void blit(benchmark::State& state, const Case& c) {
  const Ref<ColorTable> table = PaletteCache().get(kSystemPalette, 8);
  const GfxPort src(noise(c.format, int(kWidth * c.shrink), int(kHeight * c.shrink)), table);
  GfxPort dst(noise(kFormatRgb32, kWidth, kHeight), table);
  const CopyOptions options{.ink = {c.ink, kBlendLevel}};
  const GfxQuad quad = turnedAboutCenter(dst.bounds(), c.angle);

  pixman_image_t* from = imageOver(*src.pixmap(), c.pixmanFormat);
  pixman_image_t* to = imageOver(*dst.pixmap(), PIXMAN_x8r8g8b8);
  // Pixman's channels have 16 bits: 100 << 8 is 25600 of 65535, about 0.39. Used as a mask, only
  // the alpha counts.
  const pixman_color_t level{0, 0, 0, kBlendLevel << 8};
  pixman_image_t* blend = pixman_image_create_solid_fill(&level);
  // Pixman keeps the pointer to this table and looks 8-bit pixels up through it, so it must
  // outlive the image.
  static pixman_indexed_t indexed;
  if (c.format.depth == 8) pixman_image_set_indexed(from, &indexed);
  setTransform(from, c);

  double ours = 0;
  double theirs = 0;
  for (auto _ : state) {
    const double seconds = secondsFor([&] {
      return c.angle != 0 ? gfx_CopyBitsToQuad(dst, quad, src, src.bounds(), options)
                          : gfx_CopyBits(dst, dst.bounds(), src, src.bounds(), options);
    });
    state.SetIterationTime(seconds);
    ours += seconds;
    theirs += secondsFor([&] {
      pixman_image_composite32(c.op, from, c.ink == Ink::Blend ? blend : nullptr, to, 0, 0, 0, 0, 0, 0, kWidth,
                               kHeight);
    });
  }
  state.counters["vs_pixman"] = ours / theirs;
  for (pixman_image_t* image : {from, to, blend}) pixman_image_unref(image);
}

// Fields left out at the end keep the defaults of `Case`. Manual time keeps pixman's share out of
// the time shown.
#define BLIT_CASE(name, ...) \
  BENCHMARK_CAPTURE(blit, name, Case{__VA_ARGS__})->UseManualTime()->Unit(benchmark::kMicrosecond)

BLIT_CASE(copy, kFormatRgb32, PIXMAN_x8r8g8b8, PIXMAN_OP_SRC);
BLIT_CASE(alpha, kFormatArgb32, PIXMAN_a8r8g8b8, PIXMAN_OP_OVER);
BLIT_CASE(blend, kFormatRgb32, PIXMAN_x8r8g8b8, PIXMAN_OP_OVER, Ink::Blend);
BLIT_CASE(alpha_and_blend, kFormatArgb32, PIXMAN_a8r8g8b8, PIXMAN_OP_OVER, Ink::Blend);
BLIT_CASE(enlarged, kFormatRgb32, PIXMAN_x8r8g8b8, PIXMAN_OP_SRC, Ink::Copy, 0.625);
BLIT_CASE(shrunk, kFormatRgb32, PIXMAN_x8r8g8b8, PIXMAN_OP_SRC, Ink::Copy, 2);
BLIT_CASE(rotated, kFormatRgb32, PIXMAN_x8r8g8b8, PIXMAN_OP_SRC, Ink::Copy, 1, 0.5);
BLIT_CASE(from_8_bits, PixelFormat{8}, PIXMAN_c8, PIXMAN_OP_SRC);

}  // namespace
}  // namespace ruvi
