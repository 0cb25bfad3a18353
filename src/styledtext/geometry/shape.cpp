/*
 * Computes with half-open rectangles and with shapes, which are lists of rectangles led by their
 * bounds. The rectangle functions keep no state; the shape functions edit the list and bring
 * element 0 up to date before they return, because the emptiness test and the quick overlap test
 * of the difference read only that element. A difference cuts rectangles into pieces, gathers them
 * through the adding function and ends with a merge, which joins pieces, renews the bounds and
 * sorts.
 */
#include "styledtext/geometry/shape.h"

#include <algorithm>
#include <cstddef>

namespace ruvi {

namespace {

bool overlaps(const SteRect& a, const SteRect& b) {
  return a.top < b.bottom && b.top < a.bottom && a.left < b.right && b.left < a.right;
}

// A rectangle of the shape can take r when it holds it, or when the two share their side edges and a horizontal
// edge line, or their top and lower edges and a vertical edge line: their union is then a rectangle.
bool canTake(const SteRect& into, const SteRect& r) {
  if (ste_RectContains(into, r)) return true;
  // With equal sides, r either continues `into` (rows 0..10 and 10..25 give 0..25) or starts or
  // ends on the same line, so that one holds the other. Either way the union covers nothing that
  // neither had.
  if (r.left == into.left && r.right == into.right &&
      (r.top == into.bottom || r.top == into.top || r.bottom == into.bottom || r.bottom == into.top))
    return true;
  return r.top == into.top && r.bottom == into.bottom &&
         (r.left == into.right || r.left == into.left || r.right == into.right || r.right == into.left);
}

}  // namespace

SteShape ste_NewShape(const SteRect* rect) {
  SteShape shape;
  ste_SetShapeRect(shape, rect);
  return shape;
}

// Leaves the two zero rectangles of an empty shape, not an empty list, so the shape can be used
// again and loops from element 1 stay valid.
void ste_DisposeShape(SteShape& shape) { shape.rects.assign({SteRect{}, SteRect{}}); }

void ste_ScaleShapes(SteShape& shape, int64_t, int64_t) { ste_RecomputeShapeBounds(shape); }

bool ste_AllZero(const void* words, size_t byteCount) {
  const auto* bytes = static_cast<const uint8_t*>(words);
  // The count is rounded down to whole words: of 5 bytes 4 are tested and the fifth is ignored.
  return std::all_of(bytes, bytes + (byteCount / 2) * 2, [](uint8_t b) { return b == 0; });
}

void ste_SetShapeRect(SteShape& shape, const SteRect* rect) {
  const SteRect r = rect ? *rect : SteRect{};
  shape.rects.assign({r, r});
}

// The size test comes first because bounds() may not be called on an empty list.
bool ste_ShapeIsEmpty(const SteShape& shape) { return shape.rects.size() < 2 || ste_EmptyRect(shape.bounds()); }

void ste_RecomputeShapeBounds(SteShape& shape) {
  if (shape.rects.size() < 2) {
    shape.rects.assign({SteRect{}, SteRect{}});
    return;
  }
  SteRect bounds = shape.rects[1];
  for (size_t i = 2; i < shape.rects.size(); ++i) bounds = ste_UnionRect(bounds, shape.rects[i]);
  shape.rects[0] = bounds;
}

void ste_AddRectToShape(SteShape& shape, const SteRect& rect) {
  if (ste_EmptyRect(rect)) return;
  if (ste_ShapeIsEmpty(shape)) {
    ste_SetShapeRect(shape, &rect);
    return;
  }
  auto& rects = shape.rects;
  size_t found = 0;
  // Index 0 is the bounds, so `found` can use 0 for "none". The first rectangle that can take the
  // new one gets it; whether the grown one could now join a third is left to ste_MergeShape.
  for (size_t i = 1; i < rects.size() && !found; ++i)
    if ((i == 1 && ste_EmptyRect(rects[i])) || canTake(rects[i], rect)) found = i;
  if (found)
    rects[found] = ste_EmptyRect(rects[found]) ? rect : ste_UnionRect(rects[found], rect);
  else
    rects.push_back(rect);
  rects[0] = ste_UnionRect(rects[0], rect);
}

void ste_MergeShape(SteShape& shape) {
  auto& rects = shape.rects;
  // After a union the scan restarts from the new end, since the grown rectangle may take one it
  // refused before. For equal columns and rows 0..10, 10..20, 20..30, the second takes the third
  // (10..30), then the first takes that (0..30). The list must not be empty, as size() - 1 is
  // unsigned.
  for (size_t last = rects.size() - 1; last >= 2;) {
    size_t into = 0;
    for (size_t i = 1; i < rects.size() && !into; ++i)
      if (i != last && canTake(rects[i], rects[last])) into = i;
    if (into) {
      rects[into] = ste_UnionRect(rects[into], rects[last]);
      rects.erase(rects.begin() + static_cast<ptrdiff_t>(last));
      last = rects.size() - 1;
    } else {
      --last;
    }
  }
  // Recomputing also restores a list of fewer than two elements, which keeps begin() + 1 below
  // valid.
  ste_RecomputeShapeBounds(shape);
  std::stable_sort(rects.begin() + 1, rects.end(), [](const SteRect& a, const SteRect& b) { return a.top < b.top; });
}

SteShape ste_ShapeDifference(const SteShape& a, const SteShape& b) {
  if (ste_ShapeIsEmpty(a) || ste_ShapeIsEmpty(b) || !overlaps(a.bounds(), b.bounds())) return b;
  SteShape rest = b;
  // Rectangles of b that lie inside a single rectangle of a go first. Walking backward keeps the
  // indexes still to be visited valid after an erase.
  for (size_t j = rest.rects.size() - 1; j >= 1; --j) {
    const SteRect r = rest.rects[j];
    if (std::any_of(a.rects.begin() + 1, a.rects.end(), [&](const SteRect& cut) { return ste_RectContains(cut, r); }))
      rest.rects.erase(rest.rects.begin() + static_cast<ptrdiff_t>(j));
  }
  ste_RecomputeShapeBounds(rest);
  SteShape out;
  if (ste_ShapeIsEmpty(rest)) return out;

  std::array<SteRect, 4> pieces;
  // Each rectangle of a cuts b on its own here, so what one cuts away can come back whole from
  // another that misses it. The second pass removes that surplus.
  for (size_t i = 1; i < a.rects.size(); ++i)
    for (size_t j = 1; j < rest.rects.size(); ++j) {
      const int count = ste_SubtractRect(a.rects[i], rest.rects[j], pieces);
      if (count == 0) ste_AddRectToShape(out, rest.rects[j]);
      for (int k = 0; k < count; ++k) ste_AddRectToShape(out, pieces[k]);
    }

  // Cut what the first pass added from one rectangle of a by the others, until nothing changes.
  for (bool changed = true; changed && !ste_ShapeIsEmpty(out);) {
    changed = false;
    // Both loops stop at the first change, because the erase or insert has shifted the indexes of
    // `out`.
    for (size_t i = 1; i < a.rects.size() && !changed; ++i)
      for (size_t j = 1; j < out.rects.size() && !changed; ++j) {
        const int count = ste_SubtractRect(a.rects[i], out.rects[j], pieces);
        if (count == 0) continue;
        changed = true;
        if (count < 0) {
          if (out.rects.size() == 2)
            out.rects[1] = SteRect{};
          else
            out.rects.erase(out.rects.begin() + static_cast<ptrdiff_t>(j));
        } else {
          out.rects[j] = pieces[0];
          out.rects.insert(out.rects.begin() + static_cast<ptrdiff_t>(j) + 1, pieces.begin() + 1,
                           pieces.begin() + count);
        }
      }
  }
  // The cutting loop leaves element 0 alone; the merge renews it.
  ste_MergeShape(out);
  return out;
}

uint16_t ste_ShapeProperties(const SteShape& shape) {
  if (shape.rects.size() <= 2) return 0;
  uint16_t flags = kShapeSeveralRects;
  // Each rectangle is compared only with the one before it, so the flags depend on list order.
  // Columns 0..50 and 50..120 on the same rows give several, widths differ, overlapping rows and
  // touching: 0x17, without the intersect bit.
  for (size_t i = 2; i < shape.rects.size(); ++i) {
    const SteRect& before = shape.rects[i - 1];
    const SteRect& r = shape.rects[i];
    if (r.width() != before.width()) flags |= kShapeWidthsDiffer;
    if (r.top < before.bottom) {
      flags |= kShapeRectsOverlapRows;
      if (overlaps(r, before)) flags |= kShapeRectsIntersect;
    }
    if (r.top == before.bottom || r.left == before.right) flags |= kShapeRectsTouch;
  }
  return flags;
}

void ste_OffsetRect(SteRect& rect, int64_t h, int64_t v) {
  rect.left += h;
  rect.right += h;
  rect.top += v;
  rect.bottom += v;
}

void ste_InsetRect(SteRect& rect, int64_t h, int64_t v) {
  rect.left += h;
  rect.right -= h;
  rect.top += v;
  rect.bottom -= v;
}

SteRect ste_UnionRect(const SteRect& a, const SteRect& b) {
  // An empty operand is skipped so that its coordinates do not count: a zero rectangle joined with
  // rows 50..60 gives 50..60, not 0..60.
  if (ste_EmptyRect(a)) return b;
  if (ste_EmptyRect(b)) return a;
  return {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom), std::max(a.right, b.right)};
}

