// Glyph contours and their caps: contours built from pen commands, the exact predicates under them, and the
// constrained triangulation that fills them by the non-zero rule, whose kept area must equal the filled area.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "3d/geometry/text/contour.h"
#include "3d/geometry/text/contour_extruder.h"
#include "3d/geometry/text/contour_tessellator.h"
#include "3d/geometry/text/glyph_commands.h"
#include "3d/geometry/text/glyph_generator.h"
#include "3d/geometry/text/predicates.h"

namespace ruvi {
namespace {

using Path = std::vector<std::pair<double, double>>;

Ref<CQLXContour> contourOf(const Path& points) {
  CQLXContourGenerator generator;
  generator.Initialize();
  // The order is fixed: StartPath is refused before Initialize, and LineTo before a path is open.
  // The path must hold at least one point, since the first is read unconditionally.
  generator.StartPath();
  generator.MoveTo(points[0].first, points[0].second, true);
  for (size_t i = 1; i < points.size(); ++i) generator.LineTo(points[i].first, points[i].second);
  generator.EndPath();
  QLXContourList contours;
  generator.GetContours(&contours);
  // One path gives at most one contour. The result is null if nothing was drawn, which a caller
  // has to rule out before using it.
  return contours.empty() ? nullptr : contours[0];
}

// Keeps the result code next to the meshes so that failures can be tested too. The group owns its
// meshes, so a Caps must outlive any mesh reference taken from it.
struct Caps {
  QLXRESULT result;
  std::unique_ptr<QLXMeshGroup> group;
};

// A facing of 1 gives one mesh per call and 2 gives a pair facing opposite ways. The two null
// arguments are the place of the back cap's parameters and output.
Caps tessellate(const QLXContourList& contours, uint32_t facing = 1) {
  CQLXContourTessellator tessellator;
  SQLXCapParams params;
  params.facing = facing;
  Caps caps;
  caps.result = tessellator.Tessellate(contours, &params, &caps.group, nullptr, nullptr);
  return caps;
}

// The area the faces of a cap cover, counted positive for triangles that turn counterclockwise seen from +z.
double areaOf(QLXMesh& mesh) {
  // Faces refer to vertices by index while the iterator runs forward, so the positions are copied
  // out first.
  std::vector<QLXVector3> p;
  QLXVector3Iter it;
  mesh.GetPositionIter(it);
  for (uint32_t i = 0; i < mesh.GetNumVertices(); ++i) p.push_back(*it.Next());
  QLXFaceIter faces;
  mesh.GetFaceIter(faces);
  double area = 0;
  for (uint32_t i = 0; i < mesh.GetNumFaces(); ++i) {
    const QLXMeshFace f = *faces.Next();
    // Half the z of the cross product of two edges is the signed area: (0, 0), (10, 0), (10, 10)
    // gives 50. A triangle turned the wrong way subtracts, so it shows up as missing area.
    area += 0.5 * (p[f[1]] - p[f[0]]).cross(p[f[2]] - p[f[0]]).z;
  }
  return area;
}

TEST(Contours, ASquareMakesFourSegmentsWithLeftNormals) {
  const Ref<CQLXContour> square = contourOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  ASSERT_TRUE(square);
  // Segments do not share points: each stores its own start and end, so four sides make eight
  // entries and a corner can carry two different normals.
  ASSERT_EQ(square->count(), 8u);
  // The left normal of a direction (dx, dy) is (-dy, dx) made unit length. The first side runs
  // along +x, so its normal is +y, which points into this counterclockwise square.
  const QLXPoint3d normals[] = {{0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}};
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(square->normal(2 * k), normals[k]) << k;
    EXPECT_EQ(square->normal(2 * k + 1), normals[k]) << k;
  }
  // The path was given four corners and no line back; EndPath added the closing side, whose end is
  // the first corner again.
  EXPECT_EQ(square->position(7), (QLXPoint3d{0, 0, 0}));
  QLXPoint3d out;
  EXPECT_EQ(square->GetPosition(8, &out), qlx::kOutOfRange);
}

TEST(Contours, CurvesAndDegenerateCommands) {
  CQLXContourGenerator generator;
  EXPECT_EQ(generator.StartPath(), qlx::kNotInitialised);
  generator.Initialize();
  EXPECT_EQ(generator.LineTo(1, 1), qlx::kFailed);
  generator.StartPath();
  generator.MoveTo(0, 0, false);
  // The arguments are two control points, the end point and the number of steps. Zero steps is
  // refused without adding points, as the count of the finished contour confirms.
  EXPECT_EQ(generator.CurveTo({0, 10, 10, 10, 10, 0, 0}), qlx::kOutOfRange);
  ASSERT_EQ(generator.CurveTo({0, 10, 10, 10, 10, 0, 4}), qlx::kOk);
  // About 1.4e-5 long. A segment this short is dropped, but the call still succeeds, so glyph data
  // with tiny steps does not stop the path.
  EXPECT_EQ(generator.LineTo(10.00001, 0.00001), qlx::kOk);  // too short to count
  // Back to the start through coinciding controls adds nothing; a new path closes this one.
  generator.LineTo(0, 0);
  EXPECT_EQ(generator.CurveTo({3, 3, 3, 3, 0, 0, 5}), qlx::kOk);
  generator.StartPath();
  generator.MoveTo(5, 5, true);
  generator.EndPath();  // only a move: no contour
  QLXContourList contours;
  generator.GetContours(&contours);
  ASSERT_EQ(contours.size(), 1u);
  // Four curve steps make four segments of two points each, and the line back to the start adds
  // two. Had the short line or the degenerate curve counted, there would be more.
  EXPECT_EQ(contours[0]->count(), 8u + 2);
  EXPECT_EQ(contours[0]->position(0), (QLXPoint3d{0, 0, 0}));
  // Entry 7 is the end of the fourth curve segment, so the flattened curve arrives at its real end
  // point.
  EXPECT_NEAR(contours[0]->position(7).x, 10, 1e-9);
  QLXBoundingBox2d box;
  generator.GetBoundingBox(&box);
  EXPECT_EQ(box.minX, 0);
  // With 4 steps the second sample falls on t = 1/2, where each control point contributes 3/8 of
  // its height of 10: 3.75 + 3.75. The box follows the flattened points and not the control
  // points, which reach 10.
  EXPECT_NEAR(box.maxY, 7.5, 1e-9);  // the curve's highest point, at t = 1/2
}

TEST(Predicates, AreExactWhereTheFilterCannotTell) {
  using predicates::Point;
  // Nearly collinear points: the rounded determinant is zero or of the wrong sign.
  const Point a{0.5, 0.5}, b{12, 12}, c{24, 24};
  EXPECT_EQ(predicates::orient2d(a, b, c), 0);
  // One step up from 24 is about 3.6e-15. The exact determinant is 11.5 times that, about 4e-14:
  // tiny, but positive, since the point now lies left of the line from a to b.
  const Point nudged{24, std::nextafter(24.0, 25.0)};
  EXPECT_GT(predicates::orient2d(a, b, nudged), 0);
  // Swapping two points reverses the turn, so the sign must flip exactly.
  EXPECT_LT(predicates::orient2d(a, nudged, b), 0);
  // Four cocircular points, and one just inside; then points beside the bounding square's huge corners.
  const Point n{0, 1}, w{-1, 0}, s{0, -1}, e{1, 0};
  EXPECT_EQ(predicates::incircle(e, n, w, s), 0);
  // The fourth point moves towards the centre by about 1.1e-16. Positive means inside, provided
  // that the first three points run counterclockwise.
  EXPECT_GT(predicates::incircle(e, n, w, {0, std::nextafter(-1.0, 0.0)}), 0);
  // The in-circle determinant multiplies four lengths, so corners of this size reach about 1e154,
  // still well inside the range of a double.
  const double huge = 3.4028234663852886e38;
  EXPECT_GT(predicates::orient2d({-huge, -huge}, {huge, -huge}, {0.5, 0.25}), 0);
  EXPECT_GT(predicates::incircle({-huge, -huge}, {huge, -huge}, {huge, huge}, {1e-300, 3}), 0);
  for (const double y : {1e-10, 0.0, -1e-10}) {
    // The loop's y is used as the x coordinate. The determinant is -2 * huge * y, about -6.8e28
    // for y = 1e-10, yet huge + 1e-10 rounds back to huge, so plain subtraction would see the
    // point on the line.
    const double exact = predicates::orient2dExact({-huge, -huge}, {huge, huge}, {y, 0});
    EXPECT_EQ(predicates::orient2d({-huge, -huge}, {huge, huge}, {y, 0}) > 0, exact > 0);
    // A point with positive x on the axis lies right of the rising diagonal, which is negative;
    // the zero case must be neither.
    EXPECT_EQ(exact<0, y> 0);
  }
}

// Regions are kept where the winding numbers of the contours add up to something other than zero,
// so the direction of each path decides between a hole and a filled overlap.
TEST(Tessellator, FillsBySignedWinding) {
  struct Case {
    const char* name;
    std::vector<Path> paths;
    uint32_t triangles;  // 0 to skip the count
    double area;
  };
  const Path outer = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // Runs clockwise, so inside it the winding is 1 - 1 = 0 and the region stays empty.
  const Path innerReversed = {{3, 3}, {3, 7}, {7, 7}, {7, 3}};
  // Runs the same way as the outer square: the winding inside is 2, and the region is filled.
  const Path innerSame = {{3, 3}, {7, 3}, {7, 7}, {3, 7}};
  // Counts follow from the corners. Eight corners with one hole take 8 + 2 - 2 = 8 triangles; with
  // the inner square filled, 2 more cover it. The overlapping squares cover 100 + 100 - 25 = 175.
  // In the last case the corner (5, 5) lies on the first triangle's diagonal, and the second
  // triangle sticks out past x = 10 by a piece 2 wide and 1.5 high, of area 1.5.
  const Case cases[] = {
      {"square", {outer}, 2, 100},
      {"square with a hole", {outer, innerReversed}, 8, 100 - 16},
      {"square inside a square the same way", {outer, innerSame}, 10, 100},
      // A path that crosses itself fills both lobes, whichever way each winds.
      {"figure eight", {{{0, 0}, {4, 4}, {4, 0}, {0, 4}}}, 0, 8},
      // Two squares overlapping: the union under the non-zero rule.
      {"overlap", {outer, {{5, 5}, {15, 5}, {15, 15}, {5, 15}}}, 0, 175},
      // A segment running exactly through a corner of another contour.
      {"through a vertex", {{{0, 0}, {10, 0}, {10, 10}}, {{5, 5}, {8, 2}, {12, 5}}}, 0, 50 + 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QLXContourList contours;
    for (const Path& p : c.paths) contours.push_back(contourOf(p));
    const Caps caps = tessellate(contours);
    ASSERT_EQ(caps.result, qlx::kOk);
    ASSERT_TRUE(caps.group);
    QLXMesh& mesh = *caps.group->GetMesh(0);
    if (c.triangles) {
      EXPECT_EQ(mesh.GetNumFaces(), c.triangles);
    }
    // The absolute value is taken of the sum, not of each triangle. The lobes of the figure eight
    // wind opposite ways and cover 4 each, so they reach 8 only if their triangles all turn the
    // same way; otherwise they would cancel.
    EXPECT_NEAR(std::fabs(areaOf(mesh)), c.area, 1e-6);
  }
}

TEST(Tessellator, CountsVerticesAndFacesBothWays) {
  // With facing 2 the upward cap comes first and the downward one second. They have separate
  // vertices, since their normals are opposite.
  const Caps square = tessellate({contourOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}})}, 2);
  ASSERT_EQ(square.result, qlx::kOk);
  ASSERT_EQ(square.group->GetNumMeshes(), 2u);
  QLXMesh& up = *square.group->GetMesh(0);
  QLXMesh& down = *square.group->GetMesh(1);
  EXPECT_EQ(up.GetNumVertices(), 4u);
  EXPECT_EQ(up.GetNumFaces(), 2u);
  EXPECT_NEAR(areaOf(up), 100, 1e-9);
  EXPECT_NEAR(areaOf(down), -100, 1e-9);
  QLXVector3Iter n;
  up.GetNormalIter(n);
  EXPECT_EQ(n.Next()->z, 1);
  down.GetNormalIter(n);
  EXPECT_EQ(n.Next()->z, -1);

  // The figure eight gets a fifth vertex where it crosses itself.
  const Caps eight = tessellate({contourOf({{0, 0}, {4, 4}, {4, 0}, {0, 4}})});
  ASSERT_EQ(eight.result, qlx::kOk);
  // The extra vertex is at (2, 2), where the two diagonals cross; no input point lies there.
  EXPECT_EQ(eight.group->GetMesh(0)->GetNumVertices(), 5u);

  // Contours without area keep no triangle.
  CQLXContourGenerator generator;
  generator.Initialize();
  generator.StartPath();
  generator.MoveTo(1, 1, true);
  generator.LineTo(5, 5);
  generator.EndPath();
  QLXContourList line;
  generator.GetContours(&line);
  // Closing the path runs (1, 1) to (5, 5) and straight back, which encloses nothing. That is
  // reported by a result other than kOk, which lets a caller substitute something else.
  EXPECT_EQ(tessellate(line).result, qlx::kInterrupted);
}

