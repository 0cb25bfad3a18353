/*
 * Draws a surface with a normal map, one pass a light, and derives that map from a height texture
 * when parallax is wanted. BeginTechnique checks whether the map in layer 6 has to be built from
 * the height texture in layer 0 and calls BuildNormalMap, which stores the result in the scene's
 * texture palette and points the shader at it. BeginPass then binds the layers and uploads
 * material, light and blend constants, and RenderPass adds what depends on the model being drawn.
 * EndPass switches the layer to additive drawing after the first pass, and EndTechnique restores
 * the modes saved at the start.
 */
#include "3d/render/effects/normal_map_effect.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "3d/base/material.h"
#include "3d/base/sg_matrix.h"
#include "3d/render/shaders/lit_texture_shader.h"
#include "3d/render/textures/compressed_source.h"
#include "3d/render/textures/texture_manager.h"
#include "3d/render/textures/texture_object.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/palette/palette.h"
#include "3d/scene/views/view.h"

namespace ruvi {
namespace {

QLXSharedPrograms& normalMapPrograms() {
  static QLXSharedPrograms programs(QLXBuiltinProgram::NormalMapVertex, QLXBuiltinProgram::NormalMapFragment);
  return programs;
}

constexpr uint32_t kNormalMapLayer = 6;
constexpr uint32_t kUnits = 8;
constexpr uint32_t kTransformedLayers = 6;
constexpr uint32_t kNormalMapSourceKind = 5;
constexpr uint32_t kBlendSourceConstant = 1;
// Part of the palette key: the map made from a height texture called wall is found again as
// nomalMap_wall, so changing the prefix would orphan entries already in a palette.
constexpr std::string_view kNormalMapPrefix = "nomalMap_";

// Indexed by name index, which BeginPass usually takes from the texture unit, and parallel to
// kBlendFactors: both tables must keep the same order.
const char* const kSamplers[] = {"normalMap", "tex1", "tex2", "tex3", "tex4", "tex5", "tex6", "tex7", "tex8"};
const char* const kBlendFactors[] = {"normalMapBlendFactors", "tex1BlendFactors", "tex2BlendFactors",
                                     "tex3BlendFactors",      "tex4BlendFactors", "tex5BlendFactors",
                                     "tex6BlendFactors",      "tex7BlendFactors", "tex8BlendFactors"};

// Zero marks a format that can't be converted; it makes qlxNormalMapPixels return nothing and
// BuildNormalMap skip the conversion.
uint32_t bytesOfFormat(uint32_t format) {
  if (format == 3 || format == 6) return 3;
  if (format == 4 || format == 5) return 4;
  return 0;
}

// Null stands for a missing palette, an unknown id and a resource that is not a texture alike.
Ref<QLXTextureObject> textureAt(QLXPalette* textures, uint32_t id) {
  Ref<QLXUnknown> found;
  if (!textures || qlxFailed(textures->GetResourcePtr(id, &found))) return nullptr;
  return qlxQuery<QLXTextureObject>(found);
}

// A point of the world in the space of the model being drawn.
std::array<float, 3> inModelSpace(QLXRenderLayer2* layer, const float* world) {
  // A null point gives the model's origin. A model matrix that can't be inverted, such as one with
  // a zero scale, leaves the point in world coordinates. For example, with a model moved by 10
  // along x, the world point (12, 0, 0) becomes (2, 0, 0).
  if (!world) return {};
  QLXMatrix4x4 model, inverse;
  layer->GetMatrix(QLXMatrixKind::Model, &model);
  if (qlxFailed(inverse.Invert3x4(model))) return {world[0], world[1], world[2]};
  const QLXVector3 local = inverse.transformPoint({world[0], world[1], world[2]});
  return {local.x, local.y, local.z};
}

std::array<float, 4> colour4(const QLXVector3& c) { return {c.x, c.y, c.z, 1.0f}; }

}  // namespace

// Turns heights into normals of the same size and pixel format. Only the first byte of each source
// pixel counts as its height. The caller must make sure that the buffer holds width * height
// pixels, because the length isn't passed in.
std::vector<uint8_t> qlxNormalMapPixels(const uint8_t* heights, uint32_t width, uint32_t height, uint32_t format) {
  const uint32_t bytes = bytesOfFormat(format);
  if (bytes == 0 || !heights) return {};
  const size_t stride = size_t(width) * bytes;
  std::vector<uint8_t> out(stride * height);
  const auto at = [&](uint32_t x, uint32_t y) { return heights[y * stride + size_t(x) * bytes] / 255.0f; };
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const float e = at(x, y);
      // The slope is taken towards the right and the upper neighbour. Outside the image the height
      // counts as 0, so the last column and the first row show a step wherever their own height
      // isn't 0.
      const float f = x + 1 < width ? at(x + 1, y) : 0.0f;
      const float g = y > 0 ? at(x, y - 1) : 0.0f;
      const float d = 2.0f * std::sqrt((e - f) * (e - f) + (e - g) * (e - g) + 1.0f);
      uint8_t* pixel = &out[y * stride + size_t(x) * bytes];
      // The slopes lie between -1 and 1 and d is at least twice each of them and at least 2, so
      // every sum stays within 0 to 1 and the bytes can't overflow. Equal heights give d = 2 and
      // the bytes 255, 127, 127. With e = 1, f = 0 and g = 1, d is about 2.83 and the bytes are
      // 217, 217, 127.
      pixel[0] = static_cast<uint8_t>(static_cast<int>((1.0f / d + 0.5f) * 255.0f));
      pixel[1] = static_cast<uint8_t>(static_cast<int>(((e - f) / d + 0.5f) * 255.0f));
      pixel[2] = static_cast<uint8_t>(static_cast<int>(((e - g) / d + 0.5f) * 255.0f));
      if (bytes == 4) pixel[3] = 255;
    }
  }
  return out;
}

