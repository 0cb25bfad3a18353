/*
 * Holds an uncompressed image and changes its size and pixel format in place. Allocate sets the
 * shape and the buffer, and until it has succeeded the getters and Resize answer kTextureMapEmpty.
 * A change of size goes through 4-byte pixels: Resize converts to B, G, R, A, resamples rows and
 * columns in two separate passes, then converts to the format asked for. A change of format alone
 * skips the resampling.
 */
#include "3d/render/textures/texture_map.h"

#include <algorithm>
#include <array>

namespace ruvi {
namespace {

constexpr uint32_t kLuminance = 1;
constexpr uint32_t kRGB = 3;
constexpr uint32_t kRGBA = 4;
constexpr uint32_t kBGRA = 5;
constexpr uint32_t kBGR = 6;

// The value 2 lies inside the range but is refused. BytesPerPixel, readPixel and writePixel treat
// what they don't recognise as B, G, R, so a format must pass here before it reaches them.
bool knownFormat(uint32_t format) { return format == kLuminance || (format >= kRGB && format <= kBGR); }

// One pixel read into R, G, B, A whatever its format.
std::array<uint8_t, 4> readPixel(const uint8_t* p, uint32_t format) {
  switch (format) {
    case kLuminance: return {p[0], p[0], p[0], 255};
    case kRGB: return {p[0], p[1], p[2], 255};
    case kRGBA: return {p[0], p[1], p[2], p[3]};
    case kBGRA: return {p[2], p[1], p[0], p[3]};
    default: return {p[2], p[1], p[0], 255};
  }
}

void writePixel(uint8_t* p, uint32_t format, const std::array<uint8_t, 4>& rgba) {
  switch (format) {
    // Grey is taken from green alone, not from a weighted mix; a pixel that came from luminance
    // has three equal channels and so survives the round trip exactly.
    case kLuminance: p[0] = rgba[1]; break;
    case kRGB: p[0] = rgba[0], p[1] = rgba[1], p[2] = rgba[2]; break;
    case kRGBA: p[0] = rgba[0], p[1] = rgba[1], p[2] = rgba[2], p[3] = rgba[3]; break;
    case kBGRA: p[0] = rgba[2], p[1] = rgba[1], p[2] = rgba[0], p[3] = rgba[3]; break;
    default: p[0] = rgba[2], p[1] = rgba[1], p[2] = rgba[0]; break;
  }
}

// n samples, `step` bytes apart, to m samples: linear interpolation to enlarge, with both ends kept, and an
// average by area to shrink, each input weighing m and each output gathering n. Integer arithmetic throughout.
void resampleLine(const uint8_t* in, size_t inStep, uint32_t n, uint8_t* out, size_t outStep, uint32_t m) {
  // Samples 0 and 100 enlarged to three: span is 2, the middle output sits at position 1, halfway
  // between the inputs, and gives (0 + 100 + 1) / 2 = 50, while the ends stay 0 and 100. As m
  // exceeds n, span is at least 1 for a non-empty input.
  if (m > n) {
    const uint32_t span = m - 1;
    for (uint32_t k = 0; k < m; ++k) {
      const uint64_t position = static_cast<uint64_t>(k) * (n - 1);
      const uint32_t i = static_cast<uint32_t>(position / span);
      const uint32_t part = static_cast<uint32_t>(position % span);
      const uint32_t a = in[i * inStep];
      // The last output lands exactly on the last input with part 0, so the sample after it, which
      // doesn't exist, is not read. The same holds for an input of one sample.
      const uint32_t b = part ? in[(i + 1) * inStep] : a;
      out[k * outStep] = static_cast<uint8_t>((a * (span - part) + b * part + span / 2) / span);
    }
    return;
  }
  // Shrinking 10, 20, 60 to two outputs: each input has weight 2 to give and each output needs 3.
  // The first takes 10 twice and 20 once, (40 + 1) / 3 = 13; the second takes 20 once and 60
  // twice, (140 + 1) / 3 = 47. Both sides total n times m, so exactly m outputs are written, and
  // equal lengths copy the samples unchanged.
  uint32_t k = 0;
  uint32_t wanted = n;
  uint64_t sum = 0;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t left = m;
    while (left > 0) {
      const uint32_t taken = std::min(left, wanted);
      sum += static_cast<uint64_t>(in[i * inStep]) * taken;
      left -= taken;
      wanted -= taken;
      if (wanted == 0) {
        out[k++ * outStep] = static_cast<uint8_t>((sum + n / 2) / n);
        sum = 0;
        wanted = n;
      }
    }
  }
}

// Each of the four bytes of 4-byte pixels along every row: `size` pixels a row from `width`.
std::vector<uint8_t> resampleRows(const std::vector<uint8_t>& in, uint32_t width, uint32_t height, uint32_t size) {
  std::vector<uint8_t> out(static_cast<size_t>(size) * height * 4);
  for (uint32_t row = 0; row < height; ++row) {
    // Alpha is resampled like any colour byte, and colours are not weighted by it.
    for (size_t byte = 0; byte < 4; ++byte) {
      resampleLine(&in[static_cast<size_t>(row) * width * 4 + byte], 4, width,
                   &out[static_cast<size_t>(row) * size * 4 + byte], 4, size);
    }
  }
  return out;
}

// The same down the columns, a whole row of bytes at a time, which is what the memory is quick at: the same
// arithmetic as `resampleLine`, with each sample a row.
std::vector<uint8_t> resampleColumns(const std::vector<uint8_t>& in, uint32_t width, uint32_t n, uint32_t m) {
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> out(rowBytes * m);
  if (m > n) {
    const uint32_t span = m - 1;
    for (uint32_t k = 0; k < m; ++k) {
      const uint64_t position = static_cast<uint64_t>(k) * (n - 1);
      const auto i = static_cast<uint32_t>(position / span);
      const auto part = static_cast<uint32_t>(position % span);
      const uint8_t* a = &in[i * rowBytes];
      // With part 0 the row is paired with itself, which keeps the last output row from reaching
      // past the input.
      const uint8_t* b = part ? &in[(i + 1) * rowBytes] : a;
      uint8_t* o = &out[k * rowBytes];
      for (size_t x = 0; x < rowBytes; ++x)
        o[x] = static_cast<uint8_t>((a[x] * (span - part) + b[x] * part + span / 2) / span);
    }
    return out;
  }
  // One running total for each byte of a row, so a single walk down the input serves all columns;
  // it is cleared whenever an output row is complete.
  std::vector<uint32_t> sum(rowBytes, 0);  // at most 255 times n
  uint32_t k = 0;
  uint32_t wanted = n;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* row = &in[i * rowBytes];
    uint32_t left = m;
    while (left > 0) {
      const uint32_t taken = std::min(left, wanted);
      for (size_t x = 0; x < rowBytes; ++x) sum[x] += row[x] * taken;
      left -= taken;
      wanted -= taken;
      if (wanted == 0) {
        uint8_t* o = &out[k++ * rowBytes];
        for (size_t x = 0; x < rowBytes; ++x) o[x] = static_cast<uint8_t>((sum[x] + n / 2) / n);
        std::fill(sum.begin(), sum.end(), 0);
        wanted = n;
      }
    }
  }
  return out;
}

}  // namespace

