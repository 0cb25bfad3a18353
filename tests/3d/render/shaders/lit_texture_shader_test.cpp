/*
 * Checks a lit, textured shader by the calls it makes on a layer that records each one as a line
 * of text. A test sets up texture layers, material or chain on the fixture's shader_, calls Render
 * and compares the recorded lines, clearing them between two draws it has to tell apart.
 * callsInOrder allows other calls in between, so it proves order, while callsTo returns the
 * matching calls in full and so proves how many there were. The later tests leave the drawing
 * aside for the shader's links to its neighbours, the keys it refuses and the priority it hands
 * on.
 */
#include <gtest/gtest.h>

#include "3d/render/shaders/lit_fixture.h"
#include "3d/render/shaders/programmable_shader.h"

namespace ruvi {
namespace {

// Stands in as the next shader of a chain whose draw goes wrong, so that a test can see what the
// shader before it still does after the failure.
class FailingShader final : public CQLXShader {
 public:
  QLXRESULT Render(QLXRenderLayer2*, uint32_t, QLXLight**, QLXView*) override { return qlx::kFailed; }
};

TEST_F(LitShaderTest, LightsWithTheMaterialAndDrawsTheDefaultTextureUntinted) {
  auto layer = recordingLayer();
  ASSERT_EQ(shader_->Render(layer.get(), 0, nullptr, nullptr), qlx::kOk);
  EXPECT_TRUE(
      callsInOrder(layer->calls(), {
                                       "SetMaterial 0x1600 (0, 0, 0, 1)",
                                       "SetMaterial 0x1200 (0.25, 0.25, 0.25, 1)",
                                       "SetMaterial 0x1202 (1, 1, 1, 1)",
                                       "SetMaterialShine 0.3",
                                       "Enable Lighting 0",
                                       "Disable TextureUnit 0",
                                       "SetActiveTexture 0 1",
                                       "Enable TextureUnit 0",
                                       "SetTextureFunc 0 2",
                                       "SetTextureBlendSource 0 1",
                                       "SetTextureBlendConstant 0 0.5",
                                       "SetTextureWrap 0 0 1",
                                       "SetTextureWrap 0 1 1",
                                       "Disable TextureUnit 7",
                                       "SetMaterial 0x1201 (1, 1, 1, 1)",
                                       "SetTextureCoordinateSource 7 0",
                                       "DrawPolygons lighting true transparency false unit 0 texture 1 function 2",
                                       "Disable TextureUnit 0",
                                   }));
  // The diffuse colour goes once a draw: white under a texture, or the material's own with the texture over it.
  EXPECT_EQ(layer->callsTo("SetMaterial 0x1201"), (std::vector<std::string>{"SetMaterial 0x1201 (1, 1, 1, 1)"}));
  // The default texture: two by two, nearest, kept decoded.
  EXPECT_EQ(layer->callsTo("SetTextureData").front(), "SetTextureData 1 level 0 layout 1 flag 1 format 9 2x2");
  EXPECT_TRUE(callsInOrder(layer->calls(), {"SetTextureFilterMin 1 0x2700", "SetTextureFilterMag 1 0x2600"}));
  // Starts at a value no draw would leave, so that reading 0 shows the record really names
  // material 0.
  uint32_t material = 99;
  data_->GetMaterialId(&material);
  EXPECT_EQ(material, 0u);
  EXPECT_TRUE(layer->callsTo("Enable Transparency").empty());
  // The same material now sends its own diffuse of 0.5 instead of white. The first draw's calls
  // have to be cleared, or callsTo would return both colours.
  shader_->SetUseDiffuseWithTexture(true);
  layer->clearCalls();
  shader_->Render(layer.get(), 0, nullptr, nullptr);
  EXPECT_EQ(layer->callsTo("SetMaterial 0x1201"), (std::vector<std::string>{"SetMaterial 0x1201 (0.5, 0.5, 0.5, 1)"}));
}

TEST_F(LitShaderTest, AnEmptyTextureEntryDrawsTheLayerUntextured) {
  auto world = makeRef<CQLXSceneGraph>();
  {
    // A world with no rendering defaults: no material and no texture in entry 0.
    QLXScopedEngineFactory none{nullptr};
  }
  // The factory is out just while the world initialises, which leaves entry 0 of its palettes
  // empty. It goes back in before the draw, because the rest of the test and later worlds rely on
  // it.
  qlxRemoveEngineFactory(&qlxRenderFactory());
  ASSERT_EQ(world->Initialize(nullptr), qlx::kOk);
  qlxAddEngineFactory(&qlxRenderFactory());
  shader_->SetSceneGraph(world.get());
  auto layer = recordingLayer();
  ASSERT_EQ(shader_->Render(layer.get(), 0, nullptr, nullptr), qlx::kOk);
  // Nothing to bind is not an error: the geometry is still drawn once, unlit, with no unit listed
  // and no material sent.
  EXPECT_EQ(layer->callsTo("DrawPolygons"),
            (std::vector<std::string>{"DrawPolygons lighting false transparency false passes 0 base"}));
  EXPECT_TRUE(layer->callsTo("SetMaterial").empty());
}

TEST_F(LitShaderTest, LayersBindTheirTexturesAndLightMapsClampBothAxes) {
  const uint32_t first = addTexture("first", 6), second = addTexture("second", 6), third = addTexture("third", 6);
  // Layers 1 and 3 are switched on beside the defaults and layer 2 stays off, so a gap in the
  // middle must not stop the layers after it.
  shader_->SetFlags(kLitTextureDefaultFlags | lit_flag::layer(1) | lit_flag::layer(3));
  shader_->SetTexture(0, first);
  shader_->SetChannelTexture(0x00020020, second);  // layer 1 a diffuse light map over a replaced base
  shader_->SetTexture(3, third);
  shader_->SetTextureRepeatU(0, false);
  auto layer = recordingLayer();
  ASSERT_EQ(shader_->Render(layer.get(), 0, nullptr, nullptr), qlx::kOk);
  // The wrap arguments are unit, axis (0 for U, 1 for V) and 1 for repeat or 0 for clamp. Unit 0
  // clamps just the U axis that was switched off, unit 1 clamps both without being asked because
  // it holds a light map, and unit 3 keeps repeating.
  EXPECT_TRUE(callsInOrder(
      layer->calls(), {"SetTextureFunc 0 0", "SetTextureWrap 0 0 0", "SetTextureWrap 0 1 1", "SetTextureFunc 1 2",
                       "SetTextureWrap 1 0 0", "SetTextureWrap 1 1 0", "SetTextureFunc 3 2", "SetTextureWrap 3 0 1"}));
  // A light map without lights to map from leaves its unit off.
  EXPECT_EQ(layer->callsTo("DrawPolygons"),
            (std::vector<std::string>{"DrawPolygons lighting true transparency false unit 0 texture 1 function 0 "
                                      "unit 3 texture 3 function 2 passes 1"}));
}

TEST_F(LitShaderTest, IsTransparentForALowOpacityOrAnAlphaTextureOfATransparentMaterial) {
  auto layer = recordingLayer();
  Ref<QLXMaterialResource> material = defaultMaterial();
  shader_->SetTexture(0, addTexture("opaque", 6));
  shader_->Render(layer.get(), 0, nullptr, nullptr);
  EXPECT_FALSE(shader_->IsTransparent());

  shader_->SetTexture(0, addTexture("alpha", 4));
  shader_->Render(layer.get(), 0, nullptr, nullptr);
  EXPECT_TRUE(shader_->IsTransparent());
  // The answer follows the material at once, without another draw: an alpha texture counts for
  // nothing once the material says it is not transparent.
  material->SetTransparent(false);
  EXPECT_FALSE(shader_->IsTransparent());

  material->SetTransparent(true);
  shader_->SetTexture(0, addTexture("plain", 6));
  // Opacity alone is now enough, as the texture has no alpha. It travels as the fourth part of the
  // diffuse colour, which stays white under the texture: (1, 1, 1, 0.5).
  material->SetOpacity(0.5f);
  layer->clearCalls();
  ASSERT_EQ(shader_->Render(layer.get(), 0, nullptr, nullptr), qlx::kOk);
  EXPECT_TRUE(layer->callsTo("SetMaterial 0x1201 (0.5, 0.5, 0.5").empty());
  EXPECT_TRUE(callsInOrder(layer->calls(), {"Enable Transparency 0", "SetMaterial 0x1201 (1, 1, 1, 0.5)",
                                            "DrawPolygons lighting true "
                                            "transparency true unit 0 texture 3 function 2",
                                            "Disable Transparency 0"}));
}

TEST_F(LitShaderTest, PutsShadingAndFillBackWhateverTheNextShaderAnswers) {
  shader_->SetFlags(kLitTextureDefaultFlags | lit_flag::kFlat | lit_flag::kWire);
  auto failing = makeRef<FailingShader>();
  shader_->SetNextShader(failing.get());
  auto layer = recordingLayer();
  EXPECT_EQ(shader_->Render(layer.get(), 0, nullptr, nullptr), qlx::kFailed);
  const auto& calls = layer->calls();
  EXPECT_EQ(calls.front(), "SetShadeModel 1");
  EXPECT_EQ(calls[1], "SetPolygonMode 0x1B01");
  ASSERT_GE(calls.size(), 2u);
  // These being the very last calls shows that the state is put back after the next shader has
  // run, even though that one failed and its error is what Render returns.
  EXPECT_EQ(calls[calls.size() - 2], "SetShadeModel 0");
  EXPECT_EQ(calls.back(), "SetPolygonMode 0x1B02");

  // A disabled shader draws nothing of its own, but its next one still draws.
  auto next = makeRef<CQLXShaderLitTexture>();
  // The next shader needs a scene graph of its own, since a shader without one answers
  // kNotInitialised.
  next->SetSceneGraph(graph_.get());
  shader_->SetNextShader(next.get());
  shader_->SetEnabled(false);
  layer->clearCalls();
  EXPECT_EQ(shader_->Render(layer.get(), 0, nullptr, nullptr), qlx::kOk);
  EXPECT_EQ(layer->callsTo("DrawPolygons").size(), 1u);
  EXPECT_EQ(layer->calls().back(), "SetPolygonMode 0x1B02");
}

TEST_F(LitShaderTest, AProgrammableShaderAfterItForgetsItWhenItLetsGoOrGoes) {
  auto programmable = makeRef<CQLXShaderProgrammable>();
  // Reads the link afresh each time, starting from null, so an old answer can't be mistaken for a
  // new one.
  const auto sourceOf = [&] {
    QLXShaderLitTexture* source = nullptr;
    programmable->GetSourceShader(&source);
    return source;
  };
  auto layer = recordingLayer();
  shader_->SetNextShader(programmable.get());
  shader_->Render(layer.get(), 0, nullptr, nullptr);
  EXPECT_EQ(sourceOf(), static_cast<QLXShaderLitTexture*>(shader_.get()));
  // Another next shader: the programmable one is no longer drawn after this one.
  shader_->SetNextShader(nullptr);
  EXPECT_EQ(sourceOf(), nullptr);
  // The shader goes while the programmable one lives on, in a script or another chain.
  shader_->SetNextShader(programmable.get());
  shader_->Render(layer.get(), 0, nullptr, nullptr);
  // Drops the fixture's reference, so the shader is destroyed while the programmable one still
  // exists. The link is a plain pointer and would dangle if it were not cleared. The ASSERT comes
  // next so that IsTransparent is not called through a stale link.
  shader_ = nullptr;
  ASSERT_EQ(sourceOf(), nullptr);
  EXPECT_FALSE(programmable->IsTransparent());
}

TEST_F(LitShaderTest, RefusesLayersAndChannelsThatNameNoLayer) {
  EXPECT_EQ(shader_->Render(nullptr, 0, nullptr, nullptr), qlx::kNullPointer);
  EXPECT_EQ(makeRef<CQLXShaderLitTexture>()->Render(recordingLayer().get(), 0, nullptr, nullptr), qlx::kNotInitialised);
  uint32_t value = 0;
  bool flag = false;
  QLXMatrix4x4* matrix = nullptr;
  // As channel keys these three are refused by getters and setters alike, even 4, which would be a
  // valid layer number.
  for (const uint32_t key : {0x00000002u, 4u, 8u}) {
    EXPECT_EQ(shader_->SetChannelBlendFunction(key, 1), qlx::kOutOfRange) << key;
    EXPECT_EQ(shader_->GetChannelTextureMode(key, &value), qlx::kOutOfRange) << key;
    EXPECT_EQ(shader_->GetChannelWrapTransform(key, &matrix), qlx::kOutOfRange) << key;
    EXPECT_EQ(shader_->SetChannelTextureRepeatV(key, true), qlx::kOutOfRange) << key;
  }
  EXPECT_EQ(shader_->SetChannelTexture(0x00000002, 1), qlx::kOutOfRange);
  // Key 4 is the exception for textures: it keeps a texture id although the blend, mode and wrap
  // calls above refuse it.
  EXPECT_EQ(shader_->SetChannelTexture(4, 7), qlx::kOk);
  EXPECT_EQ(shader_->GetChannelTexture(4, &value), qlx::kOk);
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(shader_->GetBlendFunction(8, &value), qlx::kOutOfRange);
  // An out of range layer gives kNullPointer here, unlike the neighbouring calls, so callers can't
  // test for one code alone.
  EXPECT_EQ(shader_->GetTextureRepeat(8, &flag), qlx::kNullPointer);
  EXPECT_EQ(shader_->SetTexCoordGenMode(8, 1), qlx::kOutOfRange);

  // A reflection channel sets up its layer's blend.
  ASSERT_EQ(shader_->SetChannelTexture(0x00040040, 3), qlx::kOk);
  float constant = 0;
  shader_->GetBlendFunction(2, &value);
  EXPECT_EQ(value, 3u);
  shader_->GetBlendConstant(2, &constant);
  EXPECT_EQ(constant, 0.5f);
  EXPECT_EQ(shader_->mapping(2).mode, uint32_t{kUVReflection});

  // A refused mode is not kept, so that no world file is written with it.
  EXPECT_EQ(shader_->SetTextureMode(0, 7), qlx::kOutOfRange);
  shader_->GetTextureMode(0, &value);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(shader_->mapping(0).mode, uint32_t{kUVNone});

  // The stored repeat and the one in use are separate values: switching off the first leaves the
  // second on.
  shader_->SetStoredRepeat(0, false);
  shader_->GetStoredRepeat(0, &flag);
  EXPECT_FALSE(flag);
  shader_->GetTextureRepeat(0, &flag);
  EXPECT_TRUE(flag);
}

TEST_F(LitShaderTest, PassesItsPriorityOnToItsMaterialAndFourTimesToItsTextures) {
  const uint32_t id = addTexture("texture", 5);
  // Texture and material are chosen before the priority, because SetPriority hands it to what the
  // shader refers to at that moment.
  shader_->SetTexture(0, id);
  shader_->SetMaterialId(0);
  ASSERT_EQ(shader_->SetPriority(100, false, false), qlx::kOk);
  Ref<QLXPalette> textures;
  graph_->GetPalette(QLXPaletteType::Textures, &textures);
  Ref<QLXMarker> texture;
  textures->GetResourcePtr(id, &texture);
  // Four times the shader's 100 gives 400, while the shader's own priority stays as it was set.
  EXPECT_EQ(texture->GetPriority(), 400u);
  EXPECT_EQ(shader_->GetPriority(), 100u);
}

}  // namespace
}  // namespace ruvi
