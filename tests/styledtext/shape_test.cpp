/*
 * Checks how shapes are built from rectangles, how one rectangle or shape is cut out of another,
 * and how the rectangle helpers behave at edges and limits. Coordinates run top, left, bottom,
 * right. A shape's own rectangles begin at rects[1], and count() leaves entry 0 out, so loops over
 * the pieces start at 1. In the cutting calls the first argument is taken away from the second.
 */
#include "styledtext/geometry/shape.h"

#include <gtest/gtest.h>

namespace ruvi {
namespace {

TEST(SteShape, AddingNeighboursUnitesThem) {
  SteShape below = ste_NewShape(nullptr);
  ste_AddRectToShape(below, {0, 0, 10, 100});
  // Rows 0 to 10 and 10 to 20 share an edge and have the same columns, so the two become one
  // rectangle.
  ste_AddRectToShape(below, {10, 0, 20, 100});
  ASSERT_EQ(below.count(), 1u);
  EXPECT_EQ(below.rects[1], (SteRect{0, 0, 20, 100}));

  SteShape beside = ste_NewShape(nullptr);
  ste_AddRectToShape(beside, {0, 0, 10, 100});
  ste_AddRectToShape(beside, {0, 100, 10, 200});
  ASSERT_EQ(beside.count(), 1u);
  EXPECT_EQ(beside.bounds(), (SteRect{0, 0, 10, 200}));

  SteShape apart = ste_NewShape(nullptr);
  ste_AddRectToShape(apart, {0, 0, 10, 10});
  ste_AddRectToShape(apart, {20, 20, 30, 40});
  ste_AddRectToShape(apart, {});  // ignored
  EXPECT_EQ(apart.count(), 2u);
  EXPECT_EQ(apart.bounds(), (SteRect{0, 0, 30, 40}));
  // The widths are 10 and 20, so kShapeWidthsDiffer is set too.
  EXPECT_EQ(ste_ShapeProperties(apart), kShapeSeveralRects | kShapeWidthsDiffer);
}

TEST(SteShape, SubtractGivesThePiecesOutsideTheCut) {
  const SteRect rect{0, 0, 100, 100};
  std::array<SteRect, 4> pieces;
  // The pieces come in a fixed order: the full-width band above the cut, the parts left and right
  // of it in rows 40 to 60, then the full-width band below.
  ASSERT_EQ(ste_SubtractRect({40, 40, 60, 60}, rect, pieces), 4);
  EXPECT_EQ(pieces[0], (SteRect{0, 0, 40, 100}));
  EXPECT_EQ(pieces[1], (SteRect{40, 0, 60, 40}));
  EXPECT_EQ(pieces[2], (SteRect{40, 60, 60, 100}));
  EXPECT_EQ(pieces[3], (SteRect{60, 0, 100, 100}));
  ASSERT_EQ(ste_SubtractRect({-10, -10, 50, 110}, rect, pieces), 1);
  EXPECT_EQ(pieces[0], (SteRect{50, 0, 100, 100}));
  // -1 means the cut covers the whole rectangle; 0 means it does not reach it.
  EXPECT_EQ(ste_SubtractRect(rect, rect, pieces), -1);
  EXPECT_EQ(ste_SubtractRect({200, 200, 300, 300}, rect, pieces), 0);
}

TEST(SteShape, DifferenceLeavesWhatTheFirstShapeDoesNotCover) {
  SteShape cut = ste_NewShape(nullptr);
  ste_AddRectToShape(cut, {0, 0, 50, 100});
  SteShape page = ste_NewShape(nullptr);
  ste_AddRectToShape(page, {0, 0, 100, 100});
  const SteShape rest = ste_ShapeDifference(cut, page);
  ASSERT_EQ(rest.count(), 1u);
  EXPECT_EQ(rest.rects[1], (SteRect{50, 0, 100, 100}));

  // A cut in the middle leaves a frame of four pieces that covers exactly the rest.
  SteShape hole = ste_NewShape(nullptr);
  ste_AddRectToShape(hole, {40, 40, 60, 60});
  const SteShape frame = ste_ShapeDifference(hole, page);
  int64_t area = 0;
  for (size_t i = 1; i < frame.rects.size(); ++i) {
    area += frame.rects[i].width() * frame.rects[i].height();
    SteRect overlap;
    EXPECT_FALSE(ste_SectRect(&frame.rects[i], &hole.rects[1], &overlap));
  }
  EXPECT_EQ(area, 100 * 100 - 20 * 20);
  EXPECT_EQ(frame.bounds(), page.bounds());

  SteShape far = ste_NewShape(nullptr);
  ste_AddRectToShape(far, {500, 500, 600, 600});
  EXPECT_EQ(ste_ShapeDifference(far, page).rects, page.rects);
}

TEST(SteRect, Helpers) {
  const SteRect a{0, 0, 10, 10};
  const SteRect touching{10, 0, 20, 10};
  SteRect out;
  // The bottom and right edges lie outside a rectangle, so sharing row 10 is no overlap.
  EXPECT_FALSE(ste_SectRect(&a, &touching, &out));
  EXPECT_TRUE(ste_SectRect(&a, nullptr, &out));
  EXPECT_EQ(out, a);
  EXPECT_EQ(ste_UnionRect(SteRect{}, a), a);
  EXPECT_TRUE(ste_PointInRect({0, 0}, a));
  EXPECT_FALSE(ste_PointInRect({10, 5}, a));
  EXPECT_TRUE(ste_EmptyRect({5, 0, 5, 10}));

  for (const auto& [value, clamped] :
       {std::pair<int64_t, int16_t>{20000, 16380}, {-20000, -16380}, {-16380, -16380}, {7, 7}})
    EXPECT_EQ(ste_ClampCoordinate(value), clamped) << value;
  const StePoint by{5, -3};
  // The offset is added before clamping: 20000 - 3 = 19997, which is cut to 16380.
  EXPECT_EQ(ste_RectTo16({0, 0, 10, 20000}, &by), (SteRect16{5, -3, 15, 16380}));
  EXPECT_EQ(ste_RectFrom16({1, 2, 3, 4}), (SteRect{1, 2, 3, 4}));

  EXPECT_EQ(ste_EncodingClass(0x100), 2);
  EXPECT_EQ(ste_EncodingClass(0x100005), 3);
  EXPECT_EQ(ste_EncodingClass(1), 1);
}

}  // namespace
}  // namespace ruvi
