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
  layer_->GetCapability(QLXCapability::RenderTexturesAvailable, &value);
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

TEST_F(GlesLayerTest, DeletesATextureAndUnbindsItsUnits) {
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
  ASSERT_EQ(layer_->DeleteTexture(id), qlx::kOk);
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

// Two layers in contexts of their own share no names: a texture drawn by both keeps a copy in each under the name
// that layer's context gave it, although the other context gave that name to a texture of its own; rebinding in
// either uploads nothing, deleting it takes each copy from its own context, and a layer that goes leaves the other's
// copy resident.
TEST_F(GlesLayerTest, ATextureDrawnInTwoContextsKeepsACopyInEachUnderThatContextsOwnName) {
  const auto texture = [] {
    auto made = makeRef<CQLXTextureObject>();
    made->SetImageSource(0, makeRef<PlainSource>(4, 4, 5).get());
    return made;
  };
  std::unique_ptr<GlOffscreenContext> otherContext = GlOffscreenContext::open(64, 64);
  ASSERT_TRUE(otherContext);
  Ref<CQLXRenderLayerOpenGL> other = CQLXRenderLayerOpenGL::Create();
  QLXRenderLayerInit init;
  ASSERT_EQ(other->Initialize(otherContext.get(), &init), qlx::kOk);
  const std::array owned = {texture(), texture()};
  for (const auto& own : owned) ASSERT_EQ(own->Bind(other.get(), 0), qlx::kOk);

  const auto use = [](CQLXRenderLayerOpenGL& layer) { ASSERT_EQ(layer.MakeCurrent(), qlx::kOk); };
  use(*layer_);
  const Ref<CQLXTextureObject> shared = texture();
  ASSERT_EQ(shared->Bind(layer_.get(), 0), qlx::kOk);
  const uint32_t here = shared->GetTextureIdIn(layer_.get());
  ASSERT_TRUE(here == owned[0]->GetTextureIdIn(other.get()) || here == owned[1]->GetTextureIdIn(other.get()))
      << "the other context has given the name " << here << " to a texture of its own";
  use(*other);
  ASSERT_EQ(shared->Bind(other.get(), 0), qlx::kOk);
  const uint32_t there = shared->GetTextureIdIn(other.get());
  for (const auto& own : owned) EXPECT_NE(there, own->GetTextureIdIn(other.get()));
  for (int frame = 0; frame < 2; ++frame) {
    for (CQLXRenderLayerOpenGL* layer : {layer_.get(), other.get()}) {
      use(*layer);
      EXPECT_EQ(shared->IsImageChanged(layer), 0);
      EXPECT_EQ(shared->Bind(layer, 1), qlx::kOk);
    }
  }
  EXPECT_EQ(shared->GetTextureIdIn(layer_.get()), here);
  EXPECT_EQ(shared->GetTextureIdIn(other.get()), there);

  // The texture of the other layer goes while this layer's context is current, which stays so.
  const uint32_t gone = owned[0]->GetTextureIdIn(other.get());
  use(*layer_);
  owned[0]->SetAttribute(texture_key::kWidth, 4, &kSide);
  EXPECT_EQ(gl_CurrentContext().context, context_->context().context);
  use(*other);
  bool present = true;
  other->IsTexture(gone, &present);
  EXPECT_FALSE(present);

  other.reset();
  otherContext.reset();
  use(*layer_);
  EXPECT_EQ(shared->IsImageChanged(layer_.get()), 0);
  EXPECT_EQ(shared->GetTextureIdIn(layer_.get()), here);
  layer_->IsTexture(here, &present);
  EXPECT_TRUE(present);
  EXPECT_EQ(shared->copies().size(), 1u);
}

}  // namespace
}  // namespace ruvi
