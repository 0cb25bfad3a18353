// The adjacency of a progressive group kept in step with its resolution: rings at a lower resolution match those
// built afresh over the mesh at that resolution, stepping back up restores every link, and bad links from a file
// never hang a walk.
#include <gtest/gtest.h>

#include <set>

#include "3d/mesh/multires/neighbor_res_controller.h"
#include "3d/mesh/multires/res_manager.h"
#include "3d/mesh/neighbor/neighbor_mesh.h"
#include "mesh_fixtures.h"

namespace ruvi {
namespace {

using testing_mesh::makeMesh;

// A fan around b = (1, 0) of five faces; undoing its one step collapses b onto a = (0, 0), which removes the two
// faces on the edge a-b and moves b's corner of the other three to a.
struct Collapse {
  std::unique_ptr<QLXMeshGroup> group;
  QLXUpdatesGroup updates;
  QLXMultiResManager manager;
  QLXNeighborMesh neighbors;
  QLXNeighborResController controller;

  Collapse() {
    // Vertices a, c, d, e, g, then b, which the step adds; faces b-e-c, b-g-e, b-d-g, then a-b-c and b-a-d.
    group = testing_mesh::groupOf(
        makeMesh({{{0, 0, 0}}, {{0.5f, 1, 0}}, {{0.5f, -1, 0}}, {{1.5f, 1, 0}}, {{1.5f, -1, 0}}, {{1, 0, 0}}},
                 {{{5, 3, 1}}, {{5, 4, 3}}, {{5, 2, 4}}, {{0, 5, 1}}, {{5, 0, 2}}}));
    updates.meshes = {QLXUpdates{{{1, 2, 3}}, {{0, 0, 5, 0}, {1, 0, 5, 0}, {2, 0, 5, 0}}}};
    updates.sync = {{0}};
    updates.availableResolution = updates.finalResolution = 1;
    EXPECT_EQ(manager.Initialize(group.get(), &updates), qlx::kOk);
    EXPECT_EQ(neighbors.Allocate(group.get()), qlx::kOk);
    EXPECT_EQ(QLXNeighborMeshBuilder().Build(&neighbors, group.get(), nullptr), qlx::kOk);
  }
};

std::vector<QLXNeighborFace> records(const QLXNeighborMesh& neighbors) {
  return {neighbors.GetFaces(0), neighbors.GetFaces(0) + neighbors.GetNumFaces(0)};
}

// The faces around the edge opposite `corner` of `face`, as a set.
std::set<uint32_t> ring(const QLXNeighborMesh& neighbors, uint32_t face, uint32_t corner) {
  std::set<uint32_t> faces;
  uint32_t f = face, c = corner;
  for (int step = 0; step < 10; ++step) {
    faces.insert(f);
    const QLXNeighborFace& record = *neighbors.GetFace(0, f);
    std::tie(f, c) = std::pair{record.face[c], record.nextEdge(c)};
    if (f == face && c == corner) return faces;
  }
  ADD_FAILURE() << "the ring of face " << face << " corner " << corner << " does not close";
  return faces;
}

TEST(NeighborResolution, RingsFollowTheResolutionAndComeBackBitForBit) {
  Collapse g;
  ASSERT_EQ(g.controller.Build(g.group.get(), &g.manager, &g.neighbors, &g.updates, nullptr), qlx::kOk);
  EXPECT_EQ(g.controller.GetResolution(), 1u);
  EXPECT_EQ(g.manager.GetResolution(), 1u);
  const std::vector<QLXNeighborFace> full = records(g.neighbors);

  g.manager.SetResolution(0);
  g.controller.SetResolution(0);
  ASSERT_EQ(g.group->GetMesh(0)->GetNumFaces(), 3u);
  QLXNeighborMesh fresh;
  ASSERT_EQ(fresh.Allocate(g.group.get()), qlx::kOk);
  ASSERT_EQ(QLXNeighborMeshBuilder().Build(&fresh, g.group.get(), nullptr), qlx::kOk);
  for (uint32_t f = 0; f < 3; ++f)
    for (uint32_t c = 0; c < 3; ++c) EXPECT_EQ(ring(g.neighbors, f, c), ring(fresh, f, c)) << f << " " << c;

  g.manager.SetResolution(1);
  g.controller.SetResolution(5);  // stops at the available resolution
  EXPECT_EQ(g.controller.GetResolution(), 1u);
  const std::vector<QLXNeighborFace> again = records(g.neighbors);
  for (uint32_t f = 0; f < full.size(); ++f) EXPECT_EQ(again[f], full[f]) << "face " << f;
}

TEST(NeighborResolution, SplicingTwiceChangesNothingAndListsBeyondTheLastAreIgnored) {
  Collapse g;
  ASSERT_EQ(g.controller.Initialize(&g.neighbors, &g.updates), qlx::kOk);
  const std::vector<QLXNeighborFace> before = records(g.neighbors);
  QLXCrackRecord* record = g.controller.NewCrackRecord();
  *record = {0, {0, 0, 0}, {0, 3, 2}, nullptr};
  g.controller.Splice(*record);
  EXPECT_NE(records(g.neighbors), before);
  g.controller.Splice(*record);
  EXPECT_EQ(records(g.neighbors), before);

  g.controller.SetCrackList(2, record);
  EXPECT_EQ(g.controller.GetCrackList(2), nullptr);
  g.controller.SetCrackList(1, record);
  EXPECT_EQ(g.controller.GetCrackList(1), record);
  QLXCrackRecord* outside = g.controller.NewCrackRecord();
  *outside = {0, {0, 99, 0}, {3, 0, 0}, nullptr};
  g.controller.Splice(*outside);
  EXPECT_EQ(records(g.neighbors), before);
}

TEST(NeighborResolution, BadLinksAndCircularListsEndEveryWalk) {
  Collapse g;
  ASSERT_EQ(g.controller.Build(g.group.get(), &g.manager, &g.neighbors, &g.updates, nullptr), qlx::kOk);
  // Every link of the leaving faces into a loop that never comes back, and a crack list that runs in a circle.
  for (uint32_t f = 3; f < 5; ++f)
    for (uint32_t c = 0; c < 3; ++c) g.neighbors.GetFace(0, f)->link(c, 0, 1, 1);
  g.neighbors.GetFace(0, 1)->link(1, 0, 1, 1);
  QLXCrackRecord* a = g.controller.NewCrackRecord();
  QLXCrackRecord* b = g.controller.NewCrackRecord();
  *a = {0, {0, 0, 0}, {0, 1, 0}, b};
  *b = {0, {0, 2, 0}, {7, 0, 0}, a};
  g.controller.SetCrackList(0, a);
  g.controller.SetResolution(0);
  g.controller.SetResolution(1);
  EXPECT_EQ(g.controller.GetResolution(), 1u);
}

}  // namespace
}  // namespace ruvi
