// A packed item is a signed header byte h and its data: h + 1 literal bytes, or for a negative h one byte to repeat
// 1 - h times.
#include "graphics/codecs/bitd.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "platform/base/error_word.h"

namespace ruvi {
namespace {

constexpr size_t kLongestWrittenItem = 127;
constexpr size_t kShortestRepeat = 3;
// Two bytes give at most 129.
constexpr int64_t kMaxExpansion = 65;

using Row = std::span<uint8_t>;

int64_t storedRowBytes(int width, int depth) { return (int64_t{width} * depth + 15) / 16 * 2; }

Row storedRow(const Pixmap& pixmap, int y) {
  return {pixmap.row(y), static_cast<size_t>(storedRowBytes(pixmap.width, pixmap.depth))};
}

// Between the stored and the native order. 24-bit pixels are stored as they lie in memory.
void swapPixelBytes(Row row, int depth) {
  if (depth != 16 && depth != 32) return;
  for (auto pixel = row.begin(); pixel != row.end(); pixel += depth / 8) std::reverse(pixel, pixel + depth / 8);
}

bool bitd_ReadBytes(ByteReader& in, Row out) {
  std::ranges::copy(in.bytes(out.size()), out.begin());
  return in.ok();
}

// Without kWrite only walks the items, as far as they would fill `size` bytes.
template <bool kWrite>
bool unpack(ByteReader& in, uint8_t* out, size_t size) {
  while (size > 0 && in.ok()) {
    const auto header = in.i8();
    const size_t length = header >= 0 ? header + 1 : 1 - header;
    const size_t kept = std::min(length, size);
    if (header >= 0) {
      const ByteSpan literal = in.bytes(kept);
      if constexpr (kWrite) std::ranges::copy(literal, out);
      in.skip(std::min(length - kept, in.remaining()));
    } else {
      const uint8_t value = in.u8();
      if constexpr (kWrite) std::fill_n(out, kept, value);
    }
    if constexpr (kWrite) out += kept;
    size -= kept;
  }
  return in.ok();
}

bool bitd_Unpack(ByteReader& in, Row out) { return unpack<true>(in, out.data(), out.size()); }

// Plane b holds byte b of every pixel, the most significant first. A whole pixel a turn, with the planes' starts
// held apart, makes the loop one the compiler can vectorise.
template <size_t... kByte>
void interleave(uint8_t* row, const uint8_t* planes, int width, std::index_sequence<kByte...>) {
  constexpr size_t kPixelBytes = sizeof...(kByte);
  const std::array<const uint8_t*, kPixelBytes> plane = {(planes + kByte * width)...};
  for (int x = 0; x < width; ++x, row += kPixelBytes) ((row[kPixelBytes - 1 - kByte] = plane[kByte][x]), ...);
}

void bitd_InterleavePlanes(uint8_t* row, const uint8_t* planes, int width, int pixelBytes) {
  switch (pixelBytes) {
    case 2: return interleave(row, planes, width, std::make_index_sequence<2>());
    case 3: return interleave(row, planes, width, std::make_index_sequence<3>());
    case 4: return interleave(row, planes, width, std::make_index_sequence<4>());
    default: std::copy_n(planes, static_cast<size_t>(width * pixelBytes), row);
  }
}

// Walking the items costs little beside unpacking them. A damaged image is read again each time it is drawn, and
// this spares it the unpacking.
bool holdsPackedRows(ByteReader in, const Pixmap& pixmap, size_t planesSize) {
  const size_t rowSize = pixmap.isIndexed() ? storedRowBytes(pixmap.width, pixmap.depth) : planesSize;
  for (int y = 0; y < pixmap.height && in.ok(); ++y) unpack<false>(in, nullptr, rowSize);
  return in.ok();
}

bool readRows(ByteReader& in, const Pixmap& pixmap, bool packed) {
  const int pixelBytes = pixmap.depth / 8;
  Bytes planes(static_cast<size_t>(pixmap.width * pixelBytes));
  if (packed && !holdsPackedRows(in, pixmap, planes.size())) return false;
  for (int y = 0; y < pixmap.height && in.ok(); ++y) {
    const Row row = storedRow(pixmap, y);
    if (!packed) {
      bitd_ReadBytes(in, row);
      swapPixelBytes(row, pixmap.depth);
    } else if (pixmap.isIndexed()) {
      bitd_Unpack(in, row);
    } else if (bitd_Unpack(in, planes)) {
      bitd_InterleavePlanes(row.data(), planes.data(), pixmap.width, pixelBytes);
    }
  }
  return in.ok();
}

size_t leadingRun(ByteSpan bytes, size_t limit) {
  size_t length = 1;
  while (length < std::min(bytes.size(), limit) && bytes[length] == bytes[0]) ++length;
  return length;
}

// A single byte left over gets the header 0, which makes it a literal.
void packRepeat(Bytes& out, uint8_t value, size_t length) {
  for (size_t item; length > 0; length -= item) {
    item = std::min(length, kLongestWrittenItem);
    out.push_back(static_cast<uint8_t>(1 - item));
    out.push_back(value);
  }
}

void bitd_Pack(Bytes& out, ByteSpan bytes) {
  for (size_t length; !bytes.empty(); bytes = bytes.subspan(length)) {
    length = leadingRun(bytes, bytes.size());
    if (length >= kShortestRepeat) {
      packRepeat(out, bytes[0], length);
      continue;
    }
    const size_t limit = std::min(bytes.size(), kLongestWrittenItem);
    while (length < limit && leadingRun(bytes.subspan(length), kShortestRepeat) < kShortestRepeat) ++length;
    out.push_back(static_cast<uint8_t>(length - 1));
    out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(length));
  }
}

Bytes bitd_WriteRaw(const Pixmap& pixmap) {
  Bytes out;
  for (int y = 0; y < pixmap.height; ++y) {
    const Row row = storedRow(pixmap, y);
    out.insert(out.end(), row.begin(), row.end());
  }
  swapPixelBytes(out, pixmap.depth);
  return out;
}

Bytes bitd_WritePacked(const Pixmap& pixmap) {
  const int pixelBytes = pixmap.depth / 8;
  Bytes out;
  Bytes plane(static_cast<size_t>(pixmap.width));
  for (int y = 0; y < pixmap.height; ++y) {
    const Row row = storedRow(pixmap, y);
    if (pixmap.isIndexed()) {
      bitd_Pack(out, row);
      continue;
    }
    for (int byte = pixelBytes - 1; byte >= 0; --byte) {
      for (int x = 0; x < pixmap.width; ++x) plane[x] = row[x * pixelBytes + byte];
      bitd_Pack(out, plane);
    }
  }
  return out;
}

}  // namespace

