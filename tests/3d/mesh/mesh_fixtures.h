// Small meshes and mesh groups written out vertex by vertex for the mesh layer's tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "3d/mesh/group/mesh_group.h"

namespace ruvi::testing_mesh {

struct Vertex {
  QLXVector3 position;
  QLXVector3 normal;
  QLXVector2 uv;
};

// A mesh of positions (with normals and one layer when `flags` asks for them) and the given faces.
inline std::unique_ptr<QLXMeshInterleaved> makeMesh(const std::vector<Vertex>& vertices,
                                                    const std::vector<QLXMeshFace>& faces,
                                                    QLXVertexAttributes flags = vertex::kPositions) {
  auto mesh = std::make_unique<QLXMeshInterleaved>();
  EXPECT_EQ(mesh->Allocate(flags, uint32_t(vertices.size()), uint32_t(faces.size())), qlx::kOk);
  QLXVertexIter it;
  mesh->GetVertexIter(it);
  for (const Vertex& v : vertices) {
    *it.GetPosition() = v.position;
    if (QLXVector3* normal = it.GetNormal()) *normal = v.normal;
    if (QLXVector2* uv = it.GetTexCoord(0)) *uv = v.uv;
    it.Next();
  }
  std::copy(faces.begin(), faces.end(), mesh->GetFaceData());
  return mesh;
}

inline std::unique_ptr<QLXMeshGroup> makeGroup(std::vector<std::unique_ptr<QLXMeshInterleaved>> meshes) {
  auto group = std::make_unique<QLXMeshGroup>();
  EXPECT_EQ(group->Allocate(uint32_t(meshes.size())), qlx::kOk);
  for (uint32_t i = 0; i < meshes.size(); ++i) group->SetMesh(i, std::move(meshes[i]));
  return group;
}

template <class... Meshes>
std::unique_ptr<QLXMeshGroup> groupOf(Meshes... meshes) {
  std::vector<std::unique_ptr<QLXMeshInterleaved>> list;
  (list.push_back(std::move(meshes)), ...);
  return makeGroup(std::move(list));
}

}  // namespace ruvi::testing_mesh
