// The render meshes of one model, with a value and two texts per mesh that the decoders and generators fill, and the
// face adjacency of the whole group. The group owns all of them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "3d/base/result.h"
#include "3d/mesh/interleaved/mesh.h"

namespace ruvi {

class QLXNeighborMesh;

class QLXMeshGroup {
 public:
  QLXMeshGroup();
  ~QLXMeshGroup();
  QLXMeshGroup(const QLXMeshGroup&) = delete;
  QLXMeshGroup& operator=(const QLXMeshGroup&) = delete;

  // Discards what the group held and makes room for `count` meshes: empty slots, zero values, empty texts.
  // kOutOfMemory, leaving the group empty, when that cannot be allocated.
  QLXRESULT Allocate(uint32_t count);

  uint32_t GetNumMeshes() const { return uint32_t(meshes_.size()); }
  // The mesh in slot i, null for an empty slot or one beyond the count.
  QLXMesh* GetMesh(uint32_t i) const { return i < meshes_.size() ? meshes_[i].get() : nullptr; }
  // The mesh's interleaved form, null where GetMesh is.
  QLXMeshInterleaved* GetInterleaved(uint32_t i) const;
  // Puts a mesh into slot i, deleting the one there; ignored beyond the count.
  void SetMesh(uint32_t i, std::unique_ptr<QLXMesh> mesh);
  // Takes the mesh out of slot i, leaving the slot empty.
  std::unique_ptr<QLXMesh> ReleaseMesh(uint32_t i);

  uint32_t GetValue(uint32_t i) const { return i < values_.size() ? values_[i] : 0; }
  void SetValue(uint32_t i, uint32_t value) {
    if (i < values_.size()) values_[i] = value;
  }
  // The two texts of mesh i; `which` is 0 or 1. Empty beyond the count.
  const std::string& GetText(uint32_t which, uint32_t i) const;
  void SetText(uint32_t which, uint32_t i, std::string text);

  QLXNeighborMesh* GetNeighborMesh() const { return neighbors_.get(); }
  // Replaces the group's adjacency, deleting the one it held.
  void SetNeighborMesh(std::unique_ptr<QLXNeighborMesh> neighbors);
  std::unique_ptr<QLXNeighborMesh> ReleaseNeighborMesh();

  // Negates every normal of every mesh that has normals, for drawing the back faces.
  void ReverseNormals();

 private:
  void clear();

  std::vector<std::unique_ptr<QLXMesh>> meshes_;
  std::vector<uint32_t> values_;
  std::vector<std::string> texts_[2];
  std::unique_ptr<QLXNeighborMesh> neighbors_;
};

}  // namespace ruvi
