// Frames drawn on the processor's rasteriser and compared with what the fixed-function equations of OpenGL ES 1.1
// give for the same state, worked out here.
#include <cmath>

#include "3d/render/gles/gl_functions.h"
#include "3d/render/gles/gles_texture.h"
#include "gles_fixture.h"

namespace ruvi {
namespace {

using Color = std::array<float, 4>;

constexpr uint32_t kCentre = 8;  // of the 16 by 16 target

void expectNear(const Rgba& got, const Color& expected, int tolerance = 2) {
  const auto channel = [](float value) { return static_cast<int>(std::lround(std::clamp(value, 0.0F, 1.0F) * 255)); };
  EXPECT_NEAR(got.r, channel(expected[0]), tolerance);
  EXPECT_NEAR(got.g, channel(expected[1]), tolerance);
  EXPECT_NEAR(got.b, channel(expected[2]), tolerance);
}

class GlesPixels : public GlesLayerTest {
 protected:
  // Looks down -z through a field of view of 90 degrees from near 1 to far 100.
  void camera() {
    layer_->SetClipNearFar(1, 100);
    layer_->SetProjection(90);
  }
  // A frame of the square two units in front of the camera, showing the texture's colours as they are.
  void drawTextured(uint32_t texture) {
    begin();
    camera();
    layer_->SetActiveTexture(0, texture);
    layer_->SetTextureFunc(0, 0);
    layer_->Enable(QLXFeature::TextureUnit, 0);
    auto mesh = square(-2, 1);
    ASSERT_EQ(layer_->DrawPolygons(mesh.get()), qlx::kOk);
  }
  // A 2 by 2 texture of one colour, uploaded as blue, green, red, alpha.
  uint32_t solidTexture(const Color& c) {
    std::vector<uint8_t> texels;
    for (int i = 0; i < 4; ++i) {
      for (const int channel : {2, 1, 0, 3}) texels.push_back(static_cast<uint8_t>(std::lround(c[channel] * 255)));
    }
    uint32_t texture = 0;
    EXPECT_EQ(layer_->GenerateTextureId(&texture), qlx::kOk);
    QLXTextureImage image;
    image.sourceLayout = 0;
    image.sourceFlag = 1;
    image.width = image.height = 2;
    image.data = texels.data();
    EXPECT_EQ(layer_->SetTextureData(texture, image), qlx::kOk);
    return texture;
  }
};

// A colour as the hardware holds it in eight bits.
float q(float value) { return std::lround(value * 255) / 255.0F; }

struct Light {
  Color ambient, diffuse, specular;
  std::array<float, 3> towards;  // unit vector to a light at infinity, in eye space
};
struct Material {
  Color ambient, diffuse, specular, emission;
  float shininess;  // 0 to 1; the exponent is 128 times this
};

// Lights the layer's next draws by the global ambient, the one light at infinity and the material, as lit() counts.
void lightBy(CQLXRenderLayerOpenGL& layer, const Color& global, const Light& light, const Material& material) {
  layer.SetGlobalAmbient(&global);
  layer.Enable(QLXFeature::Light, 0);
  layer.SetLightType(0, 0);
  const std::array<float, 4> position{light.towards[0], light.towards[1], light.towards[2], 0};
  layer.SetLightPosition(0, &position);
  layer.SetLightColor(0, gl_enum::kAmbient, &light.ambient);
  layer.SetLightColor(0, gl_enum::kDiffuse, &light.diffuse);
  layer.SetLightColor(0, gl_enum::kSpecular, &light.specular);
  layer.SetMaterial(gl_enum::kAmbient, &material.ambient);
  layer.SetMaterial(gl_enum::kDiffuse, &material.diffuse);
  layer.SetMaterial(gl_enum::kSpecular, &material.specular);
  layer.SetMaterial(gl_enum::kEmission, &material.emission);
  layer.SetMaterialShine(material.shininess);
}

// The lighting equation for one light at infinity and a viewer at infinity, normal (0, 0, 1).
Color lit(const Color& global, const Light& light, const Material& m) {
  const float diffuse = std::max(0.0F, light.towards[2]);
  const std::array<float, 3> half{light.towards[0], light.towards[1], light.towards[2] + 1};
  const float length = std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]);
  const float facing = half[2] / length;
  const float specular = diffuse > 0 ? std::pow(facing, m.shininess * 128) : 0;
  Color c;
  for (int i = 0; i < 3; ++i) {
    c[i] = m.emission[i] + global[i] * m.ambient[i] + light.ambient[i] * m.ambient[i] +
           diffuse * light.diffuse[i] * m.diffuse[i] + specular * light.specular[i] * m.specular[i];
  }
  c[3] = 1;
  return c;
}

TEST_F(GlesPixels, LightsAsTheLightingEquationSays) {
  const Color global{0.2F, 0.2F, 0.2F, 1};
  const Light light{{0.1F, 0.2F, 0.3F, 1}, {1, 0.8F, 0.6F, 1}, {1, 1, 1, 1}, {0.6F, 0, 0.8F}};
  const Material materials[] = {
      {{0.5F, 0.5F, 0.5F, 1}, {0.8F, 0.4F, 0.2F, 1}, {0, 0, 0, 1}, {0.05F, 0, 0, 1}, 0},
      {{0.5F, 0.5F, 0.5F, 1}, {0.8F, 0.4F, 0.2F, 1}, {0.3F, 0.3F, 0.3F, 1}, {0.05F, 0, 0, 1}, 0.1F},
  };
  for (const Material& material : materials) {
    begin();
    camera();
    lightBy(*layer_, global, light, material);
    auto mesh = square(-2);
    ASSERT_EQ(layer_->DrawPolygons(mesh.get()), qlx::kOk);
    const auto pixels = end();
    expectNear(at(pixels, kCentre, kCentre), lit(global, light, material));
    expectNear(at(pixels, 0, 0), {0, 0, 0, 1});  // the square covers the middle half only
  }
}

