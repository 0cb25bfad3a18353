/*
 * Checks copying between pixmaps of all depths: inks, masks, alpha, scaling, dithering, clipping,
 * mapping to quadrilaterals and the stepwise dissolve. Most tests wrap small pixmaps in ports, run
 * gfx_CopyBits or gfx_CopyBitsToQuad, and compare the raw or shown pixels with values worked out
 * by hand or with a slow, plain model such as inkedChannel or patternedTo16. Random input comes
 * from fixed seeds, so a failing round can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

#include "graphics/blit/dissolve.h"
#include "graphics/color/builtin_palettes.h"
#include "graphics/port/port_copy.h"
#include "platform/drawing/pixel_formats.h"
#include "support/pixels.h"

namespace ruvi {
namespace {

using enum Ink;

// The clipping test picks from this list with below(19), so that number has to follow the length
// of the list.
constexpr Ink kAllInks[] = {Copy,
                            NotCopy,
                            BackgroundTransparent,
                            Transparent,
                            NotTransparent,
                            Reverse,
                            NotReverse,
                            Ghost,
                            NotGhost,
                            Blend,
                            BlendBackgroundTransparent,
                            Add,
                            Subtract,
                            AddPin,
                            SubtractPin,
                            Darkest,
                            Lightest,
                            Lighten,
                            Darken};
// The order matters: the clipping test takes its masks from the first four entries, the depths up
// to 8.
constexpr int kDepths[] = {1, 2, 4, 8, 16, 24, 32};

Ref<ColorTable> tableFor(int depth) {
  static PaletteCache palettes;
  return palettes.get(kSystemPalette, depth);
}

GfxPort portOf(const Ref<Pixmap>& pixmap) { return GfxPort(pixmap, tableFor(pixmap->depth)); }

// Copies all of the source over all of the destination, and gives the result.
RawPixels copied(const Ref<Pixmap>& dst, const Ref<Pixmap>& src, const CopyOptions& options = {}) {
  // The port draws into the given pixmap itself, so callers may also inspect dst afterwards.
  GfxPort port = portOf(dst);
  EXPECT_TRUE(gfx_CopyBits(port, dst->bounds(), portOf(src), src->bounds(), options));
  return rawPixels(*dst);
}

// One channel of an ink, stated plainly.
int inkedChannel(Ink ink, int d, int s, int fore, int back, int level) {
  // Set source bits take the back colour and clear bits the fore colour. With fore 0 and back 255
  // this is simply s.
  const int colorized = (s & back) | (fore & ~s);
  // Stretches 255 to 256 so that dividing by 256 loses nothing at full scale: with back 255 and
  // fore 0, Lighten and Darken both give s.
  const int factor = back * 256 / 255;
  const int addend = fore * 256 / 255;
  switch (ink) {
    case Copy:
    case BackgroundTransparent: return colorized;
    case NotCopy: return (s & fore) | (back & ~s);
    case Transparent: return (s & d) | (fore & ~s);
    case NotTransparent: return (s & fore) | (d & ~s);
    case Reverse: return ~d ^ s;
    case NotReverse: return d ^ s;
    case Ghost: return (s & d) | (back & ~s);
    case NotGhost: return (s & back) | (d & ~s);
    case Blend:
    case BlendBackgroundTransparent: return (colorized * level + d * (256 - level)) / 256;
    case Add: return d + s;
    case Subtract: return d - s;
    case AddPin: return std::min(d + s, 255);
    case SubtractPin: return std::max(d - s, 0);
    case Darkest: return std::min(d, s);
    case Lightest: return std::max(d, s);
    case Lighten: return std::min(addend + 256 - factor + factor * s / 256, 255);
    case Darken: return std::min(addend + factor * s / 256, 255);
  }
  return 0;
}

uint32_t inkedColor(Ink ink, uint32_t d, uint32_t s, uint32_t fore, uint32_t back, int level) {
  uint32_t color = 0;
  for (const int shift : {0, 8, 16}) {
    const auto of = [shift](uint32_t pixel) { return int(pixel >> shift & 255); };
    // Add, Subtract and the inverting inks can leave the range of a byte; the mask wraps them, so
    // 200 + 100 becomes 44 and 10 - 20 becomes 246. The pinned inks were already held to 0 and
    // 255.
    color |= uint32_t(inkedChannel(ink, of(d), of(s), of(fore), of(back), level) & 255) << shift;
  }
  return color;
}

TEST(Blitter, EveryInkFromEveryDepthEqualsItsPlainStatement) {
  constexpr int kLevel = 77;
  // Black on white leaves the source colours alone; the second pair differs in every channel, so
  // swapped channels would show.
  for (const auto& [fore, back] : {std::pair{0u, kColorBits}, {0xC81437u, 0x35F0A9u}}) {
    const ColorPair colors{ColorRecord::fromPixel32(fore), ColorRecord::fromPixel32(back)};
    for (const Ink ink : kAllInks) {
      for (const int srcDepth : kDepths) {
        for (const int dstDepth : {16, 24, 32}) {
          // With 43 pixels a one-bit row ends three bits into a byte, which exercises the partial
          // end of a row.
          const Ref<Pixmap> src = randomPixmap({srcDepth}, 43, 2, 1);
          const Ref<Pixmap> dst = randomPixmap({dstDepth}, 43, 2, 2);
          const RawPixels from = shownColors(*src, tableFor(srcDepth).get());
          // Read before the copy, which overwrites dst.
          RawPixels expected = shownColors(*dst);
          for (size_t i = 0; i < expected.size(); ++i) {
            // The key is the colour of source pixel 5, so at least that pixel must leave the
            // destination as it was.
            if ((ink == BackgroundTransparent || ink == BlendBackgroundTransparent) && from[i] == from[5]) continue;
            expected[i] = inkedColor(ink, expected[i], from[i], fore, back, kLevel);
            // A 16-bit pixel keeps five bits a channel, so the expected colour makes the same
            // round trip. Skipped pixels need none, as they were read from 16 bits to begin with.
            if (dstDepth == 16) expected[i] = widenFrom15(narrowTo15(expected[i]));
          }
          copied(dst, src,
                 {.ink = {ink, kLevel, ColorRecord::fromPixel32(from[5]), colors.back, colors.fore}, .colors = colors});
          ASSERT_EQ(shownColors(*dst), expected) << "ink " << int(ink) << " from " << srcDepth << " to " << dstDepth;
        }
      }
    }
  }
}

TEST(Blitter, LogicalInksWorkOnIndexBits) {
  // The bits are arranged so that d, s and f, d, s and b, and s, f and b each go through all eight
  // combinations. One pixel therefore tests the whole truth table of each formula.
  constexpr uint32_t d = 0b11001100, s = 0b10101010, f = 0b11110000, b = 0b00111100;
  // Index bits follow other formulas than colour channels: with plain colours Transparent is d | s
  // here, but s & d in inkedChannel.
  const struct {
    Ink ink;
    uint32_t plain, colorized;
  } cases[] = {
      {BackgroundTransparent, s, (b & ~s) | (f & s)},
      {Transparent, d | s, (f & s) | (d & ~s)},
      {NotTransparent, d | ~s, (d & s) | (f & ~s)},
      {Reverse, d ^ s, d ^ s},
      {NotReverse, ~d ^ s, ~d ^ s},
      {Ghost, d & ~s, (d & ~s) | (b & s)},
      {NotGhost, d & s, (b & ~s) | (d & s)},
  };
  for (const auto& [ink, plain, colorized] : cases) {
    const auto result = [ink = ink](ColorPair colors) {
      return copied(pixmapOf({8}, 1, {d}), pixmapOf({8}, 1, {s}), {.ink = {ink}, .colors = colors})[0];
    };
    // The ~ in the formulas also sets the bits above the eight of an index, so they are cut off
    // before comparing.
    EXPECT_EQ(result({}), plain & 255) << int(ink);
    EXPECT_EQ(result({ColorRecord::fromIndex(f), ColorRecord::fromIndex(b)}), colorized & 255) << int(ink);
  }
}

TEST(Blitter, BlendLevelsAndRefusals) {
  const auto blended = [](int level) {
    return copied(pixmapOf({32}, 1, {0}), pixmapOf({32}, 1, {0xFFFFFF}), {.ink = {Blend, level}})[0];
  };
  // At level 0 even the top byte stays as it was, while the levels below write 0xFF there. Level
  // 128 gives 255 * 128 / 256 = 127, or 0x7F.
  EXPECT_EQ(blended(0), 0u);
  EXPECT_EQ(blended(128), 0xFF7F7F7Fu);
  EXPECT_EQ(blended(256), 0xFFFFFFFFu);

  GfxPort direct(pixmapOf({32}, 1, {0}));
  GfxPort indexedWithoutTable(pixmapOf({8}, 1, {0}));
  const GfxRect all = direct.bounds();
  // None of these codes is an ink, and each must be refused, not drawn as something else.
  for (const int code : {3, 11, 27, 30, -1}) EXPECT_FALSE(gfx_CopyBits(direct, all, direct, all, {.ink = {Ink(code)}}));
  // Without a table an index has no colour, so such a port can be neither source nor destination
  // against direct pixels.
  EXPECT_FALSE(gfx_CopyBits(direct, all, indexedWithoutTable, all));
  EXPECT_FALSE(gfx_CopyBits(indexedWithoutTable, all, direct, all));
  EXPECT_FALSE(gfx_CopyBits(direct, all, direct, all, {.mask = pixmapOf({16}, 1, {0}).get()}));
}

TEST(Blitter, MasksAndAlphaMixAsStated) {
  // Up to 8 bits, a higher mask value lets more of the source through: 1 of 3 at depth 2 leaves
  // 255 * 2 / 3 = 170, or 0xAA, of the white. A 32-bit mask works per channel and the other way
  // round: 0xFF keeps the white and 0 gives black.
  const struct {
    int depth;
    uint32_t value, expected;
  } blackOverWhite[] = {{1, 0, 0x40FFFFFF},   {1, 1, 0xFF000000},    {2, 1, 0x40AAAAAA},
                        {2, 2, 0x40555555},   {4, 5, 0x40AAAAAA},    {8, 128, 0x407F7F7F},
                        {8, 255, 0x40000000}, {32, ~0u, 0x40FFFFFF}, {32, 0x00FF8000, 0xFFFF8000}};
  for (const auto& [depth, value, expected] : blackOverWhite) {
    const Ref<Pixmap> mask = pixmapOf({depth}, 1, {value});
    EXPECT_EQ(copied(pixmapOf({32}, 1, {0x40FFFFFF}), pixmapOf({32}, 1, {0}), {.mask = mask.get()})[0], expected)
        << depth;
  }

  // Alpha 0, 128 and 255 over blue. In the middle pixel red becomes 128 * 128 / 255 = 64, or 0x40,
  // and blue 255 * 127 / 255 = 127, or 0x7F; in 16 bits these are cut to 8 and 15, giving 0x200F.
  const Ref<Pixmap> src = pixmapOf(kFormatArgb32, 3, {0x00FF0000, 0x80800000, 0xFFFF0000});
  EXPECT_EQ(copied(pixmapOf({32}, 3, {0xFF, 0xFF, 0xFF}), src), (RawPixels{0xFF, 0xFF40007F, 0xFFFF0000}));
  EXPECT_EQ(copied(pixmapOf({16}, 3, {31, 31, 31}), src), (RawPixels{31, 0x200F, 0x7C00}));
  // Between two pixmaps with alpha nothing is mixed; the source pixels arrive unchanged, alpha
  // included.
  EXPECT_EQ(copied(pixmapOf(kFormatArgb32, 3, {1, 2, 3}), src), rawPixels(*src));
  // The same bytes now count as already multiplied, so red 0x80 is added whole instead of being
  // scaled to 0x40.
  src->premultiplied = true;
  EXPECT_EQ(copied(pixmapOf({32}, 3, {0xFF, 0xFF, 0xFF}), src)[1], 0xFF80007Fu);

  GfxPort dst(pixmapOf({32}, 3, {0, 0, 0}));
  const Ref<Pixmap> mask = maskOf({"#."});
  // The origin places the mask's corner at x = 1: its set pixel lets the 2 through, its clear one
  // holds back the 3, and pixel 0 lies outside the mask and is not drawn.
  gfx_CopyBits(dst, dst.bounds(), GfxPort(pixmapOf({32}, 3, {1, 2, 3})), dst.bounds(),
               {.mask = mask.get(), .maskOrigin = {1, 0}});
  EXPECT_EQ(shownColors(*dst.pixmap()), (RawPixels{0, 2, 0}));
}

// Alpha counts in 255ths and gives the exact mix, rounded, for straight and for premultiplied colour alike, so a
// colour over itself stays as it is; a blend level is in 256ths, and cutting leaves it at most 1 below.
TEST(Blitter, AlphaGivesTheExactMixAndBlendStaysWithinOne) {
  const int channels[] = {0, 1, 2, 63, 127, 128, 129, 200, 253, 254, 255};
  for (const int d : channels) {
    for (const int s : channels) {
      for (const int a : {1, 2, 64, 127, 128, 200, 254}) {
        // The same value in all three channels lets the test read just the lowest byte of the
        // result.
        const auto source = static_cast<uint32_t>(a << 24 | s << 16 | s << 8 | s);
        const Ref<Pixmap> straight = pixmapOf(kFormatArgb32, 1, {source});
        const auto ours = [&](const Ref<Pixmap>& src) {
          return static_cast<int>(copied(pixmapOf({32}, 1, {0x010101u * d}), src)[0] & 0xFF);
        };
        // For s = 200, d = 0 and a = 127 the mix is 25400 / 255 = 99.6, so 100 is expected and a
        // cut 99 would fail.
        EXPECT_EQ(ours(straight), std::lround((s * a + d * (255 - a)) / 255.0)) << d << " " << s << " " << a;
        // A premultiplied channel cannot exceed its alpha, so such pairs are tested as straight
        // colour only.
        if (s > a) continue;
        straight->premultiplied = true;
        EXPECT_EQ(ours(straight), std::lround(s + d * (255 - a) / 255.0)) << d << " " << s << " " << a;
      }
      for (const int level : {1, 64, 100, 128, 255}) {
        const int ours = static_cast<int>(
            copied(pixmapOf({32}, 1, {0x010101u * d}), pixmapOf({32}, 1, {0x010101u * s}), {.ink = {Blend, level}})[0] &
            0xFF);
        const double exact = (s * level + d * (256 - level)) / 256.0;
        // For s = 255, d = 0 and level 100 the exact value is 99.6: both the rounded 100 and the
        // cut 99 pass.
        EXPECT_TRUE(ours <= std::lround(exact) && ours >= std::lround(exact) - 1) << d << " " << s << " " << level;
      }
    }
  }
}

TEST(Blitter, ScalingPicksOrAverages) {
  const Ref<Pixmap> stripes = pixmapOf({8}, 4, {0, 255, 0, 255});
  // Indices cannot be averaged, so one pixel of each pair is picked, here the second; the direct
  // destination below gets the mean, 255 / 2 = 127.
  EXPECT_EQ(copied(pixmapOf({8}, 2, {0, 0}), stripes), (RawPixels{255, 255}));
  EXPECT_EQ(copied(pixmapOf({32}, 2, {0, 0}), stripes), (RawPixels{0xFF7F7F7F, 0xFF7F7F7F}));
  // When enlarging, pixel x takes source pixel x * 2 / 5, cut: 0, 0, 0, 1, 1.
  EXPECT_EQ(copied(pixmapOf({16}, 5, {0, 0, 0, 0, 0}), pixmapOf({16}, 2, {1, 2})), (RawPixels{1, 1, 1, 2, 2}));
  // The nine values sum to 210, and 210 / 9 is cut to 23.
  EXPECT_EQ(copied(pixmapOf({24}, 1, {0}), pixmapOf({24}, 3, {9, 9, 9, 30, 60, 90, 0, 0, 3})), (RawPixels{23}));
  // With a background to leave out, a pixel is picked and not averaged; the mean would have been
  // 25.
  EXPECT_EQ(copied(pixmapOf({24}, 1, {0}), pixmapOf({24}, 2, {10, 20, 30, 40}), {.ink = {BackgroundTransparent}}),
            (RawPixels{10}));
}

// Red 247 is 5-bit 31 when rounded for a few colours, and 30 when cut for 256.
TEST(Blitter, PackedIndicesRoundAndByteIndicesCut) {
  // Index 1 holds 248 >> 3 = 31 and index 2 holds 240 >> 3 = 30, so the index drawn tells which
  // way 247 went.
  const ColorSpec reds[] = {ColorSpec::fromRgb(255, 255, 255), ColorSpec::fromRgb(248, 0, 0),
                            ColorSpec::fromRgb(240, 0, 0)};
  for (const auto& [depth, expected] : {std::pair{2, 1u}, {8, 2u}}) {
    Ref<ColorTable> table = clr_NewColorTable(1 << depth);
    clr_SetColors(*table, 0, reds);
    GfxPort dst(pix_NewPixmap({depth}, {}, 1, 1), table);
    ASSERT_TRUE(gfx_CopyBits(dst, dst.bounds(), GfxPort(pixmapOf({32}, 1, {0xF70000})), dst.bounds()));
    EXPECT_EQ(rawPixels(*dst.pixmap()), RawPixels{expected}) << depth;
  }
}

TEST(Blitter, DitheringKeepsTheMeanAndExactMatchingTheColor) {
  for (const DitherMode mode : {DitherMode::Diffusion, DitherMode::Patterned}) {
    const Ref<Pixmap> dst = pix_NewPixmap({8}, {}, 32, 32);
    copied(dst, pixmapOf({32}, 1, {0x4C8019}), {.dither = mode});
    uint32_t green = 0;
    for (const uint32_t color : shownColors(*dst, tableFor(8).get())) green += greenOf(color);
    // There are 32 * 32 = 1024 pixels; single ones may be far from the colour, but their mean
    // green has to stay within 6 of 0x80.
    EXPECT_NEAR(green / 1024.0, 0x80, 6) << int(mode);
  }
  // Five-bit 16 widens back to 16 * 8 + 16 / 4 = 132, so this blue leaves no error to spread and
  // all six pixels must agree.
  EXPECT_EQ(copied(pix_NewPixmap({16}, {}, 3, 2), pixmapOf({32}, 1, {132}), {.dither = DitherMode::Diffusion}),
            RawPixels(6, 16));

  // The two greys share their top five bits, so only a search at full precision tells them apart.
  // The ramp runs from white down: 255 - 0x81 = 126.
  GfxPort greys(pix_NewPixmap({8}, {}, 2, 1), clr_NewGreyRamp(256));
  gfx_CopyBits(greys, greys.bounds(), GfxPort(pixmapOf({32}, 2, {0x818181, 0x828282})), greys.bounds(),
               {.dither = DitherMode::ExactMatch});
  EXPECT_EQ(rawPixels(*greys.pixmap()), (RawPixels{126, 125}));
}

// Patterned diffusion into 16 bits, stated plainly. The noise row follows a counter that runs on from copy to copy,
// so the first row's phase is given.
RawPixels patternedTo16(const RawPixels& colors, int width, int phase) {
  constexpr int kNoise[4][4] = {{6, 0, -6, 0}, {0, 0, 0, 0}, {-6, 0, 6, 0}, {0, 0, 0, 0}};
  // Holds one error per column and channel, taken from the row above; it starts at zero, as the
  // first row has none above it.
  std::vector<std::array<int, 3>> above(static_cast<size_t>(width));
  RawPixels out;
  for (size_t row = 0; row < colors.size() / width; ++row) {
    std::array<int, 3> left{};
    for (int x = 0; x < width; ++x) {
      uint32_t pixel = 0;
      for (int c = 0; c < 3; ++c) {
        const int channel = int(colors[row * width + x] >> (16 - 8 * c) & 255);
        // The weights add up to 256: about a third comes from above and two thirds from the left.
        const int error = (above[x][c] * 86 + left[c] * 170) >> 8;
        // The noise scales the error, by at most six tenths either way, so a pixel without
        // incoming error gets no noise.
        const int noise = kNoise[(phase + row) & 3][x & 3];
        const int v = std::clamp(channel + error + noise * error / 10, 0, 255);
        // What is subtracted is the five-bit value widened again: 200 is stored as 25, which shows
        // as 200 + 6 = 206, so the shortfall is -6.
        const int shortfall = v - (v & 0xF8) - (v >> 5);
        // Takes off half of the left neighbour's error, and the result is used only if it is no
        // larger than the shortfall. A shortfall of 6 after a left error of 4 gives 6 + 2 - 4 = 4.
        const int damped = shortfall + left[c] / 2 - left[c];
        int kept = std::abs(damped) <= std::abs(shortfall) ? damped : shortfall;
        if (std::abs(kept) < 2) kept = 0;
        // Both old errors have been used by now, so one row of storage is enough; storing any
        // earlier would feed the pixel its own error.
        above[x][c] = left[c] = std::clamp(kept, -255, 255);
        pixel |= uint32_t(v >> 3) << (10 - 5 * c);
      }
      out.push_back(pixel);
    }
  }
  return out;
}

TEST(Blitter, PatternedDitherFollowsItsStatement) {
  // A width that is no multiple of four and more than eight rows take the four-by-four noise
  // through partial and repeated cycles.
  constexpr int kWidth = 37, kHeight = 9;
  const Ref<Pixmap> src = randomPixmap({32}, kWidth, kHeight, 8);
  const Ref<Pixmap> dst = pix_NewPixmap({16}, {}, kWidth, kHeight);
  const RawPixels drawn = copied(dst, src, {.dither = DitherMode::Patterned});
  const auto matches = [&](int phase) { return drawn == patternedTo16(rawPixels(*src), kWidth, phase); };
  // The counter's phase at this copy is not known, so matching any one of the four is accepted.
  EXPECT_TRUE(matches(0) || matches(1) || matches(2) || matches(3));
}

TEST(Blitter, AClippedCopyDrawsThePixelsOfTheWholeOne) {
  std::mt19937 random(3);
  const auto below = [&random](int limit) { return int(random() % unsigned(limit)); };
  const auto anyRect = [&] {
    const GfxPoint corner{below(30) - 10, below(30) - 10};
    // Corners lie from -10 to 19 and sides are 1 to 40 long, so rectangles are never empty but
    // often hang over the edges of both pixmaps.
    return GfxRect{corner.x, corner.y, corner.x + 1 + below(40), corner.y + 1 + below(40)};
  };
  for (unsigned round = 0; round < 600; ++round) {
    const PixelFormat format = round % 8 == 0 ? kFormatArgb32 : PixelFormat{kDepths[below(7)]};
    const GfxPort src = portOf(randomPixmap(format, 21, 17, round));
    const Ref<Pixmap> mask = randomPixmap({kDepths[below(4)]}, 19, 19, round);
    const CopyOptions options{.mask = below(2) ? mask.get() : nullptr, .ink = {kAllInks[below(19)], 99}};
    const Ref<Pixmap> before = randomPixmap({kDepths[below(7)]}, 24, 24, round + 1);
    const GfxRect from = anyRect(), to = anyRect(), clip = anyRect();

    // Both ports start from their own copy of the same pixels, so the clip is the only difference
    // between them.
    GfxPort whole = portOf(pix_Duplicate(before.get()));
    GfxPort clipped = portOf(pix_Duplicate(before.get()));
    gfx_ClipPortToRect(clipped, clip);
    ASSERT_TRUE(gfx_CopyBits(whole, to, src, from, options) && gfx_CopyBits(clipped, to, src, from, options));
    RawPixels expected = rawPixels(*before);
    // Inside the clip the pixels of the whole copy are expected, outside it the old ones. The
    // index y * 24 + x needs a clip that stays within the 24 by 24 pixmap.
    for (int y = clipped.clip().top; y < clipped.clip().bottom; ++y) {
      for (int x = clipped.clip().left; x < clipped.clip().right; ++x) {
        expected[y * 24 + x] = *pix_GetRawPixel(*whole.pixmap(), x, y);
      }
    }
    ASSERT_EQ(rawPixels(*clipped.pixmap()), expected) << "round " << round;
  }
}

TEST(Blitter, QuadrilateralsTurnAndFlipExactly) {
  const GfxPort src = portOf(pixmapOf({8}, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // The corners say where the source's top left, top right, bottom right and bottom left go. In
  // the second case the top left goes to the top right, a clockwise quarter turn, so the first row
  // reads 7, 4, 1.
  const struct {
    GfxQuad quad;
    RawPixels expected;
  } cases[] = {
      {{{{0, 0}, {3, 0}, {3, 3}, {0, 3}}}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {{{{3, 0}, {3, 3}, {0, 3}, {0, 0}}}, {7, 4, 1, 8, 5, 2, 9, 6, 3}},
      {{{{3, 3}, {0, 3}, {0, 0}, {3, 0}}}, {9, 8, 7, 6, 5, 4, 3, 2, 1}},
      {{{{0, 3}, {0, 0}, {3, 0}, {3, 3}}}, {3, 6, 9, 2, 5, 8, 1, 4, 7}},
      {{{{3, 0}, {0, 0}, {0, 3}, {3, 3}}}, {3, 2, 1, 6, 5, 4, 9, 8, 7}},
      {{{{-1, -1}, {2, -1}, {2, 2}, {-1, 2}}}, {5, 6, 0, 8, 9, 0, 0, 0, 0}},
  };
  for (const auto& [quad, expected] : cases) {
    GfxPort dst = portOf(pix_NewPixmap({8}, {}, 3, 3));
    EXPECT_TRUE(gfx_CopyBitsToQuad(dst, quad, src, src.bounds()));
    EXPECT_EQ(rawPixels(*dst.pixmap()), expected);
  }
}

TEST(Blitter, ATrapezoidShowsEachSourcePixelWhereTheMappingPutsIt) {
  RawPixels cells(16);
  // Counting from 1 keeps every cell different from the 0 of an untouched destination.
  std::iota(cells.begin(), cells.end(), 1);
  const GfxPort src = portOf(pixmapOf({8}, 4, cells));
  const GfxQuad quad{{{30, 4}, {70, 10}, {110, 90}, {-9, 80}}};
  GfxPort dst = portOf(pix_NewPixmap({8}, {}, 100, 100));
  gfx_CopyBitsToQuad(dst, quad, src, src.bounds());
  for (int i = 0; i < 16; ++i) {
    // In an 8 by 8 frame each of the four by four cells is two units wide, so odd coordinates are
    // cell centres: cell 5 has its centre at 3, 3.
    const GfxPoint center = geo_MapPointRectToQuad({0, 0, 8, 8}, quad, {i % 4 * 2 + 1, i / 4 * 2 + 1});
    EXPECT_EQ(pix_GetRawPixel(*dst.pixmap(), center.x, center.y), cells[i]);
  }
}

TEST(Blitter, WildShapesSampleOnlyTheSourceRectangle) {
  // A 5 by 5 source with a border of 9 around a 3 by 3 core of 1. Only the core is copied, so any
  // result above 1 was sampled outside the rectangle.
  RawPixels framed(25, 9);
  for (const int inner : {6, 7, 8, 11, 12, 13, 16, 17, 18}) framed[inner] = 1;
  const GfxPort src = portOf(pixmapOf({8}, 5, framed));
  GfxPort dst = portOf(pix_NewPixmap({8}, {}, 40, 40));
  std::mt19937 random(4);
  const double wild[] = {1e300, -40000, std::numeric_limits<double>::quiet_NaN()};
  // About one coordinate in forty is extreme or not a number; the rest run from -10 to 49.9 in
  // tenths.
  const auto coordinate = [&] { return random() % 40 == 0 ? wild[random() % 3] : int(random() % 600) / 10.0 - 10; };
  for (int round = 0; round < 400; ++round) {
    GfxQuad quad;
    for (GfxPointD& corner : quad) corner = {coordinate(), coordinate()};
    ASSERT_TRUE(gfx_CopyBitsToQuad(dst, quad, src, {1, 1, 4, 4}, {.forceAffine = round % 2 == 0}));
    ASSERT_LE(std::ranges::max(rawPixels(*dst.pixmap())), 1u);
  }
  constexpr int kHuge = std::numeric_limits<int>::max();
  // The width of this rectangle is 4294967294, more than an int can hold, and still all 40 * 40 =
  // 1600 pixels must be filled from the core.
  EXPECT_TRUE(gfx_CopyBits(dst, {-kHuge, -kHuge, kHuge, kHuge}, src, {1, 1, 4, 4}));
  EXPECT_EQ(rawPixels(*dst.pixmap()), RawPixels(1600, 1));
}

TEST(Dissolve, CopiesEveryPixelInThePlannedNumberOfCalls) {
  for (const int depth : {1, 4, 8, 16, 32}) {
    const Ref<Pixmap> from = randomPixmap({depth}, 3 * depth + 2, 13, 5);
    const Ref<Pixmap> to = pix_NewPixmap({depth}, {}, from->width, from->height);
    DissolveRecord record{.areaWidth = from->width, .areaHeight = 13, .source = *from, .destination = *to};
    // Preparing returns the amount of work, and a quarter of it plus one per call ends in the
    // fourth call: 100 gives 26, which makes 78 after three calls and 104 after four.
    record.pixelsPerCall = static_cast<int>(prepareDissolve(record) / 4 + 1);
    // The record carries the progress from call to call, and only the call that finishes may
    // answer true.
    for (int call = 1; call <= 4; ++call) EXPECT_EQ(stepDissolve(record), call == 4);
    EXPECT_EQ(rawPixels(*to), rawPixels(*from));
  }
}

}  // namespace
}  // namespace ruvi
