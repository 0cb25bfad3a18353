/*
 * Keeps a port's pixmap, tables and drawing context in step. The setters and the clip and state
 * functions refuse while pixelsLent_ is set, from gfx_LockPortPixels until gfx_UnlockPortPixels.
 * The context turns indices into colours and back through the port itself, which is its palette
 * only while there is a colour table. The inverse table is either set by hand or, after
 * gfx_SetPortColors, fetched to suit the colour table on demand.
 */
#include "graphics/port/port.h"

#include "graphics/pixmap/platform_image.h"

namespace ruvi {

GfxPort::GfxPort(Ref<Pixmap> pixmap, Ref<ColorTable> table) {
  gfx_SetPortPixmap(*this, std::move(pixmap));
  if (table) gfx_SetPortColors(*this, std::move(table));
}

uint32_t GfxPort::colorOf(uint8_t index) const {
  return blt_ColorToPixel32(ColorRecord::fromIndex(index), colorTable_.get());
}

uint8_t GfxPort::indexOf(uint32_t color) const {
  // The seed is compared too, so that an answer from another state of the table is not reused.
  if (lastMatch_.seed != colorTable_->seed || lastMatch_.color != color) {
    lastMatch_ = {colorTable_->seed, color, clr_NearestIndex(*colorTable_, color)};
  }
  return lastMatch_.index;
}

Ref<GfxPort> gfx_NewPort() { return makeRef<GfxPort>(); }

bool gfx_SetPortPixmap(GfxPort& port, Ref<Pixmap> pixmap) {
  if (port.pixelsLent_) return false;
  port.pixmap_ = std::move(pixmap);
  port.context_ = DrawContext(port.pixmap_ ? surfaceOf(*port.pixmap_) : Surface{});
  // The new context has no palette yet, so a colour table set earlier must be connected again.
  if (port.colorTable_) port.context_.setPalette(&port);
  return true;
}

PixmapInfo gfx_GetPortBounds(const GfxPort& port) {
  if (!port.pixmap()) return {};
  return *port.pixmap();
}

bool gfx_SetPortColorTable(GfxPort& port, Ref<ColorTable> table) {
  if (port.pixelsLent_) return false;
  port.colorTable_ = std::move(table);
  port.context_.setPalette(port.colorTable_ ? &port : nullptr);
  return true;
}

bool gfx_SetPortInverseTable(GfxPort& port, Ref<InverseTable> table) {
  if (port.pixelsLent_) return false;
  port.inverseTable_ = std::move(table);
  port.followsColorTable_ = false;
  return true;
}

bool gfx_SetPortColors(GfxPort& port, Ref<ColorTable> table) {
  if (!gfx_SetPortColorTable(port, std::move(table)) || !gfx_SetPortInverseTable(port, {})) return false;
  // This has to come last, because gfx_SetPortInverseTable clears the flag.
  port.followsColorTable_ = true;
  return true;
}

bool gfx_SetPortColors(GfxPort& port, const GfxPort& source) {
  // Only the colour table is passed on here; the port then fetches the inverse itself.
  if (source.followsColorTable_) return gfx_SetPortColors(port, source.colorTable_);
  return gfx_SetPortColorTable(port, source.colorTable_) && gfx_SetPortInverseTable(port, source.inverseTable_);
}

InverseTable* GfxPort::inverseTable() const {
  if (followsColorTable_ && colorTable_) inverseTable_ = clr_SharedInverseTable(*colorTable_);
  return inverseTable_.get();
}

bool gfx_ClipPortToRect(GfxPort& port, const GfxRect& rect) {
  return !port.pixelsLent_ && port.context_.clipToRect(rect);
}

bool gfx_SavePortState(GfxPort& port) {
  if (port.pixelsLent_) return false;
  port.context_.saveState();
  return true;
}

bool gfx_RestorePortState(GfxPort& port) { return !port.pixelsLent_ && port.context_.restoreState(); }

bool gfx_LockPortPixels(GfxPort& port, PortPixels& pixels) {
  if (port.pixelsLent_) return false;
  port.pixelsLent_ = true;
  pixels = {gfx_GetPortBounds(port), port.clip(), port.colorTable(), port.inverseTable(), &port};
  return true;
}

bool gfx_UnlockPortPixels(PortPixels& pixels) {
  if (!pixels.port || !pixels.port->pixelsLent_) return false;
  pixels.port->pixelsLent_ = false;
  // Clearing the loan makes a second unlock with the same PortPixels return false.
  pixels = {};
  return true;
}

}  // namespace ruvi