// `out` may be null for a mere test, and it is left untouched when the result is false or both
// inputs are null.
bool ste_SectRect(const SteRect* a, const SteRect* b, SteRect* out) {
  if (!a || !b) {
    if (out && (a || b)) *out = a ? *a : *b;
    return true;
  }
  if (!overlaps(*a, *b)) return false;
  if (out)
    *out = {std::max(a->top, b->top), std::max(a->left, b->left), std::min(a->bottom, b->bottom),
            std::min(a->right, b->right)};
  return true;
}

bool ste_RectContains(const SteRect& outer, const SteRect& inner) {
  return inner.top >= outer.top && inner.left >= outer.left && inner.bottom <= outer.bottom &&
         inner.right <= outer.right;
}

bool ste_PointInRect(StePoint point, const SteRect& rect) {
  return point.v >= rect.top && point.v < rect.bottom && point.h >= rect.left && point.h < rect.right;
}

bool ste_EmptyRect(const SteRect& rect) { return rect.top == rect.bottom || rect.left == rect.right; }

SteRect ste_CopyRect(const SteRect& source, const StePoint* offset) {
  SteRect out = source;
  if (offset) ste_OffsetRect(out, offset->h, offset->v);
  return out;
}

int ste_SubtractRect(const SteRect& cut, const SteRect& rect, std::array<SteRect, 4>& pieces) {
  SteRect overlap;
  if (!ste_SectRect(&cut, &rect, &overlap)) return 0;
  if (overlap == rect) return -1;
  int count = 0;
  // The pieces above and below take the full width, those at the sides only the rows of the
  // overlap, so no two pieces overlap. Cutting rows 2..4, columns 3..5 out of a 0..10 square gives
  // rows 0..2, then columns 0..3 and 5..10 of rows 2..4, then rows 4..10.
  if (overlap.top > rect.top) pieces[count++] = {rect.top, rect.left, overlap.top, rect.right};
  if (overlap.left > rect.left) pieces[count++] = {overlap.top, rect.left, overlap.bottom, overlap.left};
  if (overlap.right < rect.right) pieces[count++] = {overlap.top, overlap.right, overlap.bottom, rect.right};
  if (overlap.bottom < rect.bottom) pieces[count++] = {overlap.bottom, rect.left, rect.bottom, rect.right};
  return count;
}

int16_t ste_ClampCoordinate(int64_t value) {
  // The limit lies well inside 16 bits, so the cast loses nothing: 20000 becomes 16380.
  return static_cast<int16_t>(std::clamp(value, -kSteCoordinateLimit, kSteCoordinateLimit));
}

int ste_EncodingClass(int64_t value) {
  // The mask drops the low byte and the bits above the 28th, so 0x100000 to 0x1000FF all give 3,
  // while 2 needs exactly 0x100.
  if ((value & 0x0FFFFF00) == 0x100000) return 3;
  return value == 0x100 ? 2 : 1;
}

SteRect ste_RectFrom16(const SteRect16& rect) { return {rect.top, rect.left, rect.bottom, rect.right}; }

SteRect16 ste_RectTo16(const SteRect& rect, const StePoint* offset) {
  // The offset is added in 64 bits before clamping, so 20000 moved by -10000 gives 10000 and not
  // 6380.
  const StePoint by = offset ? *offset : StePoint{};
  return {ste_ClampCoordinate(rect.top + by.v), ste_ClampCoordinate(rect.left + by.h),
          ste_ClampCoordinate(rect.bottom + by.v), ste_ClampCoordinate(rect.right + by.h)};
}

}  // namespace ruvi
