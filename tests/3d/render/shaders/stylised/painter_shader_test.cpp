/*
 * Tests a shader that replaces lighting with a one row ramp of colours. BuildRamp makes the pixels
 * from material and lights, and ComputeCoordinates places each vertex along them by how far it
 * faces the light. Render then uploads the ramp as a texture and draws a copy of the mesh unlit
 * through it. The fixture's light and material values are chosen so that each ramp byte can be
 * worked out by hand.
 */
#include "3d/render/shaders/stylised/painter_shader.h"

#include <gtest/gtest.h>

#include "3d/render/shaders/stylised/stylised_draw.h"
#include "3d/render/shaders/stylised/stylised_fixture.h"

namespace ruvi {
namespace {

class PainterShader : public StylisedTest {
 protected:
  void SetUp() override {
    StylisedTest::SetUp();
    painter_->SetSceneGraph(graph_.get());
    // Ambient 0.5 under an ambient light of (0.5, 0.2, 0) gives the body (0.25, 0.1, 0); a white diffuse under a
    // light of (0.6, 0.65, 1) adds up to the highlight (0.85, 0.75, 1).
    Ref<QLXMaterialResource> plain = material();
    plain->SetAmbient(0.5f, 0.5f, 0.5f);
    plain->SetDiffuse(1, 1, 1);
    addLight(QLXLightType::Ambient, {0.5f, 0.2f, 0, 1});
    addLight(QLXLightType::Directional, {0.6f, 0.65f, 1, 1}, {}, 60);
  }
  std::vector<uint8_t> ramp() {
    std::vector<uint8_t> pixels;
    EXPECT_EQ(painter_->BuildRamp(*material(), static_cast<uint32_t>(lights_.size()), lights_.data(), &pixels),
              qlx::kOk);
    return pixels;
  }
  Ref<CQLXShaderPainter> painter_ = makeRef<CQLXShaderPainter>();
};

TEST(PainterSettings, RoundTheStepsDownAndKeepTheSharesWithinTheRamp) {
  CQLXShaderPainter painter;
  EXPECT_EQ(painter.SetColorSteps(1), qlx::kOutOfRange);
  EXPECT_EQ(painter.SetColorSteps(5), qlx::kOk);
  uint32_t value = 0;
  painter.GetColorSteps(&value);
  EXPECT_EQ(value, 4u);
  EXPECT_EQ(painter.GetShadowSteps(), 2u);
  EXPECT_EQ(painter.GetHighlightSteps(), 2u);
  painter.SetColorSteps(100);
  painter.GetColorSteps(&value);
  EXPECT_EQ(value, 16u);

  // Raising the shadow's share to 80 cuts the highlight's to 20, so that together they stay within
  // 100. The steps round down: 16 * 80 / 100 gives 12 and 16 * 20 / 100 gives 3, which leaves one
  // of the 16 steps to neither.
  EXPECT_EQ(painter.SetShadowPercentage(80), qlx::kOk);
  painter.GetHighlightPercentage(&value);
  EXPECT_EQ(value, 20u);
  EXPECT_EQ(painter.GetShadowSteps(), 12u);
  EXPECT_EQ(painter.GetHighlightSteps(), 3u);
  EXPECT_EQ(painter.SetHighlightPercentage(101), qlx::kOutOfRange);
  EXPECT_EQ(painter.SetStyle(3), qlx::kOutOfRange);
  EXPECT_EQ(painter.SetStyle(2), qlx::kOk);
  EXPECT_EQ(painter.GetStyle(nullptr), qlx::kNullPointer);
}

TEST_F(PainterShader, BuildsAGradientToonBandsOrBlackAndWhite) {
  painter_->SetColorSteps(4);
  // Steps of 38, 41 and 63 a channel from the shadow's bytes, the first pixel after the shadow two steps up.
  EXPECT_EQ(ramp(), (std::vector<uint8_t>{63, 25, 0, 0, 139, 107, 126, 0, 177, 148, 189, 0, 215, 189, 252, 0}));

  painter_->SetStyle(CQLXShaderPainter::kToon);
  painter_->SetShadowStrength(0.5f);
  painter_->SetShadowPercentage(25);
  // A share of 25 makes one of four pixels shadow, at half the body's strength: 63.75 * 0.5 is cut
  // to 31. The highlight keeps its two pixels and the body colour fills the one between.
  EXPECT_EQ(ramp(), (std::vector<uint8_t>{31, 12, 0, 0, 63, 25, 0, 0, 216, 191, 255, 0, 216, 191, 255, 0}));

  painter_->SetStyle(CQLXShaderPainter::kBlackAndWhite);
  painter_->SetShadowPercentage(50);
  // Lights and material no longer count here, just the shares: two black pixels, then two white.
  EXPECT_EQ(ramp(), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0, 255, 255, 255, 0}));
}

