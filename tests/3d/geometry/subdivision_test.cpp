// Butterfly subdivision: the midpoint rules and their weights, shared midpoints, neighbours found by address
// against a brute-force search, closed output under uniform and adaptive refinement, the 16-bit limit, and the
// modifier's settings.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "3d/geometry/primitives/primitive_shape.h"
#include "3d/geometry/subdivision/subdiv_modifier.h"
#include "3d/mesh/mesh_fixtures.h"
#include "3d/render/defaults/render_factory.h"
#include "3d/render/recording/recording_layer.h"
#include "3d/scene/model_fixture.h"

namespace ruvi {
namespace {

using testing_mesh::Vertex;

// Opposite corners sit at indices 2k and 2k + 1, and each corner is at distance 1 from the origin.
// The faces below name these indices, so reordering the table would turn faces over or tear the
// surface.
const QLXVector3 kOctahedron[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
// Wound counter-clockwise seen from outside: corners 0, 2, 4 give a cross product along (1, 1, 1).
// The bottom faces run each equator edge the other way round, such as 2 to 0 against 0 to 2, which
// expectClosed relies on.
const QLXMeshFace kTop[4] = {{{0, 2, 4}}, {{2, 1, 4}}, {{1, 3, 4}}, {{3, 0, 4}}};
const QLXMeshFace kBottom[4] = {{{2, 0, 5}}, {{1, 2, 5}}, {{3, 1, 5}}, {{0, 3, 5}}};

// The octahedron in one mesh, or its two halves in two.
std::unique_ptr<QLXMeshGroup> octahedron(bool twoMeshes = false) {
  std::vector<Vertex> vertices;
  // The position doubles as the normal because its length is 1. A corner therefore has the same
  // normal in every face and in both meshes, so no edge counts as a crease.
  for (const QLXVector3& p : kOctahedron) vertices.push_back({p, p, {p.x, p.y}});
  const QLXVertexAttributes flags = vertex::withLayers(vertex::kPositions | vertex::kNormals, 1);
  std::vector<QLXMeshFace> top(kTop, kTop + 4), bottom(kBottom, kBottom + 4);
  // Both halves receive all six vertices, so each mesh carries one corner that none of its faces
  // use, and the four equator corners exist in both.
  if (twoMeshes)
    return testing_mesh::groupOf(testing_mesh::makeMesh(vertices, top, flags),
                                 testing_mesh::makeMesh(vertices, bottom, flags));
  top.insert(top.end(), bottom.begin(), bottom.end());
  return testing_mesh::groupOf(testing_mesh::makeMesh(vertices, top, flags));
}

// The depth is requested and allowed up to the same level. An ASSERT in here returns only from
// this helper, so a test carries on after a failed InitMesh. Any budgets are set before this call.
void prepare(QLXSubdivisionManager& manager, QLXMeshGroup& group, uint32_t depth, float tension = 0.65f) {
  ASSERT_EQ(manager.SetMeshFactory(&QLXMeshInterleavedFactory::Shared()), qlx::kOk);
  manager.SetInteger(subdiv::kDepth, depth);
  manager.SetInteger(subdiv::kMaxDepth, depth);
  manager.SetFloat(subdiv::kTension, tension);
  ASSERT_EQ(manager.InitMesh(&group), qlx::kOk);
}

// Draws until the requested depth is reached.
QLXMeshGroup* refine(QLXSubdivisionManager& manager) {
  QLXMeshGroup* out = nullptr;
  // Stops at the first draw that reports no change. With uniform refinement a depth of 3 takes
  // four draws, three that add a level and one that adds nothing, so eight leaves room for every
  // depth used with this helper.
  for (int draw = 0; draw < 8; ++draw) {
    bool changed = false;
    EXPECT_EQ(manager.GetOutput(&out, &changed), qlx::kOk);
    if (!changed) break;
  }
  return out;
}

std::vector<QLXVector3> positionsOf(QLXMeshInterleaved& mesh) {
  std::vector<QLXVector3> out;
  QLXVector3Iter it;
  mesh.GetPositionIter(it);
  for (uint32_t v = 0; v < mesh.GetNumVertices(); ++v) out.push_back(*it.Index(v));
  return out;
}

// Every directed edge of the faces in use is met once the other way round: the surface is closed and
// consistently oriented. Edges are compared by position, so that the meshes of a group are one surface.
void expectClosed(QLXMeshGroup& group) {
  // Coordinates are rounded to steps of 0.00001, so copies of one point held by different meshes
  // give the same key even when their last bits differ.
  auto key = [](const QLXVector3& p) {
    return std::tuple(std::lround(p.x * 1e5), std::lround(p.y * 1e5), std::lround(p.z * 1e5));
  };
  using Key = decltype(key(QLXVector3{}));
  // Counts each directed edge. A face turned over shows up as a count of 2. A crack shows up as
  // edges without an opposite: if one side has a to b and the other is split into b to m and m to
  // a, none of the three finds its partner.
  std::map<std::pair<Key, Key>, int> edges;
  for (uint32_t m = 0; m < group.GetNumMeshes(); ++m) {
    QLXMeshInterleaved& mesh = *group.GetInterleaved(m);
    const std::vector<QLXVector3> p = positionsOf(mesh);
    for (uint32_t f = 0; f < mesh.GetNumFaces(); ++f) {
      const QLXMeshFace& face = mesh.GetFaceData()[f];
      for (uint32_t c = 0; c < 3; ++c) {
        ASSERT_LT(face[c], p.size());
        ++edges[{key(p[face[c]]), key(p[face[(c + 1) % 3]])}];
      }
    }
  }
  for (const auto& [edge, count] : edges) {
    EXPECT_EQ(count, 1);
    const auto back = edges.find({edge.second, edge.first});
    EXPECT_TRUE(back != edges.end() && back->second == 1) << "an edge without its opposite";
  }
}

// With no neighbour across any edge, a midpoint is the plain average of its two ends: (4, 0) and
// (0, 4) give (2, 2). Halves of these numbers are exact in floating point, so the positions are
// compared without a tolerance.
TEST(Subdivision, AnIsolatedTriangleSplitsIntoFourByAverages) {
  auto group = testing_mesh::groupOf(testing_mesh::makeMesh({{{0, 0, 0}}, {{4, 0, 0}}, {{0, 4, 0}}}, {{{0, 1, 2}}}));
  QLXSubdivisionManager manager;
  prepare(manager, *group, 1);
  QLXMeshInterleaved& out = *refine(manager)->GetInterleaved(0);
  ASSERT_EQ(out.GetNumFaces(), 4u);
  ASSERT_EQ(out.GetNumVertices(), 6u);
  const std::vector<QLXVector3> p = positionsOf(out);
  for (const QLXVector3& expected : {QLXVector3{2, 0, 0}, QLXVector3{2, 2, 0}, QLXVector3{0, 2, 0}}) {
    EXPECT_NE(std::find(p.begin(), p.end(), expected), p.end()) << expected.x << " " << expected.y;
  }
  for (uint32_t f = 0; f < 4; ++f) {
    const QLXMeshFace& face = out.GetFaceData()[f];
    // The source triangle runs counter-clockwise seen from +z, so each child must have a cross
    // product with positive z. The middle child is the easiest to get wrong, as its corners are
    // all midpoints.
    EXPECT_GT((p[face[1]] - p[face[0]]).cross(p[face[2]] - p[face[0]]).z, 0) << "face " << f << " turned over";
  }
}

TEST(Subdivision, NeighboursShareTheirMidpointUnlessTheEdgeIsCreased) {
  // Two triangles over the edge from (1, 0) to (0, 1), written with their own copies of its two vertices.
  auto pair = [](const QLXVector3& secondNormal) {
    // Vertices 1 and 3 share a position, as do 2 and 5, so the two faces have no index in common.
    // They can only be joined through the positions, and the normals decide whether the join is
    // smooth.
    const QLXVector3 up{0, 0, 1};
    return testing_mesh::groupOf(testing_mesh::makeMesh({{{0, 0, 0}, up},
                                                         {{1, 0, 0}, up},
                                                         {{0, 1, 0}, up},
                                                         {{1, 0, 0}, secondNormal},
                                                         {{1, 1, 0}, secondNormal},
                                                         {{0, 1, 0}, secondNormal}},
                                                        {{{0, 1, 2}}, {{3, 4, 5}}},
                                                        vertex::kPositions | vertex::kNormals));
  };
  struct Case {
    const char* name;
    QLXVector3 secondNormal;
    // The six source vertices stay separate in both cases. The faces have six edges between them;
    // smooth, the common edge yields one midpoint used by both, hence 5 new vertices, while
    // creased each side makes its own, hence 6.
    uint32_t vertices, references;
  } cases[] = {{"smooth", {0, 0, 1}, 6 + 5, 2}, {"creased", {0, 1, 0}, 6 + 6, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto group = pair(c.secondNormal);
    QLXSubdivisionManager manager;
    prepare(manager, *group, 1);
    QLXMeshGroup& out = *refine(manager);
    EXPECT_EQ(out.GetMesh(0)->GetNumFaces(), 8u);
    EXPECT_EQ(out.GetMesh(0)->GetNumVertices(), c.vertices);
    // The first triangle's midpoint of its edge 0, from (1, 0) to (0, 1).
    const QLXTQTTriangle* centre = manager.GetBaseTriangle(0)->child[2];
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(centre->vertex[2]->position, (QLXVector3{0.5f, 0.5f, 0}));
    // Besides the position, which is the same in both cases, the count tells a shared midpoint
    // from a private one: 2 when both base triangles use the record, 1 when only the first does.
    EXPECT_EQ(centre->vertex[2]->references, c.references);
  }
}

TEST(Subdivision, ButterflyWeightsFollowTheTension) {
  // Around every edge of the octahedron the opposite corners cancel and the four wings add to -2 along each of
  // the edge's two axes, so a midpoint stands at 0.5 + 2w on both with w = (1 - tension) / 5.
  for (const float tension : {0.6875f, 1.0f, 0.65f, 0.0f}) {
    SCOPED_TRACE(tension);
    auto group = octahedron();
    QLXSubdivisionManager manager;
    prepare(manager, *group, 1, tension);
    QLXMeshInterleaved& out = *refine(manager)->GetInterleaved(0);
    ASSERT_EQ(out.GetNumVertices(), 18u);
    // Worked through for the four tensions: 0.6875 gives w = 0.0625 and 0.625, 1 gives plain
    // averages at 0.5, 0.65 gives 0.64, and 0 gives 0.9.
    const float expected = 0.5f + 2 * (1 - tension) * 0.2f;
    uint32_t midpoints = 0;
    for (const QLXVector3& p : positionsOf(out)) {
      // Source corners keep their length of 1 and are skipped. A midpoint has a squared length of
      // twice the square of the expected value, from 0.5 to 1.62 here. A tension near 0.482 would
      // bring it to 1 and make midpoints look like corners.
      if (p.lengthSquared() == 1) continue;
      ++midpoints;
      // Edges lie in different coordinate planes and octants, for instance (0.64, 0.64, 0) and
      // (-0.64, 0, 0.64). Taking absolute values and sorting reduces them all to one form: zero,
      // then twice the expected value.
      std::vector<float> sorted{std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)};
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(sorted[0], 0);
      EXPECT_NEAR(sorted[1], expected, 1e-6);
      EXPECT_NEAR(sorted[2], expected, 1e-6);
    }
    // One midpoint for each of the 12 edges. Without this count the loop could skip every vertex
    // and still pass.
    EXPECT_EQ(midpoints, 12u);
  }
}

// The two-mesh case matters because neighbours must also be found across the equator, where the
// triangles belong to different meshes.
TEST(Subdivision, NeighboursFoundByAddressMatchABruteForceSearch) {
  for (const bool twoMeshes : {false, true}) {
    SCOPED_TRACE(twoMeshes ? "two meshes" : "one mesh");
    auto group = octahedron(twoMeshes);
    QLXSubdivisionManager manager;
    prepare(manager, *group, 3);
    QLXMeshGroup& out = *refine(manager);
    uint32_t faces = 0;
    for (uint32_t m = 0; m < out.GetNumMeshes(); ++m) faces += out.GetMesh(m)->GetNumFaces();
    // Each level multiplies the faces by four, so three levels turn every base face into 64.
    EXPECT_EQ(faces, 8u * 64);
    expectClosed(out);

    // Walks the trees depth first with an explicit stack and keeps the triangles without children,
    // which are the ones drawn.
    std::vector<QLXTQTTriangle*> leaves, stack;
    for (uint32_t b = 0; b < manager.GetNumBaseTriangles(); ++b) stack.push_back(manager.GetBaseTriangle(b));
    while (!stack.empty()) {
      QLXTQTTriangle* t = stack.back();
      stack.pop_back();
      if (t->hasChildren) {
        stack.insert(stack.end(), t->child, t->child + 4);
      } else {
        leaves.push_back(t);
      }
    }
    ASSERT_EQ(leaves.size(), 8u * 64);
    // Points closer than 0.00001 count as the same. The triangles' edges at this level are
    // thousands of times longer, so distinct corners cannot be confused.
    auto near = [](const QLXVector3& a, const QLXVector3& b) { return (a - b).lengthSquared() < 1e-10f; };
    for (QLXTQTTriangle* t : leaves) {
      for (uint32_t k = 0; k < 3; ++k) {
        // Edge k lies opposite corner k: edge 0 joins corners 1 and 2, edge 1 joins 2 and 0, edge
        // 2 joins 0 and 1.
        const QLXVector3 a = t->vertex[(k + 1) % 3]->position, b = t->vertex[(k + 2) % 3]->position;
        QLXTQTTriangle* expected = nullptr;
        uint32_t expectedEdge = tqt::kNoEdge;
        for (QLXTQTTriangle* u : leaves) {
          // Testing u against t inside the loop condition skips the triangle itself, which would
          // otherwise match its own edge.
          for (uint32_t j = 0; u != t && j < 3; ++j) {
            // Records of either orientation: a flipped one lists its corners the other way round.
            const QLXVector3 c = u->vertex[(j + 1) % 3]->position, d = u->vertex[(j + 2) % 3]->position;
            if ((near(c, b) && near(d, a)) || (near(c, a) && near(d, b))) {
              expected = u, expectedEdge = j;
            }
          }
        }
        const QLXTQTNeighbor found = qlxTqtNeighbor(*t, k);
        // The triangle is asserted first because the edge number means something only within the
        // right triangle.
        ASSERT_EQ(found.triangle, expected)
            << "level " << t->address.level << " path " << t->address.path << " edge " << k;
        EXPECT_EQ(found.edge, expectedEdge);
      }
    }
  }
}

TEST(Subdivision, UniformDepthRisesOneLevelADrawAndCollapsesBack) {
  auto group = octahedron();
  QLXSubdivisionManager manager;
  prepare(manager, *group, 3);
  QLXMeshGroup* out = nullptr;
  bool changed = false;
  // Eight faces times 4, 16 and 64. Each draw adds a single level even though depth 3 was
  // requested from the start.
  for (const uint32_t faces : {32u, 128u, 512u}) {
    ASSERT_EQ(manager.GetOutput(&out, &changed), qlx::kOk);
    EXPECT_TRUE(changed);
    EXPECT_EQ(out->GetMesh(0)->GetNumFaces(), faces);
  }
  ASSERT_EQ(manager.GetOutput(&out, &changed), qlx::kOk);
  EXPECT_FALSE(changed);
  const uint32_t vertices = manager.GetLiveVertices();
  // Hidden levels keep their records and come back as they were.
  ASSERT_EQ(manager.CollapseLevel(3), qlx::kOk);
  ASSERT_EQ(manager.CollapseLevel(2), qlx::kOk);
  manager.SetInteger(subdiv::kDepth, 1);
  manager.SetInteger(subdiv::kMaxDepth, 1);
  ASSERT_EQ(manager.GetOutput(&out, &changed), qlx::kOk);
  EXPECT_EQ(out->GetMesh(0)->GetNumFaces(), 32u);
  // Only the drawn faces went down; the vertices of the hidden levels are still counted as live.
  EXPECT_EQ(manager.GetLiveVertices(), vertices);
  // Rebuilding is what gives the hidden records up. What remains is the six corners and the 12
  // midpoints of level 1, already in place before another draw.
  ASSERT_EQ(manager.Rebuild(), qlx::kOk);
  EXPECT_EQ(manager.GetLiveVertices(), 6u + 12u);
}

TEST(Subdivision, AdaptiveRefinementLeavesNoCracks) {
  auto group = octahedron();
  QLXSubdivisionManager manager;
  QLXScreenSpaceMetric metric;
  // The tolerance, camera and metric are all in place before InitMesh, while adaptive mode is
  // switched on after it. The depth of 4 then acts as a ceiling, not as a target for the whole
  // surface.
  metric.SetTolerance(400);
  metric.SetFieldOfView(60);
  // A camera at (0.3, 0.2, 3) looking down -z: its forward axis is +z.
  metric.SetCamera(1, 60, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.3f, 0.2f, 3});
  manager.SetAdaptiveMetric(&metric);
  prepare(manager, *group, 4);
  manager.SetBool(subdiv::kAdaptive, true);
  QLXMeshGroup* out = nullptr;
  // A fixed number of draws lets the refinement settle, since it moves in steps from draw to draw.
  // The change flag is not consulted here.
  for (int draw = 0; draw < 40; ++draw) {
    bool changed = false;
    ASSERT_EQ(manager.GetOutput(&out, &changed), qlx::kOk);
  }
  const uint32_t faces = out->GetMesh(0)->GetNumFaces();
  EXPECT_GT(faces, 8u * 4);    // the side seen was refined
  EXPECT_LT(faces, 8u * 256);  // and the far side was not
  expectClosed(*out);
  // Behind the camera, out of sight, the trees fold back.
  metric.SetCamera(1, 60, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -9});
  for (int draw = 0; draw < 40; ++draw) {
    bool changed = false;
    ASSERT_EQ(manager.GetOutput(&out, &changed), qlx::kOk);
  }
  EXPECT_LT(out->GetMesh(0)->GetNumFaces(), faces);
  // Folding back can open cracks just as refining can, wherever neighbours end at different
  // levels, so the surface is checked again.
  expectClosed(*out);
}

TEST(Subdivision, SixteenBitIndicesStopRefining) {
  // 5000 faces: their third level would need more vertices than 16-bit faces can name.
  std::vector<Vertex> vertices;
  std::vector<QLXMeshFace> faces;
  // 51 by 51 points make 50 by 50 squares of two triangles, hence 5000 faces. At depth d a side
  // has 50 * 2^d + 1 points: 201 squared is 40401 vertices at depth 2, and 401 squared is 160801
  // at depth 3, beyond 16 bits.
  const uint16_t n = 51;
  for (uint16_t y = 0; y < n; ++y) {
    for (uint16_t x = 0; x < n; ++x) vertices.push_back({{float(x), float(y), 0}});
  }
  for (uint16_t y = 0; y + 1 < n; ++y) {
    for (uint16_t x = 0; x + 1 < n; ++x) {
      // For the first square a, b, c, d are 0, 1, 51, 52, and both triangles share the diagonal
      // from a to d. The sums are computed as int, so the casts are needed to narrow them.
      const uint16_t a = uint16_t(y * n + x), b = uint16_t(a + 1), c = uint16_t(a + n), d = uint16_t(c + 1);
      faces.push_back({{a, b, d}});
      faces.push_back({{a, d, c}});
    }
  }
  auto group = testing_mesh::groupOf(testing_mesh::makeMesh(vertices, faces));
  QLXSubdivisionManager manager;
  // The budgets are raised far out of reach so that the index range alone can stop the refinement.
  manager.SetInteger(subdiv::kTriangleBudget, 100000000);
  manager.SetInteger(subdiv::kVertexBudget, 100000000);
  prepare(manager, *group, 3);
  QLXMeshInterleaved& out = *refine(manager)->GetInterleaved(0);
  uint32_t depth = 0;
  manager.GetInteger(subdiv::kDepth, &depth);
  // The manager lowers its own depth setting: 3 was requested and 2 reads back.
  EXPECT_EQ(depth, 2u);
  EXPECT_EQ(out.GetNumFaces(), 5000u * 16);
  EXPECT_LE(out.GetNumVertices(), QLXMesh::kMaxVertices);
  EXPECT_EQ(out.GetNumVertices(), 201u * 201);
}

TEST(Subdivision, AdaptiveRefinementAtTheSixteenBitLimitNamesOnlyItsVertices) {
  // A fine sphere close to the camera: refining what it sees would pass what 16-bit faces can name.
  QLXMeshInterleavedFactory factory;
  CQLXSpherePrimitive sphere;
  sphere.meshFactory = &factory;
  // The segment counts are bounded from above as well: the sphere must stay within the number of
  // base faces that InitMesh accepts, and 5001 are refused in a later test.
  sphere.radius = 1, sphere.profileSegments = 40, sphere.sweepSegments = 60;
  sphere.startAngle = 0, sphere.endAngle = 6.2831855f;
  CQLXPrimitiveGenerator generator;
  ASSERT_EQ(generator.Generate(&sphere), qlx::kOk);
  std::unique_ptr<QLXMeshGroup> group = sphere.TakeMeshGroup();
  ASSERT_TRUE(group);
  QLXSubdivisionManager manager;
  QLXScreenSpaceMetric metric;
  metric.SetTolerance(400);
  metric.SetFieldOfView(60);
  metric.SetCamera(1, 60, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 2});
  manager.SetAdaptiveMetric(&metric);
  manager.SetInteger(subdiv::kTriangleBudget, 100000000);
  manager.SetInteger(subdiv::kVertexBudget, 100000000);
  prepare(manager, *group, 4);
  manager.SetBool(subdiv::kAdaptive, true);
  QLXMeshGroup* out = nullptr;
  uint32_t most = 0, last = 0;
  for (int draw = 0; draw < 16; ++draw) {
    bool changed = false;
    ASSERT_EQ(manager.GetOutput(&out, &changed), qlx::kOk);
    // The mesh is fetched again after every draw, so the checks below hold for each intermediate
    // state and not just for the final one.
    QLXMeshInterleaved& mesh = *out->GetInterleaved(0);
    ASSERT_LE(mesh.GetNumVertices(), QLXMesh::kMaxVertices);
    for (uint32_t f = 0; f < mesh.GetNumFaces(); ++f) {
      for (uint32_t c = 0; c < 3; ++c) ASSERT_LT(mesh.GetFaceData()[f][c], mesh.GetNumVertices()) << draw;
    }
    // Keeps the peak apart from the latest count, because the number of faces is expected to rise
    // and then fall.
    most = std::max(most, mesh.GetNumFaces());
    last = mesh.GetNumFaces();
  }
  // The refinement went past half the limit, then settled a level down, where it stays.
  EXPECT_GT(most, 100000u);
  EXPECT_LT(last, most);
  bool changed = true;
  ASSERT_EQ(manager.GetOutput(&out, &changed), qlx::kOk);
  // One more draw must give the same count. A manager that refined and retreated in turn would
  // fail here.
  EXPECT_EQ(out->GetMesh(0)->GetNumFaces(), last);
}