CQLXNormalMapEffect::CQLXNormalMapEffect() : CQLXProgramEffect(normalMapPrograms()) {}

// Brings the property into 0 to 1 and writes a corrected value back, so later readers see the same
// number: a stored 1.5 is returned as 1 and replaced by 1. An unset property reads as 0 and stays
// unset, which matters because BeginTechnique takes its mere presence as the request for a normal
// map.
float CQLXNormalMapEffect::parallaxHeight() {
  if (!hasProperty("parallaxHeight")) return 0.0f;
  const float held = floatProperty("parallaxHeight", 0.0f);
  const float clamped = std::clamp(held, 0.0f, 1.0f);
  if (clamped != held) SetProperty("parallaxHeight", 0, 2, &clamped);
  return clamped;
}

QLXRESULT CQLXNormalMapEffect::BeginTechnique(const QLXTechniqueContext& context) {
  qlxOnePassALight(context.technique, qlxCountDirectedLights(context.lightCount, context.lights));
  context.layer->Enable(QLXFeature::DepthTest, 0);
  // The modes are saved before the early return below, so that EndTechnique has valid values to
  // restore even for a shader without layers or scene graph.
  context.layer->GetDepthMode(&keptDepth_);
  context.layer->GetBlendFunction(&keptSource_, &keptDestination_);
  QLXShaderLitTexture* shader = qlxLayeredShader(context.shader);
  QLXSceneGraph* graph = nullptr;
  if (!shader || qlxFailed(shader->GetSceneGraph(&graph)) || !graph) return qlx::kOk;
  Ref<QLXPalette> textures;
  graph->GetPalette(QLXPaletteType::Textures, &textures);
  uint32_t heightId = 0, normalId = 0;
  shader->GetTexture(0, &heightId);
  shader->GetTexture(kNormalMapLayer, &normalId);
  const Ref<QLXTextureObject> heights = textureAt(textures.get(), heightId);
  // A build is due when the height image has changed or layer 6 has no texture yet. Its result is
  // ignored, so a failed build doesn't stop the draw, and while layer 6 is still empty the next
  // technique tries again.
  const bool needed = heights && (heights->IsImageChanged(context.layer) == 1 || normalId == 0);
  if (needed && hasProperty("parallaxHeight")) {
    uint32_t built = 0;
    BuildNormalMap(*shader, &built);
  }
  return qlx::kOk;
}

QLXRESULT CQLXNormalMapEffect::EndTechnique(const QLXTechniqueContext& context) {
  context.layer->Disable(QLXFeature::Transparency, 0);
  context.layer->Disable(QLXFeature::ProgramBlendingSuppressed, 0);
  context.layer->SetBlendFunction(keptSource_, keptDestination_);
  context.layer->SetDepthMode(keptDepth_);
  return qlx::kOk;
}

