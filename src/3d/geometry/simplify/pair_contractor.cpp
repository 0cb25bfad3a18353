#include "3d/geometry/simplify/pair_contractor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>

namespace ruvi {

namespace {

using Lanes = float __attribute__((vector_size(16)));

// The degrees-to-radians factor the flip threshold has always been computed with.
constexpr double kDegreesToRadians = 0.017453277777777776;

// Adds the outer product of v with itself, times `scale`, to a quadric's upper triangle: element (i, j) gains
// v_i v_j scale. A scale of 1 changes no product, so it is left out.
template <bool kScaled>
void addOuter(float* q, Lanes plane, float scale = 1) {
  const float a = plane[0], b = plane[1], c = plane[2], d = plane[3];
  auto term = [scale](float u, float v) { return kScaled ? u * v * scale : u * v; };
  q[0] += term(a, a), q[1] += term(a, b), q[2] += term(a, c), q[3] += term(a, d);
  q[4] += term(b, b), q[5] += term(b, c), q[6] += term(b, d);
  q[7] += term(c, c), q[8] += term(c, d);
  q[9] += term(d, d);
}

// h^T q h for h = (p, 1), q symmetric, at two points at once, one in each of the first two lanes: row sum i adds
// q_0i x, q_1i y, q_2i z and q_3i in that order, and the error adds x, y and z times their row sums and the last row
// sum in that order. Each lane does the same operations in the same order as a scalar sum would, so the errors are
// the same to the bit. Where a sum started from 0 the result could differ only in the sign of a zero, which the
// absolute value takes away; multiplying by h's 1 changes nothing.
Lanes errorsAt(const float* q, const QLXVector3& a, const QLXVector3& b) {
  const Lanes x{a.x, b.x, 0, 0}, y{a.y, b.y, 0, 0}, z{a.z, b.z, 0, 0};
  auto all = [](float v) { return Lanes{v, v, v, v}; };
  const Lanes row0 = all(q[0]) * x + all(q[1]) * y + all(q[2]) * z + all(q[3]);
  const Lanes row1 = all(q[1]) * x + all(q[4]) * y + all(q[5]) * z + all(q[6]);
  const Lanes row2 = all(q[2]) * x + all(q[5]) * y + all(q[7]) * z + all(q[8]);
  const Lanes row3 = all(q[3]) * x + all(q[6]) * y + all(q[8]) * z + all(q[9]);
  const Lanes error = x * row0 + y * row1 + z * row2 + row3;
  return Lanes{std::fabs(error[0]), std::fabs(error[1]), 0, 0};
}

bool isShort(const QLXVector3& e) {
  constexpr float kShort = VertexPairContractor::kShortEdge;
  return std::fabs(e.x) < kShort && std::fabs(e.y) < kShort && std::fabs(e.z) < kShort;
}

// The unit normal of a triangle from its normalised edge vectors; false for an edge too short to say.
bool unitNormal(const QLXVector3& a, const QLXVector3& b, const QLXVector3& c, QLXVector3& out) {
  const QLXVector3 e1 = b - a, e2 = c - a;
  if (isShort(e1) || isShort(e2) || isShort(c - b)) return false;
  out = e1.normalized().cross(e2.normalized()).normalized();
  return true;
}

Lanes planeOf(const QLXVector3& normal, const QLXVector3& at) {
  return Lanes{normal.x, normal.y, normal.z, -normal.dot(at)};
}

}  // namespace

void VertexPairContractor::growRun(uint32_t v) {
  // The run moves to the end of the pool with twice the room; the old place is left unused.
  PairRun& run = runs_[v];
  const uint32_t room = std::max(4u, run.room * 2), at = uint32_t(pairPool_.size());
  pairPool_.resize(size_t(at) + room);
  std::copy_n(pairPool_.begin() + run.at, run.count, pairPool_.begin() + at);
  run.at = at;
  run.room = room;
}

inline void VertexPairContractor::appendPair(uint32_t v, uint32_t pair) {
  if (runs_[v].count == runs_[v].room) growRun(v);
  PairRun& run = runs_[v];
  pairPool_[run.at + run.count++] = pair;
}

inline void VertexPairContractor::detach(uint32_t v, uint32_t pair) {
  PairRun& run = runs_[v];
  uint32_t* first = pairPool_.data() + run.at;
  uint32_t* end = first + run.count;
  uint32_t* at = std::find(first, end, pair);
  if (at == end) return;
  std::copy(at + 1, end, at);
  --run.count;
}

inline void VertexPairContractor::addFace(uint32_t pair, uint32_t face) {
  Pair& p = pairs_[pair];
  if (p.faces.count < 2) {
    p.faces.first[p.faces.count] = face;
  } else {
    moreFaces_[pair].push_back(face);
  }
  ++p.faces.count;
}

inline void VertexPairContractor::removeFace(uint32_t pair, uint32_t face) {
  Pair& p = pairs_[pair];
  for (uint32_t i = 0; i < p.faces.count; ++i) {
    if (faceOf(pair, i) != face) continue;
    const uint32_t last = faceOf(pair, p.faces.count - 1);
    if (p.faces.count > 2) {
      std::vector<uint32_t>& more = moreFaces_.find(pair)->second;
      (i < 2 ? p.faces.first[i] : more[i - 2]) = last;
      more.pop_back();
    } else {
      p.faces.first[i] = last;
      p.faces.first[p.faces.count - 1] = kNone;
    }
    --p.faces.count;
    return;
  }
}

inline bool VertexPairContractor::hasFace(uint32_t pair, uint32_t face) const {
  const FacePtrSet& faces = pairs_[pair].faces;
  const bool atInline = ((faces.first[0] == face) | (faces.first[1] == face)) & (face != kNone);
  if (faces.count <= 2 || atInline) return atInline;
  const std::vector<uint32_t>& more = moreFaces_.find(pair)->second;
  return std::find(more.begin(), more.end(), face) != more.end();
}

inline uint32_t VertexPairContractor::findOrMakePair(uint32_t a, uint32_t b) {
  if (a > b) std::swap(a, b);
  const uint32_t* run = pairsOf(a);
  for (uint32_t k = 0; k < runs_[a].count; ++k) {
    if (pairs_[run[k]].end[1] == b) return run[k];
  }
  const uint32_t pair = uint32_t(pairs_.size());
  pairs_.emplace_back().end[0] = a;
  pairs_.back().end[1] = b;
  appendPair(a, pair);
  appendPair(b, pair);
  return pair;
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
  uint32_t* materials = nullptr;
  if (qlxSucceeded(mesh_->GetFaceMaterials(&materials))) faceMaterials_ = materials;
  try {
    vertices_.assign(desc.numPositions, {});
    runs_.assign(desc.numPositions, {});
    faces_.assign(desc.numFaces, {});
    for (uint32_t i = 0; i < desc.numPositions; ++i) vertices_[i].position = positions[i];
    uint32_t* base = nullptr;
    if (desc.numBaseVertices > 0 && qlxSucceeded(mesh_->GetBaseVertices(&base))) {
      for (uint32_t i = 0; i < desc.numBaseVertices; ++i) {
        if (base[i] < desc.numPositions) vertices_[base[i]].flags |= Vertex::kBase;
      }
    }

    // The faces that take part, their planes, and room for the pairs of their corners: a face gives each of its
    // corners at most two.
    std::vector<Lanes> planes(desc.numFaces);
    std::vector<bool> takesPart(desc.numFaces, false);
    uint32_t partaking = 0;
    for (uint32_t f = 0; f < desc.numFaces; ++f) {
      const IAuthorFace& face = faces[f];
      if (face[0] >= desc.numPositions || face[1] >= desc.numPositions || face[2] >= desc.numPositions) continue;
      const QLXVector3 p0 = positions[face[0]], p1 = positions[face[1]], p2 = positions[face[2]];
      const QLXVector3 n = (p1 - p0).cross(p2 - p0);
      if (!(0.5f * n.length() > kMinFaceArea)) continue;
      takesPart[f] = true;
      ++partaking;
      planes[f] = planeOf(n.normalized(), p0);
      for (uint32_t c = 0; c < 3; ++c) runs_[face[c]].room += 2;
    }
    size_t room = 0;
    for (PairRun& run : runs_) {
      run.at = uint32_t(room);
      room += run.room;
    }
    pairPool_.reserve(room + room / 2);
    pairPool_.resize(room);
    pairs_.reserve(size_t(partaking) * 3 / 2 + 16);
    for (uint32_t f = 0; f < desc.numFaces; ++f) {
      if (!takesPart[f]) continue;
      const IAuthorFace& face = faces[f];
      for (uint32_t c = 0; c < 3; ++c) {
        const uint32_t pair = findOrMakePair(face[c], face[(c + 1) % 3]);
        faces_[f].pairs[c] = pair;
        addFace(pair, f);
      }
    }

    // A vertex is on a boundary where one of its pairs has a single face.
    for (const Pair& pair : pairs_) {
      if (pair.faces.count != 1) continue;
      vertices_[pair.end[0]].flags |= Vertex::kBoundary;
      vertices_[pair.end[1]].flags |= Vertex::kBoundary;
    }
    for (uint32_t v = 0; v < desc.numPositions; ++v) computeQuadric(v, planes);
    for (uint32_t pair = 0; pair < pairs_.size(); ++pair) {
      if (pairs_[pair].faces.count >= 2) classify(pair);
    }
    heap_ = QLXFastHeap<float>(uint32_t(pairs_.size()));
    for (uint32_t pair = 0; pair < pairs_.size(); ++pair) {
      evaluate(pair);
      heap_.Insert(pairs_[pair].cost, pair);
    }
  } catch (const std::bad_alloc&) {
    return qlx::kOutOfMemory;
  }
  return qlx::kOk;
}

void VertexPairContractor::collectFaces(uint32_t v, std::vector<uint32_t>& out) {
  const uint32_t stamp = ++mark_;
  // Whether a face was met already is a coin toss to the processor, so each is written and counted only where it is
  // new, without a branch. Two faces a pair fit; a pair with more makes room for its others.
  const uint32_t* run = pairsOf(v);
  const uint32_t count = runs_[v].count;
  out.resize(2 * size_t(count));
  size_t n = 0;
  auto take = [&](uint32_t face) {
    uint32_t& mark = faces_[face].mark;
    out[n] = face;
    n += mark != stamp;
    mark = stamp;
  };
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t pair = run[k];
    const FacePtrSet& faces = pairs_[pair].faces;
    // The inline faces first, then the rest in order, as faceOf counts them.
    if (faces.count == 0) continue;
    take(faces.first[0]);
    if (faces.count == 1) continue;
    take(faces.first[1]);
    if (faces.count > 2) {
      const std::vector<uint32_t>& more = moreFaces_.find(pair)->second;
      out.resize(out.size() + more.size());
      for (const uint32_t face : more) take(face);
    }
  }
  out.resize(n);
}