TEST_F(GlesPixels, FogsByDistanceInEachMode) {
  struct Case {
    uint32_t mode;
    float fraction;  // of the object's own colour that remains at eye distance 5
  };
  const Case cases[] = {
      {gl_enum::kLinear, (10.0F - 5) / (10 - 2)},
      {gl_enum::kExp, std::exp(-0.1F * 5)},
      {gl_enum::kExp2, std::exp(-(0.1F * 5) * (0.1F * 5))},
  };
  for (const Case& c : cases) {
    begin();
    camera();
    const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    layer_->SetCurrentColor(&red);
    layer_->SetFogAttributes(&blue, 1, 2, 10, 0.1F);
    layer_->SetFogMode(c.mode);
    layer_->Enable(QLXFeature::Fog, 0);
    auto mesh = square(-5);
    ASSERT_EQ(layer_->DrawPolygons(mesh.get()), qlx::kOk);
    expectNear(at(end(), kCentre, kCentre), {c.fraction, 0, 1 - c.fraction, 1});
  }
}

// The same layers look the same whether the hardware combines them in one pass or blends passes together.
class GlesTexturePasses : public GlesPixels, public ::testing::WithParamInterface<uint32_t> {
 protected:
  uint32_t unitLimit() const override { return GetParam(); }
};

