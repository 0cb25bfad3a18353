// A world with rendering's defaults, one square drawn through a shader record, lights placed in the world, and a
// recording layer to draw on.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "3d/render/recording/recording_layer.h"
#include "3d/render/shaders/lit_fixture.h"
#include "3d/scene/lights/light.h"
#include "3d/scene/lights/light_resource.h"
#include "3d/scene/scene_fixture.h"
#include "3d/scene/views/view.h"

namespace ruvi {

// A shader that notes that it was drawn.
class NoteShader final : public CQLXShader {
 public:
  QLXRESULT Render(QLXRenderLayer2*, uint32_t, QLXLight**, QLXView*) override {
    ++renders;
    return qlx::kOk;
  }
  // Stays 0 when the shader before it stops the chain, and becomes 1 when that shader hands on a
  // single draw.
  int renders = 0;
};

class StylisedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    graph_ = makeRef<CQLXSceneGraph>();
    // A fatal failure in SetUp keeps the test's body from running, so no test goes on with a graph
    // that failed to initialise.
    ASSERT_EQ(graph_->Initialize(nullptr), qlx::kOk);
    data_ = makeRef<CQLXShaderData>();
    // One draw, so the matrix and mesh arrays handed over next need one entry each.
    data_->SetDrawCount(1);
    data_->SetModelMatrices(&modelPtr_);
    data_->SetMeshes(&slotPtr_);
    const QLXRenderLayerInit init;
    ASSERT_EQ(layer_->Initialize(layer_.get(), &init), qlx::kOk);
    layer_->SetWindowRect(0, 0, 100, 100, false);
    layer_->SetViewport(0, 0, 100, 100);
    layer_->SetClipNearFar(1, 100);
    layer_->SetProjection(60);
    const QLXMatrix4x4 eye;
    layer_->SetViewMatrix(&eye);
    // The square stands five units in front of the eye.
    model_ = QLXMatrix4x4::translation({0, 0, -5});
    // Forgets the calls made while setting up, so a test sees its own alone.
    layer_->clearCalls();
  }

  // A light of that type and colour at `position`, turned `pitch` degrees about the x axis.
  QLXLight* addLight(QLXLightType type, QLXColor colour, QLXVector3 position = {}, float pitch = 0) {
    auto resource = makeRef<CQLXLightResource>();
    resource->SetSceneGraph(graph_.get());
    resource->SetType(static_cast<uint32_t>(type));
    resource->SetColor(colour[0], colour[1], colour[2]);
    Ref<QLXPalette> palette;
    graph_->GetPalette(QLXPaletteType::LightResources, &palette);
    uint32_t id = 0;
    // Numbered by the lights so far, light0, light1 and so on, which keeps the names apart in one
    // test.
    const std::string name = "light" + std::to_string(lights_.size());
    palette->Add(name, &id);
    // The resource has to be in the palette before the node is given its id below.
    palette->SetResourcePtr(id, static_cast<QLXLightResource*>(resource.get()));
    auto light = testing_scene::addNode<CQLXLight>(graph_.get(), name, testing_scene::worldRoot(graph_.get()).get());
    EXPECT_EQ(light->SetLightResourceId(id), qlx::kOk);
    QLXSGMatrix local;
    // Takes degrees to radians, 60 to about 1.047. The position is set afterwards as it stands, so
    // the turn does not move the light.
    local.postRotateX(pitch * 3.14159265f / 180);
    local.setTranslation(position.x, position.y, position.z);
    light->SetLocalMatrix(&local);
    lightNodes_.push_back(light);
    lights_.push_back(light.get());
    return light.get();
  }
  Ref<QLXMaterialResource> material(uint32_t id = 0) {
    Ref<QLXPalette> materials;
    graph_->GetPalette(QLXPaletteType::Materials, &materials);
    Ref<QLXMaterialResource> found;
    // EXPECT rather than ASSERT, since a fatal assertion can be used only in a function that
    // returns void.
    EXPECT_EQ(materials->GetResourcePtr(id, &found), qlx::kOk);
    return found;
  }
  // Draws with all lights added so far, in the order they were added.
  QLXRESULT render(QLXShader& shader) {
    shader.SetShaderData(data_.get());
    return shader.Render(layer_.get(), static_cast<uint32_t>(lights_.size()), lights_.data(), view_.get());
  }

  // Declared first, so it is constructed before the members below and destroyed after them.
  QLXScopedEngineFactory rendering_{&qlxRenderFactory()};
  Ref<CQLXSceneGraph> graph_;
  Ref<CQLXShaderData> data_;
  Ref<CQLXRecordingRenderLayer> layer_ = CQLXRecordingRenderLayer::Create();
  Ref<CQLXView> view_ = makeRef<CQLXView>();
  // Keeps the nodes referenced; lights_ holds the same lights as plain pointers, in the array form
  // that Render takes. The two grow together in addLight.
  std::vector<Ref<CQLXLight>> lightNodes_;
  std::vector<QLXLight*> lights_;
  QLXMatrix4x4 model_;
  // A member, like slot_ and slotPtr_ below, because the shader record is given its address and is
  // used after SetUp has returned.
  const QLXMatrix4x4* modelPtr_ = &model_;
  std::unique_ptr<QLXMeshInterleaved> mesh_ = litSquare(0);
  QLXMeshInterleaved* slot_ = mesh_.get();
  QLXMeshInterleaved** slotPtr_ = &slot_;
};

}  // namespace ruvi
