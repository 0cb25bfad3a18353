// Skeletons: a tree of nodes whose root is the character and whose other nodes are bones. Every node carries its
// pose relative to its parent (displacement, rotation, scale), a second pose that blends are made from, and the
// absolute transform that the last storing walk gave it. What belongs to a bone rather than to one copy of it (its
// name, rest pose, index, length, joint limits and shape, links) sits in shared records, so that copying a
// character is cheap: the copy owns its nodes and poses and shares the records and the skin.
//
// The character owns every bone made for it; the tree links are plain pointers. Walks are iterative, so that a
// deep or wide skeleton from a file cannot exhaust the stack, and attaching refuses to make a cycle.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "3d/base/quaternion.h"
#include "3d/base/transform.h"
#include "3d/base/vector.h"

namespace ruvi {

class QLXBoneNode;
class QLXBonesManagerInterface;
class QLXCharacter;
class QLXSkin;

// The joint limits of a bone, one block per bone; angles in radians, per axis x, y, z.
struct QLXJointConstraint {
  enum LimitState : uint8_t { kAtMinimum = 0, kAtMaximum = 1, kFree = 2 };

  bool relative = true;
  bool active[3] = {true, true, true};
  bool limited[3] = {false, false, false};
  float minimum[3] = {0, 0, 0};
  float maximum[3] = {0, 0, 0};
  uint8_t limitState[3] = {kFree, kFree, kFree};
  float lastAngles[3] = {0, 0, 0};
};

// The links of a bone: extra bones placed along it so that the skin bends and twists gradually. The link bones
// belong to the character; this only points at them.
struct QLXBoneLinks {
  int32_t count = 0;
  std::vector<QLXBoneNode*> links;

  // Exactly `count` empty entries.
  void AllocateArray() { links.assign(size_t(count > 0 ? count : 0), nullptr); }
  // At the index; a negative index takes the first empty entry, and a full array is left alone.
  void SetLink(int32_t index, QLXBoneNode* link);
};

class QLXCoreNode {
 public:
  struct Share {
    bool isBone = false;
    QLXVector3 referenceDisplacement;
    QLXQuaternion referenceRotation;
    QLXTransform referenceTransform;
    std::string name = "none";
    void Reset() { *this = Share{}; }
  };

  struct Pose {
    QLXVector3 displacement;
    QLXQuaternion rotation;
    QLXVector3 scale{1, 1, 1};
  };

  virtual ~QLXCoreNode() = default;
  QLXCoreNode(const QLXCoreNode&) = delete;
  QLXCoreNode& operator=(const QLXCoreNode&) = delete;

  // Parent cleared, identity pose and transform, no effections.
  void Reset();

  bool isBone() const { return share_->isBone; }
  QLXBoneNode* asBone();
  const std::string& name() const { return share_->name; }
  // Renames every copy of the node.
  void SetName(std::string name) { share_->name = std::move(name); }
  Share& share() { return *share_; }

  QLXCharacter* character() const { return character_; }
  QLXCoreNode* parent() const { return parent_; }
  const std::vector<QLXBoneNode*>& children() const { return children_; }
  // The effector bones whose goals this node helps to reach.
  std::vector<QLXBoneNode*>& effections() { return effections_; }

  // Appends the child and sets its parent; false, changing nothing, when the child is this node or one of its
  // ancestors, or already has a parent.
  bool AppendChild(QLXBoneNode* child);
  void RemoveChild(QLXBoneNode* child);

  // The rotation of the absolute rest transform.
  QLXQuaternion GlobalReferenceRotationConst() const;

  QLXTransform transform;
  Pose pose;
  Pose secondPose;

 protected:
  QLXCoreNode(QLXCharacter* character, QLXCoreNode* source);

 private:
  friend class QLXCharacter;

  std::shared_ptr<Share> share_;
  QLXCharacter* character_;
  QLXCoreNode* parent_ = nullptr;
  std::vector<QLXBoneNode*> children_;
  std::vector<QLXBoneNode*> effections_;
};

class QLXBoneNode final : public QLXCoreNode {
 public:
  // What belongs to the bone and not to one copy of it.
  struct BoneShare {
    int32_t index = 0;
    int32_t linkTarget = -1;  // the bone whose links this one is; for a link, also the bone it was made for
    float length = 0;
    QLXJointConstraint constraint;  // read by no operation; kept for the stored description
    QLXJointConstraint rotationConstraint;
    float jointLength = 0;
    QLXQuaternion jointRotation;
    float referenceJointLength = 0;
    QLXQuaternion referenceJointRotation;
    int32_t closestMesh = 0;
    int32_t closestVertex = 0;
    float closestDistance = 0;
    bool weightable = true;
    bool jointFitting = true;
    QLXVector3 jointCentre[2];  // start, end; in the bone's frame
    QLXVector3 jointScale[2];   // y and z are the half-axes of the joint's elliptic cross-section
    bool autoLink = true;
    QLXBoneLinks links;
    float linkLength = 1.0f;
    bool isLink = false;
  };

  // Use QLXCharacter::CreateBone, which owns what it makes.
  QLXBoneNode(QLXCharacter* character, QLXBoneNode* source);

