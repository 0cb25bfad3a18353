/*
 * Paints the steps of a transition into the window from two kept pictures, the new frame and a
 * copy of the window made on construction. Rectangles come in counted from the area's corner;
 * inWindow shifts and clips them, and copyMoved keeps both source and destination within the area.
 */
#include "graphics/port/port_copy.h"
#include "graphics/port/port_drawing.h"
#include "graphics/port/window_port.h"
#include "stage/transitions/patterns.h"

namespace ruvi {
namespace {

// Copies the area of a frame, moved by the offset, as far as it stays within the area.
void copyMoved(GfxPort& window, const GfxPort& frame, const GfxRect& area, GfxPoint offset) {
  // With an area from 0 to 100 and an offset of 30, the source is 0 to 70 and lands on 30 to 100.
  const GfxRect source = area.offset(-offset).intersection(area);
  if (!source.empty()) gfx_CopyRectSameFormat(window, source.topLeft() + offset, frame, source);
}

Ref<GfxPort> inFormatOf(const GfxPort& window, Ref<GfxPort> frame) {
  const PixelFormat format = window.pixmap()->format();
  // A frame in another format is converted once, so that each step can use the same-format copy.
  if (frame->pixmap() && frame->pixmap()->format() == format) return frame;
  Ref<GfxPort> converted = makeRef<GfxPort>(pix_NewPixmap(format, {}, frame->bounds().right, frame->bounds().bottom));
  gfx_CopyBetweenWindowAndPort(*converted, *frame, frame->bounds());
  return converted;
}

}  // namespace

TransitionCanvas::TransitionCanvas(Ref<GfxPort> window, Ref<GfxPort> newFrame, const GfxRect& area)
    : window_(std::move(window)),
      newFrame_(inFormatOf(*window_, std::move(newFrame))),
      oldFrame_(makeRef<GfxPort>(pix_Duplicate(window_->pixmap()))),
      area_(area) {}

GfxRect TransitionCanvas::inWindow(const GfxRect& rect) const {
  return rect.offset(area_.topLeft()).intersection(area_);
}

void TransitionCanvas::reveal(const GfxRect& part) { copyMoved(*window_, *newFrame_, inWindow(part), {}); }

void TransitionCanvas::showNew(GfxPoint offset) { copyMoved(*window_, *newFrame_, area_, offset); }

void TransitionCanvas::showOld(GfxPoint offset) { copyMoved(*window_, *oldFrame_, area_, offset); }

void TransitionCanvas::invertOutline(const GfxRect& rect) {
  const GfxRect outline = inWindow(rect);
  // The clipped rectangle itself is framed, so a box that sticks out is outlined along the area's
  // edge.
  trn_InvertOutline(*window_, outline, outline);
}

void trn_InvertOutline(GfxPort& window, const GfxRect& outline, const GfxRect& clip) {
  const PortStateScope scope(window);
  if (gfx_ClipPortToRect(window, clip)) gfx_InvertFrameRect(window, outline);
}

}  // namespace ruvi
