// How a view draws what culling found: the opaque instances in the order they were found, then the blended ones back
// to front, each with the lights nearest to it. An instance blends when a shader of its model's shader list does, or
// when its resource makes particles.
#include <algorithm>
#include <array>
#include <optional>

#include "3d/base/render_layer.h"
#include "3d/scene/core/engine_factory.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/lights/light.h"
#include "3d/scene/lights/light_resource.h"
#include "3d/scene/models/model.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/models/style.h"
#include "3d/scene/modifiers/modifier.h"
#include "3d/scene/views/prepared_scene.h"
#include "3d/scene/views/view.h"

namespace ruvi {
namespace {

constexpr uint32_t kLightLimit = 1;  // GetLimit kind: the render layer's light slots
// A visibility at most this or at least the next may draw blended; those between draw without a depth test.
constexpr uint32_t kLastBlendableLow = 3;
constexpr uint32_t kFirstBlendableHigh = 7;

}  // namespace

// What culling found splits into the opaque instances, in the order they were found, and the blended ones, sorted
// by their distance from the camera.
QLXRESULT CQLXView::sortVisible() {
  PreparedScene& scene = preparedScene();
  QLXRESULT result = qlx::kOk;
  const QLXVector3 eye = camera_.column(3).xyz();
  for (const auto& [model, depth] : scene.visible) {
    const bool blended = isBlended(model, &result);
    if (qlxFailed(result)) return result;
    if (blended) {
      QLXSphere sphere;
      model->GetWorldBoundingSphere(&sphere);
      scene.blended.Insert(model, -(QLXVector3{sphere.x, sphere.y, sphere.z} - eye).lengthSquared());
    } else {
      scene.opaque.push_back(model);
    }
  }
  return result;
}

// The opaque instances first, then the blended ones from the farthest, each with its lights.
QLXRESULT CQLXView::drawSorted(QLXRenderLayer2* layer) {
  PreparedScene& scene = preparedScene();
  QLXRESULT result = qlx::kOk;
  int32_t lightSlots = 0;
  layer->GetLimit(kLightLimit, &lightSlots);
  const auto slots = static_cast<uint32_t>(std::max(lightSlots, 0));
  for (QLXModel* model : scene.opaque) {
    if (qlxFailed(result = drawInstance(layer, model, slots))) return result;
  }
  scene.blended.BackToFront([&](QLXModel* model) {
    if (!qlxFailed(result)) result = drawInstance(layer, model, slots);
  });
  return result;
}

// A model's resource, as the head of its modifier chain, and its shader list in the resource's model data.
QLXRESULT CQLXView::shaderListOf(QLXModel* model, Ref<QLXModifier>* resource, Ref<QLXStyle>* list) {
  Ref<QLXSceneGraph> graph;
  QLXRESULT result = GetSceneGraph(&graph);
  if (qlxFailed(result) || !graph) return qlxFailed(result) ? result : qlx::kNotInitialised;
  uint32_t listId = 0;
  const Ref<QLXModifier> head = model->GetResource();
  if (!head) return qlx::kPaletteEntryEmpty;
  if (resource) *resource = head;
  const Ref<QLXModelData> data = head->GetInput();
  if (!data) return qlx::kNotInitialised;
  if (qlxFailed(result = model->GetShaderListId(&listId))) return result;
  return data->GetShaderList(listId, list);
}

// Whether any shader of the model's shader list blends, or its resource makes particles. Entries that are not there
// count as opaque; another failure is the answer.
bool CQLXView::isBlended(QLXModel* model, QLXRESULT* result) {
  *result = qlx::kOk;
  Ref<QLXModifier> resource;
  Ref<QLXStyle> list;
  const QLXRESULT found = shaderListOf(model, &resource, &list);
  if (resource && qlxEngineFactory().IsParticleResource(resource.get())) return true;
  if (qlxFailed(found) || !list) {
    const bool absent = found == qlx::kOutOfRange || found == qlx::kPaletteEntryEmpty || found == qlx::kNotFound ||
                        found == qlx::kNotInitialised || found == qlx::kNotSupported;
    if (qlxFailed(found) && !absent) *result = found;
    return false;
  }
  const uint32_t visibility = model->GetVisibility();
  if (visibility > kLastBlendableLow && visibility < kFirstBlendableHigh) return false;
  Ref<QLXSceneGraph> graph;
  Ref<QLXPalette> shaders;
  GetSceneGraph(&graph);
  if (!graph || qlxFailed(graph->GetPalette(QLXPaletteType::Shaders, &shaders))) return false;
  // A shader that several meshes wear in a row is asked once.
  std::optional<uint32_t> asked;
  for (uint32_t slot = 0, count = list->GetShaderCount(); slot < count; ++slot) {
    uint32_t shaderId = 0;
    if (qlxFailed(list->GetShaderId(slot, &shaderId)) || asked == shaderId) continue;
    asked = shaderId;
    Ref<QLXShader> shader;
    if (qlxFailed(shaders->GetResourcePtr(shaderId, &shader)) || !shader) continue;
    if (shader->IsTransparent()) return true;
  }
  return false;
}

QLXRESULT CQLXView::drawInstance(QLXRenderLayer2* layer, QLXModel* model, uint32_t lightCount) {
  if (QLXRESULT result = selectLights(layer, model, lightCount); qlxFailed(result)) return result;
  if (model->GetCollisionObject() || !exclusive_ || GetCollisionObject()) {
    PreparedScene& scene = preparedScene();
    return model->Render(layer, static_cast<uint32_t>(scene.instanceLights.size()), scene.instanceLights.data(), this);
  }
  return qlx::kOk;
}

// Every light goes to the model, nearest first; the render layer's slots take as many as it has, and ambient lights
// add to its global ambient colour. A scene without lights draws unlit.
QLXRESULT CQLXView::selectLights(QLXRenderLayer2* layer, QLXModel* model, uint32_t lightCount) {
  PreparedScene& scene = preparedScene();
  for (uint32_t slot = 0; slot < lightCount; ++slot) layer->Disable(QLXFeature::Light, slot);
  QLXSphere sphere;
  model->GetWorldBoundingSphere(&sphere);
  std::vector<LightFacts> facts;
  facts.reserve(scene.lights.size());
  for (const auto& light : scene.lights) {
    LightFacts fact;
    Ref<QLXLightResource> resource;
    if (!qlxFailed(light->GetLightResource(&resource)) && resource) {
      fact.hasResource = true;
      fact.kind = resource->GetType();
      fact.range = resource->GetRange();
      const float* at = light->GetWorldPositionPtr();
      if (at) fact.position = {at[0], at[1], at[2]};
    }
    facts.push_back(fact);
  }
  const std::array<float, 4> none{0, 0, 0, 0};
  layer->SetGlobalAmbient(&none);
  scene.instanceLights.clear();
  uint32_t slot = 0;
  for (const uint32_t index : orderLights(facts, {sphere.x, sphere.y, sphere.z}, sphere.radius)) {
    QLXLight* light = scene.lights[index].get();
    if (facts[index].hasResource && facts[index].kind == LightFacts::kAmbient) {
      light->EnableInRenderLayer(layer, 0);
    } else if (slot < lightCount) {
      light->EnableInRenderLayer(layer, slot++);
    }
    scene.instanceLights.push_back(light);
  }
  return qlx::kOk;
}

}  // namespace ruvi
