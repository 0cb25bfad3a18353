// The skin: weights sorted, packed and unpacked, and meshes deformed by weighted bone matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "3d/animation/character/character.h"
#include "3d/animation/skin/skin.h"
#include "3d/animation/skin/skin_meshes.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/group/vertex_map.h"
#include "3d/mesh/interleaved/mesh_iterators.h"

namespace ruvi {
namespace {

// Runs a two-bone character through its skin's work and compares the results with positions and
// normals worked out by hand. The deformation tests fill a mesh group, pass weight records to
// use(), then pose the bones and call DeformMesh. The skin reads from and writes to one and the
// same group, so results are read back from the meshes that went in. The remaining tests look at
// the weight list, packed blocks and vertex map without deforming anything.
constexpr float kQuarter = float(M_PI / 2);

using testing_skin::meshOf;
using testing_skin::positionOf;

QLXVector3 normalOf(QLXMeshGroup& group, uint32_t mesh, uint32_t v) {
  QLXVector3Iter it;
  group.GetMesh(mesh)->GetNormalIter(it);
  return *it.Index(v);
}

void expectNear(QLXVector3 actual, QLXVector3 expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

using testing_skin::record;

// Two bones: "Hip" at the origin and "Knee" 2 along x from it, both of length 0; the rest pose is stored
// before any pose changes.
struct Rig {
  QLXCharacter character;
  QLXBoneNode* hip;
  QLXBoneNode* knee;
  std::unique_ptr<QLXMeshGroup> group = std::make_unique<QLXMeshGroup>();
  QLXSkin& skin = *character.skin();

  Rig() {
    hip = character.CreateBone();
    hip->bone().index = 0;
    character.AppendChild(hip);
    character.SetBoneAtIndex(0, hip);
    knee = character.CreateBone();
    knee->bone().index = 1;
    knee->pose.displacement = {2, 0, 0};
    hip->AppendChild(knee);
    character.SetBoneAtIndex(1, knee);
    // Comes after Knee has its parent and displacement: the stored rest pose must hold it at x =
    // 2.
    character.StoreReferences();
    skin.input = skin.output = group.get();
  }
  // Stores the nodes' transforms for the skin, so it is called after the last change to a pose and
  // before DeformMesh.
  void pose() { character.ForEachNodeTransformed(QLXCharacter::kStoreTransforms, {}); }
  // Prepares the records in a fixed order: rest positions are cached into them, then they are
  // sorted so that each mesh's lie together, and last packed into one block per mesh. The meshes
  // must be in the group by then, as the positions come from them.
  void use(std::vector<QLXVertexWeight> records) {
    skin.weights.assign(records.begin(), records.end());
    skin.CacheVertices();
    skin.SortWeights();
    skin.PackWeights();
  }
};

TEST(Skin, AtTheReferencePoseMeshesKeepTheirRestShape) {
  Rig rig;
  rig.group->Allocate(1);
  rig.group->SetMesh(0, meshOf({{1, 2, 3}, {4, 5, 6}}, {0, 0, 1}));
  // Vertex 1 hangs half on each bone. At rest both skinning matrices must amount to the identity,
  // so that 0.5 p + 0.5 p gives p again.
  rig.use({record(0, 0, 0), record(0, 1, 0, 0.5f), record(0, 1, 1, 0.5f)});
  rig.pose();
  rig.skin.DeformMesh(true, false);
  expectNear(positionOf(*rig.group, 0, 0), {1, 2, 3});
  expectNear(positionOf(*rig.group, 0, 1), {4, 5, 6});
  expectNear(normalOf(*rig.group, 0, 1), {0, 0, 1});
}

// Hip turns a quarter about z, Knee a quarter about x. Skinning matrices: hip Rz; knee T(0, 2, 0) Rz Rx T(-2, 0, 0).
// The vertex (1, 0, 0) goes to (0, 1, 0) under both; the normal (0, 1, 0) to (-1, 0, 0) under hip and (0, 0, 1)
// under knee, blended 1 : 3.
TEST(Skin, VerticesAreTheWeightedSumOfTheirBonesMatrices) {
  Rig rig;
  rig.group->Allocate(1);
  rig.group->SetMesh(0, meshOf({{1, 0, 0}}, {0, 1, 0}));
  rig.use({record(0, 0, 0, 0.25f), record(0, 0, 1, 0.75f)});
  rig.hip->pose.rotation = QLXQuaternion::axisAngle({0, 0, 1}, kQuarter);
  rig.knee->pose.rotation = QLXQuaternion::axisAngle({1, 0, 0}, kQuarter);
  rig.pose();
  // Without renormalising, the normal stays as summed: 0.25 (-1, 0, 0) + 0.75 (0, 0, 1), whose
  // length is about 0.79 and not 1.
  rig.skin.DeformMesh(false, false);
  expectNear(positionOf(*rig.group, 0, 0), {0, 1, 0});
  expectNear(normalOf(*rig.group, 0, 0), {-0.25f, 0, 0.75f});
}

TEST(Skin, InUseOnlyStopsAtTheVerticesAMeshShows) {
  Rig rig;
  rig.group->Allocate(1);
  std::vector<QLXVector3> points(120, QLXVector3{1, 0, 0});
  rig.group->SetMesh(0, meshOf(points, {0, 1, 0}));
  rig.group->GetMesh(0)->SetNumVertices(100);
  std::vector<QLXVertexWeight> records;
  for (int v = 0; v < 120; ++v) records.push_back(record(0, v, 0));
  rig.use(records);
  rig.hip->pose.rotation = QLXQuaternion::axisAngle({0, 0, 1}, kQuarter);
  rig.pose();
  // Vertices 100 to 119 keep their storage and records though the mesh no longer shows them. With
  // the second argument set, vertex 99 turns and 100 stays; without it, 119 turns as well.
  rig.skin.DeformMesh(false, true);
  expectNear(positionOf(*rig.group, 0, 99), {0, 1, 0});
  expectNear(positionOf(*rig.group, 0, 100), {1, 0, 0});
  rig.skin.DeformMesh(false, false);
  expectNear(positionOf(*rig.group, 0, 119), {0, 1, 0});
}

TEST(Skin, RenormalisingKeepsUnitNormalsAlsoUnderScaledBones) {
  for (float scale : {1.2f, 3.0f}) {
    Rig rig;
    rig.group->Allocate(1);
    rig.group->SetMesh(0, meshOf({{1, 0, 0}}, {0, 1, 0}));
    rig.use({record(0, 0, 0)});
    rig.hip->pose.scale = {scale, scale, scale};
    rig.pose();
    // A scale of 3 would stretch the unit normal to length 3; the first argument asks for it to be
    // brought back to 1.
    rig.skin.DeformMesh(true, false);
    EXPECT_NEAR(normalOf(*rig.group, 0, 0).length(), 1, 0.01f) << scale;
  }
}

TEST(Skin, MeshOffsetsLetEmptyMeshesStartWhereTheNextOneDoes) {
  struct Case {
    std::vector<int32_t> meshes;
    std::vector<long> offsets;
  };
  const Case cases[] = {
      {{0, 0, 2, 2, 2}, {0, 2, 2, 5}},
      {{1, 1, 2}, {0, 0, 2, 3}},
      {{}, {0}},
  };
  for (const Case& c : cases) {
    QLXVertexWeights weights;
    for (size_t i = 0; i < c.meshes.size(); ++i) weights.push_back(record(c.meshes[i], int32_t(i), 0));
    // Entry m is where mesh m's records start and entry m + 1 where they end. In the first case
    // mesh 0 has [0, 2), mesh 1 the empty [2, 2) and mesh 2 [2, 5). The last entry is the record
    // count, so an empty list still yields one 0.
    weights.RebuildMeshOffsets();
    EXPECT_EQ(weights.offsets, c.offsets);
  }
}

TEST(Skin, PackingAndUnpackingKeepsEveryInfluence) {
  Rig rig;
  rig.group->Allocate(3);
  for (uint32_t m = 0; m < 3; ++m) rig.group->SetMesh(m, meshOf({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {0, 1, 0}));
  // Offsets [0, 5, 5, 9]: mesh 1 has no records.
  rig.use({record(0, 0, 0, 0.5f), record(0, 0, 1, 0.5f), record(0, 1, 1), record(0, 2, 0, 0.2f), record(0, 2, 1, 0.8f),
           record(2, 0, 1), record(2, 1, 0), record(2, 2, 0, 0.5f), record(2, 2, 1, 0.5f)});
  ASSERT_EQ(rig.skin.weights.offsets, (std::vector<long>{0, 5, 5, 9}));
  ASSERT_EQ(rig.skin.packed.size(), 3u);
  EXPECT_TRUE(rig.skin.packed[1].vertices().empty());
  EXPECT_EQ(rig.skin.packed[2].vertices().size(), 3u);
  EXPECT_EQ(rig.skin.packed[2].influences().size(), 4u);
  const std::vector<QLXVertexWeight> before(rig.skin.weights.begin(), rig.skin.weights.end());
  rig.skin.UnpackWeights();
  ASSERT_EQ(rig.skin.weights.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(rig.skin.weights[i].meshIndex, before[i].meshIndex);
    EXPECT_EQ(rig.skin.weights[i].vertexIndex, before[i].vertexIndex);
    EXPECT_EQ(rig.skin.weights[i].boneIndex, before[i].boneIndex);
    EXPECT_EQ(rig.skin.weights[i].weight, before[i].weight);
    // meshOf put vertex v at x = v + 1, so this shows that the cached rest position survives the
    // round trip too.
    EXPECT_EQ(rig.skin.weights[i].offset[0], float(before[i].vertexIndex + 1));
  }
}

TEST(Skin, PackedBlocksRefuseWhatTheyHaveNoRoomFor) {
  QLXPackWeights block;
  block.Allocate(2, 3);
  const uint32_t bones[] = {0, 1, 2};
  const float weights[] = {0.2f, 0.3f, 0.5f};
  EXPECT_EQ(block.Append(4, {}, {}, 2, bones, weights), qlx::kOk);
  EXPECT_EQ(block.Append(3, {}, {}, 1, bones, weights), qlx::kWrongState);  // not after vertex 4
  EXPECT_EQ(block.Append(5, {}, {}, 2, bones, weights), qlx::kOutOfRange);  // 4 influences in a room of 3
  EXPECT_EQ(block.Append(5, {}, {}, 0, bones, weights), qlx::kOutOfRange);
  // The refused calls left nothing behind: two of three influences are taken, and one more for
  // vertex 5 fills the block exactly.
  EXPECT_EQ(block.Append(5, {}, {}, 1, bones, weights), qlx::kOk);
  EXPECT_EQ(block.Append(6, {}, {}, 0, bones, weights), qlx::kOutOfRange);
  EXPECT_EQ(block.vertices().size(), 2u);

  // The room is what a file says; it is not taken before the weights arrive.
  QLXPackWeights told;
  ASSERT_NO_THROW(told.Allocate(UINT32_MAX, UINT32_MAX));
  EXPECT_EQ(told.weightCapacity(), UINT32_MAX);
  EXPECT_EQ(told.Append(0, {}, {}, 3, bones, weights), qlx::kOk);
}

TEST(Skin, InfluencesOfMissingBonesAreSkipped) {
  Rig rig;
  rig.group->Allocate(1);
  rig.group->SetMesh(0, meshOf({{1, 0, 0}}, {0, 1, 0}));
  // The rig has no bone 40000. Its share is dropped and the other is not scaled up to 1, which
  // leaves 0.5 (1, 0, 0).
  rig.use({record(0, 0, 0, 0.5f), record(0, 0, 40000, 0.5f)});
  rig.pose();
  rig.skin.DeformMesh(false, false);
  expectNear(positionOf(*rig.group, 0, 0), {0.5f, 0, 0});
}

TEST(Skin, AdoptingAVertexMapTiesCopiesToTheirFirstCopy) {
  Rig rig;
  rig.group->Allocate(2);
  rig.group->SetMesh(0, meshOf({{0, 0, 0}, {1, 0, 0}}, {0, 1, 0}));
  rig.group->SetMesh(1, meshOf(std::vector<QLXVector3>(8), {0, 1, 0}));
  QLXVertexMapGroup map;
  map.Allocate(1);
  map.GetMap(0)->Allocate(2);
  map.GetMap(0)->AllocateEntries(1, 2);
  map.GetMap(0)->AddEntry(1, 0, 1);
  map.GetMap(0)->AddEntry(1, 1, 7);
  rig.skin.vertexMap = &map;
  ASSERT_EQ(rig.skin.AdoptVertexMap(), qlx::kOk);
  EXPECT_EQ(rig.skin.authorVertices[0][1], (QLXMeshVertex{0, 1}));
  // A copy stores its primary's vertex index complemented, which tells it from a primary holding
  // its own plain index; GetPrimaryVertex undoes this and returns {0, 1}.
  EXPECT_EQ(rig.skin.authorVertices[1][7], (QLXMeshVertex{0, ~1u}));
  EXPECT_EQ(rig.skin.duplicates[0][1], (std::vector<QLXMeshVertex>{{1, 7}}));
  EXPECT_EQ(rig.skin.GetPrimaryVertex(1, 7), (QLXMeshVertex{0, 1}));
  EXPECT_EQ(rig.skin.GetPrimaryVertex(1, 3), (QLXMeshVertex{1, 3}));

  map.GetMap(0)->AllocateEntries(0, 1);
  map.GetMap(0)->AddEntry(0, 1, 8);  // beyond mesh 1
  EXPECT_EQ(rig.skin.AdoptVertexMap(), qlx::kOutOfRange);
}

}  // namespace
}  // namespace ruvi
