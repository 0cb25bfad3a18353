// The image is a big-endian width, height and coverage depth, then rows of codes:
//
//   0 0         the end of the row          0 n    n pixels that stay as they are
//   31 r g b    a new text colour           15 n   n pixels of the text colour
//   1 to 14     one pixel of that coverage
#include "graphics/port/coverage_runs.h"

#include <algorithm>

#include "graphics/blit/row_routine.h"

namespace ruvi {
namespace {

constexpr size_t kHeaderSize = 6;
constexpr uint8_t kNoCoverage = 0;
constexpr uint8_t kFullCoverage = 15;
constexpr uint8_t kColorCode = 31;
// In a 1-bit pixmap 1 is black. The sum of three channels runs to 765, so this limit lies just
// above the middle.
constexpr uint32_t kLightestBlackSum = 384;

// How much an ink takes off every coverage.
std::optional<int> coverageOffset(const InkParams& ink) {
  if (ink.ink == Ink::Transparent) return 0;
  if (ink.ink != Ink::Blend) return std::nullopt;
  // Level 128 gives 15 - 8 = 7: full coverage then paints as 8, and coverage up to 7 paints
  // nothing. A level of 0 or less gives 15, which leaves nothing to paint.
  return ink.blendLevel >= kOpaqueBlend ? 0 : kFullCoverage - std::max(ink.blendLevel, 0) / 16;
}

uint32_t pix_MixCoverage32(uint32_t under, uint32_t text, uint32_t coverage) {
  const auto mix = [coverage](uint32_t d, uint32_t t) {
    // The two branches keep the unsigned differences from wrapping. Coverage 0 gives d and 15
    // gives t exactly. At coverage 8, white over black gives 255 * 8 / 15 = 136 and black over
    // white 255 * 7 / 15 = 119.
    return t >= d ? d + (t - d) * coverage / kFullCoverage : t + (d - t) * (kFullCoverage - coverage) / kFullCoverage;
  };
  return eachChannel(mix, under, text);
}

// Mixes the five-bit channels as they are.
uint32_t pix_MixCoverage15(uint32_t under, uint32_t text, uint32_t coverage) {
  return narrowTo15(pix_MixCoverage32(spreadFrom15(under) >> 3, spreadFrom15(text) >> 3, coverage) << 3);
}

class RunPainter {
 public:
  // The port must have a pixmap, because a reference is bound to it. usesTables() reads pixels_
  // during construction, so pixels_ has to stay the first member.
  explicit RunPainter(const GfxPort& port)
      : pixels_(*port.pixmap()), table_(port.colorTable()), inverse_(usesTables() ? port.inverseTable() : nullptr) {}

  // mixed() has no case for 2-bit pixels. Depths 4 and 8 need both tables, one to turn the index
  // into a colour and one to turn the mixed colour back.
  bool canPaint() const { return pixels_.depth != 2 && (!usesTables() || (table_ && inverse_)); }

  void paint(int x, int y, uint32_t text, uint32_t coverage) const {
    uint8_t* row = pixels_.row(y);
    storeRawPixel(row, x, pixels_.depth, mixed(loadRawPixel(row, x, pixels_.depth), text, coverage));
  }

 private:
  bool usesTables() const { return pixels_.depth == 4 || pixels_.depth == 8; }

  uint32_t mixed(uint32_t stored, uint32_t text, uint32_t coverage) const {
    if (pixels_.depth == 16) return pix_MixCoverage15(stored, narrowTo15(text), coverage);
    if (pixels_.depth == 1) {
      // Black text on white at coverage 8 sums to 3 * 119 = 357 and turns black; at coverage 7 it
      // sums to 3 * 136 = 408 and stays white.
      const uint32_t color = pix_MixCoverage32(stored ? 0 : kColorBits, text, coverage);
      return redOf(color) + greenOf(color) + blueOf(color) <= kLightestBlackSum;
    }
    if (usesTables()) {
      const uint32_t under = blt_ColorToPixel32(ColorRecord::fromIndex(static_cast<uint8_t>(stored)), table_);
      return inverse_->cells[narrowTo15(pix_MixCoverage32(under, text, coverage))];
    }
    // Text is opaque, so it covers the alpha as it covers the colours.
    const uint32_t alpha = pix_MixCoverage32(alphaOf(stored), 0xFF, coverage);
    return alpha << 24 | pix_MixCoverage32(stored, text, coverage);
  }

