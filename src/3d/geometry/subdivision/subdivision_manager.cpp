#include "3d/geometry/subdivision/subdivision_manager.h"

#include <algorithm>
#include <new>

#include "3d/mesh/neighbor/neighbor_mesh.h"

namespace ruvi {

namespace {

constexpr uint32_t kMaxPasses = 10;
constexpr uint32_t kEmitLevels = 10;
// No tree grows beyond this many triangles or vertices in all, whatever the settings say.
constexpr uint32_t kMaxTriangles = 1u << 24;
constexpr uint32_t kMaxVertices = 1u << 24;
constexpr uint32_t kMinOutput = 16;

}  // namespace

QLXSubdivisionManager::QLXSubdivisionManager() { mask_.SetTension(tension_); }

QLXSubdivisionManager::~QLXSubdivisionManager() = default;

QLXRESULT QLXSubdivisionManager::SetBool(uint32_t id, bool value) {
  if (id >= subdiv::kBools) return qlx::kFailed;
  bools_[id] = value;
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
  if (!bases_.empty()) return qlx::kOk;
  QLXNeighborMesh* neighbors = group->GetNeighborMesh();
  if (!neighbors) {
    auto built = std::make_unique<QLXNeighborMesh>();
    QLXRESULT r = built->Allocate(group);
    if (qlxSucceeded(r)) r = QLXNeighborMeshBuilder().Build(built.get(), group, nullptr);
    if (qlxFailed(r)) return r;
    built->SetFlag(1);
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
        b.vertex[c] = v < meshVertexCount_[m] ? baseVertices_[meshVertexOffset_[m] + v] : nullptr;
      }
      if (!links || j >= neighbors->GetNumFaces(m)) continue;
      for (uint32_t k = 0; k < 3; ++k) {
        const uint8_t bits = links[j].edgeFlags[k];
        const uint32_t om = links[j].mesh[k], of = links[j].face[k];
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
    const uint32_t count = std::min(mesh->GetNumVertices(), meshVertexCount_[m]);
    for (uint32_t v = 0; v < count; ++v) {
      QLXSubdivVertex*& base = baseVertices_[meshVertexOffset_[m] + v];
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
      if (t->hasChildren) stack.insert(stack.end(), t->child, t->child + 4);
    }
  }
  return deepest;
}

void QLXSubdivisionManager::stopRefining() {
  const uint32_t deepest = deepestLevel();
  if (deepest == 0) return;
  busy_ = false;
  CollapseLevel(deepest);
  busy_ = true;
  integers_[subdiv::kDepth] = integers_[subdiv::kMaxDepth] = deepest - 1;
  integers_[subdiv::kCurrentDepth] = std::min(integers_[subdiv::kCurrentDepth], deepest - 1);
}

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
      writers_.assign(output_->GetNumMeshes(), {});
      for (uint32_t m = 0; m < output_->GetNumMeshes(); ++m) {
        Writer& w = writers_[m];
        w.mesh = output_->GetInterleaved(m);
        if (!w.mesh) continue;
        w.mesh->SetNumFaces(0);
        w.mesh->SetNumVertices(0);
        w.mesh->GetPositionIter(w.positions);
        w.mesh->GetNormalIter(w.normals);
        if (vertex::layerCount(w.mesh->GetAttributes()) > 0) w.mesh->GetTexCoordIter(w.texCoords, 0);
        w.faces = w.mesh->GetFaceData();
        w.vertexCapacity = w.mesh->GetMaxNumVertices();
        w.faceCapacity = w.mesh->GetMaxNumFaces();
      }
      step();
      for (QLXTQTBaseTriangle& b : bases_) emit(&b, integers_[subdiv::kMaxDepth]);
      for (Writer& w : writers_) {
        if (!w.mesh) continue;
        w.mesh->SetNumVertices(w.vertexCount);
        w.mesh->SetNumFaces(w.faceCount);
      }
      for (QLXTQTBaseTriangle& b : bases_) resetEmitState(&b, 0);
      if (!overflow_) break;
      bool sixteenBitLimit = false;
      if (qlxSucceeded(growOutput(sixteenBitLimit))) continue;
      if (!sixteenBitLimit) break;
      // 16-bit faces name no more vertices: the deepest level goes and refining stops there.
      stopRefining();
    }
    dirty_ = integers_[subdiv::kDepth] != integers_[subdiv::kCurrentDepth];
  }
  if (changed) *changed = wrote;
  *out = output_;
  busy_ = false;
  return qlx::kOk;
}

