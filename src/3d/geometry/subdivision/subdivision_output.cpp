// The output of butterfly subdivision: the leaves of every tree written into one render mesh per input mesh,
// growing the meshes while the budgets allow and, where 16-bit faces run out of vertices, giving up the deepest
// level. A leaf beside a finer neighbour is drawn as a fan through the neighbour's midpoints.
#include "3d/geometry/subdivision/subdivision_manager.h"

#include <algorithm>

namespace ruvi {

namespace {

// At most this many writing passes an output, each after the meshes have grown.
constexpr uint32_t kMaxPasses = 10;
// resetEmitState visits levels 0 to 9 and goes no deeper.
constexpr uint32_t kEmitLevels = 10;
constexpr uint32_t kMinOutput = 16;

}  // namespace

// Makes one output mesh per input mesh, with the input's attributes and value. output_ stays a
// plain pointer beside the owner, so writing goes on after TakeOutputGroup has handed the group
// away.
QLXRESULT QLXSubdivisionManager::allocateOutput() {
  if (!factory_) return qlx::kFailed;
  ownedOutput_ = std::make_unique<QLXMeshGroup>();
  output_ = ownedOutput_.get();
  const uint32_t meshes = uint32_t(meshVertexCount_.size());
  if (const QLXRESULT r = output_->Allocate(meshes); qlxFailed(r)) return r;
  const float total = float(baseVertices_.size());
  for (uint32_t m = 0; m < meshes; ++m) {
    std::unique_ptr<QLXMesh> mesh = factory_->CreateMesh();
    if (!mesh) continue;
    // Each mesh starts with a small part of the budgets, shared out by base vertices. With the
    // default budgets, a mesh holding half of them gets 0.5 * 0.02 = 0.01, about 4000 vertices and
    // 6000 faces.
    const float f = total > 0 ? float(meshVertexCount_[m]) / total * initialFraction_ : 0;
    const uint32_t vertices =
        std::clamp(uint32_t(f * float(integers_[subdiv::kVertexBudget])), kMinOutput, QLXMesh::kMaxVertices);
    const uint32_t faces = std::max(uint32_t(f * float(integers_[subdiv::kTriangleBudget])), kMinOutput);
    mesh->Allocate(meshFlags_[m], vertices, faces);  // a mesh that cannot be made stays empty and overflows
    output_->SetMesh(m, std::move(mesh));
    output_->SetValue(m, meshValues_[m]);
  }
  return qlx::kOk;
}

// Doubles each mesh that the last pass filled. A failure ends the growing; sixteenBitLimit tells
// GetOutput whether the cause was the vertex limit, which giving up a level can relieve, or
// something else, such as the budget.
QLXRESULT QLXSubdivisionManager::growOutput(bool& sixteenBitLimit) {
  sixteenBitLimit = false;
  const float total = float(baseVertices_.size());
  for (uint32_t m = 0; m < output_->GetNumMeshes(); ++m) {
    QLXMesh* mesh = output_->GetMesh(m);
    if (!mesh) continue;
    const uint32_t vertices = mesh->GetMaxNumVertices(), faces = mesh->GetMaxNumFaces();
    const bool full = writers_[m].vertexCount >= vertices || writers_[m].faceCount >= faces;
    if (!full) continue;
    const float share = total > 0 ? float(meshVertexCount_[m]) / total : 0;
    // Both doubled sizes must stay below the mesh's share of the budgets. A lone mesh of 12000
    // faces and 8000 vertices may grow under the defaults, as 24000 < 600000 and 16000 < 400000.
    const bool withinBudget = 2ull * faces < uint64_t(share * float(integers_[subdiv::kTriangleBudget])) &&
                              2ull * vertices < uint64_t(share * float(integers_[subdiv::kVertexBudget]));
    if (!withinBudget) return qlx::kFailed;
    if (writers_[m].vertexCount >= vertices && vertices >= QLXMesh::kMaxVertices) {
      sixteenBitLimit = true;
      return qlx::kFailed;
    }
    const uint32_t grownVertices = std::min<uint32_t>(std::max(2 * vertices, kMinOutput), QLXMesh::kMaxVertices);
    if (qlxFailed(mesh->IncreaseSize(std::max(2 * faces, kMinOutput), grownVertices))) return qlx::kFailed;
  }
  return qlx::kOk;
}

uint32_t QLXSubdivisionManager::deepestLevel() const {
  uint32_t deepest = 0;
  std::vector<const QLXTQTTriangle*> stack;
  for (const QLXTQTBaseTriangle& b : bases_) {
    stack.push_back(&b);
    while (!stack.empty()) {
      const QLXTQTTriangle* t = stack.back();
      stack.pop_back();
      deepest = std::max(deepest, t->address.level);
      // Follows hasChildren rather than the child pointers, since hidden children are kept for
      // reuse and must not count.
      if (t->hasChildren) stack.insert(stack.end(), t->child, t->child + 4);
    }
  }
  return deepest;
}

void QLXSubdivisionManager::stopRefining() {
  const uint32_t deepest = deepestLevel();
  if (deepest == 0) return;
  // Lifted for CollapseLevel alone and set again at once, because GetOutput is still in the middle
  // of its passes.
  busy_ = false;
  CollapseLevel(deepest);
  busy_ = true;
  // With a deepest level of 4, level 3 becomes the leaves and both depths drop to 3, so later
  // steps do not ask for the lost level again.
  integers_[subdiv::kDepth] = integers_[subdiv::kMaxDepth] = deepest - 1;
  integers_[subdiv::kCurrentDepth] = std::min(integers_[subdiv::kCurrentDepth], deepest - 1);
}

// Hands back the existing group untouched when refinement is uniform and nothing is dirty.
// Otherwise it steps the trees and writes all leaves, and repeats the whole pass after growing the
// meshes if some did not fit.
QLXRESULT QLXSubdivisionManager::GetOutput(QLXMeshGroup** out, bool* changed) {
  if (!out) return qlx::kNullPointer;
  *out = nullptr;
  if (busy_) return qlx::kFailed;
  if (!output_) return qlx::kFailed;
  busy_ = true;
  bool wrote = false;
  if (bools_[subdiv::kAdaptive] || dirty_) {
    for (uint32_t pass = 0; pass < kMaxPasses; ++pass) {
      overflow_ = false;
      wrote = true;
      // Taken afresh in every pass, since growing changes the capacities and the iterators must
      // match the grown buffers.
      writers_.assign(output_->GetNumMeshes(), {});
      for (uint32_t m = 0; m < output_->GetNumMeshes(); ++m) {
        Writer& w = writers_[m];
        w.mesh = output_->GetInterleaved(m);
        if (!w.mesh) continue;
        w.mesh->SetNumFaces(0);
        w.mesh->SetNumVertices(0);
        w.mesh->GetPositionIter(w.positions);
        w.mesh->GetNormalIter(w.normals);
        const uint32_t layers = vertex::layerCount(w.mesh->GetAttributes());
        if (layers > 0) w.mesh->GetTexCoordIter(w.texCoords, 0);
        // A shader that maps more layers than the mesh has widens the output mesh once, its added layers copies of
        // layer 0; written as layer 0 is, they stay so however the refinement changes.
        for (uint32_t k = std::max(vertex::layerCount(meshFlags_[m]), 1u); k < layers; ++k) {
          // Layer 0 goes through texCoords, so added layers begin at 1 at the earliest: an input
          // with one layer and an output with three adds 1 and 2.
          w.mesh->GetTexCoordIter(w.addedLayers.emplace_back(), k);
        }
        w.faces = w.mesh->GetFaceData();
        w.vertexCapacity = w.mesh->GetMaxNumVertices();
        w.faceCapacity = w.mesh->GetMaxNumFaces();
      }
      // Belongs to the pass, so a call that has to grow its meshes also takes more than one
      // refinement step.
      step();
      for (QLXTQTBaseTriangle& b : bases_) emit(&b, integers_[subdiv::kMaxDepth]);
      for (Writer& w : writers_) {
        if (!w.mesh) continue;
        w.mesh->SetNumVertices(w.vertexCount);
        w.mesh->SetNumFaces(w.faceCount);
      }
      // Must come before any retry: an index left from this pass would make emitVertex skip the
      // vertex, though the mesh is written from empty again.
      for (QLXTQTBaseTriangle& b : bases_) resetEmitState(&b, 0);
      if (!overflow_) break;
      bool sixteenBitLimit = false;
      if (qlxSucceeded(growOutput(sixteenBitLimit))) continue;
      // Nothing more can be gained, so the output keeps the faces that fitted.
      if (!sixteenBitLimit) break;
      // 16-bit faces name no more vertices: the deepest level goes and refining stops there.
      stopRefining();
    }
    // Keeps uniform refinement going from call to call: at depth 2 of a requested 5 the next call
    // steps again.
    dirty_ = integers_[subdiv::kDepth] != integers_[subdiv::kCurrentDepth];
  }
  if (changed) *changed = wrote;
  *out = output_;
  busy_ = false;
  return qlx::kOk;
}

// Draws a triangle itself once it has no children or the allowed levels are used up, so lowering
// kMaxDepth hides deeper children without removing them.
void QLXSubdivisionManager::emit(QLXTQTTriangle* t, uint32_t remaining) {
  if (t->hasChildren && remaining > 0) {
    for (QLXTQTTriangle* c : t->child) emit(c, remaining - 1);
    return;
  }
  emitLeaf(t);
}

bool QLXSubdivisionManager::emitVertex(uint32_t m, QLXSubdivVertex* v) {
  // Triangles that share a corner write it once and then reuse its index. The index holds for one
  // output mesh and one pass only.
  if (v->outputIndex >= 0) return true;
  Writer& w = writers_[m];
  if (!w.mesh || w.vertexCount >= w.vertexCapacity) {
    overflow_ = true;
    return false;
  }
  const uint32_t i = w.vertexCount++;
  if (QLXVector3* p = w.positions.Index(i)) *p = v->position;
  if (QLXVector3* n = w.normals.Index(i)) *n = v->normal;
  if (QLXVector2* uv = w.texCoords.Index(i)) *uv = v->texCoord;
  for (QLXVector2Iter& layer : w.addedLayers) {
    if (QLXVector2* uv = layer.Index(i)) *uv = v->texCoord;
  }
  v->outputIndex = int32_t(i);
  return true;
}

// Orientation 1 swaps the last two corners, which reverses the winding. A null corner drops the
// face without raising overflow_, as a larger mesh would not help.
bool QLXSubdivisionManager::emitFace(uint32_t m, uint32_t orientation, QLXSubdivVertex* a, QLXSubdivVertex* b,
                                     QLXSubdivVertex* c) {
  if (!a || !b || !c) return false;
  if (!emitVertex(m, a) || !emitVertex(m, b) || !emitVertex(m, c)) return false;
  Writer& w = writers_[m];
  if (w.faceCount >= w.faceCapacity) {
    overflow_ = true;
    return false;
  }
  QLXMeshFace& face = w.faces[w.faceCount++];
  face[0] = uint16_t(a->outputIndex);
  face[1] = uint16_t(orientation == 1 ? c->outputIndex : b->outputIndex);
  face[2] = uint16_t(orientation == 1 ? b->outputIndex : c->outputIndex);
  return true;
}

// Draws one triangle for a leaf without cracks, two for one crack and three for two. Crack edge e
// lies opposite corner e, between corners e + 1 and e + 2, modulo 3.
void QLXSubdivisionManager::emitLeaf(QLXTQTTriangle* t) {
  const uint32_t m = t->base->mesh;
  if (m >= writers_.size()) return;
  QLXSubdivVertex* const* k = t->vertex;
  if (t->crackCount == 0) {
    emitFace(m, t->orientation, k[0], k[1], k[2]);
    return;
  }
  // A crack across meshes is drawn through a copy of its vertex with the attributes of the coarse edge.
  QLXSubdivVertex copies[2];
  // The copies live only for this call, which is enough because emitVertex moves their data into
  // the mesh and the parts of one fan share the index. The original vertex may carry an index of
  // the other mesh, which would name a wrong vertex here.
  QLXSubdivVertex* crack[2] = {t->crackVertex[0], t->crackVertex[1]};
  for (uint32_t i = 0; i < 2 && t->crackAcrossMeshes; ++i) {
    if (!crack[i] || t->crackEdge[i] > 2) continue;
    const QLXSubdivVertex& a = *k[(t->crackEdge[i] + 1) % 3];
    const QLXSubdivVertex& b = *k[(t->crackEdge[i] + 2) % 3];
    // The position comes from the finer side so that the gap closes, while normal and coordinates
    // come from this side's corners, as the two meshes may be mapped differently.
    copies[i].position = crack[i]->position;
    copies[i].normal = (a.normal + b.normal) * 0.5f;
    copies[i].texCoord = {(a.texCoord.u + b.texCoord.u) * 0.5f, (a.texCoord.v + b.texCoord.v) * 0.5f};
    copies[i].outputIndex = -1;
    crack[i] = &copies[i];
  }
  const uint32_t e1 = t->crackEdge[0];
  if (e1 > 2 || !crack[0]) {
    emitFace(m, t->orientation, k[0], k[1], k[2]);
    return;
  }
  auto K = [&](uint32_t i) { return k[i % 3]; };
  if (t->crackEdge[1] > 2 || !crack[1]) {
    // With e1 = 0 and its midpoint M between corners 1 and 2, this draws (2, 0, M) and (M, 0, 1),
    // both wound like the whole triangle. The && stops the fan at the first part that does not
    // fit.
    emitFace(m, t->orientation, K(e1 + 2), K(e1), crack[0]) && emitFace(m, t->orientation, crack[0], K(e1), K(e1 + 1));
    return;
  }
  // Relies on the second crack lying on edge e1 + 2, modulo 3. With e1 = 0, M on edge 0 and N on
  // edge 2, between corners 0 and 1, the parts are (2, 0, M), (M, 0, N) and (M, N, 1).
  emitFace(m, t->orientation, K(e1 + 2), K(e1), crack[0]) && emitFace(m, t->orientation, crack[0], K(e1), crack[1]) &&
      emitFace(m, t->orientation, crack[0], crack[1], K(e1 + 1));
}

// Clears what one pass leaves in a tree: the cracks and the output indices, where -1 means not yet
// written. Shared corners are reset more than once, which does no harm.
void QLXSubdivisionManager::resetEmitState(QLXTQTTriangle* t, uint32_t level) {
  t->clearCracks();
  for (QLXSubdivVertex* v : t->vertex) {
    if (v) v->outputIndex = -1;
  }
  if (!t->hasChildren || level + 1 >= kEmitLevels) return;
  for (QLXTQTTriangle* c : t->child) resetEmitState(c, level + 1);
}

}  // namespace ruvi
