// Primitive shapes: the counts and order of their meshes, and the geometry itself: closed, wound outward, of the
// right volume, with the texture coordinates at the edges that each orientation gives.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "3d/geometry/primitives/primitive_shape.h"

namespace ruvi {
namespace {

// Fills primitive descriptors, runs them through `Generate`, and measures the meshes left in each
// descriptor's `meshGroup`. Small helpers copy positions, normals and faces out through the mesh
// iterators into plain vectors; closure, winding and signed volume are then worked out from those
// copies. A descriptor needs its `meshFactory` set before `Generate` is called. The result code
// alone doesn't say that something was built, so the tests look at `meshGroup` as well.
struct Triangle {
  QLXVector3 a, b, c;
};

std::vector<QLXVector3> positionsOf(QLXMesh& mesh) {
  std::vector<QLXVector3> positions;
  QLXVector3Iter it;
  mesh.GetPositionIter(it);
  for (uint32_t i = 0; i < mesh.GetNumVertices(); ++i) positions.push_back(*it.Next());
  return positions;
}

std::vector<QLXVector3> normalsOf(QLXMesh& mesh) {
  std::vector<QLXVector3> normals;
  QLXVector3Iter it;
  mesh.GetNormalIter(it);
  for (uint32_t i = 0; i < mesh.GetNumVertices(); ++i) normals.push_back(*it.Next());
  return normals;
}

std::vector<Triangle> trianglesOf(QLXMesh& mesh) {
  const auto p = positionsOf(mesh);
  std::vector<Triangle> triangles;
  QLXFaceIter faces;
  mesh.GetFaceIter(faces);
  for (uint32_t i = 0; i < mesh.GetNumFaces(); ++i) {
    const QLXMeshFace f = *faces.Next();
    // `at` throws on a face index past the vertices, so a bad index fails the test instead of
    // reading stray memory.
    triangles.push_back({p.at(f[0]), p.at(f[1]), p.at(f[2])});
  }
  return triangles;
}

// The enclosed volume by the divergence theorem: positive when the triangles wind outward.
double signedVolume(const std::vector<Triangle>& triangles) {
  double volume = 0;
  // Each triangle spans a tetrahedron with the origin, of signed volume a.(b x c)/6. For a closed
  // surface the parts outside cancel, wherever the origin lies.
  for (const Triangle& t : triangles) volume += t.a.dot(t.b.cross(t.c)) / 6.0;
  return volume;
}

// Closed and consistently wound: with coincident positions welded, every directed edge has exactly one partner
// running the other way. Triangles with two equal corners (at a pole) have no area and are left out.
bool closedAndConsistent(const std::vector<Triangle>& triangles) {
  using Key = std::tuple<long, long, long>;
  // Corners are welded by rounding to a thousandth: 1.2344 becomes 1234. Vertices of different
  // meshes, or of the two ends of a sweep, then count as one point despite rounding in their
  // trigonometry.
  const auto key = [](QLXVector3 p) {
    return Key{std::lround(p.x * 1000), std::lround(p.y * 1000), std::lround(p.z * 1000)};
  };
  std::map<std::pair<Key, Key>, int> edges;
  for (const Triangle& t : triangles) {
    const Key k[3] = {key(t.a), key(t.b), key(t.c)};
    if (k[0] == k[1] || k[1] == k[2] || k[0] == k[2]) continue;
    for (int i = 0; i < 3; ++i) ++edges[{k[i], k[(i + 1) % 3]}];
  }
  for (const auto& [edge, count] : edges) {
    // A count above one means two triangles run along the edge the same way; a missing partner
    // means a hole. An empty list has no edges and passes, so callers also check counts or volume.
    const auto back = edges.find({edge.second, edge.first});
    if (count != 1 || back == edges.end() || back->second != 1) return false;
  }
  return true;
}

// Every triangle turns the way its vertex normals point.
bool windsWithNormals(QLXMesh& mesh) {
  const auto p = positionsOf(mesh), n = normalsOf(mesh);
  QLXFaceIter faces;
  mesh.GetFaceIter(faces);
  for (uint32_t i = 0; i < mesh.GetNumFaces(); ++i) {
    const QLXMeshFace f = *faces.Next();
    const QLXVector3 turn = (p[f[1]] - p[f[0]]).cross(p[f[2]] - p[f[0]]);
    // The cross product is twice the area long, so this skips triangles whose doubled area is
    // below 1e-6; their direction would be rounding noise.
    if (turn.lengthSquared() < 1e-12f) continue;
    if (turn.dot(n[f[0]] + n[f[1]] + n[f[2]]) <= 0) return false;
  }
  return true;
}

// Joins the meshes `first` to `first + count - 1`. A side surface and its caps are separate meshes
// that share no vertices, so closure can only be tested on the joined list.
std::vector<Triangle> allTriangles(QLXMeshGroup& group, uint32_t first, uint32_t count) {
  std::vector<Triangle> all;
  for (uint32_t i = first; i < first + count; ++i) {
    const auto t = trianglesOf(*group.GetMesh(i));
    all.insert(all.end(), t.begin(), t.end());
  }
  return all;
}

constexpr float kPi = 3.14159274f;

// Locals of a test body are destroyed before the fixture, so the raw `meshFactory` pointer in a
// primitive stays valid for the primitive's whole life.
struct Primitives : testing::Test {
  QLXMeshInterleavedFactory factory;
  CQLXPrimitiveGenerator generator;
};

TEST_F(Primitives, TheDefaultSphereStandsOnYAndIsClosed) {
  CQLXSpherePrimitive sphere;
  sphere.meshFactory = &factory;
  sphere.radius = 25, sphere.profileSegments = 20, sphere.sweepSegments = 23;
  sphere.startAngle = 0, sphere.endAngle = 2 * kPi;
  sphere.primitiveOrientation = 1;
  ASSERT_EQ(generator.Generate(&sphere), qlx::kOk);
  ASSERT_TRUE(sphere.meshGroup);
  ASSERT_EQ(sphere.meshGroup->GetNumMeshes(), 1u);
  QLXMesh& mesh = *sphere.meshGroup->GetMesh(0);
  // 23 sweep segments need 24 columns, the last repeating the first, of 20 + 1 points each: 24 *
  // 21 = 504. The seam column therefore starts at vertex 23 * 21 = 483.
  EXPECT_EQ(mesh.GetNumVertices(), 504u);
  // 23 * 20 quads would be 920 triangles; two fewer for each sweep segment leave 920 - 46 = 874.
  EXPECT_EQ(mesh.GetNumFaces(), 874u);
  const auto p = positionsOf(mesh);
  // The seam column repeats column 0 exactly, and the first profile point is the pole at +y.
  for (uint32_t i = 0; i <= 20; ++i) EXPECT_EQ(p[23 * 21 + i], p[i]);
  EXPECT_NEAR(p[0].y, 25, 1e-5);
  const auto triangles = trianglesOf(mesh);
  EXPECT_TRUE(closedAndConsistent(triangles));
  EXPECT_TRUE(windsWithNormals(mesh));
  const double volume = signedVolume(triangles), exact = 4.0 / 3 * M_PI * 25 * 25 * 25;
  // The vertices lie on the sphere and the flat faces cut inside it, so the volume must come out a
  // little below the exact one, never above.
  EXPECT_GT(volume, 0.95 * exact);
  EXPECT_LT(volume, exact);
}

TEST_F(Primitives, ACappedCylinderFacingBothWaysMakesSixMeshesInOrder) {
  CQLXCylinderPrimitive cylinder;
  cylinder.meshFactory = &factory;
  cylinder.startCap = cylinder.endCap = 1;
  cylinder.facing = kFacingBoth;
  cylinder.topRadius = 2, cylinder.bottomRadius = 3, cylinder.height = 4;
  cylinder.profileSegments = 3, cylinder.sweepSegments = 16;
  cylinder.endAngle = 2 * kPi;
  ASSERT_EQ(generator.Generate(&cylinder), qlx::kOk);
  QLXMeshGroup& group = *cylinder.meshGroup;
  ASSERT_EQ(group.GetNumMeshes(), 6u);
  // Outward surface, top cap, bottom cap, then the inward ones; in orientation 0 the axis is y.
  for (uint32_t cap : {1u, 2u, 4u, 5u}) {
    // A cap has two points in each of 17 columns and one triangle for each of the 16 segments.
    EXPECT_EQ(group.GetMesh(cap)->GetNumVertices(), 2u * 17);
    EXPECT_EQ(group.GetMesh(cap)->GetNumFaces(), 16u);
  }
  EXPECT_GT(normalsOf(*group.GetMesh(1))[0].y, 0.99f);
  EXPECT_LT(normalsOf(*group.GetMesh(2))[0].y, -0.99f);
  EXPECT_LT(normalsOf(*group.GetMesh(4))[0].y, -0.99f);
  // Each side is closed on its own. Putting all six meshes in one list would use each edge twice
  // in the same direction and fail the check.
  const auto outward = allTriangles(group, 0, 3), inward = allTriangles(group, 3, 3);
  EXPECT_TRUE(closedAndConsistent(outward));
  EXPECT_TRUE(closedAndConsistent(inward));
  for (uint32_t i = 0; i < 6; ++i) EXPECT_TRUE(windsWithNormals(*group.GetMesh(i))) << i;
  // A frustum of a cone, as a 16-sided polygon sweeps it.
  const double sides = 16, polygon = sides / 2 * std::sin(2 * M_PI / sides);
  // Frustum volume is h/3 * (A1 + sqrt(A1 * A2) + A2). With radii 2 and 3 the areas are `polygon`
  // times 4 and 9, and the middle term is 6, giving about 77.56. A round cone would hold about
  // 79.59, well outside the tolerance.
  const double exact = polygon * 4 / 3 * (4 + 6 + 9);
  EXPECT_NEAR(signedVolume(outward), exact, 1e-3 * exact);
  EXPECT_NEAR(signedVolume(inward), -exact, 1e-3 * exact);
}

TEST_F(Primitives, ConesAndFlatCylinders) {
  CQLXCylinderPrimitive cone;
  cone.meshFactory = &factory;
  cone.topRadius = 0, cone.profileSegments = 4, cone.sweepSegments = 8, cone.endAngle = 2 * kPi;
  ASSERT_EQ(generator.Generate(&cone), qlx::kOk);
  // Each segment has 4 quads, or 8 triangles, less the one that collapses at the tip: 7 * 8 = 56.
  EXPECT_EQ(cone.meshGroup->GetMesh(0)->GetNumFaces(), (2u * 4 - 1) * 8);
  cone.startCap = 1;
  ASSERT_EQ(generator.Generate(&cone), qlx::kOk);
  // `Generate` writes to its argument: with a cap at the pointed end, the zero radius is raised to
  // a tiny one in the descriptor itself.
  EXPECT_EQ(cone.topRadius, 0.0001f);

  CQLXCylinderPrimitive disc;
  disc.meshFactory = &factory;
  // Without height there is no side surface to build, which leaves just the two caps.
  disc.height = 0, disc.startCap = disc.endCap = 1, disc.sweepSegments = 8, disc.endAngle = 2 * kPi;
  ASSERT_EQ(generator.Generate(&disc), qlx::kOk);
  EXPECT_EQ(disc.meshGroup->GetNumMeshes(), 2u);
}

TEST_F(Primitives, BadParametersAndTooManyVerticesBuildNothing) {
  CQLXSpherePrimitive flat;
  flat.meshFactory = &factory;
  flat.radius = 0, flat.endAngle = 2 * kPi;
  EXPECT_EQ(generator.Generate(&flat), qlx::kOutOfRange);
  EXPECT_FALSE(flat.meshGroup);
  CQLXSpherePrimitive huge;
  huge.meshFactory = &factory;
  // 301 * 301 = 90,601 vertices are more than 16-bit face indices can address.
  huge.profileSegments = 300, huge.sweepSegments = 300, huge.endAngle = 2 * kPi;
  EXPECT_EQ(generator.Generate(&huge), qlx::kOutOfMemory);
  EXPECT_FALSE(huge.meshGroup);
  for (QLXMesh* slot : huge.meshSlots) EXPECT_EQ(slot, nullptr);
  CQLXPlanePrimitive thin;
  thin.meshFactory = &factory;
  // One row of vertices spans no quad. That counts as success without a group, so a caller must
  // test `meshGroup` and not only the result.
  thin.lengthVertices = 1, thin.widthVertices = 5;
  EXPECT_EQ(generator.Generate(&thin), qlx::kOk);
  EXPECT_FALSE(thin.meshGroup);
  EXPECT_EQ(generator.Generate(nullptr), qlx::kNullPointer);
}

TEST_F(Primitives, PlanesFaceMinusZOutwardFirst) {
  CQLXPlanePrimitive plane;
  plane.meshFactory = &factory;
  plane.length = 2, plane.width = 4, plane.lengthVertices = 2, plane.widthVertices = 2;
  ASSERT_EQ(generator.Generate(&plane), qlx::kOk);
  QLXMeshGroup& group = *plane.meshGroup;
  ASSERT_EQ(group.GetNumMeshes(), 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(group.GetMesh(i)->GetNumVertices(), 4u);
    EXPECT_EQ(group.GetMesh(i)->GetNumFaces(), 2u);
    EXPECT_TRUE(windsWithNormals(*group.GetMesh(i)));
  }
  EXPECT_EQ(normalsOf(*group.GetMesh(0))[0].z, -1);
  EXPECT_EQ(normalsOf(*group.GetMesh(1))[0].z, 1);
  const auto p = positionsOf(*group.GetMesh(0));
  // Width 4 runs along x and length 2 along y, both centred on the origin: vertex 0 is at (2, -1)
  // and vertex 3 at the opposite corner.
  EXPECT_EQ(p[0].x, 2);
  EXPECT_EQ(p[0].y, -1);
  EXPECT_EQ(p[3].x, -2);
  EXPECT_EQ(p[3].y, 1);
}

TEST_F(Primitives, BoxesAreClosedInEveryOrientation) {
  for (uint32_t orientation = 0; orientation <= 3; ++orientation) {
    SCOPED_TRACE(orientation);
    CQLXBoxPrimitive box;
    box.meshFactory = &factory;
    box.facing = kFacingBoth;
    box.width = 2, box.height = 3, box.length = 4;
    // The three counts differ, so neighbouring sides must divide a shared edge alike; otherwise
    // the edges would find no partner in the closure check.
    box.widthVertices = 3, box.heightVertices = 2, box.lengthVertices = 4;
    box.primitiveOrientation = orientation;
    ASSERT_EQ(generator.Generate(&box), qlx::kOk);
    QLXMeshGroup& group = *box.meshGroup;
    ASSERT_EQ(group.GetNumMeshes(), 12u);
    // Outward front, right, back, left, top, bottom; then inward in the same order.
    const QLXVector3 outward[] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (uint32_t i = 0; i < 12; ++i) {
      QLXVector3 expected = outward[i % 6] * (i < 6 ? 1.0f : -1.0f);
      // Orientation 2 is a half turn about y, which negates x and z. The other orientations keep
      // the normals of the table.
      if (orientation == 2) expected = {-expected.x, expected.y, -expected.z};
      EXPECT_EQ(normalsOf(*group.GetMesh(i))[0], expected) << i;
      EXPECT_TRUE(windsWithNormals(*group.GetMesh(i))) << i;
    }
    const auto out = allTriangles(group, 0, 6), in = allTriangles(group, 6, 6);
    EXPECT_TRUE(closedAndConsistent(out));
    EXPECT_NEAR(signedVolume(out), 24, 1e-4);
    EXPECT_NEAR(signedVolume(in), -24, 1e-4);
    // Orientation 3 mirrors the faces, and its texture coordinates reach the very edges.
    QLXVector2Iter uv;
    group.GetMesh(0)->GetTexCoordIter(uv, 0);
    const QLXVector2 corner = *uv.Next();
    if (orientation == 3) {
      EXPECT_TRUE(corner.u == 0 || corner.u == 1);
    } else {
      EXPECT_TRUE(corner.u == 0.0001f || corner.u == 0.9999f);
    }
  }
}

}  // namespace
}  // namespace ruvi
