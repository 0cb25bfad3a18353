// A port is the source or destination of every 2D operation. It binds a pixmap, the tables that give indexed pixels
// their meaning, a clip rectangle and the drawing state.
//
// A passing port can live on the stack: `GfxPort port(pixmap, table);`.
#pragma once

#include "graphics/color/color_table.h"
#include "graphics/pixmap/pixmap.h"
#include "platform/base/geometry.h"
#include "platform/base/ref.h"
#include "platform/drawing/draw_context.h"

namespace ruvi {

// What a port lends to code that works on its pixels directly.
struct PortPixels {
  PixmapInfo info;  // Zero without a pixmap.
  GfxRect clip;
  const ColorTable* colorTable = nullptr;
  const InverseTable* inverseTable = nullptr;
  class GfxPort* port = nullptr;
};

class GfxPort : public RefCounted, private SurfacePalette {
 public:
  GfxPort() = default;
  GfxPort(const GfxPort&) = delete;
  GfxPort& operator=(const GfxPort&) = delete;
  // Attaches the pixmap and, when there is a table, sets the port's colours from it.
  explicit GfxPort(Ref<Pixmap> pixmap, Ref<ColorTable> table = {});

  Pixmap* pixmap() const { return pixmap_.get(); }
  ColorTable* colorTable() const { return colorTable_.get(); }
  // After gfx_SetPortColors it is built when first needed, and again when the colours have changed.
  InverseTable* inverseTable() const;
  GfxRect bounds() const { return pixmap_ ? pixmap_->bounds() : GfxRect{}; }
  // Never reaches outside the pixmap.
  const GfxRect& clip() const { return context_.state().clip; }
  DrawContext& context() { return context_; }
  const DrawContext& context() const { return context_; }

 private:
  friend bool gfx_SetPortPixmap(GfxPort&, Ref<Pixmap>);
  friend bool gfx_SetPortColorTable(GfxPort&, Ref<ColorTable>);
  friend bool gfx_SetPortInverseTable(GfxPort&, Ref<InverseTable>);
  friend bool gfx_SetPortColors(GfxPort&, Ref<ColorTable>);
  friend bool gfx_SetPortColors(GfxPort&, const GfxPort&);
  friend bool gfx_SavePortState(GfxPort&);
  friend bool gfx_RestorePortState(GfxPort&);
  friend bool gfx_ClipPortToRect(GfxPort&, const GfxRect&);
  friend bool gfx_LockPortPixels(GfxPort&, PortPixels&);
  friend bool gfx_UnlockPortPixels(PortPixels&);

  uint32_t colorOf(uint8_t index) const override;
  uint8_t indexOf(uint32_t color) const override;

  Ref<Pixmap> pixmap_;
  Ref<ColorTable> colorTable_;
  mutable Ref<InverseTable> inverseTable_;
  bool followsColorTable_ = false;
  DrawContext context_;
  bool pixelsLent_ = false;
  // The last answer of indexOf: a fill asks for the same colour again and again.
  mutable struct {
    uint32_t seed = 0;
    uint32_t color = 0;
    uint8_t index = 0;
  } lastMatch_;
};

Ref<GfxPort> gfx_NewPort();

// Attaches a pixmap, or with null detaches. The clip becomes its bounds and the drawing state starts afresh.
bool gfx_SetPortPixmap(GfxPort& port, Ref<Pixmap> pixmap);
inline Pixmap* gfx_GetPortPixmap(const GfxPort& port) { return port.pixmap(); }
// The attached pixmap's description; zero when there is none.
PixmapInfo gfx_GetPortBounds(const GfxPort& port);

bool gfx_SetPortColorTable(GfxPort& port, Ref<ColorTable> table);
bool gfx_SetPortInverseTable(GfxPort& port, Ref<InverseTable> table);
inline ColorTable* gfx_GetPortColorTable(const GfxPort& port) { return port.colorTable(); }
inline InverseTable* gfx_GetPortInverseTable(const GfxPort& port) { return port.inverseTable(); }
// Sets both tables: a colour table and its inverse, or those of another port.
bool gfx_SetPortColors(GfxPort& port, Ref<ColorTable> table);
bool gfx_SetPortColors(GfxPort& port, const GfxPort& source);

// The clip only narrows; restoring a saved state is the way to widen it again. False when nothing is left.
bool gfx_ClipPortToRect(GfxPort& port, const GfxRect& rect);
bool gfx_SavePortState(GfxPort& port);
bool gfx_RestorePortState(GfxPort& port);

// Saves a port's clip and drawing state for the length of a scope.
class PortStateScope {
 public:
  explicit PortStateScope(GfxPort& port) : port_(port), saved_(gfx_SavePortState(port)) {}
  PortStateScope(const PortStateScope&) = delete;
  PortStateScope& operator=(const PortStateScope&) = delete;
  ~PortStateScope() {
    if (saved_) gfx_RestorePortState(port_);
  }

 private:
  GfxPort& port_;
  bool saved_;
};

// While its pixels are lent a port still draws, but refuses to change its pixmap, tables, clip or state.
bool gfx_LockPortPixels(GfxPort& port, PortPixels& pixels);
bool gfx_UnlockPortPixels(PortPixels& pixels);

}  // namespace ruvi
