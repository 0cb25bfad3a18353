#include "graphics/port/port_drawing.h"

#include <algorithm>

#include "platform/drawing/pixel_formats.h"

namespace ruvi {
namespace {

uint32_t fillValue(const GfxPort& port, ColorRecord color) {
  const int depth = port.pixmap()->depth;
  const uint32_t rgb = blt_ColorToPixel32(color, port.colorTable());
  if (depth > 8) return depth == 16 ? narrowTo15(rgb) : kAlphaBits | rgb;
  // The index, or the red of a colour that there is no table to look for in.
  return color.isRgb() && port.colorTable() ? clr_NearestIndex(*port.colorTable(), rgb) : color.red;
}

void gfx_FillRows(const Pixmap& pixmap, const GfxRect& area, uint32_t value) {
  for (int y = area.top; y < area.bottom; ++y) {
    switch (pixmap.depth) {
      case 8: std::fill_n(pixmap.row(y) + area.left, area.width(), static_cast<uint8_t>(value)); break;
      case 16: std::fill_n(pixmap.row16(y) + area.left, area.width(), static_cast<uint16_t>(value)); break;
      case 32: std::fill_n(pixmap.row32(y) + area.left, area.width(), value); break;
      default:
        for (int x = area.left; x < area.right; ++x) storePixel24(pixmap.row(y), x, value);
    }
  }
}

Paint solidPaint(const GfxPort& port, ColorRecord color) {
  return Paint::solid(blt_ColorToPixel32(color, port.colorTable()));
}

Paint cellPaint(std::vector<uint32_t> cell, int width, int height) {
  return {0, std::make_shared<const std::vector<uint32_t>>(std::move(cell)), width, height};
}

Paint bitPaint(const GfxPort& port, const FillPattern& pattern) {
  const uint32_t fore = solidPaint(port, pattern.fore).color;
  const uint32_t back = solidPaint(port, pattern.back).color;
  std::vector<uint32_t> cell;
  for (const uint8_t row : pattern.bits) {
    for (int column = 0; column < Paint::kCellSize; ++column) cell.push_back(row >> column & 1 ? fore : back);
  }
  return cellPaint(std::move(cell), Paint::kCellSize, Paint::kCellSize);
}

// A tile without pixels paints nothing.
Paint tilePaint(const FillPattern& pattern) {
  const GfxPort* port = pattern.tilePort;
  const GfxRect area = port ? pattern.tileArea.intersection(port->bounds()) : GfxRect{};
  if (area.empty()) return {0, nullptr};
  const Pixmap& tile = *port->pixmap();
  const auto pixelAt = [&](int x, int y) {
    if (tile.depth >= 8) return port->context().surface().load(x, y);
    return solidPaint(*port, ColorRecord::fromIndex(loadIndex(tile.row(y), x, tile.depth))).color;
  };
  std::vector<uint32_t> cell;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) cell.push_back(pixelAt(x, y));
  }
  return cellPaint(std::move(cell), area.width(), area.height());
}

void setPaint(GfxPort& port, const Paint& paint) {
  port.context().state().fill = port.context().state().stroke = paint;
}

Shape insetShape(ShapeKind kind, const GfxRect& r, double inset, double cornerRadius = 0) {
  return {kind, r.left + inset, r.top + inset, r.right - inset, r.bottom - inset, cornerRadius};
}

// An outline of half the shape's size or wider covers the whole shape. Its stroke would not: its inner edge passes the
// middle and turns over, which leaves a hole in a curve, and a path with nothing inside it draws nothing. `outline` is
// the path that the stroke follows, half the line's width inside the shape's edge.
bool coversWholeShape(const Shape& outline, int lineWidth) {
  return outline.right - outline.left <= lineWidth || outline.bottom - outline.top <= lineWidth;
}

// Strokes cover whole pixels. An outline of width w covers the w pixels inside the rectangle's edge, so that the
// shape stays within its rectangle. A line runs between the corners, moved onto pixel centres across its length when
// its width is odd, so that it covers w pixels across rather than parts of w + 1; a level or upright line is not moved
// along its length, so that it ends at its corners as a wider one does, and not half way into its end pixels.
Shape strokedShape(ShapeKind kind, const GfxRect& r, int lineWidth, double cornerRadius) {
  if (kind != ShapeKind::Line) return insetShape(kind, r, lineWidth / 2.0, cornerRadius);
  const double centre = lineWidth % 2 == 1 ? 0.5 : 0;
  const double x = r.left == r.right || r.top != r.bottom ? centre : 0;
  const double y = r.top == r.bottom || r.left != r.right ? centre : 0;
  return {kind, r.left + x, r.top + y, r.right + x, r.bottom + y, 0};
}

// A shape is the same whichever corners its rectangle names first; a line runs between them as given.
GfxRect ordered(ShapeKind kind, const GfxRect& r) {
  if (kind == ShapeKind::Line) return r;
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

}  // namespace

