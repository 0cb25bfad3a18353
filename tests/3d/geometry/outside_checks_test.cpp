// Geometry checked by tools of their own: primitives written as STL and read by admesh, which finds their open
// edges, turned faces and volume; and glyph caps whose triangles must cover what shapely finds inside the
// contours under the non-zero rule. Each test is skipped only where its tool is missing.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <cmath>
#include <cstdlib>
#include <regex>

#include "3d/geometry/primitives/primitive_shape.h"
#include "3d/geometry/text/glyph_generator.h"
#include "support/temp_folder.h"

namespace ruvi {
namespace {

constexpr float kPi = 3.14159274f;
const char* const kPython = "/usr/bin/python3";

bool have(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// The triangles of some meshes of a group as ASCII STL, positions on a 1e-4 grid so that shared edges match
// exactly; triangles with two equal corners (at a pole) are left out.
std::string stlOf(QLXMeshGroup& group, std::initializer_list<uint32_t> meshes) {
  std::string out = "solid shape\n";
  for (uint32_t m : meshes) {
    QLXMesh& mesh = *group.GetMesh(m);
    QLXVector3Iter p;
    QLXFaceIter faces;
    mesh.GetPositionIter(p);
    mesh.GetFaceIter(faces);
    for (uint32_t f = 0; f < mesh.GetNumFaces(); ++f) {
      const QLXMeshFace face = *faces.Index(f);
      std::string corners[3];
      for (uint32_t c = 0; c < 3; ++c) {
        const QLXVector3 v = *p.Index(face[c]);
        auto grid = [](float x) {
          const double r = std::nearbyint(double(x) * 1e4) / 1e4;
          return r == 0 ? 0.0 : r;  // no "-0.0000" beside "0.0000"
        };
        corners[c] = fmt::format("{:.4f} {:.4f} {:.4f}", grid(v.x), grid(v.y), grid(v.z));
      }
      if (corners[0] == corners[1] || corners[1] == corners[2] || corners[0] == corners[2]) continue;
      out += " facet normal 0 0 0\n  outer loop\n";
      for (const std::string& c : corners) out += "   vertex " + c + "\n";
      out += "  endloop\n endfacet\n";
    }
  }
  return out + "endsolid shape\n";
}

struct AdmeshReport {
  long disconnected = -1, parts = -1, reversed = -1, backwards = -1;
  double volume = 0;
};

AdmeshReport admesh(const TempFolder& folder, const std::string& stl) {
  folder.write("shape.stl", stl);
  EXPECT_TRUE(folder.run("admesh shape.stl > report 2>&1"));
  const std::string report = folder.read("report");
  auto number = [&](const std::string& pattern) {
    std::smatch m;
    return std::regex_search(report, m, std::regex(pattern)) ? std::stod(m[1]) : -1.0;
  };
  AdmeshReport r;
  r.disconnected = long(number(R"(Total disconnected facets\s*:\s*(\d+))"));  // before any repair
  r.parts = long(number(R"(Number of parts\s*:\s*(\d+))"));
  r.reversed = long(number(R"(Facets reversed\s*:\s*(\d+))"));
  r.backwards = long(number(R"(Backwards edges\s*:\s*(\d+))"));
  r.volume = number(R"(Volume\s*:\s*([0-9.eE+-]+))");
  return r;
}

TEST(OutsideChecks, PrimitivesAreClosedOutwardSolidsForAdmesh) {
  if (!have("command -v admesh")) GTEST_SKIP() << "admesh is not installed";
  QLXMeshInterleavedFactory factory;
  CQLXPrimitiveGenerator generator;
  const TempFolder folder;

  CQLXSpherePrimitive sphere;
  sphere.meshFactory = &factory;
  sphere.radius = 2, sphere.profileSegments = 16, sphere.sweepSegments = 24, sphere.endAngle = 2 * kPi;
  CQLXCylinderPrimitive cylinder;
  cylinder.meshFactory = &factory;
  cylinder.startCap = cylinder.endCap = 1;
  cylinder.topRadius = 1, cylinder.bottomRadius = 1.5f, cylinder.height = 3;
  cylinder.profileSegments = 2, cylinder.sweepSegments = 20, cylinder.endAngle = 2 * kPi;
  CQLXCylinderPrimitive cone;
  cone.meshFactory = &factory;
  cone.startCap = cone.endCap = 1;
  cone.topRadius = 0, cone.bottomRadius = 1, cone.height = 2, cone.profileSegments = 3, cone.sweepSegments = 12;
  cone.endAngle = 2 * kPi;
  CQLXBoxPrimitive box;
  box.meshFactory = &factory;
  box.width = 2, box.height = 3, box.length = 4;
  box.widthVertices = 3, box.heightVertices = 4, box.lengthVertices = 2;

  const double sphereExact = 4.0 / 3 * M_PI * 8;
  auto frustum = [](double r1, double r2, double h, double sides) {
    return sides / 2 * std::sin(2 * M_PI / sides) * h / 3 * (r1 * r1 + r1 * r2 + r2 * r2);
  };
  struct Case {
    const char* name;
    CQLXPrimitiveShape* shape;
    std::initializer_list<uint32_t> meshes;
    double low, high;
  } cases[] = {
      {"sphere", &sphere, {0}, 0.95 * sphereExact, sphereExact},
      {"capped cylinder", &cylinder, {0, 1, 2}, 0.999 * frustum(1, 1.5, 3, 20), 1.001 * frustum(1, 1.5, 3, 20)},
      {"capped cone", &cone, {0, 1, 2}, 0.995 * frustum(0, 1, 2, 12), 1.005 * frustum(0, 1, 2, 12)},
      {"box", &box, {0, 1, 2, 3, 4, 5}, 23.99, 24.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(generator.Generate(c.shape), qlx::kOk);
    ASSERT_TRUE(c.shape->meshGroup);
    for (uint32_t m : c.meshes) ASSERT_NE(c.shape->meshGroup->GetMesh(m), nullptr);
    const AdmeshReport r = admesh(folder, stlOf(*c.shape->meshGroup, c.meshes));
    EXPECT_EQ(r.disconnected, 0);
    EXPECT_EQ(r.parts, 1);
    EXPECT_EQ(r.reversed, 0);  // admesh turns faces only when the solid is wound inward or inconsistently
    EXPECT_EQ(r.backwards, 0);
    EXPECT_GE(r.volume, c.low);
    EXPECT_LE(r.volume, c.high);
  }
}

using Contour = std::vector<std::pair<double, double>>;

// The area of the front cap that the glyph generator builds for one glyph of these contours.
double capArea(const std::vector<Contour>& contours) {
  CQLX3DGlyphGenerator generator;
  generator.StartGlyphString();
  generator.StartGlyph();
  for (const Contour& contour : contours) {
    generator.StartPath();
    generator.MoveTo(contour[0].first, contour[0].second, true);
    for (size_t i = 1; i < contour.size(); ++i) generator.LineTo(contour[i].first, contour[i].second);
    generator.EndPath();
  }
  generator.EndGlyph(0, 0);
  generator.EndGlyphString();
  SQLXGlyphGenParams params;
  params.extruderState = false;
  params.backFaceShowing = false;
  EXPECT_EQ(generator.BuildMeshes(params), qlx::kOk);
  if (!params.result || params.result->GetNumMeshes() != 1) return -1;
  QLXMesh& mesh = *params.result->GetMesh(0);
  QLXVector3Iter p;
  QLXFaceIter faces;
  mesh.GetPositionIter(p);
  mesh.GetFaceIter(faces);
  double area = 0;
  for (uint32_t f = 0; f < mesh.GetNumFaces(); ++f) {
    const QLXMeshFace face = *faces.Index(f);
    const QLXVector3 a = *p.Index(face[0]), b = *p.Index(face[1]), c = *p.Index(face[2]);
    area += std::fabs(double((b - a).cross(c - a).z)) / 2;
  }
  return area;
}

// The area shapely finds inside the contours under the non-zero rule: the faces of the noded outlines whose
// winding number is not zero.
double shapelyArea(const TempFolder& folder, const std::vector<Contour>& contours) {
  std::string rings = "[";
  for (const Contour& contour : contours) {
    rings += "[";
    for (const auto& [x, y] : contour) rings += fmt::format("({}, {}),", x, y);
    rings += "],";
  }
  rings += "]";
  folder.write("area.py", "rings = " + rings + R"(
from shapely.geometry import LineString, Point
from shapely.ops import polygonize, unary_union
def winding(p, ring):
    w = 0
    for (x1, y1), (x2, y2) in zip(ring, ring[1:] + ring[:1]):
        if y1 <= p.y < y2 and (x2 - x1) * (p.y - y1) - (p.x - x1) * (y2 - y1) > 0: w += 1
        elif y2 <= p.y < y1 and (x2 - x1) * (p.y - y1) - (p.x - x1) * (y2 - y1) < 0: w -= 1
    return w
lines = unary_union([LineString(r + r[:1]) for r in rings])
print(repr(sum(face.area for face in polygonize(lines)
               if sum(winding(face.representative_point(), r) for r in rings) != 0)))
)");
  EXPECT_TRUE(folder.run(std::string(kPython) + " area.py > area"));
  return std::stod(folder.read("area"));
}

TEST(OutsideChecks, GlyphCapsCoverTheNonZeroAreaShapelyFinds) {
  if (!have(std::string(kPython) + " -c 'import shapely'")) GTEST_SKIP() << "shapely is not installed";
  const TempFolder folder;
  const Contour square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const Contour hole{{3, 3}, {3, 7}, {7, 7}, {7, 3}};                // the other way round
  const Contour overlap{{5, 5}, {15, 5}, {15, 15}, {5, 15}};         // the same way round, crossing the square
  const Contour star{{0, 0}, {6, 18}, {12, 0}, {-3, 11}, {15, 11}};  // crosses itself; its middle winds twice
  const Contour bowTie{{0, 0}, {8, 8}, {8, 0}, {0, 8}};              // opposite windings in its two halves
  struct Case {
    const char* name;
    std::vector<Contour> contours;
  } cases[] = {
      {"a square with a hole", {square, hole}},
      {"two squares crossing", {square, overlap}},
      {"a star", {star}},
      {"a bow tie", {bowTie}},
      {"a star over a square", {Contour{{-5, -5}, {20, -5}, {20, 20}, {-5, 20}}, star}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double expected = shapelyArea(folder, c.contours);
    EXPECT_GT(expected, 0);
    EXPECT_NEAR(capArea(c.contours), expected, 1e-3 * expected);
  }
}

}  // namespace
}  // namespace ruvi
