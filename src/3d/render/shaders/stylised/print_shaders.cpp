/*
 * Draws meshes as if printed, with a generated texture of ink and paper in which a column is a
 * place in the pattern and a row is a tone. The shared Render gets the texture for the material's
 * diffuse colour, binds it to two texture units, and gives the vertices of a mesh copy a pair of
 * coordinates for each unit: across from the place on the screen, down from the lighting. The
 * engraver and newsprint shaders differ in how they work out those coordinates and in how they set
 * up the second unit.
 */
#include "3d/render/shaders/stylised/print_shaders.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "3d/base/material.h"
#include "3d/base/render_layer.h"
#include "3d/mesh/interleaved/mesh.h"
#include "3d/render/shaders/stylised/stylised_draw.h"

namespace ruvi {

namespace {
constexpr uint32_t kLinear = 0x2601;
constexpr int32_t kClamp = 0, kRepeat = 1;
constexpr int32_t kReplace = 0, kModulate = 2;
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr uint32_t kHalftoneSize = 64;

// The halftone of the newsprint texture: 64 rows of 64 one-bit pixels, bit k of byte b being pixel 8b + k.
// Row 0 is empty and row 63 full; the set pixels of the rows between are scattered and grow in number.
constexpr uint8_t kHalftone[kHalftoneSize][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00},
    {0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04}, {0x00, 0x10, 0x00, 0x00, 0x01, 0x00, 0x00, 0x40},
    {0x00, 0x00, 0x20, 0x08, 0x00, 0x00, 0x00, 0x20}, {0x00, 0x02, 0x52, 0x00, 0x00, 0x01, 0x05, 0x11},
    {0x24, 0x05, 0x80, 0x00, 0x48, 0x40, 0x4A, 0x80}, {0x00, 0x00, 0x22, 0x08, 0x00, 0x00, 0x21, 0x09},
    {0x00, 0x01, 0x40, 0x04, 0x00, 0x40, 0x08, 0x92}, {0x00, 0x00, 0x00, 0x80, 0x09, 0x19, 0x04, 0x48},
    {0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04}, {0x00, 0x20, 0x88, 0x40, 0x85, 0x08, 0x08, 0x42},
    {0x00, 0x08, 0x21, 0x05, 0x02, 0x00, 0x00, 0x01}, {0x04, 0x44, 0x40, 0x80, 0x04, 0x4A, 0x41, 0xA0},
    {0x28, 0x94, 0x20, 0x25, 0x01, 0x14, 0x10, 0x08}, {0x92, 0x0A, 0x82, 0x08, 0x08, 0xA2, 0x00, 0x90},
    {0x00, 0x04, 0x80, 0x10, 0x21, 0x04, 0x10, 0x02}, {0x10, 0x48, 0x11, 0x48, 0x18, 0xC2, 0x24, 0x50},
    {0xA1, 0x44, 0x88, 0x14, 0x05, 0x20, 0x90, 0x00}, {0x58, 0x11, 0x20, 0x09, 0x28, 0x88, 0x24, 0x29},
    {0x00, 0x45, 0x9C, 0x02, 0x50, 0x23, 0x58, 0x51}, {0xA2, 0x00, 0x21, 0xA9, 0x25, 0x58, 0x84, 0x08},
    {0x15, 0x49, 0x42, 0x4A, 0x4A, 0x91, 0x49, 0x23}, {0x28, 0x14, 0x50, 0xB4, 0xA5, 0x14, 0x84, 0xD4},
    {0xD1, 0xAA, 0xA8, 0x51, 0x22, 0xAB, 0x2B, 0x21}, {0x29, 0x54, 0x15, 0xA2, 0x8B, 0x4A, 0x14, 0x48},
    {0x44, 0x29, 0x4A, 0x49, 0x64, 0x55, 0xEA, 0x56}, {0xAD, 0x9A, 0x2C, 0xAE, 0x4B, 0xA4, 0x95, 0x59},
    {0xA4, 0x05, 0x95, 0x32, 0x92, 0x39, 0x14, 0xA7}, {0x48, 0x54, 0x4A, 0x8A, 0x4D, 0xC0, 0xB9, 0x88},
    {0x9A, 0x85, 0xA5, 0x6D, 0xA0, 0x3A, 0x0A, 0x64}, {0xB5, 0x74, 0x56, 0xAB, 0xAA, 0xA5, 0x74, 0xA3},
    {0x5A, 0x1B, 0x8D, 0x66, 0xD5, 0x7A, 0x93, 0x88}, {0x8D, 0xAA, 0xCA, 0xD4, 0x1E, 0xD5, 0x69, 0x65},
    {0x36, 0x54, 0xBB, 0x23, 0x75, 0xAB, 0x56, 0x95}, {0x4B, 0x51, 0x5A, 0x5E, 0xDA, 0x55, 0xB5, 0x2E},
    {0xAC, 0x6C, 0xAD, 0x3A, 0x4D, 0xB7, 0xDF, 0x49}, {0x6B, 0xAF, 0x55, 0xE7, 0x72, 0xAD, 0x65, 0xEA},
    {0x4E, 0x39, 0xBB, 0x99, 0xEF, 0x72, 0xCB, 0x95}, {0xB7, 0x4E, 0x45, 0x65, 0x5A, 0xCD, 0x35, 0xAD},
    {0x4C, 0x75, 0xDB, 0x9B, 0xA5, 0xEA, 0x5B, 0xDA}, {0x4B, 0xFB, 0xAF, 0xF6, 0x5E, 0xB9, 0xBA, 0x75},
    {0x74, 0xD5, 0x76, 0xAE, 0xAB, 0xEE, 0x67, 0xCA}, {0xBF, 0xBE, 0xA9, 0x57, 0xEA, 0xB7, 0xDB, 0x6B},
    {0xD6, 0x7D, 0xCD, 0xAD, 0xF9, 0x6A, 0x6F, 0x9C}, {0x6F, 0x9E, 0x3B, 0x75, 0xB7, 0xBE, 0xD5, 0x47},
    {0xB7, 0x7D, 0xD5, 0xAE, 0x7A, 0xD5, 0xAB, 0xB9}, {0x56, 0xFB, 0xBA, 0xDF, 0xD7, 0x5F, 0x55, 0xFB},
    {0xB5, 0x6B, 0x6D, 0x77, 0xDB, 0xEF, 0x9E, 0xFE}, {0xDD, 0xAF, 0xDA, 0xAB, 0xF7, 0xFB, 0xEB, 0xFD},
    {0xDB, 0x5F, 0xAD, 0x76, 0xDE, 0x5D, 0xBD, 0xED}, {0xAE, 0xBD, 0x5F, 0xDF, 0xF3, 0xAF, 0xFB, 0xBE},
    {0xF5, 0xFA, 0xAF, 0xFF, 0xFD, 0xFD, 0xFD, 0xED}, {0xFF, 0x57, 0xD5, 0x5E, 0xFE, 0xFF, 0x6A, 0xD7},
    {0xFF, 0xEF, 0xFA, 0xFF, 0xFD, 0xFB, 0xD5, 0xFA}, {0xFF, 0xBB, 0xEF, 0x6E, 0xFE, 0xEF, 0xFB, 0x7F},
    {0xFF, 0xDF, 0x7D, 0xF7, 0xFF, 0xFB, 0xED, 0xF7}, {0xD6, 0xFD, 0xFF, 0xFE, 0xFF, 0xFF, 0x5B, 0xBF},
    {0x7B, 0xFF, 0xBF, 0xEF, 0xFF, 0xF7, 0xEF, 0x7F}, {0xFF, 0x5F, 0xFF, 0xDB, 0xFE, 0xFF, 0xDF, 0xB7},
    {0xFF, 0xBF, 0xFD, 0xBD, 0xFF, 0xFF, 0xEF, 0xFB}, {0xFE, 0xFB, 0xFF, 0x5F, 0xFF, 0xFF, 0xDF, 0xFD},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF7}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
};

