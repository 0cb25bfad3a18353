#include "gles_fixture.h"

namespace ruvi {
namespace {

TEST_F(GlesLayerTest, ReportsAnEs11RendererWithoutShaders) {
  QLXCapabilityValue value;
  ASSERT_EQ(layer_->GetCapability(QLXCapability::VersionText, &value), qlx::kOk);
  EXPECT_NE(std::get<std::string>(value).find("OpenGL ES-CM 1.1"), std::string::npos) << std::get<std::string>(value);
  layer_->GetCapability(QLXCapability::ShaderSupport, &value);
  EXPECT_EQ(value, QLXCapabilityValue(false));
  layer_->GetCapability(QLXCapability::Twelve, &value);
  EXPECT_EQ(value, QLXCapabilityValue(true));
  int32_t lights = 0;
  layer_->GetLimit(1, &lights);
  EXPECT_GE(lights, 8);
}

TEST_F(GlesLayerTest, ClearsTheTargetAndReadsItBackTopFirst) {
  begin({1, 0.5F, 0, 1});
  const auto pixels = end();
  const Rgba corner = at(pixels, 0, 0);
  EXPECT_EQ(corner.r, 255);
  EXPECT_NEAR(corner.g, 128, 1);
  EXPECT_EQ(corner.b, 0);
}

TEST_F(GlesLayerTest, DeletesATextureEverywhereAndUnbindsItsUnits) {
  uint32_t id = 0;
  ASSERT_EQ(layer_->GenerateTextureId(&id), qlx::kOk);
  const uint8_t texels[16] = {};
  QLXTextureImage image;
  image.width = image.height = 2;
  image.data = texels;
  ASSERT_EQ(layer_->SetTextureData(id, image), qlx::kOk);
  bool present = false;
  layer_->IsTexture(id, &present);
  EXPECT_TRUE(present);
  layer_->SetActiveTexture(0, id);
  layer_->SetActiveTexture(3, id);
  CQLXRenderLayer2::DeleteTextureEverywhere(id);
  layer_->IsTexture(id, &present);
  EXPECT_FALSE(present);
  EXPECT_EQ(layer_->logicalUnit(0)->textureId, 0u);
  EXPECT_EQ(layer_->logicalUnit(3)->textureId, 0u);
}

}  // namespace
}  // namespace ruvi
