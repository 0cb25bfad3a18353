#include "3d/geometry/simplify/pair_contractor.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <unordered_map>

namespace ruvi {

namespace {

using Quadric = VertexPairContractor::Quadric;

// The degrees-to-radians factor the flip threshold has always been computed with.
constexpr double kDegreesToRadians = 0.017453277777777776;

Quadric outer(const float v[4], float scale = 1) {
  Quadric q;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) q[i * 4 + j] = v[i] * v[j] * scale;
  }
  return q;
}

void addTo(Quadric& to, const Quadric& q) {
  for (int i = 0; i < 16; ++i) to[i] += q[i];
}

// h^T q h for h = (p, 1). Every quadric is a sum of outer products, so q is symmetric to the bit and its rows are its
// columns: the four row sums run side by side over contiguous rows, each adding its terms in the order j = 0..3.
float errorAt(const Quadric& q, const QLXVector3& p) {
  const float h[4] = {p.x, p.y, p.z, 1};
  float rows[4] = {0, 0, 0, 0};
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) rows[i] += q[j * 4 + i] * h[j];
  }
  float sum = 0;
  for (int i = 0; i < 4; ++i) sum += h[i] * rows[i];
  return std::fabs(sum);
}

bool isShort(const QLXVector3& e) {
  return std::fabs(e.x) < VertexPairContractor::kShortEdge && std::fabs(e.y) < VertexPairContractor::kShortEdge &&
         std::fabs(e.z) < VertexPairContractor::kShortEdge;
}

// The unit normal of a triangle from its normalised edge vectors; false for an edge too short to say.
bool unitNormal(const QLXVector3& a, const QLXVector3& b, const QLXVector3& c, QLXVector3& out) {
  const QLXVector3 e1 = b - a, e2 = c - a;
  if (isShort(e1) || isShort(e2) || isShort(c - b)) return false;
  out = e1.normalized().cross(e2.normalized()).normalized();
  return true;
}

}  // namespace

void VertexPairContractor::FacePtrSet::add(ContractorFace* face) {
  if (count_ < 2) {
    inline_[count_] = face;
  } else {
    more_.push_back(face);
  }
  ++count_;
}

void VertexPairContractor::FacePtrSet::remove(ContractorFace* face) {
  for (uint32_t i = 0; i < count_; ++i) {
    if ((*this)[i] != face) continue;
    // Fill the hole with the last member.
    ContractorFace* last = (*this)[count_ - 1];
    if (i < 2) {
      inline_[i] = last;
    } else {
      more_[i - 2] = last;
    }
    if (count_ > 2) {
      more_.pop_back();
    } else {
      inline_[count_ - 1] = nullptr;
    }
    --count_;
    return;
  }
}

bool VertexPairContractor::FacePtrSet::contains(const ContractorFace* face) const {
  for (uint32_t i = 0; i < count_; ++i) {
    if ((*this)[i] == face) return true;
  }
  return false;
}

uint32_t VertexPairContractor::cornerIndex(const ContractorFace& face, uint32_t c) const {
  return positionFaces_[face.face][c];
}

QLXVector3 VertexPairContractor::corner(const ContractorFace& face, uint32_t c) const {
  return vertices_[cornerIndex(face, c)].position;
}

VertexPairContractor::Pair* VertexPairContractor::findOrMakePair(Vertex* a, Vertex* b) {
  if (a->index > b->index) std::swap(a, b);
  for (Pair* pair : a->pairs) {
    if (pair->end[1] == b) return pair;
  }
  Pair& pair = pairs_.emplace_back();
  pair.end[0] = a, pair.end[1] = b;
  a->pairs.push_back(&pair);
  b->pairs.push_back(&pair);
  return &pair;
}

