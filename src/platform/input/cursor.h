// The pointer's picture: one of the desktop's own, or one made from a 1-bit image and its mask. Headless, the choice
// is only remembered.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/component.h"
#include "platform/base/geometry.h"

namespace ruvi {

// The player's cursor codes that the desktop has a picture for; any other code shows the arrow.
enum CursorCode : int32_t {
  kCursorArrow = 1,
  kCursorCrosshair = 2,
  kCursorIBeam = 3,
  kCursorWatch = 4,
  kCursorBlank = 6,
  kCursorThickCrosshair = 7,
  kCursorHandUp = 8,
  kCursorHandDown = 9,
};

enum class CursorKind : int32_t { BuiltIn = 1, Bitmap = 2, Resource = 3, Module = 4 };

// A 1-bit picture: rows of `rowBytes` from the top, the leftmost pixel in the top bit of a row's first byte.
struct CursorBits {
  int width = 0;
  int height = 0;
  int rowBytes = 0;
  std::vector<uint8_t> bits;

  bool at(int x, int y) const {
    return (bits[static_cast<size_t>(y) * static_cast<size_t>(rowBytes) + static_cast<size_t>(x / 8)] >> (7 - x % 8)) &
           1;
  }
};

// A cursor made of bits, in colour with alpha. The desktop's copy is made when it is first shown.
class BitmapCursor final : public Component<IZunUnknown> {
 public:
  ~BitmapCursor() override;
  int width() const { return width_; }
  int height() const { return height_; }
  GfxPoint hotSpot() const { return hotSpot_; }
  // ARGB, not premultiplied.
  uint32_t pixel(int x, int y) const { return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + x]; }

 private:
  friend Ref<BitmapCursor> ui_MakeBitmapCursor(const CursorBits&, const CursorBits*, GfxPoint);
  friend struct NativeCursors;
  BitmapCursor(int width, int height, GfxPoint hotSpot);
  int width_;
  int height_;
  GfxPoint hotSpot_;
  std::vector<uint32_t> pixels_;
  void* native_ = nullptr;
};

// What the pointer shows: for a built-in, the code in `id`; for a bitmap, the cursor.
struct CursorChoice {
  CursorKind kind = CursorKind::BuiltIn;
  int64_t id = kCursorArrow;
  Ref<BitmapCursor> bitmap;
};

// A set image bit is black. Without a mask, the image's black pixels are the opaque ones; with one, a pixel is drawn
// where the mask is set, white where the image is clear. Null for an empty image, or a mask of another size.
Ref<BitmapCursor> ui_MakeBitmapCursor(const CursorBits& image, const CursorBits* mask, GfxPoint hotSpot);

void ui_SetCursor(const CursorChoice& cursor);
CursorChoice ui_GetCursor();
// Sets the cursor and answers the one that it replaces.
CursorChoice ui_SwapCursor(const CursorChoice& cursor);

// Frees the desktop's copies of cursors, before the display closes.
void ui_ReleaseNativeCursors();

// The player raises the pointer's visibility while it waits for a click and lowers it after. The pointer stays
// visible on the desktop, where the movie is played with it; the level is always 0.
inline int ui_ShowCursor(bool) { return 0; }

}  // namespace ruvi
