/*
 * These tests follow models, their shader lists and the model data they share. A model resource in
 * the palette owns model data, which holds the meshes, one render record per mesh and a palette of
 * shader lists; each model picks its list by id. The tests change the resource or the mesh group
 * and check that lists and records keep in step with the mesh count. Others check face counts and
 * bounding spheres, which come from the meshes, from the children of a group or from a skeleton
 * reported by an engine factory.
 */
#include <gtest/gtest.h>

#include <vector>

#include "3d/scene/core/engine_factory.h"
#include "3d/scene/models/style.h"
#include "model_fixture.h"

namespace ruvi {
namespace {

using namespace testing_scene;

// The list id comes from the model but the list itself from the data, so both must belong
// together. A failed lookup gives an empty vector, which no expected result here equals.
std::vector<uint32_t> shaderIds(QLXModel& model, QLXModelData& data) {
  uint32_t listId = 0;
  model.GetShaderListId(&listId);
  Ref<QLXStyle> style;
  if (qlxFailed(data.GetShaderList(listId, &style))) return {};
  std::vector<uint32_t> ids(style->GetShaderCount());
  for (uint32_t i = 0; i < ids.size(); ++i) style->GetShaderId(i, &ids[i]);
  return ids;
}

class Models : public ::testing::Test {
 protected:
  Ref<CQLXSceneGraph> graph = makeWorld();
  Ref<QLXNode> root = worldRoot(graph.get());
};

TEST_F(Models, CarryTheirShadersOverToAResourceWithMoreMeshes) {
  const uint32_t three = addResource(graph.get(), "Three", squares(3));
  const uint32_t five = addResource(graph.get(), "Five", squares(5));
  const auto model = addModel(graph.get(), "Box", root.get(), three);
  const auto threeData = dataOf(graph.get(), three);
  ASSERT_EQ(shaderIds(*model, *threeData), (std::vector<uint32_t>{0, 0, 0}));
  uint32_t listId = 0;
  model->GetShaderListId(&listId);
  Ref<QLXStyle> style;
  threeData->GetShaderList(listId, &style);
  // Distinct ids 7, 8 and 9 show both that the entries are carried over and that they keep their
  // places.
  for (uint32_t i = 0; i < 3; ++i) style->SetShaderId(i, 7 + i);

  model->SetResourceId(five);
  // The first three entries come from the old list, and the two extra meshes get shader 0.
  EXPECT_EQ(shaderIds(*model, *dataOf(graph.get(), five)), (std::vector<uint32_t>{7, 8, 9, 0, 0}));
  std::string name;
  model->GetShaderListName(&name);
  EXPECT_EQ(name, "Box");

  // A list of the model's name that exists already is taken as it is.
  const auto other = addModel(graph.get(), "Other", root.get(), three);
  Ref<QLXPalette> styles;
  dataOf(graph.get(), five)->GetShaderListPalette(&styles);
  uint32_t id = 0;
  styles->Add("Other", &id);
  // This list is stored under the name Other before the model of that name moves to the resource.
  // Its two entries are neither extended to five meshes nor overwritten, so the result is {0, 4}.
  auto kept = makeRef<CQLXStyle>();
  kept->SetShaderCount(2, graph.get());
  kept->SetShaderId(1, 4);
  styles->SetResourcePtr(id, kept.get());
  other->SetResourceId(five);
  EXPECT_EQ(shaderIds(*other, *dataOf(graph.get(), five)), (std::vector<uint32_t>{0, 4}));
}

TEST_F(Models, CountTheFacesOfEveryModelBelow) {
  const uint32_t two = addResource(graph.get(), "Two", squares(2));
  const uint32_t one = addResource(graph.get(), "One", squares(1));
  const auto group = addNode<CQLXGroup>(graph.get(), "Group", root.get());
  addModel(graph.get(), "A", group.get(), two);
  addModel(graph.get(), "B", group.get(), one);
  uint32_t faces = 0;
  // Each square has two triangles, so the models with two squares and one square give 4 + 2 = 6
  // faces.
  EXPECT_EQ(group->Count(kCountFaces, &faces), qlx::kOk);
  EXPECT_EQ(faces, 6u);
}

TEST_F(Models, GroupBoundsBecomeTheSmallestSphereHoldingTheirModels) {
  const uint32_t square = addResource(graph.get(), "Square", squares(1));
  const auto group = addNode<CQLXGroup>(graph.get(), "Group", root.get());
  addModel(graph.get(), "Left", group.get(), square, {-3, 0, 0});
  addModel(graph.get(), "Right", group.get(), square, {3, 0, 0});
  // Updating from the root is enough to bring the bounds of the models up into the group. The
  // spheres sit at x = -3 and x = 3, so the group's sphere is centred at 0 and reaches 3 + 1.414.
  root->UpdateBounds(nullptr);
  QLXSphere sphere;
  group->GetBoundingSphere(&sphere);
  // Each square's sphere has radius sqrt(2) about its centre.
  EXPECT_NEAR(sphere.x, 0, 1e-5);
  EXPECT_NEAR(sphere.radius, 3 + std::sqrt(2.0f), 1e-5);
}

TEST_F(Models, ModelDataFollowsTheMeshCountOfANewGroup) {
  const uint32_t id = addResource(graph.get(), "Changing", squares(3));
  const auto model = addModel(graph.get(), "M", root.get(), id);
  const auto data = dataOf(graph.get(), id);
  uint32_t listId = 0;
  model->GetShaderListId(&listId);
  Ref<QLXStyle> style;
  data->GetShaderList(listId, &style);
  // Only the third entry differs from 0, so a list that was made anew would show up as a lost 5.
  style->SetShaderId(2, 5);
  auto lines = std::make_unique<QLXInkLineLists>(3);
  data->SetInkLines(std::move(lines));

  // The same count keeps the lists but makes the records anew and drops the ink lines.
  EXPECT_EQ(data->SetMeshGroup(squares(3), graph.get()), qlx::kOk);
  EXPECT_EQ(shaderIds(*model, *data), (std::vector<uint32_t>{0, 0, 5}));
  EXPECT_EQ(data->GetInkLines(), nullptr);
  // Another count resizes every list; that is a success.
  EXPECT_EQ(data->SetMeshGroup(squares(5), graph.get()), qlx::kOk);
  // Growing from three to five keeps the 5 at its index and fills the new places with 0.
  EXPECT_EQ(shaderIds(*model, *data), (std::vector<uint32_t>{0, 0, 5, 0, 0}));
  std::vector<QLXRenderRecord>* records = nullptr;
  data->GetRenderRecords(&records);
  ASSERT_EQ(records->size(), 5u);
  QLXMeshGroup* group = nullptr;
  data->GetMeshGroup(&group);
  // The last record must point at the mesh of the new group; a record that was only added and not
  // set up would fail here.
  EXPECT_EQ((*records)[4].mesh, group->GetInterleaved(4));

  // Detaching hands the group back whole, and nothing held still stands for its meshes.
  const std::vector<float>* volumes = nullptr;
  // The volumes are asked for once while the meshes are there, so that the failure after detaching
  // shows that an earlier result is not handed out again.
  ASSERT_EQ(data->GetMeshVolumes(&volumes), qlx::kOk);
  auto detached = data->DetachMeshGroup();
  ASSERT_TRUE(detached);
  EXPECT_EQ(detached->GetNumMeshes(), 5u);
  data->GetMeshGroup(&group);
  EXPECT_EQ(group, nullptr);
  // The record vector is still reached through the pointer taken before. Its records may stay, but
  // none may keep a pointer to a mesh that now belongs to the caller.
  for (const QLXRenderRecord& record : *records) EXPECT_EQ(record.mesh, nullptr);
  EXPECT_EQ(data->GetMeshVolumes(&volumes), qlx::kFailed);
  EXPECT_EQ(data->SetMeshGroup(nullptr, nullptr), qlx::kNullPointer);
}

TEST_F(Models, ModelDataSpheresComeFromTheGeometry) {
  auto data = makeRef<CQLXModelData>();
  QLXSphere sphere;
  // An empty particle set still gives a valid sphere, with radius 0 at the origin.
  QLXParticleSet none;
  data->SetParticleSet(&none);
  EXPECT_EQ(data->GetBoundingSphere(&sphere), qlx::kOk);
  EXPECT_EQ(sphere, (QLXSphere{0, 0, 0, 0}));

  auto meshes = makeRef<CQLXModelData>();
  using testing_mesh::Vertex;
  meshes->SetMeshGroup(testing_mesh::groupOf(testing_mesh::makeMesh(
                           {Vertex{{0, 0, 0}}, Vertex{{4, 0, 0}}, Vertex{{0, 2, 0}}}, {{{0, 1, 2}}})),
                       graph.get());
  // The box around the three points runs from (0, 0) to (4, 2), so its middle is (2, 1) and each
  // corner of the triangle is sqrt(4 + 1) away.
  meshes->GetBoundingSphere(&sphere);
  EXPECT_FLOAT_EQ(sphere.x, 2);
  EXPECT_FLOAT_EQ(sphere.y, 1);
  EXPECT_FLOAT_EQ(sphere.radius, std::sqrt(5.0f));
  // The tetrahedra that a face forms with the origin: this one lies in a plane through it.
  const std::vector<float>* volumes = nullptr;
  EXPECT_EQ(meshes->GetMeshVolumes(&volumes), qlx::kOk);
  EXPECT_FLOAT_EQ((*volumes)[0], 0);
}

// Answers a skeleton's reach for one modifier of a chain, as the animation layer would for its bones player.
class SkeletonLayer final : public QLXEngineFactory {
 public:
  // Only the one chosen modifier gets an answer; for others it returns false and leaves the
  // outputs untouched. The pointer is compared, never followed, and is not owned.
  bool GetSkeletonBounds(QLXModifier* modifier, float* radius, QLXVector3* displacement) override {
    if (modifier != bones) return false;
    *radius = 10;
    *displacement = {1, 0, 0};
    return true;
  }
  QLXModifier* bones = nullptr;
};

TEST_F(Models, ASkinnedModelsSphereHoldsItsSkeleton) {
  const uint32_t id = addResource(graph.get(), "Skinned", squares(1));
  Ref<QLXPalette> palette;
  Ref<QLXModifier> head;
  graph->GetPalette(QLXPaletteType::ModelResources, &palette);
  palette->GetResourcePtr(id, &head);
  auto bones = makeRef<CQLXModelResource>();
  // The head of the chain holds the data, while the bones sit further down, so the sphere has to
  // take in the modifiers after the head too.
  head->AppendModifier(bones.get());
  SkeletonLayer layer;
  layer.bones = bones.get();
  // The scoped object is declared after the layer and so is destroyed before it, which keeps the
  // registered pointer valid.
  const QLXScopedEngineFactory added(&layer);
  const auto data = head->GetInput();
  // The sphere must be worked out again now that the chain and the factory have changed; an
  // earlier result would know nothing of the skeleton.
  data->InvalidateBounds();
  QLXSphere sphere;
  data->GetBoundingSphere(&sphere);
  // The square's sphere, moved by -1 in x, lies within the skeleton's sphere of 10 about the origin.
  EXPECT_EQ(sphere, (QLXSphere{0, 0, 0, 10}));
}

}  // namespace
}  // namespace ruvi
