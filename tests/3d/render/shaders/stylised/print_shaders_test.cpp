/*
 * Exercises two shaders that draw a mesh through a pair of texture layers, from their settings up
 * to what they ask of a render layer. The first tests call the shaders directly for settings,
 * texture bytes and texture coordinates; the later ones render through the fixture and read back
 * the calls its recording layer noted. Those call lists add up until they are cleared, so each
 * count covers the time since the last clearing. The last tests follow the life of the texture a
 * shader keeps: across frames, after a change of colour, on a replaced layer and on two layers at
 * once.
 */
#include "3d/render/shaders/stylised/print_shaders.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "3d/render/shaders/stylised/stylised_draw.h"
#include "3d/render/shaders/stylised/stylised_fixture.h"

namespace ruvi {
namespace {

using PrintShaders = StylisedTest;

TEST(PrintShaderSettings, KeepBrightnessInHundredthsAndFoldTheRotation) {
  CQLXShaderEngraver engraver;
  CQLXShaderNewsprint newsprint;
  float value = 0;
  engraver.GetDensity(&value);
  EXPECT_EQ(value, 40);
  newsprint.GetDensity(&value);
  EXPECT_EQ(value, 45);
  for (QLXShaderNewsprint* shader : {static_cast<QLXShaderNewsprint*>(&newsprint)}) {
    EXPECT_EQ(shader->SetBrightness(100), qlx::kOk);
    shader->GetBrightness(&value);
    EXPECT_FLOAT_EQ(value, 100);
    EXPECT_EQ(shader->SetBrightness(101), qlx::kOutOfRange);
    // Both ends of the range are shut: 100 is taken above, while 101 and -1 are refused. Density
    // has the same upper limit, and the engraver takes a density of 0 further down.
    EXPECT_EQ(shader->SetBrightness(-1), qlx::kOutOfRange);
    EXPECT_EQ(shader->SetDensity(100.5f), qlx::kOutOfRange);
  }
  EXPECT_EQ(engraver.SetBrightness(101), qlx::kOutOfRange);
  EXPECT_EQ(engraver.SetDensity(0), qlx::kOk);
  // An angle need not read back as it was set: 120 comes back as 60, while -30 comes back
  // unchanged.
  EXPECT_EQ(engraver.SetRotation(120), qlx::kOk);
  engraver.GetRotation(&value);
  EXPECT_NEAR(value, 60, 1e-4);
  EXPECT_EQ(engraver.SetRotation(-30), qlx::kOk);
  engraver.GetRotation(&value);
  EXPECT_NEAR(value, -30, 1e-4);
  EXPECT_EQ(engraver.GetRotation(nullptr), qlx::kNullPointer);
}

TEST(PrintShaderTextures, EngraveBelowTheDiagonalAndPrintTheHalftoneInTheMaterialsColour) {
  // Blue first: the square roots of 0.25, 0.64 and 0.81, times 255.
  const QLXVector3 diffuse{0.25f, 0.64f, 0.81f};
  // The fraction is dropped, not rounded: 0.9 * 255 = 229.5 becomes 229 and 0.5 * 255 = 127.5
  // becomes 127.
  const uint8_t ink[4] = {229, 204, 127, 255};
  CQLXShaderEngraver engraver;
  const std::vector<uint8_t> engraved = engraver.TexturePixels(diffuse);
  ASSERT_EQ(engraved.size(), 32u * 32 * 4);
  // Pixels lie row by row at four bytes each, so with a side of 32 the pixel x 5, y 9 starts at
  // byte (9 * 32 + 5) * 4 = 1172.
  const auto at = [](const std::vector<uint8_t>& pixels, uint32_t side, uint32_t x, uint32_t y) {
    return std::vector<uint8_t>(pixels.begin() + (y * side + x) * 4, pixels.begin() + (y * side + x) * 4 + 4);
  };
  const std::vector<uint8_t> inked(ink, ink + 4), black{0, 0, 0, 255}, clear{0, 0, 0, 0};
  // Ink covers the pixels whose x does not exceed their y. The diagonal itself is inked, as both
  // its ends show, and the other side, such as x 9, y 5, is opaque black rather than clear.
  EXPECT_EQ(at(engraved, 32, 0, 0), inked);
  EXPECT_EQ(at(engraved, 32, 5, 9), inked);
  EXPECT_EQ(at(engraved, 32, 9, 5), black);
  EXPECT_EQ(at(engraved, 32, 31, 31), inked);

  CQLXShaderNewsprint newsprint;
  // The colour lies outside 0 to 1 on purpose: a red of 2 would overflow a byte, and a green of -1
  // has no real square root unless it is held at 0 first.
  const std::vector<uint8_t> printed = newsprint.TexturePixels({2, -1, 0});
  ASSERT_EQ(printed.size(), 64u * 64 * 4);
  // Counts the opaque pixels of a row; the comparison adds 1 for an alpha of 255 and 0 otherwise.
  const auto inkedInRow = [&](uint32_t y) {
    uint32_t count = 0;
    for (uint32_t x = 0; x < 64; ++x) count += at(printed, 64, x, y)[3] == 255;
    return count;
  };
  // The lower a row lies in the texture, the more ink it holds, from none in row 0 to all 64
  // pixels in row 63. The v coordinate therefore picks how dense the print is.
  const struct {
    uint32_t row, count;
  } counts[] = {{0, 0}, {1, 2}, {2, 2}, {3, 3}, {4, 3}, {59, 56}, {60, 58}, {61, 58}, {62, 63}, {63, 64}};
  for (const auto& c : counts) EXPECT_EQ(inkedInRow(c.row), c.count) << "row " << c.row;
  // Row 1 is bytes 00 00 00 00 01 00 08 00: pixels 32 and 51. Colours beyond 0 to 1 are held there.
  EXPECT_EQ(at(printed, 64, 32, 1), (std::vector<uint8_t>{0, 0, 255, 255}));
  // Bits count from the lowest: byte 4 is 01, which gives 4 * 8 + 0 = 32, and byte 6 is 08, which
  // gives 6 * 8 + 3 = 51.
  EXPECT_EQ(at(printed, 64, 51, 1), (std::vector<uint8_t>{0, 0, 255, 255}));
  EXPECT_EQ(at(printed, 64, 33, 1), clear);
}

TEST_F(PrintShaders, HatchAlongTheScreenAndShadeAlongTheLight) {
  // A directional light turned 60 degrees from the square's normal lights it by a half.
  addLight(QLXLightType::Directional, {1, 1, 1, 1}, {}, 60);
  // The light gives 0.5, and brightness is added in hundredths. At brightness 0 the two layers lie
  // 0.1 to either side, at 0.4 and 0.6. At 45 the sum is 0.95, so the spread shrinks to 0.05 and
  // the second layer ends at 1.0 instead of passing it. The turn by 90 leaves both v values alone.
  const struct {
    float rotation, brightness;
    // The v of both layers.
    float first, second;
  } cases[] = {
      {0, 0, 0.4f, 0.6f}, {90, 0, 0.4f, 0.6f}, {0, 45, 0.9f, 1.0f},  // 0.95 spreads by the 0.05 left to 1
  };
  for (const auto& c : cases) {
    // A new engraver and a new copy for each case keep settings and coordinates from carrying
    // over.
    CQLXShaderEngraver engraver;
    engraver.SetRotation(c.rotation);
    engraver.SetBrightness(c.brightness);
    std::unique_ptr<QLXMesh> copy;
    ASSERT_EQ(qlxCopyWithLayers(*mesh_, 2, &copy), qlx::kOk);
    // The fixture sets the layer's view but no model matrix, so it is set here before the layer is
    // used to project the vertices.
    layer_->SetModelMatrix(&model_);
    auto* drawn = qlxInterleaved(copy.get());
    ASSERT_EQ(engraver.ComputeCoordinates(layer_.get(), 1, lights_.data(), model_, *drawn), qlx::kOk);
    QLXVertexIter v;
    drawn->GetVertexIter(v);
    for (uint32_t i = 0; i < 4; ++i, v.Next()) {
      std::array<float, 2> screen{};
      layer_->ProjectPoint(v.GetPosition(), &screen);
      const float s = std::sin(c.rotation * 0.017453292f), k = std::cos(c.rotation * 0.017453292f);
      // Turns the projected point by the rotation. At 0 degrees a and b are the screen's x and y;
      // at 90 they become -y and x.
      const float a = screen[0] * k - screen[1] * s, b = screen[0] * s + screen[1] * k;
      // The layers run along the two diagonals of the turned axes, so their lines cross. With no
      // rotation u is 40 * (x + y) in the first and 40 * (x - y) in the second, 40 being the
      // engraver's default density.
      EXPECT_NEAR(v.GetTexCoord(0)->u, 40 * (a + b), 1e-4) << i;
      EXPECT_NEAR(v.GetTexCoord(1)->u, 40 * (a - b), 1e-4) << i;
      EXPECT_NEAR(v.GetTexCoord(0)->v, c.first, 1e-5) << i;
      EXPECT_NEAR(v.GetTexCoord(1)->v, c.second, 1e-5) << i;
    }
  }
}

TEST_F(PrintShaders, ShadeByThePointLightsDirectionToEachVertex) {
  // An ambient light first is passed over; the point light stands two units in front of the square's centre.
  addLight(QLXLightType::Ambient, {1, 1, 1, 1});
  addLight(QLXLightType::Point, {1, 1, 1, 1}, {0, 0, -3});
  CQLXShaderNewsprint newsprint;
  std::unique_ptr<QLXMesh> copy;
  ASSERT_EQ(qlxCopyWithLayers(*mesh_, 2, &copy), qlx::kOk);
  auto* drawn = qlxInterleaved(copy.get());
  layer_->SetModelMatrix(&model_);
  // The count takes in both lights, so the shader has to find the point light behind the ambient
  // one.
  ASSERT_EQ(newsprint.ComputeCoordinates(layer_.get(), 2, lights_.data(), model_, *drawn), qlx::kOk);
  QLXVertexIter v;
  drawn->GetVertexIter(v);
  for (uint32_t i = 0; i < 4; ++i, v.Next()) {
    // Each corner is sqrt(1 + 1 + 4) from the light, two of it along the normal.
    EXPECT_NEAR(v.GetTexCoord(0)->v, 2 / std::sqrt(6.0f), 1e-5) << i;
    // Unlike the engraver's layers, these share one v with no spread; only their u differs.
    EXPECT_EQ(v.GetTexCoord(1)->v, v.GetTexCoord(0)->v);
    std::array<float, 2> screen{};
    layer_->ProjectPoint(v.GetPosition(), &screen);
    EXPECT_NEAR(v.GetTexCoord(0)->u, 45 * (screen[0] + screen[1]), 1e-4);
    EXPECT_NEAR(v.GetTexCoord(1)->u, 45 * (screen[0] - screen[1]), 1e-4);
  }
}

TEST_F(PrintShaders, DrawACopyThroughTwoUnitsUnlit) {
  addLight(QLXLightType::Directional, {1, 1, 1, 1});
  auto engraver = makeRef<CQLXShaderEngraver>();
  engraver->SetSceneGraph(graph_.get());
  auto next = makeRef<NoteShader>();
  engraver->SetNextShader(next.get());
  ASSERT_EQ(render(*engraver), qlx::kOk);
  // The shade is already in the texture coordinates, so lighting goes off before the draw. Both
  // units are switched on ahead of it and off again after it, which keeps them from staying on for
  // whatever is drawn next.
  EXPECT_TRUE(callsInOrder(layer_->calls(), {
                                                "SetTextureData",
                                                "SetTextureFilterMin",
                                                "SetTextureFilterMag",
                                                "Disable Lighting 0",
                                                "SetActiveTexture 0",
                                                "SetActiveTexture 1",
                                                "Enable TextureUnit 0",
                                                "Enable TextureUnit 1",
                                                "SetTextureFunc 0 0",
                                                "SetTextureBlendSource 1 1",
                                                "SetTextureBlendConstant 1 0.5",
                                                "SetTextureFunc 1 2",
                                                "SetTextureWrap 0 0 1",
                                                "SetTextureWrap 0 1 0",
                                                "SetTextureWrap 1 0 1",
                                                "SetTextureWrap 1 1 0",
                                                "DrawPolygons lighting false",
                                                "Disable TextureUnit 0",
                                                "Disable TextureUnit 1",
                                            }));
  // Two units draw, yet there is one upload: both layers sample the same 32x32 texture.
  const std::vector<std::string> data = layer_->callsTo("SetTextureData");
  ASSERT_EQ(data.size(), 1u);
  EXPECT_TRUE(data[0].ends_with("level 0 layout 0 flag 1 format 0 32x32")) << data[0];
  // Compares just the last word of the recorded call, taken from its last space on, which is why
  // the expected text starts with a space.
  EXPECT_EQ(layer_->callsTo("SetTextureFilterMin")[0].substr(layer_->callsTo("SetTextureFilterMin")[0].rfind(' ')),
            " 0x2601");
  EXPECT_EQ(next->renders, 1);
  // The model's own mesh is left as it was.
  EXPECT_EQ(vertex::layerCount(mesh_->GetAttributes()), 0u);
}

TEST_F(PrintShaders, WithoutLightsDrawNothingAndStopTheChain) {
  for (Ref<CQLXPrintShader> shader :
       {Ref<CQLXPrintShader>(makeRef<CQLXShaderEngraver>()), Ref<CQLXPrintShader>(makeRef<CQLXShaderNewsprint>())}) {
    layer_->clearCalls();
    shader->SetSceneGraph(graph_.get());
    auto next = makeRef<NoteShader>();
    shader->SetNextShader(next.get());
    // Gives Render an array pointer that is not null although the count is 0; the data() of the
    // empty lights_ could be null, and the call could then fail for another reason.
    QLXLight* none = nullptr;
    shader->SetShaderData(data_.get());
    EXPECT_EQ(shader->Render(layer_.get(), 0, &none, view_.get()), qlx::kOutOfRange);
    EXPECT_TRUE(layer_->callsTo("DrawPolygons").empty());
    // The texture is made before the lack of lights is noticed, so one upload is recorded even
    // though the draw fails.
    EXPECT_EQ(layer_->callsTo("SetTextureData").size(), 1u);
    EXPECT_EQ(next->renders, 0);

    // Disabled, the shader hands the same record on; a missing argument still fails.
    shader->SetEnabled(false);
    // Drops the upload recorded above, so that the empty list below speaks for the disabled pass
    // alone.
    layer_->clearCalls();
    EXPECT_EQ(shader->Render(layer_.get(), 0, &none, view_.get()), qlx::kOk);
    EXPECT_EQ(next->renders, 1);
    QLXShaderData* handed = nullptr;
    next->GetShaderData(&handed);
    EXPECT_EQ(handed, data_.get());
    EXPECT_TRUE(layer_->calls().empty());
    EXPECT_EQ(shader->Render(layer_.get(), 0, &none, nullptr), qlx::kNullPointer);
  }
}

}  // namespace
}  // namespace ruvi

