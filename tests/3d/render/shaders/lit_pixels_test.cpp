// The lit texture shader's frames on the processor's rasteriser, compared with the fixed-function lighting and
// texture-environment equations for what the shader sets: the material lit with its diffuse colour replaced by
// white under a texture, then each further layer combined by its function.
#include <cmath>

#include "3d/render/defaults/render_factory.h"
#include "3d/render/gles/gles_fixture.h"
#include "3d/render/shaders/lit_texture_shader.h"
#include "3d/render/textures/texture_object.h"
#include "3d/scene/graph/scene_graph.h"

namespace ruvi {
namespace {

using Color = std::array<float, 4>;

// One colour everywhere, as B, G, R, A bytes.
class SolidSource final : public QLXTextureChild, public QLXTextureMapSrc {
 public:
  explicit SolidSource(const std::array<uint8_t, 4>& bgra) : bgra_(bgra) {}
  QLXRESULT GetImage(uint32_t* width, uint32_t* height, uint32_t* format, Ref<QLXTextureMap>* map,
                     QLXRenderLayer2*) override {
    *width = *height = 4;
    *format = 5;
    if (map) {
      *map = CQLXTextureMap::Create();
      (*map)->Allocate(4, 4, 5);
      uint8_t* pixels = nullptr;
      (*map)->GetPixels(&pixels);
      for (int i = 0; i < 16; ++i) std::copy(bgra_.begin(), bgra_.end(), pixels + i * 4);
    }
    return qlx::kOk;
  }
  int32_t IsImageChanged(QLXRenderLayer2*) override { return 0; }

 private:
  std::array<uint8_t, 4> bgra_;
};

class GlesLitPixels : public GlesLayerTest {
 protected:
  void SetUp() override {
    GlesLayerTest::SetUp();
    if (IsSkipped()) return;
    graph_ = makeRef<CQLXSceneGraph>();
    ASSERT_EQ(graph_->Initialize(nullptr), qlx::kOk);
    shader_ = makeRef<CQLXShaderLitTexture>();
    shader_->SetSceneGraph(graph_.get());
    data_->SetDrawCount(1);
    data_->SetModelMatrices(&modelPtr_);
    data_->SetMeshes(&slotPtr_);
    shader_->SetShaderData(data_.get());
  }

  uint32_t addTexture(const std::array<uint8_t, 4>& bgra) {
    Ref<QLXPalette> textures;
    graph_->GetPalette(QLXPaletteType::Textures, &textures);
    uint32_t id = 0;
    textures->Add("texture" + std::to_string(bgra[0]) + std::to_string(bgra[2]), &id);
    auto texture = makeRef<CQLXTextureObject>();
    texture->SetImageSource(0, makeRef<SolidSource>(bgra).get());
    const uint8_t bytes = 1;  // 32-bit texels, whatever the layer's default
    texture->SetAttribute(texture_key::kRenderFormat, 1, &bytes);
    textures->SetResourcePtr(id, static_cast<QLXTextureObject*>(texture.get()));
    return id;
  }

  // A white light at infinity towards (0.6, 0, 0.8), a global ambient of 0.2; the square at z = -2 faces it.
  void light() {
    layer_->SetClipNearFar(1, 100);
    layer_->SetProjection(90);
    const Color global{0.2F, 0.2F, 0.2F, 1}, white{1, 1, 1, 1}, none{0, 0, 0, 1};
    layer_->SetGlobalAmbient(&global);
    layer_->Enable(QLXFeature::Light, 0);
    layer_->SetLightType(0, 0);
    const std::array<float, 4> position{0.6F, 0, 0.8F, 0};
    layer_->SetLightPosition(0, &position);
    layer_->SetLightColor(0, gl_enum::kAmbient, &none);
    layer_->SetLightColor(0, gl_enum::kDiffuse, &white);
    layer_->SetLightColor(0, gl_enum::kSpecular, &none);
  }