TEST(Tessellator, FillsManySidedAndRandomOutlines) {
  // Corners go round the origin at even angles with a varying radius. With five sides or more the
  // steps stay under a half turn, so the outline never crosses itself and its filled area is
  // simply its shoelace area.
  const auto polygon = [](int sides, double radius, bool reversed, double jitter, unsigned seed) {
    Path path;
    // Seeding here makes an outline depend on its own seed alone, so a failing one can be rebuilt
    // by itself.
    srand(seed);
    for (int i = 0; i < sides; ++i) {
      const double angle = (reversed ? -1 : 1) * 2 * M_PI * i / sides;
      // A jitter of 0.9 gives radii between 0.55 and 1.45 times the nominal one, which makes deep
      // notches.
      const double r = radius * (1 + jitter * (rand() / double(RAND_MAX) - 0.5));
      path.push_back({r * std::cos(angle), r * std::sin(angle)});
    }
    return path;
  };
  // The area is signed: negative for a clockwise path. This is why the ring and the reversed hole
  // below are added, not subtracted.
  const auto shoelace = [](const Path& path) {
    double area = 0;
    for (size_t i = 0; i < path.size(); ++i) {
      const auto& [x0, y0] = path[i];
      const auto& [x1, y1] = path[(i + 1) % path.size()];
      area += x0 * y1 - x1 * y0;
    }
    return area / 2;
  };
  const Path ring = polygon(64, 10, false, 0, 1), hole = polygon(32, 4, true, 0, 1);
  const Caps annulus = tessellate({contourOf(ring), contourOf(hole)});
  ASSERT_EQ(annulus.result, qlx::kOk);
  EXPECT_NEAR(areaOf(*annulus.group->GetMesh(0)), shoelace(ring) + shoelace(hole), 1e-4);
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    const Path outline = polygon(5 + seed % 40, 100, false, 0.9, seed);
    const Caps caps = tessellate({contourOf(outline)});
    ASSERT_EQ(caps.result, qlx::kOk);
    // The margin scales with the area: for 30,000 square units it is 0.03.
    EXPECT_NEAR(areaOf(*caps.group->GetMesh(0)), shoelace(outline), 1e-6 * shoelace(outline));
  }
}