// Works on the texture in layer 0 of the shader and writes the id only on success. The shader is
// changed last, so an early failure leaves its layers and flags as they were, though a palette
// entry may already have been added.
QLXRESULT CQLXNormalMapEffect::BuildNormalMap(QLXShaderLitTexture& shader, uint32_t* id) {
  if (!id) return qlx::kNullPointer;
  QLXSceneGraph* graph = nullptr;
  if (qlxFailed(shader.GetSceneGraph(&graph)) || !graph) return qlx::kNotInitialised;
  Ref<QLXPalette> textures;
  if (const QLXRESULT result = graph->GetPalette(QLXPaletteType::Textures, &textures); qlxFailed(result)) {
    return result;
  }
  uint32_t heightId = 0;
  shader.GetTexture(0, &heightId);
  const Ref<QLXTextureObject> heights = textureAt(textures.get(), heightId);
  if (!heights) return qlx::kNotFound;
  std::string heightName;
  textures->GetName(heightId, &heightName);
  Ref<QLXTextureChild> child;
  heights->GetImageSource(0, &child);
  // The pixels can be read only through this kind of source; a height texture fed by another kind
  // is refused.
  const auto source = qlxQuery<QLXCompressedTextureSource>(child);
  if (!source) return qlx::kNotSupported;
  QLXImageDescription description;
  std::vector<uint8_t> pixels;
  if (const QLXRESULT result = source->GetImageData(&description, &pixels); qlxFailed(result)) return result;
  // Widened to 64 bits before multiplying, because 65536 by 65536 pixels would wrap to 0 in 32
  // bits. A 4 by 2 image of format 3 needs 24 bytes; with a shorter buffer the conversion is
  // skipped, as it would read past the end.
  const uint64_t needed = uint64_t(description.width) * description.height * bytesOfFormat(description.format);
  std::vector<uint8_t> normals;
  if (needed > 0 && pixels.size() >= needed) {
    normals = qlxNormalMapPixels(pixels.data(), description.width, description.height, description.format);
  }

  // The normal map keeps its palette entry across builds.
  const std::string name = std::string(kNormalMapPrefix) + heightName;
  const Ref<QLXTextureManager> manager = CQLXTextureManager::Get();
  uint32_t normalId = 0;
  Ref<QLXTextureObject> normal;
  if (qlxSucceeded(textures->Find(name, &normalId))) normal = textureAt(textures.get(), normalId);
  if (!normal) {
    if (const QLXRESULT result = manager->CreateTexture(&normal); qlxFailed(result)) return result;
    // The name may exist without a usable texture. Then the old id is kept and only its resource
    // is replaced, so shaders that hold the id pick up the new texture; a new entry is added only
    // when the name is unknown.
    if (qlxFailed(textures->Find(name, &normalId))) {
      if (const QLXRESULT result = textures->Add(name, &normalId); qlxFailed(result)) return result;
    }
    normal->SetSceneGraph(graph);
    textures->SetResourcePtr(normalId, normal.get());
  }
  Ref<QLXTextureChild> existing;
  normal->GetImageSource(0, &existing);
  Ref<QLXCompressedTextureSource> target = qlxQuery<QLXCompressedTextureSource>(existing);
  // A rebuild reuses the source made by an earlier build and creates one only when the texture has
  // none of this type.
  if (!target) {
    Ref<QLXTextureSource> made;
    if (const QLXRESULT result = manager->CreateImageSourceOfKind(normal.get(), kNormalMapSourceKind, &made);
        qlxFailed(result)) {
      return result;
    }
    target = qlxQuery<QLXCompressedTextureSource>(made);
    if (!target) return qlx::kNotSupported;
    target->SetSceneGraph(graph);
  }
  // The attributes are passed as a size and a pointer, so each variable's type must match the size
  // given: 1 byte for the flags and the kind, 4 for the dimensions.
  const bool no = false, yes = true;
  const uint32_t width = description.width, height = description.height;
  const uint8_t kind = 3;
  normal->SetAttribute(texture_key::kAnimated, 1, &no);
  normal->SetAttribute(texture_key::kWidth, 4, &width);
  normal->SetAttribute(texture_key::kHeight, 4, &height);
  normal->SetAttribute(texture_key::kSource, 1, &kind);
  normal->SetAttribute(texture_key::kKeepDecompressed, 1, &yes);
  Ref<QLXCoreServices> services;
  graph->GetCoreServices(&services);
  if (const auto decoder = qlxQuery<QLXDecoder>(target); decoder && services) {
    decoder->InitializeDecoder(services.get());
  }
  QLXImageDescription stored;
  stored.name = name;
  stored.width = width;
  stored.height = height;
  stored.byteCount = static_cast<uint32_t>(normals.size());
  // The height map's format is reused because the converted pixels keep its number of bytes per
  // pixel.
  stored.format = description.format;
  stored.quality = 100;
  if (const QLXRESULT result = target->SetImageData(&stored, normals.data()); qlxFailed(result)) return result;
  target->SetAttribute(source_key::kOriginalWidth, 4, &width);
  target->SetAttribute(source_key::kOriginalHeight, 4, &height);
  shader.SetTexture(kNormalMapLayer, normalId);
  // BeginPass binds only layers whose flag is set, so the new map needs the flag as well as the
  // texture id.
  shader.SetFlags(shader.GetFlags() | lit_flag::layer(kNormalMapLayer));
  *id = normalId;
  return qlx::kOk;
}

