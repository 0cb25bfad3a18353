#include <gtest/gtest.h>

#include "3d/render/recording/recording_layer.h"
#include "3d/render/shaders/programmable_shader.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/lights/light.h"

namespace ruvi {
namespace {

// Counts its draws, to tell whether the programmable shader handed on.
class CountingShader final : public CQLXShader {
 public:
  QLXRESULT Render(QLXRenderLayer2*, uint32_t, QLXLight**, QLXView*) override { return ++renders, qlx::kOk; }
  int renders = 0;
};

TEST(ProgrammableShader, DrawsNothingOnALayerWithoutGpuPrograms) {
  const auto graph = makeRef<CQLXSceneGraph>();
  ASSERT_EQ(graph->Initialize(nullptr), qlx::kOk);
  const auto shader = makeRef<CQLXShaderProgrammable>();
  const auto layer = CQLXRecordingRenderLayer::Create();
  EXPECT_EQ(shader->Render(layer.get(), 0, nullptr, nullptr), qlx::kNotInitialised);
  shader->SetSceneGraph(graph.get());
  const auto data = makeRef<CQLXShaderData>();
  data->SetMaterialId(4);
  shader->SetShaderData(data.get());
  const auto next = makeRef<CountingShader>();
  shader->SetNextShader(next.get());
  // An effect id that is in no palette would fail the draw, but the layer runs no programs, so nothing is tried.
  shader->SetMaterialEffectId(77);
  layer->clearCalls();
  EXPECT_EQ(shader->Render(layer.get(), 0, nullptr, nullptr), qlx::kOk);
  EXPECT_EQ(next->renders, 0);
  EXPECT_EQ(shader->GetMaterialId(), 4u);
  EXPECT_TRUE(layer->callsTo("DrawPolygons").empty());
  // Without a source shader it is never transparent.
  EXPECT_FALSE(shader->IsTransparent());
}

TEST(ProgrammableShader, LightListsChooseTheLightsEffectsMayUse) {
  const auto graph = makeRef<CQLXSceneGraph>();
  ASSERT_EQ(graph->Initialize(nullptr), qlx::kOk);
  Ref<QLXLight> lights[2];
  for (auto& light : lights) {
    light = makeRef<CQLXLight>();
    light->SetSceneGraph(graph.get());
  }
  CQLXShaderProgrammable shader;
  EXPECT_TRUE(shader.IsLightIncluded(lights[0].get()));
  QLXLight* both[] = {lights[0].get(), lights[1].get()};
  shader.SetLightInclusionList(both, 1);
  EXPECT_TRUE(shader.IsLightIncluded(lights[0].get()));
  EXPECT_FALSE(shader.IsLightIncluded(lights[1].get()));
  shader.SetLightExclusionList(both, 2);
  EXPECT_FALSE(shader.IsLightIncluded(lights[0].get()));
  // A light taken out of its world leaves the lists that scripts read back.
  lights[1]->SetSceneGraph(nullptr);
  std::vector<QLXLight*> excluded;
  EXPECT_EQ(shader.GetLightExclusionList(&excluded), qlx::kOk);
  EXPECT_EQ(excluded, std::vector<QLXLight*>{lights[0].get()});
  shader.SetLightExclusionList(nullptr, 0);
  shader.GetLightExclusionList(&excluded);
  EXPECT_TRUE(excluded.empty());
  // An inclusion list whose lights have all left reads empty, and draws as one: with every light.
  shader.SetLightInclusionList(both, 1);
  lights[0]->SetSceneGraph(nullptr);
  lights[1]->SetSceneGraph(graph.get());
  EXPECT_TRUE(shader.IsLightIncluded(lights[1].get()));
  std::vector<QLXLight*> included = {lights[1].get()};
  shader.GetLightInclusionList(&included);
  EXPECT_TRUE(included.empty());
}

}  // namespace
}  // namespace ruvi
