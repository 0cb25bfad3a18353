// Points, rectangles and shapes of a styled-text document. Coordinates are 64-bit document units (points),
// vertical first; a rectangle is half-open and empty when either extent is zero. A shape is a list of rectangles
// whose element 0 is their bounds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ruvi {

struct StePoint {
  int64_t v = 0;
  int64_t h = 0;

  bool operator==(const StePoint&) const = default;
};

struct SteRect {
  int64_t top = 0;
  int64_t left = 0;
  int64_t bottom = 0;
  int64_t right = 0;

  bool operator==(const SteRect&) const = default;
  constexpr int64_t width() const { return right - left; }
  constexpr int64_t height() const { return bottom - top; }
  constexpr StePoint topLeft() const { return {top, left}; }
  constexpr StePoint botRight() const { return {bottom, right}; }
};

// Element 0 is the bounds, elements 1.. the rectangles. A shape made from no rectangle holds two zero rectangles.
struct SteShape {
  std::vector<SteRect> rects{SteRect{}, SteRect{}};

  const SteRect& bounds() const { return rects.front(); }
  size_t count() const { return rects.size() - 1; }
};

// The coordinates handed to the drawing layer are kept within this.
inline constexpr int64_t kSteCoordinateLimit = 16380;

// Shape properties: what the layout needs to know of a page or exclusion area.
enum SteShapeProperty : uint16_t {
  kShapeSeveralRects = 0x1,
  kShapeWidthsDiffer = 0x2,
  kShapeRectsOverlapRows = 0x4,
  kShapeRectsIntersect = 0x8,
  kShapeRectsTouch = 0x10,
};

SteShape ste_NewShape(const SteRect* rect);
void ste_DisposeShape(SteShape& shape);
// Element 0 of a list of records; for a shape, its bounds.
template <class Record>
void ste_CopyFirstRecord(const std::vector<Record>& records, Record& out) {
  if (!records.empty()) out = records.front();
}
// Resolution scaling leaves coordinates as they are: only the bounds are brought up to date.
void ste_ScaleShapes(SteShape& shape, int64_t oldResolution, int64_t newResolution);
void ste_SetShapeRect(SteShape& shape, const SteRect* rect);
bool ste_ShapeIsEmpty(const SteShape& shape);
void ste_RecomputeShapeBounds(SteShape& shape);
void ste_AddRectToShape(SteShape& shape, const SteRect& rect);
// The parts of b not covered by a.
SteShape ste_ShapeDifference(const SteShape& a, const SteShape& b);
uint16_t ste_ShapeProperties(const SteShape& shape);
// Unites rectangles that can take one another, then sorts them by top.
void ste_MergeShape(SteShape& shape);

void ste_OffsetRect(SteRect& rect, int64_t h, int64_t v);
void ste_InsetRect(SteRect& rect, int64_t h, int64_t v);
SteRect ste_UnionRect(const SteRect& a, const SteRect& b);
// True and the intersection when the rectangles overlap strictly; a missing rectangle gives the other one.
bool ste_SectRect(const SteRect* a, const SteRect* b, SteRect* out);
bool ste_RectContains(const SteRect& outer, const SteRect& inner);
bool ste_PointInRect(StePoint point, const SteRect& rect);
bool ste_EmptyRect(const SteRect& rect);
SteRect ste_CopyRect(const SteRect& source, const StePoint* offset);
// The pieces of `rect` outside `cut`, in the order above, left, right, below: -1 when `cut` holds all of `rect`,
// 0 when they do not overlap.
int ste_SubtractRect(const SteRect& cut, const SteRect& rect, std::array<SteRect, 4>& pieces);
int16_t ste_ClampCoordinate(int64_t value);
constexpr int64_t ste_Abs(int64_t value) { return value < 0 ? -value : value; }
// 1 for ordinary text, 2 for the value 0x100 and 3 for a multi-byte encoding class.
int ste_EncodingClass(int64_t value);
// True when every 16-bit word of the bytes is zero; fewer than two bytes count as zero.
bool ste_AllZero(const void* words, size_t byteCount);

// A rectangle of 16-bit coordinates as the drawing layer and older records hold it.
struct SteRect16 {
  int16_t top = 0;
  int16_t left = 0;
  int16_t bottom = 0;
  int16_t right = 0;

  bool operator==(const SteRect16&) const = default;
};
SteRect ste_RectFrom16(const SteRect16& rect);
SteRect16 ste_RectTo16(const SteRect& rect, const StePoint* offset);

}  // namespace ruvi
