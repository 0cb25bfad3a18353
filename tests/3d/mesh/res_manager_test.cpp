// Progressive meshes: group resolutions mapped onto each mesh's steps, steps applied and undone exactly, and step
// data that names what a mesh does not have.
#include <gtest/gtest.h>

#include "3d/mesh/multires/res_manager.h"
#include "mesh_fixtures.h"

namespace ruvi {
namespace {

// A mesh of `vertices` vertex slots and `faces` face slots, every corner on vertex 0, standing at `base` vertices
// and `baseFaces` faces.
std::unique_ptr<QLXMeshInterleaved> slots(uint32_t vertices, uint32_t faces, uint32_t base, uint32_t baseFaces) {
  auto mesh = std::make_unique<QLXMeshInterleaved>();
  EXPECT_EQ(mesh->Allocate(vertex::kPositions, vertices, faces), qlx::kOk);
  mesh->SetNumVertices(base);
  mesh->SetNumFaces(baseFaces);
  return mesh;
}

// Each step adds one vertex and one face and moves corner 0 of face 0 to the new vertex.
QLXUpdates stepsOf(uint32_t count, uint32_t base) {
  QLXUpdates updates;
  for (uint32_t k = 0; k < count; ++k) {
    updates.changes.push_back({1, 1, 1});
    updates.faceUpdates.push_back({0, 0, base + k, k == 0 ? 0 : base + k - 1});
  }
  return updates;
}

struct Fixture {
  std::unique_ptr<QLXMeshGroup> group;
  QLXUpdatesGroup updates;
  QLXMultiResManager manager;
};

// Two meshes with synchronisation tables {0, 2} and {1}, three resolutions available.
void twoMeshes(Fixture& f) {
  f.group = testing_mesh::groupOf(slots(4, 3, 2, 1), slots(3, 2, 2, 1));
  f.updates.meshes = {stepsOf(2, 2), stepsOf(1, 2)};
  f.updates.sync = {{0, 2}, {1}};
  f.updates.availableResolution = f.updates.finalResolution = 3;
  ASSERT_EQ(f.manager.InitializeAtZero(f.group.get(), &f.updates), qlx::kOk);
}

TEST(MultiResolution, GroupResolutionsFollowTheSynchronisationTables) {
  Fixture f;
  twoMeshes(f);
  auto steps = [&] {
    return std::pair{f.manager.GetResManager(0)->GetResolution(), f.manager.GetResManager(1)->GetResolution()};
  };
  EXPECT_EQ(f.manager.SetResolution(2), 2u);
  EXPECT_EQ(steps(), std::pair(1u, 1u));
  EXPECT_EQ(f.manager.SetResolution(3), 3u);
  EXPECT_EQ(steps(), std::pair(2u, 1u));
  EXPECT_EQ(f.group->GetMesh(0)->GetNumVertices(), 4u);
  EXPECT_EQ(f.group->GetMesh(0)->GetNumFaces(), 3u);
  EXPECT_EQ(f.group->GetInterleaved(0)->GetFaceData()[0][0], 3);
  EXPECT_EQ(f.manager.SetResolution(1), 1u);
  EXPECT_EQ(steps(), std::pair(1u, 0u));
  EXPECT_EQ(f.manager.SetResolution(9), 3u);  // clamped to what is available
  EXPECT_EQ(f.manager.RevertResolution(), 1u);
  EXPECT_EQ(f.manager.RevertResolution(), 3u);
  EXPECT_EQ(f.manager.SetResolution(0), 0u);
  for (uint32_t m = 0; m < 2; ++m) {
    EXPECT_EQ(f.group->GetMesh(m)->GetNumVertices(), 2u);
    EXPECT_EQ(f.group->GetMesh(m)->GetNumFaces(), 1u);
    EXPECT_EQ(f.group->GetInterleaved(m)->GetFaceData()[0][0], 0);
  }
}

TEST(MultiResolution, RefusesGroupsOfAnotherSizeAndBindsEmptyGroups) {
  Fixture f;
  twoMeshes(f);
  f.updates.meshes.pop_back();
  QLXMultiResManager other;
  EXPECT_EQ(other.Initialize(f.group.get(), &f.updates), qlx::kFailed);
  QLXMeshGroup empty;
  QLXUpdatesGroup none;
  none.availableResolution = 4;
  ASSERT_EQ(other.InitializeAtZero(&empty, &none), qlx::kOk);
  EXPECT_EQ(other.SetResolution(2), 2u);
}

TEST(MultiResolution, StepDataOutsideTheMeshIsNeverWrittenAndNeverOverflowsItsCounts) {
  Fixture f;
  twoMeshes(f);
  QLXUpdates& first = f.updates.meshes[0];
  first.faceUpdates[0] = {0, 7, 3, 0};      // no corner 7: passed over
  first.faceUpdates[1] = {0, 0, 70000, 2};  // no such vertex: passed over
  first.changes.push_back({5, 0, 0});       // more vertices than the mesh has room for
  first.changes.push_back({0, 0, 4});       // more face updates than there are
  f.updates.sync[0] = {0, 0, 0, 0};
  EXPECT_EQ(f.manager.SetResolution(3), 3u);
  QLXResManager& mesh = *f.manager.GetResManager(0);
  EXPECT_EQ(mesh.GetResolution(), 2u);  // the third step is not begun
  EXPECT_EQ(f.group->GetMesh(0)->GetNumVertices(), 4u);
  EXPECT_EQ(f.group->GetInterleaved(0)->GetFaceData()[0], (QLXMeshFace{{0, 0, 0}}));
  EXPECT_EQ(f.manager.SetResolution(0), 0u);
  EXPECT_EQ(mesh.GetResolution(), 0u);
  EXPECT_EQ(f.group->GetMesh(0)->GetNumVertices(), 2u);
  EXPECT_EQ(f.group->GetMesh(0)->GetNumFaces(), 1u);
  // Counts never fall below what the steps added, whatever the mesh was left at.
  f.manager.SetResolution(3);
  f.group->GetMesh(0)->SetNumVertices(0);
  f.manager.SetResolution(0);
  EXPECT_EQ(f.group->GetMesh(0)->GetNumVertices(), 0u);
  EXPECT_EQ(mesh.GetResolution(), 2u);
}

}  // namespace
}  // namespace ruvi