// The square root lightens the middle tones: 0.25 becomes 0.5 and then byte 127. Negative
// components are raised to 0 before the root, and values over 1 end at 255.
uint8_t colourByte(float component) {
  return static_cast<uint8_t>(std::clamp(std::sqrt(std::max(component, 0.0f)) * 255.0f, 0.0f, 255.0f));
}
}  // namespace

QLXRESULT CQLXPrintShader::brightness(float* out) const {
  if (!out) return qlx::kNullPointer;
  *out = brightnessPercent_;
  return qlx::kOk;
}

QLXRESULT CQLXPrintShader::density(float* out) const {
  if (!out) return qlx::kNullPointer;
  *out = density_;
  return qlx::kOk;
}

QLXRESULT CQLXPrintShader::setBrightness(float brightness) {
  // The negated test also refuses NaN, which fails both comparisons. The percentage is kept beside
  // the fraction so that brightness() hands back exactly what was set; coordinates adds the
  // fraction, 0.25 for 25, to the lighting.
  if (!(brightness >= 0 && brightness <= 100)) return qlx::kOutOfRange;
  brightnessPercent_ = brightness;
  brightness_ = brightness / 100;
  return qlx::kOk;
}

QLXRESULT CQLXPrintShader::setDensity(float density) {
  // NaN is refused here too. Unlike the brightness, the density is not turned into a fraction: it
  // multiplies the screen position as given.
  if (!(density >= 0 && density <= 100)) return qlx::kOutOfRange;
  density_ = density;
  return qlx::kOk;
}