TEST_F(PainterShader, DrawsACopyUnlitThroughTheRamp) {
  ASSERT_EQ(render(*painter_), qlx::kOk);
  EXPECT_TRUE(
      callsInOrder(layer_->calls(),
                   {"SetTextureData", "SetTextureFilterMin", "SetTextureFilterMag", "SetTextureFunc 0 0",
                    "SetActiveTexture 0", "Disable Lighting 0", "SetTextureWrap 0 0 0", "SetTextureWrap 0 1 0",
                    "SetModelMatrix", "Enable TextureUnit 0", "DrawPolygons lighting false", "Disable TextureUnit 0"}));
  const std::vector<std::string> data = layer_->callsTo("SetTextureData");
  ASSERT_EQ(data.size(), 1u);
  // A shader left at its defaults builds a ramp two pixels wide and one high.
  EXPECT_TRUE(data[0].ends_with("level 0 layout 0 flag 0 format 0 2x1")) << data[0];
  EXPECT_TRUE(layer_->callsTo("SetTextureFilterMag")[0].ends_with("0x2600"));
}

// The ramp texture is made again only when the ramp changes, and given back when it is replaced or the shader goes.
TEST_F(PainterShader, KeepsItsRampTextureWhileTheRampStaysTheSame) {
  for (int frame = 0; frame < 3; ++frame) ASSERT_EQ(render(*painter_), qlx::kOk);
  EXPECT_EQ(layer_->callsTo("SetTextureData").size(), 1u);
  EXPECT_EQ(layer_->callsTo("DrawPolygons").size(), 3u);
  // The diffuse colour feeds the highlight, so the ramp differs and the texture kept from the
  // three earlier draws no longer fits.
  material()->SetDiffuse(0, 1, 0);
  ASSERT_EQ(render(*painter_), qlx::kOk);
  EXPECT_EQ(layer_->callsTo("SetTextureData").size(), 2u);
  EXPECT_EQ(layer_->callsTo("DeleteTexture").size(), 1u);
  // Drops the last reference, so the shader deletes its second texture on the layer, which
  // therefore has to outlive it.
  painter_.reset();
  EXPECT_EQ(layer_->callsTo("DeleteTexture").size(), 2u);
}

TEST_F(PainterShader, WithoutLightsMakesNoTextureAndTheChainGoesOn) {
  auto next = makeRef<NoteShader>();
  painter_->SetNextShader(next.get());
  lights_.clear();
  // The address of a null pointer makes a list that exists but holds no lights, which is a
  // different case from a null list.
  QLXLight* none = nullptr;
  painter_->SetShaderData(data_.get());
  EXPECT_EQ(painter_->Render(layer_.get(), 0, &none, view_.get()), qlx::kOk);
  EXPECT_TRUE(layer_->callsTo("SetTextureData").empty());
  EXPECT_TRUE(layer_->callsTo("DrawPolygons").empty());
  EXPECT_EQ(next->renders, 1);
  painter_->SetNextShader(nullptr);
  // With no next shader the painter's own refusal comes through. Above, the next shader's kOk was
  // returned in its place.
  EXPECT_EQ(painter_->Render(layer_.get(), 0, &none, view_.get()), qlx::kOutOfRange);
}

TEST_F(PainterShader, SetsEachVertexAlongTheRampByHowMuchItFacesTheLight) {
  // The light is turned 60 degrees from the square's normal, so every corner sits half way along the ramp.
  std::unique_ptr<QLXMesh> copy;
  // The copy is made with one texture layer, because the coordinates are written into the mesh.
  ASSERT_EQ(qlxCopyWithLayers(*mesh_, 1, &copy), qlx::kOk);
  auto* drawn = qlxInterleaved(copy.get());
  ASSERT_EQ(painter_->ComputeCoordinates(2, lights_.data(), model_, *drawn), qlx::kOk);
  QLXVector2Iter coordinates;
  drawn->GetTexCoordIter(coordinates, 0);
  for (uint32_t v = 0; v < 4; ++v) {
    const QLXVector2 uv = *coordinates.Next();
    // The cosine of 60 degrees is 0.5, and the ambient light adds nothing to it. The ramp is one
    // row high, so v stays 0.
    EXPECT_NEAR(uv.u, 0.5f, 1e-6) << v;
    EXPECT_EQ(uv.v, 0) << v;
  }
  // Facing away is the ramp's start.
  const QLXMatrix4x4 turned = QLXMatrix4x4::translation({0, 0, -5}) * [] {
    QLXMatrix4x4 flip;
    flip.at(2, 2) = -1;
    flip.at(0, 0) = -1;
    return flip;
  }();
  ASSERT_EQ(painter_->ComputeCoordinates(2, lights_.data(), turned, *drawn), qlx::kOk);
  drawn->GetTexCoordIter(coordinates, 0);
  EXPECT_EQ(coordinates.Next()->u, 0);
}

}  // namespace
}  // namespace ruvi
