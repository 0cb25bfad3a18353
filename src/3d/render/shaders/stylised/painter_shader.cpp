/*
 * Shades meshes through a lookup texture instead of the layer's lighting. The setters keep the two
 * shares of the ramp both as a percentage and as a pixel count, and BuildRamp reads the counts. On
 * a draw, Render has BuildRamp fill the pixels from the shader data's material, lets ramp_ turn
 * them into a texture, and has ComputeCoordinates write the lookup positions into copies of the
 * meshes. Marking and priorities take another path, through eachMaterial, to the material set by
 * id.
 */
#include "3d/render/shaders/stylised/painter_shader.h"

#include <algorithm>
#include <memory>

#include "3d/base/material.h"
#include "3d/base/render_layer.h"
#include "3d/mesh/interleaved/mesh.h"
#include "3d/render/shaders/stylised/stylised_draw.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/lights/light.h"

namespace ruvi {

namespace {
constexpr uint32_t kNearest = 0x2600;
constexpr int32_t kClamp = 0, kReplace = 0;

using Colour = std::array<float, 3>;

Colour times(const Colour& a, const Colour& b) { return {a[0] * b[0], a[1] * b[1], a[2] * b[2]}; }
Colour clamped(const Colour& c) {
  return {std::clamp(c[0], 0.0f, 1.0f), std::clamp(c[1], 0.0f, 1.0f), std::clamp(c[2], 0.0f, 1.0f)};
}
Colour scaled(const Colour& c, float s) { return {c[0] * s, c[1] * s, c[2] * s}; }
Colour of(const QLXVector3& v) { return {v.x, v.y, v.z}; }
Colour of(const QLXColor& c) { return {c[0], c[1], c[2]}; }

// Drops the fraction of each byte, so 0.5 becomes 127. The colour must already lie within 0 to 1,
// because the cast does not saturate.
void put(std::vector<uint8_t>& ramp, uint32_t pixel, const Colour& c) {
  for (int k = 0; k < 3; ++k) ramp[pixel * 4 + k] = static_cast<uint8_t>(c[k] * 255.0f);
  ramp[pixel * 4 + 3] = 0;
}
}  // namespace

QLXRESULT CQLXShaderPainter::GetSceneGraph(QLXSceneGraph** out) {
  if (!out) return qlx::kNullPointer;
  *out = sceneGraph();
  return qlx::kOk;
}

QLXRESULT CQLXShaderPainter::SetMaterialId(uint32_t id) {
  materialId_ = id;
  return qlx::kOk;
}

QLXRESULT CQLXShaderPainter::SetColorSteps(uint32_t steps) {
  if (steps < 2) return qlx::kOutOfRange;
  const uint32_t rounded = steps < 4 ? 2 : steps < 8 ? 4 : steps < 16 ? 8 : 16;
  // This has to run while colorSteps_ still holds the old count: 1 of 2 pixels becomes 4 of 8.
  // Fractions are dropped, and the percentages stay as they were.
  for (Share* share : {&shadow_, &highlight_}) {
    share->steps = static_cast<uint32_t>(float(share->steps) / float(colorSteps_) * float(rounded));
  }
  colorSteps_ = rounded;
  return qlx::kOk;
}

QLXRESULT CQLXShaderPainter::SetShadowStrength(float strength) {
  shadowStrength_ = strength;
  return qlx::kOk;
}

QLXRESULT CQLXShaderPainter::SetHighlightStrength(float strength) {
  highlightStrength_ = strength;
  return qlx::kOk;
}

QLXRESULT CQLXShaderPainter::SetStyle(uint32_t style) {
  if (style > kBlackAndWhite) return qlx::kOutOfRange;
  style_ = style;
  return qlx::kOk;
}

// Sets one share and trims the other when the two would pass 100. With 16 steps and the other at
// 50, setting 70 cuts the other to 30, and the counts become 11 and 4, from 11.2 and 4.8. The
// range check comes first because 100 - percentage is unsigned and would wrap.
QLXRESULT CQLXShaderPainter::setShare(Share& share, Share& other, uint32_t percentage) {
  if (percentage > 100) return qlx::kOutOfRange;
  const auto stepsOf = [&](uint32_t p) { return static_cast<uint32_t>(float(p) * 0.01f * float(colorSteps_)); };
  if (100 - percentage < other.percentage) {
    other.percentage = 100 - percentage;
    other.steps = stepsOf(other.percentage);
  }
  share.steps = stepsOf(percentage);
  share.percentage = percentage;
  return qlx::kOk;
}

// Calls visit at most once, for the material with materialId_. No scene graph, an id of 0 or an
// empty palette entry counts as success, so Mark and SetPriority do not fail for want of a
// material; other palette errors are passed on.
template <class Visit>
QLXRESULT CQLXShaderPainter::eachMaterial(Visit visit) {
  if (!sceneGraph() || materialId_ == 0) return qlx::kOk;
  Ref<QLXPalette> palette;
  QLXRESULT result = sceneGraph()->GetPalette(QLXPaletteType::Materials, &palette);
  Ref<QLXMarker> material;
  if (qlxSucceeded(result)) result = palette->GetResourcePtr(materialId_, &material);
  if (result == qlx::kOutOfRange || result == qlx::kPaletteEntryEmpty) return qlx::kOk;
  if (qlxSucceeded(result) && material) result = visit(*material);
  return result;
}

QLXRESULT CQLXShaderPainter::Mark() {
  const QLXRESULT result = CQLXShader::Mark();
  if (qlxFailed(result)) return result;
  return eachMaterial([](QLXMarker& material) { return material.Mark(); });
}

QLXRESULT CQLXShaderPainter::SetPriority(uint32_t priority, bool recursive, bool promoteOnly) {
  CQLXShader::SetPriority(priority, recursive, promoteOnly);
  return eachMaterial([&](QLXMarker& material) { return material.SetPriority(priority, recursive, promoteOnly); });
}

QLXRESULT CQLXShaderPainter::BuildRamp(QLXMaterialResource& material, uint32_t lightCount, QLXLight** lights,
                                       std::vector<uint8_t>* out) const {
  QLXShadingLight light;
  QLXRESULT result = qlxChooseShadingLight(lightCount, lights, &light);
  if (qlxFailed(result)) return result;
  QLXVector3 ambient, diffuse;
  if (qlxFailed(result = material.GetAmbient(&ambient)) || qlxFailed(result = material.GetDiffuse(&diffuse))) {
    return result;
  }
  // Lights of type 0 are summed and reach the colours only through the material's ambient. Null
  // lights and lights without a resource are passed over.
  Colour surrounding{0, 0, 0};
  for (uint32_t i = 0; i < lightCount; ++i) {
    Ref<QLXLightResource> resource;
    if (!lights[i] || qlxFailed(lights[i]->GetLightResource(&resource)) || !resource) continue;
    if (resource->GetType() != 0) continue;
    const Colour c = of(resource->GetColor());
    for (int k = 0; k < 3; ++k) surrounding[k] += c[k];
  }
  // In one channel, ambient 0.5 under a sum of 0.4 gives a base of 0.2. A chosen light of 1 on
  // diffuse 0.6 adds 0.6, so the highlight is 0.8 at strength 1, and the shadow is 0.1 at strength
  // 0.5.
  const Colour base = times(of(ambient), surrounding);
  const Colour lit = times(of(light.resource->GetColor()), of(diffuse));
  const Colour highlight = clamped(scaled({base[0] + lit[0], base[1] + lit[1], base[2] + lit[2]}, highlightStrength_));
  const Colour body = clamped(base);
  const Colour shadow = clamped(scaled(body, shadowStrength_));

  std::vector<uint8_t>& ramp = *out;
  ramp.assign(size_t(colorSteps_) * 4, 0);
  // The caps keep colorSteps_ - highlightSteps from wrapping below zero.
  const uint32_t shadowSteps = std::min(shadow_.steps, colorSteps_);
  const uint32_t highlightSteps = std::min(highlight_.steps, colorSteps_);
  switch (style_) {
    case kGradient: {
      put(ramp, 0, shadow);
      for (int k = 0; k < 3; ++k) {
        // Each pixel climbs from the shadow's byte in 8-bit steps, so that the last reaches the highlight.
        const int step = static_cast<int>((highlight[k] - shadow[k]) / float(colorSteps_) * 255.0f);
        // From 0 to 1 over 4 pixels the step is 63, cut from 63.75, and the bytes are 0, 126, 189
        // and 252. Cutting toward zero keeps the sum within a byte, also when the highlight is the
        // darker end and the step is negative.
        for (uint32_t i = 1; i < colorSteps_; ++i) {
          ramp[i * 4 + k] = static_cast<uint8_t>(ramp[k] + int(i + 1) * step);
        }
      }
      break;
    }
    // The highlight is painted over the end of the body band. With 8 pixels, 4 of shadow and 2 of
    // highlight, pixels 0 to 3 are shadow, 4 and 5 body, 6 and 7 highlight.
    case kToon:
      for (uint32_t i = 0; i < colorSteps_; ++i) put(ramp, i, i < shadowSteps ? shadow : body);
      for (uint32_t i = colorSteps_ - highlightSteps; i < colorSteps_; ++i) put(ramp, i, highlight);
      break;
    case kBlackAndWhite:
      for (uint32_t i = 0; i < colorSteps_; ++i) put(ramp, i, i < shadowSteps ? Colour{0, 0, 0} : Colour{1, 1, 1});
      break;
    default: return qlx::kNotSupported;
  }
  return qlx::kOk;
}

QLXRESULT CQLXShaderPainter::ComputeCoordinates(uint32_t lightCount, QLXLight** lights, const QLXMatrix4x4& model,
                                                QLXMeshInterleaved& copy) {
  // The ramp is one row high, so the lighting alone picks the pixel. Without texture layer 0 this
  // fails, which is why Render asks for a copy with one layer.
  return qlxShadeVertices(lightCount, lights, model, copy,
                          [](QLXVertexIter& vertex, const QLXVector3&, float lighting) {
                            QLXVector2* coordinate = vertex.GetTexCoord(0);
                            if (!coordinate) return qlx::kNotInitialised;
                            *coordinate = {lighting, 0.0f};
                            return qlx::kOk;
                          });
}

QLXRESULT CQLXShaderPainter::Render(QLXRenderLayer2* layer, uint32_t lightCount, QLXLight** lights, QLXView* view) {
  QLXShaderData* data = shaderData();
  QLXRESULT result = !layer || !lights || !view ? qlx::kNullPointer : !data ? qlx::kNotInitialised : qlx::kOk;
  if (GetEnabled() && qlxSucceeded(result)) {
    uint32_t count = 0;
    const QLXMatrix4x4* const* models = nullptr;
    std::vector<uint8_t> ramp;
    // A failed count is not reported: the ramp stays empty and nothing is drawn.
    const bool counted = qlxSucceeded(data->GetDrawCount(&count));
    if (counted) result = data->GetModelMatrices(&models);
    if (counted && qlxSucceeded(result) && count != 0 && models) {
      uint32_t materialId = 0;
      data->GetMaterialId(&materialId);
      // A draw whose material is gone takes the world's default one; without any, the shader draws nothing.
      if (const Ref<QLXMaterialResource> material = qlxShadingMaterial(sceneGraph(), materialId)) {
        result = BuildRamp(*material, lightCount, lights, &ramp);
      }
    }
    uint32_t texture = 0;
    const bool textured = qlxSucceeded(result) && !ramp.empty();
    if (textured) {
      // The ramp is its own key: the texture is made again only when the ramp changes.
      result = ramp_.Get(
          layer, ramp,
          [&](uint32_t made) {
            QLXTextureImage image;
            image.width = colorSteps_;
            image.height = 1;
            image.data = ramp.data();
            image.byteCount = static_cast<uint32_t>(ramp.size());
            QLXRESULT step = layer->SetTextureData(made, image);
            // Nearest filtering does not mix pixels, so neighbouring bands keep a hard edge.
            if (qlxSucceeded(step)) step = layer->SetTextureFilterMin(made, kNearest);
            if (qlxSucceeded(step)) step = layer->SetTextureFilterMag(made, kNearest);
            return step;
          },
          &texture);
      if (qlxSucceeded(result)) result = layer->SetTextureFunc(0, kReplace);
      if (qlxSucceeded(result)) result = layer->SetActiveTexture(0, texture);
    }
    layer->Disable(QLXFeature::Lighting, 0);
    QLXMeshInterleaved** const* meshes = nullptr;
    if (textured && qlxSucceeded(result)) {
      // If the ramp repeated, a vertex at 1 would come round to the shadow end; clamping holds it
      // on the last pixel.
      layer->SetTextureWrap(0, 0, kClamp);
      layer->SetTextureWrap(0, 1, kClamp);
      result = data->GetMeshes(&meshes);
    }
    for (uint32_t draw = 0; draw < count && meshes && models && qlxSucceeded(result); ++draw) {
      QLXMeshInterleaved* mesh = meshes[draw] ? *meshes[draw] : nullptr;
      std::unique_ptr<QLXMesh> copy;
      // A missing mesh or matrix, or a failed copy, skips this draw alone, while failed
      // coordinates end the loop. Writing to a copy leaves the source mesh's own texture
      // coordinates as they are.
      if (!mesh || !models[draw] || qlxFailed(qlxCopyWithLayers(*mesh, 1, &copy))) continue;
      QLXMeshInterleaved* drawn = qlxInterleaved(copy.get());
      result = drawn ? ComputeCoordinates(lightCount, lights, *models[draw], *drawn) : qlx::kFailed;
      if (qlxFailed(result)) break;
      layer->SetModelMatrix(models[draw]);
      layer->Enable(QLXFeature::TextureUnit, 0);
      layer->DrawPolygons(drawn);
      layer->Disable(QLXFeature::TextureUnit, 0);
    }
  }
  // The chain goes on after a failure here.
  if (nextShader()) return RenderNext(layer, lightCount, lights, view);
  return result;
}

}  // namespace ruvi