QLXRESULT QLXSubdivisionManager::step() {
  if (!bools_[subdiv::kAdaptive]) {
    uint32_t& current = integers_[subdiv::kCurrentDepth];
    const uint32_t requested = integers_[subdiv::kDepth];
    if (current == requested) return qlx::kOk;
    // The leaves first, so that a split made now is not split again in the same step.
    std::vector<QLXTQTTriangle*> leaves, stack;
    for (QLXTQTBaseTriangle& b : bases_) {
      stack.push_back(&b);
      while (!stack.empty()) {
        QLXTQTTriangle* t = stack.back();
        stack.pop_back();
        if (t->hasChildren) {
          for (int c = 3; c >= 0; --c) stack.push_back(t->child[c]);
        } else {
          leaves.push_back(t);
        }
      }
    }
    QLXRESULT result = qlx::kOk;
    for (QLXTQTTriangle* t : leaves) {
      if (!t->hasChildren && qlxFailed(subdivide(t))) result = qlx::kFailed;
    }
    current = current < requested ? current + 1 : current - 1;
    return result;
  }
  for (QLXTQTBaseTriangle& b : bases_) adaptivePass(b);
  for (QLXTQTBaseTriangle& b : bases_) collapsePass(&b);
  if (bools_[subdiv::kCrackFixing] && integers_[subdiv::kMaxDepth] != 0) {
    for (QLXTQTBaseTriangle& b : bases_) crackPass(&b);
  }
  return qlx::kOk;
}

bool QLXSubdivisionManager::sameLevelAcross(QLXTQTTriangle* t, uint32_t edge, uint8_t crossedSoFar, Slot& out) {
  for (uint32_t attempt = 0; attempt <= t->address.level; ++attempt) {
    const QLXTQTNeighbor nb = qlxTqtNeighbor(*t, edge);
    if (!nb.triangle || nb.edge == tqt::kNoEdge) return false;
    if (nb.triangle->address.level == t->address.level) {
      out.triangle = nb.triangle;
      out.edge = nb.edge;
      out.vertex = nb.triangle->vertex[nb.edge];
      out.crossed = uint8_t(crossedSoFar | (nb.crossesBase ? t->base->edgeFlags[edge] : 0));
      out.position = out.vertex != nullptr;
      out.normal = out.vertex && !(out.crossed & tqt::kCrease);
      out.texCoord = out.vertex && !(out.crossed & tqt::kSeam);
      return out.vertex != nullptr;
    }
    if (nb.triangle->address.level > t->address.level) return false;
    // A coarser neighbour is split first, a level at a time.
    nb.triangle->decision = tqt::kSubdivide;
    if (qlxFailed(subdivide(nb.triangle)) || !nb.triangle->hasChildren) return false;
  }
  return false;
}

