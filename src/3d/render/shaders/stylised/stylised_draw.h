// What the stylised shaders share: the light they shade by, taken from the lights that the view's draw collected,
// the vector from it to a vertex in the model's own space, and the working copy of a draw's mesh that carries the
// texture coordinates they compute.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "3d/base/matrix.h"
#include "3d/base/result.h"
#include "3d/mesh/interleaved/mesh.h"
#include "3d/scene/lights/light_resource.h"

namespace ruvi {

class QLXLight;
class QLXMaterialResource;
class QLXRenderLayer2;
class QLXSceneGraph;

// The textures that a stylised shader draws through, made from its colours and kept across frames while they stay
// the same: one in each layer that draws the shader, since layers with contexts of their own share no textures. A
// layer's texture is made anew only when its key (the bytes it is made from) changes, and given back to its layer
// when it is replaced and when the shader goes.
class QLXDrawTexture {
 public:
  QLXDrawTexture() = default;
  QLXDrawTexture(const QLXDrawTexture&) = delete;
  QLXDrawTexture& operator=(const QLXDrawTexture&) = delete;
  ~QLXDrawTexture() { release(); }

  // The texture for `key` on `layer`, made by `make` on a new id when the one held there does not fit.
  QLXRESULT Get(QLXRenderLayer2* layer, std::span<const uint8_t> key, const std::function<QLXRESULT(uint32_t id)>& make,
                uint32_t* out);
  void release();

 private:
  // The layer is not counted: its serial tells it from a later one at the same address.
  struct Held {
    QLXRenderLayer2* layer = nullptr;
    uint64_t serial = 0;
    uint32_t id = 0;
    std::vector<uint8_t> key;
  };
  // Gives the texture back to its layer, unless the layer has gone and taken it along.
  static void giveBack(const Held& held);
  std::vector<Held> held_;
};

// The light a stylised shader shades by: the first of the list that is not ambient, else the first.
struct QLXShadingLight {
  QLXLight* node = nullptr;
  Ref<QLXLightResource> resource;
  uint32_t type = 0;
  // For point and spot lights the light's position, for the others its direction, in the model's space.
  QLXVector3 vector;

  bool positional() const { return type == 2 || type == 3; }
  // The unit vector along which the light reaches a vertex at `position`.
  QLXVector3 toward(const QLXVector3& position) const;
};

// kOutOfRange for an empty list; a light without a resource fails as fetching it does.
QLXRESULT qlxChooseShadingLight(uint32_t lightCount, QLXLight** lights, QLXShadingLight* out);
// Puts the chosen light's vector into the space of a draw whose model matrix is `model`.
QLXRESULT qlxPlaceShadingLight(QLXShadingLight* light, const QLXMatrix4x4& model);

// How much a surface of normal `normal` faces the light along `toward`: -(toward . normal), or 0 facing away.
inline float qlxFacing(const QLXVector3& toward, const QLXVector3& normal) {
  const float d = toward.x * normal.x + toward.y * normal.y + toward.z * normal.z;
  return d <= 0 ? -d : 0.0f;
}

// Shades every vertex of `copy` by the light chosen from `lights` and placed for `model`: `shade` is given the
// vertex, its position and how much it faces the light (0 without a normal). A vertex without a position, or the
// first failure of `shade`, ends the walk.
QLXRESULT qlxShadeVertices(
    uint32_t lightCount, QLXLight** lights, const QLXMatrix4x4& model, QLXMeshInterleaved& copy,
    const std::function<QLXRESULT(QLXVertexIter& vertex, const QLXVector3& position, float lighting)>& shade);

// A copy of `source`, made by its own factory (or the shared one), with `layers` texture layers; the source's
// layers beyond that are dropped and new ones start at (0, 0).
QLXRESULT qlxCopyWithLayers(QLXMeshInterleaved& source, uint32_t layers, std::unique_ptr<QLXMesh>* out);
inline QLXMeshInterleaved* qlxInterleaved(QLXMesh* mesh) {
  void* interleaved = nullptr;
  return mesh && qlxSucceeded(mesh->QueryImplementation(QLXMesh::kInterleavedId, &interleaved))
             ? static_cast<QLXMeshInterleaved*>(interleaved)
             : nullptr;
}

// The material of entry `id` of the world's material palette, or of entry 0, the default, when that one has none.
Ref<QLXMaterialResource> qlxShadingMaterial(QLXSceneGraph* graph, uint32_t id);

}  // namespace ruvi
