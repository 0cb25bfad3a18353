/*
 * Decodes a PNG held in memory with libpng and hands its rows to a pixel receptor. readRaw copies
 * what the header chunks say into plain fields, and headerOf turns them into a list of pixel
 * layouts, the preferred one first. The receptor chooses from that list, setTransforms makes
 * libpng deliver the choice, and the image is decoded whole before the first row is passed on.
 * Parsing runs inside attempt on one ReadContext, and its failure becomes kErrUnknownFormat;
 * readHeader stops after the header.
 */
#include "modules/png/png_decoder.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "graphics/pixmap/pixmap.h"
#include "modules/png/png_session.h"

namespace ruvi::png {
namespace {

using enum PixelLayout;

constexpr std::array<uint8_t, kSignatureSize> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr int kFullDepth = 8;
constexpr int kDeepDepth = 16;
constexpr int kFiveBits = 5;
constexpr size_t kTableSize = 256;
constexpr uint16_t kWhite = 0xFFFF;

// Multiplying by 257 repeats the byte, so 0x80 becomes 0x8080 and 0xFF becomes exactly 0xFFFF.
uint16_t wide(uint8_t value) { return static_cast<uint16_t>(value * 257); }

// Feeds libpng from a span that it does not copy, so the file's bytes must outlive it. libpng
// keeps its address for the callbacks, so it must also stay where it was built. Creation may fail
// part way, which is why callers ask ready() first.
class ReadContext : public PngSession {
 public:
  explicit ReadContext(ByteSpan file) : file_(file) {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &ReadContext::onError, &ReadContext::onWarning);
    if (png_) info_ = png_create_info_struct(png_);
    if (info_) png_set_read_fn(png_, this, &ReadContext::readBytes);
  }
  ~ReadContext() { png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr); }

 private:
  static void readBytes(png_structp png, png_bytep out, size_t length) {
    auto* self = static_cast<ReadContext*>(png_get_io_ptr(png));
    // at_ never passes the file's size, so the subtraction cannot wrap. At 90 of 100 bytes, a
    // request for 20 exceeds the 10 left; png_error does not return, so the copy below is not
    // reached.
    if (length > self->file_.size() - self->at_) png_error(png, "truncated");
    std::memcpy(out, self->file_.data() + self->at_, length);
    self->at_ += length;
  }

  ByteSpan file_;
  size_t at_ = 0;
};

// The initial values stand for chunks that the file lacks, since the libpng getters leave their
// outputs alone then.
struct RawHeader {
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colorType = 0, interlace = 0;
  png_uint_32 xPerMetre = 0, yPerMetre = 0;
  // Matches no unit of libpng, so without a pHYs chunk dpiOf gives the default.
  int unit = -1;
  bool hasTransparency = false;
  int redBits = 0;
  std::array<png_color, kTableSize> palette{};
  int paletteSize = 0;
  std::array<png_byte, kTableSize> alphas{};
  // May be smaller than paletteSize; the palette entries beyond it are opaque.
  int alphaCount = 0;
};

// Must run inside attempt, because libpng reports a bad file by leaving through its error handler.
void readRaw(ReadContext& png, RawHeader& raw) {
  png_read_info(png.png(), png.info());
  png_get_IHDR(png.png(), png.info(), &raw.width, &raw.height, &raw.bitDepth, &raw.colorType, &raw.interlace, nullptr,
               nullptr);
  png_get_pHYs(png.png(), png.info(), &raw.xPerMetre, &raw.yPerMetre, &raw.unit);
  raw.hasTransparency = png_get_valid(png.png(), png.info(), PNG_INFO_tRNS) != 0;
  png_color_8p significant = nullptr;
  if (png_get_sBIT(png.png(), png.info(), &significant) && significant) raw.redBits = significant->red;
  png_colorp palette = nullptr;
  if (png_get_PLTE(png.png(), png.info(), &palette, &raw.paletteSize) && palette) {
    raw.paletteSize = std::clamp(raw.paletteSize, 0, static_cast<int>(kTableSize));
    std::copy_n(palette, raw.paletteSize, raw.palette.begin());
  }
  png_bytep alphas = nullptr;
  // For grey and RGB files tRNS names one clear colour instead of a table, so there
  // hasTransparency alone records it.
  if (raw.colorType == PNG_COLOR_TYPE_PALETTE &&
      png_get_tRNS(png.png(), png.info(), &alphas, &raw.alphaCount, nullptr) && alphas) {
    raw.alphaCount = std::clamp(raw.alphaCount, 0, static_cast<int>(kTableSize));
    std::copy_n(alphas, raw.alphaCount, raw.alphas.begin());
  }
}

