// The deform modifier's view into a resource's meshes: addresses inside the buffers, checked numbers, the changes
// it passes on, and the group asked for again at every call.
#include <gtest/gtest.h>

#include "3d/geometry/deform/deform_modifier.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/neighbor/neighbor_mesh.h"
#include "3d/scene/model_fixture.h"

namespace ruvi {
namespace {

using namespace testing_scene;
using testing_mesh::Vertex;

// With these flags the first mesh answers two texture layers and has normals but no diffuse
// colours, which the refusals below depend on.
constexpr QLXVertexAttributes kTwoLayers = vertex::kPositions | vertex::kNormals | 0x20;

// A unit square at height z, cut along the diagonal 0-2. It has 4 vertices and 2 faces, so vertex
// 4 and face 2 are the first indices out of range.
std::unique_ptr<QLXMeshInterleaved> quad(QLXVertexAttributes flags, float z = 0) {
  return testing_mesh::makeMesh({Vertex{{0, 0, z}}, Vertex{{1, 0, z}}, Vertex{{1, 1, z}}, Vertex{{0, 1, z}}},
                                {{{0, 1, 2}}, {{0, 2, 3}}}, flags);
}

struct Deformed {
  Ref<CQLXSceneGraph> graph = makeWorld();
  Ref<QLXModelData> data;
  Ref<CQLXDeformModifier> deform = makeRef<CQLXDeformModifier>();
  Deformed() {
    // The 1 in the second quad is its flags, not its height: both squares lie at z = 0, and mesh 1
    // has no normals.
    const uint32_t id = addResource(graph.get(), "Shape", testing_mesh::groupOf(quad(kTwoLayers), quad(1)));
    data = dataOf(graph.get(), id);
    deform->SetSceneGraph(graph.get());
    deform->SetInput(data.get());
  }
};

TEST(DeformModifier, AnswersCheckedAddressesInsideTheMeshes) {
  Deformed d;
  uint32_t count = 0;
  EXPECT_EQ(d.deform->GetMeshCount(&count), qlx::kOk);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(d.deform->GetTexLayerCount(0, &count), qlx::kOk);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(d.deform->GetFaceCount(1, &count), qlx::kOk);
  EXPECT_EQ(count, 2u);

  QLXVector3* position = nullptr;
  // The address points into the mesh's own buffer. The 5 written through it is read back from the
  // group below with no call in between to store it.
  ASSERT_EQ(d.deform->GetPositionPointer(0, 2, &position), qlx::kOk);
  position->z = 5;
  QLXMeshGroup* group = nullptr;
  d.data->GetMeshGroup(&group);
  QLXVector3Iter positions;
  group->GetMesh(0)->GetPositionIter(positions);
  EXPECT_EQ(positions.Index(2)->z, 5);
  QLXMeshFace* face = nullptr;
  ASSERT_EQ(d.deform->GetFacePointer(0, 1, &face), qlx::kOk);
  EXPECT_EQ(*face, (QLXMeshFace{{0, 2, 3}}));

  QLXVector3* normal = nullptr;
  QLXVector2* uv = nullptr;
  uint32_t* colour = nullptr;
  uint8_t swizzled = 0;
  QLXAdjacencyCursor cursor;
  struct Refusal {
    const char* what;
    QLXRESULT got, expected;
  };
  // The calls run while this list is built, before the first comparison, and the loop then checks
  // the stored results. The refused indices equal the counts, such as layer 2 of 2, and an
  // attribute the mesh lacks gives the same answer as a bad index.
  for (const Refusal& r : {
           Refusal{"mesh beyond the group", d.deform->GetFaceCount(2, &count), qlx::kOutOfRange},
           Refusal{"face at the count", d.deform->GetFacePointer(0, 2, &face), qlx::kOutOfRange},
           Refusal{"vertex at the count", d.deform->GetPositionPointer(0, 4, &position), qlx::kOutOfRange},
           Refusal{"normals of a mesh without", d.deform->GetNormalPointer(1, 0, &normal), qlx::kOutOfRange},
           Refusal{"colours of a mesh without", d.deform->GetDiffuseColorPointer(0, 0, &swizzled, &colour),
                   qlx::kOutOfRange},
           Refusal{"layer at the count", d.deform->GetTexCoordPointer(0, 0, 2, &uv), qlx::kOutOfRange},
           Refusal{"corner 3", d.deform->GetAdjacency(0, 0, 3, &cursor), qlx::kOutOfRange},
           Refusal{"adjacency of a face at the count", d.deform->GetAdjacency(0, 2, 0, &cursor), qlx::kOutOfRange},
       })
    EXPECT_EQ(r.got, r.expected) << r.what;
  // Vertex 3 of 4 and layer 1 of 2 are the last valid indices, so the refusals above come from the
  // index and not from the mesh.
  EXPECT_EQ(d.deform->GetNormalPointer(0, 3, &normal), qlx::kOk);
  EXPECT_EQ(d.deform->GetTexCoordPointer(0, 3, 1, &uv), qlx::kOk);
  ASSERT_EQ(d.deform->GetAdjacency(0, 0, 0, &cursor), qlx::kOk);
  EXPECT_TRUE(cursor.IsValid());
}

TEST(DeformModifier, FollowsTheGroupThatReplacesTheOldOne) {
  Deformed d;
  QLXVector3* position = nullptr;
  // Reading mesh 1 first makes the modifier work with the old group before that group is replaced.
  ASSERT_EQ(d.deform->GetPositionPointer(1, 0, &position), qlx::kOk);
  // From here position still holds an address taken from the old group, so it is not read again
  // until a later call fills it anew.
  d.data->SetMeshGroup(testing_mesh::groupOf(quad(vertex::kPositions, 7)), d.graph.get());
  uint32_t count = 0;
  EXPECT_EQ(d.deform->GetMeshCount(&count), qlx::kOk);
  EXPECT_EQ(count, 1u);
  // Mesh 1 was valid a moment ago. With one mesh in the new group, index 1 is now at the count.
  EXPECT_EQ(d.deform->GetPositionPointer(1, 0, &position), qlx::kOutOfRange);
  ASSERT_EQ(d.deform->GetPositionPointer(0, 0, &position), qlx::kOk);
  EXPECT_EQ(position->z, 7);
  // Without an input every call says so.
  auto lone = makeRef<CQLXDeformModifier>();
  EXPECT_EQ(lone->GetMeshCount(&count), qlx::kNotInitialised);
  EXPECT_EQ(lone->MarkDirty(1), qlx::kNotInitialised);
  // With an input set, the same code can also mean a layer without coordinates, as the last test
  // shows.
  EXPECT_EQ(lone->SetTexCoord(0, 0, 0, 0, 0), qlx::kNotInitialised);
}

TEST(DeformModifier, PassesOnWhatChangedAndForgetsItAfterAnUpdate) {
  Deformed d;
  QLXBoundTree* tree = nullptr;
  d.data->GetBoundTree(&tree);
  // Starting from an empty mask, the bits read below come from MarkDirty alone.
  d.data->SetChangeMask(0);
  EXPECT_EQ(d.deform->MarkDirty(2), qlx::kOk);
  EXPECT_EQ(d.data->GetChangeMask(), 2u);
  // The geometry change derives the bounds again.
  QLXSphere before{}, after{};
  d.data->GetBoundingSphere(&before);
  QLXVector3* position = nullptr;
  d.deform->GetPositionPointer(0, 2, &position);
  // Vertex 2 moves from (1, 1, 0) to (1, 1, 3). The farthest corners were sqrt(2) apart and are
  // now sqrt(11) apart, so a sphere around them has to grow.
  position->z = 3;
  EXPECT_EQ(d.deform->MarkDirty(1), qlx::kOk);
  // Marks add up: 2 from the first call and 1 from this one make 3, both in the data and in the
  // modifier's pending changes.
  EXPECT_EQ(d.data->GetChangeMask(), 3u);
  EXPECT_EQ(d.deform->GetPendingChanges(), 3u);
  d.data->GetBoundingSphere(&after);
  EXPECT_GT(after.radius, before.radius);
  EXPECT_EQ(d.deform->Update(nullptr, nullptr), qlx::kOk);
  EXPECT_EQ(d.deform->GetPendingChanges(), 0u);
}

TEST(DeformModifier, SetsCoordinatesOfTheMappingRecordsWithinTheirArrays) {
  Deformed d;
  std::vector<QLXRenderRecord>* records = nullptr;
  // The pointer leads to the data's own records, so the array assigned through it is the one the
  // modifier checks and writes.
  ASSERT_EQ(d.data->GetRenderRecords(&records), qlx::kOk);
  (*records)[0].layerCoordinates[1].assign(8, 0);
  // The arguments are record, vertex, layer, u and v. A missing record fails, a layer whose array
  // is empty is not initialised, and a vertex or layer beyond its range is out of range. Eight
  // floats hold 4 vertices, so vertex 4 is refused.
  EXPECT_EQ(d.deform->SetTexCoord(2, 0, 1, 0.5f, 0.25f), qlx::kFailed);
  EXPECT_EQ(d.deform->SetTexCoord(0, 0, 0, 0.5f, 0.25f), qlx::kNotInitialised);
  EXPECT_EQ(d.deform->SetTexCoord(0, 4, 1, 0.5f, 0.25f), qlx::kOutOfRange);
  EXPECT_EQ(d.deform->SetTexCoord(0, 0, 8, 0.5f, 0.25f), qlx::kOutOfRange);
  // Checked before the valid call, because a refused one must not mark the layer as changed.
  EXPECT_EQ((*records)[0].layerChanged[1], 0);
  EXPECT_EQ(d.deform->SetTexCoord(0, 3, 1, 0.5f, 0.25f), qlx::kOk);
  // Vertex 3 starts at float 2 * 3 = 6, so u and v land in the last two places.
  EXPECT_EQ((*records)[0].layerCoordinates[1], (std::vector<float>{0, 0, 0, 0, 0, 0, 0.5f, 0.25f}));
  EXPECT_EQ((*records)[0].layerChanged[1], 1);
}

}  // namespace
}  // namespace ruvi
