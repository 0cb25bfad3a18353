/*
 * Does the arithmetic behind the rect and point methods, on plain structs and without touching
 * script values. Moving and growing keep 64 bits, the set operations go through GfxRect, and
 * mapping scales each axis by itself.
 */
#include "script/values/script_geometry.h"

#include <algorithm>

namespace ruvi {
namespace {

// Script integers wrap rather than overflow.
int64_t plus(int64_t a, int64_t b) { return static_cast<int64_t>(uint64_t(a) + uint64_t(b)); }
int64_t minus(int64_t a, int64_t b) { return static_cast<int64_t>(uint64_t(a) - uint64_t(b)); }

int64_t mapCoordinate(int64_t at, int64_t fromStart, int64_t fromEnd, int64_t toStart, int64_t toEnd) {
  // Also keeps the division below from dividing by zero.
  if (fromStart == fromEnd) return 0;
  // For 15 in 10..20 mapped to 100..300: 5 * 200 / 10 = 100, which added to 100 gives 200. The
  // product of two 64-bit numbers needs the 128 bits.
  const __int128_t scaled = __int128_t{minus(at, fromStart)} * minus(toEnd, toStart) / minus(fromEnd, fromStart);
  return static_cast<int64_t>(std::clamp<__int128_t>(toStart + scaled, INT16_MIN, INT16_MAX));
}

}  // namespace

ScriptRect geo_PointsToScriptRect(ScriptPoint topLeft, ScriptPoint bottomRight) {
  return {topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
}

ScriptRect geo_OffsetScriptRect(const ScriptRect& rect, int64_t dh, int64_t dv) {
  return {plus(rect.top, dv), plus(rect.left, dh), plus(rect.bottom, dv), plus(rect.right, dh)};
}

ScriptRect geo_InflateScriptRect(const ScriptRect& rect, int64_t dh, int64_t dv) {
  // Each edge moves outward, so a dh of 5 makes the rect 10 wider; a negative one shrinks it.
  return {minus(rect.top, dv), minus(rect.left, dh), plus(rect.bottom, dv), plus(rect.right, dh)};
}

ScriptRect geo_IntersectScriptRect(const ScriptRect& a, const ScriptRect& b) {
  return ScriptRect::from(a.narrowed().intersection(b.narrowed()));
}

ScriptRect geo_UnionScriptRect(const ScriptRect& a, const ScriptRect& b) {
  const GfxRect both = a.narrowed().united(b.narrowed());
  // An empty union could still carry coordinates, so it is replaced by zeros.
  return both.empty() ? ScriptRect{} : ScriptRect::from(both);
}

bool geo_PointInScriptRect(ScriptPoint point, const ScriptRect& rect) {
  return rect.narrowed().contains(point.narrowed());
}

ScriptPoint geo_MapScriptPoint(ScriptPoint point, const ScriptRect& from, const ScriptRect& to) {
  return {.v = mapCoordinate(point.v, from.top, from.bottom, to.top, to.bottom),
          .h = mapCoordinate(point.h, from.left, from.right, to.left, to.right)};
}

ScriptRect geo_MapScriptRect(const ScriptRect& rect, const ScriptRect& from, const ScriptRect& to) {
  // The corners are mapped and clamped separately, so a target with right below left gives a
  // mirrored rect.
  return geo_PointsToScriptRect(geo_MapScriptPoint({rect.top, rect.left}, from, to),
                                geo_MapScriptPoint({rect.bottom, rect.right}, from, to));
}

}  // namespace ruvi
