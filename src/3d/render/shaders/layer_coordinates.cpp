#include "3d/render/shaders/layer_coordinates.h"

#include <cstddef>
#include <type_traits>

#include "3d/mesh/interleaved/mesh.h"
#include "3d/scene/models/model_data.h"

namespace ruvi {
namespace {

// The mapper of each texture mode.
constexpr std::array<uint32_t, QLXLayerCoordinates::kMostMode + 1> kMapperOfMode = {
    kUVNone, kUVPlanar, kUVCylindrical, kUVSpherical, kUVReflection, kUVDiffuse, kUVSpecular};

}  // namespace

QLXLayerCoordinates::QLXLayerCoordinates() {
  for (uint32_t layer = 0; layer < kQlxTextureLayers; ++layer) {
    mappings_[layer].layer = layer;
    mappings_[layer].mode = kUVNone;
    generators_[layer] = makeRef<CQLXUVGenerator>();
  }
}

void QLXLayerCoordinates::SetMeshFactory(QLXMeshFactory* factory) {
  for (QLXUVMapSettings& mapping : mappings_) mapping.meshFactory = factory;
}

bool QLXLayerCoordinates::SetMode(uint32_t layer, uint32_t mode) {
  if (!generators_[layer]) generators_[layer] = makeRef<CQLXUVGenerator>();
  if (mode > kMostMode) return false;
  mappings_[layer].mode = kMapperOfMode[mode];
  return true;
}

bool QLXLayerCoordinates::Generate(uint32_t layer, QLXMeshInterleaved** slot, QLXTextureState* state) {
  QLXUVMapSettings& mapping = mappings_[layer];
  // Without a render record there is nothing to restore: the mesh's own coordinates stand.
  if (!slot || !*slot || (!state && mapping.mode == kUVNone)) return true;
  // The draw's texture state is the head of the mesh's render record, which the generator keeps its
  // coordinates in.
  static_assert(std::is_standard_layout_v<QLXRenderRecord> && offsetof(QLXRenderRecord, state) == 0);
  mapping.record = state ? reinterpret_cast<QLXRenderRecord*>(state) : nullptr;
  QLXMeshInterleaved* const own = *slot;
  QLXMesh* mesh = own;
  if (const auto wider = widened_.find(own); wider != widened_.end()) {
    // The copy takes the model's vertices again when they may have changed since it last did, as a skin or a
    // deformation moves them in place between draws.
    Widened& copy = wider->second;
    if (copy.stamp == own->GetChangeStamp() ||
        (copy.mesh->GetNumVertices() == own->GetNumVertices() && qlxSucceeded(copy.mesh->Copy(*own)))) {
      copy.stamp = own->GetChangeStamp();
      mesh = copy.mesh.get();
    } else {
      // The render record names the copy as the mesh its coordinates were made for; it goes with the copy.
      if (mapping.record && static_cast<QLXMesh*>(mapping.record->mesh) == copy.mesh.get()) {
        mapping.record->mesh = nullptr;
      }
      widened_.erase(wider);
    }
  }
  std::unique_ptr<QLXMesh> replacement;
  const bool generated = generators_[layer] && qlxSucceeded(generators_[layer]->MapMesh(mesh, &replacement, &mapping));
  if (generated) {
    // A mesh with too few layers is drawn as a wider copy kept here; the model keeps its own.
    if (replacement) mesh = (widened_[own] = {std::move(replacement), own->GetChangeStamp()}).mesh.get();
    void* interleaved = nullptr;
    if (mesh != *slot && qlxSucceeded(mesh->QueryImplementation(QLXMesh::kInterleavedId, &interleaved))) {
      *slot = static_cast<QLXMeshInterleaved*>(interleaved);
    }
  }
  if (state) {
    state->wrapTransforms[layer] = mapping.wrapTransform;
    state->textureTransforms[layer] = mapping.textureTransform;
    state->coordinateModes[layer] = mapping.mode;
  }
  return generated;
}

}  // namespace ruvi
