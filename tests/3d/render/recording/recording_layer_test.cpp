/*
 * Drives the recording render layer, which writes calls down as text lines, so that tests can
 * compare what was asked of a renderer. State set by earlier calls is kept and summed up in the
 * line of a later draw.
 */
#include "3d/render/recording/recording_layer.h"

#include <gtest/gtest.h>

#include "3d/mesh/interleaved/mesh.h"

namespace ruvi {
namespace {

TEST(RecordingRenderLayer, WritesEachStateChangeAndDrawAsALine) {
  CQLXRecordingRenderLayer::Options options;
  // The limit comes back as the TextureUnits capability checked at the end.
  options.limits.hardwareUnits = 1;
  auto layer = CQLXRecordingRenderLayer::Create(options);
  QLXRenderLayerInit init;
  ASSERT_EQ(layer->Initialize(layer.get(), &init), qlx::kOk);
  const std::array<float, 4> red{1, 0, 0, 1};
  layer->Enable(QLXFeature::Lighting, 0);
  layer->SetLightColor(0, gl_enum::kDiffuse, &red);
  layer->SetActiveTexture(1, 12);
  layer->SetTextureFunc(1, 1);
  layer->Enable(QLXFeature::TextureUnit, 1);
  QLXMeshInterleaved mesh;
  layer->DrawPolygons(&mesh);
  // The whole list is compared, so an extra, missing or reordered call fails. The draw line
  // gathers the lighting, texture 12 and function 1 set before it, although the mesh is empty.
  EXPECT_EQ(layer->calls(),
            (std::vector<std::string>{
                "Initialize 0",
                "Enable Lighting 0",
                "SetLightColor 0 0x1201 (1, 0, 0, 1)",
                "SetActiveTexture 1 12",
                "SetTextureFunc 1 1",
                "Enable TextureUnit 1",
                "DrawPolygons lighting true transparency false unit 1 texture 12 function 1 passes 1 base specular",
            }));
  QLXCapabilityValue units;
  layer->GetCapability(QLXCapability::TextureUnits, &units);
  EXPECT_EQ(units, QLXCapabilityValue(1));
  QLXCapabilityValue renderer;
  layer->GetCapability(QLXCapability::RendererText, &renderer);
  EXPECT_EQ(renderer, QLXCapabilityValue(std::string("Recording")));
}

TEST(RecordingRenderLayer, DrawsASphereAsLinesAndPutsThePolygonModeBack) {
  auto layer = CQLXRecordingRenderLayer::Create();
  QLXRenderLayerInit init;
  ASSERT_EQ(layer->Initialize(layer.get(), &init), qlx::kOk);
  // Drops the lines from Initialize, so that DrawSphere is the first call recorded.
  layer->clearCalls();
  ASSERT_EQ(layer->DrawSphere(8, 6, 2), qlx::kOk);
  const auto& calls = layer->calls();
  // Stops the test before calls[1] is read from a list that is too short.
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls.front(), "DrawSphere 8 6 2");
  EXPECT_EQ(calls[1], "SetPolygonMode 0x1B01");
  EXPECT_EQ(calls.back(), "SetPolygonMode 0x1B02");
  EXPECT_FALSE(layer->callsTo("DrawPolygons").empty());
  EXPECT_EQ(layer->DrawSphere(0, 6, 2), qlx::kOutOfRange);
}

}  // namespace
}  // namespace ruvi