TEST_P(GlesTexturePasses, CombinesTextureLayersAsTheirFunctionsSay) {
  const Color first{0.5F, 1, 0.25F, 1}, second{1, 0.5F, 1, 1};
  const uint32_t textures[2] = {solidTexture(first), solidTexture(second)};
  const Color base{0.5F, 0.5F, 1, 1};
  struct Case {
    const char* name;
    int32_t firstFunction, secondFunction;  // -1 leaves the unit off
    Color expected;
    float constant = -1;  // the second unit's blend constant, where it blends by one
  };
  const Case cases[] = {
      {"modulate", 2, -1, {base[0] * q(first[0]), base[1] * q(first[1]), base[2] * q(first[2]), 1}},
      {"two modulating",
       2,
       2,
       {base[0] * q(first[0]) * q(second[0]), base[1] * q(first[1]) * q(second[1]),
        base[2] * q(first[2]) * q(second[2]), 1}},
      {"add", 1, -1, {base[0] + q(first[0]), base[1] + q(first[1]), base[2] + q(first[2]), 1}},
      {"replace over modulate", 2, 0, {q(second[0]), q(second[1]), q(second[2]), 1}},
      {"decal at half its constant over modulate",
       2,
       3,
       {(base[0] * q(first[0]) + q(second[0])) / 2, (base[1] * q(first[1]) + q(second[1])) / 2,
        (base[2] * q(first[2]) + q(second[2])) / 2, 1},
       0.5F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    begin();
    camera();
    layer_->SetCurrentColor(&base);
    for (uint32_t unit = 0; unit < 2; ++unit) {
      const int32_t function = unit == 0 ? c.firstFunction : c.secondFunction;
      layer_->SetActiveTexture(unit, textures[unit]);
      layer_->SetTextureFunc(unit, std::max(function, 0));
      function < 0 ? layer_->Disable(QLXFeature::TextureUnit, unit) : layer_->Enable(QLXFeature::TextureUnit, unit);
    }
    layer_->SetTextureBlendSource(1, c.constant < 0 ? 0 : 1);
    layer_->SetTextureBlendConstant(1, std::max(c.constant, 0.0F));
    auto mesh = square(-2, 2);
    ASSERT_EQ(layer_->DrawPolygons(mesh.get()), qlx::kOk);
    if (c.secondFunction == 2) {
      EXPECT_EQ(layer_->lastPlan().passCount, GetParam() == 1 ? 2u : 1u);
    }
    expectNear(at(end(), kCentre, kCentre), c.expected, 3);
  }
}

// Eight modulating layers, each on its own logical unit: in one pass, four or eight, the product of them all.
TEST_P(GlesTexturePasses, ModulatesByAllEightLayers) {
  const Color light{0.9F, 0.8F, 1, 1};
  const uint32_t texture = solidTexture(light);
  const Color base{1, 1, 1, 1};
  begin();
  camera();
  layer_->SetCurrentColor(&base);
  for (uint32_t unit = 0; unit < 8; ++unit) {
    layer_->SetActiveTexture(unit, texture);
    layer_->SetTextureFunc(unit, 2);
    layer_->Enable(QLXFeature::TextureUnit, unit);
  }
  auto mesh = square(-2, 8);
  ASSERT_EQ(layer_->DrawPolygons(mesh.get()), qlx::kOk);
  EXPECT_EQ(layer_->lastPlan().passCount, 8 / GetParam());
  const Color expected{std::pow(q(light[0]), 8.0F), std::pow(q(light[1]), 8.0F), 1, 1};
  expectNear(at(end(), kCentre, kCentre), expected, 4);
}

// A shiny material under two modulating layers: in one pass the highlight is part of the lit colour that the
// layers modulate; split over passes, the first pass is lit without it and a last pass adds it untextured.
TEST_P(GlesTexturePasses, AddsTheHighlightInAPassOfItsOwnOnlyWhenTheLayersTakeSeveral) {
  const Color first{0.5F, 1, 0.25F, 1}, second{1, 0.5F, 1, 1};
  const uint32_t textures[2] = {solidTexture(first), solidTexture(second)};
  const Color global{0.2F, 0.2F, 0.2F, 1};
  const Light light{{0, 0, 0, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0.6F, 0, 0.8F}};
  const Material shiny{{0.5F, 0.5F, 0.5F, 1}, {0.8F, 0.8F, 0.8F, 1}, {0.3F, 0.3F, 0.3F, 1}, {0, 0, 0, 1}, 0.1F};
  Material dull = shiny;
  dull.specular = {0, 0, 0, 1};
  Material highlight = shiny;
  highlight.ambient = highlight.diffuse = {0, 0, 0, 1};
  begin();
  camera();
  lightBy(*layer_, global, light, shiny);
  for (uint32_t unit = 0; unit < 2; ++unit) {
    layer_->SetActiveTexture(unit, textures[unit]);
    layer_->SetTextureFunc(unit, 2);
    layer_->Enable(QLXFeature::TextureUnit, unit);
  }
  auto mesh = square(-2, 2);
  ASSERT_EQ(layer_->DrawPolygons(mesh.get()), qlx::kOk);
  const bool apart = GetParam() == 1;
  EXPECT_EQ(layer_->lastPlan().specularPass, apart);
  const Color base = lit(global, light, apart ? dull : shiny), added = lit({0, 0, 0, 1}, light, highlight);
  Color expected;
  for (int i = 0; i < 3; ++i) {
    const float textured = std::min(base[i], 1.0F) * q(first[i]) * q(second[i]);
    expected[i] = apart ? textured + added[i] : textured;
  }
  expected[3] = 1;
  expectNear(at(end(), kCentre, kCentre), expected, 3);
}

// Chains of layers of every function that split into several passes wherever the units run out, or where a decal
// blends by its constant or an add follows: the frame is the one that a single pass of the texture environment's
// equations gives, a decal by its constant blended over what is below it.
TEST_P(GlesTexturePasses, DrawsMixedChainsAsOnePassWould) {
  struct Layer {
    int32_t function;
    Color colour;
    float constant = -1;  // where a decal blends by its constant
  };
  const Color red{0.9F, 0.5F, 0.25F, 1}, blue{0.25F, 0.6F, 0.8F, 1}, grey{0.5F, 0.5F, 0.5F, 0.5F},
      pale{0.75F, 1, 0.5F, 1};
  const std::vector<std::vector<Layer>> chains = {
      {{2, red}, {1, blue}, {2, grey}, {2, pale}},
      {{2, red}, {3, grey}, {2, pale}},
      {{2, red}, {2, pale}, {3, blue, 0.5F}, {2, pale}, {2, red}},
      {{2, red}, {0, blue}, {2, pale}, {2, red}},
      {{3, blue, 0.25F}, {2, red}, {2, pale}},
  };
  const Color base{0.5F, 0.75F, 1, 1};
  for (size_t index = 0; index < chains.size(); ++index) {
    SCOPED_TRACE(index);
    const std::vector<Layer>& chain = chains[index];
    begin();
    camera();
    layer_->SetCurrentColor(&base);
    Color expected = base;
    for (uint32_t unit = 0; unit < 8; ++unit) {
      if (unit >= chain.size()) {
        layer_->Disable(QLXFeature::TextureUnit, unit);
        continue;
      }
      const Layer& l = chain[unit];
      const Color t{q(l.colour[0]), q(l.colour[1]), q(l.colour[2]), q(l.colour[3])};
      const float alpha = t[3] * (l.constant < 0 ? 1 : l.constant);
      for (int k = 0; k < 3; ++k) {
        const float below = expected[k];
        const float values[] = {t[k], std::min(1.0F, below + t[k]), below * t[k], below * (1 - alpha) + t[k] * alpha};
        expected[k] = values[l.function];
      }
      layer_->SetActiveTexture(unit, solidTexture(l.colour));
      layer_->SetTextureFunc(unit, l.function);
      layer_->SetTextureBlendSource(unit, l.constant < 0 ? 0 : 1);
      layer_->SetTextureBlendConstant(unit, std::max(l.constant, 0.0F));
      layer_->Enable(QLXFeature::TextureUnit, unit);
    }
    auto mesh = square(-2, 8);
    ASSERT_EQ(layer_->DrawPolygons(mesh.get()), qlx::kOk);
    expectNear(at(end(), kCentre, kCentre), expected, 4);
  }
}

// Unlit, a shiny material shows no highlight, whether its layers take one pass or several: the frame is the current
// colour as the layers combine it, an add under a modulating layer as much as two modulating ones.
TEST_P(GlesTexturePasses, AddsNoHighlightWithoutLighting) {
  const Color grey{0.25F, 0.25F, 0.25F, 1}, base{0.5F, 0.25F, 0.25F, 1}, specular{0.3F, 0.3F, 0.3F, 1};
  const uint32_t texture = solidTexture(grey);
  const float t = q(grey[0]);
  struct Case {
    int32_t firstFunction;
    Color expected;
  };
  const Case cases[] = {
      {1, {(base[0] + t) * t, (base[1] + t) * t, (base[2] + t) * t, 1}},
      {2, {base[0] * t * t, base[1] * t * t, base[2] * t * t, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstFunction);
    begin();
    camera();
    layer_->SetMaterial(gl_enum::kSpecular, &specular);
    layer_->SetMaterialShine(0.1F);
    layer_->SetCurrentColor(&base);
    for (uint32_t unit = 0; unit < 2; ++unit) {
      layer_->SetActiveTexture(unit, texture);
      layer_->SetTextureFunc(unit, unit == 0 ? c.firstFunction : 2);
      layer_->Enable(QLXFeature::TextureUnit, unit);
    }
    auto mesh = square(-2, 2);
    ASSERT_EQ(layer_->DrawPolygons(mesh.get()), qlx::kOk);
    expectNear(at(end(), kCentre, kCentre), c.expected, 3);
  }
}

// A mesh without texture coordinates shows none of the layers' textures, whatever their functions: it takes the
// current colour alone, where passes of textures it cannot show added or blended that colour again.
TEST_P(GlesTexturePasses, DrawsAMeshWithoutTextureCoordinatesUntextured) {
  const uint32_t texture = solidTexture({0.5F, 0.5F, 0.5F, 1});
  const Color base{0.5F, 0.25F, 0.25F, 1};
  struct Case {
    int32_t firstFunction, secondFunction;
    float constant;  // the second unit's, where it blends by one
  };
  const Case cases[] = {{1, 2, -1}, {2, 3, 0.5F}, {2, 2, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstFunction * 10 + c.secondFunction);
    begin();
    camera();
    layer_->SetCurrentColor(&base);
    for (uint32_t unit = 0; unit < 2; ++unit) {
      layer_->SetActiveTexture(unit, texture);
      layer_->SetTextureFunc(unit, unit == 0 ? c.firstFunction : c.secondFunction);
      layer_->Enable(QLXFeature::TextureUnit, unit);
    }
    layer_->SetTextureBlendSource(1, c.constant < 0 ? 0 : 1);
    layer_->SetTextureBlendConstant(1, std::max(c.constant, 0.0F));
    auto mesh = square(-2);
    ASSERT_EQ(layer_->DrawPolygons(mesh.get()), qlx::kOk);
    expectNear(at(end(), kCentre, kCentre), base, 3);
  }
}

// A light brighter than white lights layers that fill every unit no further than white: the first texture shows its
// own colour under white ones, though the unit that clamps the lit colour takes the place of the last, which then
// blends over the first pass in one of its own.
TEST_P(GlesTexturePasses, ClampsTheLitColourUnderLayersThatFillEveryUnit) {
  const Color first{0.5F, 0.25F, 1, 1};
  const uint32_t textures[2] = {solidTexture(first), solidTexture({1, 1, 1, 1})};
  const Light light{{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, {0, 0, 1}};
  const Material bright{{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 0};
  begin();
  camera();
  lightBy(*layer_, {1, 1, 1, 1}, light, bright);
  layer_->Enable(QLXFeature::Lighting, 0);
  for (uint32_t unit = 0; unit < GetParam(); ++unit) {
    layer_->SetActiveTexture(unit, textures[unit == 0 ? 0 : 1]);
    layer_->SetTextureFunc(unit, 2);
    layer_->Enable(QLXFeature::TextureUnit, unit);
  }
  auto mesh = square(-2, GetParam());
  ASSERT_EQ(layer_->DrawPolygons(mesh.get()), qlx::kOk);
  EXPECT_EQ(layer_->lastPlan().passCount, 1u);
  expectNear(at(end(), kCentre, kCentre), {q(first[0]), q(first[1]), q(first[2]), 1}, 3);
}

// Under fog, lit layers that modulate and blend by a constant, however the units split them into passes and
// whether a highlight's pass follows, fade towards the fog's blue as one pass of them would: the lit colour through
// the layers, times the fraction 5/8 that linear fog from 2 to 10 leaves at eye distance 5, plus the rest of blue.
TEST_P(GlesTexturePasses, FogsLitLayersOnceHoweverTheyPass) {
  const Color grey{0.5F, 0.5F, 0.5F, 1}, pale{0.75F, 1, 0.5F, 1}, blue{0, 0, 1, 1};
  const Light dark{{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 1}};
  for (const float shininess : {0.0F, 0.3F}) {
    SCOPED_TRACE(shininess);
    begin();
    camera();
    lightBy(*layer_, {1, 1, 1, 1}, dark, {{0.8F, 0.6F, 0.4F, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, shininess});
    layer_->Enable(QLXFeature::Lighting, 0);
    const uint32_t textures[] = {solidTexture(grey), solidTexture(pale), solidTexture(blue)};
    for (uint32_t unit = 0; unit < 8; ++unit) {
      if (unit >= 3) {
        layer_->Disable(QLXFeature::TextureUnit, unit);
        continue;
      }
      layer_->SetActiveTexture(unit, textures[unit]);
      layer_->SetTextureFunc(unit, unit < 2 ? 2 : 3);
      layer_->SetTextureBlendSource(unit, unit < 2 ? 0 : 1);
      layer_->SetTextureBlendConstant(unit, unit < 2 ? 0 : 0.5F);
      layer_->Enable(QLXFeature::TextureUnit, unit);
    }
    layer_->SetFogAttributes(&blue, 1, 2, 10, 0.1F);
    layer_->SetFogMode(gl_enum::kLinear);
    layer_->Enable(QLXFeature::Fog, 0);
    auto mesh = square(-5, 3);
    ASSERT_EQ(layer_->DrawPolygons(mesh.get()), qlx::kOk);
    const float lit[] = {0.8F, 0.6F, 0.4F}, remains = 5.0F / 8;
    Color expected{0, 0, 0, 1};
    for (int k = 0; k < 3; ++k) {
      const float layered = (lit[k] * q(grey[k]) * q(pale[k])) * 0.5F + q(blue[k]) * 0.5F;
      expected[k] = layered * remains + blue[k] * (1 - remains);
    }
    expectNear(at(end(), kCentre, kCentre), expected, 3);
  }
}

INSTANTIATE_TEST_SUITE_P(Units, GlesTexturePasses, ::testing::Values(1u, 2u, 8u));

// Once a unit is off, draws leave it unselected: every change of the selected unit costs the rasteriser a new
// texture state at the next draw. A unit that a draw turned on is still turned off for the next.
TEST_F(GlesPixels, DrawsOnOneUnitWithoutSelectingTheIdleOnes) {
  const Color grey{0.5F, 0.5F, 0.5F, 1}, base{1, 1, 1, 1};
  const uint32_t texture = solidTexture(grey);
  const auto gl = qlxLoadGlFunctions();
  begin();
  camera();
  layer_->SetCurrentColor(&base);
  for (const uint32_t unit : {0U, 1U}) {
    layer_->SetActiveTexture(unit, texture);
    layer_->Enable(QLXFeature::TextureUnit, unit);
  }
  auto mesh = square(-2, 2);
  ASSERT_EQ(layer_->DrawPolygons(mesh.get()), qlx::kOk);
  layer_->Disable(QLXFeature::TextureUnit, 1);
  for (int draw = 0; draw < 2; ++draw) {
    SCOPED_TRACE(draw);
    ASSERT_EQ(layer_->DrawPolygons(mesh.get()), qlx::kOk);
    GLint selected = 0, selectedArrays = 0;
    gl->GetIntegerv(GL_ACTIVE_TEXTURE, &selected);
    gl->GetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &selectedArrays);
    EXPECT_EQ(selected, GL_TEXTURE0);
    EXPECT_EQ(selectedArrays, GL_TEXTURE0);
  }
  expectNear(at(end(), kCentre, kCentre), {q(grey[0]), q(grey[1]), q(grey[2]), 1});
}

// A render texture bound for sampling turns texturing on for the selected unit, which the next draw without
// texture layers must turn off again rather than take for one that is off already.
TEST_F(GlesPixels, ADrawAfterARenderTextureIsBoundLeavesItsUnitOff) {
  uint32_t black = 0;
  layer_->GenerateTextureId(&black);
  const std::vector<uint8_t> texels{0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  QLXTextureImage image;
  image.width = image.height = 2;
  image.sourceLayout = 0;
  image.sourceFlag = 1;
  image.data = texels.data();
  ASSERT_EQ(layer_->CreateRenderTexture(black, image), qlx::kOk);
  Ref<IRLTextureObject> record;
  ASSERT_EQ(layer_->GetTextureObject(black, &record, 1), qlx::kOk);
  const Color white{1, 1, 1, 1};
  begin();
  camera();
  layer_->SetCurrentColor(&white);
  auto mesh = square(-2);
  ASSERT_EQ(layer_->DrawPolygons(mesh.get()), qlx::kOk);
  ASSERT_EQ(static_cast<GlTextureObject&>(*record).BindAsTexture(), qlx::kOk);
  ASSERT_EQ(layer_->DrawPolygons(mesh.get()), qlx::kOk);
  expectNear(at(end(), kCentre, kCentre), white);
}

// Between frames the context goes to the stage's presenter and any other user of it, which may leave texturing on
// for any unit: when the layer has the context back, it takes no unit for one that is off.
TEST_F(GlesPixels, TakesNoUnitForOffOnceTheContextComesBack) {
  const Color red{1, 0, 0, 1}, white{1, 1, 1, 1};
  const uint32_t texture = solidTexture(red);
  auto mesh = square(-2);
  begin();
  camera();
  layer_->SetCurrentColor(&white);
  ASSERT_EQ(layer_->DrawPolygons(mesh.get()), qlx::kOk);  // every unit off
  end();
  ASSERT_EQ(layer_->RestoreSharedState(), qlx::kOk);
  const auto gl = qlxLoadGlFunctions();
  gl->ActiveTexture(GL_TEXTURE1);
  gl->ClientActiveTexture(GL_TEXTURE1);
  gl->Enable(GL_TEXTURE_2D);
  gl->BindTexture(GL_TEXTURE_2D, texture);
  ASSERT_EQ(layer_->MakeCurrent(), qlx::kOk);
  begin();
  ASSERT_EQ(layer_->DrawPolygons(mesh.get()), qlx::kOk);
  expectNear(at(end(), kCentre, kCentre), white);
}

TEST_F(GlesPixels, ANarrowSpotConeLeavesNoErrorForTheNextDraw) {
  begin();
  camera();
  layer_->Enable(QLXFeature::Light, 0);
  layer_->SetLightType(0, 2);
  const float on = 1, cutoff = 5;
  ASSERT_EQ(layer_->SetLightAttribute(0, gl_enum::kSpotExponent, &on), qlx::kOk);
  ASSERT_EQ(layer_->SetLightAttribute(0, gl_enum::kSpotCutoff, &cutoff), qlx::kOk);
  EXPECT_EQ(layer_->light(0)->spotExponent, 128);
  auto mesh = square(-2);
  EXPECT_EQ(layer_->DrawPolygons(mesh.get()), qlx::kOk);
  end();
}

TEST_F(GlesPixels, DrawsParticlesBeyondWhatSixteenBitIndicesReach) {
  begin();
  camera();
  // Every particle but the last lies off to the left; the last one covers the middle.
  constexpr uint32_t kCount = 20000;
  std::vector<float> positions(kCount * 3);
  for (uint32_t i = 0; i < kCount; ++i) positions[i * 3] = -50, positions[i * 3 + 2] = -2;
  positions[(kCount - 1) * 3] = 0;
  const float size = 1;
  const float color[4] = {0, 1, 0, 1};
  QLXParticleDraw draw;
  draw.count = kCount;
  draw.positions = positions.data();
  draw.sizes = &size;
  draw.colors = color;
  layer_->SetBlendMode(0);
  ASSERT_EQ(layer_->DrawParticles(draw), qlx::kOk);
  const auto pixels = end();
  expectNear(at(pixels, kCentre, kCentre), {0, 1, 0, 1});
  expectNear(at(pixels, 1, kCentre), {0, 0, 0, 1});

  // Quads held along the line of sight show no face, and nothing is drawn.
  begin();
  const float sight[3] = {0, 0, 1};
  draw.direction = sight;
  draw.useDirection = draw.aligned = true;
  EXPECT_EQ(layer_->DrawParticles(draw), qlx::kOk);
  expectNear(at(end(), kCentre, kCentre), {0, 0, 0, 1});
}

TEST_F(GlesPixels, DrawsAMeshsEdgesAsLinesOfTheirThickness) {
  // A line through the middle of the row just above the centre, from x = -1 to 1 at depth 2.
  auto mesh = std::make_unique<QLXMeshInterleaved>();
  ASSERT_EQ(mesh->Allocate(vertex::kPositions, 2, 1), qlx::kOk);
  const float ends[6] = {-1, 0.125F, -2, 1, 0.125F, -2};
  std::memcpy(mesh->GetVertexData(), ends, sizeof ends);
  const Color yellow{1, 1, 0, 1};
  const uint16_t line[2] = {0, 1};
  for (const float thickness : {1.0F, 2.0F}) {
    SCOPED_TRACE(thickness);
    begin();
    camera();
    layer_->SetCurrentColor(&yellow);
    ASSERT_EQ(layer_->SetLineThickness(thickness), qlx::kOk);
    EXPECT_EQ(layer_->DrawMeshLines(mesh.get(), line, 1), qlx::kOk);
    EXPECT_EQ(layer_->DrawMeshLines(mesh.get(), nullptr, 1), qlx::kNullPointer);
    const auto pixels = end();
    expectNear(at(pixels, kCentre, kCentre - 1), yellow);
    expectNear(at(pixels, 1, kCentre - 1), {0, 0, 0, 1});
    int rows = 0;
    for (uint32_t y = 0; y < kSide; ++y) rows += at(pixels, kCentre, y).r > 128 ? 1 : 0;
    EXPECT_EQ(rows, static_cast<int>(thickness));
  }
}

TEST_F(GlesPixels, ReadsRenderTargetsBackTopRowFirstAndRefusesWhatItCannotRead) {
  uint32_t small = 0;
  layer_->GenerateTextureId(&small);
  // Rows as the hardware stores them, bottom first: blue below, red on top.
  const uint8_t rows[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
  QLXTextureImage image;
  image.width = image.height = 2;
  image.sourceLayout = 0;
  image.sourceFlag = 1;
  image.data = rows;
  ASSERT_EQ(layer_->CreateRenderTexture(small, image), qlx::kOk);
  ASSERT_EQ(layer_->CreateRenderTexture(small, image), qlx::kOk);  // again: uploads once more
  std::vector<uint8_t> pixels(16);
  EXPECT_EQ(layer_->ReadRenderTarget(small, pixels.data(), 15), qlx::kBufferTooSmall);
  ASSERT_EQ(layer_->ReadRenderTarget(small, pixels.data(), 16), qlx::kOk);
  EXPECT_EQ(pixels, (std::vector<uint8_t>{0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255, 255, 0, 0, 255}));
  EXPECT_EQ(layer_->ReadRenderTarget(0xFFFFFFFF, pixels.data(), 16), qlx::kOk);

  uint32_t plain = 0;
  layer_->GenerateTextureId(&plain);
  image.data = rows;
  layer_->SetTextureData(plain, image);
  EXPECT_EQ(layer_->ReadRenderTarget(plain, pixels.data(), 16), qlx::kNullPointer);

  // A target whose frame buffer is incomplete, having no pixels, reads nothing and says so.
  uint32_t empty = 0;
  layer_->GenerateTextureId(&empty);
  image.width = image.height = 0;
  image.data = nullptr;
  EXPECT_EQ(layer_->CreateRenderTexture(empty, image), qlx::kFailed);
  EXPECT_EQ(layer_->ReadRenderTarget(empty, pixels.data(), 16), qlx::kFailed);
  image.width = image.height = 2;

  // Without data a render texture starts cleared.
  uint32_t blank = 0;
  layer_->GenerateTextureId(&blank);
  image.data = nullptr;
  ASSERT_EQ(layer_->CreateRenderTexture(blank, image), qlx::kOk);
  ASSERT_EQ(layer_->ReadRenderTarget(blank, pixels.data(), 16), qlx::kOk);
  EXPECT_EQ(pixels, std::vector<uint8_t>(16, 0));
}

TEST_F(GlesPixels, AFaceOfACubeTargetDrawsNowhere) {
  uint32_t cube = 0;
  layer_->GenerateTextureId(&cube);
  QLXTextureImage image;
  image.width = image.height = kSide;
  ASSERT_EQ(layer_->CreateRenderTexture(cube, image), qlx::kOk);
  const auto gl = qlxLoadGlFunctions();
  ASSERT_TRUE(gl);
  // The window, where the stage draws, is blue before the face and must stay so.
  ASSERT_EQ(layer_->SetViewport(0, 0, kSide, kSide), qlx::kOk);
  const Color blue{0, 0, 1, 1}, red{1, 0, 0, 1}, green{0, 1, 0, 1};
  layer_->SetClearValue(kQlxColorBuffer, blue.data());
  layer_->Clear(kQlxColorBuffer | kQlxDepthBuffer);
  camera();
  // The window is read as the presenter reads it, with the context handed back, and then taken again.
  const auto readWindow = [&] {
    layer_->RestoreSharedState();
    layer_->MakeCurrent();
    std::vector<uint8_t> all(64 * 64 * 4);
    gl->ReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, all.data());
    return all;
  };
  const std::vector<uint8_t> before = readWindow();
  ASSERT_EQ(layer_->SetRenderTargetFace(cube, 2), qlx::kOk);
  // What a frame does on the way: clears, depth tests, models that write no colour and those after them.
  layer_->SetClearValue(kQlxColorBuffer, red.data());
  layer_->Clear(kQlxColorBuffer | kQlxDepthBuffer);
  layer_->Enable(QLXFeature::DepthTest, 0);
  layer_->Disable(QLXFeature::ColorWrites, 0);
  layer_->Enable(QLXFeature::ColorWrites, 0);
  layer_->Enable(QLXFeature::Transparency, 0);
  layer_->Disable(QLXFeature::Transparency, 0);
  layer_->SetCurrentColor(&green);
  auto mesh = square(-2);
  EXPECT_EQ(layer_->DrawPolygons(mesh.get()), qlx::kOk);
  GLint depthWrites = 1;
  gl->GetIntegerv(GL_DEPTH_WRITEMASK, &depthWrites);
  EXPECT_EQ(depthWrites, 0);
  EXPECT_TRUE(readWindow() == before);
  ASSERT_EQ(layer_->SetRenderTarget(0xFFFFFFFF), qlx::kOk);
  // Back on the target, drawing shows again.
  begin({1, 0, 0, 1});
  camera();
  layer_->SetCurrentColor(&green);
  layer_->DrawPolygons(mesh.get());
  const auto pixels = end();
  expectNear(at(pixels, 0, 0), {1, 0, 0, 1});
  expectNear(at(pixels, kCentre, kCentre), {0, 1, 0, 1});
}

// Each format keeps as many bits of a channel as its pixel type holds (the packing truncates), alpha too where it
// has alpha: the texture replaces the colour, and the target keeps what it gives.
TEST_F(GlesPixels, UploadsEachFormatWithTheBitsItsPixelTypeKeeps) {
  const uint8_t blue = 50, green = 100, red = 200, alpha = 96;
  const auto bits = [](uint8_t value, int n) {
    const int top = (1 << n) - 1;
    return static_cast<float>(value * top / 255) / static_cast<float>(top);
  };
  const Color bytes{red / 255.0F, green / 255.0F, blue / 255.0F, alpha / 255.0F};
  const Color opaque{bytes[0], bytes[1], bytes[2], 1};
  const Color packed5551{bits(red, 5), bits(green, 5), bits(blue, 5), 0};  // alpha below one half
  struct Case {
    const char* name;
    uint32_t format, layout;
    Color expected;
  };
  const Case cases[] = {
      {"bytes", 0, 0, bytes},
      {"three bytes stored from four", 1, 0, opaque},
      {"bytes above the packed formats", 8, 0, bytes},
      {"the layer's default", 9, 0, bytes},
      {"three bytes", 0, 1, opaque},
      {"5:6:5", 2, 0, {bits(red, 5), bits(green, 6), bits(blue, 5), 1}},
      {"5:5:5:1", 3, 0, packed5551},
      {"5:5:5:1 too", 4, 0, packed5551},
      {"5:5:5:1 of three bytes", 3, 1, {packed5551[0], packed5551[1], packed5551[2], 1}},
      {"4:4:4:4", 5, 0, {bits(red, 4), bits(green, 4), bits(blue, 4), bits(alpha, 4)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> texels;
    for (int i = 0; i < 4; ++i) {
      texels.insert(texels.end(), {blue, green, red});
      if (c.layout == 0) texels.push_back(alpha);
    }
    uint32_t id = 0;
    layer_->GenerateTextureId(&id);
    QLXTextureImage image;
    image.format = c.format;
    image.sourceLayout = c.layout;
    image.sourceFlag = 1;
    image.width = image.height = 2;
    image.data = texels.data();
    ASSERT_EQ(layer_->SetTextureData(id, image), qlx::kOk);
    drawTextured(id);
    const Rgba got = at(end(), kCentre, kCentre);
    expectNear(got, c.expected);
    EXPECT_NEAR(got.a, std::lround(c.expected[3] * 255), 2);
  }
}

// A texture of a red column and a blue one stretched over the square's eight columns, four to a texel: the
// magnification filter mixes the texels around each pixel's centre, and across the edges the unit's wrap mode says
// which texel lies beyond.
TEST_F(GlesPixels, FiltersAndWrapsAsTheTextureAndItsUnitSay) {
  const uint8_t texels[] = {0, 0, 255, 255, 255, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0, 255};
  uint32_t id = 0;
  layer_->GenerateTextureId(&id);
  QLXTextureImage image;
  image.sourceFlag = 1;
  image.width = image.height = 2;
  image.data = texels;
  ASSERT_EQ(layer_->SetTextureData(id, image), qlx::kOk);
  struct Case {
    const char* name;
    uint32_t filter;
    int32_t wrap;
    std::array<float, 4> blueAt;  // the share of blue at the square's columns 0, 3, 4 and 7
  };
  const Case cases[] = {
      {"nearest, clamped", gl_enum::kNearest, 0, {0, 0, 1, 1}},
      {"nearest, repeated", gl_enum::kNearest, 1, {0, 0, 1, 1}},
      {"linear, clamped", gl_enum::kLinear, 0, {0, 0.375F, 0.625F, 1}},
      {"linear, repeated", gl_enum::kLinear, 1, {0.375F, 0.375F, 0.625F, 0.625F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(layer_->SetTextureFilterMag(id, c.filter), qlx::kOk);
    for (uint32_t axis = 0; axis < 2; ++axis) ASSERT_EQ(layer_->SetTextureWrap(0, axis, c.wrap), qlx::kOk);
    drawTextured(id);
    const auto pixels = end();
    const uint32_t columns[] = {0, 3, 4, 7};
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(columns[i]);
      expectNear(at(pixels, 4 + columns[i], kCentre), {1 - c.blueAt[i], 0, c.blueAt[i], 1}, 3);
    }
  }
  EXPECT_EQ(layer_->SetTextureWrap(0, 0, 2), qlx::kOk);
  drawTextured(id);  // a mode the layer does not know leaves the unit as it was and still draws
  end();
}

// A 32 by 32 texture drawn on the square's 8 by 8 pixels is minified by four, into its third level: the filters
// without mipmaps sample the first level, red, and those with mipmaps the third, blue.
TEST_F(GlesPixels, MinifiesThroughTheLevelsOnlyWithAMipmapFilter) {
  uint32_t id = 0;
  layer_->GenerateTextureId(&id);
  for (uint32_t level = 0, side = 32; side >= 1; ++level, side /= 2) {
    const std::array<uint8_t, 4> colour = level == 0   ? std::array<uint8_t, 4>{0, 0, 255, 255}
                                          : level == 1 ? std::array<uint8_t, 4>{0, 255, 0, 255}
                                                       : std::array<uint8_t, 4>{255, 0, 0, 255};
    std::vector<uint8_t> texels;
    for (uint32_t i = 0; i < side * side; ++i) texels.insert(texels.end(), colour.begin(), colour.end());
    QLXTextureImage image;
    image.level = level;
    image.sourceFlag = 1;
    image.width = image.height = side;
    image.data = texels.data();
    ASSERT_EQ(layer_->SetTextureData(id, image), qlx::kOk);
  }
  const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  const std::pair<uint32_t, Color> cases[] = {
      {gl_enum::kNearest, red},
      {gl_enum::kLinear, red},
      {gl_enum::kNearestMipmapNearest, blue},
      {gl_enum::kNearestMipmapNearest + 1, blue},
      {gl_enum::kNearestMipmapNearest + 2, blue},
      {gl_enum::kLinearMipmapLinear, blue},
  };
  for (const auto& [filter, expected] : cases) {
    SCOPED_TRACE(filter);
    ASSERT_EQ(layer_->SetTextureFilterMin(id, filter), qlx::kOk);
    drawTextured(id);
    expectNear(at(end(), kCentre, kCentre), expected, 3);
  }
}

TEST_F(GlesPixels, UploadsSixteenBitTexelsInTheDefaultFormat) {
  // A B, G, R, A texel of pure red with full alpha, in 5:6:5 after `SetDefaultTextureFormat`.
  ASSERT_EQ(layer_->SetDefaultTextureFormat(2), qlx::kOk);
  const uint8_t texels[] = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
  uint32_t id = 0;
  layer_->GenerateTextureId(&id);
  QLXTextureImage image;
  image.format = 9;
  image.sourceFlag = 1;
  image.width = image.height = 2;
  image.data = texels;
  ASSERT_EQ(layer_->SetTextureData(id, image), qlx::kOk);
  drawTextured(id);
  expectNear(at(end(), kCentre, kCentre), {1, 0, 0, 1});
}

// This rasteriser samples no PVRTC data, so the layer decodes it; the data's first row is the image's top.
TEST_F(GlesPixels, DrawsCompressedTexturesThatTheHardwareCannotSample) {
  // Two by two blocks of 4 by 4 pixels, all colour A: the upper two red, the lower two green (Morton order puts
  // block (1, 0) third).
  std::vector<uint8_t> level(32);
  const uint32_t red = 0x8000 | 31 << 10, green = 0x8000 | 31 << 5;
  for (uint32_t block = 0; block < 4; ++block) {
    const uint32_t colour = block == 0 || block == 2 ? red : green;
    for (uint32_t b = 0; b < 4; ++b) level[block * 8 + 4 + b] = static_cast<uint8_t>(colour >> (8 * b));
  }
  const void* levels[] = {level.data(), nullptr};
  uint32_t id = 0;
  layer_->GenerateTextureId(&id);
  QLXTextureImage image;
  image.format = 6;
  image.width = image.height = 8;
  image.data = levels;
  ASSERT_EQ(layer_->SetTextureData(id, image), 1);
  drawTextured(id);
  const auto pixels = end();
  expectNear(at(pixels, 8, 6), {1, 0, 0, 1});
  expectNear(at(pixels, 8, 10), {0, 1, 0, 1});

  // A file whose levels all ran past its bytes leaves a list that ends at once: nothing is read beyond it, and the
  // texture samples as none.
  const void* none[] = {nullptr};
  image.data = none;
  EXPECT_EQ(layer_->SetTextureData(id, image), 1);
  // Sides that are no power of two cannot be decoded: a failure, not a texture.
  image.data = levels;
  image.width = 12;
  EXPECT_TRUE(qlxFailed(layer_->SetTextureData(id, image)));
}

}  // namespace
}  // namespace ruvi
