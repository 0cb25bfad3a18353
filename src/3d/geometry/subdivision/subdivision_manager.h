// Refines a mesh group by butterfly subdivision. Every input face roots a triangle quadtree; a split places the
// new midpoint vertices by butterfly rules from the surrounding vertices. Refinement is uniform (all leaves one
// level deeper a step until the requested depth) or adaptive (a metric decides per leaf to split, fold back or
// keep). The leaves are written into output meshes, one per input mesh; where neighbours stand a level apart the
// coarser side is drawn as a fan through the finer side's midpoints, so that no crack opens.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "3d/base/result.h"
#include "3d/geometry/subdivision/screen_metric.h"
#include "3d/geometry/subdivision/triangle_quadtree.h"
#include "3d/mesh/group/mesh_group.h"

namespace ruvi {

namespace subdiv {
// Boolean settings.
inline constexpr uint32_t kAdaptive = 0, kCrackFixing = 1, kBools = 5;
// Integer settings.
inline constexpr uint32_t kDepth = 0, kMaxDepth = 1, kCurrentDepth = 2, kTriangleBudget = 3, kVertexBudget = 4,
                          kTriangleBlock = 5, kVertexBlock = 6, kTriangleGrowth = 7, kVertexGrowth = 8,
                          kSplitsPerPass = 9, kIntegers = 10;
// Float settings.
inline constexpr uint32_t kTension = 0;
inline constexpr uint32_t kMaxInputFaces = 5000;
}  // namespace subdiv

// The weights of the butterfly rules: w = (1 - tension) / 5.
struct QLXButterflyMask {
  float w = 0.07f;
  float w2 = 0.14f;
  void SetTension(float tension) {
    w = (1 - tension) * 0.2f;
    w2 = 2 * w;
  }
  template <class V>
  V Butterfly(const V& a, const V& b, const V& c, const V& d, const V& e4, const V& e5, const V& e6,
              const V& e7) const {
    return (a + b) * 0.5f + (c + d) * w2 - (e4 + e5 + e6 + e7) * w;
  }
  template <class V>
  V Boundary(const V& a, const V& b, const V& e8, const V& e9) const {
    return (a + b) * 0.5625f - (e8 + e9) * 0.0625f;
  }
  template <class V>
  V Average(const V& a, const V& b) const {
    return (a + b) * 0.5f;
  }
};

class QLXSubdivisionManager {
 public:
  QLXSubdivisionManager();
  ~QLXSubdivisionManager();
  QLXSubdivisionManager(const QLXSubdivisionManager&) = delete;
  QLXSubdivisionManager& operator=(const QLXSubdivisionManager&) = delete;

  // Out-of-range ids give kFailed.
  QLXRESULT SetBool(uint32_t id, bool value);
  QLXRESULT GetBool(uint32_t id, bool* out) const;
  QLXRESULT SetInteger(uint32_t id, uint32_t value);
  QLXRESULT GetInteger(uint32_t id, uint32_t* out) const;
  QLXRESULT SetFloat(uint32_t id, float value);
  QLXRESULT GetFloat(uint32_t id, float* out) const;
  QLXRESULT SetAdaptiveMetric(QLXAdaptiveMetric* metric);
  QLXAdaptiveMetric* GetAdaptiveMetric() const { return metric_; }
  QLXRESULT SetMeshFactory(QLXMeshFactory* factory);

  // Roots a tree on every face of the group (building the group's adjacency when it has none) and makes the output.
  QLXRESULT InitMesh(QLXMeshGroup* group);
  // Copies the input's positions, normals and layer-0 coordinates into the base vertices.
  QLXRESULT UpdateBaseVertices(QLXMeshGroup* group);
  // Steps the refinement and writes the leaves; *changed tells whether the output was written anew.
  QLXRESULT GetOutput(QLXMeshGroup** out, bool* changed);
  // Hides the children of every triangle at level n - 1; they are reused by the next split.
  QLXRESULT CollapseLevel(uint32_t n);
  // Drops every tree and refines again to the requested depth.
  QLXRESULT Rebuild();

  void SetMetricUserPointer(void* pointer) { userPointer_ = pointer; }
  void* GetMetricUserPointer() const { return userPointer_; }
  void NotifyMetric() {
    if (metric_) metric_->Notify(userPointer_);
  }