QLXRESULT QLXSubdivisionManager::midpoint(QLXTQTTriangle* t, uint32_t k, QLXSubdivVertex** out) {
  Slot s[10];
  auto own = [&](Slot& slot, QLXSubdivVertex* v) {
    slot.vertex = v;
    slot.position = slot.normal = slot.texCoord = v != nullptr;
  };
  own(s[0], t->vertex[(k + 1) % 3]);
  own(s[1], t->vertex[(k + 2) % 3]);
  own(s[2], t->vertex[k]);
  const bool flaggedEdge = qlxTqtOnBaseEdge(t->address, k) && t->base->edgeFlags[k] != 0;
  const bool have4 = sameLevelAcross(t, (k + 1) % 3, 0, s[4]);
  const bool have5 = sameLevelAcross(t, (k + 2) % 3, 0, s[5]);
  const bool have3 = sameLevelAcross(t, k, 0, s[3]);
  if (have3 && !flaggedEdge && s[3].triangle->child[2]) {
    // The triangle across has split this edge already: its midpoint is shared.
    QLXSubdivVertex* shared = s[3].triangle->child[2]->vertex[2 - s[3].edge];
    if (shared) {
      QLXVertexAllocator::AddRef(shared);
      *out = shared;
      return qlx::kOk;
    }
  }
  if (have3) {
    const uint32_t e3 = s[3].edge;
    sameLevelAcross(s[3].triangle, (e3 + 1) % 3, s[3].crossed, s[7]);
    sameLevelAcross(s[3].triangle, (e3 + 2) % 3, s[3].crossed, s[6]);
  }
  if (have4) {
    const uint32_t e4 = s[4].edge, o4 = s[4].triangle->orientation;
    sameLevelAcross(s[4].triangle, (e4 + 1 + o4) % 3, s[4].crossed, s[8]);
  }
  if (have5) {
    const uint32_t e5 = s[5].edge, o5 = s[5].triangle->orientation;
    sameLevelAcross(s[5].triangle, (e5 + 2 - o5) % 3, s[5].crossed, s[9]);
  }
  if (!s[0].vertex || !s[1].vertex || !s[2].vertex) return qlx::kFailed;

  QLXSubdivVertex* m = vertices_.Allocate();
  if (!m) return qlx::kFailed;
  const QLXSubdivVertex &a = *s[0].vertex, &b = *s[1].vertex;
  auto all = [&](std::initializer_list<int> slots, bool Slot::*present) {
    for (int i : slots) {
      if (!s[i].vertex || !(s[i].*present)) return false;
    }
    return true;
  };
  auto rule = [&](bool Slot::*present, QLXVector3 QLXSubdivVertex::*field) {
    if (!all({3}, present)) {
      return all({8, 9}, present) ? mask_.Boundary(a.*field, b.*field, s[8].vertex->*field, s[9].vertex->*field)
                                  : mask_.Average(a.*field, b.*field);
    }
    if (!all({4, 5, 6, 7}, present)) return mask_.Average(a.*field, b.*field);
    return mask_.Butterfly(a.*field, b.*field, s[2].vertex->*field, s[3].vertex->*field, s[4].vertex->*field,
                           s[5].vertex->*field, s[6].vertex->*field, s[7].vertex->*field);
  };
  m->position = rule(&Slot::position, &QLXSubdivVertex::position);
  m->normal = rule(&Slot::normal, &QLXSubdivVertex::normal);
  m->texCoord = {(a.texCoord.u + b.texCoord.u) * 0.5f, (a.texCoord.v + b.texCoord.v) * 0.5f};
  *out = m;
  return qlx::kOk;
}

QLXRESULT QLXSubdivisionManager::subdivide(QLXTQTTriangle* t) {
  for (QLXSubdivVertex* v : t->vertex) {
    if (v) v->outputIndex = -1;
  }
  if (bools_[subdiv::kAdaptive] && t->decision != tqt::kSubdivide) return qlx::kOk;
  if (t->address.level >= integers_[subdiv::kDepth] || t->hasChildren) return qlx::kOk;
  if (t->address.level >= 15) return qlx::kFailed;  // path codes hold 16 levels
  auto markAncestors = [&] {
    for (QLXTQTTriangle* up = t; up; up = up->parent) up->hasChildren = true;
    t->decision = tqt::kKeep;
  };
  if (t->child[0]) {
    // Children kept from before are shown again as they were.
    for (QLXTQTTriangle* c : t->child) {
      c->decision = tqt::kKeep;
      c->clearCracks();
      for (QLXSubdivVertex* v : c->vertex) v->outputIndex = -1;
    }
    markAncestors();
    return qlx::kOk;
  }
  QLXSubdivVertex* h[3] = {nullptr, nullptr, nullptr};
  for (uint32_t k = 0; k < 3; ++k) {
    if (qlxFailed(midpoint(t, k, &h[k]))) {
      for (QLXSubdivVertex* v : h) vertices_.Release(v);
      return qlx::kFailed;
    }
    // A split made while gathering may have given this triangle its children already.
    if (t->child[0]) {
      for (QLXSubdivVertex* v : h) vertices_.Release(v);
      return subdivide(t);
    }
  }
  QLXTQTTriangle* children[4];
  for (int i = 0; i < 4; ++i) {
    children[i] = triangles_.Allocate();
    if (!children[i]) {
      for (int j = 0; j < i; ++j) triangles_.Free(children[j]);
      for (QLXSubdivVertex* v : h) vertices_.Release(v);
      return qlx::kFailed;
    }
  }
  QLXSubdivVertex* const* k = t->vertex;
  QLXSubdivVertex* corners[4][3] = {{h[2], k[1], h[0]}, {h[1], h[0], k[2]}, {h[2], h[1], h[0]}, {k[0], h[2], h[1]}};
  for (uint32_t i = 0; i < 4; ++i) {
    QLXTQTTriangle& c = *children[i];
    c.address = {(t->address.path << 2) | i, t->address.level + 1};
    c.orientation = i == 2 ? 1 - t->orientation : t->orientation;
    c.base = t->base;
    c.parent = t;
    std::copy(corners[i], corners[i] + 3, c.vertex);
    t->child[i] = &c;
  }
  markAncestors();
  return qlx::kOk;
}