QLXRESULT VertexPairContractor::Initialize(const Setup& setup, QLXContractionRecorder* recorder) {
  mesh_ = setup.mesh;
  recorder_ = recorder;
  if (!mesh_ || !recorder_) return qlx::kNullPointer;
  flipThreshold_ = float(std::cos(double(setup.flipAngle) * kDegreesToRadians));
  const IAuthorMeshDesc& desc = *mesh_->GetMaxMeshDesc();
  IAuthorFace* faces = nullptr;
  QLXVector3* positions = nullptr;
  if (qlxFailed(mesh_->GetPositionFaces(&faces)) || qlxFailed(mesh_->GetPositions(&positions))) {
    return qlx::kWrongState;
  }
  positionFaces_ = faces;
  try {
    vertices_.resize(desc.numPositions);
    faceByIndex_.assign(desc.numFaces, nullptr);
  } catch (const std::bad_alloc&) {
    return qlx::kOutOfMemory;
  }
  for (uint32_t i = 0; i < desc.numPositions; ++i) {
    vertices_[i].index = i;
    vertices_[i].position = positions[i];
  }
  uint32_t* base = nullptr;
  if (desc.numBaseVertices > 0 && qlxSucceeded(mesh_->GetBaseVertices(&base))) {
    for (uint32_t i = 0; i < desc.numBaseVertices; ++i) {
      if (base[i] < desc.numPositions) vertices_[base[i]].flags |= Vertex::kBase;
    }
  }

  try {
    for (uint32_t f = 0; f < desc.numFaces; ++f) {
      const IAuthorFace& face = faces[f];
      if (face[0] >= desc.numPositions || face[1] >= desc.numPositions || face[2] >= desc.numPositions) continue;
      const QLXVector3 p0 = positions[face[0]], p1 = positions[face[1]], p2 = positions[face[2]];
      const QLXVector3 n = (p1 - p0).cross(p2 - p0);
      if (!(0.5f * n.length() > kMinFaceArea)) continue;
      ContractorFace& record = faces_.emplace_back();
      record.face = f;
      for (uint32_t c = 0; c < 3; ++c) {
        record.pairs[c] = findOrMakePair(&vertices_[face[c]], &vertices_[face[(c + 1) % 3]]);
        record.pairs[c]->faces.add(&record);
      }
      const QLXVector3 unit = n.normalized();
      record.plane[0] = unit.x, record.plane[1] = unit.y, record.plane[2] = unit.z;
      record.plane[3] = -unit.dot(p0);
      faceByIndex_[f] = &record;
    }
    for (Vertex& v : vertices_) {
      for (const Pair* pair : v.pairs) {
        if (pair->faces.size() == 1) v.flags |= Vertex::kBoundary;
      }
    }
    for (Vertex& v : vertices_) computeQuadric(v);
    for (Pair& pair : pairs_) {
      if (pair.faces.size() >= 2) classify(pair);
    }
    heap_ = QLXFastHeap<float, Pair*>(uint32_t(pairs_.size()));
    for (Pair& pair : pairs_) {
      evaluate(pair);
      pair.handle = heap_.Insert(pair.cost, &pair);
    }
  } catch (const std::bad_alloc&) {
    return qlx::kOutOfMemory;
  }
  return qlx::kOk;
}

void VertexPairContractor::collectFaces(Vertex& v, std::vector<ContractorFace*>& out) {
  ++mark_;
  out.clear();
  for (Pair* pair : v.pairs) {
    for (uint32_t i = 0; i < pair->faces.size(); ++i) {
      ContractorFace* face = pair->faces[i];
      if (face->mark == mark_) continue;
      face->mark = mark_;
      out.push_back(face);
    }
  }
}

void VertexPairContractor::FacesAround(uint32_t vertex, std::vector<uint32_t>& out, uint32_t limit) {
  out.clear();
  if (vertex >= vertices_.size()) return;
  collectFaces(vertices_[vertex], scratch_);
  for (const ContractorFace* face : scratch_) {
    if (out.size() >= limit) break;
    out.push_back(face->face);
  }
}

const Quadric& VertexPairContractor::boundaryQuadric(Pair& pair) {
  if (!pair.boundary) {
    const ContractorFace& face = *pair.faces[0];
    const QLXVector3 a = pair.end[0]->position, b = pair.end[1]->position;
    const QLXVector3 faceNormal{face.plane[0], face.plane[1], face.plane[2]};
    const QLXVector3 n = faceNormal.cross((b - a).normalized()).normalized();
    const float plane[4] = {n.x, n.y, n.z, -n.dot(a)};
    pair.boundary = std::make_unique<Quadric>(outer(plane, 3));
  }
  return *pair.boundary;
}

void VertexPairContractor::computeQuadric(Vertex& v) {
  v.quadric.fill(0);
  collectFaces(v, scratch_);
  for (const ContractorFace* face : scratch_) addTo(v.quadric, outer(face->plane));
  for (Pair* pair : v.pairs) {
    if (pair->faces.size() == 1) addTo(v.quadric, boundaryQuadric(*pair));
  }
}

