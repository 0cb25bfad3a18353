/*
 * Keeps a window's draw port fitted to the window's size and picture, copies other ports into it,
 * and remembers the single update area. Ports are reached through one helper that makes them on
 * first use. Getting the draw port may swap its pixmap, so it is asked for again before each round
 * of drawing, and the release then hands the port's surface to the window with the drawn
 * rectangle. The update area is file-wide state, apart from any port.
 */
#include "graphics/port/window_port.h"

#include <algorithm>

#include "graphics/port/port_copy.h"
#include "platform/window/window.h"

namespace ruvi {
namespace {

struct UpdateArea {
  const Window* window = nullptr;  // Only compared: it may be gone.
  GfxRect rect;
  bool suppressed = false;
} updateArea;

GfxPort& portOf(Window& window) {
  if (!window.drawPort) window.drawPort = gfx_NewPort();
  return static_cast<GfxPort&>(*window.drawPort);
}

}  // namespace

// The port draws into the window's own picture, so that what it draws is shown without a copy; where the window's
// memory is not to be had, into pixels of its own that `win_ReleaseDrawPort` copies into the window.
Ref<GfxPort> win_GetDrawPort(Window& window) {
  GfxPort& port = portOf(window);
  const auto side = [](int32_t size) { return std::clamp(size, 0, Window::kLargestSide); };
  const GfxRect bounds{0, 0, side(window.frame().width()), side(window.frame().height())};
  const Ref<WindowPixels>& picture = window.pixelsToDrawInto();
  auto* const pixels = picture ? reinterpret_cast<uint8_t*>(picture->pixels()) : nullptr;
  const bool inPicture = picture && picture->size() == GfxPoint{bounds.right, bounds.bottom};
  // The pixmap is kept while the size matches and the picture has not moved to other memory. A
  // picture whose size differs from the clamped frame is not drawn into: an 800 by 600 frame over
  // a 640 by 480 picture gets pixels of its own.
  if (!port.pixmap() || port.bounds() != bounds || (inPicture && port.pixmap()->base != pixels)) {
    Ref<Pixmap> pixmap =
        inPicture ? pix_NewPixmapOver(kFormatRgb32, bounds.right, bounds.bottom, pixels, picture) : nullptr;
    // Also reached when wrapping the picture's memory has failed.
    if (!pixmap) pixmap = pix_NewPixmap(kFormatRgb32, {}, bounds.right, bounds.bottom);
    gfx_SetPortPixmap(port, std::move(pixmap));
  }
  return port.pixmap() ? &port : nullptr;
}

void win_ReleaseDrawPort(Window& window, const GfxRect& drawn) {
  window.update(portOf(window).context().surface(), drawn);
}

bool gfx_CopyBetweenWindowAndPort(GfxPort& drawPort, const GfxPort& port, const GfxRect& area) {
  // The plain copy is tried first; its refusal leads to the converting one.
  return gfx_CopyRectSameFormat(drawPort, area.topLeft(), port, area) || gfx_CopyBits(drawPort, area, port, area);
}

void win_CopyPortToWindow(Window& window, const GfxPort& port, std::span<const GfxRect> areas) {
  const Ref<GfxPort> drawPort = win_GetDrawPort(window);
  if (!drawPort) return;
  const GfxRect whole = port.bounds();
  for (const GfxRect& area : areas.empty() ? std::span(&whole, 1) : areas) {
    if (gfx_CopyBetweenWindowAndPort(*drawPort, port, area)) win_ReleaseDrawPort(window, area);
  }
}

void win_SetColorTable(Window& window, Ref<ColorTable> table) { gfx_SetPortColors(portOf(window), std::move(table)); }

void win_SetBackgroundColor(Window& window, ColorRecord color) {
  window.setBackgroundColor(blt_ColorToPixel32(color, portOf(window).colorTable()));
}

void gfx_SetUpdateArea(const Window* window, const GfxRect& area) {
  // An empty area also drops the window, so that no later comparison can match it.
  updateArea.window = area.empty() ? nullptr : window;
  updateArea.rect = area;
}

// The rectangle itself is kept, so an area set during a transition appears once updates are active
// again.
void win_SetTransitionActive(bool updatesActive) { updateArea.suppressed = !updatesActive; }

GfxRect gfx_AfterPresent(const Window& window) {
  return updateArea.window == &window && !updateArea.suppressed ? updateArea.rect : GfxRect{};
}

}  // namespace ruvi
