#include <gtest/gtest.h>

#include "3d/render/effects/material_effects.h"
#include "3d/render/shaders/lit_texture_shader.h"
#include "3d/render/shaders/programmable_shader.h"
#include "3d/render/shaders/stylised/stylised_fixture.h"
#include "3d/scene/models/model_data.h"

namespace ruvi {
namespace {

// Draws through a programmable shader on a recording layer that runs GPU programs: the layer writes down every
// program set made current and every constant set on it.
class ProgramDraw : public StylisedTest {
 protected:
  ProgramDraw() { layer_ = CQLXRecordingRenderLayer::Create({.gpuPrograms = true}); }

  void SetUp() override {
    StylisedTest::SetUp();
    source_->SetSceneGraph(graph_.get());
    programmable_->SetSceneGraph(graph_.get());
    programmable_->SetSourceShader(source_.get());
    programmable_->SetNextShader(next_.get());
    // Layers 0 to 2 carry the environment cube, the base colour and the specular colour.
    source_->SetFlags(source_->GetFlags() | lit_flag::layer(0) | lit_flag::layer(1) | lit_flag::layer(2));
  }

  uint32_t addEffect(QLXMaterialEffect& effect) {
    Ref<QLXPalette> effects;
    graph_->GetPalette(QLXPaletteType::MaterialEffects, &effects);
    uint32_t id = 0;
    EXPECT_EQ(effects->Add("effect" + std::to_string(++added_), &id), qlx::kOk);
    effects->SetResourcePtr(id, &effect);
    return id;
  }

  QLXRESULT draw(uint32_t effectId) {
    programmable_->SetMaterialEffectId(effectId);
    layer_->clearCalls();
    return render(*programmable_);
  }