void VertexPairContractor::classify(Pair& pair) {
  const ContractorFace& f1 = *pair.faces[0];
  const ContractorFace& f2 = *pair.faces[1];
  uint32_t m1 = 0, m2 = 0;
  mesh_->GetFaceMaterial(f1.face, &m1);
  mesh_->GetFaceMaterial(f2.face, &m2);
  Vertex& a = *pair.end[0];
  Vertex& b = *pair.end[1];
  if (m1 != m2) {
    pair.materialSeam = true;
    a.flags |= Vertex::kBoundary;
    b.flags |= Vertex::kBoundary;
    return;
  }
  bool agree = pair.faces.size() > 2;
  if (!agree && mesh_->GetMaxMeshDesc()->numTexCoords > 0) {
    agree = true;
    QLXAuthorMaterial material;
    mesh_->GetMaterial(m1, &material);
    const uint32_t layers = std::min(material.numTexLayers, kQlxAuthorTexLayers);
    auto cornerOf = [&](const ContractorFace& face, const Vertex& v) {
      for (uint32_t c = 0; c < 3; ++c) {
        if (cornerIndex(face, c) == v.index) return c;
      }
      return 0u;
    };
    for (uint32_t layer = 0; agree && layer < layers; ++layer) {
      IAuthorFace t1, t2;
      if (!mesh_->HasTexFaces(layer) || qlxFailed(mesh_->GetTexFace(layer, f1.face, &t1)) ||
          qlxFailed(mesh_->GetTexFace(layer, f2.face, &t2))) {
        continue;
      }
      const uint32_t dimensions = std::min(material.texCoordDimensions[layer], 4u);
      for (const Vertex* v : {&a, &b}) {
        QLXVec4 c1, c2;
        if (qlxFailed(mesh_->GetTexCoord(t1[cornerOf(f1, *v)], &c1)) ||
            qlxFailed(mesh_->GetTexCoord(t2[cornerOf(f2, *v)], &c2))) {
          agree = false;
          break;
        }
        for (uint32_t k = 0; k < dimensions; ++k) {
          if (c1[k] != c2[k]) agree = false;
        }
      }
    }
  }
  if (!agree) {
    a.flags |= Vertex::kSeam;
    b.flags |= Vertex::kSeam;
  }
}

void VertexPairContractor::evaluate(Pair& pair) {
  const Vertex& first = *pair.end[0];
  const Vertex& second = *pair.end[1];
  Quadric q = first.quadric;
  addTo(q, second.quadric);
  const float costFirst = second.is(Vertex::kBase) ? kForbidden : errorAt(q, first.position);
  const float costSecond = first.is(Vertex::kBase) ? kForbidden : errorAt(q, second.position);
  auto prefers = [](const Vertex& keep, const Vertex& lose) {
    return (keep.is(Vertex::kBoundary) && !lose.is(Vertex::kBoundary | Vertex::kBase)) ||
           (keep.is(Vertex::kSeam) && !lose.is(Vertex::kBase | Vertex::kSeam));
  };
  const bool keepFirst = prefers(first, second) || (!prefers(second, first) && costSecond > costFirst);
  pair.keptEnd = keepFirst ? 0.0f : 1.0f;
  pair.cost = keepFirst ? costFirst : costSecond;
}

bool VertexPairContractor::touchesFace(const Vertex& v) const {
  for (const Pair* pair : v.pairs) {
    if (!pair->faces.empty()) return true;
  }
  return false;
}

bool VertexPairContractor::currentNormal(ContractorFace& face, QLXVector3& out) {
  const IAuthorFace& corners = positionFaces_[face.face];
  if (!face.normalKnown || corners[0] != face.normalOf[0] || corners[1] != face.normalOf[1] ||
      corners[2] != face.normalOf[2]) {
    face.normalKnown = true;
    for (uint32_t c = 0; c < 3; ++c) face.normalOf[c] = corners[c];
    face.usable = unitNormal(vertices_[corners[0]].position, vertices_[corners[1]].position,
                             vertices_[corners[2]].position, face.normal);
  }
  out = face.normal;
  return face.usable;
}

bool VertexPairContractor::acceptable(const Vertex& removed, const Vertex& kept,
                                      const std::vector<ContractorFace*>& remaining) {
  for (ContractorFace* face : remaining) {
    QLXVector3 after[3];
    for (uint32_t c = 0; c < 3; ++c) {
      after[c] = cornerIndex(*face, c) == removed.index ? kept.position : corner(*face, c);
    }
    QLXVector3 n0, n1;
    if (!currentNormal(*face, n0) || !unitNormal(after[0], after[1], after[2], n1)) return false;
    if (n0.dot(n1) < flipThreshold_) return false;
  }
  return true;
}

void VertexPairContractor::detach(Vertex& v, Pair* pair) {
  auto at = std::find(v.pairs.begin(), v.pairs.end(), pair);
  if (at != v.pairs.end()) v.pairs.erase(at);
}

