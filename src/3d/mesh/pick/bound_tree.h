// The bounding-box tree of a model's geometry: a binary tree of axis-aligned boxes (in mesh space) over all the
// triangles of a mesh group, placed in the world by up to two transforms. It answers ray picks (every front-facing
// triangle hit, nearest first), tree-against-tree contact tests for collision, and quick tests of the root boxes.
// It reads the group's positions once, when it is built.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "3d/base/result.h"
#include "3d/base/sg_matrix.h"
#include "3d/base/vector.h"

namespace ruvi {

class QLXMeshGroup;
class QLXBoundTree;

// One ray hit or one contact; the tree keeps them in two lists, one per transform slot.
struct QLXFaceHit {
  // A contact: the sum of the three world positions of the first tree's triangle, the unnormalised world normal of
  // this list's own triangle, and a weight.
  QLXVector3 point;
  QLXVector3 normal;
  // A ray hit: the world positions of the triangle hit.
  QLXSGVector vertex[3];
  uint32_t meshIndex = 0;
  uint32_t faceIndex = 0;
  float weight = 0;
  // A ray hit: the weights of the second and third vertex, and the ray parameter.
  float u = -1, v = -1;
  float distance = -1;
  QLXFaceHit* next = nullptr;

  QLXFaceHit* GetNext() const { return next; }
  // Copies vertex 0, 1 or 2; kOutOfRange, copying nothing, for another corner.
  QLXRESULT GetVertex(uint32_t corner, QLXSGVector* out) const;
};

// One triangle of the group: its vertices as numbers into the tree's positions (the mesh's own indices plus the
// vertices of all earlier meshes, so 32 bits), its face and mesh, and its centroid.
struct QLXBoundFace {
  QLXSGVector centroid;
  uint32_t vertex[3] = {0, 0, 0};
  uint32_t faceIndex = 0;
  uint32_t meshIndex = 0;
};

class CQLXAxisAlignedBBox;

// The tests of one box of a tree against another box or a ray, in world space.
class QLXBoundVolume {
 public:
  virtual ~QLXBoundVolume() = default;
  // This box placed by its tree's slot 0 against `other` placed by its tree's slot 1, on the six face axes.
  virtual bool TestBoxOverlap(const CQLXAxisAlignedBBox* other) const = 0;
  // Whether other's centre lies within sqrt(limit2) of this box; the squared distance is written out.
  virtual bool TestBoxProximity(const CQLXAxisAlignedBBox* other, float* outDistance2, float limit2) const = 0;
  virtual bool TestRay(const QLXVector3& origin, const QLXVector3& direction) const = 0;
  // Every triangle pair of two leaves; records contacts in both trees.
  virtual QLXRESULT TestFacePairs(const CQLXAxisAlignedBBox* other) const = 0;
  // Every triangle of a leaf against the ray; records the hits.
  virtual QLXRESULT TestRayFaces(const QLXVector3& origin, const QLXVector3& direction) const = 0;
  virtual QLXRESULT SetHitFlag(uint32_t value) = 0;
};

class CQLXAxisAlignedBBox final : public QLXBoundVolume {
 public:
  // Owned by its tree; min and max start inverted so that the first point sets them.
  QLXRESULT Initialize(QLXBoundTree* owner);
  QLXRESULT SetFaces(QLXBoundFace* faces, uint32_t count);
  // Bounds of the box's faces, then its centre and half extents. kFailed without faces, kNullPointer without
  // positions.
  QLXRESULT ComputeBounds();
  QLXRESULT GetMin(QLXSGVector* out) const;
  QLXRESULT GetMax(QLXSGVector* out) const;

  bool TestBoxOverlap(const CQLXAxisAlignedBBox* other) const override;
  bool TestBoxProximity(const CQLXAxisAlignedBBox* other, float* outDistance2, float limit2) const override;
  bool TestRay(const QLXVector3& origin, const QLXVector3& direction) const override;
  QLXRESULT TestFacePairs(const CQLXAxisAlignedBBox* other) const override;
  QLXRESULT TestRayFaces(const QLXVector3& origin, const QLXVector3& direction) const override;
  QLXRESULT SetHitFlag(uint32_t value) override;

  QLXBoundTree* owner = nullptr;
  // The box's triangles while it is a leaf; null once it has been split.
  QLXBoundFace* faces = nullptr;
  uint32_t faceCount = 0;
  QLXSGVector min, max, halfExtent, centre;
};

struct QLXBoundTreeNode {
  static constexpr uint32_t kNone = 0xFFFFFFFF;

  CQLXAxisAlignedBBox box;
  uint32_t left = kNone, right = kNone;  // indices in the tree's nodes; a leaf has neither, an inner node both
  int32_t depth = 0;