TEST(Subdivision, ManagerRefusesLargeInputsAndUnknownSettings) {
  QLXSubdivisionManager manager;
  EXPECT_EQ(manager.InitMesh(nullptr), qlx::kNullPointer);
  // The numbers 5, 10 and 1 name no boolean, integer and float setting respectively, and each is
  // refused with an error.
  EXPECT_EQ(manager.SetBool(5, true), qlx::kFailed);
  EXPECT_EQ(manager.SetInteger(10, 1), qlx::kFailed);
  EXPECT_EQ(manager.SetFloat(1, 1), qlx::kFailed);
  EXPECT_EQ(manager.SetMeshFactory(nullptr), qlx::kFailed);
  // A tension above the range is not refused but clamped: 3 reads back as 1.
  manager.SetFloat(subdiv::kTension, 3);
  float tension = 0;
  manager.GetFloat(subdiv::kTension, &tension);
  EXPECT_EQ(tension, 1);
  std::vector<Vertex> vertices{{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}};
  // One face more than the 5000 accepted in the grid test. The count alone matters, so the same
  // face is repeated.
  std::vector<QLXMeshFace> many(5001, QLXMeshFace{{0, 1, 2}});
  auto group = testing_mesh::groupOf(testing_mesh::makeMesh(vertices, many));
  manager.SetMeshFactory(&QLXMeshInterleavedFactory::Shared());
  EXPECT_EQ(manager.InitMesh(group.get()), qlx::kGeometryRefused);

  // A face naming a vertex the mesh lacks is left out; its neighbour is refined.
  auto broken = testing_mesh::groupOf(
      testing_mesh::makeMesh({{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{1, 1, 0}}}, {{{0, 1, 2}}, {{1, 3, 9}}}));
  QLXSubdivisionManager other;
  prepare(other, *broken, 2);
  QLXMeshGroup* out = refine(other);
  ASSERT_NE(out, nullptr);
  // Two levels turn the one usable face into 16. Had the broken face been kept, there would be 32.
  EXPECT_EQ(out->GetMesh(0)->GetNumFaces(), 16u);
}

