/*
 * Buffers one image in memory, each row already in the form PNG stores, and writes the file
 * through libpng when the image ends. The layout settled in ChoosePixelType decides the colour
 * type, the bit depth and how WriteRow converts pixels, so BeginImage refuses an image in another
 * layout. A non-empty rows_ marks an image in progress: rows and the end are refused without one.
 * The output stream is untouched until EndImage, where any libpng or stream failure arrives as a
 * long jump and becomes a plain error result.
 */
#include "modules/png/png_encoder.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "graphics/pixmap/pixmap.h"
#include "modules/png/png_session.h"

namespace ruvi::png {
namespace {

using enum PixelLayout;

constexpr int kByteBits = 8;
constexpr int kDeepBits = 16;
constexpr int kFiveBits = 5;
constexpr size_t kMostColors = 256;

struct TypeRow {
  int64_t bitsPerPixel;
  WriterType type;
  PixelLayout takes;
};
// Cmyk and Deep both take the source's Deep layout, so a 48-bit request is stored as 16-bit RGB
// samples, with alpha if the source has four components. FirstOffered has no row here, and
// ChoosePixelType must deal with it before it searches the table.
constexpr TypeRow kTypes[] = {
    {8, WriterType::Palette, Indexed}, {24, WriterType::Rgb, Rgb},   {32, WriterType::Rgba, Rgba},
    {16, WriterType::Rgb555, Rgb16},   {48, WriterType::Cmyk, Deep}, {64, WriterType::Deep, Deep},
};

// Owns the libpng write structures for one file. Creation can fail halfway, which ready() reports,
// and the destructor copes with either pointer being null. The stream is held by reference and
// must outlive the context.
class WriteContext : public PngSession {
 public:
  explicit WriteContext(IZunStream& output) : output_(output) {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, &WriteContext::onError, &WriteContext::onWarning);
    if (png_) info_ = png_create_info_struct(png_);
    if (info_) png_set_write_fn(png_, this, &WriteContext::writeBytes, &WriteContext::flush);
  }
  ~WriteContext() { png_destroy_write_struct(&png_, info_ ? &info_ : nullptr); }

 private:
  static void writeBytes(png_structp png, png_bytep data, size_t length) {
    auto* self = static_cast<WriteContext*>(png_get_io_ptr(png));
    // libpng's write callback has no result to return, so a failed write leaves through png_error,
    // which jumps back to attempt and makes it return false.
    if (failed(self->output_.Write(ByteSpan(data, length), nullptr))) png_error(png, "OutOfMem");
  }
  static void flush(png_structp) {}

  IZunStream& output_;
};

// The nearest whole count, so that a resolution read back in dots per inch is the one written.
png_uint_32 pixelsPerMetre(int32_t dpi) {
  // 96 dpi gives 3779.53, stored as 3780, which reads back as 96.01 and so as 96. A negative
  // resolution becomes 0, and the cap keeps the value within the 31 bits that PNG allows.
  return static_cast<png_uint_32>(std::min(std::round(std::max(dpi, 0) / kInchesPerMetre), double{PNG_UINT_31_MAX}));
}

uint8_t high(uint16_t component) { return static_cast<uint8_t>(component >> kByteBits); }

// Rgb16 and Cmyk reach the default because WriteRow has turned them into 8-bit RGB by then. This
// must agree with channelsOf and depthOf, since BeginImage sizes the rows from all three.
int colorTypeOf(PixelLayout layout, int components) {
  switch (layout) {
    case Rgba: return PNG_COLOR_TYPE_RGB_ALPHA;
    case Indexed:
    case IndexedWithAlpha: return PNG_COLOR_TYPE_PALETTE;
    case Deep: return components >= 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    case TwoTone: return PNG_COLOR_TYPE_GRAY;
    default: return PNG_COLOR_TYPE_RGB;
  }
}

int channelsOf(int colorType) {
  return colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : colorType == PNG_COLOR_TYPE_RGB ? 3 : 1;
}

// Indexed keeps the source's own depth, so its rows stay packed at 1, 2, 4 or 8 bits per pixel and
// are copied as they come.
int depthOf(PixelLayout layout, const ImageInfo& info) {
  switch (layout) {
    case Indexed: return info.bitsPerComponent;
    case Deep: return kDeepBits;
    case TwoTone: return 1;
    default: return kByteBits;
  }
}

}  // namespace