QLXRESULT CQLXNormalMapEffect::BeginPass(const QLXPassContext& context) {
  QLXPassLight light;
  if (!qlxPassLight(context.passIndex, context.lightCount, context.lights, context.shader, &light)) return qlx::kOk;
  QLXShaderLitTexture* shader = qlxLayeredShader(context.shader);
  if (!shader) return qlx::kOk;
  QLXProgramConstants constants(context.layer);
  qlxSetFogConstant(constants, context.view);
  qlxSetLayerTransforms(constants, shader, kTransformedLayers);
  const float parallax = parallaxHeight();
  constants.scalar(kQlxPixelStage, "parallaxHeight", parallax);
  qlxSetLightConstants(constants, light);

  QLXSceneGraph* graph = nullptr;
  shader->GetSceneGraph(&graph);
  Ref<QLXPalette> textures;
  if (graph) graph->GetPalette(QLXPaletteType::Textures, &textures);
  // Decided from the clamped value, so a negative property counts as parallax off.
  const bool parallaxOn = parallax > 0.0f;
  for (uint32_t unit = 0; unit < kUnits; ++unit) {
    // With parallax on the height map is read as layer 6's name and the normal map as layer 0's.
    uint32_t nameIndex = unit;
    if (parallaxOn && unit == 0) nameIndex = kNormalMapLayer;
    if (parallaxOn && unit == kNormalMapLayer) nameIndex = 0;
    std::array<float, 4> factors{};
    if (shader->GetFlags() & lit_flag::layer(unit)) {
      uint32_t id = 0;
      shader->GetTexture(unit, &id);
      if (const Ref<QLXTextureObject> texture = textureAt(textures.get(), id)) texture->Bind(context.layer, unit);
      context.layer->SetTextureWrap(unit, 0, 1);
      context.layer->SetTextureWrap(unit, 1, 1);
      constants.sampler(kQlxPixelStage, kSamplers[nameIndex], static_cast<int32_t>(unit));
      uint32_t mode = 0, blendSource = 0;
      float constant = 0;
      // The blend settings are looked up by name index, not by unit, so they stay with the sampler
      // they belong to when layers 0 and 6 trade names.
      shader->GetBlendFunction(nameIndex, &mode);
      shader->GetBlendSource(nameIndex, &blendSource);
      shader->GetBlendConstant(nameIndex, &constant);
      // Encodes the blend mode as a weight in one component, so the program needs no branch on a
      // mode number. Mode 1 gives {0, 1, 0, 0}, and mode 3 with a constant of 0.25 gives {0, 0,
      // 0.25, 0}. Mode 3 with another source leaves all weights at 0.
      if (mode == 2) factors[0] = 1;
      if (mode == 1) factors[1] = 1;
      if (mode == 0) factors[2] = 1;
      if (mode == 3 && blendSource == kBlendSourceConstant) factors[2] = constant;
      constants.vector4(kQlxPixelStage, kBlendFactors[nameIndex], factors);
    } else {
      context.layer->SetActiveTexture(unit, 0);
      constants.sampler(kQlxPixelStage, kSamplers[unit], static_cast<int32_t>(unit));
      // Zero weights are sent even for a layer that is off, so those of an earlier draw don't
      // linger in the program.
      constants.vector4(kQlxPixelStage, kBlendFactors[unit], factors);
    }
  }

  // White is the neutral default. The material's diffuse colour replaces it only when layer 1 is
  // on and the shader asks for diffuse with texture, its specular colour only when layer 2 is on.
  // Both are uploaded even without a material.
  std::array<float, 4> diffuse{1, 1, 1, 1}, specular{1, 1, 1, 1};
  if (const Ref<QLXMaterialResource> material = qlxShaderMaterial(context.shader)) {
    QLXVector3 colour;
    uint32_t id = 0;
    const bool layer1 = (shader->GetFlags() & lit_flag::layer(1)) && qlxSucceeded(shader->GetTexture(1, &id));
    if (layer1 && (shader->GetFlags() & lit_flag::kDiffuseWithTexture) && qlxSucceeded(material->GetDiffuse(&colour))) {
      diffuse = colour4(colour);
    }
    const bool layer2 = (shader->GetFlags() & lit_flag::layer(2)) && qlxSucceeded(shader->GetTexture(2, &id));
    if (layer2 && qlxSucceeded(material->GetSpecular(&colour))) specular = colour4(colour);
    QLXVector3 ambient, emission;
    material->GetAmbient(&ambient);
    material->GetEmission(&emission);
    float shininess = 1.0f;
    material->GetShininess(&shininess);
    // The passes are summed, so ambient light goes into the first alone; with three lights it
    // would otherwise count three times.
    constants.vector4(kQlxPixelStage, "materialAmbient",
                      context.passIndex == 0 ? colour4(ambient) : std::array<float, 4>{});
    constants.vector4(kQlxPixelStage, "materialEmissive", colour4(emission));
    constants.scalar(kQlxPixelStage, "materialShininess", shininess);
    // Alpha blending applies to the first pass only, since EndPass then sets additive blending for
    // the rest.
    if (context.passIndex == 0 && context.shader->IsTransparent()) {
      context.layer->Enable(QLXFeature::Transparency, 0);
      context.layer->SetBlendFunction(kGlSourceAlpha, kGlOneMinusSourceAlpha);
    }
  }
  constants.vector4(kQlxPixelStage, "materialDiffuse", diffuse);
  constants.vector4(kQlxPixelStage, "materialSpecular", specular);
  return qlx::kOk;
}