Ref<QLXTextureMap> CQLXTextureMap::Create() { return Ref<QLXTextureMap>(new CQLXTextureMap); }

uint32_t CQLXTextureMap::BytesPerPixel(uint32_t format) {
  if (format == kLuminance) return 1;
  return format == kRGBA || format == kBGRA ? 4 : 3;
}

QLXRESULT CQLXTextureMap::GetWidth(uint32_t* width) {
  if (!allocated_) return qlx::kTextureMapEmpty;
  if (!width) return qlx::kNullPointer;
  *width = width_;
  return qlx::kOk;
}

QLXRESULT CQLXTextureMap::GetHeight(uint32_t* height) {
  if (!allocated_) return qlx::kTextureMapEmpty;
  if (!height) return qlx::kNullPointer;
  *height = height_;
  return qlx::kOk;
}

QLXRESULT CQLXTextureMap::GetFormat(uint32_t* format) {
  if (!allocated_) return qlx::kTextureMapEmpty;
  if (!format) return qlx::kNullPointer;
  *format = format_;
  return qlx::kOk;
}

QLXRESULT CQLXTextureMap::GetSize(uint32_t* bytes) {
  if (!allocated_) return qlx::kTextureMapEmpty;
  if (!bytes) return qlx::kNullPointer;
  *bytes = static_cast<uint32_t>(pixels_.size());
  return qlx::kOk;
}