int32_t dpiOf(png_uint_32 perMetre, int unit) {
  if (unit != PNG_RESOLUTION_METER || perMetre == 0) return ImageInfo::kDefaultDpi;
  // The cap keeps the rounded number within int32_t.
  return static_cast<int32_t>(std::lround(std::min(perMetre * kInchesPerMetre, 1e9)));
}

// Spreads the levels evenly from black to white: depth 2 gives 0, 21845, 43690 and 65535, and the
// entries past those stay white. Depth 16 gets 256 levels, as setTransforms cuts its samples to 8
// bits for indices.
std::vector<ReceptorColor> greyTable(int depth) {
  const size_t levels = depth >= kFullDepth ? kTableSize : size_t{1} << depth;
  std::vector<ReceptorColor> table(kTableSize, {kWhite, kWhite, kWhite});
  for (size_t i = 0; i < levels; ++i) {
    const auto level = static_cast<uint16_t>(i * kWhite / (levels - 1));
    table[i] = {level, level, level};
  }
  return table;
}

// The order of header.offered matters: the first layout is the default put to the receptor, the
// fallback for a choice outside the list, and what setTransforms takes as the file's own.
PngHeader headerOf(const RawHeader& raw) {
  PngHeader header;
  header.colorType = raw.colorType;
  header.bitDepth = raw.bitDepth;
  header.interlaced = raw.interlace != PNG_INTERLACE_NONE;
  header.hasTransparency = raw.hasTransparency;
  ImageInfo& info = header.info;
  // libpng refuses sizes above 2^31 - 1, so the casts keep the value.
  info.width = static_cast<int32_t>(raw.width);
  info.height = static_cast<int32_t>(raw.height);
  info.horizontalDpi = dpiOf(raw.xPerMetre, raw.unit);
  info.verticalDpi = dpiOf(raw.yPerMetre, raw.unit);
  info.bitsPerComponent = raw.bitDepth;
  switch (raw.colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      header.offered = raw.bitDepth == 1 ? std::vector{TwoTone, Indexed, Rgb} : std::vector{Indexed, Rgb};
      // One-bit grey gets no table here; colorsFor builds one if indices are chosen.
      if (raw.bitDepth != 1) info.colors = greyTable(raw.bitDepth);
      // Grey with an alpha channel or a clear level is offered with its alpha first, which indices would lose.
      if (raw.colorType == PNG_COLOR_TYPE_GRAY_ALPHA || raw.hasTransparency)
        header.offered.insert(header.offered.begin(), Rgba);
      break;
    case PNG_COLOR_TYPE_RGB:
      if (raw.bitDepth == kDeepDepth) {
        header.offered = {Deep, Rgb};
      } else if (raw.redBits == kFiveBits) {
        header.offered = {Rgb16, Rgb};
        info.bitsPerComponent = kFiveBits;
      } else {
        header.offered = {Rgb};
      }
      // A clear colour is kept as alpha, offered before any layout without it but after the one of every bit.
      if (raw.hasTransparency)
        header.offered.insert(header.offered.begin() + (raw.bitDepth == kDeepDepth ? 1 : 0), Rgba);
      break;
    case PNG_COLOR_TYPE_PALETTE:
      header.offered =
          raw.hasTransparency ? std::vector{IndexedWithAlpha, Rgba, Indexed, Rgb} : std::vector{Indexed, Rgb};
      for (int i = 0; i < raw.paletteSize; ++i) {
        const png_color& c = raw.palette[static_cast<size_t>(i)];
        info.colors.push_back({wide(c.red), wide(c.green), wide(c.blue)});
      }
      break;
    default: header.offered = raw.bitDepth == kDeepDepth ? std::vector{Deep, Rgba, Rgb} : std::vector{Rgba, Rgb}; break;
  }
  return header;
}