QLXRESULT CQLXNormalMapEffect::RenderPass(const QLXPassContext& context) {
  QLXPassLight light;
  if (!qlxPassLight(context.passIndex, context.lightCount, context.lights, context.shader, &light)) return qlx::kOk;
  QLXProgramConstants constants(context.layer);
  constants.matrix(kQlxVertexStage, "mWorldViewProj", qlxWorldViewProjection(context.layer));
  // The conversion uses the layer's current model matrix, so it belongs here, with the draw, and
  // not in code that runs once for several models.
  constants.vector3(kQlxVertexStage, "lightPosition", inModelSpace(context.layer, light.light->GetWorldPositionPtr()));
  if (light.kind == 1 || light.kind == 3) {
    QLXSGMatrix world;
    light.light->GetWorldMatrix(&world);
    const QLXSGVector& z = world.column(2);
    constants.vector3(kQlxVertexStage, "directionalLightDir", {z.x, z.y, z.z});
  }
  if (context.view) {
    constants.vector3(kQlxVertexStage, "eyePosition", inModelSpace(context.layer, context.view->GetWorldPositionPtr()));
  }
  return qlx::kOk;
}

QLXRESULT CQLXNormalMapEffect::EndPass(const QLXPassContext& context) {
  // Later passes keep the state set after the first. It is set even when there is just one light,
  // so EndTechnique must always follow to switch both features off and restore the modes.
  if (context.passIndex != 0) return qlx::kOk;
  context.layer->SetBlendFunction(kGlOne, kGlOne);
  context.layer->SetDepthMode(kGlEqual);
  context.layer->Enable(QLXFeature::Transparency, 0);
  context.layer->Enable(QLXFeature::ProgramBlendingSuppressed, 0);
  return qlx::kOk;
}

}  // namespace ruvi
