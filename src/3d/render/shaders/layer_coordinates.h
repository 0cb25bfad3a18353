// The texture coordinates that a shader generates for its eight layers: one generator and one mapping record a
// layer. The standard shader and the programmable shader each keep one.
#pragma once

#include <array>
#include <cstdint>

#include "3d/base/shader.h"
#include "3d/geometry/mapping/uv_generator.h"

namespace ruvi {

class QLXMeshFactory;

class QLXLayerCoordinates {
 public:
  // Modes 0 to 6 of a layer: none, planar, cylindrical, spherical, reflection, diffuse and specular light.
  static constexpr uint32_t kMostMode = 6;

  QLXLayerCoordinates();

  QLXUVMapSettings& mapping(uint32_t layer) { return mappings_[layer]; }
  const QLXUVMapSettings& mapping(uint32_t layer) const { return mappings_[layer]; }
  bool hasGenerator(uint32_t layer) const { return generators_[layer] != nullptr; }
  void SetMeshFactory(QLXMeshFactory* factory);
  // Chooses the layer's mapper for a texture mode, making its generator when it has none; a mode above the last
  // is refused and the mapper stays.
  bool SetMode(uint32_t layer, uint32_t mode);
  // Fills the layer's coordinates of the draw's mesh and writes the layer's transforms and mapper into the draw's
  // texture state. A mesh with too few layers is replaced in its place by a wider one, its added layers copied from
  // the first, and the slot takes that. False when the generator failed, or when such a mesh has no place to be
  // replaced in.
  bool Generate(uint32_t layer, QLXMeshInterleaved** slot, const QLXMeshPlace* place, QLXTextureState* state);

 private:
  std::array<Ref<CQLXUVGenerator>, kQlxTextureLayers> generators_;
  std::array<QLXUVMapSettings, kQlxTextureLayers> mappings_;
};

}  // namespace ruvi
