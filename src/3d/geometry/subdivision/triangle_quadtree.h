// The records of butterfly subdivision. Every input face is a base triangle at the root of a quadtree: splitting a
// triangle at the midpoints of its edges gives four children, named by two bits a level in the triangle's path
// code, so that the triangle across any edge is found by arithmetic on the code. Vertices are shared between the
// triangles that meet at them and counted; both kinds come from pools that reuse freed records.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "3d/base/vector.h"
#include "3d/mesh/interleaved/mesh_iterators.h"

namespace ruvi {

struct QLXSubdivVertex {
  int32_t outputIndex = -1;  // -1 until written to the current output
  QLXVector3 position;
  QLXVector3 normal;
  QLXVector2 texCoord;
  uint32_t references = 0;
};

struct QLXTQTBaseTriangle;

// The address of a triangle: its path code, the first level's digit in the highest used pair and the triangle's
// own in bits 0-1, and its level (0 for a base triangle).
struct QLXTQTAddress {
  uint32_t path = 0;
  uint32_t level = 0;
};

namespace tqt {
inline constexpr uint32_t kSubdivide = 0, kCollapse = 1, kKeep = 2;
inline constexpr uint32_t kNoEdge = 0xFFFF;
// Edge flags of a base triangle.
inline constexpr uint8_t kCrease = 2, kSeam = 4, kOtherMesh = 8;
}  // namespace tqt

// Edge k of a triangle is the edge opposite vertex k. With corners K0, K1, K2 and Hk the midpoint of edge k the
// children are 0 = (H2, K1, H0), 1 = (H1, H0, K2), 2 = (H2, H1, H0) with the orientation flipped, 3 = (K0, H2, H1);
// children 0 and 1 lie along the parent's edge 0, 1 and 3 along edge 1, 0 and 3 along edge 2, each with its own
// edge of the same number.
struct QLXTQTTriangle {
  QLXTQTAddress address;
  uint32_t orientation = 0;
  QLXTQTBaseTriangle* base = nullptr;
  QLXTQTTriangle* parent = nullptr;
  QLXSubdivVertex* vertex[3] = {nullptr, nullptr, nullptr};
  // Child records stay attached while hidden (after a level is collapsed) and are reused by the next split.
  QLXTQTTriangle* child[4] = {nullptr, nullptr, nullptr, nullptr};
  bool hasChildren = false;
  uint32_t decision = tqt::kKeep;
  uint8_t crackCount = 0;
  bool crackAcrossMeshes = false;
  QLXSubdivVertex* crackVertex[2] = {nullptr, nullptr};
  uint32_t crackEdge[2] = {tqt::kNoEdge, tqt::kNoEdge};
  float curvature = -1;  // cached; negative until computed

  void clearCracks() {
    crackCount = 0;
    crackAcrossMeshes = false;
    crackVertex[0] = crackVertex[1] = nullptr;
    crackEdge[0] = crackEdge[1] = tqt::kNoEdge;
  }
};

struct QLXTQTBaseTriangle : QLXTQTTriangle {
  QLXTQTBaseTriangle* neighbor[3] = {nullptr, nullptr, nullptr};          // null at a mesh edge
  uint32_t neighborEdge[3] = {tqt::kNoEdge, tqt::kNoEdge, tqt::kNoEdge};  // its edge that points back
  uint8_t edgeFlags[3] = {0, 0, 0};
  std::deque<QLXTQTTriangle*> queue;  // the adaptive pass's work, first in first out
  uint32_t mesh = 0;
};

// The triangle across edge `edge`, or null with edge kNoEdge; it may be coarser than the triangle.
struct QLXTQTNeighbor {
  QLXTQTTriangle* triangle = nullptr;
  uint32_t edge = tqt::kNoEdge;
  bool crossesBase = false;  // found in another base triangle
};
QLXTQTNeighbor qlxTqtNeighbor(const QLXTQTTriangle& triangle, uint32_t edge);
// The code of the same-base neighbour across `edge` (meaningful while it does not leave the base triangle).
uint32_t qlxTqtNeighborCode(uint32_t path, uint32_t level, uint32_t edge);
// Remaps a path that touches edge `edge` of its base triangle to touch edge `toEdge` of the one across it.
uint32_t qlxTqtDistalNeighbor(uint32_t path, uint32_t level, uint32_t edge, uint32_t toEdge);
// Whether edge k of the triangle lies on edge k of its base triangle.
bool qlxTqtOnBaseEdge(const QLXTQTAddress& address, uint32_t edge);

// Pools of records that hand freed ones out again. A pool grows by blocks and never beyond its limit.
template <class T>
class QLXUnitPool {
 public:
  void Configure(uint32_t firstBlock, uint32_t growth, uint32_t limit) {
    firstBlock_ = firstBlock ? firstBlock : 1;
    growth_ = growth ? growth : 1;
    limit_ = limit;
  }
  // A cleared record, or null when the pool is at its limit.
  T* Allocate() {
    if (free_.empty()) {
      if (units_.size() >= limit_) return nullptr;
      const size_t block = units_.empty() ? firstBlock_ : growth_;
      const size_t start = units_.size();
      units_.resize(std::min<size_t>(start + block, limit_));
      for (size_t i = units_.size(); i-- > start;) free_.push_back(&units_[i]);
    }
    T* unit = free_.back();
    free_.pop_back();
    *unit = T{};
    ++live_;
    return unit;
  }
  void Free(T* unit) {
    free_.push_back(unit);
    --live_;
  }
  uint32_t Live() const { return live_; }

 private:
  std::deque<T> units_;
  std::vector<T*> free_;
  uint32_t firstBlock_ = 1, growth_ = 1, limit_ = 0;
  uint32_t live_ = 0;
};

// Subdivision vertices with a reference count; a vertex returns to the pool when its count reaches 0.
class QLXVertexAllocator {
 public:
  void Configure(uint32_t firstBlock, uint32_t growth, uint32_t limit) { pool_.Configure(firstBlock, growth, limit); }
  QLXSubdivVertex* Allocate() {
    QLXSubdivVertex* v = pool_.Allocate();
    if (v) v->references = 1;
    return v;
  }
  static void AddRef(QLXSubdivVertex* v) { ++v->references; }
  void Release(QLXSubdivVertex* v) {
    if (v && v->references > 0 && --v->references == 0) pool_.Free(v);
  }
  uint32_t Live() const { return pool_.Live(); }

 private:
  QLXUnitPool<QLXSubdivVertex> pool_;
};

using QLXTQTTriangleAllocator = QLXUnitPool<QLXTQTTriangle>;

}  // namespace ruvi
