// Rectangles and points as native code exchanges them with scripts.
#pragma once

#include <cstdint>

#include "platform/base/geometry.h"

namespace ruvi {

struct ScriptPoint {
  int64_t v = 0;
  int64_t h = 0;

  static ScriptPoint from(GfxPoint point) { return {.v = point.y, .h = point.x}; }
  GfxPoint narrowed() const { return {static_cast<int32_t>(h), static_cast<int32_t>(v)}; }
};

struct ScriptRect {
  int64_t top = 0;
  int64_t left = 0;
  int64_t bottom = 0;
  int64_t right = 0;

  static ScriptRect from(const GfxRect& rect) { return {rect.top, rect.left, rect.bottom, rect.right}; }
  GfxRect narrowed() const {
    return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
            static_cast<int32_t>(bottom)};
  }
};

ScriptRect geo_PointsToScriptRect(ScriptPoint topLeft, ScriptPoint bottomRight);
ScriptRect geo_OffsetScriptRect(const ScriptRect& rect, int64_t dh, int64_t dv);
ScriptRect geo_InflateScriptRect(const ScriptRect& rect, int64_t dh, int64_t dv);

// These three work on 32-bit coordinates, and an empty result is all zeros.
ScriptRect geo_IntersectScriptRect(const ScriptRect& a, const ScriptRect& b);
ScriptRect geo_UnionScriptRect(const ScriptRect& a, const ScriptRect& b);
bool geo_PointInScriptRect(ScriptPoint point, const ScriptRect& rect);

// Truncates toward zero and clamps to 16 bits; a source without width or height gives 0 on that axis.
ScriptPoint geo_MapScriptPoint(ScriptPoint point, const ScriptRect& from, const ScriptRect& to);
ScriptRect geo_MapScriptRect(const ScriptRect& rect, const ScriptRect& from, const ScriptRect& to);

}  // namespace ruvi
