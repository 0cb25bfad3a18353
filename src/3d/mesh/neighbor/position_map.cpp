/*
 * Gives the vertices of a mesh group welded indices, from author vertex maps or by gathering equal
 * positions in a uniform grid, and chains faces under the edges between such indices. Both builds
 * size the index tables through allocate first; the one by position then passes over the vertices
 * twice, for count and bounds and again to fill the hasher, whose walk hands out the numbers.
 */
#include "3d/mesh/neighbor/position_map.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/group/vertex_map.h"
#include "3d/mesh/support/allocation.h"

namespace ruvi {

namespace {

// Positions closer than this in every component are one position: in effect, equal ones.
constexpr float kSamePosition = 2.3509887e-38f;  // 2^-125

uint32_t verticesInUse(const QLXMesh& mesh) { return std::min(mesh.GetNumVertices(), mesh.GetMaxNumVertices()); }

}  // namespace

void QLXPositionMap::Clear() {
  ids_ = {};
  welded_ = 0;
}

QLXRESULT QLXPositionMap::allocate(const QLXMeshGroup& group) {
  Clear();
  const bool made = qlxAllocated([&] {
    ids_.resize(group.GetNumMeshes());
    for (uint32_t m = 0; m < group.GetNumMeshes(); ++m)
      if (const QLXMesh* mesh = group.GetMesh(m)) ids_[m].assign(verticesInUse(*mesh), 0);
  });
  if (made) return qlx::kOk;
  Clear();
  return qlx::kOutOfMemory;
}

QLXRESULT QLXPositionMap::BuildFromVertexMap(const QLXMeshGroup& group, const QLXVertexMapGroup& maps) {
  const QLXRESULT result = allocate(group);
  if (qlxFailed(result)) return result;
  // With maps of 5 and 3 author vertices, author vertex 2 of the second gets index 5 + 2 = 7 and
  // the welded count is 8.
  uint64_t offset = 0;
  for (uint32_t m = 0; m < maps.GetNumMaps(); ++m) {
    const QLXVertexMap& map = *maps.GetMap(m);
    for (uint32_t author = 0; author < map.GetNumAuthorVertices(); ++author) {
      const QLXVertexMapEntry* entries = map.GetEntries(author);
      for (uint32_t i = 0; i < map.GetNumEntries(author); ++i)
        if (entries[i].mesh < ids_.size() && entries[i].vertex < ids_[entries[i].mesh].size())
          ids_[entries[i].mesh][entries[i].vertex] = uint32_t(offset + author);
    }
    offset += map.GetNumAuthorVertices();
  }
  // The sum is 64 bits wide and so cannot wrap before this test; indices already cut to 32 bits
  // are dropped by Clear.
  if (offset > std::numeric_limits<uint32_t>::max()) {
    Clear();
    return qlx::kOutOfMemory;
  }
  welded_ = uint32_t(offset);
  return qlx::kOk;
}

// Takes its ranges from ids_, so allocate must have run. A missing position ends only that mesh's
// turn, while a false answer from visit ends the whole walk.
template <class Visit>
bool QLXPositionMap::forEachPosition(const QLXMeshGroup& group, Visit&& visit) const {
  for (uint32_t m = 0; m < ids_.size(); ++m) {
    QLXMesh* mesh = group.GetMesh(m);
    if (!mesh || ids_[m].empty()) continue;
    QLXVector3Iter positions;
    mesh->GetPositionIter(positions);
    for (uint32_t v = 0; v < ids_[m].size(); ++v) {
      const QLXVector3* p = positions.Index(v);
      if (!p) break;
      if (!visit(*p, m, v)) return false;
    }
  }
  return true;
}

QLXRESULT QLXPositionMap::BuildFromPositions(const QLXMeshGroup& group) {
  QLXRESULT result = allocate(group);
  if (qlxFailed(result)) return result;
  constexpr float kFar = std::numeric_limits<float>::max();
  QLXVector3 min{kFar, kFar, kFar}, max{-kFar, -kFar, -kFar};
  uint64_t total = 0;
  forEachPosition(group, [&](const QLXVector3& p, uint32_t, uint32_t) {
    // The running bound comes first because std::min and std::max return their first argument when
    // the comparison fails: a NaN component leaves the bounds alone.
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    ++total;
    return true;
  });
  if (total == 0) return qlx::kOk;
  if (total > std::numeric_limits<uint32_t>::max()) return qlx::kOutOfMemory;
  QLXVertexHasher hasher;
  result = hasher.Initialize(uint32_t(total), min, max);
  if (qlxSucceeded(result))
    forEachPosition(group, [&](const QLXVector3& p, uint32_t m, uint32_t v) {
      result = hasher.Add(p, m, v);
      return qlxSucceeded(result);
    });
  if (qlxFailed(result)) {
    Clear();
    return result;
  }
  welded_ = hasher.Walk([&](uint32_t number, uint32_t mesh, uint32_t vertex) { ids_[mesh][vertex] = number; });
  return qlx::kOk;
}

// n_ is set last, so after a failure or a count of zero Add answers kNotInitialised.
QLXRESULT QLXVertexHasher::Initialize(uint32_t vertexCount, const QLXVector3& min, const QLXVector3& max) {
  n_ = 0;
  cells_ = {};
  cellTails_ = {};
  positions_ = {};
  corners_ = {};
  if (vertexCount == 0) return qlx::kOk;
  // The cube root is rounded up from a fraction of about 0.2: 100 vertices give 4.64 + 0.8, so n =
  // 5 and 125 cells.
  const uint32_t n = uint32_t(std::pow(float(vertexCount), 0.33333334f) + 0.8f);
  const uint64_t cells = uint64_t(n) * n * n;
  if (n == 0 || cells > kMaxCells) return qlx::kOutOfMemory;
  // An extent below 1 counts as 1, so a flat mesh causes no division by zero. The last factor
  // keeps the far bound inside: extent 4 with n = 5 gives 4.99995, cell 4, where 5 would wrap to
  // cell 0.
  auto scaleOf = [n](float extent) { return float(n) / std::max(extent, 1.0f) * 0.99999f; };
  min_ = min;
  scale_ = {scaleOf(max.x - min.x), scaleOf(max.y - min.y), scaleOf(max.z - min.z)};
  const bool made = qlxAllocated([&] {
    cells_.assign(cells, kNone);
    cellTails_.assign(cells, kNone);
    positions_.reserve(vertexCount);
    corners_.reserve(vertexCount);
  });
  if (!made) return qlx::kOutOfMemory;
  n_ = n;
  return qlx::kOk;
}

uint32_t QLXVertexHasher::cellOf(const QLXVector3& p) const {
  // Positions that are not finite still land in a cell.
  auto coordinate = [this](float value, float min, float scale) {
    const double c = (double(value) - min) * scale;
    // NaN fails both comparisons and goes to 0; the upper limit keeps the cast within 32 bits.
    return c >= 0 && c < 4e9 ? uint32_t(c) % n_ : 0;
  };
  return coordinate(p.z, min_.z, scale_.z) + n_ * coordinate(p.y, min_.y, scale_.y) +
         n_ * n_ * coordinate(p.x, min_.x, scale_.x);
}

QLXRESULT QLXVertexHasher::Add(const QLXVector3& position, uint32_t mesh, uint32_t vertex) {
  if (n_ == 0) return qlx::kNotInitialised;
  const uint32_t cell = cellOf(position);
  uint32_t found = kNone;
  for (uint32_t p = cells_[cell]; p != kNone; p = positions_[p].next) {
    const QLXVector3& at = positions_[p].at;
    // Equal positions share a cell, so one chain is enough to search. A position with a NaN or
    // infinite component matches nothing, not even its own copy, and gets a new entry each time.
    if (std::fabs(at.x - position.x) < kSamePosition && std::fabs(at.y - position.y) < kSamePosition &&
        std::fabs(at.z - position.z) < kSamePosition) {
      found = p;
      break;
    }
  }
  // Links are written only after the entry they name has been pushed, so a failed allocation
  // leaves the chains intact.
  return qlxAllocated([&] {
    const uint32_t corner = uint32_t(corners_.size());
    corners_.push_back({mesh, vertex, kNone});
    if (found != kNone) {
      corners_[positions_[found].lastCorner].next = corner;
      positions_[found].lastCorner = corner;
      return;
    }
    const uint32_t p = uint32_t(positions_.size());
    positions_.push_back({position, kNone, corner, corner});
    if (cellTails_[cell] == kNone)
      cells_[cell] = p;
    else
      positions_[cellTails_[cell]].next = p;
    cellTails_[cell] = p;
  })
             ? qlx::kOk
             : qlx::kOutOfMemory;
}

QLXRESULT QLXEdgeMap::Initialize(uint32_t weldedCount, uint32_t expectedEdges) {
  buckets_ = {};
  edges_ = {};
  faces_ = {};
  if (weldedCount > kMaxVertices) return qlx::kOutOfMemory;
  return qlxAllocated([&] {
    buckets_.assign(weldedCount, kNone);
    edges_.reserve(expectedEdges);
    faces_.reserve(expectedEdges);
  })
             ? qlx::kOk
             : qlx::kOutOfMemory;
}

QLXRESULT QLXEdgeMap::Add(uint32_t mesh, uint32_t face, uint32_t edge, uint32_t from, uint32_t to) {
  // Both directions of an edge meet under one key: 7 to 3 goes to bucket 3 with upper 7 and
  // descending set, 3 to 7 to the same edge with it clear.
  const uint32_t lower = std::min(from, to), upper = std::max(from, to);
  // Testing the larger index covers both, and also turns away kUnwelded.
  if (upper >= buckets_.size()) return qlx::kOutOfRange;
  uint32_t last = kNone, found = kNone;
  for (uint32_t e = buckets_[lower]; e != kNone; e = edges_[e].next) {
    last = e;
    if (edges_[e].upper == upper) {
      found = e;
      break;
    }
  }
  const bool made = qlxAllocated([&] {
    const uint32_t entry = uint32_t(faces_.size());
    faces_.push_back({mesh, face, edge, to < from, kNone});
    if (found == kNone) {
      found = uint32_t(edges_.size());
      edges_.push_back({upper, kNone, entry, entry});
      if (last == kNone)
        buckets_[lower] = found;
      else
        edges_[last].next = found;
      return;
    }
    faces_[edges_[found].lastFace].next = entry;
    edges_[found].lastFace = entry;
  });
  return made ? qlx::kOk : qlx::kOutOfMemory;
}

}  // namespace ruvi
