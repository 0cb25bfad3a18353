/*
 * Creates pixmaps, relabels and copies them, and reads or changes their pixels. Creation checks
 * depth, side and total size before any memory is taken, so the row arithmetic elsewhere can rely
 * on those limits. Image rows are reached through row(), which hides whether the buffer is
 * bottom-up; the whole-buffer fills, inversion and comparison work from base and take in the
 * padding too. The alpha functions act on 32-bit pixels by depth alone.
 */
#include "graphics/pixmap/pixmap.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <span>

#include "graphics/port/port_copy.h"
#include "platform/drawing/pixel_formats.h"

namespace ruvi {
namespace {

constexpr int kIndexCount = 1 << kMaxIndexedDepth;

// Depth 3 becomes 4, 17 becomes 32 and 0 becomes 1. Depth 24 is kept, as rounding to a power of
// two would make it 32.
int roundedDepth(int depth) {
  return depth == 24 ? depth : static_cast<int>(std::bit_ceil(static_cast<unsigned>(depth)));
}

// Rounds up to whole 32-bit words: 33 pixels of 1 bit take 8 bytes. The product fits an int for
// widths up to kMaxPixmapSide.
int rowBytesFor(int width, int depth) { return (width * depth + 31) / 32 * 4; }

bool isValidFormat(PixelFormat format) {
  return isPixelDepth(format.depth) && (format.alphaDepth == 0 || format.depth == 32);
}

bool holdsPixel(const PixmapInfo& pixels, int x, int y) {
  return pixels.base && x >= 0 && x < pixels.width && y >= 0 && y < pixels.height;
}

std::span<uint32_t> pixelsOfRow(const PixmapInfo& pixels, int y) {
  return {pixels.row32(y), static_cast<size_t>(pixels.width)};
}

// Index 0 is white in every palette's order. Colours that came with a file may put another colour there, or hold
// white more than once (a short table is filled out with its last colour), and then white is whichever of them is
// white.
std::array<bool, kIndexCount> whiteIndices(const ColorTable* table) {
  std::array<bool, kIndexCount> white{};
  if (!table || table->colors.empty()) {
    white[0] = true;
    return white;
  }
  // Indices past the end of a short table stay non-white, and entries beyond 256 are ignored.
  for (int index = 0; index < std::min(table->entries(), kIndexCount); ++index) {
    white[index] = table->colors[index].isWhite();
  }
  return white;
}

GfxRect nonWhiteBounds(const PixmapInfo& pixels, const ColorTable* table) {
  const uint32_t colorBits = colorBitsOfDepth(pixels.depth);
  const std::array<bool, kIndexCount> whiteIndex = whiteIndices(table);
  // Starts inside out, so the first row with a non-white pixel sets every edge through min and
  // max. If no row does, the box is still empty at the end.
  GfxRect box{pixels.width, pixels.height, 0, 0};
  for (int y = 0; y < pixels.height; ++y) {
    const auto isWhite = [&, row = pixels.row(y)](int x) {
      const uint32_t pixel = loadRawPixel(row, x, pixels.depth);
      // Direct colours are compared by their colour bits alone, so alpha does not make a white
      // pixel count as content.
      return pixels.isIndexed() ? whiteIndex[pixel & (kIndexCount - 1)] : (pixel & colorBits) == colorBits;
    };
    // Closes in from both ends, so pixels between the outermost non-white ones are never read. In
    // a white row the two meet and the box is left as it was.
    int left = 0;
    int right = pixels.width;
    while (left < right && isWhite(left)) ++left;
    while (left < right && isWhite(right - 1)) --right;
    if (left < right) box = {std::min(box.left, left), std::min(box.top, y), std::max(box.right, right), y + 1};
  }
  return box.empty() ? GfxRect{} : box;
}

}  // namespace

// The memory comes from calloc, so it has to go back through free rather than delete.
void Pixmap::Free::operator()(uint8_t* pixels) const { std::free(pixels); }

Ref<Pixmap> pix_NewPixmap(PixelFormat format, Ref<ColorTable> table, int width, int height) {
  // Must come before the rounding, since a negative depth cast to unsigned has no power of two
  // above it that fits.
  if (format.depth < 0 || format.depth > 32) return {};
  format = {roundedDepth(format.depth), format.alphaDepth != 0 ? kAlphaDepth : 0};
  if (!isValidFormat(format) || std::min(width, height) < 0 || std::max(width, height) > kMaxPixmapSide) return {};
  const int rowBytes = rowBytesFor(width, format.depth);
  // Computed in 64 bits: 20000 by 20000 pixels at depth 32 need 1.6 billion bytes, above the limit
  // of 2^30, and are refused.
  if (int64_t{rowBytes} * height > kMaxPixmapBytes) return {};

  auto pixmap = makeRef<Pixmap>();
  pixmap->width = width;
  pixmap->height = height;
  pixmap->rowBytes = rowBytes;
  // The creation fields keep the first format; pix_SetFormat changes only the current one.
  pixmap->creationDepth = pixmap->depth = format.depth;
  pixmap->creationAlphaDepth = pixmap->alphaDepth = format.alphaDepth;
  pixmap->creationColorTable = pixmap->colorTable = std::move(table);
  // Pages from calloc cost nothing until they are written, so a header that lies about its size is cheap.
  pixmap->backing_.reset(static_cast<uint8_t*>(std::calloc(std::max<size_t>(pixmap->byteSize(), 1), 1)));
  pixmap->base = pixmap->backing_.get();
  // At least one byte is requested, so a pixmap with no pixels has a base too, and null here means
  // that the allocation failed.
  return pixmap->base ? pixmap : Ref<Pixmap>();
}

Ref<Pixmap> pix_NewPixmapOver(PixelFormat format, int width, int height, uint8_t* base, Ref<RefCounted> keeper) {
  constexpr int kDepth = 32;
  // Unlike pix_NewPixmap, this rounds no depth and refuses empty sizes.
  if (format.depth != kDepth || !isValidFormat(format) || !base || !keeper || std::min(width, height) <= 0 ||
      std::max(width, height) > kMaxPixmapSide || int64_t{width} * 4 * height > kMaxPixmapBytes) {
    return {};
  }
  auto pixmap = makeRef<Pixmap>();
  pixmap->width = width;
  pixmap->height = height;
  pixmap->rowBytes = width * 4;
  pixmap->creationDepth = pixmap->depth = kDepth;
  pixmap->creationAlphaDepth = pixmap->alphaDepth = format.alphaDepth;
  pixmap->base = base;
  // The pixels belong to the keeper, so backing_ stays null and nothing is freed here.
  pixmap->keeper_ = std::move(keeper);
  return pixmap;
}

Ref<Pixmap> pix_Duplicate(const Pixmap* pixmap) {
  if (!pixmap) return {};
  Ref<Pixmap> copy = pix_NewPixmap(pixmap->format(), pixmap->colorTable, pixmap->width, pixmap->height);
  if (!copy) return {};
  copy->premultiplied = pixmap->premultiplied;
  // Uses the copy's row length, which can be shorter: 10 pixels relabelled from 32 bits to 8 have
  // rows of 40 bytes, while the copy's have 12. Going through row() makes the copy top-down
  // whatever the source was.
  for (int y = 0; y < copy->height; ++y) std::copy_n(pixmap->row(y), copy->rowBytes, copy->row(y));
  return copy;
}

bool pix_SetFormat(Pixmap& pixmap, PixelFormat format, Ref<ColorTable> table) {
  // The rows keep their length, so 10 pixels made at depth 1, with 4 bytes a row, cannot become
  // depth 8, which needs 12.
  if (!isValidFormat(format) || rowBytesFor(pixmap.width, format.depth) > pixmap.rowBytes) return false;
  pixmap.depth = format.depth;
  pixmap.alphaDepth = format.alphaDepth;
  pixmap.colorTable = std::move(table);
  return true;
}

// Compares the stored bytes, padding included. The same picture stored in opposite row orders is
// unequal, and colour tables are not compared.
bool pix_Equal(const Pixmap* a, const Pixmap* b) {
  return a && b && a->height == b->height && a->width == b->width && a->rowBytes == b->rowBytes &&
         a->bottomUp == b->bottomUp && a->format() == b->format() && std::memcmp(a->base, b->base, a->byteSize()) == 0;
}

size_t pix_GetMemorySize(const Pixmap* pixmap) { return pixmap ? sizeof(Pixmap) + pixmap->byteSize() : 0; }

const PixmapInfo& pix_LockTopDown(Pixmap& pixmap) {
  // Swaps rows from the outside in; the middle one of an odd height stays put. The flag is also
  // the loop's condition, so it is cleared only afterwards. Surfaces taken earlier from a
  // bottom-up pixmap would then show it upside down.
  for (int y = 0; pixmap.bottomUp && y < pixmap.height / 2; ++y) {
    std::swap_ranges(pixmap.row(y), pixmap.row(y) + pixmap.rowBytes, pixmap.row(pixmap.height - 1 - y));
  }
  pixmap.bottomUp = false;
  return pixmap;
}

void pix_FillBlackOrWhite(Pixmap& pixmap, FillShade shade) {
  const bool white = shade == FillShade::White;
  // The top bit of a 16-bit pixel is not colour, so white cannot be made by filling bytes with
  // 0xFF.
  if (pixmap.depth == 16 && white) {
    std::fill_n(reinterpret_cast<uint16_t*>(pixmap.base), pixmap.byteSize() / 2, uint16_t{kColorBits15});
  } else {
    // White is index 0 but all ones in direct colour, and black is the reverse. At 32 bits this
    // sets alpha to 255 for white and to 0 for black.
    std::memset(pixmap.base, white != pixmap.isIndexed() ? 0xFF : 0, pixmap.byteSize());
  }
}

void pix_InvertIndexes(const PixmapInfo& pixels) {
  if (!pixels.isIndexed()) return;
  // Flipping whole bytes flips each index packed in them: at depth 4, index 3 becomes 12.
  for (uint8_t& byte : std::span(pixels.base, pixels.byteSize())) byte = static_cast<uint8_t>(~byte);
}

bool pix_TrimWhiteSpace(Ref<Pixmap>& pixmap, const ColorTable* colors, GfxRect* box) {
  if (!pixmap) return false;
  const GfxRect kept = nonWhiteBounds(*pixmap, colors ? colors : pixmap->colorTable.get());
  if (box) *box = kept;
  // A picture that is white all over keeps its pixels: a white panel imported or pasted is still a panel.
  if (kept == pixmap->bounds() || kept.empty()) return true;

  Ref<Pixmap> cropped = pix_NewPixmap(pixmap->format(), pixmap->colorTable, kept.width(), kept.height());
  GfxPort target(cropped);
  // On failure the caller's pixmap is untouched, though the box has already been written.
  if (!gfx_CopyRectSameFormat(target, {0, 0}, GfxPort(pixmap), kept)) return false;
  cropped->premultiplied = pixmap->premultiplied;
  // Only the caller's reference moves to the cropped copy; other holders still see the full
  // picture.
  pixmap = std::move(cropped);
  return true;
}

std::optional<uint32_t> pix_GetRawPixel(const PixmapInfo& pixels, int x, int y) {
  if (!holdsPixel(pixels, x, y)) return std::nullopt;
  return loadRawPixel(pixels.row(y), x, pixels.depth);
}

std::optional<ColorRecord> pix_GetPixel(const PixmapInfo& pixels, int x, int y) {
  const std::optional<uint32_t> raw = pix_GetRawPixel(pixels, x, y);
  if (!raw) return std::nullopt;
  if (pixels.isIndexed()) return ColorRecord::fromIndex(static_cast<uint8_t>(*raw));
  return ColorRecord::fromPixel32(pixels.depth == 16 ? spreadFrom15(*raw) : *raw);
}

bool pix_SetRawPixel(const PixmapInfo& pixels, int x, int y, uint32_t value) {
  if (!holdsPixel(pixels, x, y)) return false;
  storeRawPixel(pixels.row(y), x, pixels.depth, value);
  return true;
}

bool pix_SetPixel(const PixmapInfo& pixels, int x, int y, ColorRecord color) {
  const std::optional<uint32_t> old = pix_GetRawPixel(pixels, x, y);
  // The old value serves twice: its absence means the point is outside, and its alpha is kept
  // below. A colour of the wrong kind is refused, not converted.
  if (!old || color.kind != (pixels.isIndexed() ? ColorKind::Index : ColorKind::Rgb)) return false;
  if (pixels.isIndexed()) return pix_SetRawPixel(pixels, x, y, color.index());
  const uint32_t rgb = packRgb(color.red, color.green, color.blue);
  return pix_SetRawPixel(pixels, x, y, pixels.depth == 16 ? narrowTo15(rgb) : (*old & kAlphaBits) | rgb);
}

// Expects colours that are multiplied by alpha. The premultiplied flag is cleared at the end but
// not consulted.
void pix_Unpremultiply(Pixmap& pixmap) {
  if (pixmap.depth != 32 || !pixmap.hasAlpha()) return;
  for (int y = 0; y < pixmap.height; ++y) {
    uint32_t* row = pixmap.row32(y);
    for (int x = 0; x < pixmap.width; ++x) {
      const uint32_t pixel = row[x];
      const uint32_t alpha = pixel >> 24;
      // Alpha 0 would divide by zero, and at 255 the colours are already right.
      if (alpha == 0 || alpha == 0xFF) continue;
      const auto channel = [&](int shift) {
        // Half the alpha is added to round to nearest: 64 at alpha 128 gives 16384 / 128 = 128.
        // The cap handles a channel larger than its alpha, such as 200 at 100, which would give
        // 510 and spill into the next channel.
        return std::min((((pixel >> shift) & 0xFF) * 0xFF + alpha / 2) / alpha, 0xFFu);
      };
      row[x] = alpha << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
    }
  }
  pixmap.premultiplied = false;
}

void pix_SetAlpha(Pixmap& pixmap, uint8_t alpha) {
  for (int y = 0; pixmap.depth == 32 && y < pixmap.height; ++y) {
    for (uint32_t& pixel : pixelsOfRow(pixmap, y)) pixel = (pixel & kColorBits) | uint32_t{alpha} << 24;
  }
}

bool pix_SetAlphaFromPixmap(Pixmap& pixmap, const Pixmap& alpha8) {
  if (pixmap.depth != 32 || alpha8.depth != 8 || pixmap.bounds() != alpha8.bounds()) return false;
  for (int y = 0; y < pixmap.height; ++y) {
    const uint8_t* alpha = alpha8.row(y);
    for (uint32_t& pixel : pixelsOfRow(pixmap, y)) pixel = (pixel & kColorBits) | uint32_t{*alpha++} << 24;
  }
  return true;
}

Ref<Pixmap> pix_NewAlphaPixmap(const Pixmap& pixmap) {
  if (pixmap.depth != 32) return {};
  Ref<Pixmap> alpha8 = pix_NewPixmap({8}, {}, pixmap.width, pixmap.height);
  for (int y = 0; alpha8 && y < pixmap.height; ++y) {
    std::ranges::transform(pixelsOfRow(pixmap, y), alpha8->row(y), [](uint32_t p) { return uint8_t(alphaOf(p)); });
  }
  return alpha8;
}

bool pix_HasAlphaContent(const Pixmap& pixmap) {
  if (pixmap.depth != 32 || pixmap.bounds().empty()) return false;
  // Alpha is uniform only if every pixel matches the first, so a first value between 0 and 255
  // settles it at once, and a mix of 0 and 255 counts as content.
  const uint32_t first = alphaOf(pixmap.row32(0)[0]);
  if (first != 0 && first != 255) return true;
  for (int y = 0; y < pixmap.height; ++y) {
    if (std::ranges::any_of(pixelsOfRow(pixmap, y), [first](uint32_t p) { return alphaOf(p) != first; })) return true;
  }
  return false;
}

}  // namespace ruvi