// A model drawn through a subdivision modifier.
struct Subdivided {
  // Members are created in this order and destroyed in reverse, so the modifier drops its
  // references before the data, model and graph go. The constructor fills in the model and data.
  Ref<CQLXSceneGraph> graph = testing_scene::makeWorld();
  Ref<CQLXRecordingRenderLayer> layer = CQLXRecordingRenderLayer::Create();
  Ref<testing_scene::TestView> view = makeRef<testing_scene::TestView>();
  Ref<CQLXModel> model;
  Ref<QLXModelData> data;
  Ref<CQLXSubdivModifier> modifier = makeRef<CQLXSubdivModifier>();

  // The group moves into a scene resource, and the modifier reads it through that resource's data.
  // A null group is allowed and gives a modifier without geometry.
  explicit Subdivided(std::unique_ptr<QLXMeshGroup> group) {
    const uint32_t resource = testing_scene::addResource(graph.get(), "Shape", std::move(group));
    model = testing_scene::addModel(graph.get(), "Model", testing_scene::worldRoot(graph.get()).get(), resource);
    data = testing_scene::dataOf(graph.get(), resource);
    modifier->SetSceneGraph(graph.get());
    modifier->SetInput(data.get());
  }
  void draw() { EXPECT_EQ(modifier->Render(layer.get(), model.get(), nullptr, 0, nullptr, view.get()), qlx::kOk); }
  uint32_t depth() {
    uint32_t d = 0;
    EXPECT_EQ(modifier->GetDepth(&d), qlx::kOk);
    return d;
  }
};