void QLXSubdivisionManager::adaptivePass(QLXTQTBaseTriangle& base) {
  if (base.queue.empty()) {
    base.queue.push_back(&base);
    return;
  }
  uint32_t splits = 0;
  while (!base.queue.empty() && splits < integers_[subdiv::kSplitsPerPass]) {
    QLXTQTTriangle* t = base.queue.front();
    base.queue.pop_front();
    if (t->hasChildren) {
      base.queue.insert(base.queue.end(), t->child, t->child + 4);
    } else if (t->vertex[0] && t->vertex[1] && t->vertex[2]) {
      uint32_t decision = tqt::kKeep;
      if (metric_) metric_->Evaluate(t, &decision);
      t->decision = decision;
      if (decision == tqt::kSubdivide) {
        subdivide(t);
        ++splits;
      }
    }
  }
}

void QLXSubdivisionManager::dropChildren(QLXTQTTriangle* t) {
  std::vector<QLXTQTTriangle*> stack;
  for (QLXTQTTriangle* c : t->child) {
    if (c) stack.push_back(c);
  }
  // The centre child holds the references of the parent's three midpoints.
  if (t->child[2]) {
    for (QLXSubdivVertex* v : t->child[2]->vertex) vertices_.Release(v);
  }
  while (!stack.empty()) {
    QLXTQTTriangle* c = stack.back();
    stack.pop_back();
    if (c->child[2]) {
      for (QLXSubdivVertex* v : c->child[2]->vertex) vertices_.Release(v);
    }
    for (QLXTQTTriangle* g : c->child) {
      if (g) stack.push_back(g);
    }
    triangles_.Free(c);
  }
  std::fill(t->child, t->child + 4, nullptr);
  t->hasChildren = false;
  t->decision = tqt::kKeep;
}

bool QLXSubdivisionManager::collapsePass(QLXTQTTriangle* t) {
  if (t->hasChildren) {
    bool all = true;
    for (QLXTQTTriangle* c : t->child) all = collapsePass(c) && all;
    if (all) {
      // A queued child must not outlive its record.
      auto& queue = t->base->queue;
      queue.erase(std::remove_if(queue.begin(), queue.end(),
                                 [&](QLXTQTTriangle* q) {
                                   for (QLXTQTTriangle* up = q; up; up = up->parent) {
                                     if (up->parent == t) return true;
                                   }
                                   return false;
                                 }),
                  queue.end());
      dropChildren(t);
    }
    return false;
  }
  if (t->decision != tqt::kCollapse) return false;
  for (uint32_t k = 0; k < 3; ++k) {
    const QLXTQTNeighbor nb = qlxTqtNeighbor(*t, k);
    if (nb.triangle && nb.triangle->hasChildren) return false;
  }
  return true;
}

void QLXSubdivisionManager::registerCrack(QLXTQTTriangle* fine, uint32_t k) {
  const QLXTQTNeighbor nb = qlxTqtNeighbor(*fine, k);
  if (!nb.triangle || nb.edge == tqt::kNoEdge || nb.triangle->address.level + 1 != fine->address.level) return;
  if (!fine->parent || !fine->parent->child[2]) return;
  QLXSubdivVertex* m = fine->parent->child[2]->vertex[2 - k];
  QLXTQTTriangle* coarse = nb.triangle;
  coarse->decision = tqt::kKeep;
  const uint8_t before = coarse->crackCount;
  if (before >= 4) {
    coarse->decision = tqt::kSubdivide;
    subdivide(coarse);
    return;
  }
  ++coarse->crackCount;
  if (fine->base->mesh != coarse->base->mesh) coarse->crackAcrossMeshes = true;
  if (before == 0) {
    coarse->crackVertex[0] = m, coarse->crackEdge[0] = nb.edge;
  } else if (before == 2) {
    coarse->crackVertex[1] = m, coarse->crackEdge[1] = nb.edge;
    if ((coarse->crackEdge[0] + 2) % 3 != coarse->crackEdge[1]) {
      std::swap(coarse->crackVertex[0], coarse->crackVertex[1]);
      std::swap(coarse->crackEdge[0], coarse->crackEdge[1]);
    }
  }
}

