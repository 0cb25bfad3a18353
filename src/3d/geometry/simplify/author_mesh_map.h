// Where the elements of a progressive author mesh went when the mesh was renumbered: for faces, positions, normals,
// texture coordinates and diffuse and specular colours, the new index of every old one, or kNone.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "3d/base/result.h"
#include "3d/base/unknown.h"

namespace ruvi {

class CIAuthorMesh;

class CQLXAuthorMeshMap final : public QLXUnknown {
 public:
  static constexpr uint32_t kNone = 0xFFFFFFFF;
  // The kinds, in the order of the arrays.
  static constexpr uint32_t kFaces = 0, kPositions = 1, kNormals = 2, kTexCoords = 3, kDiffuse = 4, kSpecular = 5;
  static constexpr uint32_t kKinds = 6;

  // Lengths from the mesh's maximum description, then identity maps.
  QLXRESULT Allocate(const CIAuthorMesh& mesh);
  // A map of equal lengths and contents, or null.
  Ref<CQLXAuthorMeshMap> Clone() const;
  // Composes: every entry e other than kNone becomes other[e] (kNone where `other` has no entry e).
  QLXRESULT Concatenate(const CQLXAuthorMeshMap& other);

  uint32_t* GetFaceMap() { return GetMap(kFaces); }
  uint32_t* GetPositionMap() { return GetMap(kPositions); }
  uint32_t* GetNormalMap() { return GetMap(kNormals); }
  uint32_t* GetTexCoordMap() { return GetMap(kTexCoords); }
  uint32_t* GetDiffuseMap() { return GetMap(kDiffuse); }
  uint32_t* GetSpecularMap() { return GetMap(kSpecular); }
  uint32_t* GetMap(uint32_t kind) { return kind < kKinds ? maps_[kind].data() : nullptr; }
  const std::vector<uint32_t>& Map(uint32_t kind) const { return maps_[kind < kKinds ? kind : 0]; }
  uint32_t GetMapSize(uint32_t kind) const { return kind < kKinds ? uint32_t(maps_[kind].size()) : 0; }
  // Takes effect at the next AllocateMaps.
  void SetMapSize(uint32_t kind, uint32_t length) {
    if (kind < kKinds) lengths_[kind] = length;
  }
  // Every array becomes the identity of its length.
  QLXRESULT AllocateMaps();
  // The new index of old element `index` of a kind; kNone when it has none.
  uint32_t Lookup(uint32_t kind, uint32_t index) const {
    return kind < kKinds && index < maps_[kind].size() ? maps_[kind][index] : kNone;
  }

 private:
  std::array<uint32_t, kKinds> lengths_{};
  std::array<std::vector<uint32_t>, kKinds> maps_;
};

}  // namespace ruvi