void VertexPairContractor::FacesAround(uint32_t vertex, std::vector<uint32_t>& out, uint32_t limit) {
  out.clear();
  if (vertex >= vertices_.size()) return;
  collectFaces(vertex, scratch_);
  out.assign(scratch_.begin(), scratch_.begin() + std::min<size_t>(limit, scratch_.size()));
}

void VertexPairContractor::computeQuadric(uint32_t v, const std::vector<Lanes>& planes) {
  // Summed apart, so that the sums stay in registers.
  float q[10] = {};
  collectFaces(v, scratch_);
  for (const uint32_t face : scratch_) addOuter<false>(q, planes[face]);
  // Each boundary edge adds the plane through it that stands upright on its face.
  const uint32_t* run = pairsOf(v);
  for (uint32_t k = 0; k < runs_[v].count; ++k) {
    const Pair& pair = pairs_[run[k]];
    if (pair.faces.count != 1) continue;
    const Lanes& plane = planes[pair.faces.first[0]];
    const QLXVector3 a = vertices_[pair.end[0]].position, b = vertices_[pair.end[1]].position;
    const QLXVector3 faceNormal{plane[0], plane[1], plane[2]};
    addOuter<true>(q, planeOf(faceNormal.cross((b - a).normalized()).normalized(), a), 3);
  }
  std::copy_n(q, 10, vertices_[v].quadric);
}