TEST(SubdivisionModifier, SettingsWaitForTheFirstDrawAndReadBackAsSet) {
  Subdivided s(octahedron());
  // Each variable starts at a value other than the one expected, so a getter that wrote nothing
  // would be noticed.
  float tension = 0, error = -1;
  bool adaptive = true, enabled = false;
  EXPECT_EQ(s.depth(), 1u);
  s.modifier->GetTension(&tension), s.modifier->GetError(&error);
  s.modifier->GetAdaptive(&adaptive), s.modifier->GetEnabled(&enabled);
  EXPECT_EQ(tension, 65);
  EXPECT_EQ(error, 0);
  EXPECT_FALSE(adaptive);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(s.modifier->GetTension(nullptr), qlx::kNotInitialised);

  s.modifier->SetTension(80);
  s.modifier->SetDepth(3);
  s.modifier->GetTension(&tension);
  EXPECT_EQ(tension, 80);
  s.draw();
  ASSERT_NE(s.modifier->GetManager(), nullptr);
  float managerTension = 0;
  s.modifier->GetManager()->GetFloat(subdiv::kTension, &managerTension);
  // The modifier speaks in percent and the manager in fractions: 80 becomes 0.8, and the default
  // of 65 corresponds to 0.65.
  EXPECT_FLOAT_EQ(managerTension, 0.8f);
  s.modifier->GetTension(&tension);
  EXPECT_FLOAT_EQ(tension, 80);
  // This is the depth asked for. A single draw has been made, and uniform refinement adds only one
  // level a draw.
  EXPECT_EQ(s.depth(), 3u);

  // Every error reads back as it was set, whatever tolerance it gives.
  struct ErrorCase {
    // The tolerances fit 400 * ((100 - error) / 100) squared: 50 gives 100 and 95 gives 1. Errors
    // outside 0 to 100 are clamped, so -5 reads as 0 and 130 as 100.
    float set, reads, tolerance;
  } errors[] = {{100, 100, 0}, {0, 0, 400}, {95, 95, 1}, {50, 50, 100}, {-5, 0, 400}, {130, 100, 0}};
  for (const ErrorCase& e : errors) {
    SCOPED_TRACE(e.set);
    ASSERT_EQ(s.modifier->SetError(e.set), qlx::kOk);
    s.modifier->GetError(&error);
    EXPECT_EQ(error, e.reads);
    // A 0 in the table stands for a tolerance held at 1. Errors of 95 and 100 thus share a
    // tolerance yet read back differently, so the error cannot be recovered from the metric.
    EXPECT_NEAR(s.modifier->GetMetric()->GetTolerance(), e.tolerance == 0 ? 1 : e.tolerance, 1e-3);
  }
}

