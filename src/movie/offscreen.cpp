/*
 * Opens, resizes, closes and describes a port whose pixmap takes its depth from the screen that
 * shows most of a rectangle. Opening and resizing share one step, which picks the format, makes
 * the pixmap and hands it to the port. The caller's reference holds the state, and opening sets it
 * only once the port has its pixmap.
 */
#include "movie/offscreen.h"

#include "movie/records/player_error.h"
#include "platform/window/display.h"

namespace ruvi {
namespace {

constexpr int kDeepestShortDepth = 16;

// Widened before multiplying, since 65,536 by 65,536 does not fit in 32 bits.
int64_t areaOf(const GfxRect& rect) { return rect.empty() ? 0 : int64_t{rect.width()} * rect.height(); }

// The screen that shows most of the rectangle, else the first; none when there is no screen at all.
std::optional<PixelFormat> screenFormat(const GfxRect& rect) {
  std::optional<ScreenInfo> best;
  // Below any real area, so the first screen is taken even when it shows nothing of the rectangle;
  // of two equal screens the earlier one stays.
  int64_t bestArea = -1;
  for (int index = 0; const auto screen = ui_GetScreenInfo(index); ++index) {
    const int64_t shown = areaOf(screen->rect.intersection(rect));
    if (shown > bestArea) best = screen, bestArea = shown;
  }
  if (!best) return std::nullopt;
  // Pixmaps come in 8, 16 and 32 bits here; a 24-bit screen takes 32.
  const int depth = gfx_ClampPixelDepth(best->depth);
  return PixelFormat{depth > kDeepestShortDepth ? 32 : depth > kMaxIndexedDepth ? kDeepestShortDepth : depth, 0};
}

bool attachPixmap(PlayerRecord& player, GfxPort& port, const GfxRect& rect) {
  const std::optional<PixelFormat> format = screenFormat(rect);
  if (!format) {
    err_SetPlayerError(player, PlayerError::NoScreenFormat);
    return false;
  }
  Ref<Pixmap> pixmap = pix_NewPixmap(*format, nullptr, rect.width(), rect.height());
  // When no pixmap could be made, the port is not touched.
  return pixmap && gfx_SetPortPixmap(port, std::move(pixmap));
}

}  // namespace

OffscreenResult mov_OpenOffscreen(PlayerRecord& player, Ref<GfxPort>& buffer, const GfxRect& rect) {
  // Closing first means that a failure further down leaves the caller's reference null.
  mov_CloseOffscreen(buffer);
  Ref<GfxPort> port = gfx_NewPort();
  if (!port || !attachPixmap(player, *port, rect)) return OffscreenResult::Failed;
  buffer = std::move(port);
  return OffscreenResult::Done;
}

OffscreenResult mov_ResizeOffscreen(PlayerRecord& player, Ref<GfxPort>& buffer, const GfxRect& rect) {
  if (!buffer) return OffscreenResult::NotOpen;
  const GfxRect bounds = buffer->bounds();
  // Only the size counts: a rectangle that merely moves keeps its pixmap, and with it the format
  // chosen earlier.
  if (bounds.width() == rect.width() && bounds.height() == rect.height()) return OffscreenResult::Done;
  return attachPixmap(player, *buffer, rect) ? OffscreenResult::Done : OffscreenResult::Failed;
}

OffscreenResult mov_CloseOffscreen(Ref<GfxPort>& buffer) {
  if (!buffer) return OffscreenResult::NotOpen;
  // Detached explicitly, so a port that is still held elsewhere does not keep the pixels.
  gfx_SetPortPixmap(*buffer, nullptr);
  buffer = nullptr;
  return OffscreenResult::Done;
}

std::optional<OffscreenInfo> mov_GetOffscreenInfo(const Ref<GfxPort>& buffer) {
  if (!buffer) return std::nullopt;
  const PixmapInfo pixels = gfx_GetPortBounds(*buffer);
  return OffscreenInfo{pixels.width, pixels.height, {pixels.depth, pixels.alphaDepth}};
}

}  // namespace ruvi
