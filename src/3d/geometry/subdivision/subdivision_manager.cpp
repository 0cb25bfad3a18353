/*
 * Holds the refinement settings, roots a quadtree on each input face and grows those trees again
 * on request. InitMesh links the faces through the group's adjacency, fills the base vertices
 * through UpdateBaseVertices and ends by making the output meshes, so the mesh factory must be set
 * before it. Rebuild folds the trees back to their roots and steps them down again. A raised
 * dirty_ makes the next GetOutput write anew, and busy_ keeps a rebuild from starting inside a
 * running pass.
 */
#include "3d/geometry/subdivision/subdivision_manager.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "3d/mesh/neighbor/neighbor_mesh.h"

namespace ruvi {

namespace {

// No tree grows beyond this many triangles or vertices in all, whatever the settings say.
constexpr uint32_t kMaxTriangles = 1u << 24;
constexpr uint32_t kMaxVertices = 1u << 24;

}  // namespace

QLXSubdivisionManager::QLXSubdivisionManager() { mask_.SetTension(tension_); }

QLXSubdivisionManager::~QLXSubdivisionManager() = default;

QLXRESULT QLXSubdivisionManager::SetBool(uint32_t id, bool value) {
  if (id >= subdiv::kBools) return qlx::kFailed;
  bools_[id] = value;
  // Leaving adaptive mode discards the uneven trees, so that uniform refinement starts again from
  // the roots. The flag is already stored when Rebuild refuses because a pass is running.
  if (id == subdiv::kAdaptive && !value) {
    dirty_ = true;
    return Rebuild();
  }
  return qlx::kOk;
}

QLXRESULT QLXSubdivisionManager::GetBool(uint32_t id, bool* out) const {
  if (id >= subdiv::kBools || !out) return qlx::kFailed;
  *out = bools_[id];
  return qlx::kOk;
}

QLXRESULT QLXSubdivisionManager::SetInteger(uint32_t id, uint32_t value) {
  if (id >= subdiv::kIntegers) return qlx::kFailed;
  // Only a new depth calls for another pass. Budgets are read when meshes are made or grown, and
  // the allocator block sizes only in InitMesh, so a later change to those has no effect on the
  // pools.
  if (id == subdiv::kDepth && value != integers_[id]) dirty_ = true;
  integers_[id] = value;
  return qlx::kOk;
}

QLXRESULT QLXSubdivisionManager::GetInteger(uint32_t id, uint32_t* out) const {
  if (id >= subdiv::kIntegers || !out) return qlx::kFailed;
  *out = integers_[id];
  return qlx::kOk;
}

QLXRESULT QLXSubdivisionManager::SetFloat(uint32_t id, float value) {
  if (id != subdiv::kTension) return qlx::kFailed;
  // Checked before the clamp, which would let a NaN through and spread it into the mask weights.
  if (std::isnan(value)) return qlx::kOutOfRange;
  // A fraction here, not a percentage: 0.65 gives w = 0.35 * 0.2 = 0.07 and w2 = 0.14.
  tension_ = std::clamp(value, 0.0f, 1.0f);
  mask_.SetTension(tension_);
  dirty_ = true;
  return qlx::kOk;
}

QLXRESULT QLXSubdivisionManager::GetFloat(uint32_t id, float* out) const {
  if (id != subdiv::kTension || !out) return qlx::kFailed;
  *out = tension_;
  return qlx::kOk;
}

QLXRESULT QLXSubdivisionManager::SetAdaptiveMetric(QLXAdaptiveMetric* metric) {
  if (!metric) return qlx::kFailed;
  metric_ = metric;
  return qlx::kOk;
}

QLXRESULT QLXSubdivisionManager::SetMeshFactory(QLXMeshFactory* factory) {
  if (!factory) return qlx::kFailed;
  factory_ = factory;
  return qlx::kOk;
}

QLXRESULT QLXSubdivisionManager::InitMesh(QLXMeshGroup* group) {
  if (!group) return qlx::kNullPointer;
  // The trees are rooted once; a later call with any group leaves them as they are.
  if (!bases_.empty()) return qlx::kOk;
  QLXNeighborMesh* neighbors = group->GetNeighborMesh();
  if (!neighbors) {
    auto built = std::make_unique<QLXNeighborMesh>();
    QLXRESULT r = built->Allocate(group);
    if (qlxSucceeded(r)) r = QLXNeighborMeshBuilder().Build(built.get(), group, nullptr);
    if (qlxFailed(r)) return r;
    built->SetFlag(1);
    // The raw pointer stays good after the move below, since only the ownership passes to the
    // group.
    neighbors = built.get();
    group->SetNeighborMesh(std::move(built));
  }
  if (!neighbors->GetMeshGroup()) return qlx::kGeometryUnbound;
  QLXNeighborMeshBuilder::MarkDiscontinuities(group, neighbors);

  triangles_.Configure(integers_[subdiv::kTriangleBlock], integers_[subdiv::kTriangleGrowth], kMaxTriangles);
  vertices_.Configure(integers_[subdiv::kVertexBlock], integers_[subdiv::kVertexGrowth], kMaxVertices);
  allocatorsReady_ = true;

  const uint32_t meshes = group->GetNumMeshes();
  uint64_t faces = 0, vertexTotal = 0;
  meshVertexOffset_.assign(meshes, 0);
  meshVertexCount_.assign(meshes, 0);
  meshFlags_.assign(meshes, vertex::kPositions);
  meshValues_.assign(meshes, 0);
  std::vector<uint32_t> faceOffset(meshes, 0);
  for (uint32_t m = 0; m < meshes; ++m) {
    const QLXMesh* mesh = group->GetMesh(m);
    // Running sums place every mesh's faces and vertices in the shared arrays: meshes of 4 and 6
    // faces start at 0 and 4. A null mesh keeps its slot with a count of zero, so mesh indices
    // still match the group's.
    faceOffset[m] = uint32_t(faces);
    meshVertexOffset_[m] = uint32_t(vertexTotal);
    meshValues_[m] = group->GetValue(m);
    if (!mesh) continue;
    meshFlags_[m] = mesh->GetAttributes();
    faces += mesh->GetNumFaces();
    meshVertexCount_[m] = mesh->GetNumVertices();
    vertexTotal += mesh->GetNumVertices();
  }
  if (faces > subdiv::kMaxInputFaces) return qlx::kGeometryRefused;
  try {
    // Sized once and not grown afterwards, because base and neighbor point straight at its
    // elements.
    bases_ = std::vector<QLXTQTBaseTriangle>(faces);
    baseVertices_.assign(vertexTotal, nullptr);
  } catch (const std::bad_alloc&) {
    return qlx::kOutOfMemory;
  }
  if (const QLXRESULT r = UpdateBaseVertices(group); qlxFailed(r)) return r;

  for (uint32_t m = 0; m < meshes; ++m) {
    QLXMesh* mesh = group->GetMesh(m);
    if (!mesh) continue;
    QLXFaceIter it;
    mesh->GetFaceIter(it);
    const QLXNeighborFace* links = neighbors->GetFaces(m);
    for (uint32_t j = 0; j < mesh->GetNumFaces(); ++j) {
      QLXTQTBaseTriangle& b = bases_[faceOffset[m] + j];
      b.base = &b;
      b.mesh = m;
      const QLXMeshFace* face = it.Index(j);
      for (uint32_t c = 0; c < 3; ++c) {
        const uint32_t v = face ? (*face)[c] : 0;
        // A corner index past the mesh's vertices becomes a null corner, which emitFace later
        // refuses to draw.
        b.vertex[c] = v < meshVertexCount_[m] ? baseVertices_[meshVertexOffset_[m] + v] : nullptr;
      }
      if (!links || j >= neighbors->GetNumFaces(m)) continue;
      for (uint32_t k = 0; k < 3; ++k) {
        const uint8_t bits = links[j].edgeFlags[k];
        const uint32_t om = links[j].mesh[k], of = links[j].face[k];
        // Set before the link itself is checked, so an edge without a usable neighbour still keeps
        // its crease and seam flags.
        b.edgeFlags[k] = uint8_t(((bits & QLXNeighborFace::kCrease) ? tqt::kCrease : 0) |
                                 ((bits & QLXNeighborFace::kSeam) ? tqt::kSeam : 0) | (om != m ? tqt::kOtherMesh : 0));
        const QLXMesh* other = group->GetMesh(om);
        if (om >= meshes || !other || of >= other->GetNumFaces()) continue;
        QLXTQTBaseTriangle* across = &bases_[faceOffset[om] + of];
        if (across == &b) continue;
        b.neighbor[k] = across;
        b.neighborEdge[k] = links[j].nextEdge(k);
      }
    }
  }
  // An edge only points back when the triangle across links back to this one.
  for (QLXTQTBaseTriangle& b : bases_) {
    // Needs every neighbour link in place, hence the second loop. If this triangle names T across
    // edge k but T's matching edge names another triangle, the neighbour stays and only the way
    // back is cleared.
    for (uint32_t k = 0; k < 3; ++k) {
      if (b.neighbor[k] && b.neighbor[k]->neighbor[b.neighborEdge[k]] != &b) b.neighborEdge[k] = tqt::kNoEdge;
    }
  }
  for (QLXTQTBaseTriangle& b : bases_) resetEmitState(&b, 0);
  return allocateOutput();
}

QLXRESULT QLXSubdivisionManager::UpdateBaseVertices(QLXMeshGroup* group) {
  if (!group) return qlx::kNullPointer;
  for (uint32_t m = 0; m < group->GetNumMeshes() && m < meshVertexCount_.size(); ++m) {
    QLXMesh* mesh = group->GetMesh(m);
    if (!mesh) continue;
    QLXVector3Iter positions, normals;
    QLXVector2Iter texCoords;
    mesh->GetPositionIter(positions);
    mesh->GetNormalIter(normals);
    const bool layered = vertex::layerCount(mesh->GetAttributes()) > 0;
    if (layered) mesh->GetTexCoordIter(texCoords, 0);
    // Limited to the count taken in InitMesh, so a mesh that has grown since cannot write into the
    // next mesh's range.
    const uint32_t count = std::min(mesh->GetNumVertices(), meshVertexCount_[m]);
    for (uint32_t v = 0; v < count; ++v) {
      QLXSubdivVertex*& base = baseVertices_[meshVertexOffset_[m] + v];
      // Allocated on the first call only; later calls overwrite the same vertices, so the corner
      // pointers held by the trees stay valid.
      if (!base && !(base = vertices_.Allocate())) return qlx::kOutOfMemory;
      if (const QLXVector3* p = positions.Index(v)) base->position = *p;
      if (const QLXVector3* n = normals.Index(v)) base->normal = *n;
      if (layered) {
        if (const QLXVector2* uv = texCoords.Index(v)) base->texCoord = *uv;
      }
    }
  }
  dirty_ = true;
  return qlx::kOk;
}

QLXRESULT QLXSubdivisionManager::Rebuild() {
  if (busy_) return qlx::kFailed;
  busy_ = true;
  for (QLXTQTBaseTriangle& b : bases_) {
    b.queue.clear();
    dropChildren(&b);
    b.clearCracks();
  }
  integers_[subdiv::kCurrentDepth] = 0;
  // A depth of 3 takes three steps, and no depth takes more than 16. Output indices and cracks are
  // cleared after each step so that none carry over into the next.
  for (uint32_t i = 0; i < integers_[subdiv::kDepth] && i < 16; ++i) {
    step();
    for (QLXTQTBaseTriangle& b : bases_) resetEmitState(&b, 0);
  }
  dirty_ = true;
  busy_ = false;
  return qlx::kOk;
}

}  // namespace ruvi