// The reductions that take the file's own first layout to the one chosen.
void setTransforms(ReadContext& png, const RawHeader& raw, PixelLayout first, PixelLayout chosen) {
  // These requests must come before png_read_update_info, which settles the size and form of the
  // rows.
  png_structp p = png.png();
  const bool grey = raw.colorType == PNG_COLOR_TYPE_GRAY || raw.colorType == PNG_COLOR_TYPE_GRAY_ALPHA;
  const bool palette = raw.colorType == PNG_COLOR_TYPE_PALETTE;
  const auto flatten = [&] {
    png_color_16p background = nullptr;
    if (png_get_bKGD(p, png.info(), &background) && background) {
      // The file's background is written in the file's own sample format, so libpng is told to
      // expand it with the pixels.
      png_set_background(p, background, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
    } else {
      png_color_16 white{0, 255, 255, 255, 255};
      png_set_background(p, &white, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
    }
  };
  if (grey && raw.colorType == PNG_COLOR_TYPE_GRAY_ALPHA && chosen != Rgba) png_set_strip_alpha(p);
  switch (chosen) {
    case Rgb:
      if (palette) png_set_palette_to_rgb(p);
      if (grey) {
        png_set_expand_gray_1_2_4_to_8(p);
        png_set_gray_to_rgb(p);
      }
      if (first == Rgba || first == Deep || (first == IndexedWithAlpha && raw.hasTransparency)) {
        if (first == IndexedWithAlpha) png_set_tRNS_to_alpha(p);
        flatten();
      }
      break;
    case Rgba:
      if (palette) png_set_palette_to_rgb(p);
      if (grey) {
        png_set_expand_gray_1_2_4_to_8(p);
        png_set_gray_to_rgb(p);
      }
      if (raw.hasTransparency) png_set_tRNS_to_alpha(p);
      break;
    case Indexed:
      // Packing gives each index a byte of its own. Grey of 2 or 4 bits is left packed, and the
      // depth that decodeInto reads back afterwards says so.
      if ((grey && raw.bitDepth == 1) || palette) png_set_packing(p);
      break;
    case TwoTone:
      png_set_invert_mono(p);  // a two-tone pixel is set where it is black
      break;
    // The pairing loop in decodeInto relies on one byte per index, which makes rowBytes equal to
    // the width.
    case IndexedWithAlpha: png_set_packing(p); break;
    case Rgb16:
      // Moves each sample down to its significant bits: with 5 of them, 0xFF becomes 31, still in
      // a byte of its own.
      if (png_color_8p significant = nullptr; png_get_sBIT(p, png.info(), &significant) && significant)
        png_set_shift(p, significant);
      break;
    // Deep asks for nothing, so its samples keep the byte order of PNG, high byte first.
    default: break;
  }
  if (raw.bitDepth == kDeepDepth && chosen != Deep) png_set_strip_16(p);
}

// A layout that the file does not offer changes nothing; the receptor then gets what the file holds.
std::vector<ReceptorColor> colorsFor(const PngHeader& header, PixelLayout chosen) {
  if (chosen == TwoTone) return {};
  // TwoTone is offered just for one-bit grey, where index 0 is black and index 1 is white.
  if (chosen == Indexed && std::ranges::find(header.offered, TwoTone) != header.offered.end()) {
    std::vector<ReceptorColor> table(kTableSize, {kWhite, kWhite, kWhite});
    table[0] = {0, 0, 0};
    return table;
  }
  return chosen == Indexed || chosen == IndexedWithAlpha ? header.info.colors : std::vector<ReceptorColor>{};
}

}  // namespace

bool hasSignature(ByteSpan bytes) {
  // The length is tested first, so a shorter input is refused without reading past its end.
  return bytes.size() >= kSignatureSize && std::equal(kSignature.begin(), kSignature.end(), bytes.begin());
}

ZunResult readHeader(ByteSpan file, PngHeader& header) {
  if (!hasSignature(file)) return kErrUnknownFormat;
  ReadContext png(file);
  RawHeader raw;
  if (!png.ready()) return kErrOutOfMemory;
  if (!png.attempt([&] { readRaw(png, raw); })) return kErrUnknownFormat;
  // Assigned after the parsing has succeeded; on failure the caller's header is unchanged.
  header = headerOf(raw);
  return kOk;
}

ZunResult decodeInto(ByteSpan file, IZunReceptorPixels& receptor) {
  if (!hasSignature(file)) return kErrUnknownFormat;
  ReadContext png(file);
  if (!png.ready()) return kErrOutOfMemory;
  RawHeader raw;
  if (!png.attempt([&] { readRaw(png, raw); })) return kErrUnknownFormat;
  PngHeader header = headerOf(raw);

  PixelLayout chosen = header.offered.front();
  if (const ZunResult result = receptor.ChoosePixelType(header.offered, chosen); failed(result)) return result;
  // A receptor may answer with a layout outside the list; the first one offered is then used.
  if (std::ranges::find(header.offered, chosen) == header.offered.end()) chosen = header.offered.front();

  size_t rowBytes = 0;
  int channels = 0, depth = 0;
  if (!png.attempt([&] {
        setTransforms(png, raw, header.offered.front(), chosen);
        (void)png_set_interlace_handling(png.png());
        png_read_update_info(png.png(), png.info());
        // Read after the update because the transforms change them: 100 pixels of 4-bit indices
        // take 50 bytes a row in the file and 300 as Rgb.
        rowBytes = png_get_rowbytes(png.png(), png.info());
        channels = png_get_channels(png.png(), png.info());
        depth = png_get_bit_depth(png.png(), png.info());
      }))
    return kErrUnknownFormat;
  // The division avoids an overflowing product, and the test for a height of 0 before it guards
  // the division.
  if (rowBytes == 0 || raw.height == 0 || rowBytes > static_cast<size_t>(kMaxPixmapBytes) / raw.height)
    return kErrOutOfMemory;

  // An interlaced file completes its rows over several passes, so the whole image is needed before
  // a row can be handed on. A file that breaks off in the middle also fails before BeginImage.
  std::vector<uint8_t> pixels(rowBytes * raw.height);
  std::vector<png_bytep> rows(raw.height);
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = pixels.data() + y * rowBytes;
  if (!png.attempt([&] {
        png_read_image(png.png(), rows.data());
        // Reads on to the end of the file, so damage after the pixels is reported as well.
        png_read_end(png.png(), nullptr);
      }))
    return kErrUnknownFormat;

  ImageInfo& info = header.info;
  info.layout = chosen;
  info.components = channels;
  // Shifted 5-bit samples still occupy whole bytes, so libpng's depth would not tell that 5 bits
  // count.
  info.bitsPerComponent = chosen == Rgb16 ? kFiveBits : depth;
  info.rowBytes = static_cast<int64_t>(rowBytes);
  info.colors = colorsFor(header, chosen);

  // Layout 3 carries each index with its alpha.
  std::vector<uint8_t> paired;
  if (chosen == IndexedWithAlpha) {
    info.rowBytes = 2 * static_cast<int64_t>(rowBytes);
    paired.resize(2 * rowBytes);
  }
  if (const ZunResult result = receptor.BeginImage(info); failed(result)) return result;
  for (png_uint_32 y = 0; y < raw.height; ++y) {
    ByteSpan row(rows[y], rowBytes);
    if (chosen == IndexedWithAlpha) {
      for (size_t x = 0; x < rowBytes; ++x) {
        paired[2 * x] = row[x];
        // With 3 alphas, index 2 takes the third one and index 5 becomes opaque.
        paired[2 * x + 1] = static_cast<int>(row[x]) < raw.alphaCount ? raw.alphas[row[x]] : 0xFF;
      }
      row = paired;
    }
    const ZunResult result = receptor.WriteRow(static_cast<int32_t>(y), row);
    // The receptor can stop early with this result, and the image still ends normally through
    // EndImage. Other failures return without that call.
    if (result == kErrEndOfStream) break;
    if (failed(result)) return result;
  }
  return receptor.EndImage();
}

}  // namespace ruvi::png