bool gfx_FillRectWithColor(GfxPort& port, const GfxRect& rect, ColorRecord color) {
  if (!port.pixmap()) return false;
  const GfxRect area = rect.intersection(port.clip());
  if (area.empty()) return true;
  if (port.pixmap()->depth < 8) return false;
  gfx_FillRows(*port.pixmap(), area, fillValue(port, color));
  return true;
}

// The fill reaches the middle of the outline, which is stroked over it, so that the outline's smoothed inner edge lies
// over the fill: a fill that stopped at that edge let what was there before show through as a ring along a curve. An
// outline too wide for the shape covers all of it.
bool gfx_FillShape(GfxPort& port, ShapeKind kind, const GfxRect& given, int cornerRadius, int lineWidth,
                   ColorRecord lineColor, const FillPattern& pattern, const InkParams& ink) {
  gfx_SetPatternColor(port, pattern);
  gfx_ApplyInkBlend(port, ink);
  if (kind == ShapeKind::Line) return true;
  const GfxRect rect = ordered(kind, given);
  lineWidth = std::max(lineWidth, 0);
  const Shape outline = strokedShape(kind, rect, lineWidth, cornerRadius);
  if (lineWidth > 0 && coversWholeShape(outline, lineWidth)) {
    gfx_SetContextColor(port, lineColor);
    port.context().fillShape(insetShape(kind, rect, 0, cornerRadius));
    return true;
  }
  port.context().fillShape(outline);
  if (lineWidth > 0) {
    port.context().state().lineWidth = lineWidth;
    gfx_SetContextColor(port, lineColor);
    port.context().strokeShape(outline);
  }
  return true;
}

bool gfx_FrameShape(GfxPort& port, ShapeKind kind, const GfxRect& given, int cornerRadius, int lineWidth,
                    const FillPattern& pattern, const InkParams& ink) {
  gfx_SetPatternColor(port, pattern);
  gfx_ApplyInkBlend(port, ink);
  port.context().state().lineWidth = lineWidth;
  const GfxRect rect = ordered(kind, given);
  const Shape outline = strokedShape(kind, rect, lineWidth, cornerRadius);
  if (kind == ShapeKind::Line || !coversWholeShape(outline, lineWidth)) {
    port.context().strokeShape(outline);
  } else if (lineWidth > 0) {
    port.context().fillShape(insetShape(kind, rect, 0, cornerRadius));  // the line covers the whole shape
  }
  return true;
}

bool gfx_DrawQuadShape(GfxPort&, ShapeKind, const GfxQuad&) { return true; }

bool gfx_StrokeRectInset(GfxPort& port, const GfxRect& rect, int inset, ColorRecord color) {
  if (inset <= 0) return false;
  DrawContext& context = port.context();
  context.saveState();
  gfx_SetContextColor(port, color);
  context.state().lineWidth = inset;
  const Shape shape = strokedShape(ShapeKind::Rectangle, rect, inset, 0);
  if (!coversWholeShape(shape, inset)) {
    context.strokeShape(shape);
  } else if (!rect.empty()) {
    context.fillShape(insetShape(ShapeKind::Rectangle, rect, 0));  // the frame covers the whole rectangle
  }
  return context.restoreState();
}

bool gfx_InvertFrameRect(GfxPort& port, const GfxRect& rect) {
  DrawContext& context = port.context();
  context.saveState();
  context.state().blendMode = BlendMode::Difference;
  gfx_SetContextColor(port, kWhiteColor);
  // A line along the middle of the edge pixels inverts those and nothing outside.
  context.state().lineWidth = 1;
  context.strokeShape(insetShape(ShapeKind::Rectangle, rect, 0.5));
  return context.restoreState();
}

void gfx_SetContextColor(GfxPort& port, ColorRecord color) { setPaint(port, solidPaint(port, color)); }

void gfx_SetPatternColor(GfxPort& port, const FillPattern& pattern) {
  switch (pattern.kind) {
    case FillPattern::Kind::Solid: return gfx_SetContextColor(port, pattern.fore);
    case FillPattern::Kind::Bits: return setPaint(port, bitPaint(port, pattern));
    case FillPattern::Kind::Tile: return setPaint(port, tilePaint(pattern));
  }
}

void gfx_ApplyInkBlend(GfxPort& port, const InkParams& ink) {
  DrawState& state = port.context().state();
  state.alpha = 1;
  switch (ink.ink) {
    case Ink::Blend:
    case Ink::BlendBackgroundTransparent: state.alpha = std::min(ink.blendLevel / 255.0, 1.0); [[fallthrough]];
    case Ink::Copy: state.blendMode = BlendMode::Normal; break;
    case Ink::Subtract:
    case Ink::SubtractPin: state.blendMode = BlendMode::Difference; break;
    default: break;
  }
}

}  // namespace ruvi
