#include "graphics/codecs/gif.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "graphics/mask/mask.h"

namespace ruvi {
namespace {

constexpr std::string_view kSignature = "GIF";
constexpr uint8_t kExtension = '!';
constexpr uint8_t kImageDescriptor = ',';
constexpr uint8_t kTrailer = ';';
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kGraphicControlSize = 4;

constexpr uint8_t kHasColorTable = 0x80;
constexpr uint8_t kInterlaced = 0x40;
constexpr uint8_t kTableSizeBits = 0x07;
constexpr uint8_t kHasTransparentColor = 0x01;

constexpr int kSmallestLiteralBits = 2;
constexpr int kLargestLiteralBits = 8;
constexpr int kLargestCodeBits = 12;
constexpr uint32_t kCodeCount = 1 << kLargestCodeBits;

struct Pass {
  int firstRow, step;
};
constexpr Pass kSequential[] = {{0, 1}};
constexpr Pass kInterlacePasses[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

// Replaces `table` when the descriptor's flags announce one.
void img_ReadGifColorTable(ByteReader& in, uint8_t flags, Ref<ColorTable>& table) {
  if (!(flags & kHasColorTable)) return;
  const ByteSpan rgb = in.bytes(size_t{3} * (2 << (flags & kTableSizeBits)));
  std::vector<ColorSpec> colors;
  for (size_t i = 0; i < rgb.size(); i += 3) colors.push_back(ColorSpec::fromRgb(rgb[i], rgb[i + 1], rgb[i + 2]));
  table = clr_NewColorTable(kMaxColorCount);
  clr_SetColors(*table, 0, colors);
}

bool img_ReadGifHeader(ByteReader& in, Ref<ColorTable>& table) {
  if (!std::ranges::equal(in.bytes(kSignature.size()), kSignature)) return false;
  in.skip(7);  // The version and the screen's size.
  const uint8_t flags = in.u8();
  in.skip(2);  // The background and the aspect ratio.
  img_ReadGifColorTable(in, flags, table);
  return in.ok();
}

// The contents of the sub-blocks up to the empty one, or as many as there are.
Bytes readSubBlocks(ByteReader& in) {
  Bytes data;
  while (const size_t length = in.remaining() > 0 ? in.u8() : 0) {
    const ByteSpan block = in.bytes(std::min(length, in.remaining()));
    data.insert(data.end(), block.begin(), block.end());
  }
  return data;
}

bool readGraphicControl(ByteReader& in, std::optional<ColorRecord>& transparent) {
  if (in.u8() != kGraphicControlSize) return false;
  const uint8_t flags = in.u8();
  in.skip(2);  // The delay.
  const uint8_t index = in.u8();
  if (flags & kHasTransparentColor) transparent = ColorRecord::fromIndex(index);
  return in.u8() == 0;
}

// Codes lie least significant bit first.
class CodeReader {
 public:
  explicit CodeReader(ByteSpan data) : data_(data) {}

  std::optional<uint32_t> next(int size) {
    for (; held_ < size; held_ += 8) {
      if (position_ == data_.size()) return std::nullopt;
      bits_ |= uint32_t{data_[position_++]} << held_;
    }
    const uint32_t code = bits_ & ((1u << size) - 1);
    bits_ >>= size;
    held_ -= size;
    return code;
  }

 private:
  ByteSpan data_;
  size_t position_ = 0;
  uint32_t bits_ = 0;
  int held_ = 0;
};

// Every string of the code table has been output before, so the table only says where. Empty for a code that has no
// meaning.
std::optional<Bytes> decodeLzw(ByteSpan data, int literalBits, size_t pixelCount) {
  struct String {
    size_t start = 0, length = 0;
  };
  std::vector<String> strings(kCodeCount);
  const uint32_t clearCode = 1u << literalBits;
  const uint32_t endCode = clearCode + 1;
  uint32_t nextCode = endCode + 1;
  int codeBits = literalBits + 1;
  String previous;

  CodeReader codes(data);
  Bytes out;
  while (out.size() < pixelCount) {
    const uint32_t code = codes.next(codeBits).value_or(endCode);
    if (code == endCode) break;
    if (code == clearCode) {
      nextCode = endCode + 1;
      codeBits = literalBits + 1;
      previous = {};
      continue;
    }
    if (previous.length == 0 && code > endCode) return std::nullopt;

    // The previous string and the byte after it, which is the first of this one.
    const String extended{previous.start, previous.length + 1};
    const size_t start = out.size();
    if (code < clearCode) {
      out.push_back(static_cast<uint8_t>(code));
    } else {
      const String string = code < nextCode ? strings[code] : extended;
      out.resize(start + string.length);
      for (size_t i = 0; i < string.length; ++i) out[start + i] = out[string.start + i];
    }
    // A full table stays in use until the encoder clears it.
    if (previous.length > 0 && nextCode < kCodeCount) {
      strings[nextCode++] = extended;
      if (nextCode == 1u << codeBits && codeBits < kLargestCodeBits) ++codeBits;
    }
    previous = {start, out.size() - start};
  }
  return out;
}

// The rows that `pixelCount` pixels reach, in the order that the passes give them.
int rowsReached(int width, int height, size_t pixelCount, std::span<const Pass> passes) {
  int reached = 0;
  for (const Pass& pass : passes) {
    for (int y = pass.firstRow; y < height && pixelCount > 0; y += pass.step) {
      reached = std::max(reached, y + 1);
      pixelCount -= std::min(pixelCount, static_cast<size_t>(width));
    }
  }
  return reached;
}

void placeRows(const Pixmap& pixmap, ByteSpan pixels, std::span<const Pass> passes) {
  const auto width = static_cast<size_t>(pixmap.width);
  for (const Pass& pass : passes) {
    for (int y = pass.firstRow; y < pixmap.height && !pixels.empty(); y += pass.step) {
      const ByteSpan row = pixels.first(std::min(width, pixels.size()));
      std::ranges::copy(row, pixmap.row(y));
      pixels = pixels.subspan(row.size());
    }
  }
}

// The header's size is only a claim: an image whose data ends early ends at the last row that the data reached, so
// that nothing after the decoding costs more than the data holds, and it is cut short.
Ref<Pixmap> img_DecodeGif(ByteReader& in, Ref<ColorTable>& table, bool& cutShort) {
  in.skip(4);  // Its place on the screen.
  const int width = in.u16();
  const int height = in.u16();
  const uint8_t flags = in.u8();
  img_ReadGifColorTable(in, flags, table);
  const int literalBits = in.u8();
  if (!in.ok() || literalBits < kSmallestLiteralBits || literalBits > kLargestLiteralBits) return {};
  if (width == 0 || height == 0) return {};  // An image of no pixels is no image.

  const std::optional<Bytes> pixels = decodeLzw(readSubBlocks(in), literalBits, size_t(width) * size_t(height));
  if (!pixels) return {};
  const std::span<const Pass> passes = flags & kInterlaced ? std::span<const Pass>(kInterlacePasses) : kSequential;
  const int rows = rowsReached(width, height, pixels->size(), passes);
  if (rows == 0) return {};
  cutShort = pixels->size() < size_t(width) * size_t(height);
  Ref<Pixmap> pixmap = pix_NewPixmap({8}, {}, width, rows);
  if (!pixmap) return {};
  placeRows(*pixmap, *pixels, passes);
  return pixmap;
}

}  // namespace

DecodedImage img_ReadGif(ByteReader& in) {
  in.setOrder(ByteOrder::Little);
  DecodedImage image;
  if (!img_ReadGifHeader(in, image.colorTable)) return {};

  std::optional<ColorRecord> transparent;
  for (uint8_t introducer = in.u8(); introducer != kImageDescriptor; introducer = in.u8()) {
    if (!in.ok() || introducer == kTrailer) return {};
    if (introducer != kExtension || in.u8() != kGraphicControlLabel) {
      readSubBlocks(in);
    } else if (!readGraphicControl(in, transparent)) {
      return {};
    }
  }

  image.pixmap = img_DecodeGif(in, image.colorTable, image.cutShort);
  if (!image.pixmap) return {};
  if (transparent) image.mask = pix_NewMaskFromPort(GfxPort(image.pixmap), MaskKind::Keyed, transparent);
  return image;
}

}  // namespace ruvi