void VertexPairContractor::classify(uint32_t pair) {
  const Pair& p = pairs_[pair];
  const uint32_t f1 = faceOf(pair, 0), f2 = faceOf(pair, 1);
  const uint32_t m1 = faceMaterials_ ? faceMaterials_[f1] : 0, m2 = faceMaterials_ ? faceMaterials_[f2] : 0;
  const uint32_t a = p.end[0], b = p.end[1];
  if (m1 != m2) {
    vertices_[a].flags |= Vertex::kBoundary;
    vertices_[b].flags |= Vertex::kBoundary;
    return;
  }
  bool agree = p.faces.count > 2;
  if (!agree && mesh_->GetMaxMeshDesc()->numTexCoords > 0) {
    agree = true;
    QLXAuthorMaterial material;
    mesh_->GetMaterial(m1, &material);
    const uint32_t layers = std::min(material.numTexLayers, kQlxAuthorTexLayers);
    auto cornerOf = [&](uint32_t face, uint32_t v) {
      for (uint32_t c = 0; c < 3; ++c) {
        if (positionFaces_[face][c] == v) return c;
      }
      return 0u;
    };
    for (uint32_t layer = 0; agree && layer < layers; ++layer) {
      IAuthorFace t1, t2;
      if (!mesh_->HasTexFaces(layer) || qlxFailed(mesh_->GetTexFace(layer, f1, &t1)) ||
          qlxFailed(mesh_->GetTexFace(layer, f2, &t2))) {
        continue;
      }
      const uint32_t dimensions = std::min(material.texCoordDimensions[layer], 4u);
      for (const uint32_t v : {a, b}) {
        QLXVec4 c1, c2;
        if (qlxFailed(mesh_->GetTexCoord(t1[cornerOf(f1, v)], &c1)) ||
            qlxFailed(mesh_->GetTexCoord(t2[cornerOf(f2, v)], &c2))) {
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
    vertices_[a].flags |= Vertex::kSeam;
    vertices_[b].flags |= Vertex::kSeam;
  }
}

inline void VertexPairContractor::evaluate(uint32_t pair) {
  Pair& p = pairs_[pair];
  const Vertex& first = vertices_[p.end[0]];
  const Vertex& second = vertices_[p.end[1]];
  const uint8_t firstFlags = first.flags, secondFlags = second.flags;
  auto prefers = [](uint8_t keep, uint8_t lose) {
    return ((keep & Vertex::kBoundary) && !(lose & (Vertex::kBoundary | Vertex::kBase))) ||
           ((keep & Vertex::kSeam) && !(lose & (Vertex::kBase | Vertex::kSeam)));
  };
  const bool firstPreferred = prefers(firstFlags, secondFlags);
  const bool secondPreferred = !firstPreferred && prefers(secondFlags, firstFlags);
  float q[10];
  for (int k = 0; k < 10; ++k) q[k] = first.quadric[k] + second.quadric[k];
  const Lanes errors = errorsAt(q, first.position, second.position);
  const float costFirst = secondPreferred ? 0 : (secondFlags & Vertex::kBase) ? kForbidden : errors[0];
  const float costSecond = firstPreferred ? 0 : (firstFlags & Vertex::kBase) ? kForbidden : errors[1];
  // Which end is cheaper is a coin toss to the processor: the choice is made with masks rather than a branch.
  const bool keepFirst = firstPreferred | (!secondPreferred & (costSecond > costFirst));
  const uint32_t firstBits = std::bit_cast<uint32_t>(costFirst), secondBits = std::bit_cast<uint32_t>(costSecond);
  const uint32_t mask = 0u - uint32_t(keepFirst);
  p.keptEnd = uint8_t(!keepFirst);
  p.cost = std::bit_cast<float>((firstBits & mask) | (secondBits & ~mask));
}

bool VertexPairContractor::touchesFace(uint32_t v) const {
  const uint32_t* run = pairsOf(v);
  for (uint32_t k = 0; k < runs_[v].count; ++k) {
    if (pairs_[run[k]].faces.count > 0) return true;
  }
  return false;
}

bool VertexPairContractor::currentNormal(uint32_t face, QLXVector3& out) {
  ContractorFace& record = faces_[face];
  if (!record.normalKnown) {
    const IAuthorFace& corners = positionFaces_[face];
    record.normalKnown = true;
    record.usable = unitNormal(vertices_[corners[0]].position, vertices_[corners[1]].position,
                               vertices_[corners[2]].position, record.normal);
  }
  out = record.normal;
  return record.usable;
}

bool VertexPairContractor::acceptable(uint32_t removed, uint32_t kept, const std::vector<uint32_t>& remaining) {
  turned_.clear();
  for (const uint32_t face : remaining) {
    const IAuthorFace& corners = positionFaces_[face];
    QLXVector3 after[3];
    for (uint32_t c = 0; c < 3; ++c) after[c] = vertices_[corners[c] == removed ? kept : corners[c]].position;
    QLXVector3 n0;
    if (!currentNormal(face, n0)) return false;
    Turned& n1 = turned_.emplace_back();
    n1.usable = unitNormal(after[0], after[1], after[2], n1.normal);
    if (!n1.usable || n0.dot(n1.normal) < flipThreshold_) return false;
  }
  return true;
}

QLXRESULT VertexPairContractor::recordAlone(uint32_t v) {
  if (is(v, Vertex::kRecorded)) return qlx::kOk;
  vertices_[v].flags |= Vertex::kRecorded;
  static const std::vector<uint32_t> none;
  if (const QLXRESULT r = recorder_->RecordContraction(v, v, none, none); qlxFailed(r)) return r;
  return recorder_->FinishContraction(v, none);
}

QLXRESULT VertexPairContractor::contract(uint32_t pair, const std::vector<uint32_t>& around) {
  Pair& contracted = pairs_[pair];
  const uint32_t kept = contracted.end[contracted.keptEnd];
  const uint32_t removed = contracted.end[1 - contracted.keptEnd];
  lastKept_ = kept;

  pairFaces_.clear();
  for (uint32_t i = 0; i < contracted.faces.count; ++i) pairFaces_.push_back(faceOf(pair, i));
  vertices_[removed].flags |= Vertex::kRecorded;
  if (const QLXRESULT r = recorder_->RecordContraction(kept, removed, pairFaces_, around); qlxFailed(r)) return r;
  // The recorder has moved the corners of these faces. The flip test found the normals of the first of them with the
  // corners moved, so those are known; the others are found again when next asked for.
  for (uint32_t k = 0; k < around.size(); ++k) {
    ContractorFace& face = faces_[around[k]];
    face.normalKnown = k < turned_.size();
    if (face.normalKnown) face.normal = turned_[k].normal, face.usable = turned_[k].usable;
  }

  // The pair and its faces go. The removed end lets go of all its pairs below.
  detach(kept, pair);
  for (const uint32_t face : pairFaces_) {
    for (const uint32_t edge : faces_[face].pairs) {
      if (edge != pair) removeFace(edge, face);
    }
  }

  // The removed vertex's other pairs go to the kept one, merging with a pair it already has to the same end.
  ++mark_;
  for (uint32_t k = 0; k < runs_[kept].count; ++k) {
    const uint32_t candidate = pairPool_[runs_[kept].at + k];
    Vertex& other = vertices_[pairs_[candidate].other(kept)];
    other.mark = mark_;
    other.markedPair = candidate;
  }
  // Appending to the kept vertex may move the pool, so the removed vertex's run is read by place.
  for (uint32_t k = 0; k < runs_[removed].count; ++k) {
    const uint32_t moving = pairPool_[runs_[removed].at + k];
    if (moving == pair) continue;
    const uint32_t other = pairs_[moving].other(removed);
    const uint32_t existing = vertices_[other].mark == mark_ ? vertices_[other].markedPair : kNone;
    if (existing != kNone) {
      for (uint32_t i = 0; i < pairs_[moving].faces.count; ++i) {
        const uint32_t face = faceOf(moving, i);
        for (uint32_t& edge : faces_[face].pairs) {
          if (edge == moving) edge = existing;
        }
        if (!hasFace(existing, face)) addFace(existing, face);
      }
      detach(other, moving);
      heap_.Remove(moving);
    } else {
      Pair& m = pairs_[moving];
      m.end[0] = std::min(kept, other), m.end[1] = std::max(kept, other);
      appendPair(kept, moving);
    }
  }
  runs_[removed].count = 0;

  if (const QLXRESULT r = recorder_->FinishContraction(kept, around); qlxFailed(r)) return r;
  for (int k = 0; k < 10; ++k) vertices_[kept].quadric[k] += vertices_[removed].quadric[k];

  // The pairs of the kept vertex take their new costs, then their new places in the heap, in the same order: the
  // costs do not depend on the heap.
  const uint32_t* neighbours = pairsOf(kept);
  const uint32_t count = runs_[kept].count;
  for (uint32_t k = 0; k < count; ++k) {
    Pair& n = pairs_[neighbours[k]];
    evaluate(neighbours[k]);
    if (n.faces.count == 0) {
      for (uint32_t e = 0; e < 2; ++e) {
        if (!is(n.end[e], Vertex::kBase) && !touchesFace(n.end[e])) {
          n.cost = 0;
          n.keptEnd = e == 0 ? 1 : 0;
          break;
        }
      }
    }
  }
  for (uint32_t k = 0; k < count; ++k) heap_.Reinsert(neighbours[k], pairs_[neighbours[k]].cost);
  if (runs_[kept].count == 0) return recordAlone(kept);
  return qlx::kOk;
}

bool VertexPairContractor::ContractStep() {
  if (qlxFailed(status_)) return false;
  try {
    if (heap_.Empty()) {
      if (lastKept_ != kNone) status_ = recordAlone(lastKept_);
      return false;
    }
    const uint32_t pair = heap_.Pop();
    // The step is bound by memory, not by arithmetic: what it will read is asked for in waves, each as soon as the
    // last has told where to look. The pair now on top is most often the next to go, so the waves of its step begin
    // during this one.
    const uint32_t next = heap_.Empty() ? kNone : heap_.Top();
    if (next != kNone) qlxPrefetch(&pairs_[next]);
    Pair& p = pairs_[pair];
    const uint32_t kept = p.end[p.keptEnd], removed = p.end[1 - p.keptEnd];
    for (const uint32_t end : {removed, kept}) {
      const uint32_t* run = pairsOf(end);
      for (uint32_t k = 0; k < runs_[end].count; ++k) {
        const Pair& q = pairs_[run[k]];
        const uint32_t other = q.other(end);
        if (end == removed) {
          for (uint32_t i = 0; i < std::min(q.faces.count, 2u); ++i) qlxPrefetch(&faces_[q.faces.first[i]]);
        }
        qlxPrefetch(&vertices_[other]);
        qlxPrefetch(&runs_[other]);
        heap_.PrefetchPlace(run[k]);
      }
    }
    if (next != kNone) {
      for (const uint32_t end : pairs_[next].end) {
        qlxPrefetch(&runs_[end]);
        qlxPrefetch(&vertices_[end]);
      }
    }
    collectFaces(removed, scratch_);
    remaining_.resize(scratch_.size());
    uint32_t remainingCount = 0;
    for (const uint32_t face : scratch_) {
      qlxPrefetch(&positionFaces_[face]);
      remaining_[remainingCount] = face;
      remainingCount += !hasFace(pair, face);
    }
    remaining_.resize(remainingCount);
    // The pairs of both ends leave the heap or move in it, and a merge shortens the runs of the removed end's
    // neighbours.
    for (const uint32_t end : {removed, kept}) {
      const uint32_t* run = pairsOf(end);
      for (uint32_t k = 0; k < runs_[end].count; ++k) {
        const Pair& q = pairs_[run[k]];
        heap_.PrefetchElement(run[k]);
        if (end == removed) qlxPrefetch(pairsOf(q.other(end)));
      }
    }
    if (!acceptable(removed, kept, remaining_) && rejections_ < heap_.Size()) {
      ++rejections_;
      p.cost = std::max(p.cost, kPostponed);
      heap_.Insert(p.cost, pair);
      return true;
    }
    rejections_ = 0;
    if (next != kNone) {
      for (const uint32_t end : pairs_[next].end) qlxPrefetch(pairsOf(end));
    }
    status_ = contract(pair, remaining_);
    if (!heap_.Empty()) {
      for (const uint32_t end : pairs_[heap_.Top()].end) {
        const uint32_t* pairs = pairsOf(end);
        for (uint32_t k = 0; k < runs_[end].count; ++k) qlxPrefetch(&pairs_[pairs[k]]);
      }
    }
  } catch (const std::bad_alloc&) {
    status_ = qlx::kOutOfMemory;
  }
  return qlxSucceeded(status_);
}

bool VertexPairContractor::Run() {
  while (ContractStep()) {
  }
  return qlxSucceeded(status_);
}

}  // namespace ruvi