// The non-zero area of a tangle of random segments, estimated independently by the winding number at the centres
// of a fine grid.
double gridArea(const Path& path, double size) {
  // For a size of 100 this samples 90,000 points, each standing for a cell of about 0.11 square
  // units. The path must lie between 0 and size on both axes, since nothing outside is sampled.
  constexpr int kCells = 300;
  int inside = 0;
  for (int i = 0; i < kCells; ++i) {
    for (int j = 0; j < kCells; ++j) {
      const double x = (i + 0.5) * size / kCells, y = (j + 0.5) * size / kCells;
      int winding = 0;
      for (size_t k = 0; k < path.size(); ++k) {
        const auto [x0, y0] = path[k];
        const auto [x1, y1] = path[(k + 1) % path.size()];
        // Positive when the sample lies to the left of the edge's direction.
        const double side = (x1 - x0) * (y - y0) - (x - x0) * (y1 - y0);
        // Counts crossings of a ray from the sample towards +x. The height range includes the
        // lower end and leaves out the upper one, so a corner level with the sample is not counted
        // twice, and horizontal edges match neither test.
        if (y0 <= y && y1 > y && side > 0) ++winding;
        if (y1 <= y && y0 > y && side < 0) --winding;
      }
      // Adds 1 for any non-zero winding, of either sign: the same rule that the tessellator fills
      // by.
      inside += winding != 0;
    }
  }
  return inside * size * size / (kCells * kCells);
}

