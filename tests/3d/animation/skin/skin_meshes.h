// Meshes for skinning tests: positions given, one normal for all, and a vertex's position read back from a group.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "3d/animation/skin/skin.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/interleaved/mesh_iterators.h"

namespace ruvi::testing_skin {

// A weight of a vertex of a mesh on a bone.
inline QLXVertexWeight record(int32_t mesh, int32_t vertex, int32_t bone, float weight = 1) {
  QLXVertexWeight w;
  w.meshIndex = mesh;
  w.vertexIndex = vertex;
  w.boneIndex = bone;
  w.weight = weight;
  return w;
}

inline std::unique_ptr<QLXMeshInterleaved> meshOf(const std::vector<QLXVector3>& positions,
                                                  QLXVector3 normal = {0, 0, 1}) {
  auto mesh = std::make_unique<QLXMeshInterleaved>();
  EXPECT_EQ(mesh->Allocate(vertex::kPositions | vertex::kNormals, uint32_t(positions.size()), 1), qlx::kOk);
  mesh->SetNumVertices(uint32_t(positions.size()));
  QLXVertexIter it;
  mesh->GetVertexIter(it);
  for (QLXVector3 p : positions) {
    *it.GetPosition() = p;
    *it.GetNormal() = normal;
    it.Next();
  }
  return mesh;
}

inline QLXVector3 positionOf(QLXMeshGroup& group, uint32_t mesh, uint32_t v) {
  QLXVector3Iter it;
  group.GetMesh(mesh)->GetPositionIter(it);
  return *it.Index(v);
}

}  // namespace ruvi::testing_skin
