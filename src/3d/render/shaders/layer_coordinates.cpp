#include "3d/render/shaders/layer_coordinates.h"

#include <cstddef>
#include <type_traits>

#include "3d/mesh/group/mesh_group.h"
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

bool QLXLayerCoordinates::Generate(uint32_t layer, QLXMeshInterleaved** slot, const QLXMeshPlace* place,
                                   QLXTextureState* state) {
  QLXUVMapSettings& mapping = mappings_[layer];
  // Without a render record there is nothing to restore: the mesh's own coordinates stand.
  if (!slot || !*slot || (!state && mapping.mode == kUVNone)) return true;
  // The draw's texture state is the head of the mesh's render record, which the generator keeps its
  // coordinates in.
  static_assert(std::is_standard_layout_v<QLXRenderRecord> && offsetof(QLXRenderRecord, state) == 0);
  mapping.record = state ? reinterpret_cast<QLXRenderRecord*>(state) : nullptr;
  QLXMesh* const own = *slot;
  std::unique_ptr<QLXMesh> replacement;
  bool generated = generators_[layer] && qlxSucceeded(generators_[layer]->MapMesh(own, &replacement, &mapping));
  if (replacement) {
    void* interleaved = nullptr;
    const bool placed = place && place->group && place->group->GetMesh(place->index) == own;
    if (generated && placed && qlxSucceeded(replacement->QueryImplementation(QLXMesh::kInterleavedId, &interleaved)) &&
        interleaved) {
      // The wider mesh takes the old one's place in its group, which frees the old one.
      place->group->SetMesh(place->index, std::move(replacement));
      *slot = static_cast<QLXMeshInterleaved*>(interleaved);
    } else {
      // Nothing keeps the wider mesh: the draw keeps its own, and its record forgets the one that goes.
      if (mapping.record && static_cast<QLXMesh*>(mapping.record->mesh) == replacement.get()) {
        mapping.record->mesh = nullptr;
      }
      generated = false;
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