TEST(Tessellator, FillsSelfCrossingTangles) {
  // Seeded once for all rounds, so each tangle depends on the random numbers drawn before it; an
  // extra call to rand would change the later ones.
  srand(11);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    Path path;
    // Between 5 and 12 corners, with coordinates from 0 to 99.9 in steps of 0.1.
    const int corners = 5 + round % 8;
    for (int i = 0; i < corners; ++i) path.push_back({rand() % 1000 / 10.0, rand() % 1000 / 10.0});
    const Caps caps = tessellate({contourOf(path)});
    ASSERT_EQ(caps.result, qlx::kOk);
    const double area = std::fabs(areaOf(*caps.group->GetMesh(0)));
    // Allows 100 square units, one percent of the whole square, for the cells that the edges cut
    // through, where one sample speaks for the entire cell.
    EXPECT_NEAR(area, gridArea(path, 100), 0.01 * 10000);
  }
}

// The volume that a set of meshes encloses, positive when they wind outward.
double volumeOf(const std::vector<QLXMesh*>& meshes) {
  double volume = 0;
  for (QLXMesh* mesh : meshes) {
    std::vector<QLXVector3> p;
    QLXVector3Iter it;
    mesh->GetPositionIter(it);
    for (uint32_t i = 0; i < mesh->GetNumVertices(); ++i) p.push_back(*it.Next());
    QLXFaceIter faces;
    mesh->GetFaceIter(faces);
    for (uint32_t i = 0; i < mesh->GetNumFaces(); ++i) {
      const QLXMeshFace f = *faces.Next();
      // The signed volume of the tetrahedron from the origin to the triangle. The sum is the
      // enclosed volume only if the surface is closed and wound outward, so a missing cap or a
      // wall wound inward changes it. Meshes need not share vertices for this.
      volume += p[f[0]].dot(p[f[1]].cross(p[f[2]])) / 6.0;
    }
  }
  return volume;
}

