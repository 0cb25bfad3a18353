/*
 * Tests the turning of height maps into normal maps, first on raw pixels and then inside a draw.
 * The fixture puts the effect in the scene's material effect palette and gives the programmable
 * shader its id, so a render reaches the effect through the palette. The height map goes into
 * layer 0 of the source shader; the effect reads it there and leaves its normal map in the texture
 * palette and in layer 6.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "3d/render/effects/normal_map_effect.h"
#include "3d/render/shaders/programmable_shader.h"
#include "3d/render/shaders/stylised/stylised_fixture.h"
#include "3d/render/textures/compressed_source.h"
#include "3d/render/textures/texture_manager.h"

namespace ruvi {
namespace {

TEST(NormalMapPixels, FlatHeightsFaceOutExceptWhereANeighbourIsMissing) {
  // A 3 by 3 map of height 1 in four bytes a pixel. The missing neighbour beyond the last column and above the
  // first row counts as height 0.
  const std::vector<uint8_t> heights(3 * 3 * 4, 255);
  const std::vector<uint8_t> normals = qlxNormalMapPixels(heights.data(), 3, 3, 4);
  ASSERT_EQ(normals.size(), heights.size());
  const auto pixel = [&](uint32_t x, uint32_t y) {
    const uint8_t* at = &normals[(y * 3 + x) * 4];
    return std::vector<int>{at[0], at[1], at[2], at[3]};
  };
  // Red holds the direction out of the surface, green the step towards the next column and blue
  // the step towards the row above. A component n is stored as (n / 2 + 0.5) * 255 with the
  // fraction cut off, so 1 gives 255 and 0 gives 127.
  EXPECT_EQ(pixel(0, 1), (std::vector<int>{255, 127, 127, 255}));
  EXPECT_EQ(pixel(1, 2), (std::vector<int>{255, 127, 127, 255}));
  // The missing neighbour makes a step of 1, so the normal is (1, 1, 0) over the root of 2: 0.7071
  // comes to 217.7 and is stored as 217.
  EXPECT_EQ(pixel(2, 1), (std::vector<int>{217, 217, 127, 255}));
  EXPECT_EQ(pixel(0, 0), (std::vector<int>{217, 127, 217, 255}));
  // With both neighbours missing the normal is (1, 1, 1) over the root of 3: 0.5774 comes to
  // 201.1, stored as 201.
  EXPECT_EQ(pixel(2, 0), (std::vector<int>{201, 201, 201, 255}));
  // Three bytes a pixel carry no fourth; other formats give nothing.
  EXPECT_EQ(qlxNormalMapPixels(heights.data(), 3, 3, 6).size(), 27u);
  EXPECT_TRUE(qlxNormalMapPixels(heights.data(), 3, 3, 1).empty());
}

class NormalMapDraw : public StylisedTest {
 protected:
  // Runs before SetUp, so the base fixture's SetUp already has the layer with GPU programs on.
  NormalMapDraw() { layer_ = CQLXRecordingRenderLayer::Create({.gpuPrograms = true}); }

  void SetUp() override {
    StylisedTest::SetUp();
    source_->SetSceneGraph(graph_.get());
    programmable_->SetSceneGraph(graph_.get());
    programmable_->SetSourceShader(source_.get());
    Ref<QLXPalette> effects;
    graph_->GetPalette(QLXPaletteType::MaterialEffects, &effects);
    uint32_t id = 0;
    effects->Add("bumps", &id);
    effects->SetResourcePtr(id, effect_.get());
    programmable_->SetMaterialEffectId(id);
  }

  // A 2 by 2 height map named rock in layer 0 of the source shader.
  void addHeightMap() {
    const Ref<QLXTextureManager> manager = CQLXTextureManager::Get();
    Ref<QLXTextureObject> texture;
    // An ASSERT that fails in this helper leaves only the helper; the test that called it goes on.
    ASSERT_EQ(manager->CreateTexture(&texture), qlx::kOk);
    texture->SetSceneGraph(graph_.get());
    Ref<QLXTextureSource> made;
    ASSERT_EQ(manager->CreateImageSourceOfKind(texture.get(), 5, &made), qlx::kOk);
    const auto source = qlxQuery<QLXCompressedTextureSource>(made);
    ASSERT_TRUE(source);
    QLXImageDescription description;
    description.name = "rock";
    description.width = description.height = 2;
    description.format = 4;
    description.byteCount = 16;
    const std::vector<uint8_t> pixels(16, 255);
    ASSERT_EQ(source->SetImageData(&description, pixels.data()), qlx::kOk);
    Ref<QLXPalette> textures;
    graph_->GetPalette(QLXPaletteType::Textures, &textures);
    uint32_t id = 0;
    textures->Add("rock", &id);
    textures->SetResourcePtr(id, texture.get());
    source_->SetTexture(0, id);
  }

  Ref<CQLXShaderLitTexture> source_ = makeRef<CQLXShaderLitTexture>();
  Ref<CQLXShaderProgrammable> programmable_ = makeRef<CQLXShaderProgrammable>();
  Ref<CQLXNormalMapEffect> effect_ = makeRef<CQLXNormalMapEffect>();
};

TEST_F(NormalMapDraw, BuildsItsNormalMapBesideTheHeightMap) {
  addHeightMap();
  uint32_t id = 0;
  ASSERT_EQ(effect_->BuildNormalMap(*source_, &id), qlx::kOk);
  Ref<QLXPalette> textures;
  graph_->GetPalette(QLXPaletteType::Textures, &textures);
  uint32_t named = 0;
  // The entry's name is nomalMap_ plus the height map's name, which is rock in both the image
  // description and the palette.
  EXPECT_EQ(textures->Find("nomalMap_rock", &named), qlx::kOk);
  EXPECT_EQ(named, id);
  uint32_t layer6 = 0;
  source_->GetTexture(6, &layer6);
  // The build also changes the source shader: it puts the new texture in layer 6 and switches that
  // layer on.
  EXPECT_EQ(layer6, id);
  EXPECT_TRUE(source_->GetFlags() & lit_flag::layer(6));
  Ref<QLXUnknown> held;
  textures->GetResourcePtr(id, &held);
  Ref<QLXTextureChild> child;
  qlxQuery<QLXTextureObject>(held)->GetImageSource(0, &child);
  QLXImageDescription description;
  std::vector<uint8_t> pixels;
  ASSERT_EQ(qlxQuery<QLXCompressedTextureSource>(child)->GetImageData(&description, &pixels), qlx::kOk);
  ASSERT_EQ(pixels.size(), 16u);
  // Pixel (0, 1) has both neighbours at its height; pixel (1, 1) has none beyond the last column.
  EXPECT_EQ(std::vector<int>(pixels.begin() + 8, pixels.begin() + 11), (std::vector<int>{255, 127, 127}));
  // Pixel (1, 1) starts at byte (1 * 2 + 1) * 4 = 12; its fourth byte is not compared.
  EXPECT_EQ(std::vector<int>(pixels.begin() + 12, pixels.begin() + 15), (std::vector<int>{217, 217, 127}));
  // A second build fills the same texture.
  uint32_t again = 0;
  ASSERT_EQ(effect_->BuildNormalMap(*source_, &again), qlx::kOk);
  EXPECT_EQ(again, id);
}

TEST_F(NormalMapDraw, DrawsOnePassALightAndClampsTheParallaxHeight) {
  addLight(QLXLightType::Point, {1, 1, 1, 1}, {0, 1, 0});
  addLight(QLXLightType::Point, {0.5f, 0.5f, 0.5f, 1}, {0, -1, 0});
  const float tall = 1.5f;
  effect_->SetProperty("parallaxHeight", 1, 2, &tall);
  source_->SetFlags(source_->GetFlags() | lit_flag::layer(1));
  addHeightMap();
  ASSERT_EQ(render(*programmable_), qlx::kOk);
  EXPECT_EQ(layer_->callsTo("DrawPolygons").size(), 2u);
  // The second pass sets the material's ambient to zero, so the ambient share is counted once and
  // not once for each light.
  EXPECT_TRUE(callsInOrder(
      layer_->calls(), {"SetShaderProgramConstant 1 parallaxHeight 1", "SetShaderProgramConstant 1 lightColor 1 1 1 1",
                        // Parallax on: the height map of unit 0 is read as "tex6".
                        "SetShaderProgramConstant 1 tex6 0", "SetShaderProgramConstant 1 tex1 1",
                        "SetShaderProgramConstant 0 mWorldViewProj", "DrawPolygons", "SetBlendFunction 0x1 0x1",
                        "SetDepthMode 0x202", "SetShaderProgramConstant 1 lightColor 0.5 0.5 0.5 1",
                        "SetShaderProgramConstant 1 materialAmbient 0 0 0 0", "DrawPolygons", "Disable Transparency"}));
  // The clamp shows in the stored property as well as in the constant sent: 1.5 reads back as 1.
  EXPECT_EQ(effect_->floatProperty("parallaxHeight", 0), 1.0f);
  // The first draw built the normal map into layer 6.
  uint32_t layer6 = 0;
  source_->GetTexture(6, &layer6);
  EXPECT_NE(layer6, 0u);
}

}  // namespace
}  // namespace ruvi
