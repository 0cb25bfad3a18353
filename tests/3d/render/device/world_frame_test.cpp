// A world drawn the whole way: the device renders a view, the view its model, the model's modifier chain hands its
// meshes to the default lit texture shader, which binds the default texture and generates what the mesh lacks.
#include <gtest/gtest.h>

#include "3d/render/defaults/render_factory.h"
#include "3d/render/device/device.h"
#include "3d/render/recording/recording_layer.h"
#include "3d/scene/model_fixture.h"

namespace ruvi {
namespace {

TEST(WorldFrame, DrawsAModelThroughTheDefaultShaderWithTheDefaultTexture) {
  QLXScopedEngineFactory rendering(&qlxRenderFactory());
  auto world = testing_scene::makeWorld();
  auto root = testing_scene::worldRoot(world.get());
  const uint32_t resource = testing_scene::addResource(world.get(), "Squares", testing_scene::squares(1));
  testing_scene::addModel(world.get(), "Square", root.get(), resource, {0, 0, -5});
  auto view = testing_scene::addNode<CQLXView>(world.get(), "Camera", root.get());
  view->SetSceneRoot(root.get());
  view->SetViewportSize(64, 64);

  auto layer = CQLXRecordingRenderLayer::Create();
  QLXRenderLayerInit init;
  ASSERT_EQ(layer->Initialize(layer.get(), &init), qlx::kOk);
  layer->SetWindowRect(0, 0, 64, 64, false);
  auto device = makeRef<CQLXDevice>();
  device->SetRenderLayer(layer.get());
  device->SetView(view.get());
  for (int frame = 0; frame < 2; ++frame) {
    layer->clearCalls();
    ASSERT_EQ(device->BeginFrame(), qlx::kOk);
    EXPECT_EQ(device->Render(), qlx::kOk);
    EXPECT_TRUE(device->drawnThisFrame());
    const auto draws = layer->callsTo("DrawPolygons");
    ASSERT_EQ(draws.size(), 1u) << frame;
    EXPECT_TRUE(draws[0].starts_with("DrawPolygons lighting true transparency false unit 0 texture 1 function 2"))
        << draws[0];
    // The texture uploads on the first frame only.
    EXPECT_EQ(layer->callsTo("SetTextureData").empty(), frame > 0);
    EXPECT_EQ(device->EndFrame(), qlx::kOk);
  }
}

}  // namespace
}  // namespace ruvi