TEST(Extruder, WallsAndCapsCloseTheGlyph) {
  // Its area is 10 * 4 + 6 * 6 = 76, and its six sides give 12 contour points. The inner corner at
  // (6, 4) turns right while the others turn left.
  const Path outline = {{0, 0}, {10, 0}, {10, 4}, {6, 4}, {6, 10}, {0, 10}};  // an L, turning both ways
  const QLXContourList contours = {contourOf(outline)};
  for (const bool bevel : {false, true}) {
    SCOPED_TRACE(bevel);
    CQLXContourExtruder extruder;
    SQLXExtrudeParams walls;
    walls.tunnelDepth = 3, walls.bevel = bevel, walls.bevelDepth = 0.5f;
    std::unique_ptr<QLXMeshGroup> sides;
    ASSERT_EQ(extruder.Extrude(&walls, contours, &sides), qlx::kOk);
    ASSERT_EQ(sides->GetNumMeshes(), 1u);
    QLXMesh& wall = *sides->GetMesh(0);
    // A band of wall has two rows of the 12 contour points. Bevelling makes three bands that do
    // not share rows: 72 vertices instead of 24.
    EXPECT_EQ(wall.GetNumVertices(), (bevel ? 6u : 2u) * 12);
    // Each band has a quad for each of the six sides, so 12 triangles.
    EXPECT_EQ(wall.GetNumFaces(), (bevel ? 3u : 1u) * 12);
    CQLXContourTessellator tessellator;
    SQLXCapParams front, back;
    front.facing = 1;
    // The offset has to equal the tunnel depth, or the back cap would not meet the end of the
    // walls and the volume would be wrong.
    back.facing = 0, back.zOffset = 3;
    std::unique_ptr<QLXMeshGroup> frontCap, backCap;
    ASSERT_EQ(tessellator.Tessellate(contours, &front, &frontCap, &back, &backCap), qlx::kOk);
    const double volume = volumeOf({&wall, frontCap->GetMesh(0), backCap->GetMesh(0)});
    // The chamfers widen the walls outward between the caps, which makes the solid larger.
    if (bevel) {
      EXPECT_GT(volume, 76 * 3);
    } else {
      EXPECT_NEAR(volume, 76 * 3, 1e-3);
    }
  }
}

