#include "3d/render/textures/texture_fixture.h"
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

// A layer that goes takes its textures' copies with it, and so does its context: textures that held them upload
// again on the next layer, and none is taken for one that the new context made under the same name.
TEST_F(GlesLayerTest, TexturesUploadAgainOnTheNextLayerEachToItsOwnId) {
  const auto texture = [] {
    auto made = makeRef<CQLXTextureObject>();
    made->SetImageSource(0, makeRef<PlainSource>(4, 4, 5).get());
    return made;
  };
  const Ref<CQLXTextureObject> old = texture();
  ASSERT_EQ(old->Bind(layer_.get(), 0), qlx::kOk);
  layer_.reset();
  context_.reset();
  context_ = GlOffscreenContext::open(64, 64);
  ASSERT_TRUE(context_);
  layer_ = CQLXRenderLayerOpenGL::Create();
  QLXRenderLayerInit init;
  ASSERT_EQ(layer_->Initialize(context_.get(), &init), qlx::kOk);
  // The new layer's own target and a new texture first, then the one of the old layer.
  uint32_t target = 0;
  ASSERT_EQ(layer_->GenerateTextureId(&target), qlx::kOk);
  QLXTextureImage image;
  image.width = image.height = kSide;
  ASSERT_EQ(layer_->CreateRenderTexture(target, image), qlx::kOk);
  const Ref<CQLXTextureObject> made = texture();
  ASSERT_EQ(made->Bind(layer_.get(), 0), qlx::kOk);
  ASSERT_EQ(old->Bind(layer_.get(), 0), qlx::kOk);
  EXPECT_NE(old->GetTextureId(), made->GetTextureId());
  EXPECT_NE(old->GetTextureId(), target);
}

}  // namespace
}  // namespace ruvi
