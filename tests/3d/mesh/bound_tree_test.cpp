// Bounding-box trees: their shape, ray picks against a pass over every face, and contacts between placed trees.
#include <gtest/gtest.h>

#include <random>
#include <tuple>

#include "3d/mesh/pick/bound_tree.h"
#include "3d/mesh/pick/pick_object.h"
#include "3d/mesh/pick/triangle_intersection.h"
#include "mesh_fixtures.h"

namespace ruvi {
namespace {

using testing_mesh::groupOf;
using testing_mesh::makeMesh;
using testing_mesh::Vertex;

// A triangle facing +z (towards a viewer looking down -z) around (x, y) at height z.
void addTriangle(std::vector<Vertex>& vertices, std::vector<QLXMeshFace>& faces, QLXVector3 at, float size = 1) {
  // The number of the first new vertex is taken before the corners are added. Face indices have 16
  // bits, so one list can serve at most 65536 vertices. The corners run counter-clockwise seen
  // from +z: for size 1 the edges (2, 0, 0) and (1, 2, 0) have the cross product (0, 0, 4), which
  // points along +z.
  const auto first = uint16_t(vertices.size());
  vertices.push_back({{at.x - size, at.y - size, at.z}});
  vertices.push_back({{at.x + size, at.y - size, at.z}});
  vertices.push_back({{at.x, at.y + size, at.z}});
  faces.push_back({{first, uint16_t(first + 1), uint16_t(first + 2)}});
}

// Returns null when the group has no triangles, since Build then still answers kOk but makes no
// tree. The tree is built from a plain pointer to the group, so the tests keep the group alive
// beside it.
std::unique_ptr<QLXBoundTree> treeOf(QLXMeshGroup& group) {
  std::unique_ptr<QLXBoundTree> tree;
  EXPECT_EQ(QLXBoundTree::Build(&tree, 0, &group), qlx::kOk);
  return tree;
}

// The sizes come in the order of the node array, so a test can compare which half was stored first
// as well as the counts.
std::vector<uint32_t> leafSizes(const QLXBoundTree& tree) {
  std::vector<uint32_t> sizes;
  for (const QLXBoundTreeNode& node : tree.GetNodes())
    if (node.IsLeaf()) sizes.push_back(node.box.faceCount);
  return sizes;
}

TEST(BoundTree, BuildsLeavesOfAtMostEightAndNoTreeForNoTriangles) {
  std::vector<Vertex> vertices;
  std::vector<QLXMeshFace> faces;
  addTriangle(vertices, faces, {0, 0, 0});
  auto one = groupOf(makeMesh(vertices, faces));
  auto tree = treeOf(*one);
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->GetNodes().size(), 1u);

  // Allocate refuses a face count of zero, so the mesh is made with one face and its count in use
  // is lowered afterwards.
  auto none = groupOf(makeMesh(vertices, faces));
  none->GetMesh(0)->SetNumFaces(0);
  EXPECT_FALSE(treeOf(*none));
  std::unique_ptr<QLXBoundTree> out;
  EXPECT_EQ(QLXBoundTree::Build(&out, 0, nullptr), qlx::kNullPointer);