TEST(Extruder, PassesParametersAndEmptyFacings) {
  const QLXContourList squares = {contourOf({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), contourOf({{2, 0}, {3, 0}, {3, 1}}),
                                  contourOf({{5, 0}, {6, 0}, {6, 1}})};
  CQLXContourExtruder extruder;
  SQLXExtrudeParams both;
  // Zero steps cancels the requested depth of 7.
  both.facing = 2, both.tunnelSteps = 0, both.tunnelDepth = 7;
  std::unique_ptr<QLXMeshGroup> group;
  ASSERT_EQ(extruder.Extrude(&both, squares, &group), qlx::kOk);
  // Three contours in two passes: meshes 0 to 2 face right and 3 to 5 face left, in the order of
  // the contours within a pass.
  ASSERT_EQ(group->GetNumMeshes(), 6u);
  // The replacement depth is written back into the caller's parameters, so a structure used for
  // one call may differ on the next.
  EXPECT_EQ(both.tunnelDepth, 0.0001f);
  // The right-facing pass first: its side normals point against the contour's normals.
  QLXVector3Iter right, left;
  group->GetMesh(0)->GetNormalIter(right);
  group->GetMesh(3)->GetNormalIter(left);
  // The square's first side runs along +x with its contour normal at +y, so the right-facing wall
  // has -y.
  EXPECT_EQ(*right.Next(), (QLXVector3{0, -1, 0}));
  EXPECT_EQ(*left.Next(), (QLXVector3{0, 1, 0}));
  SQLXExtrudeParams none;
  none.facing = 3;
  ASSERT_EQ(extruder.Extrude(&none, squares, &group), qlx::kOk);
  // A facing without walls still succeeds and leaves one empty slot per contour, so mesh indices
  // keep matching contours.
  ASSERT_EQ(group->GetNumMeshes(), 3u);
  EXPECT_EQ(group->GetMesh(0), nullptr);
}

}  // namespace
}  // namespace ruvi

