#include "graphics/codecs/dib.h"

#include <algorithm>
#include <bit>

#include "graphics/color/builtin_palettes.h"
#include "platform/base/byte_writer.h"
#include "platform/drawing/pixel_formats.h"

namespace ruvi {
namespace {

constexpr uint16_t kFileSignature = 0x4D42;  // "BM"
constexpr uint16_t kLegacySignature = 0;
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kLongHeaderSize = 60;
// The 40-byte header followed by the channel masks, then alpha's, a colour space and more; paint programs write these.
constexpr uint32_t kMaskedHeaderSizes[] = {52, 56, 108, 124};
constexpr uint32_t kAlphaMaskedHeaderSize = 56;
constexpr int kLargestSide = 65535;
constexpr uint32_t kMostPlanes = 4;
constexpr uint32_t kPixelsPerMetre = 2834;  // 72 an inch.

enum class Compression : uint32_t { None = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };

// Where each channel lies in a 16- or 32-bit pixel.
struct ChannelMasks {
  uint32_t red = 0;
  uint32_t green = 0;
  uint32_t blue = 0;
  uint32_t alpha = 0;
  bool operator==(const ChannelMasks&) const = default;
};
constexpr ChannelMasks kOwnMasks15 = {0x7C00, 0x03E0, 0x001F, 0};

// What follows a count of 0 in run-length data; any larger value is a number of literal pixels.
enum Escape : uint8_t { kEndOfLine = 0, kEndOfBitmap = 1, kDelta = 2 };
constexpr size_t kShortestLiteral = 3;
constexpr size_t kLongestItem = 255;

struct DibHeader {
  int32_t width = 0;
  int32_t height = 0;
  uint32_t depth = 0;
  Compression compression = Compression::None;
  uint32_t paletteCount = 0;
  size_t paletteEntrySize = 4;
  uint32_t bitsOffset = 0;  // From the file's start; 0 when the bits simply follow.
  bool topDown = false;
  ChannelMasks masks;  // With bit-field compression only.
};

// A channel's bits must lie together.
bool isChannelMask(uint32_t mask) {
  const uint32_t bits = mask >> std::countr_zero(mask | 0x80000000u);
  return (bits & (bits + 1)) == 0;
}

bool takesMasks(const DibHeader& header) {
  if (header.depth != 16 && header.depth != 32) return false;
  const ChannelMasks& m = header.masks;
  return isChannelMask(m.red) && isChannelMask(m.green) && isChannelMask(m.blue) && isChannelMask(m.alpha) &&
         (m.red & m.green) == 0 && ((m.red | m.green) & m.blue) == 0 && ((m.red | m.green | m.blue) & m.alpha) == 0;
}

DibHeader readLegacyHeader(ByteReader& in) {
  DibHeader header;
  header.width = in.i16();
  header.height = in.i16();
  in.skip(2);
  header.depth = in.u8();
  header.depth *= in.u8();
  return header;
}

std::optional<DibHeader> readInfoHeader(ByteReader& in, uint32_t size) {
  const bool isMasked = std::ranges::count(kMaskedHeaderSizes, size) == 1;
  if (size != kCoreHeaderSize && size != kInfoHeaderSize && size != kLongHeaderSize && !isMasked) return std::nullopt;
  const bool hasWideSides = size == kInfoHeaderSize || isMasked;
  const auto readSide = [&]() -> int32_t {
    if (hasWideSides) return in.i32();
    return size == kCoreHeaderSize ? in.i16() : in.u16();
  };
  DibHeader header;
  header.width = readSide();
  header.height = readSide();
  // A negative height says that the rows run from the top.
  if (hasWideSides && header.height < 0 && header.height >= -kLargestSide) {
    header.topDown = true;
    header.height = -header.height;
  }
  const uint32_t planes = in.u16();
  const uint32_t bits = in.u16();
  header.depth = hasWideSides ? bits : bits * planes;
  if (size == kCoreHeaderSize) {
    header.paletteEntrySize = 3;
  } else {
    header.compression = static_cast<Compression>(in.u32());
    in.skip(12);  // The image size and the resolution.
    header.paletteCount = in.u32();
    in.skip(size == kLongHeaderSize ? 28 : 4);
  }
  // The masks follow the 40-byte header, and lie inside the longer ones, which from 56 bytes on also give alpha's.
  if (isMasked) {
    const bool givesAlpha = size >= kAlphaMaskedHeaderSize;
    header.masks = {in.u32(), in.u32(), in.u32(), givesAlpha ? in.u32() : 0};
    in.skip(size - kInfoHeaderSize - (givesAlpha ? 16 : 12));
  } else if (size == kInfoHeaderSize && header.compression == Compression::BitFields) {
    header.masks = {in.u32(), in.u32(), in.u32(), 0};
  }
  if (std::max(header.width, header.height) > kLargestSide || planes > kMostPlanes) return std::nullopt;
  if (header.paletteCount == 0 && header.depth <= kMaxIndexedDepth) header.paletteCount = 1u << header.depth;
  // Other headers carry no masks to read the pixels by.
  if (header.compression == Compression::BitFields) {
    return (size == kInfoHeaderSize || isMasked) && takesMasks(header) ? std::optional(header) : std::nullopt;
  }
  return header.compression <= Compression::Rle4 ? std::optional(header) : std::nullopt;
}

std::optional<DibHeader> readHeader(ByteReader& in) {
  const uint16_t signature = in.u16();
  if (signature == kLegacySignature) return readLegacyHeader(in);
  // Without a file header the stream opens with the info header's size, 40 or a longer one that carries masks.
  if (signature == kInfoHeaderSize || std::ranges::count(kMaskedHeaderSizes, signature) == 1) {
    return in.u16() == 0 ? readInfoHeader(in, signature) : std::nullopt;
  }
  if (signature != kFileSignature) return std::nullopt;
  in.skip(8);
  const uint32_t bitsOffset = in.u32();
  std::optional<DibHeader> header = readInfoHeader(in, in.u32());
  if (header) header->bitsOffset = bitsOffset;
  return header;
}

// In the file's order. Missing entries repeat the last one, and surplus ones are skipped.
Ref<ColorTable> readPalette(ByteReader& in, const DibHeader& header) {
  const ByteSpan entries = in.bytes(header.paletteCount * header.paletteEntrySize);
  if (entries.empty()) return {};
  std::vector<ColorSpec> colors(header.depth <= kMaxIndexedDepth ? 1u << header.depth : kMaxColorCount);
  for (size_t i = 0; i < colors.size(); ++i) {
    const ByteSpan entry = entries.subspan(std::min<size_t>(i, header.paletteCount - 1) * header.paletteEntrySize);
    colors[i] = ColorSpec::fromRgb(entry[2], entry[1], entry[0]);
  }
  Ref<ColorTable> table = clr_NewColorTable(static_cast<int>(colors.size()));
  clr_SetColors(*table, 0, colors);
  return table;
}

size_t fileRowBytes(int width, uint32_t depth) { return (static_cast<size_t>(width) * depth + 31) / 32 * 4; }

bool readPlainRows(ByteReader& in, const Pixmap& pixmap, bool topDown) {
  for (int i = 0; i < pixmap.height; ++i) {
    std::ranges::copy(in.bytes(pixmap.rowBytes), pixmap.row(topDown ? i : pixmap.height - 1 - i));
  }
  return in.ok();
}

// A channel as 8 bits: wider ones keep their top bits, narrower ones repeat theirs below, so that full stays full.
uint32_t channelOf(uint32_t pixel, uint32_t mask) {
  if (mask == 0) return 0;
  const int width = std::popcount(mask);
  const uint32_t value = (pixel & mask) >> std::countr_zero(mask);
  if (width >= 8) return value >> (width - 8);
  uint32_t wide = 0;
  for (int filled = 0; filled < 8; filled += width) wide |= value << (8 - width) >> filled;
  return wide & 0xFF;
}

// Five bits a channel and no alpha is what a 16-bit pixmap holds; any more of the file's bits need 32.
bool fitsIn15(const ChannelMasks& masks) {
  return masks.alpha == 0 && std::popcount(masks.red) <= 5 && std::popcount(masks.green) <= 5 &&
         std::popcount(masks.blue) <= 5;
}

// Bit-field pixels become a pixmap's own: 5 bits a channel in 16 when they fit, else 32 with alpha on top, opaque
// when the file gives none.
Ref<Pixmap> convertMaskedPixels(const Ref<Pixmap>& file, const ChannelMasks& masks) {
  const bool stays16 = file->depth == 16 && fitsIn15(masks);
  if (stays16 && masks == kOwnMasks15) return file;
  const Ref<Pixmap> pixmap =
      stays16 || file->depth == 32 ? file : pix_NewPixmap(kFormatRgb32, {}, file->width, file->height);
  if (!pixmap) return {};
  for (int y = 0; y < pixmap->height; ++y) {
    const uint8_t* from = file->row(y);
    uint8_t* to = pixmap->row(y);
    for (int x = 0; x < pixmap->width; ++x) {
      const uint32_t pixel = loadRawPixel(from, x, file->depth);
      const uint32_t color =
          packRgb(channelOf(pixel, masks.red), channelOf(pixel, masks.green), channelOf(pixel, masks.blue));
      const uint32_t alpha = masks.alpha == 0 ? 0xFF : channelOf(pixel, masks.alpha);
      storeRawPixel(to, x, pixmap->depth, stays16 ? narrowTo15(color) : alpha << 24 | color);
    }
  }
  return pixmap;
}

// Decodes into units of 8 or 4 bits, whatever the depth. What runs past the end of a row is dropped.
bool readRunLengthRows(ByteReader& in, const Pixmap& pixmap, int unitBits, bool topDown) {
  const int perByte = 8 / unitBits;
  const int rowUnits = pixmap.rowBytes * perByte;
  const int step = topDown ? 1 : -1;
  int x = 0;
  int y = topDown ? 0 : pixmap.height - 1;
  bool endSeen = false;
  const auto put = [&](const uint8_t* units, int i) {
    if (x < rowUnits) storeIndex(pixmap.row(y), x++, unitBits, loadIndex(units, i, unitBits));
  };
  while (y >= 0 && y < pixmap.height) {
    // Writers commonly end the data with the end of the bitmap before its last rows, which then stay blank.
    if (endSeen && in.ok() && in.atEnd()) return true;
    const uint8_t count = in.u8();
    const uint8_t value = in.u8();
    if (!in.ok()) return false;
    if (count > 0) {
      for (int i = 0; i < count; ++i) put(&value, i % perByte);
    } else if (value == kEndOfLine || value == kEndOfBitmap) {
      // The end of the bitmap ends its row; data that follows it is the next row's.
      endSeen = endSeen || value == kEndOfBitmap;
      x = 0;
      y += step;
    } else if (value == kDelta) {
      if (unitBits != 8) return false;
      x = std::min(x + in.u8(), rowUnits);
      y += step * in.u8();
    } else {
      const int literalBytes = (value + perByte - 1) / perByte;
      const ByteSpan literal = in.bytes(literalBytes + literalBytes % 2);
      for (int i = 0; in.ok() && i < value; ++i) put(literal.data(), i);
    }
  }
  return in.ok();
}

Ref<Pixmap> readPixels(ByteReader& in, const DibHeader& header) {
  const bool isPlain = header.compression == Compression::None || header.compression == Compression::BitFields;
  if (isPlain && fileRowBytes(header.width, header.depth) * header.height > in.remaining()) return {};
  Ref<Pixmap> pixmap = pix_NewPixmap({static_cast<int>(header.depth)}, {}, header.width, header.height);
  if (!pixmap) return {};
  const int unitBits = header.compression == Compression::Rle8 ? 8 : 4;
  if (!(isPlain ? readPlainRows(in, *pixmap, header.topDown)
                : readRunLengthRows(in, *pixmap, unitBits, header.topDown))) {
    return {};
  }
  return header.compression == Compression::BitFields ? convertMaskedPixels(pixmap, header.masks) : pixmap;
}

void appendLiteral(Bytes& out, ByteSpan literal) {
  if (literal.size() < kShortestLiteral) {
    for (const uint8_t byte : literal) out.insert(out.end(), {1, byte});
    return;
  }
  out.insert(out.end(), {0, static_cast<uint8_t>(literal.size())});
  out.insert(out.end(), literal.begin(), literal.end());
  if (literal.size() % 2 != 0) out.push_back(0);
}

void appendRunLengthRow(Bytes& out, ByteSpan row) {
  for (size_t length; !row.empty(); row = row.subspan(length)) {
    const ByteSpan reach = row.first(std::min(row.size(), kLongestItem));
    length = static_cast<size_t>(std::ranges::adjacent_find(reach) - reach.begin());
    if (length > 0) {
      appendLiteral(out, row.first(length));
      continue;
    }
    while (length < reach.size() && row[length] == row[0]) ++length;
    out.insert(out.end(), {static_cast<uint8_t>(length), row[0]});
  }
}

Bytes encodeRows(const Pixmap& pixmap, bool invertsIndices, DibOptions options) {
  Bytes out;
  Bytes row(fileRowBytes(pixmap.width, pixmap.depth));
  const std::span used(row.data(), static_cast<size_t>(pixmap.width * pixmap.depth + 7) / 8);
  const uint8_t flip = invertsIndices ? 0xFF : 0;
  for (int i = 0; i < pixmap.height; ++i) {
    const uint8_t* pixels = pixmap.row(options.topDown ? i : pixmap.height - 1 - i);
    for (uint8_t& byte : used) byte = *pixels++ ^ flip;
    if (options.runLength) {
      appendRunLengthRow(out, used);
      out.insert(out.end(), {0, i + 1 < pixmap.height ? kEndOfLine : kEndOfBitmap});
    } else {
      out.insert(out.end(), row.begin(), row.end());
    }
  }
  return out;
}

// The file has no form of two bits a pixel: such an image is written with four, its indexes unchanged and the first
// four colours of its table those of its own.
struct Widened {
  Ref<Pixmap> pixmap;
  Ref<ColorTable> table;
};

Widened widenToFourBits(const Pixmap& pixmap, const ColorTable* table) {
  constexpr int kFrom = 2;
  constexpr int kTo = 4;
  std::vector<ColorSpec> colors(1u << kTo);
  if (table) {
    const int count = std::min<int>(clr_GetColorCount(table), 1 << kFrom);
    if (count > 0 && !clr_GetColors(*table, 0, std::span(colors).first(static_cast<size_t>(count)))) return {};
  } else {
    const std::vector<ColorSpec> system = loadBuiltInPalette(kSystemPalette, kFrom);
    std::copy_n(system.begin(), std::min(system.size(), colors.size()), colors.begin());
  }
  Ref<ColorTable> wide = clr_NewColorTable(1 << kTo);
  if (!wide || !clr_SetColors(*wide, 0, colors)) return {};
  Ref<Pixmap> widened = pix_NewPixmap({kTo}, wide, pixmap.width, pixmap.height);
  if (!widened) return {};
  for (int y = 0; y < pixmap.height; ++y) {
    for (int x = 0; x < pixmap.width; ++x) storeIndex(widened->row(y), x, kTo, loadIndex(pixmap.row(y), x, kFrom));
  }
  return {std::move(widened), std::move(wide)};
}

}  // namespace

// A bitmap of no pixels is refused, since nothing could show or write it.
DecodedImage img_ReadDib(ByteReader& in) {
  in.setOrder(ByteOrder::Little);
  const size_t fileStart = in.position();
  const std::optional<DibHeader> header = readHeader(in);
  if (!header || !in.ok() || header->width <= 0 || header->height <= 0 || !isPixelDepth(int(header->depth))) return {};

  Ref<ColorTable> table = readPalette(in, *header);
  // An offset that points into the headers is one that its writer did not fill in.
  if (const size_t bits = fileStart + header->bitsOffset; bits > in.position()) in.skip(bits - in.position());
  Ref<Pixmap> pixmap = in.ok() ? readPixels(in, *header) : Ref<Pixmap>();
  if (!pixmap) return {};

  if (table && !clr_IsWhiteToBlack(*table)) {
    clr_ReverseEntries(*table);
    pix_InvertIndexes(*pixmap);
  }
  return {std::move(pixmap), {}, std::move(table)};
}

Bytes img_WriteDib(const Pixmap& pixmap, const ColorTable* table, DibOptions options) {
  if (pixmap.depth == 2) {
    const Widened widened = widenToFourBits(pixmap, table);
    return widened.pixmap ? img_WriteDib(*widened.pixmap, widened.table.get(), options) : Bytes{};
  }
  // An indexed image that names no table of its own is in the system palette, which the file then carries.
  Ref<ColorTable> system;
  if (!table && pixmap.isIndexed()) {
    system = clr_NewColorTable(1 << pixmap.depth);
    if (!system || !clr_SetColors(*system, 0, loadBuiltInPalette(kSystemPalette, pixmap.depth))) return {};
    table = system.get();
  }
  const uint32_t paletteCount = pixmap.isIndexed() ? 1u << pixmap.depth : 0;
  const uint32_t bitsOffset = kFileHeaderSize + kInfoHeaderSize + 4 * paletteCount;
  const Bytes rows = encodeRows(pixmap, table && pixmap.isIndexed(), options);
  const auto rowsSize = static_cast<uint32_t>(rows.size());

  ByteWriter out(ByteOrder::Little);
  out.u16(kFileSignature);
  for (const uint32_t field : {bitsOffset + rowsSize, 0u, bitsOffset, kInfoHeaderSize}) out.u32(field);
  out.u32(static_cast<uint32_t>(pixmap.width));
  out.u32(static_cast<uint32_t>(options.topDown ? -pixmap.height : pixmap.height));
  out.u16(1);
  out.u16(static_cast<uint16_t>(pixmap.depth));
  out.u32(static_cast<uint32_t>(options.runLength ? Compression::Rle8 : Compression::None));
  for (const uint32_t field : {options.runLength ? rowsSize : 0u, kPixelsPerMetre, kPixelsPerMetre, 0u, 0u})
    out.u32(field);
  for (uint32_t i = paletteCount; i-- > 0;) out.u32(blt_ColorToPixel32(ColorRecord::fromIndex(uint8_t(i)), table));
  out.bytes(rows);
  return out.take();
}

}  // namespace ruvi