QLXRESULT CQLXPrintShader::sceneGraphOut(QLXSceneGraph** out) const {
  if (!out) return qlx::kNullPointer;
  *out = sceneGraph();
  return qlx::kOk;
}

// Asks inked about each pixel of a square texture. Ink is the opaque diffuse colour with its bytes
// in the order z, y, x; paper is black with the alpha that backgroundAlpha gives. More ink
// therefore makes a row brighter, not darker.
std::vector<uint8_t> CQLXPrintShader::TexturePixels(const QLXVector3& diffuse) const {
  const uint8_t ink[4] = {colourByte(diffuse.z), colourByte(diffuse.y), colourByte(diffuse.x), 255};
  const uint8_t paper[4] = {0, 0, 0, backgroundAlpha()};
  std::vector<uint8_t> pixels(size_t(textureSize_) * textureSize_ * 4);
  for (uint32_t y = 0; y < textureSize_; ++y) {
    for (uint32_t x = 0; x < textureSize_; ++x) {
      std::copy_n(inked(x, y) ? ink : paper, 4, &pixels[(size_t(y) * textureSize_ + x) * 4]);
    }
  }
  return pixels;
}

QLXRESULT CQLXPrintShader::makeTexture(QLXRenderLayer2* layer, QLXMaterialResource& material, uint32_t* id) {
  QLXVector3 diffuse;
  if (const QLXRESULT result = material.GetDiffuse(&diffuse); qlxFailed(result)) return result;
  // The pixels follow from the diffuse colour alone.
  uint8_t key[sizeof diffuse];
  // If TexturePixels comes to depend on a setting that can change, that setting has to join the
  // key, or the old texture would stay in use.
  std::memcpy(key, &diffuse, sizeof diffuse);
  return texture_.Get(
      layer, key,
      [&](uint32_t made) {
        const std::vector<uint8_t> pixels = TexturePixels(diffuse);
        QLXTextureImage image;
        image.sourceFlag = 1;
        image.width = image.height = textureSize_;
        image.data = pixels.data();
        image.byteCount = static_cast<uint32_t>(pixels.size());
        QLXRESULT result = layer->SetTextureData(made, image);
        if (qlxSucceeded(result)) result = layer->SetTextureFilterMin(made, kLinear);
        if (qlxSucceeded(result)) result = layer->SetTextureFilterMag(made, kLinear);
        return result;
      },
      id);
}