namespace ruvi {
namespace {

// Draws a square glyph of side `size` at the pen, with an advance of `advance`.
void squareGlyph(CQLX3DGlyphGenerator& generator, double size, double advance) {
  // A glyph encloses its paths. Coordinates start from 0 for each glyph; moving it along the
  // string is left to the generator.
  generator.StartGlyph();
  generator.StartPath();
  generator.MoveTo(0, 0, true);
  generator.LineTo(size, 0);
  generator.LineTo(size, size);
  generator.LineTo(0, size);
  generator.EndPath();
  // The y advance of 99 is there to be noticed: if it were applied, the second glyph would reach
  // far above 10.
  generator.EndGlyph(advance, 99);
}

TEST(GlyphGenerator, BuildsOneMeshAGlyphLaidOutByItsAdvance) {
  CQLX3DGlyphGenerator generator;
  generator.StartGlyphString();
  squareGlyph(generator, 10, 12);
  squareGlyph(generator, 10, 12);
  generator.EndGlyphString();
  SQLXGlyphGenParams params;
  params.extrudeParams.tunnelDepth = 2;
  params.backFaceDirection = 1;
  ASSERT_EQ(generator.BuildMeshes(params), qlx::kOk);
  ASSERT_TRUE(params.result);
  ASSERT_EQ(params.result->GetNumMeshes(), 2u);
  QLXMesh& first = *params.result->GetMesh(0);
  // Four vertices for each cap and 16 for the wall, which has two rows of the eight contour
  // points; the faces add up in the same way, 2 + 2 + 8.
  EXPECT_EQ(first.GetNumVertices(), 4u + 4 + 16);
  EXPECT_EQ(first.GetNumFaces(), 2u + 2 + 8);
  // The second glyph stands 12 along; the advance in y is never applied.
  QLXVector3Iter p;
  params.result->GetMesh(1)->GetPositionIter(p);
  float minX = 1e9f, maxY = -1e9f;
  for (uint32_t i = 0; i < params.result->GetMesh(1)->GetNumVertices(); ++i) {
    const QLXVector3 v = *p.Next();
    minX = std::min(minX, v.x), maxY = std::max(maxY, v.y);
  }
  EXPECT_EQ(minX, 12);
  EXPECT_EQ(maxY, 10);
  // Texture coordinates span the whole string's rectangle.
  float minU = 1, maxU = 0;
  for (uint32_t m = 0; m < 2; ++m) {
    QLXVector2Iter uv;
    params.result->GetMesh(m)->GetTexCoordIter(uv, 0);
    for (uint32_t i = 0; i < params.result->GetMesh(m)->GetNumVertices(); ++i) {
      const float u = uv.Next()->u;
      minU = std::min(minU, u), maxU = std::max(maxU, u);
    }
  }
  // The range is inset by 1/1024 at either end, running from 1/1024 to 1023/1024 rather than from
  // 0 to 1.
  EXPECT_EQ(minU, 0.0009765625f);
  EXPECT_EQ(maxU, 0.9990234375f);
}

// Glyphs without points between others keep their slots: each later glyph still gets its own geometry.
TEST(GlyphGenerator, EmptyGlyphsKeepTheirSlotsWhateverShowsOfTheRest) {
  struct Case {
    bool caps, walls, back;
  } cases[] = {{true, true, true}, {true, false, true}, {false, true, false}, {true, true, false}};
  for (const Case c : cases) {
    SCOPED_TRACE(testing::Message() << c.caps << c.walls << c.back);
    CQLX3DGlyphGenerator generator;
    generator.StartGlyphString();
    generator.StartGlyph();
    // A glyph with an advance but no path, as a space would be.
    generator.EndGlyph(10, 0);
    squareGlyph(generator, 10, 12);
    generator.StartGlyph();
    generator.EndGlyph(10, 0);
    squareGlyph(generator, 4, 12);
    generator.EndGlyphString();
    SQLXGlyphGenParams params;
    params.tessellatorState = c.caps;
    params.extruderState = c.walls;
    params.backFaceShowing = c.back;
    ASSERT_EQ(generator.BuildMeshes(params), qlx::kOk);
    ASSERT_EQ(params.result->GetNumMeshes(), 4u);
    // Gives -1 for a slot that has no mesh or an empty one, since both count as nothing to draw.
    // The width does not depend on where the glyph stands, so advances play no part.
    const auto width = [&](uint32_t m) {
      QLXMesh* mesh = params.result->GetMesh(m);
      if (!mesh || mesh->GetNumVertices() == 0) return -1.0f;
      QLXVector3Iter p;
      mesh->GetPositionIter(p);
      float low = 1e9f, high = -1e9f;
      for (uint32_t i = 0; i < mesh->GetNumVertices(); ++i) {
        const float x = p.Next()->x;
        low = std::min(low, x), high = std::max(high, x);
      }
      return high - low;
    };
    EXPECT_EQ(width(0), -1);
    // The two squares differ in size so that a shifted slot shows: if the empty glyphs were
    // dropped, this width would appear at index 0.
    EXPECT_EQ(width(1), 10);
    EXPECT_EQ(width(2), -1);
    EXPECT_EQ(width(3), 4);
  }
}

TEST(GlyphGenerator, ReplaysWithNewCurveStepsAndBoxesWhatCannotBeFilled) {
  CQLX3DGlyphGenerator generator;
  generator.StartGlyphString();
  generator.StartGlyph();
  generator.StartPath();
  generator.MoveTo(0, 0, true);
  generator.CurveTo({0, 10, 10, 10, 10, 0, 3});
  generator.EndPath();
  generator.EndGlyph(20, 0);
  generator.StartGlyph();  // a line: no area, so its box stands in
  generator.StartPath();
  generator.MoveTo(0, 0, true);
  generator.LineTo(5, 5);
  generator.EndPath();
  generator.EndGlyph(10, 0);
  generator.StartGlyph();  // a space: no points at all
  generator.EndGlyph(10, 0);
  generator.EndGlyphString();
  // The recorded commands run again with 8 steps in place of the curve's own 3. The glyphs are
  // rebuilt rather than added, so the count stays at 3.
  ASSERT_EQ(generator.ReplayCommands(8), qlx::kOk);
  ASSERT_EQ(generator.glyphCount(), 3u);
  SQLXGlyphGenParams params;
  // Without walls and back, a mesh holds just the front cap, whose vertices are the outline's
  // points.
  params.extruderState = false;
  params.backFaceShowing = false;
  ASSERT_EQ(generator.BuildMeshes(params), qlx::kOk);
  ASSERT_EQ(params.result->GetNumMeshes(), 3u);
  // The curve was flattened into 8 segments: 9 outline points and no more.
  EXPECT_EQ(params.result->GetMesh(0)->GetNumVertices(), 9u);
  // Four corners on each of six sides. The box appears even though walls and back are switched
  // off.
  EXPECT_EQ(params.result->GetMesh(1)->GetNumVertices(), 24u);
  // The glyph without points gets an empty mesh instead of a box, and the build as a whole still
  // succeeds.
  EXPECT_EQ(params.result->GetMesh(2)->GetNumVertices(), 0u);
  // Three glyphs exist already, so this fills the string exactly to its limit; the next start must
  // be refused.
  for (uint32_t i = 0; i < kQlxMaxGlyphs - 3; ++i) squareGlyph(generator, 1, 1);
  EXPECT_EQ(generator.StartGlyph(), qlx::kOutOfRange);
}

}  // namespace
}  // namespace ruvi