  // Nine triangles with one centroid: halves of five and four.
  vertices.clear();
  faces.clear();
  // The sizes 1 to 9 change each triangle's box but not the middle of the box, which stays at (0,
  // 0, 0). No position along an axis can separate such boxes, yet nine is over the leaf limit of
  // eight, so the build has to divide them by number.
  for (int i = 0; i < 9; ++i) addTriangle(vertices, faces, {0, 0, 0}, float(i + 1));
  auto same = groupOf(makeMesh(vertices, faces));
  EXPECT_EQ(leafSizes(*treeOf(*same)), (std::vector<uint32_t>{5, 4}));
}

TEST(BoundTree, SplitsByCountOnlyAboveThirtyThousandTriangles) {
  // The two counts stand on either side of the limit: 30000 still splits at the midpoint, and one
  // more triangle switches to method 1. All faces share three zeroed vertices, which keeps the
  // mesh small and the indices within 16 bits.
  for (const auto& [count, method] : {std::pair{30000u, QLXBoundTree::kSplitMidpoint}, {30001u, 1u}}) {
    std::vector<Vertex> vertices(3);
    std::vector<QLXMeshFace> faces(count, QLXMeshFace{{0, 1, 2}});
    auto group = groupOf(makeMesh(vertices, faces));
    EXPECT_EQ(treeOf(*group)->GetSplitMethod(), method);
  }
}

TEST(BoundTree, RayHitsComeNearestFirstAndOnlyFromTheFront) {
  std::vector<Vertex> vertices;
  std::vector<QLXMeshFace> faces;
  // The heights are deliberately out of order, so faces 0, 1 and 2 lie at distances 3, 1 and 2. A
  // list in face order would fail the comparison below.
  for (float z : {-3.0f, -1.0f, -2.0f}) addTriangle(vertices, faces, {0, 0, z});
  auto group = groupOf(makeMesh(vertices, faces));
  auto tree = treeOf(*group);
  QLXFaceHit* hits = nullptr;
  const QLXVector3 origin{0, 0, 0}, down{0, 0, -1};
  // The answer 1 means that something was hit; it is not the number of hits, which is three here.
  ASSERT_EQ(tree->PickRay(&origin, &down, &hits), 1);
  std::vector<std::pair<float, uint32_t>> seen;
  for (QLXFaceHit* hit = hits; hit; hit = hit->GetNext()) seen.push_back({hit->distance, hit->faceIndex});
  EXPECT_EQ(seen, (std::vector<std::pair<float, uint32_t>>{{1, 1}, {2, 2}, {3, 0}}));
  EXPECT_EQ(tree->GetHitCount(0), 3u);
  QLXSGVector corner;
  // A triangle's corners are numbered 0 to 2, so 3 is the first number refused.
  EXPECT_EQ(hits->GetVertex(3, &corner), qlx::kOutOfRange);

  const QLXVector3 up{0, 0, 1}, sideways{1, 0, 0}, beyond{0, 0, -5};
  // The first ray meets the triangles from behind, the second runs parallel to them and the third
  // leads away. Each miss must also reset `hits`, which still holds the list of the pick before
  // the loop.
  for (const auto& [from, along] : {std::pair{beyond, up}, {origin, sideways}, {beyond, down}}) {
    EXPECT_EQ(tree->PickRay(&from, &along, &hits), 0);
    EXPECT_EQ(hits, nullptr);
  }
  EXPECT_EQ(tree->PickRay(nullptr, &down, &hits), qlx::kNullPointer);
}

// Every front-facing hit of the ray, found by testing each triangle in turn, sorted by distance.
std::vector<std::tuple<float, uint32_t, uint32_t>> bruteForce(QLXMeshGroup& group, const QLXSGMatrix& world,
                                                              QLXVector3 origin, QLXVector3 direction) {
  // Corners are brought into world space before the test, so the distances are world distances
  // like those of the tree. The stable sort leaves equal distances in mesh and face order.
  std::vector<std::tuple<float, uint32_t, uint32_t>> hits;
  for (uint32_t m = 0; m < group.GetNumMeshes(); ++m) {
    QLXMeshInterleaved& mesh = *group.GetInterleaved(m);
    QLXVector3Iter positions;
    mesh.GetPositionIter(positions);
    for (uint32_t f = 0; f < mesh.GetNumFaces(); ++f) {
      QLXVector3 v[3];
      for (int k = 0; k < 3; ++k) v[k] = (world * QLXSGVector(*positions.Index(mesh.GetFaceData()[f][k]))).xyz();
      QLXRayHitParameters hit;
      if (IntersectRayTriangle(origin, direction, v[0], v[1], v[2], hit)) hits.emplace_back(hit.t, m, f);
    }
  }
  std::stable_sort(hits.begin(), hits.end(), [](auto& a, auto& b) { return std::get<0>(a) < std::get<0>(b); });
  return hits;
}

TEST(BoundTree, PicksTheSameTrianglesAsAPassOverEveryFaceOnRandomRays) {
  // The fixed seed repeats the same triangles and rays on every run, so a failing ray number can
  // be looked up again.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> spread(-10, 10), unit(-1, 1);
  // Two meshes of 60,000 vertices each, so that the second mesh's vertices lie beyond 16-bit numbers.
  std::vector<std::unique_ptr<QLXMeshInterleaved>> meshes;
  for (int m = 0; m < 2; ++m) {
    std::vector<Vertex> vertices;
    std::vector<QLXMeshFace> faces;
    for (int i = 0; i < 5000; ++i) {
      const auto first = uint16_t(vertices.size());
      const QLXVector3 at{spread(random), spread(random), spread(random)};
      for (int k = 0; k < 3; ++k) vertices.push_back({at + QLXVector3{unit(random), unit(random), unit(random)}});
      faces.push_back({{first, uint16_t(first + 1), uint16_t(first + 2)}});
    }
    // The 5000 triangles use only vertices 0 to 14999; the rest are zeroed padding that no face
    // names. Counted across the group, the second mesh starts at 60000, so its vertex 5536 is
    // number 65536, the first that 16 bits cannot hold.
    vertices.resize(60000);
    meshes.push_back(makeMesh(vertices, faces));
  }
  auto group = testing_mesh::makeGroup(std::move(meshes));
  auto tree = treeOf(*group);
  ASSERT_TRUE(tree);
  QLXSGMatrix world;
  world.preRotateEuler(0.3f, -0.7f, 1.1f);
  ASSERT_EQ(world.preScale(2, 0.5f, 1.5f), qlx::kOk);  // scaled after turning: sheared boxes
  world.preTranslate(1, -2, 3);
  ASSERT_EQ(tree->SetWorldTransform(0, &world), qlx::kOk);
  int hitRays = 0;
  for (int ray = 0; ray < 100; ++ray) {
    const QLXVector3 origin{spread(random) * 3, spread(random) * 3, spread(random) * 3};
    // Origins reach out to 30 on each axis, but targets stay within the 10 where the triangles are
    // centred, so that many rays cross the crowd. The direction has unit length, which makes the
    // hit parameter a distance.
    const QLXVector3 target{spread(random), spread(random), spread(random)};
    const QLXVector3 direction = (target - origin).normalized();
    QLXFaceHit* hits = nullptr;
    ASSERT_GE(tree->PickRay(&origin, &direction, &hits), 0);
    std::vector<std::tuple<float, uint32_t, uint32_t>> found;
    for (QLXFaceHit* hit = hits; hit; hit = hit->GetNext())
      found.emplace_back(hit->distance, hit->meshIndex, hit->faceIndex);
    auto expected = bruteForce(*group, world, origin, direction);
    // Hits at equal distances may come in either order, so both lists are compared by mesh and
    // face. The list is taken by value, which leaves `found` in the tree's order for the sorting
    // check below.
    auto byFace = [](auto list) {
      std::sort(list.begin(), list.end(), [](auto& a, auto& b) {
        return std::tie(std::get<1>(a), std::get<2>(a)) < std::tie(std::get<1>(b), std::get<2>(b));
      });
      return list;
    };
    EXPECT_EQ(byFace(found), byFace(expected)) << "ray " << ray;
    EXPECT_TRUE(
        std::is_sorted(found.begin(), found.end(), [](auto& a, auto& b) { return std::get<0>(a) < std::get<0>(b); }));
    hitRays += !found.empty();
  }
  // Without this the test would also pass if every ray missed and both lists were always empty.
  EXPECT_GT(hitRays, 50);
}

TEST(BoundTree, PlacementScalesAreAtLeastOne) {
  std::vector<Vertex> vertices;
  std::vector<QLXMeshFace> faces;
  addTriangle(vertices, faces, {0, 0, 0});
  auto group = groupOf(makeMesh(vertices, faces));
  auto tree = treeOf(*group);
  QLXSGMatrix half;
  ASSERT_EQ(half.preScale(0.5f, 2, 0.5f), qlx::kOk);
  ASSERT_EQ(tree->SetWorldTransform(0, &half), qlx::kOk);
  // The x scale of 0.5 is raised to 1, while the y scale of 2 stays as it is.
  EXPECT_FLOAT_EQ(tree->GetScale(0).x, 1);
  EXPECT_FLOAT_EQ(tree->GetScale(0).y, 2);
  EXPECT_EQ(tree->SetWorldTransform(0, nullptr), qlx::kNullPointer);
}

// Members are destroyed in reverse order, so the tree goes before the group it was built from.
// Keep the group declared first.
struct PlacedTree {
  std::unique_ptr<QLXMeshGroup> group;
  std::unique_ptr<QLXBoundTree> tree;
};

PlacedTree triangleTree(const std::vector<QLXVector3>& corners) {
  std::vector<Vertex> vertices;
  for (const QLXVector3& c : corners) vertices.push_back({c});
  PlacedTree placed{groupOf(makeMesh(vertices, {{{0, 1, 2}}})), nullptr};
  placed.tree = treeOf(*placed.group);
  return placed;
}

TEST(BoundTree, CoplanarTrianglesTouchOnlyWhereTheyOverlap) {
  // This triangle's long edge lies on x + y = 2. The first case meets it only at (1, 1), so
  // touching in one point counts as contact. The third starts at (1.2, 1.2), whose sum of 2.4 is
  // past the edge, although both boxes cover 1.2 to 2.
  PlacedTree a = triangleTree({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}});
  struct Case {
    std::vector<QLXVector3> corners;
    bool contact;
  };
  const Case cases[] = {
      {{{1, 1, 0}, {3, 1, 0}, {1, 3, 0}}, true},                    // overlapping corners
      {{{0.2f, 0.2f, 0}, {0.5f, 0.2f, 0}, {0.2f, 0.5f, 0}}, true},  // inside
      {{{1.2f, 1.2f, 0}, {3, 1.2f, 0}, {1.2f, 3, 0}}, false},       // beyond the hypotenuse, boxes overlapping
      {{{0.5f, 0.5f, -1}, {0.5f, 0.5f, 1}, {3, 3, 0}}, true},       // crossing the plane
  };
  for (const Case& c : cases) {
    PlacedTree b = triangleTree(c.corners);
    EXPECT_EQ(a.tree->CollideTrees(b.tree.get()), c.contact ? 1 : 0);
    // The calling tree keeps its contacts in list 0 and the tree passed in keeps its own in list
    // 1. Since `a` serves all cases, its count dropping from 1 to 0 in the third shows that each
    // run starts afresh.
    EXPECT_EQ(a.tree->GetHitCount(0), c.contact ? 1u : 0u);
    EXPECT_EQ(b.tree->GetHitCount(1), c.contact ? 1u : 0u);
  }
  PlacedTree b = triangleTree({{1, 1, 0}, {3, 1, 0}, {1, 3, 0}});
  a.tree->CollideTrees(b.tree.get());
  QLXFaceHit* contact = nullptr;
  a.tree->GetHitList(0, &contact);
  EXPECT_EQ(contact->point, (QLXVector3{2, 2, 0}));
  // The normal is not scaled to unit length: the edges (2, 0, 0) and (0, 2, 0) give (0, 0, 4).
  // Both triangles have these edges, so the check does not tell whose normal it is.
  EXPECT_EQ(contact->normal, (QLXVector3{0, 0, 4}));
}