namespace ruvi {
namespace {

// The texture follows the material's colour: later frames draw through the one made first, a new colour makes a
// new one and gives the old back, and the shader gives its texture back when it goes.
TEST_F(PrintShaders, KeepTheirTextureAcrossFramesUntilTheColourChanges) {
  addLight(QLXLightType::Directional, {1, 1, 1, 1});
  for (const bool engraver : {true, false}) {
    layer_->clearCalls();
    Ref<CQLXPrintShader> shader = engraver ? Ref<CQLXPrintShader>(makeRef<CQLXShaderEngraver>())
                                           : Ref<CQLXPrintShader>(makeRef<CQLXShaderNewsprint>());
    shader->SetSceneGraph(graph_.get());
    // Set anew in each pass: the first pass leaves the shared material at 1, 0, 0, and without
    // this the second would see no change of colour further down.
    material()->SetDiffuse(0.5f, 0.5f, 0.5f);
    for (int frame = 0; frame < 3; ++frame) ASSERT_EQ(render(*shader), qlx::kOk);
    EXPECT_EQ(layer_->callsTo("SetTextureData").size(), 1u);
    EXPECT_EQ(layer_->callsTo("DrawPolygons").size(), 3u);
    EXPECT_TRUE(layer_->callsTo("DeleteTexture").empty());
    material()->SetDiffuse(1, 0, 0);
    ASSERT_EQ(render(*shader), qlx::kOk);
    // The calls are not cleared between frames, so this is the first upload plus the one for the
    // new colour, and the single deletion is that of the first texture.
    EXPECT_EQ(layer_->callsTo("SetTextureData").size(), 2u);
    EXPECT_EQ(layer_->callsTo("DeleteTexture").size(), 1u);
    // Lets go of the test's reference, which ends the shader; the second deletion is the texture
    // made for the new colour.
    shader.reset();
    EXPECT_EQ(layer_->callsTo("DeleteTexture").size(), 2u);
  }
}

// A layer made after the one the texture was made on, here most likely where the first one was, holds textures of
// its own under the same ids: the shader makes its texture there anew and deletes none of those.
TEST_F(PrintShaders, MakeTheirTextureAnewOnALaterLayer) {
  addLight(QLXLightType::Directional, {1, 1, 1, 1});
  const auto shader = makeRef<CQLXShaderEngraver>();
  shader->SetSceneGraph(graph_.get());
  ASSERT_EQ(render(*shader), qlx::kOk);
  const std::string made = layer_->callsTo("SetTextureData").at(0);
  // The old layer goes before the new one is made, so the two may share an address. A shader that
  // knew its layer by address alone would then take the old texture for one of this layer's.
  layer_.reset();
  layer_ = CQLXRecordingRenderLayer::Create();
  const QLXRenderLayerInit init;
  ASSERT_EQ(layer_->Initialize(layer_.get(), &init), qlx::kOk);
  // Leaves just the calls of the render below, so a single upload proves that the texture was made
  // again.
  layer_->clearCalls();
  ASSERT_EQ(render(*shader), qlx::kOk);
  EXPECT_EQ(layer_->callsTo("SetTextureData").size(), 1u);
  EXPECT_TRUE(layer_->callsTo("DeleteTexture").empty());
}

}  // namespace
}  // namespace ruvi