#include "3d/geometry/text/text_modifier.h"
#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"

namespace ruvi {
namespace {

TEST(TextModifier, RebuildsWhenChangedAndFlattensCurvesAtItsSmoothness) {
  auto services = makeRef<CQLXCoreServices>();
  services->Initialize();
  Ref<QLXSceneGraph> graph;
  services->GetSceneGraph(&graph);
  const auto text = makeRef<CQLXModifier3DGlyphGen>();
  text->SetSceneGraph(graph.get());
  EXPECT_EQ(text->GetTunnelDepth(), 50);
  EXPECT_EQ(text->GetSmoothness(), 5u);
  EXPECT_EQ(text->GetBevelFace(), 3u);
  text->StartGlyphString();
  // Refused between StartGlyphString and EndGlyphString, so one string is not flattened at two
  // settings. After the end the same call is accepted.
  EXPECT_EQ(text->SetSmoothness(8), qlx::kStringUnderWay);
  text->StartGlyph();
  text->StartPath();
  text->MoveTo(0, 0, true);
  text->CurveTo({0, 10, 10, 10, 10, 0, 3});  // flattened at 5 steps, not 3
  text->EndPath();
  QLXPoint3d low, high;
  // Bounds can be asked for while a glyph is still open; the depth comes from the tunnel setting
  // of 50.
  ASSERT_EQ(text->GetBounds(&low, &high), qlx::kOk);
  EXPECT_EQ(high.z, 50);
  text->EndGlyph(12, 0);
  text->EndGlyphString();
  text->SetExtruderState(false);
  text->SetBackFaceShowing(false);
  QLXMeshGroup* group = nullptr;
  ASSERT_TRUE(text->GetInput());
  // Asking for the mesh group is what rebuilds it after a change, and it clears the dirty flag.
  // The pointer is fetched anew after each later change, because a rebuild may replace the group.
  text->GetInput()->GetMeshGroup(&group);
  ASSERT_TRUE(group);
  // The starting point and one for each of 5 steps.
  EXPECT_EQ(group->GetMesh(0)->GetNumVertices(), 6u);
  EXPECT_FALSE(text->dirty());
  // A value above the limit is accepted and reduced to 10, so the return code does not tell that
  // it changed.
  EXPECT_EQ(text->SetSmoothness(25), qlx::kOk);
  EXPECT_EQ(text->GetSmoothness(), 10u);
  text->GetInput()->GetMeshGroup(&group);
  // At least the starting point and 10 steps, which shows that the curve was flattened again from
  // its recorded command.
  EXPECT_GE(group->GetMesh(0)->GetNumVertices(), 11u);
  // A cap facing no known way cannot be built: the glyph shows as its box.
  text->SetFrontFaceDirection(7);
  text->GetInput()->GetMeshGroup(&group);
  EXPECT_EQ(group->GetMesh(0)->GetNumVertices(), 24u);
}

}  // namespace
}  // namespace ruvi