WriterType writerTypeOf(int64_t bitsPerPixel) {
  for (const TypeRow& row : kTypes) {
    if (row.bitsPerPixel == bitsPerPixel) return row.type;
  }
  return WriterType::Rgb;
}

// FirstOffered matches no row and so reports 24.
int64_t bitsPerPixelOf(WriterType type) {
  for (const TypeRow& row : kTypes) {
    if (row.type == type) return row.bitsPerPixel;
  }
  return 24;
}

// Tries the requested type's own layout first, then one fallback: Rgba for Deep, Rgb for the
// others. A Palette request on a source offering only Rgb thus gives Rgb. If the fallback is not
// offered either, the call fails and the earlier choice stands.
ZunResult PngEncoder::ChoosePixelType(std::span<const PixelLayout> offered, PixelLayout& chosen) {
  if (offered.empty()) return kErrBadParam;
  const auto has = [&](PixelLayout layout) { return std::ranges::find(offered, layout) != offered.end(); };
  if (type_ == WriterType::FirstOffered) {
    chosen = offered.front();
  } else if (type_ == WriterType::Palette && (has(Indexed) || has(IndexedWithAlpha))) {
    chosen = *std::ranges::find_if(offered, [](PixelLayout l) { return l == Indexed || l == IndexedWithAlpha; });
  } else if (const auto* row = std::ranges::find(kTypes, type_, &TypeRow::type);
             type_ != WriterType::Palette && has(row->takes)) {
    chosen = row->takes;
  } else if (const PixelLayout fallback = type_ == WriterType::Deep ? Rgba : Rgb; has(fallback)) {
    chosen = fallback;
  } else {
    return kErrBadParam;
  }
  chosen_ = chosen;
  chose_ = true;
  return kOk;
}

ZunResult PngEncoder::BeginImage(const ImageInfo& info) {
  if (!chose_ || info.layout != chosen_ || info.width <= 0 || info.height <= 0) return kErrBadParam;
  const int depth = depthOf(chosen_, info);
  if (chosen_ == Indexed && depth != 1 && depth != 2 && depth != 4 && depth != kByteBits) return kErrBadParam;
  const int channels = channelsOf(colorTypeOf(chosen_, info.components));
  const int64_t rowBits = int64_t{info.width} * channels * depth;
  // Rounds up to whole bytes: 10 pixels at 1 bit need 2 bytes. The size check below divides
  // instead of multiplying, so that a huge height cannot overflow it.
  rowBytes_ = static_cast<size_t>((rowBits + kByteBits - 1) / kByteBits);
  if (rowBytes_ > static_cast<size_t>(kMaxPixmapBytes) / static_cast<size_t>(info.height)) return kErrOutOfMemory;
  info_ = info;
  pairAlphas_.fill(0xFF);
  pairs_ = false;
  // Zero-filled, so a row that comes short or not at all has defined content.
  rows_.assign(rowBytes_ * static_cast<size_t>(info.height), 0);
  return kOk;
}

ZunResult PngEncoder::WriteRow(int32_t row, ByteSpan pixels) {
  if (rows_.empty() || row < 0 || row >= info_.height) return kErrBadParam;
  uint8_t* out = rows_.data() + static_cast<size_t>(row) * rowBytes_;
  const auto width = static_cast<size_t>(info_.width);
  const auto step = static_cast<size_t>(std::max(info_.components, 1));
  switch (chosen_) {
    case Cmyk:
      for (size_t x = 0; x < width && (x + 1) * 4 <= pixels.size(); ++x) {
        const uint8_t* p = &pixels[4 * x];
        // Ink and black are subtracted from white and clamped: 55 with black 100 gives 100, while
        // 100 with black 200 would be -45 and gives 0.
        for (size_t c = 0; c < 3; ++c) out[3 * x + c] = static_cast<uint8_t>(std::max(0, 255 - p[c] - p[3]));
      }
      break;
    case Rgb16:
      for (size_t i = 0; i < std::min(pixels.size(), 3 * width); ++i) {
        const auto v = static_cast<uint8_t>(pixels[i] & 0x1F);
        // Widens 5 bits to 8 by repeating the top bits, so that the full range is reached: 31
        // becomes 255 and 16 becomes 132. The sBIT chunk in EndImage records that only 5 bits are
        // significant.
        out[i] = static_cast<uint8_t>(v << 3 | v >> 2);
      }
      break;
    case IndexedWithAlpha:
      for (size_t x = 0; x < width && x * 2 + 1 < pixels.size(); ++x) {
        out[x] = pixels[2 * x];
        // PNG holds one alpha per palette entry, not per pixel, so the lowest alpha seen with an
        // index wins: 255 and then 128 for the same index leaves 128.
        pairAlphas_[pixels[2 * x]] = std::min(pairAlphas_[pixels[2 * x]], pixels[2 * x + 1]);
        pairs_ = true;
      }
      break;
    case Rgb:
    case Rgba: {
      const size_t channels = chosen_ == Rgba ? 4 : 3;
      for (size_t x = 0; x < width && (x + 1) * step <= pixels.size(); ++x) {
        // A source pixel may be wider than the stored one: with four components and Rgb chosen,
        // the fourth is skipped.
        std::copy_n(&pixels[x * step], std::min(channels, step), &out[x * channels]);
      }
      break;
    }
    default: std::copy_n(pixels.begin(), std::min(pixels.size(), rowBytes_), out); break;
  }
  return kOk;
}

