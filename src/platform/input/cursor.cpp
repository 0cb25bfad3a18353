/*
 * Remembers which cursor is chosen and makes the SDL cursor that shows it. ui_SetCursor passes
 * over a choice that is already on show; otherwise showNative reuses or builds the native cursor.
 * Bitmap cursors enter themselves in a shared list when constructed and leave it when destroyed,
 * which lets ui_ReleaseNativeCursors free their SDL copies while the display is still open. Their
 * pixels stay, so a copy can be made again later.
 */
#include "platform/input/cursor.h"

#include <SDL.h>

#include <algorithm>

#include "platform/window/display.h"

namespace ruvi {

constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kClear = 0;

// The desktop's cursors that are alive: they go with the display, so they are freed before it closes.
struct NativeCursors {
  // Not owned: the constructor adds the cursor and the destructor takes it out.
  std::vector<BitmapCursor*> bitmaps;
  SDL_Cursor* system = nullptr;  // the built-in one on show
  // Dropping the last reference to a bitmap runs its destructor, which still needs the list above.
  CursorChoice shown;            // last, so that it goes first

  static SDL_Cursor* make(BitmapCursor& cursor) {
    if (cursor.native_) return static_cast<SDL_Cursor*>(cursor.native_);
    // The surface borrows the cursor's pixels, and SDL copies them into the cursor it creates, so
    // the surface can go right after. If either step fails, `native_` stays null and the next
    // showing tries again.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(cursor.pixels_.data(), cursor.width_, cursor.height_, 32,
                                                              cursor.width_ * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    cursor.native_ = SDL_CreateColorCursor(surface, cursor.hotSpot_.x, cursor.hotSpot_.y);
    SDL_FreeSurface(surface);
    return static_cast<SDL_Cursor*>(cursor.native_);
  }

  static void free(BitmapCursor& cursor) {
    if (cursor.native_) SDL_FreeCursor(static_cast<SDL_Cursor*>(cursor.native_));
    cursor.native_ = nullptr;
  }
};

namespace {

NativeCursors cursors;

SDL_SystemCursor systemCursor(int64_t code) {
  switch (code) {
    case kCursorCrosshair:
    case kCursorThickCrosshair: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case kCursorIBeam: return SDL_SYSTEM_CURSOR_IBEAM;
    case kCursorWatch: return SDL_SYSTEM_CURSOR_WAIT;
    case kCursorHandUp:
    case kCursorHandDown: return SDL_SYSTEM_CURSOR_HAND;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

// The new cursor is set before the old system cursor is freed, as SDL falls back to its default
// when the current one is freed.
void showNative(const CursorChoice& cursor) {
  if (ui_IsHeadless()) return;
  SDL_Cursor* native = nullptr;
  SDL_Cursor* system = nullptr;
  if (cursor.kind == CursorKind::Bitmap && cursor.bitmap) {
    native = NativeCursors::make(*cursor.bitmap);
  } else if (cursor.kind != CursorKind::BuiltIn || cursor.id != kCursorBlank) {
    system =
        SDL_CreateSystemCursor(systemCursor(cursor.kind == CursorKind::BuiltIn ? cursor.id : int64_t{kCursorArrow}));
    native = system;
  }
  SDL_ShowCursor(native ? SDL_ENABLE : SDL_DISABLE);
  if (native) SDL_SetCursor(native);
  if (cursors.system) SDL_FreeCursor(cursors.system);
  cursors.system = system;
}

}  // namespace

BitmapCursor::BitmapCursor(int width, int height, GfxPoint hotSpot)
    : width_(width), height_(height), hotSpot_(hotSpot), pixels_(static_cast<size_t>(width) * height) {
  cursors.bitmaps.push_back(this);
}

BitmapCursor::~BitmapCursor() {
  NativeCursors::free(*this);
  std::erase(cursors.bitmaps, this);
}

Ref<BitmapCursor> ui_MakeBitmapCursor(const CursorBits& image, const CursorBits* mask, GfxPoint hotSpot) {
  // A row must hold all its pixels, so a width of 17 needs 3 bytes, and the data must hold all
  // rows; at() does no check of its own.
  const auto fits = [](const CursorBits& bits) {
    return bits.width > 0 && bits.height > 0 && bits.rowBytes >= (bits.width + 7) / 8 &&
           bits.bits.size() >= static_cast<size_t>(bits.rowBytes) * static_cast<size_t>(bits.height);
  };
  if (!fits(image) || (mask && (!fits(*mask) || mask->width != image.width || mask->height != image.height))) {
    return nullptr;
  }
  // SDL refuses a hot spot outside the picture, so it is clamped: 20 in a cursor 16 wide becomes
  // 15.
  Ref<BitmapCursor> cursor(
      new BitmapCursor(image.width, image.height,
                       {std::clamp(hotSpot.x, 0, image.width - 1), std::clamp(hotSpot.y, 0, image.height - 1)}));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const bool black = image.at(x, y);
      const bool drawn = mask ? mask->at(x, y) : black;
      // Without a mask `drawn` equals `black`, so white comes up only with a mask.
      cursor->pixels_[static_cast<size_t>(y) * image.width + x] = !drawn ? kClear : black ? kBlack : kWhite;
    }
  }
  return cursor;
}

void ui_SetCursor(const CursorChoice& cursor) {
  const CursorChoice& shown = cursors.shown;
  if (cursor.kind == shown.kind && cursor.id == shown.id && cursor.bitmap == shown.bitmap) return;
  cursors.shown = cursor;
  showNative(cursor);
}

CursorChoice ui_GetCursor() { return cursors.shown; }

CursorChoice ui_SwapCursor(const CursorChoice& cursor) {
  // The move leaves the kind and code in place, so swapping in the built-in that is already on
  // show still changes nothing on the desktop.
  CursorChoice previous = std::move(cursors.shown);
  ui_SetCursor(cursor);
  return previous;
}

void ui_ReleaseNativeCursors() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  // The default goes on show first, so that none of the cursors freed below is the current one.
  SDL_SetCursor(SDL_GetDefaultCursor());
  for (BitmapCursor* cursor : cursors.bitmaps) NativeCursors::free(*cursor);
  if (cursors.system) SDL_FreeCursor(std::exchange(cursors.system, nullptr));
  // This may destroy a bitmap, which then leaves the list, so it has to come after the loop over
  // that list.
  cursors.shown = {};
}

}  // namespace ruvi
