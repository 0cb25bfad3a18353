/*
 * Gives the lit effects the data that their programs need for each pass. An effect sizes its
 * technique from the number of usable lights with qlxOnePassALight, then asks qlxPassLight for the
 * light of each pass and sends it with qlxSetLightConstants. Counting and picking use the same
 * test of light kinds, which keeps pass numbers and lights in step. Constants go through
 * QLXProgramConstants to the program set that was current when it was built. QLXSharedPrograms
 * separately keeps one program pair for all instances of an effect class.
 */
#include "3d/render/effects/effect_constants.h"

#include <cmath>
#include <iterator>

#include "3d/base/material.h"
#include "3d/render/shaders/lit_texture_shader.h"
#include "3d/render/shaders/programmable_shader.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/palette/palette.h"
#include "3d/scene/views/view.h"

namespace ruvi {
namespace {

constexpr uint8_t kLightOn = 0x1;

}  // namespace

// The set id is read once, here, so the pass's program set must be current before this object is
// built; a later change of set is not followed. A null layer leaves the id at 0, and the setters
// may then not be called.
QLXProgramConstants::QLXProgramConstants(QLXRenderLayer2* layer) : layer_(layer) {
  if (layer_) layer_->GetShaderProgramSet(&set_);
}

QLXRESULT QLXProgramConstants::matrix(uint32_t stage, const char* name, const QLXMatrix4x4& value) {
  return layer_->SetShaderProgramConstant(set_, stage, name, constanttype::kMatrix, 1, value.m.data());
}

QLXRESULT QLXProgramConstants::matrix(uint32_t stage, const char* name, const float* sixteen) {
  return layer_->SetShaderProgramConstant(set_, stage, name, constanttype::kMatrix, 1, sixteen);
}

QLXRESULT QLXProgramConstants::scalar(uint32_t stage, const char* name, float value) {
  return layer_->SetShaderProgramConstant(set_, stage, name, constanttype::kFloat, 1, &value);
}

QLXRESULT QLXProgramConstants::vector2(uint32_t stage, const char* name, std::array<float, 2> value) {
  return layer_->SetShaderProgramConstant(set_, stage, name, constanttype::kFloat2, 1, value.data());
}

QLXRESULT QLXProgramConstants::vector3(uint32_t stage, const char* name, std::array<float, 3> value) {
  return layer_->SetShaderProgramConstant(set_, stage, name, constanttype::kFloat3, 1, value.data());
}

QLXRESULT QLXProgramConstants::vector4(uint32_t stage, const char* name, std::array<float, 4> value) {
  return layer_->SetShaderProgramConstant(set_, stage, name, constanttype::kFloat4, 1, value.data());
}

QLXRESULT QLXProgramConstants::sampler(uint32_t stage, const char* name, int32_t unit) {
  return layer_->SetShaderProgramConstant(set_, stage, name, constanttype::kSampler, 1, &unit);
}

// Reads the matrices as they stand at the call, so the layer must already hold those of the object
// being drawn.
QLXMatrix4x4 qlxWorldViewProjection(QLXRenderLayer2* layer) {
  QLXMatrix4x4 model, view, projection;
  layer->GetMatrix(QLXMatrixKind::Model, &model);
  layer->GetMatrix(QLXMatrixKind::View, &view);
  layer->GetMatrix(QLXMatrixKind::Projection, &projection);
  return projection * view * model;
}

namespace {

// Answers 0 for a null light, a failed query or a light without a resource, and 0 is not a
// directed kind. In the other cases the resource is handed back too, so the caller need not ask
// again.
uint32_t kindOf(QLXLight* light, Ref<QLXLightResource>* resource) {
  if (!light || qlxFailed(light->GetLightResource(resource)) || !*resource) return 0;
  return (*resource)->GetType();
}

bool directed(uint32_t kind) { return kind >= 1 && kind <= 3; }

}  // namespace

// Lights that are switched off or left out by the shader count as well. They keep their pass
// number, and qlxPassLight answers false for that pass.
uint32_t qlxCountDirectedLights(uint32_t lightCount, QLXLight** lights) {
  uint32_t count = 0;
  for (uint32_t i = 0; i < lightCount && lights; ++i) {
    Ref<QLXLightResource> resource;
    if (directed(kindOf(lights[i], &resource))) ++count;
  }
  return count;
}

bool qlxPassLight(uint32_t passIndex, uint32_t lightCount, QLXLight** lights, QLXShader* shader, QLXPassLight* out) {
  uint32_t seen = 0;
  for (uint32_t i = 0; i < lightCount && lights; ++i) {
    Ref<QLXLightResource> resource;
    const uint32_t kind = kindOf(lights[i], &resource);
    if (!directed(kind)) continue;
    // The pass index counts directed lights, not places in the array. With kinds 0, 1 and 3, pass
    // 0 takes the light at place 1 and pass 1 the one at place 2.
    if (seen++ != passIndex) continue;
    // An unusable light ends the search instead of handing the pass to the next light, which would
    // otherwise be drawn twice. The output is not touched when the answer is false.
    if (!(resource->GetAttributes() & kLightOn)) return false;
    if (const auto programmable = qlxQuery<QLXShaderProgrammable>(shader);
        programmable && !programmable->IsLightIncluded(lights[i])) {
      return false;
    }
    out->light = lights[i];
    out->resource = resource;
    out->kind = kind == 3 && !(resource->GetAttributes() & qlx_light::kSpotDecay) ? 2 : kind;
    return true;
  }
  return false;
}

void qlxSetFogConstant(QLXProgramConstants& constants, QLXView* view) {
  // With fog off nothing is sent at all, not even zeros.
  if (!view || !view->GetFogEnabled()) return;
  constants.vector4(
      kQlxVertexStage, "fogNearFarDensityDecayMode",
      {view->GetFogNear(), view->GetFogFar(), view->GetFogDensity(), static_cast<float>(view->GetFogMode())});
}

void qlxSetLayerTransforms(QLXProgramConstants& constants, QLXShaderLitTexture* shader, uint32_t count) {
  static const char* const kNames[] = {"mTransformTex0Coord", "mTransformTex1Coord", "mTransformTex2Coord",
                                       "mTransformTex3Coord", "mTransformTex4Coord", "mTransformTex5Coord"};
  // A null shader sends nothing, and layers beyond the six names are ignored. A layer without a
  // transform is skipped while the later ones are still set.
  for (uint32_t i = 0; i < count && i < std::size(kNames) && shader; ++i) {
    QLXMatrix4x4* transform = nullptr;
    if (qlxFailed(shader->GetTextureTransform(i, &transform)) || !transform) continue;
    (*transform)[2] = 0, (*transform)[6] = 0, (*transform)[10] = 1;
    QLXMatrix4x4 inverse;
    // Flattening makes the determinant depend on elements 0, 1, 4 and 5 alone, so a zero z scale
    // does not prevent the inverse. Scales of 2 and 4 give 2 * 4 * 1 = 8.
    inverse.Invert3x4(*transform);
    constants.matrix(kQlxVertexStage, kNames[i], inverse);
  }
}

void qlxSetLightConstants(QLXProgramConstants& constants, const QLXPassLight& light) {
  constexpr float kRadiansPerDegree = 3.14159265358979f / 180.0f;
  constants.vector4(kQlxPixelStage, "lightColor", light.resource->GetColor());
  // These defaults mean no falloff with distance, and they stand if the resource does not write
  // its own.
  QLXAttenuation attenuation{1, 0, 0};
  light.resource->GetAttenuation(&attenuation);
  constants.vector4(kQlxVertexStage, "lightAttenuationAndType",
                    {attenuation[0], attenuation[1], attenuation[2], static_cast<float>(light.kind)});
  // The first component is fixed at 1, the cosine of a zero angle. The spot angle is used whole,
  // in degrees: 60 gives 0.5.
  constants.vector2(kQlxVertexStage, "spotLightThetaPhiCosines",
                    {1.0f, std::cos(light.resource->GetSpotAngle() * kRadiansPerDegree)});
}

QLXShaderLitTexture* qlxLayeredShader(QLXShader* shader) {
  // The programmable case is tried first because its layers live in another shader. The answer is
  // a plain pointer that holds no reference, and it can be null.
  if (const auto programmable = qlxQuery<QLXShaderProgrammable>(shader)) {
    QLXShaderLitTexture* source = nullptr;
    programmable->GetSourceShader(&source);
    return source;
  }
  return dynamic_cast<QLXShaderLitTexture*>(shader);
}

Ref<QLXMaterialResource> qlxShaderMaterial(QLXShader* shader) {
  uint32_t id = 0;
  QLXSceneGraph* graph = nullptr;
  if (const auto programmable = qlxQuery<QLXShaderProgrammable>(shader)) {
    id = programmable->GetMaterialId();
    programmable->GetSceneGraph(&graph);
  } else if (auto* lit = dynamic_cast<QLXShaderLitTexture*>(shader)) {
    id = lit->GetMaterialId();
    lit->GetSceneGraph(&graph);
  }
  Ref<QLXPalette> materials;
  Ref<QLXUnknown> found;
  // The id only has meaning in the palette of the same shader's graph. A missing graph, palette or
  // entry gives null, as does an entry that is not a material.
  if (!graph || qlxFailed(graph->GetPalette(QLXPaletteType::Materials, &materials)) ||
      qlxFailed(materials->GetResourcePtr(id, &found))) {
    return nullptr;
  }
  return qlxQuery<QLXMaterialResource>(found);
}

void qlxOnePassALight(QLXMaterialTechnique* technique, uint32_t lights) {
  uint32_t passes = 0;
  technique->GetPassCount(&passes);
  Ref<QLXMaterialPass> first;
  // The first pass is fetched before resizing and then fills each place, so three lights run one
  // shared pass three times. With no lights the technique is left alone, which keeps place 0
  // filled for later calls.
  if (lights == 0 || lights == passes || qlxFailed(technique->GetPass(0, &first)) || !first) return;
  technique->SetPassCount(lights);
  for (uint32_t i = 0; i < lights; ++i) technique->SetPass(i, first.get());
}

QLXRESULT QLXSharedPrograms::Acquire(Ref<QLXShaderProgramData>* vertex, Ref<QLXShaderProgramData>* pixel) {
  // The count goes up before building and stays up if building fails, so each Acquire is matched
  // by one Release, whatever it returned.
  ++live_;
  if (!vertex_ || !pixel_) {
    Ref<QLXShaderProgramData> builtVertex, builtPixel;
    QLXRESULT result = qlxMakeBuiltinProgram(vertexProgram_, &builtVertex);
    if (qlxSucceeded(result)) result = qlxMakeBuiltinProgram(pixelProgram_, &builtPixel);
    if (qlxFailed(result)) return result;
    *vertex = builtVertex;
    *pixel = builtPixel;
    // Stored only once both programs exist, so the pair is never half set. These are plain
    // pointers: callers must keep their references until they call Release, or the next Acquire
    // would hand out a destroyed program.
    vertex_ = builtVertex.get();
    pixel_ = builtPixel.get();
    return qlx::kOk;
  }
  *vertex = Ref<QLXShaderProgramData>(vertex_);
  *pixel = Ref<QLXShaderProgramData>(pixel_);
  return qlx::kOk;
}

void QLXSharedPrograms::Release() {
  // The last Release forgets the pair without destroying it, and the next Acquire builds a new
  // one. A call at a count of 0 does nothing, so the unsigned count cannot wrap.
  if (live_ > 0 && --live_ == 0) vertex_ = pixel_ = nullptr;
}

}  // namespace ruvi