  BoneShare& bone() { return *boneShare_; }
  const BoneShare& bone() const { return *boneShare_; }
  int32_t index() const { return boneShare_->index; }
  float length() const { return boneShare_->length; }

  // True when the ancestor is met walking up through bones only.
  bool IsDescendentThroughBones(const QLXCoreNode* ancestor) const;
  // The offset from the parent's tip and the turn from the parent's direction; nothing unless the parent is a
  // bone. Both transforms must be current.
  void CalcJoint();
  // CalcJoint, then the result becomes the reference joint.
  void CalcJointReference();

  bool goalFlag = false;
  QLXVector3 goal;  // in the space of the absolute transforms
  QLXQuaternion solvedRotation;

 private:
  std::shared_ptr<BoneShare> boneShare_;
};

// The settings of inverse kinematics.
struct QLXIKModes {
  bool limitAngularVelocity = false;
  float maxAngularVelocity = 0;  // radians an iteration
  bool incremental = true;       // false: every solve starts from the reference pose
  uint32_t iterations = 1;
};

class QLXCharacter : public QLXCoreNode {
 public:
  enum WalkFlags : uint32_t {
    kAfterDescendants = 1,  // visit a node after its descendants, else before
    kStoreTransforms = 2,   // store each node's absolute transform into the node
  };
  using Visit = std::function<void(QLXCoreNode&)>;
  using VisitTransformed = std::function<void(QLXCoreNode&, QLXTransform&)>;

  // A new character with a new skin, or a copy of the source's tree sharing its records and skin.
  explicit QLXCharacter(QLXCharacter* source = nullptr);
  ~QLXCharacter() override;

  // A bone of this character, owned by it and attached nowhere; with a source it shares the source's records
  // and copies its pose.
  QLXBoneNode* CreateBone(QLXBoneNode* source = nullptr);

  // Resets the node, deletes all bones, re-attaches the skin, restores the inverse-kinematics settings, empties
  // the bone table and clears the link mode.
  void Reset();
  void AttachSkin();
  QLXSkin* skin() const { return skin_.get(); }
  std::shared_ptr<QLXSkin> sharedSkin() const { return skin_; }

  void ForEachNode(uint32_t flags, const Visit& visit);
  // The same walk with each node's absolute transform built on a stack; the visit may be empty (store only).
  void ForEachNodeTransformed(uint32_t flags, const VisitTransformed& visit);
  // The first node, this one included, whose name equals the name without regard to case.
  QLXCoreNode* FindDescendentByName(const std::string& name);

  // The bone table: index to bone, empty slots null.
  const std::vector<QLXBoneNode*>& bones() const { return bones_; }
  uint32_t GetBoneCount() const { return uint32_t(bones_.size()); }
  // Null for an index outside the table or an empty slot.
  QLXBoneNode* GetBone(int64_t index) const;
  // Grows the table to index + 1 with empty slots and stores the node; false for a negative index.
  bool SetBoneAtIndex(int32_t index, QLXBoneNode* bone);
  void RebuildBoneTable();
  // A copy takes the bones that its source gained since it was made (bone links), each under the copy of its
  // parent, sharing its records.
  void AdoptNewBones(const QLXCharacter& source);

  // Deletes every descendant of the node.
  void DeleteDescendents(QLXCoreNode* node);
  // Detaches the link bones from their parents and rebuilds the table.
  void RemoveBoneLinks();

  void ResetToReference();
  void StraightenPose();
  // Blends every node but links from its second pose (t = 0) to its pose (t = 1); t is clamped to [0, 1].
  void BlendPoses(float t);
  // The present pose and absolute transforms become the rest pose.
  void StoreReferences();
  // The largest distance of a skinned vertex from the origin with the pose straightened; the pose is left at
  // its reference.
  float MeasureStraightExtent();
  void CaptureJointReferences();

  // Inverse kinematics: bends the chains towards their effectors' goals within the joint limits, then lets
  // the links follow.
  void ApplyIK();
  // Places the link bones of every bone, parents first.
  void RecalcLinks();

  QLXIKModes ikModes;
  // When set, link bones take their rotations from the spacing of the links.
  bool linkMode = false;
  // The bones manager that drives the character, if any; not owned.
  QLXBonesManagerInterface* manager = nullptr;

 private:
  // One step of the solver at one node.
  void solveAt(QLXCoreNode& node);

  std::shared_ptr<QLXSkin> skin_;
  std::vector<std::unique_ptr<QLXBoneNode>> owned_;
  std::vector<QLXBoneNode*> bones_;
  std::vector<QLXTransform> stack_;
  bool walking_ = false;
};

// Moves the entry to the point `offset` of its own frame as the entry's matrix T * R * S maps it, translation +=
// rotate(Q, S (.) offset), so that the children of a scaled bone start at the tip that its skin is drawn to.
void qlxTranslateEntry(QLXTransform& entry, QLXVector3 offset);

// Brings one limited axis's angle into its limits taken round the circle. A held limit stays held unless the
// angle comes back within the limits, so that an angle swinging past the far side does not jump across.
void qlxLimitJointAngle(QLXJointConstraint& limits, int axis, float& angle);

}  // namespace ruvi