namespace ruvi {
namespace {

// One shader drawn by two layers in turn, as by two sprites of one world that render apart: each layer keeps a
// texture of its own, made once, and the shader gives each back to its layer when it goes.
TEST_F(PrintShaders, KeepATextureInEachLayerThatDrawsThem) {
  addLight(QLXLightType::Directional, {1, 1, 1, 1});
  const Ref<CQLXRecordingRenderLayer> other = CQLXRecordingRenderLayer::Create();
  const QLXRenderLayerInit init;
  ASSERT_EQ(other->Initialize(other.get(), &init), qlx::kOk);
  other->clearCalls();
  Ref<CQLXShaderEngraver> shader = makeRef<CQLXShaderEngraver>();
  shader->SetSceneGraph(graph_.get());
  shader->SetShaderData(data_.get());
  // The layers take turns within each frame. A shader that kept one texture for the layer drawn
  // last would upload at each switch, three times per layer instead of once.
  for (int frame = 0; frame < 3; ++frame) {
    for (CQLXRecordingRenderLayer* layer : {layer_.get(), other.get()}) {
      ASSERT_EQ(shader->Render(layer, static_cast<uint32_t>(lights_.size()), lights_.data(), view_.get()), qlx::kOk);
    }
  }
  for (CQLXRecordingRenderLayer* layer : {layer_.get(), other.get()}) {
    EXPECT_EQ(layer->callsTo("SetTextureData").size(), 1u);
    EXPECT_TRUE(layer->callsTo("DeleteTexture").empty());
  }
  // Both layers are still alive here, so each can record the deletion of its own texture.
  shader.reset();
  for (CQLXRecordingRenderLayer* layer : {layer_.get(), other.get()}) {
    EXPECT_EQ(layer->callsTo("DeleteTexture").size(), 1u);
  }
}

}  // namespace
}  // namespace ruvi