QLXRESULT VertexPairContractor::recordAlone(Vertex& v) {
  if (v.recorded) return qlx::kOk;
  v.recorded = true;
  static const std::vector<uint32_t> none;
  if (const QLXRESULT r = recorder_->RecordContraction(v.index, v.index, none, none); qlxFailed(r)) return r;
  return recorder_->FinishContraction(v.index, none);
}

QLXRESULT VertexPairContractor::contract(Pair* pair, const std::vector<ContractorFace*>& around) {
  Vertex& kept = *pair->end[pair->keptEnd == 0 ? 0 : 1];
  Vertex& removed = *pair->end[pair->keptEnd == 0 ? 1 : 0];
  lastKept_ = &kept;

  std::vector<uint32_t>& pairFaces = pairFaceIndices_;
  std::vector<uint32_t>& remaining = remainingIndices_;
  pairFaces.clear();
  remaining.clear();
  for (uint32_t i = 0; i < pair->faces.size(); ++i) pairFaces.push_back(pair->faces[i]->face);
  for (const ContractorFace* face : around) remaining.push_back(face->face);
  removed.recorded = true;
  if (const QLXRESULT r = recorder_->RecordContraction(kept.index, removed.index, pairFaces, remaining); qlxFailed(r)) {
    return r;
  }

  // The pair and its faces go. The removed end lets go of all its pairs below.
  detach(kept, pair);
  pair->alive = false;
  for (uint32_t i = 0; i < pair->faces.size(); ++i) {
    ContractorFace* face = pair->faces[i];
    face->alive = false;
    for (Pair* edge : face->pairs) {
      if (edge != pair) edge->faces.remove(face);
    }
  }

  // The removed vertex's other pairs go to the kept one, merging with a pair it already has to the same end.
  ++mark_;
  for (Pair* candidate : kept.pairs) {
    Vertex* other = candidate->other(&kept);
    other->mark = mark_;
    other->markedPair = candidate;
  }
  for (Pair* moving : removed.pairs) {
    if (moving == pair) continue;
    Vertex* other = moving->other(&removed);
    Pair* existing = other->mark == mark_ ? other->markedPair : nullptr;
    if (existing) {
      for (uint32_t i = 0; i < moving->faces.size(); ++i) {
        ContractorFace* face = moving->faces[i];
        for (Pair*& edge : face->pairs) {
          if (edge == moving) edge = existing;
        }
        if (!existing->faces.contains(face)) existing->faces.add(face);
      }
      detach(*other, moving);
      heap_.Remove(moving->handle);
      moving->alive = false;
    } else {
      moving->end[0] = &kept, moving->end[1] = other;
      if (kept.index > other->index) std::swap(moving->end[0], moving->end[1]);
      kept.pairs.push_back(moving);
    }
  }
  removed.pairs.clear();

  if (const QLXRESULT r = recorder_->FinishContraction(kept.index, remaining); qlxFailed(r)) return r;
  addTo(kept.quadric, removed.quadric);

  for (Pair* neighbour : kept.pairs) {
    evaluate(*neighbour);
    if (neighbour->faces.empty()) {
      for (uint32_t e = 0; e < 2; ++e) {
        const Vertex& end = *neighbour->end[e];
        if (!end.is(Vertex::kBase) && !touchesFace(end)) {
          neighbour->cost = 0;
          neighbour->keptEnd = e == 0 ? 1.0f : 0.0f;
          break;
        }
      }
    }
    heap_.Reinsert(neighbour->handle, neighbour->cost);
  }
  if (kept.pairs.empty()) return recordAlone(kept);
  return qlx::kOk;
}

bool VertexPairContractor::ContractStep() {
  if (qlxFailed(status_)) return false;
  if (heap_.Empty()) {
    if (lastKept_) status_ = recordAlone(*lastKept_);
    return false;
  }
  Pair* pair = heap_.Pop();
  Vertex& kept = *pair->end[pair->keptEnd == 0 ? 0 : 1];
  Vertex& removed = *pair->end[pair->keptEnd == 0 ? 1 : 0];
  std::vector<ContractorFace*>& remaining = remaining_;
  remaining.clear();
  collectFaces(removed, scratch_);
  for (ContractorFace* face : scratch_) {
    if (!pair->faces.contains(face)) remaining.push_back(face);
  }
  if (!acceptable(removed, kept, remaining) && rejections_ < heap_.Size()) {
    ++rejections_;
    pair->cost = std::max(pair->cost, kPostponed);
    pair->handle = heap_.Insert(pair->cost, pair);
    return true;
  }
  rejections_ = 0;
  status_ = contract(pair, remaining);
  return qlxSucceeded(status_);
}

bool VertexPairContractor::Run() {
  while (ContractStep()) {
  }
  return qlxSucceeded(status_);
}

}  // namespace ruvi
