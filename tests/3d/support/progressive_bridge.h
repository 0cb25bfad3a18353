// Test support: turns a progressive author mesh, as the simplifier leaves it, into what the runtime and the world
// file work with: a render mesh group (one mesh a material, one render vertex for each position a mesh uses) and
// the updates group whose steps move it between resolutions. Group resolution r is author resolution r; a mesh
// takes a step at every author step that adds to it or moves one of its corners.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "3d/geometry/simplify/progressive_mesh.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/multires/updates_group.h"

namespace ruvi::testing_progressive {

struct ProgressiveGroup {
  std::unique_ptr<QLXMeshGroup> group;  // at full resolution
  std::unique_ptr<QLXUpdatesGroup> updates;
};

struct BridgeOptions {
  bool normals = false;   // render vertices with the author normal of the corner that first used them
  bool texCoord = false;  // and one layer: the layer-0 coordinate of that corner, else the position's x and y
};

// kOutOfRange when a mesh would need more vertices than 16-bit faces can name; kWrongState for a locked mesh.
inline QLXRESULT makeProgressiveGroup(CIAuthorMesh& mesh, ProgressiveGroup& out, BridgeOptions options = {}) {
  if (mesh.IsLocked()) return qlx::kWrongState;
  constexpr uint32_t kNone = 0xFFFFFFFF;
  const uint32_t resolution = mesh.GetResolution();
  const uint32_t full = mesh.GetMaxResolution();
  mesh.SetResolution(0);
  mesh.Lock();
  const IAuthorMeshDesc desc = *mesh.GetMaxMeshDesc();
  IAuthorFace* positionFaces = nullptr;
  uint32_t* materials = nullptr;
  QLXVector3* positions = nullptr;
  IAuthorVertexUpdate* updates = nullptr;
  mesh.GetPositionFaces(&positionFaces);
  mesh.GetFaceMaterials(&materials);
  mesh.GetPositions(&positions);
  mesh.GetVertexUpdates(&updates);
  std::vector<IAuthorFace> faces(positionFaces, positionFaces + desc.numFaces);

  struct Built {
    std::vector<uint32_t> vertexOf;                    // per position, kNone until the mesh uses it
    std::vector<std::pair<uint32_t, uint32_t>> first;  // per render vertex: the (face, corner) that first used it
    std::vector<uint32_t> positionOf;
    std::vector<QLXMeshFace> faces;
    QLXUpdates updates;
    std::vector<uint32_t> sync;
  };
  const uint32_t meshes = desc.numMaterials;
  std::vector<Built> built(meshes);
  for (Built& b : built) b.vertexOf.assign(desc.numPositions, kNone);
  std::vector<uint32_t> faceInMesh(desc.numFaces, kNone);
  bool tooMany = false;
  auto renderVertex = [&](uint32_t m, uint32_t position, uint32_t face, uint32_t corner, QLXResolutionChange& step) {
    Built& b = built[m];
    if (position >= desc.numPositions) return 0u;
    if (b.vertexOf[position] == kNone) {
      if (b.positionOf.size() >= QLXMesh::kMaxVertices) tooMany = true;
      b.vertexOf[position] = uint32_t(b.positionOf.size());
      b.positionOf.push_back(position);
      b.first.push_back({face, corner});
      ++step.numVertices;
    }
    return b.vertexOf[position];
  };

  uint32_t face = 0;
  for (uint32_t r = 0; r < full && r < desc.numPositions; ++r) {
    const IAuthorVertexUpdate& update = updates[r];
    std::vector<QLXResolutionChange> steps(meshes);
    for (uint32_t f = face; f < face + update.numNewFaces && f < desc.numFaces; ++f) {
      const uint32_t m = materials[f] < meshes ? materials[f] : 0;
      faceInMesh[f] = uint32_t(built[m].faces.size());
      QLXMeshFace renderFace;
      for (uint32_t c = 0; c < 3; ++c) renderFace[c] = uint16_t(renderVertex(m, faces[f][c], f, c, steps[m]));
      built[m].faces.push_back(renderFace);
      ++steps[m].numFaces;
    }
    face += update.numNewFaces;
    for (const IAuthorFaceUpdate& u : update.faceUpdates) {
      if (u.attribute != author_attribute::kPosition || u.face >= desc.numFaces || faceInMesh[u.face] == kNone)
        continue;
      const uint32_t m = materials[u.face] < meshes ? materials[u.face] : 0;
      const uint32_t coarse = renderVertex(m, u.coarsen, u.face, u.corner, steps[m]);
      const uint32_t fine = renderVertex(m, u.refine, u.face, u.corner, steps[m]);
      built[m].updates.faceUpdates.push_back({faceInMesh[u.face], u.corner, fine, coarse});
      built[m].faces[faceInMesh[u.face]][u.corner] = uint16_t(fine);
      faces[u.face][u.corner] = u.refine;
      ++steps[m].numFaceUpdates;
    }
    for (uint32_t m = 0; m < meshes; ++m) {
      const QLXResolutionChange& s = steps[m];
      if (s.numVertices == 0 && s.numFaces == 0 && s.numFaceUpdates == 0) continue;
      built[m].updates.changes.push_back(s);
      built[m].sync.push_back(r);
    }
  }

  IAuthorFace* normalFaces = nullptr;
  QLXVector3* normals = nullptr;
  IAuthorFace* texFaces = nullptr;
  QLXVec4* texCoords = nullptr;
  const bool haveNormals =
      options.normals && qlxSucceeded(mesh.GetNormalFaces(&normalFaces)) && qlxSucceeded(mesh.GetNormals(&normals));
  const bool haveCoords = options.texCoord && mesh.HasTexFaces(0) && qlxSucceeded(mesh.GetTexFaces(0, &texFaces)) &&
                          qlxSucceeded(mesh.GetTexCoords(&texCoords));
  mesh.Unlock();
  mesh.SetResolution(resolution);
  if (tooMany) return qlx::kOutOfRange;

  QLXVertexAttributes flags = vertex::kPositions;
  if (options.normals) flags |= vertex::kNormals;
  if (options.texCoord) flags = vertex::withLayers(flags, 1);
  out.group = std::make_unique<QLXMeshGroup>();
  out.updates = std::make_unique<QLXUpdatesGroup>();
  if (const QLXRESULT r = out.group->Allocate(meshes); qlxFailed(r)) return r;
  for (uint32_t m = 0; m < meshes; ++m) {
    Built& b = built[m];
    auto render = std::make_unique<QLXMeshInterleaved>();
    const uint32_t vertices = uint32_t(b.positionOf.size()), count = uint32_t(b.faces.size());
    if (const QLXRESULT r = render->Allocate(flags, std::max(vertices, 1u), std::max(count, 1u)); qlxFailed(r))
      return r;
    QLXVertexIter it;
    render->GetVertexIter(it);
    for (uint32_t v = 0; v < vertices; ++v, it.Next()) {
      const uint32_t p = b.positionOf[v];
      const auto [f, c] = b.first[v];
      *it.GetPosition() = positions[p];
      if (QLXVector3* n = it.GetNormal()) {
        const uint32_t index = haveNormals ? normalFaces[f][c] : kNone;
        *n = index < desc.numNormals ? normals[index] : QLXVector3{0, 0, 1};
      }
      if (QLXVector2* uv = it.GetTexCoord(0)) {
        const uint32_t index = haveCoords ? texFaces[f][c] : kNone;
        *uv = index < desc.numTexCoords ? QLXVector2{texCoords[index].x, texCoords[index].y}
                                        : QLXVector2{positions[p].x, positions[p].y};
      }
    }
    std::copy(b.faces.begin(), b.faces.end(), render->GetFaceData());
    render->SetNumVertices(vertices);
    render->SetNumFaces(count);
    out.group->SetMesh(m, std::move(render));
    out.updates->meshes.push_back(std::move(b.updates));
    out.updates->sync.push_back(std::move(b.sync));
  }
  out.updates->availableResolution = out.updates->finalResolution = full;
  return qlx::kOk;
}

}  // namespace ruvi::testing_progressive