// Puts the same texture on both units: unit 0 replaces the colour, and unit 1 works on the outcome
// as setSecondUnit decides. The first failure stops the remaining steps.
QLXRESULT CQLXPrintShader::bindUnits(QLXRenderLayer2* layer, uint32_t texture) {
  QLXRESULT result = layer->SetActiveTexture(0, texture);
  if (qlxSucceeded(result)) result = layer->SetActiveTexture(1, texture);
  if (qlxSucceeded(result)) result = layer->Enable(QLXFeature::TextureUnit, 0);
  if (qlxSucceeded(result)) result = layer->Enable(QLXFeature::TextureUnit, 1);
  if (qlxSucceeded(result)) result = layer->SetTextureFunc(0, kReplace);
  if (qlxSucceeded(result)) result = setSecondUnit(layer);
  for (uint32_t unit = 0; unit < 2 && qlxSucceeded(result); ++unit) {
    // Across, the coordinate grows with screen position and density, so the pattern has to repeat.
    // Down, it is a tone, and repeating would bring the last row round to the first.
    result = layer->SetTextureWrap(unit, 0, kRepeat);
    if (qlxSucceeded(result)) result = layer->SetTextureWrap(unit, 1, kClamp);
  }
  return result;
}

// The pattern is placed by the projected point, so it follows the screen and not the surface. Both
// texture layers must exist, which is why Render asks for a copy with two.
QLXRESULT CQLXPrintShader::ComputeCoordinates(QLXRenderLayer2* layer, uint32_t lightCount, QLXLight** lights,
                                              const QLXMatrix4x4& model, QLXMeshInterleaved& copy) {
  return qlxShadeVertices(lightCount, lights, model, copy,
                          [&](QLXVertexIter& vertex, const QLXVector3& position, float lighting) {
                            QLXVector2* first = vertex.GetTexCoord(0);
                            QLXVector2* second = vertex.GetTexCoord(1);
                            if (!first || !second) return qlx::kNotInitialised;
                            std::array<float, 2> screen{};
                            if (const QLXRESULT result = layer->ProjectPoint(&position, &screen); qlxFailed(result))
                              return result;
                            float uv[2][2];
                            coordinates(lighting, screen[0], screen[1], uv);
                            *first = {uv[0][0], uv[0][1]};
                            *second = {uv[1][0], uv[1][1]};
                            return qlx::kOk;
                          });
}

QLXRESULT CQLXPrintShader::Render(QLXRenderLayer2* layer, uint32_t lightCount, QLXLight** lights, QLXView* view) {
  QLXShaderData* data = shaderData();
  // The arguments are checked before the enabled test, so even a disabled shader reports a null
  // one instead of passing it on.
  QLXRESULT checked = !layer || !lights || !view ? qlx::kNullPointer : !data ? qlx::kNotInitialised : qlx::kOk;
  if (!GetEnabled()) return qlxFailed(checked) ? checked : RenderNext(layer, lightCount, lights, view);
  if (qlxFailed(checked)) return checked;

  uint32_t count = 0;
  const QLXMatrix4x4* const* models = nullptr;
  QLXMeshInterleaved** const* meshes = nullptr;
  QLXRESULT result = data->GetDrawCount(&count);
  if (qlxSucceeded(result)) result = data->GetModelMatrices(&models);
  uint32_t texture = 0;
  if (qlxSucceeded(result) && count != 0 && models) {
    uint32_t materialId = 0;
    data->GetMaterialId(&materialId);
    // A draw whose material is gone takes the world's default one, as the standard shader does.
    const Ref<QLXMaterialResource> material = qlxShadingMaterial(sceneGraph(), materialId);
    // Having no material is a failure, and it keeps the next shader from running. With no draws or
    // no matrices this step is skipped and the chain goes on.
    result = material ? makeTexture(layer, *material, &texture) : qlx::kNotFound;
  }
  layer->Disable(QLXFeature::Lighting, 0);
  if (qlxSucceeded(result)) result = data->GetMeshes(&meshes);
  for (uint32_t draw = 0; draw < count && qlxSucceeded(result) && meshes && models; ++draw) {
    QLXMeshInterleaved* mesh = meshes[draw] ? *meshes[draw] : nullptr;
    if (!mesh || !models[draw]) continue;
    std::unique_ptr<QLXMesh> copy;
    // A mesh that cannot be copied draws nothing; the other draws go on.
    if (qlxFailed(qlxCopyWithLayers(*mesh, 2, &copy))) continue;
    QLXMeshInterleaved* drawn = qlxInterleaved(copy.get());
    if (qlxFailed(result = bindUnits(layer, texture))) break;
    layer->SetModelMatrix(models[draw]);
    result = drawn ? ComputeCoordinates(layer, lightCount, lights, *models[draw], *drawn) : qlx::kFailed;
    if (qlxSucceeded(result)) layer->DrawPolygons(drawn);
    // Both units are switched off even when the coordinates failed, so later drawing does not pick
    // up the pattern.
    layer->Disable(QLXFeature::TextureUnit, 0);
    layer->Disable(QLXFeature::TextureUnit, 1);
  }
  if (qlxFailed(result)) return result;
  return RenderNext(layer, lightCount, lights, view);
}