  // The default material under a texture: emission 0, ambient 0.25 times the global 0.2, diffuse white times 0.8.
  static float litGrey() { return 0.25F * 0.2F + 0.8F; }
  void expectTwoLayers();

  QLXScopedEngineFactory rendering_{&qlxRenderFactory()};
  Ref<CQLXSceneGraph> graph_;
  Ref<CQLXShaderLitTexture> shader_;
  Ref<CQLXShaderData> data_ = makeRef<CQLXShaderData>();
  QLXMatrix4x4 model_;
  const QLXMatrix4x4* modelPtr_ = &model_;
  std::unique_ptr<QLXMeshInterleaved> mesh_ = square(-2, 2);
  QLXMeshInterleaved* slot_ = mesh_.get();
  QLXMeshInterleaved** slotPtr_ = &slot_;
};

int channel(float value) { return static_cast<int>(std::lround(std::clamp(value, 0.0F, 1.0F) * 255)); }

void GlesLitPixels::expectTwoLayers() {
  shader_->SetTexture(0, addTexture({64, 128, 255, 255}));  // R 1, G 0.5, B 0.25
  begin();
  light();
  ASSERT_EQ(shader_->Render(layer_.get(), 0, nullptr, nullptr), qlx::kOk);
  auto pixels = end();
  const float grey = litGrey();
  const Rgba one = at(pixels, 8, 8);
  EXPECT_NEAR(one.r, channel(grey * 1.0F), 2);
  EXPECT_NEAR(one.g, channel(grey * 128 / 255), 2);
  EXPECT_NEAR(one.b, channel(grey * 64 / 255), 2);
  const Rgba outside = at(pixels, 0, 0);
  EXPECT_EQ(outside.r + outside.g + outside.b, 0);

  // A second layer adds its colour to what the first gave.
  shader_->SetFlags(kLitTextureDefaultFlags | lit_flag::layer(1));
  shader_->SetTexture(1, addTexture({0, 0, 51, 255}));  // R 0.2
  shader_->SetBlendFunction(1, 1);
  begin();
  light();
  ASSERT_EQ(shader_->Render(layer_.get(), 0, nullptr, nullptr), qlx::kOk);
  pixels = end();
  const Rgba two = at(pixels, 8, 8);
  EXPECT_NEAR(two.r, 255, 2);
  EXPECT_NEAR(two.g, channel(grey * 128 / 255), 2);
  EXPECT_NEAR(two.b, channel(grey * 64 / 255), 2);
}

TEST_F(GlesLitPixels, ModulatesTheLitMaterialByTheTextureAndAddsASecondLayer) { expectTwoLayers(); }

// With one hardware unit the second layer is drawn in a pass of its own, blended over the first.
class GlesLitPixelsOneUnit : public GlesLitPixels {
 protected:
  uint32_t unitLimit() const override { return 1; }
};

TEST_F(GlesLitPixelsOneUnit, GivesTheSameFrameInTwoPasses) { expectTwoLayers(); }

TEST_F(GlesLitPixels, DrawsTheMaterialAloneWhereNoLayerIsOn) {
  Ref<QLXPalette> materials;
  graph_->GetPalette(QLXPaletteType::Materials, &materials);
  Ref<QLXMaterialResource> material;
  ASSERT_EQ(materials->GetResourcePtr(0, &material), qlx::kOk);
  material->SetDiffuse(0.5F, 0.25F, 1);
  shader_->SetFlags(kLitTextureDefaultFlags & ~lit_flag::layer(0));
  begin();
  light();
  ASSERT_EQ(shader_->Render(layer_.get(), 0, nullptr, nullptr), qlx::kOk);
  auto pixels = end();
  const Rgba plain = at(pixels, 8, 8);
  EXPECT_NEAR(plain.r, channel(0.05F + 0.8F * 0.5F), 2);
  EXPECT_NEAR(plain.g, channel(0.05F + 0.8F * 0.25F), 2);
  EXPECT_NEAR(plain.b, channel(0.05F + 0.8F * 1.0F), 2);
}

}  // namespace
}  // namespace ruvi
