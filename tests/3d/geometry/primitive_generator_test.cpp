// The primitive generators as a model's chain head: their defaults and ranges, what marks them dirty, and the
// geometry they hand their model data.
#include <gtest/gtest.h>

#include "3d/geometry/primitives/primitive_generators.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"
#include "support/core_world.h"

namespace ruvi {
namespace {

using World = testing_core::CoreWorld;

QLXMeshGroup* groupOf(QLXModifier& generator) {
  QLXMeshGroup* group = nullptr;
  generator.GetInput()->GetMeshGroup(&group);
  return group;
}

TEST(PrimitiveGenerators, SpheresBuildWhenAttachedAndAgainWhenChanged) {
  World world;
  const auto sphere = makeRef<CQLXSphereGenerator>();
  EXPECT_TRUE(sphere->dirty());
  ASSERT_EQ(sphere->SetSceneGraph(world.graph.get()), qlx::kOk);
  EXPECT_FALSE(sphere->dirty());
  EXPECT_EQ(sphere->GetPrimitiveOrientation(), 1u);
  QLXMeshGroup* group = groupOf(*sphere);
  ASSERT_TRUE(group);
  EXPECT_EQ(group->GetMesh(0)->GetNumVertices(), 504u);
  EXPECT_EQ(group->GetMesh(0)->GetNumFaces(), 874u);

  ASSERT_EQ(sphere->SetResolution(10), qlx::kOk);
  EXPECT_EQ(sphere->shape().sweepSegments, 13u);
  EXPECT_EQ(sphere->shape().profileSegments, 8u);
  EXPECT_EQ(sphere->GetResolution(), 10u);
  EXPECT_TRUE(sphere->dirty());
  EXPECT_EQ(sphere->GetInput()->GetChangeMask() & 1, 1u);
  group = groupOf(*sphere);
  EXPECT_EQ(group->GetMesh(0)->GetNumVertices(), 9u * 14);
  EXPECT_EQ(sphere->SetResolution(0), qlx::kOutOfRange);
  EXPECT_EQ(sphere->SetEndAngle(45), qlx::kOk);
  EXPECT_EQ(sphere->SetStartAngle(90), qlx::kOutOfRange);
  EXPECT_NEAR(sphere->GetEndAngle(), 45, 1e-4);

  // Only the orientation changing builds nothing; the next change uses it.
  sphere->GetInput();
  EXPECT_EQ(sphere->SetPrimitiveOrientation(3), qlx::kOk);
  EXPECT_FALSE(sphere->dirty());
  // A resolution too high for 16-bit faces leaves the last geometry standing.
  ASSERT_EQ(sphere->SetResolution(400), qlx::kOk);
  EXPECT_EQ(groupOf(*sphere)->GetMesh(0)->GetNumVertices(), 9u * 14);
}

TEST(PrimitiveGenerators, DefaultsAndRanges) {
  World world;
  const auto cylinder = makeRef<CQLXCylinderGenerator>();
  ASSERT_EQ(cylinder->SetSceneGraph(world.graph.get()), qlx::kOk);
  EXPECT_EQ(cylinder->GetHeight(), 50);
  EXPECT_EQ(cylinder->shape().sweepSegments, 22u);
  EXPECT_EQ(groupOf(*cylinder)->GetNumMeshes(), 3u);  // surface and both caps
  EXPECT_EQ(cylinder->SetStartAngle(400), qlx::kOutOfRange);
  EXPECT_EQ(cylinder->SetNumSegments(0), qlx::kOutOfRange);
  cylinder->SetHeight(0);
  EXPECT_EQ(groupOf(*cylinder)->GetNumMeshes(), 2u);

  const auto plane = makeRef<CQLXPlaneGenerator>();
  ASSERT_EQ(plane->SetSceneGraph(world.graph.get()), qlx::kOk);
  uint32_t facing = 0;
  plane->GetFacing(&facing);
  EXPECT_EQ(facing, 2u);
  EXPECT_EQ(groupOf(*plane)->GetNumMeshes(), 2u);
  plane->SetLengthVertices(1);
  EXPECT_EQ(groupOf(*plane), nullptr);
  // A facing a file may give beyond the three builds the outward side.
  plane->SetLengthVertices(2);
  plane->SetFacing(3);
  EXPECT_EQ(groupOf(*plane)->GetNumMeshes(), 1u);

  const auto box = makeRef<CQLXBoxGenerator>();
  world.services->SetOptionValue(3);
  ASSERT_EQ(box->SetSceneGraph(world.graph.get()), qlx::kOk);
  EXPECT_EQ(box->GetWidthVertices(), 4u);
  EXPECT_EQ(groupOf(*box)->GetMesh(0)->GetNumVertices(), 16u);
  EXPECT_EQ(box->SetHeightVertices(1), qlx::kOutOfRange);
  box->SetFront(false);
  EXPECT_EQ(groupOf(*box)->GetNumMeshes(), 5u);
}

}  // namespace
}  // namespace ruvi