QLXRESULT CQLXTextureMap::IsSame(uint32_t width, uint32_t height, uint32_t format) {
  // An unallocated map answers kTextureMapEmpty rather than 0, so a match is a result equal to 1.
  if (!allocated_) return qlx::kTextureMapEmpty;
  return width == width_ && height == height_ && format == format_ ? 1 : 0;
}

// The pointer stays good only until the next Allocate, or a Resize that changes something, since
// both may replace the buffer.
QLXRESULT CQLXTextureMap::GetPixels(uint8_t** pixels) {
  if (!allocated_) return qlx::kTextureMapEmpty;
  if (!pixels) return qlx::kNullPointer;
  *pixels = pixels_.data();
  return qlx::kOk;
}

QLXRESULT CQLXTextureMap::Allocate(uint32_t width, uint32_t height, uint32_t format) {
  // Bad arguments are refused before any field changes, so the earlier image survives them; a
  // failed allocation below empties the map instead.
  if (width == 0 || height == 0) return qlx::kTextureMapZeroSize;
  if (!knownFormat(format)) return qlx::kTextureMapBadFormat;
  const uint64_t bytes = static_cast<uint64_t>(width) * height * BytesPerPixel(format);
  if (bytes > UINT32_MAX) return qlx::kOutOfMemory;
  width_ = width, height_ = height, format_ = format;
  try {
    pixels_.resize(bytes);
    pixels_.shrink_to_fit();
  } catch (const std::bad_alloc&) {
    pixels_ = {};
    allocated_ = false;
    return qlx::kOutOfMemory;
  }
  allocated_ = true;
  return qlx::kOk;
}

QLXRESULT CQLXTextureMap::Convert(uint32_t format) {
  if (!knownFormat(format)) return qlx::kTextureMapBadFormat;
  if (format == format_) return qlx::kOk;
  const size_t count = static_cast<size_t>(width_) * height_;
  const uint32_t in = BytesPerPixel(format_);
  const uint32_t out = BytesPerPixel(format);
  // Pixel sizes may differ between the formats, so the result is built in a second buffer. If that
  // can't be had, the map keeps its pixels and format.
  std::vector<uint8_t> converted;
  try {
    converted.resize(count * out);
  } catch (const std::bad_alloc&) {
    return qlx::kOutOfMemory;
  }
  for (size_t i = 0; i < count; ++i) writePixel(&converted[i * out], format, readPixel(&pixels_[i * in], format_));
  pixels_ = std::move(converted);
  format_ = format;
  return qlx::kOk;
}

void CQLXTextureMap::Resample(uint32_t width, uint32_t height) {
  // Rows are resampled at whichever stage leaves the column pass the narrower image: going from
  // 100 to 200 pixels wide, columns are done first on 400-byte rows instead of 800-byte ones.
  if (width > width_) {
    auto tall = resampleColumns(pixels_, width_, height_, height);
    pixels_ = resampleRows(tall, width_, height, width);
  } else {
    auto narrow = resampleRows(pixels_, width_, height_, width);
    pixels_ = resampleColumns(narrow, width, height_, height);
  }
  // Set only after both passes, which need the old size; if one of them throws, size and pixels
  // still agree.
  width_ = width, height_ = height;
}

QLXRESULT CQLXTextureMap::Resize(uint32_t width, uint32_t height, uint32_t format) {
  if (!allocated_) return qlx::kTextureMapEmpty;
  if (width == width_ && height == height_ && format == format_) return qlx::kOk;
  if (!knownFormat(format)) return qlx::kTextureMapBadFormat;
  if (width != width_ || height != height_) {
    if (width == 0 || height == 0) return qlx::kTextureMapZeroSize;
    // The limit counts 4 bytes a pixel whatever the final format, because the resampling works on
    // such pixels: 32768 by 32768 is refused even for luminance.
    if (static_cast<uint64_t>(width) * height * 4 > UINT32_MAX) return qlx::kOutOfMemory;
    if (const QLXRESULT converted = Convert(kBGRA); qlxFailed(converted)) return converted;
    try {
      Resample(width, height);
    } catch (const std::bad_alloc&) {
      // The earlier conversion is not undone: the map keeps its old size but is now B, G, R, A, as
      // format_ says.
      return qlx::kOutOfMemory;
    }
  }
  return Convert(format);
}

}  // namespace ruvi
