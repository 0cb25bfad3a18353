// `fill` and `draw`: a rectangle, then a colour, an option list or both.
#include <algorithm>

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
  const Ref<GfxPort> port = call.newPort();
  const bool filled = isPlainRect ? gfx_FillRectWithColor(*port, shape->rect, shape->color)
                                  : gfx_FillShape(*port, shape->kind, shape->rect, kCornerRadius, shape->lineSize,
                                                  shape->outline, {.fore = shape->color, .back = shape->color}, {});
  return call.changed(filled, shape->rect);
}

ScriptValue draw(ImageCall& call) {
  const auto shape = takeShape(call, ShapeKind::Line, 1);
  if (!shape) return kImageFailure;
  GfxRect rect = shape->rect;
  if (rect.bottom < rect.top) rect = {rect.right, rect.bottom, rect.left, rect.top};
  const bool drawn =
      gfx_FrameShape(*call.newPort(), shape->kind, rect, kCornerRadius, shape->lineSize, {.fore = shape->color}, {});
  return call.changed(drawn, strokedArea(rect, shape->lineSize));
}

}  // namespace ruvi::imageMethod
