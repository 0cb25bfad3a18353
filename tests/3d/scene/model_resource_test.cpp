/*
 * These tests check how a model resource turns a level of detail into a mesh resolution. The
 * fixture puts one square in the world, gives its data 101 progressive steps that change nothing,
 * and sets the data as input again so that the resource has a resolution manager. The level then
 * comes from the resource itself, from the model's size on screen during Render, or from a
 * parameter attached to the model. The resulting step count is read back from the manager.
 */
#include <gtest/gtest.h>

#include "3d/mesh/multires/res_manager.h"
#include "3d/mesh/multires/updates_group.h"
#include "3d/scene/modifiers/lod_param.h"
#include "model_fixture.h"

namespace ruvi {
namespace {

using namespace testing_scene;

// Progressive steps that add nothing, so that only the resolution moves.
std::unique_ptr<QLXUpdatesGroup> emptySteps(uint32_t steps) {
  // One mesh gets the given number of empty changes, and its sync list names each step once, from
  // 0 to steps - 1. Both resolution fields equal the step count, so the whole range is there from
  // the start.
  auto updates = std::make_unique<QLXUpdatesGroup>();
  updates->meshes.resize(1);
  updates->meshes[0].changes.resize(steps);
  updates->sync.resize(1);
  for (uint32_t step = 0; step < steps; ++step) updates->sync[0].push_back(step);
  updates->availableResolution = updates->finalResolution = steps;
  return updates;
}

class ModelResources : public ::testing::Test {
 protected:
  void SetUp() override {
    id = addResource(graph.get(), "Progressive", squares(1));
    Ref<QLXPalette> palette;
    graph->GetPalette(QLXPaletteType::ModelResources, &palette);
    palette->GetResourcePtr(id, &resource);
    const auto data = resource->GetInput();
    data->SetUpdatesGroup(emptySteps(101));
    // The same data is set again after it has received its updates; the tests below rely on the
    // manager that the resource has from then on.
    resource->SetInput(data.get());
  }

  uint32_t resolution() {
    QLXMultiResManager* manager = nullptr;
    EXPECT_EQ(resource->GetMultiResManager(&manager), qlx::kOk);
    return manager ? manager->GetResolution() : 0;
  }

  Ref<CQLXSceneGraph> graph = makeWorld();
  Ref<QLXNode> root = worldRoot(graph.get());
  uint32_t id = 0;
  Ref<QLXModelResource> resource;
};

TEST_F(ModelResources, SetTheResolutionFromTheLevelAndNoteTheChange) {
  uint32_t maximum = 0;
  EXPECT_EQ(resource->GetMaxResolution(&maximum), qlx::kOk);
  EXPECT_EQ(maximum, 101u);
  const auto data = resource->GetInput();
  // Clearing the mask before each call shows what that call alone notes. Level 0.5 of 101 steps is
  // 50.5, cut to 50, and sets the mesh structure bit; the same level a second time changes nothing
  // and leaves the mask at 0.
  data->SetChangeMask(0);
  EXPECT_EQ(resource->SetLODLevel(0.5f), qlx::kOk);
  EXPECT_EQ(resolution(), 50u);
  EXPECT_EQ(data->GetChangeMask(), qlx_change::kMeshStructure);
  data->SetChangeMask(0);
  resource->SetLODLevel(0.5f);
  EXPECT_EQ(data->GetChangeMask(), 0u);
  EXPECT_EQ(resource->SetLODLevel(1.5f), qlx::kOutOfRange);
  EXPECT_EQ(resource->SetLODBias(-1), qlx::kOutOfRange);
  float bias = 0;
  resource->GetLODBias(&bias);
  EXPECT_EQ(bias, 1.0f);
}

TEST_F(ModelResources, LetGoOfTheirManagerWhenTheirDataGetsOtherMeshes) {
  // New meshes make the old manager useless. Setting a level still succeeds without one, but
  // asking for the maximum resolution answers that there is none.
  resource->GetInput()->SetMeshGroup(squares(1), graph.get());
  EXPECT_EQ(resource->SetLODLevel(0.5f), qlx::kOk);
  uint32_t maximum = 0;
  EXPECT_EQ(resource->GetMaxResolution(&maximum), qlx::kNotInitialised);
}

TEST_F(ModelResources, ChooseALevelByTheModelsSizeOnScreen) {
  const auto model = addModel(graph.get(), "Far", root.get(), id, {0, 0, -100});
  auto view = makeRef<TestView>();
  view->SetSceneGraph(graph.get());
  model->UpdateBounds(nullptr);
  // r h b 2000 / (d fov) steps, of 101 at most: sqrt(2) 480 2000 / (100 30) = 452.5, so full resolution.
  resource->SetLODBias(0.1f);
  // With the bias of 0.1 the 452.5 steps become 45.25, cut to 45. At twice the distance they halve
  // to 22.6, cut to 22. The bounds are updated after each move, before the size is measured.
  model->Render(nullptr, 0, nullptr, view.get());
  const uint32_t near = resolution();
  EXPECT_EQ(near, 45u);
  const QLXSGMatrix twice = translation(0, 0, -200);
  model->SetLocalMatrix(&twice);
  model->UpdateBounds(nullptr);
  model->Render(nullptr, 0, nullptr, view.get());
  EXPECT_EQ(resolution(), 22u);
}

TEST_F(ModelResources, LeaveTheirOwnLevelAloneWhenAModelChoosesItsOwn) {
  const auto model = addModel(graph.get(), "Fixed", root.get(), id);
  auto lod = makeRef<CQLXMRMGeneratorParam>();
  // The model's parameter wins for this render: 0.25 of 101 is 25.25, so 25 steps. The resource
  // must still report its own 0.75 afterwards.
  lod->SetAuto(false);
  lod->SetLevel(0.25f);
  model->AppendModifierParam(lod.get());
  auto view = makeRef<TestView>();
  model->UpdateBounds(nullptr);
  resource->SetAutoLOD(0);
  resource->SetLODLevel(0.75f);
  model->Render(nullptr, 0, nullptr, view.get());
  EXPECT_EQ(resolution(), 25u);
  float level = 0;
  resource->GetLODLevel(&level);
  EXPECT_EQ(level, 0.75f);
}

}  // namespace
}  // namespace ruvi