// Works back from the sine, so the answer lies between -90 and 90 degrees: after a rotation of 120
// it is about 60, while GetFullRotation gives 120.
QLXRESULT CQLXShaderEngraver::GetRotation(float* out) {
  if (!out) return qlx::kNullPointer;
  *out = std::asin(rotationSine_) / kRadiansPerDegree;
  return qlx::kOk;
}

QLXRESULT CQLXShaderEngraver::GetFullRotation(float* out) {
  if (!out) return qlx::kNullPointer;
  *out = rotationDegrees_;
  return qlx::kOk;
}

// Keeps the angle in two forms that must be set together: degrees from -180 to 180 for reading
// back, where 270 becomes -90, and the sine and cosine, which coordinates would otherwise have to
// compute for each vertex.
QLXRESULT CQLXShaderEngraver::SetRotation(float degrees) {
  const float radians = degrees * kRadiansPerDegree;
  // The remainder is exact, so that the angle read back and set again is the same angle.
  rotationDegrees_ = std::remainder(degrees, 360.0f);
  rotationSine_ = std::sin(radians);
  rotationCosine_ = std::cos(radians);
  return qlx::kOk;
}

QLXRESULT CQLXShaderEngraver::setSecondUnit(QLXRenderLayer2* layer) {
  QLXRESULT result = layer->SetTextureBlendSource(1, 1);
  if (qlxSucceeded(result)) result = layer->SetTextureBlendConstant(1, 0.5f);
  if (qlxSucceeded(result)) result = layer->SetTextureFunc(1, kModulate);
  return result;
}

void CQLXShaderEngraver::coordinates(float lighting, float sx, float sy, float uv[2][2]) const {
  const float v = lighting + brightness_;
  // The two units read rows on either side of v, up to 0.1 away: v = 0.5 gives 0.4 and 0.6. Near
  // an end the spread shrinks, so 0.95 gives 0.9 and 1. Above 1 it turns negative, and both rows
  // end at 1.
  const float spread = std::min({0.1f, 1 - v, v});
  // Turns the screen point by the rotation. The directions a + b and a - b are at right angles, so
  // the two units' patterns cross. Unrotated, with density 2, the point (0.3, 0.1) gives 0.8 and
  // 0.4.
  const float a = sx * rotationCosine_ - sy * rotationSine_;
  const float b = sx * rotationSine_ + sy * rotationCosine_;
  uv[0][0] = density_ * (a + b);
  uv[0][1] = std::min(1.0f, v - spread);
  uv[1][0] = density_ * (a - b);
  uv[1][1] = std::min(1.0f, v + spread);
}

// Pixels beyond the halftone count as paper, and the same test keeps the lookup inside the table.
// Pixel x = 10 is bit 2 of byte 1; the shift binds before the & 1.
bool CQLXShaderNewsprint::inked(uint32_t x, uint32_t y) const {
  return x < kHalftoneSize && y < kHalftoneSize && (kHalftone[y][x / 8] >> (x % 8) & 1);
}

QLXRESULT CQLXShaderNewsprint::setSecondUnit(QLXRenderLayer2* layer) { return layer->SetTextureFunc(1, kModulate); }

void CQLXShaderNewsprint::coordinates(float lighting, float sx, float sy, float uv[2][2]) const {
  // Both units read the same row here, with no spread. Lighting 0.7 with brightness 0.5 is cut to
  // 1, the far end of the tones.
  const float v = std::min(1.0f, lighting + brightness_);
  // Sum and difference cross at right angles as in the engraver, but there is no rotation, so the
  // pattern keeps to the screen's diagonals.
  uv[0][0] = density_ * (sx + sy);
  uv[0][1] = v;
  uv[1][0] = density_ * (sx - sy);
  uv[1][1] = v;
}

}  // namespace ruvi