  // The output group, which the manager keeps until it is taken; the manager goes on writing into a taken group,
  // which must outlive it.
  QLXMeshGroup* GetOutputGroup() const { return output_; }
  std::unique_ptr<QLXMeshGroup> TakeOutputGroup() { return std::move(ownedOutput_); }

  uint32_t GetNumBaseTriangles() const { return uint32_t(bases_.size()); }
  QLXTQTBaseTriangle* GetBaseTriangle(uint32_t i) { return i < bases_.size() ? &bases_[i] : nullptr; }
  uint32_t GetLiveVertices() const { return vertices_.Live(); }
  uint32_t GetLiveTriangles() const { return triangles_.Live(); }

 private:
  struct Slot {
    QLXSubdivVertex* vertex = nullptr;
    bool position = false, normal = false, texCoord = false;
    QLXTQTTriangle* triangle = nullptr;
    uint32_t edge = tqt::kNoEdge;
    uint8_t crossed = 0;  // the flags of the base edges crossed to reach it
  };

  QLXRESULT allocateOutput();
  QLXRESULT growOutput(bool& sixteenBitLimit);
  QLXRESULT step();
  QLXRESULT subdivide(QLXTQTTriangle* t);
  // The triangle at t's own level across an edge, splitting coarser ones on the way; false when there is none.
  bool sameLevelAcross(QLXTQTTriangle* t, uint32_t edge, uint8_t crossedSoFar, Slot& out);
  QLXRESULT midpoint(QLXTQTTriangle* t, uint32_t k, QLXSubdivVertex** out);
  void adaptivePass(QLXTQTBaseTriangle& base);
  bool collapsePass(QLXTQTTriangle* t);
  void crackPass(QLXTQTTriangle* t);
  void registerCrack(QLXTQTTriangle* fine, uint32_t edge);
  void dropChildren(QLXTQTTriangle* t);
  void emit(QLXTQTTriangle* t, uint32_t remaining);
  void emitLeaf(QLXTQTTriangle* t);
  bool emitVertex(uint32_t mesh, QLXSubdivVertex* v);
  bool emitFace(uint32_t mesh, uint32_t orientation, QLXSubdivVertex* a, QLXSubdivVertex* b, QLXSubdivVertex* c);
  void resetEmitState(QLXTQTTriangle* t, uint32_t level);
  // Hides the deepest level and lowers the depth to what is left, when 16-bit faces cannot name more vertices.
  void stopRefining();
  uint32_t deepestLevel() const;

  uint32_t integers_[subdiv::kIntegers] = {5, 5, 0, 600000, 400000, 5000, 2500, 1000, 500, 1};
  float tension_ = 0.65f;
  bool bools_[subdiv::kBools] = {false, true, true, false, true};
  QLXAdaptiveMetric* metric_ = nullptr;
  QLXMeshGroup* output_ = nullptr;
  std::unique_ptr<QLXMeshGroup> ownedOutput_;
  std::vector<QLXTQTBaseTriangle> bases_;
  std::vector<QLXSubdivVertex*> baseVertices_;
  std::vector<uint32_t> meshVertexOffset_, meshVertexCount_, meshValues_;
  std::vector<QLXVertexAttributes> meshFlags_;
  QLXMeshFactory* factory_ = nullptr;
  QLXTQTTriangleAllocator triangles_;
  QLXVertexAllocator vertices_;
  bool allocatorsReady_ = false;
  float initialFraction_ = 0.02f;
  QLXButterflyMask mask_;
  void* userPointer_ = nullptr;
  bool busy_ = false;
  bool dirty_ = true;
  bool overflow_ = false;
  // Per output mesh while a pass writes.
  struct Writer {
    QLXMeshInterleaved* mesh = nullptr;
    QLXVector3Iter positions, normals;
    QLXVector2Iter texCoords;
    // The layers that a shader added to the output mesh beyond those of its input, which copy layer 0.
    std::vector<QLXVector2Iter> addedLayers;
    QLXMeshFace* faces = nullptr;
    uint32_t vertexCount = 0, faceCount = 0, vertexCapacity = 0, faceCapacity = 0;
  };
  std::vector<Writer> writers_;
};

}  // namespace ruvi
