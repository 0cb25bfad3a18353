/*
 * Keeps, for six element kinds, arrays from old index to new. Allocate sizes them from a mesh's
 * maximum description and AllocateMaps fills them with the identity, after which Concatenate
 * chains a later renumbering onto them.
 */
#include "3d/geometry/simplify/author_mesh_map.h"

#include <new>
#include <numeric>

#include "3d/geometry/simplify/progressive_mesh.h"

namespace ruvi {

QLXRESULT CQLXAuthorMeshMap::Allocate(const CIAuthorMesh& mesh) {
  const IAuthorMeshDesc& d = *mesh.GetMaxMeshDesc();
  lengths_ = {d.numFaces, d.numPositions, d.numNormals, d.numTexCoords, d.numDiffuseColors, d.numSpecularColors};
  return AllocateMaps();
}

QLXRESULT CQLXAuthorMeshMap::AllocateMaps() {
  try {
    for (uint32_t kind = 0; kind < kKinds; ++kind) {
      maps_[kind].resize(lengths_[kind]);
      std::iota(maps_[kind].begin(), maps_[kind].end(), 0u);
    }
  } catch (const std::bad_alloc&) {
    return qlx::kOutOfMemory;
  }
  return qlx::kOk;
}

Ref<CQLXAuthorMeshMap> CQLXAuthorMeshMap::Clone() const {
  Ref<CQLXAuthorMeshMap> copy(new (std::nothrow) CQLXAuthorMeshMap);
  if (!copy) return nullptr;
  try {
    copy->lengths_ = lengths_;
    copy->maps_ = maps_;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return copy;
}

QLXRESULT CQLXAuthorMeshMap::Concatenate(const CQLXAuthorMeshMap& other) {
  for (uint32_t kind = 0; kind < kKinds; ++kind) {
    for (uint32_t& entry : maps_[kind]) {
      // If old 3 stands at 8 here and `other` sends 8 to 2, old 3 ends at 2. Lookup checks the
      // bounds, so `other` may be shorter.
      if (entry != kNone) entry = other.Lookup(kind, entry);
    }
  }
  return qlx::kOk;
}

}  // namespace ruvi