ZunResult PngEncoder::EndImage() {
  if (rows_.empty()) return kErrBadParam;
  WriteContext png(*output_);
  if (!png.ready()) return kErrOutOfMemory;
  const int colorType = colorTypeOf(chosen_, info_.components);
  const int depth = depthOf(chosen_, info_);
  std::array<png_color, kMostColors> palette{};
  std::array<png_byte, kMostColors> alphas{};
  // A palette has no more entries than its pixels can name: a table beyond that is cut.
  const size_t colors = std::min({info_.colors.size(), kMostColors, size_t{1} << std::min(depth, kByteBits)});
  for (size_t i = 0; i < colors; ++i) {
    palette[i] = {high(info_.colors[i].red), high(info_.colors[i].green), high(info_.colors[i].blue)};
  }
  // Each entry as transparent as the pixels that use it, or only the transparent entry; the rest are opaque.
  alphas = pairAlphas_;
  if (!pairs_ && info_.transparentIndex >= 0 && static_cast<size_t>(info_.transparentIndex) < colors)
    alphas[static_cast<size_t>(info_.transparentIndex)] = 0;
  int alphaCount = 0;
  // The tRNS chunk covers entries from 0 up to the last one that is not opaque, and those after it
  // count as opaque. If only entry 5 is transparent, alphaCount is 6.
  for (size_t i = 0; i < colors; ++i) {
    if (alphas[i] != 0xFF) alphaCount = static_cast<int>(i) + 1;
  }
  const bool transparent = chosen_ == IndexedWithAlpha && alphaCount > 0;
  // Built outside the step given to attempt, because a long jump out of the step would skip the
  // vector's destructor.
  std::vector<png_bytep> rows(static_cast<size_t>(info_.height));
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = rows_.data() + y * rowBytes_;

  const bool written = png.attempt([&] {
    png_set_IHDR(png.png(), png.info(), static_cast<png_uint_32>(info_.width), static_cast<png_uint_32>(info_.height),
                 depth, colorType, interlaced_ ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
      // A palette image needs at least one entry, so an empty colour table is written as a single
      // black one.
      png_set_PLTE(png.png(), png.info(), palette.data(), static_cast<int>(std::max<size_t>(colors, 1)));
      if (transparent) png_set_tRNS(png.png(), png.info(), alphas.data(), alphaCount, nullptr);
    }
    if (chosen_ == Rgb16) {
      png_color_8 significant{kFiveBits, kFiveBits, kFiveBits, 0, 0};
      png_set_sBIT(png.png(), png.info(), &significant);
    }
    if (info_.horizontalDpi != ImageInfo::kDefaultDpi || info_.verticalDpi != ImageInfo::kDefaultDpi) {
      png_set_pHYs(png.png(), png.info(), pixelsPerMetre(info_.horizontalDpi), pixelsPerMetre(info_.verticalDpi),
                   PNG_RESOLUTION_METER);
    }
    png_set_rows(png.png(), png.info(), rows.data());
    // A two-tone pixel is set where it is black, a grey one where it is white.
    png_write_png(png.png(), png.info(), chosen_ == TwoTone ? PNG_TRANSFORM_INVERT_MONO : PNG_TRANSFORM_IDENTITY,
                  nullptr);
  });
  // Ends the image whether or not the write succeeded: another EndImage is refused until
  // BeginImage runs again.
  rows_.clear();
  return written ? kOk : kErrOutOfMemory;
}

}  // namespace ruvi::png
