/*
 * Draws the meshes of the current shader data through a material effect. Render takes the material
 * id from that data, picks the effect from the view or else from the palette, and hands it to
 * drawWithEffect, which runs the passes of a technique over all draws. If nothing was drawn, the
 * effect's fallback shader gets the same arguments. Shader data and a scene graph have to be set
 * before Render, and the material is looked up by id each time it is needed, not held.
 */
#include "3d/render/shaders/programmable_shader.h"

#include <algorithm>

#include "3d/mesh/interleaved/mesh.h"
#include "3d/render/textures/texture_object.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/palette/palette.h"
#include "3d/scene/views/view.h"

namespace ruvi {
namespace {

// Whether a light still belongs to a world.
bool inWorld(QLXLight& light) {
  Ref<QLXSceneGraph> graph;
  // A call that succeeds but yields no graph also means the light is in no world.
  return qlxSucceeded(light.GetSceneGraph(&graph)) && graph;
}

bool holds(const std::vector<Ref<QLXLight>>& list, QLXLight* light) {
  return std::any_of(list.begin(), list.end(), [light](const Ref<QLXLight>& held) { return held.get() == light; });
}

}  // namespace

QLXRESULT CQLXShaderProgrammable::GetSceneGraph(QLXSceneGraph** out) {
  if (!out) return qlx::kNullPointer;
  *out = sceneGraph();
  return qlx::kOk;
}

QLXRESULT CQLXShaderProgrammable::GetSourceShader(QLXShaderLitTexture** out) {
  if (!out) return qlx::kNullPointer;
  *out = source_;
  return qlx::kOk;
}

QLXRESULT CQLXShaderProgrammable::SetSourceShader(QLXShaderLitTexture* source) {
  // Only the pointer is stored. The code here tests it for null but cannot tell a destroyed
  // source, so whoever destroys the source has to set another or null first.
  source_ = source;
  return qlx::kOk;
}

// Reading prunes the stored list itself: of three lights with one out of its world, two stay in
// the list and two are returned. The old content of out is replaced, and its pointers are borrowed
// from the references in the list.
QLXRESULT CQLXShaderProgrammable::lightsOf(LightList& list, std::vector<QLXLight*>* out) {
  if (!out) return qlx::kNullPointer;
  std::erase_if(list, [](const Ref<QLXLight>& light) { return !inWorld(*light); });
  out->clear();
  for (const auto& light : list) out->push_back(light.get());
  return qlx::kOk;
}

// Replaces the whole list. Null entries are skipped, so it can end up shorter than count, and a
// count of 0 clears it even with a null array.
QLXRESULT CQLXShaderProgrammable::setLights(LightList& list, QLXLight* const* lights, uint32_t count) {
  if (count > 0 && !lights) return qlx::kNullPointer;
  list.clear();
  for (uint32_t i = 0; i < count; ++i) {
    if (lights[i]) list.emplace_back(lights[i]);
  }
  return qlx::kOk;
}

bool CQLXShaderProgrammable::IsLightIncluded(QLXLight* light) {
  // Lights that have left their world are out of the lists here as in what scripts read back.
  std::erase_if(included_, [](const Ref<QLXLight>& held) { return !inWorld(*held); });
  // Exclusion is tested first, so a light on both lists is refused.
  if (holds(excluded_, light)) return false;
  // Once the last included light has left its world the list is empty, and from then on every
  // light that is not excluded counts as included.
  return included_.empty() || holds(included_, light);
}

// Null when there is no scene graph, palette or entry, or when the entry is not a material;
// callers treat that as having no material, not as an error.
Ref<QLXMaterialResource> CQLXShaderProgrammable::material() {
  if (!sceneGraph()) return nullptr;
  Ref<QLXPalette> palette;
  if (qlxFailed(sceneGraph()->GetPalette(QLXPaletteType::Materials, &palette))) return nullptr;
  Ref<QLXUnknown> found;
  if (qlxFailed(palette->GetResourcePtr(materialId_, &found))) return nullptr;
  return qlxQuery<QLXMaterialResource>(found);
}

QLXRESULT CQLXShaderProgrammable::SetSceneGraph(QLXSceneGraph* graph) {
  CQLXMarker::SetSceneGraph(graph);
  // The factory follows the graph, so a null graph takes it away from the coordinate records
  // again.
  coordinates_.SetMeshFactory(graph ? &QLXMeshInterleavedFactory::Shared() : nullptr);
  return qlx::kOk;
}

QLXRESULT CQLXShaderProgrammable::Mark() {
  const QLXRESULT result = CQLXMarker::Mark();
  // Id 0 stands for no material and spares the palette lookup.
  if (qlxFailed(result) || materialId_ == 0) return result;
  if (const auto used = material()) return used->Mark();
  return qlx::kOk;
}

QLXRESULT CQLXShaderProgrammable::SetPriority(uint32_t priority, bool recursive, bool promoteOnly) {
  CQLXMarker::SetPriority(priority, recursive, promoteOnly);
  if (materialId_ == 0) return qlx::kOk;
  if (const auto used = material()) return used->SetPriority(priority, recursive, promoteOnly);
  return qlx::kOk;
}

bool CQLXShaderProgrammable::IsTransparent() {
  if (!sceneGraph() || !source_) return false;
  const auto used = material();
  if (!used) return false;
  bool transparent = false;
  float opacity = 1.0f;
  used->GetTransparent(&transparent);
  used->GetOpacity(&opacity);
  // Only layers that are both enabled and marked with alpha count. At opacity 1, enabled bits 011
  // with alpha bits 010 leave 010, so the surface is transparent; alpha bits 100 leave 0, so it is
  // not.
  return transparent && (opacity < 1.0f || (source_->GetFlags() & source_->GetAlphaLayers()) != 0);
}

void CQLXShaderProgrammable::SetAlphaSort(bool sort) {
  // While a source is set the switch lives there alone; the shader's own value is neither written
  // nor read until the source is null again.
  if (source_) return source_->SetAlphaSort(sort);
  CQLXShader::SetAlphaSort(sort);
}

bool CQLXShaderProgrammable::GetAlphaSort() { return source_ ? source_->GetAlphaSort() : CQLXShader::GetAlphaSort(); }

QLXRESULT CQLXShaderProgrammable::Render(QLXRenderLayer2* layer, uint32_t lightCount, QLXLight** lights,
                                         QLXView* view) {
  QLXShaderData* data = shaderData();
  if (!data || !sceneGraph()) return qlx::kNotInitialised;
  if (!layer) return qlx::kNullPointer;
  // Refreshed at every draw, so Mark and SetPriority then act on the material drawn last.
  data->GetMaterialId(&materialId_);
  // Starts as a bool holding false, so a layer that leaves it untouched or answers with another
  // type counts as one without GPU programs.
  QLXCapabilityValue programs = false;
  layer->GetCapability(QLXCapability::ShaderSupport, &programs);
  if (!std::holds_alternative<bool>(programs) || !std::get<bool>(programs)) return qlx::kOk;

  // A view that overrides the shaders of its models names the effect to draw with.
  Ref<QLXMaterialEffect> effect;
  QLXRESULT result = qlx::kOk;
  if (const Ref<QLXMaterialEffect> overriding = view ? qlxQuery<QLXMaterialEffect>(view->GetSecondEffect()) : nullptr) {
    effect = overriding;
  } else {
    Ref<QLXPalette> palette;
    Ref<QLXUnknown> found;
    if (qlxSucceeded(sceneGraph()->GetPalette(QLXPaletteType::MaterialEffects, &palette))) {
      palette->GetResourcePtr(effectId_, &found);
    }
    effect = qlxQuery<QLXMaterialEffect>(found);
    // This failure also keeps the next shader from being rendered below.
    if (!effect) result = qlx::kOutOfMemory;
  }
  // The reference keeps the effect alive after the draw, until a later Render replaces it.
  currentEffect_ = effect;
  if (effect) {
    bool drawn = false;
    result = drawWithEffect(*effect, layer, lightCount, lights, view, drawn);
    // The drawn flag decides here, not the result: a profile with no techniques can succeed
    // without drawing anything. The fallback's result then replaces the earlier one.
    if (!drawn) {
      Ref<QLXShader> fallback;
      result = effect->GetFallbackShader(&fallback);
      if (fallback) result = fallback->Render(layer, lightCount, lights, view);
    }
  }
  if (IsTransparent()) layer->Disable(QLXFeature::Transparency, 0);
  if (nextShader() && qlxSucceeded(result)) return RenderNext(layer, lightCount, lights, view);
  return result;
}

void CQLXShaderProgrammable::generateCoordinates(uint32_t lightCount, QLXLight** lights, QLXView* view) {
  QLXShaderData* data = shaderData();
  uint32_t draws = 0;
  const QLXMatrix4x4* const* models = nullptr;
  QLXMeshInterleaved** const* meshes = nullptr;
  const QLXMeshPlace* const* places = nullptr;
  QLXTextureState* const* states = nullptr;
  // Matrices and meshes are required for every draw, while texture states and mesh places are
  // optional and handed on as null when absent.
  if (!source_ || !data || qlxFailed(data->GetDrawCount(&draws)) || qlxFailed(data->GetModelMatrices(&models)) ||
      qlxFailed(data->GetMeshes(&meshes)) || !models || !meshes) {
    return;
  }
  data->GetTextureStates(&states);
  data->GetMeshPlaces(&places);
  for (uint32_t layer = 0; layer < kQlxTextureLayers; ++layer) {
    uint32_t texture = 0, mode = 0;
    if (!(source_->GetFlags() & lit_flag::layer(layer)) || qlxFailed(source_->GetTexture(layer, &texture)) ||
        texture == 0) {
      continue;
    }
    source_->GetTextureMode(layer, &mode);
    coordinates_.SetMode(layer, mode);
    QLXUVMapSettings& mapping = coordinates_.mapping(layer);
    mapping.view = view;
    mapping.lights = lights;
    mapping.lightCount = lightCount;
    if (!coordinates_.hasGenerator(layer)) continue;
    // Elements 2, 6 and 10 get the values they have in an identity matrix; the rest of the
    // transform is left as it was.
    mapping.textureTransform[2] = 0;
    mapping.textureTransform[6] = 0;
    mapping.textureTransform[10] = 1;
    for (uint32_t draw = 0; draw < draws; ++draw) {
      // The matrix differs from draw to draw, unlike the view and lights, which are set once for
      // the layer.
      mapping.modelMatrix = models[draw];
      coordinates_.Generate(layer, meshes[draw], places ? places[draw] : nullptr, states ? states[draw] : nullptr);
    }
  }
}

void CQLXShaderProgrammable::markAlphaLayers() {
  if (!source_ || !sceneGraph()) return;
  Ref<QLXPalette> textures;
  sceneGraph()->GetPalette(QLXPaletteType::Textures, &textures);
  // Starts from the old mask and rewrites only the bits of enabled layers. With mask 101, layers 0
  // and 1 enabled and alpha only in layer 1, the result is 110: the bit of disabled layer 2
  // survives.
  uint32_t alpha = source_->GetAlphaLayers();
  for (uint32_t layer = 0; layer < kQlxTextureLayers; ++layer) {
    const uint32_t bit = lit_flag::layer(layer);
    if (!(source_->GetFlags() & bit)) continue;
    uint32_t id = 0;
    Ref<QLXUnknown> found;
    source_->GetTexture(layer, &id);
    if (textures) textures->GetResourcePtr(id, &found);
    // A texture that cannot be had counts as one without alpha.
    const auto texture = qlxQuery<QLXTextureObject>(found);
    alpha = texture && texture->HasAlpha() ? alpha | bit : alpha & ~bit;
  }
  source_->SetAlphaLayers(alpha);
}

QLXRESULT CQLXShaderProgrammable::drawWithEffect(QLXMaterialEffect& effect, QLXRenderLayer2* layer, uint32_t lightCount,
                                                 QLXLight** lights, QLXView* view, bool& drawn) {
  QLXShaderData* data = shaderData();
  uint32_t draws = 0;
  const QLXMatrix4x4* const* models = nullptr;
  const QLXMatrix4x4* const* programMatrices = nullptr;
  QLXMeshInterleaved** const* meshes = nullptr;
  if (qlxFailed(data->GetDrawCount(&draws)) || qlxFailed(data->GetModelMatrices(&models)) ||
      qlxFailed(data->GetProgramMatrices(&programMatrices)) || qlxFailed(data->GetMeshes(&meshes))) {
    // With no draws the loop below never indexes arrays that could not be read.
    draws = 0;
  }
  Ref<QLXMaterialEffectProfile> profile;
  QLXRESULT result = effect.GetProfileForRenderLayer(layer, &profile);
  uint32_t techniques = 0;
  if (profile) result = profile->GetTechniqueCount(&techniques);
  for (uint32_t k = 0; k < techniques && !drawn && qlxSucceeded(result); ++k) {
    Ref<QLXMaterialTechnique> technique;
    result = profile->GetTechnique(k, &technique);
    if (qlxFailed(result) || !technique) break;
    const QLXTechniqueContext techniqueContext{layer, technique.get(), this, lightCount, lights, view};
    result = technique->BeginTechnique(techniqueContext);
    // Coordinates and alpha bits are brought up to date before the first pass draws; IsTransparent
    // reads the same bits at the end of Render.
    generateCoordinates(lightCount, lights, view);
    markAlphaLayers();
    if (qlxFailed(result)) break;
    uint32_t passes = 0;
    result = technique->GetPassCount(&passes);
    for (uint32_t p = 0; p < passes && qlxSucceeded(result); ++p) {
      Ref<QLXMaterialPass> pass;
      result = technique->GetPass(p, &pass);
      if (qlxFailed(result) || !pass) break;
      pass->Apply(layer);
      QLXPassContext context{layer, pass.get(), p, this, 0, lightCount, lights, view};
      result = pass->BeginPass(context);
      // The matrices and RenderPass come before DrawPolygons, so that the state of a draw is in
      // place when its mesh goes out. The first failure skips the remaining steps and draws of the
      // pass.
      for (uint32_t j = 0; j < draws && qlxSucceeded(result) && models && meshes; ++j) {
        result = layer->SetModelMatrix(models[j]);
        if (qlxSucceeded(result) && programMatrices) result = layer->SetAuxiliaryMatrix(programMatrices[j]);
        // RenderPass sees the index of its own draw; BeginPass and EndPass see 0.
        context.drawIndex = j;
        if (qlxSucceeded(result)) result = pass->RenderPass(context);
        if (qlxSucceeded(result)) result = layer->DrawPolygons(*meshes[j]);
      }
      // Pairs with Apply and runs even when a draw has failed.
      pass->Unbind(layer);
      context.drawIndex = 0;
      result = pass->EndPass(context);
    }
    if (qlxSucceeded(result)) {
      result = technique->EndTechnique(techniqueContext);
      // Set even if EndTechnique fails, because the meshes are out by then and the fallback would
      // draw them a second time.
      drawn = true;
    }
  }
  return result;
}

}  // namespace ruvi
