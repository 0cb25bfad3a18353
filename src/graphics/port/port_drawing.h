// Fills, shapes and outlines in a port of 8 bits or more, inside its clip.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/blit/ink.h"
#include "graphics/geometry/quad.h"
#include "graphics/port/port.h"

namespace ruvi {

struct FillPattern {
  enum class Kind : int32_t { Solid = 0, Bits = 1, Tile = 2 };

  Kind kind = Kind::Solid;
  ColorRecord fore = kBlackColor;
  ColorRecord back = kWhiteColor;
  std::array<uint8_t, 8> bits{};  // A byte a row, the lowest bit leftmost; set bits take the fore colour.
  GfxPort* tilePort = nullptr;
  GfxRect tileArea{};
};

bool gfx_FillRectWithColor(GfxPort& port, const GfxRect& rect, ColorRecord color);
// With a line width, the shape is inset by it and then outlined in the line colour.
bool gfx_FillShape(GfxPort& port, ShapeKind kind, const GfxRect& rect, int cornerRadius, int lineWidth,
                   ColorRecord lineColor, const FillPattern& pattern, const InkParams& ink);
bool gfx_FrameShape(GfxPort& port, ShapeKind kind, const GfxRect& rect, int cornerRadius, int lineWidth,
                    const FillPattern& pattern, const InkParams& ink);
// Shapes are not drawn into quadrilaterals on this platform.
bool gfx_DrawQuadShape(GfxPort& port, ShapeKind kind, const GfxQuad& quad);
// A frame `inset` pixels wide over the pixels inside the rectangle's edge, whole pixels in the colour.
bool gfx_StrokeRectInset(GfxPort& port, const GfxRect& rect, int inset, ColorRecord color);
// Inverts the rectangle's edge pixels.
bool gfx_InvertFrameRect(GfxPort& port, const GfxRect& rect);

// For drawing through `port.context()`, as text does with fillCoverage.
void gfx_SetContextColor(GfxPort& port, ColorRecord color);
void gfx_SetPatternColor(GfxPort& port, const FillPattern& pattern);
void gfx_ApplyInkBlend(GfxPort& port, const InkParams& ink);

}  // namespace ruvi
