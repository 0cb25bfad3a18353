// `fill` and `draw`: a rectangle, then a colour, an option list or both.
#include <algorithm>
#include <functional>

#include "graphics/port/port_drawing.h"
#include "script/image/image_call.h"

namespace ruvi::imageMethod {
namespace {

constexpr int kCornerRadius = 12;

struct ShapeRow {
  Symbol name;
  ShapeKind kind;
};

constexpr ShapeRow kShapes[] = {
    {sym::rect, ShapeKind::Rectangle},
    {sym::oval, ShapeKind::Oval},
    {sym::roundRect, ShapeKind::RoundedRectangle},
};

struct ShapeArguments {
  GfxRect rect;
  ShapeKind kind;
  int lineSize;
  ColorRecord color;
  ColorRecord outline;
};

std::optional<ShapeArguments> takeShape(ImageCall& call, ShapeKind defaultKind, int defaultLineSize) {
  const auto rect = call.takeRect();
  if (!rect) return std::nullopt;
  const ColorRecord color = call.takeColor().value_or(kWhiteColor);
  const ImageOptions options(call.vm, call.take());
  const ScriptValue type = options.value(sym::shapeType);
  const ShapeRow* shape = type.isSymbol() ? findRow(kShapes, type.symbol()) : nullptr;
  return ShapeArguments{call.mapped(*rect), shape ? shape->kind : defaultKind,
                        std::max(options.integer(sym::lineSize).value_or(defaultLineSize), 0),
                        options.color(sym::color).value_or(color), options.color(sym::bgColor).value_or(kWhiteColor)};
}

// Strokes straddle the edge, so they change pixels outside the rectangle.
GfxRect strokedArea(const GfxRect& rect, int lineSize) {
  const int reach = (lineSize + 1) / 2;
  return {std::min(rect.left, rect.right) - reach, rect.top - reach, std::max(rect.left, rect.right) + reach,
          rect.bottom + reach};
}

void fillPixelByPixel(const Pixmap& pixmap, const GfxRect& rect, ColorRecord index) {
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) pix_SetPixel(pixmap, x, y, index);
  }
}

// One pixel of a straight colour laid over another by its alpha, the result straight too.
uint32_t over(uint32_t under, uint32_t top) {
  const uint32_t topAlpha = top >> 24;
  if (topAlpha == 0xFF) return top;
  const uint32_t topWeight = topAlpha * 0xFF;
  const uint32_t underWeight = (under >> 24) * (0xFF - topAlpha);
  const uint32_t total = topWeight + underWeight;
  if (total == 0) return under;
  uint32_t mixed = (total + 0x7F) / 0xFF << 24;
  for (const int shift : {0, 8, 16}) {
    const uint32_t sum = ((top >> shift) & 0xFF) * topWeight + ((under >> shift) & 0xFF) * underWeight;
    mixed |= (sum + total / 2) / total << shift;
  }
  return mixed;
}

// The port draws colours premultiplied by their alpha, which an image with an alpha channel does not hold. There the
// shape is drawn apart on a clear layer over `area` and laid over the image's colours by its own alpha, so that a
// smoothed edge over a clear pixel keeps the shape's colour. `draw` is given the port and the offset of its pixels.
bool drawShape(ImageCall& call, const GfxRect& area, const std::function<bool(GfxPort&, GfxPoint)>& draw) {
  const Pixmap& image = *call.pixmap;
  const GfxRect bounds = area.intersection(image.bounds());
  if (image.depth != kFormatArgb32.depth || !image.hasAlpha() || image.premultiplied || bounds.empty()) {
    return draw(*call.newPort(), {});
  }
  const Ref<Pixmap> layer = pix_NewPixmap(kFormatArgb32, {}, bounds.width(), bounds.height());
  if (!layer) return false;
  pix_FillBlackOrWhite(*layer, FillShade::Black);
  pix_SetAlpha(*layer, 0);
  GfxPort port(layer);
  gfx_SetPortColorTable(port, call.colorTable());
  if (!draw(port, -bounds.topLeft())) return false;
  pix_Unpremultiply(*layer);
  for (int y = bounds.top; y < bounds.bottom; ++y) {
    for (int x = bounds.left; x < bounds.right; ++x) {
      const uint32_t top = pix_GetRawPixel(*layer, x - bounds.left, y - bounds.top).value_or(0);
      const auto under = pix_GetRawPixel(image, x, y);
      if (top >> 24 != 0 && under) pix_SetRawPixel(image, x, y, over(*under, top));
    }
  }
  return true;
}

}  // namespace

ScriptValue fill(ImageCall& call) {
  auto shape = takeShape(call, ShapeKind::Rectangle, 0);
  if (!shape) return kImageFailure;
  const bool isRect = shape->kind == ShapeKind::Rectangle;
  // Filled, a shape is the same whichever corners come first.
  const GfxRect& r = shape->rect;
  shape->rect = {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom)};
  if (isRect) shape->rect = shape->rect.intersection(call.pixmap->bounds());
  if (isRect && shape->rect.empty()) return kImageFailure;

  // Images of fewer than 8 bits have no outlined rectangles: the fill colour covers the whole rectangle.
  if (isRect && call.pixmap->depth < kMaxIndexedDepth) {
    fillPixelByPixel(*call.pixmap, shape->rect, call.nativeColor(shape->color));
    return call.changed(true, shape->rect);
  }
  const bool isPlainRect = isRect && shape->lineSize == 0;
  const bool filled = isPlainRect ? gfx_FillRectWithColor(*call.newPort(), shape->rect, shape->color)
                                  : drawShape(call, shape->rect, [&](GfxPort& port, GfxPoint offset) {
                                      return gfx_FillShape(port, shape->kind, shape->rect.offset(offset), kCornerRadius,
                                                           shape->lineSize, shape->outline,
                                                           {.fore = shape->color, .back = shape->color}, {});
                                    });
  return call.changed(filled, shape->rect);
}

ScriptValue draw(ImageCall& call) {
  const auto shape = takeShape(call, ShapeKind::Line, 1);
  if (!shape) return kImageFailure;
  GfxRect rect = shape->rect;
  if (rect.bottom < rect.top) rect = {rect.right, rect.bottom, rect.left, rect.top};
  const GfxRect area = strokedArea(rect, shape->lineSize);
  const bool drawn = drawShape(call, area, [&](GfxPort& port, GfxPoint offset) {
    return gfx_FrameShape(port, shape->kind, rect.offset(offset), kCornerRadius, shape->lineSize,
                          {.fore = shape->color}, {});
  });
  return call.changed(drawn, area);
}

}  // namespace ruvi::imageMethod