TEST(SubdivisionModifier, DepthIsBoundedByTheBudgetsAndLoweredByCollapsing) {
  // 1000 faces over 600 vertices: the faces reach the triangle budget at the fifth multiplication by 4.
  std::vector<Vertex> vertices;
  // The points wind along a helix, which keeps all 600 positions distinct. Only the number of
  // faces matters here; the surface itself need not be closed.
  for (int i = 0; i < 600; ++i) vertices.push_back({{std::cos(float(i)), std::sin(float(i)), float(i) * 0.01f}});
  std::vector<QLXMeshFace> faces;
  for (uint16_t f = 0; f < 1000; ++f) {
    faces.push_back({{uint16_t(f % 600), uint16_t((f + 1) % 600), uint16_t((f + 7) % 600)}});
  }
  Subdivided big(testing_mesh::groupOf(testing_mesh::makeMesh(vertices, faces)));
  big.draw();
  ASSERT_EQ(big.modifier->SetDepth(10), qlx::kOk);
  // 1000 faces times 4^4 are 256000, still within the budget; times 4^5 they are 1024000. The
  // request for 10 succeeds but is cut to 4.
  EXPECT_EQ(big.depth(), 4u);

  Subdivided none(nullptr);
  // Without geometry there is nothing to measure against the budgets, so only the fixed cap
  // applies.
  EXPECT_EQ(none.modifier->MaxDepth(), CQLXSubdivModifier::kDepthCap);

  Subdivided s(octahedron());
  s.modifier->SetDepth(3);
  for (int i = 0; i < 4; ++i) s.draw();
  QLXMeshGroup* shown = nullptr;
  s.modifier->GetOutputData()->GetMeshGroup(&shown);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->GetMesh(0)->GetNumFaces(), 512u);
  ASSERT_EQ(s.modifier->SetDepth(1), qlx::kOk);
  EXPECT_EQ(s.depth(), 1u);
  s.draw();
  // Two levels vanish in one draw, whereas refining takes a draw per level. The pointer fetched
  // earlier still serves, because the output group is refilled in place.
  EXPECT_EQ(shown->GetMesh(0)->GetNumFaces(), 32u);
  // Disabled, the input passes through untouched.
  s.modifier->SetEnabled(false);
  s.draw();
  EXPECT_EQ(shown->GetMesh(0)->GetNumFaces(), 32u);
}

