// Welding: one index per distinct vertex of a mesh group, shared by every render vertex at that position (or made
// from that author vertex). The adjacency builder and the resolution controller match faces by these indices.
#pragma once

#include <cstdint>
#include <vector>

#include "3d/base/result.h"
#include "3d/base/vector.h"

namespace ruvi {

class QLXMeshGroup;
class QLXVertexMapGroup;

class QLXPositionMap {
 public:
  static constexpr uint32_t kUnwelded = 0xFFFFFFFF;

  // Render vertices made from one author vertex share an index: map m's author vertex e gets the entry counts of
  // the maps before m plus e. Pairs naming a mesh or vertex outside the group are ignored.
  QLXRESULT BuildFromVertexMap(const QLXMeshGroup& group, const QLXVertexMapGroup& maps);
  // Vertices at exactly the same position share an index, numbered in the order of a uniform grid's cells.
  QLXRESULT BuildFromPositions(const QLXMeshGroup& group);
  void Clear();

  uint32_t GetNumMeshes() const { return uint32_t(ids_.size()); }
  uint32_t GetNumWelded() const { return welded_; }
  // The welded index of a vertex in use, or kUnwelded for one outside.
  uint32_t Get(uint32_t mesh, uint32_t vertex) const {
    return mesh < ids_.size() && vertex < ids_[mesh].size() ? ids_[mesh][vertex] : kUnwelded;
  }

 private:
  QLXRESULT allocate(const QLXMeshGroup& group);
  // Calls visit(position, mesh, vertex) for every vertex in use while it answers true.
  template <class Visit>
  bool forEachPosition(const QLXMeshGroup& group, Visit&& visit) const;

  std::vector<std::vector<uint32_t>> ids_;
  uint32_t welded_ = 0;
};

// A uniform grid of about one cell per vertex that gathers equal positions, each with the (mesh, vertex) pairs
// found there.
class QLXVertexHasher {
 public:
  static constexpr uint32_t kMaxCells = 0x1FFFFFFF;

  QLXRESULT Initialize(uint32_t vertexCount, const QLXVector3& min, const QLXVector3& max);
  QLXRESULT Add(const QLXVector3& position, uint32_t mesh, uint32_t vertex);

  struct Corner {
    uint32_t mesh, vertex, next;
  };
  // Calls visit(position number, mesh, vertex) for every pair, positions in cell order, then in the order their
  // cell first met them.
  template <class Visit>
  uint32_t Walk(Visit&& visit) const {
    uint32_t number = 0;
    for (uint32_t head : cells_)
      for (uint32_t p = head; p != kNone; p = positions_[p].next, ++number)
        for (uint32_t c = positions_[p].firstCorner; c != kNone; c = corners_[c].next)
          visit(number, corners_[c].mesh, corners_[c].vertex);
    return number;
  }

 private:
  static constexpr uint32_t kNone = 0xFFFFFFFF;
  struct Position {
    QLXVector3 at;
    uint32_t next, firstCorner, lastCorner;
  };
  uint32_t cellOf(const QLXVector3& p) const;

  uint32_t n_ = 0;
  QLXVector3 min_, scale_;
  std::vector<uint32_t> cells_, cellTails_;
  std::vector<Position> positions_;
  std::vector<Corner> corners_;
};

// The faces around each edge of a welded mesh group, gathered while its adjacency is built. An edge is keyed by its
// lower welded index and found in a chain per index.
class QLXEdgeMap {
 public:
  static constexpr uint32_t kMaxVertices = 0x1FFFFFFF;
  static constexpr uint32_t kNone = 0xFFFFFFFF;

  struct FaceEntry {
    uint32_t mesh, face, edge;
    bool descending;  // the face runs the edge from the higher index to the lower
    uint32_t next;
  };

  QLXRESULT Initialize(uint32_t weldedCount, uint32_t expectedEdges);
  // Appends the face to the edge (from, to); kOutOfRange for an index beyond the welded count.
  QLXRESULT Add(uint32_t mesh, uint32_t face, uint32_t edge, uint32_t from, uint32_t to);

  // Calls visit(first face entry index) for every edge, in rising lower index and chain order.
  template <class Visit>
  void ForEachEdge(Visit&& visit) const {
    for (uint32_t head : buckets_)
      for (uint32_t e = head; e != kNone; e = edges_[e].next) visit(edges_[e].firstFace);
  }
  const FaceEntry& Face(uint32_t i) const { return faces_[i]; }

 private:
  struct Edge {
    uint32_t upper, next, firstFace, lastFace;
  };
  std::vector<uint32_t> buckets_;
  std::vector<Edge> edges_;
  std::vector<FaceEntry> faces_;
};

}  // namespace ruvi