Ref<Pixmap> bitd_Read(ByteReader& in, const BitdLayout& layout) {
  if (layout.length < 0 || layout.height < 0 || layout.depth > 32) return {};
  ByteReader bits = ByteReader(in).sub(std::min(static_cast<size_t>(layout.length), in.remaining()));
  const int64_t mostBytes = static_cast<int64_t>(bits.remaining()) * (layout.packed ? kMaxExpansion : 1);
  if (layout.height == 0 || storedRowBytes(layout.width, layout.depth) <= mostBytes / layout.height) {
    Ref<Pixmap> pixmap = pix_NewPixmap({layout.depth}, {}, layout.width, layout.height);
    if (!pixmap) return {};
    if (readRows(bits, *pixmap, layout.packed)) {
      in.skip(bits.position());
      return pixmap;
    }
  }
  err_Post(ErrorWord::BadData);
  return {};
}

Bytes bitd_Write(const Pixmap& pixmap, bool packed) {
  return packed ? bitd_WritePacked(pixmap) : bitd_WriteRaw(pixmap);
}

int64_t bitd_GetSize(const Pixmap& pixmap, bool packed) {
  return packed ? std::ssize(bitd_WritePacked(pixmap)) : storedRowBytes(pixmap.width, pixmap.depth) * pixmap.height;
}

}  // namespace ruvi