// With rendering's defaults the model draws through the world's shader: the refined faces reach the layer, and
// disabling the modifier draws the source again.
// Adaptive refinement measures its screen error over twice the view's angle, while its camera keeps the angle.
TEST(SubdivisionModifier, AdaptiveErrorIsMeasuredOverTwiceTheViewsAngle) {
  for (const float angle : {30.0f, 34.516f, 60.0f}) {
    Subdivided s(octahedron());
    s.view->fieldOfView = angle;
    s.modifier->SetAdaptive(true);
    s.modifier->SetError(40);
    s.draw();
    s.draw();
    const QLXScreenSpaceMetric* metric = s.modifier->GetMetric();
    ASSERT_NE(metric, nullptr);
    // An error of 40 gives a tolerance of 144, so the factor is about 0.0007. Half of twice the
    // angle is the angle itself, hence its plain tangent; at 30 degrees the threshold is 12 times
    // the factor squared.
    const float factor = 0.1f / metric->GetTolerance();
    const float tangent = std::tan(angle * 3.14159265f / 180);
    // The threshold is only a few millionths, so the margin is taken relative to it. A fixed
    // margin of 0.0001 would accept almost any value.
    EXPECT_NEAR(metric->GetThreshold(), 4 * factor * factor / (tangent * tangent), 1e-4f * metric->GetThreshold())
        << angle;
    EXPECT_NEAR(metric->GetFieldOfView(), angle, 1e-3f) << angle;
  }
}

