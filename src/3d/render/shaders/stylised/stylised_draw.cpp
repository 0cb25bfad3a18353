/*
 * Chooses one light for a stylised draw, brings it into the model's space and walks a mesh copy's
 * vertices, handing the lighting of each to the shader's callback. The copy comes from
 * qlxCopyWithLayers, which has to run before the walk so that the callback has layers to fill.
 * Textures are held per layer, matched by address and serial together. Layers are held uncounted,
 * so an address is checked against the list of live layers before a held texture is deleted
 * through it.
 */
#include "3d/render/shaders/stylised/stylised_draw.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "3d/base/material.h"
#include "3d/base/sg_matrix.h"
#include "3d/render/layer/render_layer_core.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/lights/light.h"

namespace ruvi {

namespace {
// A zero vector comes back unchanged, which spares a division by zero when a vertex lies exactly
// at the light.
QLXVector3 unit(QLXVector3 v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return length > 0 ? QLXVector3{v.x / length, v.y / length, v.z / length} : v;
}

// Whether the layer at that address is still the one of that serial.
bool live(QLXRenderLayer2* layer, uint64_t serial) {
  // The address is only compared until it is found in the list; the serial is read through the
  // list's own entry, so a layer that has gone is not dereferenced.
  const auto& layers = CQLXRenderLayer2::liveLayers();
  const auto found = std::find(layers.begin(), layers.end(), layer);
  return found != layers.end() && (*found)->serial() == serial;
}

}  // namespace

QLXVector3 QLXShadingLight::toward(const QLXVector3& position) const {
  if (!positional()) return vector;
  return unit({position.x - vector.x, position.y - vector.y, position.z - vector.z});
}

// Ambient lights, null entries and lights whose resource cannot be fetched are passed over in the
// first walk. With types 0, 2, 1 the second light is taken; with only type 0 the walk finds none
// and the first light serves, this time returning its own errors.
QLXRESULT qlxChooseShadingLight(uint32_t lightCount, QLXLight** lights, QLXShadingLight* out) {
  if (lightCount == 0 || !lights) return qlx::kOutOfRange;
  *out = {};
  for (uint32_t i = 0; i < lightCount && !out->node; ++i) {
    Ref<QLXLightResource> resource;
    if (!lights[i] || qlxFailed(lights[i]->GetLightResource(&resource)) || !resource) continue;
    if (resource->GetType() != 0) *out = {lights[i], resource, resource->GetType(), {}};
  }
  if (out->node) return qlx::kOk;
  if (!lights[0]) return qlx::kNullPointer;
  Ref<QLXLightResource> first;
  const QLXRESULT fetched = lights[0]->GetLightResource(&first);
  if (qlxFailed(fetched)) return fetched;
  if (!first) return qlx::kNullPointer;
  *out = {lights[0], first, first->GetType(), {}};
  return qlx::kOk;
}

QLXRESULT qlxPlaceShadingLight(QLXShadingLight* light, const QLXMatrix4x4& model) {
  QLXSGMatrix world;
  const QLXRESULT fetched = light->node->GetWorldMatrix(&world);
  if (qlxFailed(fetched)) return fetched;
  const float w = light->positional() ? 1.0f : 0.0f;
  // A positional light is its node's origin with w = 1, so translations move it; other lights are
  // the node's -z axis with w = 0, which a translation leaves alone.
  const QLXSGVector inWorld = world * QLXSGVector(0, 0, light->positional() ? 0.0f : -1.0f, w);
  QLXMatrix4x4 toModel;
  if (qlxFailed(toModel.Invert3x4(model))) return qlx::kOutOfRange;
  const std::array<float, 4> placed = toModel.transform({inWorld.x, inWorld.y, inWorld.z, w});
  light->vector = {placed[0], placed[1], placed[2]};
  // The inverse model matrix also undoes the model's scale: in a model scaled by 2 a direction
  // arrives with length 0.5 and would halve the lighting.
  if (light->type == 1) light->vector = unit(light->vector);
  return qlx::kOk;
}

QLXRESULT qlxShadeVertices(
    uint32_t lightCount, QLXLight** lights, const QLXMatrix4x4& model, QLXMeshInterleaved& copy,
    const std::function<QLXRESULT(QLXVertexIter& vertex, const QLXVector3& position, float lighting)>& shade) {
  QLXShadingLight light;
  QLXRESULT result = qlxChooseShadingLight(lightCount, lights, &light);
  if (qlxSucceeded(result)) result = qlxPlaceShadingLight(&light, model);
  if (qlxFailed(result)) return result;
  QLXVertexIter vertices;
  if (qlxFailed(result = copy.GetVertexIter(vertices))) return result;
  for (uint32_t v = 0, count = copy.GetNumVertices(); v < count && vertices.Current(); ++v, vertices.Next()) {
    const QLXVector3* position = vertices.GetPosition();
    if (!position) return qlx::kNotInitialised;
    const QLXVector3* normal = vertices.GetNormal();
    const float lighting = normal ? qlxFacing(light.toward(*position), *normal) : 0.0f;
    if (qlxFailed(result = shade(vertices, *position, lighting))) return result;
  }
  return qlx::kOk;
}

QLXRESULT qlxCopyWithLayers(QLXMeshInterleaved& source, uint32_t layers, std::unique_ptr<QLXMesh>* out) {
  QLXMeshFactory* factory = source.GetFactory();
  std::unique_ptr<QLXMesh> copy = factory ? factory->CreateMesh() : QLXMeshInterleavedFactory::Shared().CreateMesh();
  if (!copy) return qlx::kOutOfMemory;
  QLXRESULT result =
      copy->Allocate(vertex::withLayers(source.GetAttributes(), layers), source.GetNumVertices(), source.GetNumFaces());
  // Copy comes after Allocate, so the vertices land in a layout that already has the wanted
  // layers; on failure out is left untouched.
  if (qlxSucceeded(result)) result = copy->Copy(source);
  if (qlxFailed(result)) return result;
  *out = std::move(copy);
  return qlx::kOk;
}

Ref<QLXMaterialResource> qlxShadingMaterial(QLXSceneGraph* graph, uint32_t id) {
  if (!graph) return nullptr;
  Ref<QLXPalette> palette;
  if (qlxFailed(graph->GetPalette(QLXPaletteType::Materials, &palette)) || !palette) return nullptr;
  for (const uint32_t entry : {id, 0u}) {
    Ref<QLXMaterialResource> found;
    if (qlxSucceeded(palette->GetResourcePtr(entry, &found)) && found) return found;
  }
  return nullptr;
}

QLXRESULT QLXDrawTexture::Get(QLXRenderLayer2* layer, std::span<const uint8_t> key,
                              const std::function<QLXRESULT(uint32_t id)>& make, uint32_t* out) {
  if (!layer || !out) return qlx::kNullPointer;
  const auto* core = dynamic_cast<const CQLXRenderLayer2*>(layer);
  const uint64_t serial = core ? core->serial() : 0;
  const auto mine = std::find_if(held_.begin(), held_.end(),
                                 [&](const Held& held) { return held.layer == layer && held.serial == serial; });
  if (mine != held_.end()) {
    // The layer is asked whether it still has the id, and the four-iterator std::equal also
    // compares lengths, so a key that is merely a prefix of the other does not match.
    bool present = false;
    if (qlxSucceeded(layer->IsTexture(mine->id, &present)) && present &&
        std::equal(key.begin(), key.end(), mine->key.begin(), mine->key.end())) {
      *out = mine->id;
      return qlx::kOk;
    }
    // The old texture goes before the new one is made, so a failing make leaves no entry for this
    // layer and the next call tries again.
    giveBack(*mine);
    held_.erase(mine);
  }
  // Those of layers that have gone went with them.
  std::erase_if(held_, [](const Held& held) { return !live(held.layer, held.serial); });
  uint32_t id = 0;
  QLXRESULT result = layer->GenerateTextureId(&id);
  if (qlxSucceeded(result)) result = make(id);
  if (qlxFailed(result)) {
    if (id != 0) layer->DeleteTexture(id);
    return result;
  }
  held_.push_back({layer, serial, id, std::vector<uint8_t>(key.begin(), key.end())});
  *out = id;
  return qlx::kOk;
}

void QLXDrawTexture::giveBack(const Held& held) {
  // A layer made later at the address of one that has gone holds others under those ids.
  if (held.id != 0 && live(held.layer, held.serial)) held.layer->DeleteTexture(held.id);
}

void QLXDrawTexture::release() {
  // Emptying held_ before the walk makes a second release do nothing.
  for (const Held& held : std::exchange(held_, {})) giveBack(held);
}

}  // namespace ruvi
