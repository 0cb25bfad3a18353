/*
 * Keeps meshes, values and texts in parallel arrays that Allocate sizes together, so one slot
 * number is good for all of them. An index beyond the count is ignored or gets an empty answer,
 * with no error code.
 */
#include "3d/mesh/group/mesh_group.h"

#include "3d/mesh/neighbor/neighbor_mesh.h"
#include "3d/mesh/support/allocation.h"

namespace ruvi {

QLXMeshGroup::QLXMeshGroup() = default;

// Defined here, where QLXNeighborMesh is a complete type, because the unique_ptr member needs that
// to delete it.
QLXMeshGroup::~QLXMeshGroup() = default;

void QLXMeshGroup::clear() {
  meshes_.clear();
  values_.clear();
  texts_[0].clear();
  texts_[1].clear();
}

QLXRESULT QLXMeshGroup::Allocate(uint32_t count) {
  clear();
  const bool made = qlxAllocated([&] {
    meshes_.resize(count);
    values_.resize(count);
    texts_[0].resize(count);
    texts_[1].resize(count);
  });
  if (made) return qlx::kOk;
  // A failure halfway leaves arrays of different lengths, so all are emptied again.
  clear();
  return qlx::kOutOfMemory;
}

QLXMeshInterleaved* QLXMeshGroup::GetInterleaved(uint32_t i) const {
  void* form = nullptr;
  QLXMesh* mesh = GetMesh(i);
  if (!mesh || qlxFailed(mesh->QueryImplementation(QLXMesh::kInterleavedId, &form))) return nullptr;
  return static_cast<QLXMeshInterleaved*>(form);
}

void QLXMeshGroup::SetMesh(uint32_t i, std::unique_ptr<QLXMesh> mesh) {
  if (i < meshes_.size()) meshes_[i] = std::move(mesh);
}

std::unique_ptr<QLXMesh> QLXMeshGroup::ReleaseMesh(uint32_t i) {
  return i < meshes_.size() ? std::move(meshes_[i]) : nullptr;
}

const std::string& QLXMeshGroup::GetText(uint32_t which, uint32_t i) const {
  // The shared empty string lives as long as the program, so a reference can be returned for a bad
  // index too.
  static const std::string kNone;
  return which < 2 && i < texts_[which].size() ? texts_[which][i] : kNone;
}

void QLXMeshGroup::SetText(uint32_t which, uint32_t i, std::string text) {
  if (which < 2 && i < texts_[which].size()) texts_[which][i] = std::move(text);
}

void QLXMeshGroup::SetNeighborMesh(std::unique_ptr<QLXNeighborMesh> neighbors) { neighbors_ = std::move(neighbors); }

std::unique_ptr<QLXNeighborMesh> QLXMeshGroup::ReleaseNeighborMesh() { return std::move(neighbors_); }

void QLXMeshGroup::ReverseNormals() {
  for (const auto& mesh : meshes_) {
    if (!mesh || !(mesh->GetAttributes() & vertex::kNormals)) continue;
    QLXVector3Iter normals;
    // For an interleaved mesh this draws a new stamp and spans the full vertex capacity, not just
    // the vertices in use.
    mesh->GetNormalIter(normals);
    while (QLXVector3* normal = normals.Next()) *normal = -*normal;
  }
}

}  // namespace ruvi