TEST(SubdivisionModifier, ARefinedModelDrawsItsRefinedFacesThroughTheWorldsShader) {
  // Installed before the scene is built and, being declared first, removed only after the scene
  // has been destroyed.
  QLXScopedEngineFactory rendering(&qlxRenderFactory());
  Subdivided s(octahedron());
  QLXRenderLayerInit init;
  ASSERT_EQ(s.layer->Initialize(s.layer.get(), &init), qlx::kOk);
  const auto drawn = [&] {
    // Cleared first, so that the calls and faces returned belong to this one draw.
    s.layer->clearCalls();
    s.draw();
    return std::pair(s.layer->callsTo("DrawPolygons").size(), s.layer->drawnFaces());
  };
  s.modifier->SetEnabled(false);
  EXPECT_EQ(drawn(), std::pair(size_t{1}, uint64_t{8}));
  s.modifier->SetEnabled(true);
  s.modifier->SetDepth(2);
  // Two draws reach depth 2 and the third finds it settled. The checked draw then shows 8 * 16 =
  // 128 faces, still in a single call.
  for (int i = 0; i < 3; ++i) drawn();
  EXPECT_EQ(drawn(), std::pair(size_t{1}, uint64_t{128}));
  s.modifier->SetEnabled(false);
  EXPECT_EQ(drawn(), std::pair(size_t{1}, uint64_t{8}));
}

}  // namespace
}  // namespace ruvi