  bool IsLeaf() const { return left == kNone; }
};

class QLXBoundTree {
 public:
  static constexpr uint32_t kLeafFaces = 8;
  // Beyond this many triangles boxes are split into halves by count, which keeps the tree balanced.
  static constexpr uint32_t kMidpointLimit = 30000;
  static constexpr uint32_t kSplitMidpoint = 0;
  static constexpr uint32_t kSplitHalves = 1;

  // Builds the tree over every triangle in use of the group. An empty group succeeds with no tree. kNullPointer
  // for a null out or group; on any other failure nothing is left.
  static QLXRESULT Build(std::unique_ptr<QLXBoundTree>* out, uint32_t reserved, QLXMeshGroup* group);

  // Slot 0 places the tree when it is the first (or only) party of a query, slot 1 when it is the second.
  QLXRESULT SetWorldTransform(uint32_t slot, const QLXSGMatrix* world);
  // Every triangle the ray meets on the sides picked (below), nearest first; answers whether anything was hit. The
  // direction is used as given. The list lasts until the next query on this tree.
  QLXRESULT PickRay(const QLXVector3* origin, const QLXVector3* direction, QLXFaceHit** outList);
  // The sides of the triangles a ray meets, as a model draws them: its front faces, where the corners turn
  // counter-clockwise towards the ray, its back faces, or both.
  static constexpr uint32_t kFrontSides = 1, kBackSides = 2;
  void SetPickedSides(uint32_t sides) { pickedSides_ = sides; }
  uint32_t GetPickedSides() const { return pickedSides_; }
  // Contacts between this tree (slot 0) and another (slot 1): this tree's list 0 and the other's list 1.
  QLXRESULT CollideTrees(QLXBoundTree* other);
  // Overlap of the two root boxes; when they overlap, their bounds (this tree's first).
  QLXRESULT TestRootBoxes(QLXBoundTree* other, QLXSGVector outMin[2], QLXSGVector outMax[2]);
  QLXRESULT TestRootProximity(QLXBoundTree* other, float* outDistance2, float limit2);

  QLXRESULT GetHitList(uint32_t slot, QLXFaceHit** out) const;
  uint32_t GetHitCount(uint32_t slot) const { return slot < 2 ? hitCounts_[slot] : 0; }
  void ClearHits();
  // A contact for (mesh, face), unless that list has one already.
  QLXRESULT AddContact(uint32_t slot, uint32_t mesh, uint32_t face, const QLXVector3* point, const QLXVector3* normal,
                       const float* weight);
  // A ray hit, kept in order of distance (after hits of equal distance).
  QLXRESULT AddRayHit(uint32_t mesh, uint32_t face, const QLXSGVector (&world)[3], float u, float v, float distance);

  // A fresh record from the pool, null when the pool cannot grow.
  QLXFaceHit* TakeHit();

  const QLXBoundTreeNode* GetRoot() const { return nodes_.empty() ? nullptr : &nodes_[0]; }
  const std::vector<QLXBoundTreeNode>& GetNodes() const { return nodes_; }
  const QLXVector3* GetPositions() const { return positions_.empty() ? nullptr : positions_.data(); }
  QLXMeshGroup* GetMeshGroup() const { return group_; }
  const QLXSGMatrix& GetWorldMatrix(uint32_t slot) const { return world_[slot & 1]; }
  const QLXSGMatrix& GetInverseLinear(uint32_t slot) const { return inverseLinear_[slot & 1]; }
  const QLXSGVector& GetScale(uint32_t slot) const { return scale_[slot & 1]; }
  uint32_t GetSplitMethod() const { return splitMethod_; }
  uint32_t GetVertexCount() const { return vertexCount_; }
  uint32_t GetFaceCount() const { return faceCount_; }
  uint32_t GetCurrentSlot() const { return currentSlot_; }
  uint32_t hitFlag = 0;

 private:
  QLXRESULT collectFaces();
  QLXRESULT splitAll();
  bool splitFaces(uint32_t node, uint32_t& leftCount);
  void startQuery(QLXBoundTree* other);

  std::deque<QLXFaceHit> pool_;
  size_t poolUsed_ = 0;
  QLXFaceHit* hitLists_[2] = {nullptr, nullptr};
  uint32_t hitCounts_[2] = {0, 0};
  std::vector<QLXBoundTreeNode> nodes_;
  std::vector<QLXBoundFace> faces_;
  QLXMeshGroup* group_ = nullptr;
  std::vector<QLXVector3> positions_;
  QLXSGMatrix world_[2];
  QLXSGMatrix inverseLinear_[2];
  QLXSGVector scale_[2] = {{1, 1, 1}, {1, 1, 1}};
  uint32_t splitMethod_ = kSplitMidpoint;
  uint32_t currentSlot_ = 0;
  uint32_t pickedSides_ = kFrontSides;
  uint32_t vertexCount_ = 0;
  uint32_t faceCount_ = 0;
};

}  // namespace ruvi