TEST(BoundTree, ProximityMeasuresFromTheBoxItselfWhereverItLies) {
  PlacedTree a = triangleTree({{9, -1, 0}, {11, -1, 2}, {10, 1, 1}});  // centred on (10, 0, 1)
  a.tree->SetWorldTransform(0, &QLXSGMatrix::identityMatrix());
  // The result is the squared distance from the centre of `b` to the box of `a`, which spans 9 to
  // 11 on x. From 13 that is 2 squared, or 4; measured from the near side of `b`, at 12.9, it
  // would be 3.61. At 10.5 the centre is on the box and the distance is 0.
  for (const auto& [x, distance2] : {std::pair{10.5f, 0.0f}, {13.0f, 4.0f}, {7.0f, 4.0f}}) {
    PlacedTree b = triangleTree({{x - 0.1f, 0.9f, 1}, {x + 0.1f, 0.9f, 1}, {x, 1.1f, 1}});  // centred on (x, 1, 1)
    b.tree->SetWorldTransform(1, &QLXSGMatrix::identityMatrix());
    float measured = -1;
    // The limit is squared too and counts as within reach, since a distance of 4 passes a limit of
    // 4. Half a unit less is refused.
    EXPECT_EQ(a.tree->TestRootProximity(b.tree.get(), &measured, 4.0f), 1);
    EXPECT_FLOAT_EQ(measured, distance2);
    EXPECT_EQ(a.tree->TestRootProximity(b.tree.get(), &measured, distance2 - 0.5f), 0);
  }
}

TEST(PickObject, GivesThePointAtItsBarycentricWeights) {
  auto pick = makeRef<CQLXPickObject>();
  const QLXVector3 v0{0, 0, 0}, v1{4, 0, 0}, v2{0, 4, 0};
  ASSERT_EQ(pick->SetVertices(&v0, &v1, &v2), qlx::kOk);
  // The first corner takes the weight left over, 0.5, so the point is 0.25 * (4, 0, 0) + 0.25 *
  // (0, 4, 0) = (1, 1, 0). The third argument has no part in it.
  pick->SetHitParameters(0.25f, 0.25f, 3);
  QLXVector3 at, normal;
  ASSERT_EQ(pick->GetPosition(&at), qlx::kOk);
  EXPECT_EQ(at, (QLXVector3{1, 1, 0}));
  pick->GetNormal(&normal);
  // The edges have the cross product (0, 0, 16), so this normal is brought to unit length.
  EXPECT_EQ(normal, (QLXVector3{0, 0, 1}));
  EXPECT_EQ(pick->SetVertices(&v0, nullptr, &v2), qlx::kNullPointer);
  EXPECT_EQ(pick->SetModel(nullptr), qlx::kNullPointer);
}

}  // namespace
}  // namespace ruvi
