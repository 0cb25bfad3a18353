// The pixel buffer behind every bitmap, mask and offscreen image.
//
// Depths 1, 2, 4 and 8 hold colour indices, the leftmost pixel in the most significant bits; 16 holds 0RRRRRGGGGGBBBBB
// words, 24 the bytes blue, green, red, and 32 the words 0xAARRGGBB. Rows start on 32-bit boundaries. The pixels never
// move, so there is nothing to lock: hold a Ref and use row().
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "graphics/color/color_table.h"
#include "platform/base/geometry.h"
#include "platform/base/ref.h"

namespace ruvi {

inline constexpr int kMaxIndexedDepth = 8;
inline constexpr int kAlphaDepth = 8;
// No pixmap is larger: a size from a file or a script is refused rather than allocated.
inline constexpr int64_t kMaxPixmapBytes = int64_t{1} << 30;
inline constexpr int kMaxPixmapSide = 1 << 20;

struct PixelFormat {
  int depth = 0;
  int alphaDepth = 0;  // 0, or 8 with depth 32.
  bool operator==(const PixelFormat&) const = default;
};
inline constexpr PixelFormat kFormatRgb32{32, 0};
inline constexpr PixelFormat kFormatArgb32{32, kAlphaDepth};

// Describes pixels without owning them.
struct PixmapInfo {
  int height = 0;
  int width = 0;
  int rowBytes = 0;
  bool bottomUp = false;  // The buffer starts with the image's last row. Never so for a new pixmap.
  uint8_t* base = nullptr;
  int depth = 0;
  int alphaDepth = 0;
  bool premultiplied = false;  // The colours have been multiplied by their alpha.
  Ref<ColorTable> colorTable;
  int creationDepth = 0;
  int creationAlphaDepth = 0;
  Ref<ColorTable> creationColorTable;

  PixelFormat format() const { return {depth, alphaDepth}; }
  GfxRect bounds() const { return {0, 0, width, height}; }
  bool isIndexed() const { return depth <= kMaxIndexedDepth; }
  bool hasAlpha() const { return alphaDepth != 0; }
  size_t byteSize() const { return static_cast<size_t>(rowBytes) * static_cast<size_t>(height); }

  // Row y counted from the top of the image, and the step from there to the next.
  uint8_t* row(int y) const { return base + ptrdiff_t{rowBytes} * (bottomUp ? height - 1 - y : y); }
  uint16_t* row16(int y) const { return reinterpret_cast<uint16_t*>(row(y)); }
  uint32_t* row32(int y) const { return reinterpret_cast<uint32_t*>(row(y)); }
  ptrdiff_t stride() const { return bottomUp ? -rowBytes : rowBytes; }
};

// Made by pix_NewPixmap. Any pixmap of 8 bits or more can be drawn into.
class Pixmap : public RefCounted, public PixmapInfo {
 private:
  friend Ref<Pixmap> pix_NewPixmap(PixelFormat, Ref<ColorTable>, int, int);
  friend Ref<Pixmap> pix_NewPixmapOver(PixelFormat, int, int, uint8_t*, Ref<RefCounted>);
  struct Free {
    void operator()(uint8_t* pixels) const;
  };
  std::unique_ptr<uint8_t, Free> backing_;
  Ref<RefCounted> keeper_;  // holds pixels that are not the pixmap's own where they are
};

// A cleared pixmap, its depth rounded up to one that exists; null for a bad format or size.
Ref<Pixmap> pix_NewPixmap(PixelFormat format, Ref<ColorTable> table, int width, int height);
// A pixmap over pixels of another's, rows of 32-bit pixels one after another at `base`, which `keeper` holds where
// they are for as long as it lives; null for a bad format or size.
Ref<Pixmap> pix_NewPixmapOver(PixelFormat format, int width, int height, uint8_t* base, Ref<RefCounted> keeper);
Ref<Pixmap> pix_Duplicate(const Pixmap* pixmap);
// Relabels the pixels. Refused when rows of the new depth would not fit.
bool pix_SetFormat(Pixmap& pixmap, PixelFormat format, Ref<ColorTable> table);
bool pix_Equal(const Pixmap* a, const Pixmap* b);
size_t pix_GetMemorySize(const Pixmap* pixmap);
// Turns a bottom-up buffer over, for code that walks from `base` by `rowBytes`. It stays that way.
const PixmapInfo& pix_LockTopDown(Pixmap& pixmap);

enum class FillShade { White, Black };
void pix_FillBlackOrWhite(Pixmap& pixmap, FillShade shade);
// Index i becomes 2^depth - 1 - i; direct colour is left alone.
void pix_InvertIndexes(const PixmapInfo& pixels);
// Replaces the pixmap by a copy cropped to its non-white pixels; one with none is left whole. An index is white when it
// is 0, unless the colours given, or else the pixmap's own, have another colour there: then when its colour is white.
bool pix_TrimWhiteSpace(Ref<Pixmap>& pixmap, const ColorTable* colors = nullptr, GfxRect* box = nullptr);

// Single pixels; empty or false outside the pixmap. A colour is an index at 8 bits or less and RGB above, and setting
// one keeps the pixel's alpha.
std::optional<ColorRecord> pix_GetPixel(const PixmapInfo& pixels, int x, int y);
std::optional<uint32_t> pix_GetRawPixel(const PixmapInfo& pixels, int x, int y);
bool pix_SetPixel(const PixmapInfo& pixels, int x, int y, ColorRecord color);
bool pix_SetRawPixel(const PixmapInfo& pixels, int x, int y, uint32_t value);

// The alpha bytes of a 32-bit pixmap.
void pix_SetAlpha(Pixmap& pixmap, uint8_t alpha);
// Divides the colours of a 32-bit pixmap's partly covered pixels by their alpha, as drawing into it leaves them
// multiplied.
void pix_Unpremultiply(Pixmap& pixmap);
bool pix_SetAlphaFromPixmap(Pixmap& pixmap, const Pixmap& alpha8);
Ref<Pixmap> pix_NewAlphaPixmap(const Pixmap& pixmap);
// False when they are all 0 or all 255.
bool pix_HasAlphaContent(const Pixmap& pixmap);

// The nearest depth that an offscreen port can have.
constexpr int gfx_ClampPixelDepth(int depth) { return depth < 8 ? 8 : depth > 32 ? 32 : depth; }

}  // namespace ruvi
