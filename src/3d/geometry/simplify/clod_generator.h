// The progressive-mesh generator. It turns a progressive author mesh into a continuous-level-of-detail one:
// contracting the vertex pair of least quadric error again and again, it records for every removed position the
// vertex update that undoes the contraction, then renumbers faces, positions and attributes so that resolution r
// is the first r positions. The mesh is rewritten in place; a map tells where every old element went.
#pragma once

#include <cstdint>

#include "3d/base/result.h"
#include "3d/base/unknown.h"
#include "3d/geometry/simplify/author_mesh_map.h"
#include "3d/geometry/simplify/progressive_mesh.h"

namespace ruvi {

struct QLXCLODParams {
  static constexpr uint32_t kPositionsAndAttributes = 0;  // 1 means the same
  static constexpr uint32_t kReselectNormals = 3;         // also picks the normals around each contraction anew

  uint32_t unused[2] = {0, 0};
  uint32_t mode = kPositionsAndAttributes;
  float creaseAngle = 75;  // degrees, for kReselectNormals
};

class CQLXAuthorCLODGen final : public QLXUnknown {
 public:
  static constexpr float kFlipAngle = 89.9f;  // degrees a remaining face may turn in one contraction

  // On success *outMesh is `mesh` itself, rewritten, and *outMap where its old elements went. Modes other than 0,
  // 1 and 3 give kUnknownMode with nothing done. The progress argument is not used.
  QLXRESULT Generate(const QLXCLODParams* params, const void* progress, CIAuthorMesh* mesh, Ref<CIAuthorMesh>* outMesh,
                     Ref<CQLXAuthorMeshMap>* outMap);

 private:
  bool running_ = false;
};

}  // namespace ruvi