  const PixmapInfo& pixels_;
  const ColorTable* table_;
  const InverseTable* inverse_;
};

struct Run {
  int coverage;
  int length;
};

class RunReader {
 public:
  RunReader(ByteSpan codes, uint32_t color) : codes_(codes), color_(color) {}

  bool atEnd() const { return codes_.empty(); }
  uint32_t color() const { return color_; }

  // Empty at the end of a row. Data that stops short ends every row.
  std::optional<Run> next() {
    uint8_t code = take();
    // Of several colour codes in a row the last one counts, and it holds across row ends until the
    // next.
    for (; code == kColorCode; code = take()) {
      color_ = 0;
      for (int i = 0; i < 3; ++i) color_ = color_ << 8 | take();
    }
    // Codes 16 to 30 and those above 31 step over one pixel and leave it as it is.
    if (code != kNoCoverage && code != kFullCoverage) return Run{code < kFullCoverage ? code : kNoCoverage, 1};
    const int length = take();
    if (code == kNoCoverage && length == 0) return std::nullopt;
    return Run{code, length};
  }

 private:
  uint8_t take() {
    // Past the end this reads as the pair 0 0, so next() ends the row instead of looping.
    if (codes_.empty()) return 0;
    const uint8_t byte = codes_.front();
    codes_ = codes_.subspan(1);
    return byte;
  }

  ByteSpan codes_;
  uint32_t color_;
};

uint32_t colorAt(const GfxPort& colorSource, int64_t x, int y, uint32_t otherwise) {
  const std::optional<ColorRecord> color = pix_GetPixel(*colorSource.pixmap(), static_cast<int>(x), y);
  return color ? blt_ColorToPixel32(*color, colorSource.colorTable()) : otherwise;
}

}  // namespace

bool pix_DrawPixelData(GfxPort& dst, const GfxRect& dstRect, const GfxPort* colorSource, const GfxRect& srcRect,
                       ByteSpan image, const InkParams& ink, ColorRecord textColor) {
  if (dstRect.empty()) return true;
  const std::optional<int> offset = coverageOffset(ink);
  if (!dst.pixmap() || srcRect.empty() || image.size() < kHeaderSize || !offset) return false;
  if (colorSource && (!colorSource->pixmap() || colorSource->pixmap()->depth != 8)) return false;
  const RunPainter painter(dst);
  if (!painter.canPaint()) return false;

  const GfxRect visible = dstRect.intersection(dst.clip());
  // Image coordinates plus dx and dy give port coordinates: with dstRect.left 100 and srcRect.left
  // 20, dx is 80 and image column 20 lands on 100.
  const int64_t dx = int64_t{dstRect.left} - srcRect.left;
  const int64_t dy = int64_t{dstRect.top} - srcRect.top;
  const int64_t left = visible.left - dx;
  const int64_t right = std::min<int64_t>({visible.right - dx, srcRect.right, be_ReadU16(&image[0])});
  const int64_t bottom = std::min<int64_t>({visible.bottom - dy, srcRect.bottom, be_ReadU16(&image[2])});

  RunReader runs(image.subspan(kHeaderSize), blt_ColorToPixel32(textColor, dst.colorTable()));
  // Rows have no index, so decoding starts at row 0 even when only later rows are visible.
  for (int y = 0; y < bottom && !runs.atEnd(); ++y) {
    int64_t start = 0;
    // Hidden rows are read too, for their colour codes.
    for (std::optional<Run> run; (run = runs.next()); start += run->length) {
      // This skips untouched pixels as well as those that the blend reduces to nothing, so the
      // coverage passed to paint() is at least 1. The loop still adds the skipped run's length to
      // start.
      if (y + dy < visible.top || run->coverage <= *offset) continue;
      for (int64_t x = std::max(start, left); x < std::min(start + run->length, right); ++x) {
        const uint32_t color = colorSource ? colorAt(*colorSource, x, y, runs.color()) : runs.color();
        painter.paint(static_cast<int>(x + dx), static_cast<int>(y + dy), color, run->coverage - *offset);
      }
    }
  }
  return true;
}

}  // namespace ruvi
