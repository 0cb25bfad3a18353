/*
 * Finds a light's resource by id in the scene graph's light-resource palette on each use, so no
 * pointer to it is held here and a replaced palette entry counts from the next call. Marking and
 * priority changes follow that lookup to the resource, EnableInRenderLayer follows it to fill a
 * slot of the render layer, and Render follows it for debug shapes alone. Without a scene graph,
 * the last two do nothing and report success, while GetLightResource reports kNotInitialised.
 */
#include "3d/scene/lights/light.h"

#include <array>

#include "3d/base/render_layer.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/lights/light_resource.h"
#include "3d/scene/nodes/debug_drawing.h"

namespace ruvi {

namespace {
// Light parameters of the render layer (those of OpenGL); 0 carries the light's range.
constexpr uint32_t kRange = 0;
// OpenGL's spot exponent: 0 lights the cone evenly, and larger values gather the light towards the
// axis.
constexpr uint32_t kSpotDecay = 0x1205;
constexpr uint32_t kSpotCutoff = 0x1206;
constexpr uint32_t kConstantAttenuation = 0x1207;
constexpr uint32_t kLinearAttenuation = 0x1208;
constexpr uint32_t kQuadraticAttenuation = 0x1209;
constexpr uint32_t kAmbient = 0x1200;
constexpr uint32_t kDiffuse = 0x1201;
constexpr uint32_t kSpecularColour = 0x1202;
// Slot types of the render layer.
constexpr int32_t kSlotDirectional = 0, kSlotPoint = 1, kSlotSpot = 2;

// Tells an id that names no object from a real palette failure.
bool missing(QLXRESULT result) { return result == qlx::kOutOfRange || result == qlx::kPaletteEntryEmpty; }
}  // namespace

// Null when there is no scene graph, no palette or no such entry, so callers must test the result.
Ref<QLXMarker> CQLXLight::resourceMarker() {
  Ref<QLXPalette> palette;
  Ref<QLXMarker> resource;
  if (sceneGraph() && qlxSucceeded(sceneGraph()->GetPalette(QLXPaletteType::LightResources, &palette))) {
    palette->GetResourcePtr(resourceId_, &resource);
  }
  return resource;
}

// `marked` is the outcome of marking the node itself; a failure there is passed on and the
// resource stays untouched.
QLXRESULT CQLXLight::markReferences(QLXRESULT marked) {
  if (qlxFailed(marked)) return marked;
  Ref<QLXPalette> palette;
  if (const QLXRESULT result = sceneGraph()->GetPalette(QLXPaletteType::LightResources, &palette); qlxFailed(result)) {
    return result;
  }
  Ref<QLXMarker> resource;
  const QLXRESULT result = palette->GetResourcePtr(resourceId_, &resource);
  // A light whose id names no entry has nothing further to mark, which must not fail the marking
  // of the whole scene.
  if (missing(result)) return qlx::kOk;
  return qlxFailed(result) ? result : resource->Mark();
}

void CQLXLight::leaveForPriority(uint32_t priority, bool promoteOnly) {
  if (!sceneGraph()) return;
  if (const auto resource = resourceMarker()) resource->SetPriority(priority, true, promoteOnly);
}

// Clears `out` before the first lookup, so an early failure does not leave the caller with an
// older resource.
QLXRESULT CQLXLight::GetLightResource(Ref<QLXLightResource>* out) {
  if (!out) return qlx::kNullPointer;
  *out = nullptr;
  if (!sceneGraph()) return qlx::kNotInitialised;
  Ref<QLXPalette> palette;
  if (const QLXRESULT result = sceneGraph()->GetPalette(QLXPaletteType::LightResources, &palette); qlxFailed(result)) {
    return result;
  }
  return palette->GetResourcePtr(resourceId_, out);
}

QLXRESULT CQLXLight::GetLightResourceId(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  *out = resourceId_;
  return qlx::kOk;
}

QLXRESULT CQLXLight::SetLightResourceId(uint32_t id) {
  // The id is not looked up here: one without an entry is accepted and shows only when
  // GetLightResource fails.
  if (id == 0) return qlx::kFailed;
  resourceId_ = id;
  return qlx::kOk;
}

void CQLXLight::DisableInRenderLayer(QLXRenderLayer2* layer, uint32_t index) {
  if (layer) layer->Disable(QLXFeature::Light, index);
}

// The caller picks the slot `index`. A resource that cannot be found returns its error before the
// layer is touched.
QLXRESULT CQLXLight::EnableInRenderLayer(QLXRenderLayer2* layer, uint32_t index) {
  if (!sceneGraph() || !layer) return qlx::kOk;
  Ref<QLXLightResource> resource;
  if (const QLXRESULT result = GetLightResource(&resource); qlxFailed(result)) return result;
  const QLXMatrix4x4 world = [&] {
    QLXSGMatrix matrix;
    GetWorldMatrix(&matrix);
    return matrix.toMatrix4x4();
  }();
  // Must come before the position and direction calls, which give the light in its own space and
  // rely on this matrix to place it in the world.
  layer->SetModelMatrix(&world);
  const QLXColor colour = resource->GetColor();
  const auto type = static_cast<QLXLightType>(resource->GetType());
  const float range = resource->GetRange();
  QLXAttenuation attenuation{};
  resource->GetAttenuation(&attenuation);
  // Shared by point and spot lights; a directional light has no distance to fade over.
  const auto attenuate = [&] {
    layer->SetLightAttribute(index, kConstantAttenuation, &attenuation[0]);
    layer->SetLightAttribute(index, kLinearAttenuation, &attenuation[1]);
    layer->SetLightAttribute(index, kQuadraticAttenuation, &attenuation[2]);
  };
  switch (type) {
    case QLXLightType::Ambient: {
      std::array<float, 3> ambient{};
      layer->GetGlobalAmbient(&ambient);
      // Adds to what the layer holds, so a red of 0.2 there and 0.1 here gives 0.3, and a second
      // call would add 0.1 again. The return below skips Enable, leaving the slot as it was.
      const std::array<float, 4> sum{ambient[0] + colour[0], ambient[1] + colour[1], ambient[2] + colour[2], 1};
      layer->SetGlobalAmbient(&sum);
      return qlx::kOk;
    }
    case QLXLightType::Directional: {
      layer->SetLightType(index, kSlotDirectional);
      // The fourth component 0 makes this a direction towards the light: it lies along +z, so the
      // light shines down its own -z, like a spot light.
      const std::array<float, 4> along{0, 0, 1, 0};
      layer->SetLightPosition(index, &along);
      layer->SetLightAttribute(index, kRange, &range);
      break;
    }
    case QLXLightType::Point: {
      layer->SetLightType(index, kSlotPoint);
      // The fourth component 1 makes this a point, so the world matrix moves it to the node's
      // position.
      const std::array<float, 4> origin{0, 0, 0, 1};
      layer->SetLightPosition(index, &origin);
      layer->SetLightAttribute(index, kRange, &range);
      attenuate();
      break;
    }
    case QLXLightType::Spot: {
      layer->SetLightType(index, kSlotSpot);
      const std::array<float, 4> origin{0, 0, 0, 1};
      const std::array<float, 3> forward{0, 0, -1};
      layer->SetLightPosition(index, &origin);
      layer->SetLightDirection(index, &forward);
      layer->SetLightAttribute(index, kRange, &range);
      attenuate();
      const float cutoff = resource->GetSpotAngle();
      layer->SetLightAttribute(index, kSpotCutoff, &cutoff);
      // The qualified name is the resource's attribute bit, not the layer parameter of the same
      // name used in the next call.
      const float decay = (resource->GetAttributes() & qlx_light::kSpotDecay) ? 1.0f : 0.0f;
      layer->SetLightAttribute(index, kSpotDecay, &decay);
      break;
    }
    default: return qlx::kOk;
  }
  // Slots give no ambient light of their own; that comes only through the global ambient colour.
  const std::array<float, 4> black{0, 0, 0, 1};
  layer->SetLightColor(index, kAmbient, &black);
  layer->SetLightColor(index, kDiffuse, &colour);
  layer->SetLightColor(index, kSpecularColour, (resource->GetAttributes() & qlx_light::kSpecular) ? &colour : &black);
  // Enabled last, once type, placement and colours are all set.
  layer->Enable(QLXFeature::Light, index);
  return qlx::kOk;
}

// Draws only debugging aids, and nothing when no flag is set; the light list and view are not
// used.
QLXRESULT CQLXLight::Render(QLXRenderLayer2* layer, uint32_t, QLXLight**, QLXViewLink*) {
  if (!sceneGraph() || !layer) return qlx::kOk;
  uint32_t flags = 0;
  sceneGraph()->GetDebugFlags(&flags);
  if (flags == 0) return qlx::kOk;
  if (flags & qlx_debug::kNodeSpheres) qlxDrawDebugSphere(layer, sphere());
  const QLXSGMatrix& world = heldWorldMatrix();
  if (flags & qlx_debug::kLightAxes) qlxDrawDebugAxes(layer, world);
  if (flags & (qlx_debug::kLightShapes | qlx_debug::kLightRanges)) {
    Ref<QLXLightResource> resource;
    if (qlxSucceeded(GetLightResource(&resource))) {
      const QLXMatrix4x4 matrix = world.toMatrix4x4();
      // The resource draws around its own origin, so the light's matrix has to be set first.
      layer->SetModelMatrix(&matrix);
      if (flags & qlx_debug::kLightShapes) resource->DrawShape(layer);
      if (flags & qlx_debug::kLightRanges) resource->DrawRange(layer);
    }
  }
  return qlx::kOk;
}

}  // namespace ruvi