  Ref<CQLXShaderLitTexture> source_ = makeRef<CQLXShaderLitTexture>();
  Ref<CQLXShaderProgrammable> programmable_ = makeRef<CQLXShaderProgrammable>();
  Ref<NoteShader> next_ = makeRef<NoteShader>();
  int added_ = 0;
};

TEST_F(ProgramDraw, FresnelDrawsOnePassALightAddingTheLaterOnes) {
  addLight(QLXLightType::Ambient, {1, 1, 1, 1});
  addLight(QLXLightType::Directional, {1, 1, 1, 1});
  addLight(QLXLightType::Point, {0.5f, 0.5f, 0.5f, 1}, {0, 2, 0});
  addLight(QLXLightType::Spot, {1, 0, 0, 1});
  layer_->SetBlendFunction(0x302, 0x303);
  const auto fresnel = makeRef<CQLXFresnelEffect>();
  ASSERT_EQ(draw(addEffect(*fresnel)), qlx::kOk);
  EXPECT_EQ(layer_->callsTo("DrawPolygons").size(), 3u);
  EXPECT_EQ(next_->renders, 1);
  EXPECT_TRUE(callsInOrder(layer_->calls(), {
                                                "Enable DepthTest",
                                                "SetShaderProgramSet",
                                                "SetShaderProgramConstant 1 lightColor 1 1 1 1",
                                                "SetShaderProgramConstant 1 fresnelCube 0",
                                                "SetShaderProgramConstant 1 tex2 2",
                                                "SetShaderProgramConstant 0 eta 0.3 0.3 0.3",
                                                "SetShaderProgramConstant 0 fresnelBias 0",
                                                "SetShaderProgramConstant 0 fresnelScale 1",
                                                "SetShaderProgramConstant 0 fresnelPower 1",
                                                "SetShaderProgramConstant 1 fresnelOpacity 1",
                                                "DrawPolygons",
                                                "SetShaderProgramSet 0",
                                                "Enable Transparency",
                                                "SetBlendFunction 0x1 0x1",
                                                "SetDepthMode 0x202",
                                                "SetShaderProgramConstant 1 lightColor 0.5 0.5 0.5 1",
                                                "DrawPolygons",
                                                "SetShaderProgramConstant 1 lightColor 1 0 0 1",
                                                // A spot light without its spot flag is drawn as a point light.
                                                "SetShaderProgramConstant 0 lightAttenuationAndType 1 0 0 2",
                                                "DrawPolygons",
                                                "Disable Transparency",
                                                "SetBlendFunction 0x302 0x303",
                                            }));
  // The programs load once; later frames only make their set current.
  ASSERT_EQ(draw(addEffect(*fresnel)), qlx::kOk);
  EXPECT_TRUE(layer_->callsTo("CreateShaderProgram").empty());
  EXPECT_EQ(layer_->callsTo("DrawPolygons").size(), 3u);
}

// An effect whose only technique refuses to begin.
class RefusingEffect final : public CQLXMaterialEffect, public QLXRenderTechniqueCallback {
 public:
  RefusingEffect() {
    Ref<QLXShaderProgramData> vertex, pixel;
    qlxMakeBuiltinProgram(QLXBuiltinProgram::CopyVertex, &vertex);
    qlxMakeBuiltinProgram(QLXBuiltinProgram::CopyFragment, &pixel);
    buildSinglePassProfiles(vertex.get(), pixel.get(), this, nullptr);
  }
  QLXRESULT BeginTechnique(const QLXTechniqueContext&) override { return qlx::kWrongState; }
  QLXRESULT EndTechnique(const QLXTechniqueContext&) override { return qlx::kOk; }
};

TEST_F(ProgramDraw, ATechniqueThatCannotBeginLeavesTheDrawToTheFallbackOrToNobody) {
  addLight(QLXLightType::Point, {1, 1, 1, 1});
  const auto refusing = makeRef<RefusingEffect>();
  const uint32_t id = addEffect(*refusing);
  EXPECT_EQ(draw(id), qlx::kOk);
  EXPECT_TRUE(layer_->callsTo("DrawPolygons").empty());
  EXPECT_EQ(next_->renders, 1);
  const auto fallback = makeRef<NoteShader>();
  refusing->SetFallbackShader(fallback.get());
  EXPECT_EQ(draw(id), qlx::kOk);
  EXPECT_EQ(fallback->renders, 1);
  EXPECT_EQ(next_->renders, 2);

  // A pass that cannot begin draws nothing, but its end decides for the technique, which then counts as drawn.
  source_->SetFlags(source_->GetFlags() & ~lit_flag::layer(0));
  const auto fresnel = makeRef<CQLXFresnelEffect>();
  fresnel->SetFallbackShader(fallback.get());
  EXPECT_EQ(draw(addEffect(*fresnel)), qlx::kOk);
  EXPECT_TRUE(layer_->callsTo("DrawPolygons").empty());
  EXPECT_EQ(fallback->renders, 1);

  // An effect that the palette does not hold fails the draw and stops the chain.
  EXPECT_EQ(draw(999), qlx::kOutOfMemory);
  EXPECT_EQ(next_->renders, 3);
}

// The source shader's texture modes apply to what the programmable shader draws: it maps the textured layers
// itself and writes each mapper into the draw's texture state.
TEST_F(ProgramDraw, TexturedLayersOfTheSourceGetTheirCoordinatesByItsModes) {
  addLight(QLXLightType::Point, {1, 1, 1, 1});
  // The state of a draw is the head of its mesh's render record, which the generator keeps its coordinates in.
  QLXRenderRecord record;
  QLXTextureState& state = record.state;
  QLXTextureState* statePtr = &state;
  data_->SetTextureStates(&statePtr);
  source_->SetTexture(1, 7);
  source_->SetTextureMode(1, 3);
  source_->SetTextureMode(2, 3);  // no texture: left alone
  state.coordinateModes[2] = 99;
  const auto fresnel = makeRef<CQLXFresnelEffect>();
  ASSERT_EQ(draw(addEffect(*fresnel)), qlx::kOk);
  EXPECT_EQ(state.coordinateModes[1], static_cast<uint32_t>(kUVSpherical));
  EXPECT_EQ(state.coordinateModes[2], 99u);
}

TEST_F(ProgramDraw, MotionAndDepthEffectsWriteTheirMatricesAndBand) {
  const auto depth = makeRef<CQLXDepthBufferEffect>();
  const float start = 4, range = 2;
  depth->SetProperty("depthstart", 1, 2, &start);
  depth->SetProperty("depthrange", 2, 2, &range);
  ASSERT_EQ(draw(addEffect(*depth)), qlx::kOk);
  EXPECT_TRUE(callsInOrder(
      layer_->calls(), {"SetShaderProgramConstant 0 mWorldViewProjection", "SetShaderProgramConstant 1 focusdistance 4",
                        "SetShaderProgramConstant 1 focusrange 2", "SetShaderProgramConstant 1 nearclip 1",
                        "SetShaderProgramConstant 1 farclip 100", "DrawPolygons"}));
  const auto motion = makeRef<CQLXBlurMotionEffect>();
  ASSERT_EQ(draw(addEffect(*motion)), qlx::kOk);
  const std::vector<std::string> last = layer_->callsTo("SetShaderProgramConstant");
  ASSERT_EQ(last.size(), 2u);
  EXPECT_TRUE(last[1].starts_with("SetShaderProgramConstant 0 mWorldViewProjectionLast"));
}

TEST(MaterialEffects, InstancesOfAClassShareTheirProgramsWhileAnyLives) {
  const auto count = CQLXBlurMotionEffect::liveCount();
  Ref<QLXShaderProgramData> first, second;
  {
    const auto a = makeRef<CQLXBlurMotionEffect>();
    const auto b = makeRef<CQLXBlurMotionEffect>();
    EXPECT_EQ(CQLXBlurMotionEffect::liveCount(), count + 2);
    for (const auto& [effect, out] : {std::pair{a.get(), &first}, std::pair{b.get(), &second}}) {
      Ref<QLXMaterialEffectProfile> profile;
      Ref<QLXMaterialTechnique> technique;
      Ref<QLXMaterialPass> pass;
      ASSERT_EQ(effect->GetProfile(1, &profile), qlx::kOk);
      profile->GetTechnique(0, &technique);
      technique->GetPass(0, &pass);
      EXPECT_EQ(pass->FindProgram(kQlxVertexStage, out), qlx::kOk);
    }
    EXPECT_EQ(first.get(), second.get());
  }
  EXPECT_EQ(CQLXBlurMotionEffect::liveCount(), count);
}

}  // namespace
}  // namespace ruvi