void QLXSubdivisionManager::crackPass(QLXTQTTriangle* t) {
  if (t->hasChildren && t->address.level < integers_[subdiv::kMaxDepth]) {
    for (QLXTQTTriangle* c : t->child) crackPass(c);
    return;
  }
  for (uint32_t k = 0; k < 3; ++k) registerCrack(t, k);
}

void QLXSubdivisionManager::emit(QLXTQTTriangle* t, uint32_t remaining) {
  if (t->hasChildren && remaining > 0) {
    for (QLXTQTTriangle* c : t->child) emit(c, remaining - 1);
    return;
  }
  emitLeaf(t);
}

bool QLXSubdivisionManager::emitVertex(uint32_t m, QLXSubdivVertex* v) {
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
  v->outputIndex = int32_t(i);
  return true;
}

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
  QLXSubdivVertex* crack[2] = {t->crackVertex[0], t->crackVertex[1]};
  for (uint32_t i = 0; i < 2 && t->crackAcrossMeshes; ++i) {
    if (!crack[i] || t->crackEdge[i] > 2) continue;
    const QLXSubdivVertex& a = *k[(t->crackEdge[i] + 1) % 3];
    const QLXSubdivVertex& b = *k[(t->crackEdge[i] + 2) % 3];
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
    emitFace(m, t->orientation, K(e1 + 2), K(e1), crack[0]) && emitFace(m, t->orientation, crack[0], K(e1), K(e1 + 1));
    return;
  }
  emitFace(m, t->orientation, K(e1 + 2), K(e1), crack[0]) && emitFace(m, t->orientation, crack[0], K(e1), crack[1]) &&
      emitFace(m, t->orientation, crack[0], crack[1], K(e1 + 1));
}

void QLXSubdivisionManager::resetEmitState(QLXTQTTriangle* t, uint32_t level) {
  t->clearCracks();
  for (QLXSubdivVertex* v : t->vertex) {
    if (v) v->outputIndex = -1;
  }
  if (!t->hasChildren || level + 1 >= kEmitLevels) return;
  for (QLXTQTTriangle* c : t->child) resetEmitState(c, level + 1);
}

QLXRESULT QLXSubdivisionManager::CollapseLevel(uint32_t n) {
  if (busy_) return qlx::kFailed;
  if (n == 0) return qlx::kOk;
  busy_ = true;
  std::vector<QLXTQTTriangle*> stack;
  for (QLXTQTBaseTriangle& b : bases_) {
    if (n == 1 && !b.hasChildren) {
      b.clearCracks();
      b.decision = tqt::kKeep;
    }
    stack.push_back(&b);
    while (!stack.empty()) {
      QLXTQTTriangle* t = stack.back();
      stack.pop_back();
      if (!t->hasChildren) continue;
      if (t->address.level + 1 < n) {
        stack.insert(stack.end(), t->child, t->child + 4);
        continue;
      }
      t->hasChildren = false;
      t->clearCracks();
      t->decision = tqt::kKeep;
      for (QLXTQTTriangle* c : t->child) {
        c->decision = tqt::kKeep;
        for (QLXSubdivVertex* v : c->vertex) v->outputIndex = -1;
      }
    }
    b.queue.clear();
  }
  busy_ = false;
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
  for (uint32_t i = 0; i < integers_[subdiv::kDepth] && i < 16; ++i) {
    step();
    for (QLXTQTBaseTriangle& b : bases_) resetEmitState(&b, 0);
  }
  dirty_ = true;
  busy_ = false;
  return qlx::kOk;
}

}  // namespace ruvi
