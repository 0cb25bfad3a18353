/*
 * Builds, copies, walks and poses a tree of bones under a character. The posing functions change
 * local values only: the absolute transforms stay as they were until a storing walk runs, so code
 * that reads them, such as the joint calculation, needs that walk first. Copies share bone records
 * and skin, so a rest pose or joint written through one copy shows in the others, while poses,
 * tree links and the bone table are separate. The table stands beside the tree, and attaching or
 * detaching a bone does not update it.
 */
#include "3d/animation/character/character.h"

#include <algorithm>
#include <cmath>

#include "3d/animation/skin/skin.h"
#include "platform/text/text.h"

namespace ruvi {

namespace {

// Room for the entry below the walk and fifteen levels, the character being the first; a deeper
// walk enlarges the stack.
constexpr size_t kInitialStack = 16;
// Compared per axis, so a displacement of (0.0009, 0.0009, 0) still counts as unmoved although its
// length is about 0.0013.
constexpr float kMovedDisplacement = 0.001f;
// A cosine, about 0.0014 radians from parallel. Closer than that, the cross product is too short
// to give a dependable axis.
constexpr float kAligned = 0.999999f;

// The shortest turn of (-1, 0, 0) onto the unit vector n.
QLXQuaternion turnFromBack(QLXVector3 n) {
  const float d = -n.x;
  if (d > kAligned) return {};
  // Opposite vectors leave the axis open; a half turn about y takes (-1, 0, 0) to (1, 0, 0).
  if (d < -kAligned) return {0, 0, 1, 0};
  const QLXVector3 axis = QLXVector3{0, n.z, -n.y}.normalized();
  // The half-angle formulas need only the cosine d. For n = (0, 1, 0), d is 0, the axis is (0, 0,
  // -1) and both factors are 0.707: a quarter turn about -z.
  const float s = std::sqrt((1 - d) / 2);
  return {std::sqrt((1 + d) / 2), axis.x * s, axis.y * s, axis.z * s};
}

}  // namespace

void qlxTranslateEntry(QLXTransform& entry, QLXVector3 offset) {
  const QLXQuaternion q = entry.rotation();
  const QLXVector3 s = entry.scale();
  entry.setTranslation(entry.translation() + q.rotate({s.x * offset.x, s.y * offset.y, s.z * offset.z}));
  entry.setRotation(q);  // marks the matrix stale
}

void QLXBoneLinks::SetLink(int32_t index, QLXBoneNode* link) {
  if (index >= 0) {
    if (size_t(index) >= links.size()) links.resize(size_t(index) + 1, nullptr);
    links[size_t(index)] = link;
    return;
  }
  const auto empty = std::find(links.begin(), links.end(), nullptr);
  if (empty != links.end()) *empty = link;
}

QLXCoreNode::QLXCoreNode(QLXCharacter* character, QLXCoreNode* source) : character_(character) {
  // Has to come before the pose is copied, since it sets the pose back to identity.
  Reset();
  if (source) {
    share_ = source->share_;
    pose = source->pose;
  } else {
    share_ = std::make_shared<Share>();
  }
}

void QLXCoreNode::Reset() {
  parent_ = nullptr;
  pose = Pose{};
  transform = QLXTransform{};
  effections_.clear();
}

QLXBoneNode* QLXCoreNode::asBone() { return isBone() ? static_cast<QLXBoneNode*>(this) : nullptr; }

bool QLXCoreNode::AppendChild(QLXBoneNode* child) {
  if (!child || child->parent_) return false;
  // A child without a parent can close a cycle only as the root of this node's own tree, so
  // checking the path upwards is enough.
  for (const QLXCoreNode* up = this; up; up = up->parent_) {
    if (up == child) return false;
  }
  children_.push_back(child);
  child->parent_ = this;
  return true;
}

void QLXCoreNode::RemoveChild(QLXBoneNode* child) {
  const auto found = std::find(children_.begin(), children_.end(), child);
  if (found == children_.end()) return;
  children_.erase(found);
  child->parent_ = nullptr;
}

QLXQuaternion QLXCoreNode::GlobalReferenceRotationConst() const { return share_->referenceTransform.rotation(); }

QLXBoneNode::QLXBoneNode(QLXCharacter* character, QLXBoneNode* source)
    : QLXCoreNode(character, source), boneShare_(source ? source->boneShare_ : std::make_shared<BoneShare>()) {
  // asBone casts on the strength of this flag alone, so it must not be set on a node of another
  // type.
  share().isBone = true;
}

bool QLXBoneNode::IsDescendentThroughBones(const QLXCoreNode* ancestor) const {
  for (QLXCoreNode* up = parent(); up; up = up->parent()) {
    // Compared before the bone test, so the character itself counts as an ancestor when only bones
    // lie between.
    if (up == ancestor) return true;
    if (!up->isBone()) return false;
  }
  return false;
}

void QLXBoneNode::CalcJoint() {
  QLXBoneNode* up = parent() ? parent()->asBone() : nullptr;
  if (!up) return;
  const QLXVector3 d = pose.displacement;
  const bool moved = std::fabs(d.x) >= kMovedDisplacement || std::fabs(d.y) >= kMovedDisplacement ||
                     std::fabs(d.z) >= kMovedDisplacement;
  // An undisplaced bone starts at its parent's tip, and the vector to that tip would be zero. The
  // point at -1 on the parent's x axis then stands in and gives the direction back along the
  // parent.
  const float reach = moved ? up->length() : -1;
  const QLXVector3 tip = up->transform.matrix().transformPoint({reach, 0, 0});
  const QLXVector3 v = transform.inverse().transformDirection(tip - transform.translation());
  const QLXQuaternion q = turnFromBack(v.normalized());
  // With unit scales, an undisplaced bone bent a quarter turn about z gets the opposite quarter
  // turn as q, so no joint rotation is left; only a twist about the parent's x axis would remain.
  bone().jointRotation = pose.rotation * q;
  bone().jointLength = d.length();
}

void QLXBoneNode::CalcJointReference() {
  // Under a parent that is no bone this writes nothing, and the joint values already in the record
  // become the reference.
  CalcJoint();
  bone().referenceJointLength = bone().jointLength;
  bone().referenceJointRotation = bone().jointRotation;
}

QLXCharacter::QLXCharacter(QLXCharacter* source) : QLXCoreNode(this, source) {
  if (source) {
    skin_ = source->skin_;
    // Clears the character's own copied pose and points the shared skin at this copy; the source
    // can take the skin back with AttachSkin. The bones made below keep their source's poses.
    Reset();
    // Depth first, children in list order; pairs of (source node, its copy).
    std::vector<std::pair<QLXCoreNode*, QLXCoreNode*>> pending{{source, this}};
    while (!pending.empty()) {
      auto [from, to] = pending.back();
      pending.pop_back();
      std::vector<std::pair<QLXCoreNode*, QLXCoreNode*>> made;
      for (QLXBoneNode* child : from->children()) {
        QLXBoneNode* copy = CreateBone(child);
        to->AppendChild(copy);
        SetBoneAtIndex(child->index(), copy);
        made.emplace_back(child, copy);
      }
      // Reversed, so that the first child comes off the back first.
      pending.insert(pending.end(), made.rbegin(), made.rend());
    }
  } else {
    // Must exist before Reset, which attaches it.
    skin_ = std::make_shared<QLXSkin>();
    Reset();
    skin_->weights.clear();
  }
}

QLXCharacter::~QLXCharacter() {
  // A copy can keep the skin alive and may have attached itself since; its pointer must then stay.
  if (skin_ && skin_->character == this) skin_->character = nullptr;
}

QLXBoneNode* QLXCharacter::CreateBone(QLXBoneNode* source) {
  owned_.push_back(std::make_unique<QLXBoneNode>(this, source));
  return owned_.back().get();
}

void QLXCharacter::AdoptNewBones(const QLXCharacter& source) {
  if (&source == this || source.skin_ != skin_) return;
  // Bones come after the bones they hang from, so one pass in index order finds every parent's copy.
  for (QLXBoneNode* bone : source.bones()) {
    // An occupied slot counts as already adopted, and a bone detached from the source's tree is
    // passed over.
    if (!bone || GetBone(bone->index()) || !bone->parent()) continue;
    QLXCoreNode* parent = this;
    if (bone->parent()->isBone()) parent = GetBone(bone->parent()->asBone()->index());
    if (!parent) continue;
    QLXBoneNode* copy = CreateBone(bone);
    parent->AppendChild(copy);
    SetBoneAtIndex(bone->index(), copy);
  }
}

// Not for use inside a visit: a walk in progress holds pointers to the bones and stack entries
// discarded here.
void QLXCharacter::Reset() {
  QLXCoreNode::Reset();
  stack_.assign(kInitialStack, QLXTransform{});
  DeleteDescendents(this);
  // Frees the bones that were no longer in the tree, such as removed links.
  owned_.clear();
  AttachSkin();
  ikModes = QLXIKModes{};
  bones_.clear();
  linkMode = false;
}

void QLXCharacter::AttachSkin() {
  if (skin_) skin_->character = this;
}

void QLXCharacter::ForEachNode(uint32_t flags, const Visit& visit) {
  struct Frame {
    QLXCoreNode* node;
    size_t next;
  };
  const bool after = flags & kAfterDescendants;
  std::vector<Frame> frames{{this, 0}};
  if (!after) visit(*this);
  while (!frames.empty()) {
    Frame& top = frames.back();
    if (top.next < top.node->children().size()) {
      QLXCoreNode* child = top.node->children()[top.next++];
      if (!after) visit(*child);
      // The push may move the frames, so `top` must not be used after it.
      frames.push_back({child, 0});
      continue;
    }
    QLXCoreNode* done = top.node;
    frames.pop_back();
    if (after) visit(*done);
  }
}

void QLXCharacter::ForEachNodeTransformed(uint32_t flags, const VisitTransformed& visit) {
  // A walk started from inside a visit builds on a stack of its own, leaving the outer walk's entries alone.
  std::vector<QLXTransform> nested;
  std::vector<QLXTransform>& entries = walking_ ? nested : stack_;
  if (entries.empty()) entries.resize(kInitialStack);
  const bool outer = !walking_;
  walking_ = true;
  const bool after = flags & kAfterDescendants;
  const bool store = flags & kStoreTransforms;
  // entries[0] is the entry below the walk; entries[depth] belongs to the node at that depth.
  struct Frame {
    QLXCoreNode* node;
    size_t next;
  };
  std::vector<Frame> frames;
  auto enter = [&](QLXCoreNode* node) {
    const size_t depth = frames.size() + 1;
    // Grown before the reference is taken, because growth moves the entries. At depth 16, sixteen
    // entries become 32.
    if (entries.size() <= depth) entries.resize(std::max(entries.size() * 2, depth + 1));
    QLXTransform& entry = entries[depth];
    // The parent's entry already stands at the parent's tip. Below an unrotated, unscaled bone of
    // length 2 at the origin, a child displaced by (1, 0, 0) starts at x = 3.
    entry = node == this ? QLXTransform{} : entries[depth - 1];
    qlxTranslateEntry(entry, node->pose.displacement);
    entry.setRotation(entry.rotation() * node->pose.rotation);
    const QLXVector3 s = entry.scale();
    const QLXVector3 p = node->pose.scale;
    entry.setScale({s.x * p.x, s.y * p.y, s.z * p.z});
    if (store) {
      entry.UpdateMatrix();
      node->transform = entry;
    }
    // Descendants build on the entry as this visit leaves it, while a transform stored above keeps
    // the earlier value.
    if (!after && visit) visit(*node, entry);
    if (QLXBoneNode* bone = node->asBone()) qlxTranslateEntry(entry, {bone->length(), 0, 0});
    frames.push_back({node, 0});
  };
  enter(this);
  while (!frames.empty()) {
    Frame& top = frames.back();
    if (top.next < top.node->children().size()) {
      enter(top.node->children()[top.next++]);
      continue;
    }
    QLXCoreNode* done = top.node;
    QLXTransform& entry = entries[frames.size()];
    if (after) {
      // Undoes the step to the tip, so that a visit after the descendants also sees the entry at
      // the bone's start.
      if (QLXBoneNode* bone = done->asBone()) qlxTranslateEntry(entry, {-bone->length(), 0, 0});
      if (visit) visit(*done, entry);
    }
    frames.pop_back();
  }
  if (outer) walking_ = false;
}

QLXCoreNode* QLXCharacter::FindDescendentByName(const std::string& name) {
  // Names match without regard to case, in every alphabet.
  const std::string wanted = txt_FoldCase(name);
  QLXCoreNode* found = nullptr;
  std::vector<QLXCoreNode*> pending{this};
  while (!pending.empty() && !found) {
    QLXCoreNode* node = pending.back();
    pending.pop_back();
    if (txt_FoldCase(node->name()) == wanted) found = node;
    const auto& kids = node->children();
    // Pushed backwards, so that nodes are tested parents first and siblings in list order, which
    // decides between equal names.
    for (auto child = kids.rbegin(); child != kids.rend(); ++child) pending.push_back(*child);
  }
  return found;
}

QLXBoneNode* QLXCharacter::GetBone(int64_t index) const {
  return index >= 0 && uint64_t(index) < bones_.size() ? bones_[size_t(index)] : nullptr;
}

bool QLXCharacter::SetBoneAtIndex(int32_t index, QLXBoneNode* bone) {
  if (index < 0) return false;
  if (size_t(index) >= bones_.size()) bones_.resize(size_t(index) + 1, nullptr);
  bones_[size_t(index)] = bone;
  return true;
}

void QLXCharacter::RebuildBoneTable() {
  bones_.clear();
  // When two bones carry the same index the one visited last keeps the slot, so an ancestor wins
  // over its descendant.
  ForEachNode(kAfterDescendants, [this](QLXCoreNode& node) {
    if (QLXBoneNode* bone = node.asBone()) SetBoneAtIndex(bone->index(), bone);
  });
}

void QLXCharacter::DeleteDescendents(QLXCoreNode* node) {
  if (!node) return;
  std::vector<QLXCoreNode*> doomed;
  std::vector<QLXCoreNode*> pending(node->children_.begin(), node->children_.end());
  while (!pending.empty()) {
    QLXCoreNode* next = pending.back();
    pending.pop_back();
    doomed.push_back(next);
    pending.insert(pending.end(), next->children_.begin(), next->children_.end());
    next->children_.clear();
    next->parent_ = nullptr;
  }
  node->children_.clear();
  for (QLXBoneNode*& slot : bones_) {
    if (std::find(doomed.begin(), doomed.end(), slot) != doomed.end()) slot = nullptr;
  }
  // Effector lists hold plain pointers, so the doomed bones must leave them before they are freed.
  for (QLXCoreNode* bone : doomed) {
    for (auto& other : owned_) {
      auto& list = other->effections_;
      list.erase(std::remove(list.begin(), list.end(), bone), list.end());
    }
  }
  std::erase_if(owned_, [&](const std::unique_ptr<QLXBoneNode>& bone) {
    return std::find(doomed.begin(), doomed.end(), bone.get()) != doomed.end();
  });
}

void QLXCharacter::RemoveBoneLinks() {
  std::vector<QLXBoneNode*> links;
  ForEachNode(0, [&](QLXCoreNode& node) {
    QLXBoneNode* bone = node.asBone();
    if (bone && bone->bone().isLink) links.push_back(bone);
  });
  // Detaching waits until the walk is over, because removing a child shifts its siblings and the
  // walk would skip one. The links stay owned by the character.
  for (QLXBoneNode* link : links) {
    if (link->parent()) link->parent()->RemoveChild(link);
  }
  RebuildBoneTable();
}

void QLXCharacter::ResetToReference() {
  ForEachNode(0, [](QLXCoreNode& node) {
    node.pose = {node.share().referenceDisplacement, node.share().referenceRotation, {1, 1, 1}};
    // With both poses equal, a blend at any t stays at rest.
    node.secondPose = node.pose;
  });
}

void QLXCharacter::StraightenPose() {
  ForEachNode(0, [this](QLXCoreNode& node) {
    // The character and the bones directly under it go to the origin; deeper ones keep their rest
    // offsets. Two bones of length 2 and 3 without offsets then reach x = 5.
    const bool top = !node.parent() || node.parent() == this;
    node.pose = {top ? QLXVector3{} : node.share().referenceDisplacement, {}, {1, 1, 1}};
    node.secondPose = node.pose;
  });
}

// The result replaces the pose that was the end of the blend, so calls add up: between 0 and 10, t
// = 0.25 gives 2.5, and a second call 0.625.
void QLXCharacter::BlendPoses(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  ForEachNode(kAfterDescendants, [t](QLXCoreNode& node) {
    QLXBoneNode* bone = node.asBone();
    if (bone && bone->bone().isLink) return;
    const Pose& from = node.secondPose;
    node.pose.displacement = from.displacement + (node.pose.displacement - from.displacement) * t;
    QLXQuaternion turned;
    turned.Interpolate(from.rotation, node.pose.rotation, t);
    node.pose.rotation = turned;
    node.pose.scale = from.scale + (node.pose.scale - from.scale) * t;
  });
}

void QLXCharacter::StoreReferences() {
  ForEachNodeTransformed(0, [](QLXCoreNode& node, QLXTransform& entry) {
    if (!node.isBone()) return;
    // The setters leave the matrix stale, and the record takes a copy of the entry.
    entry.UpdateMatrix();
    node.share().referenceTransform = entry;
    node.share().referenceDisplacement = node.pose.displacement;
    node.share().referenceRotation = node.pose.rotation;
  });
}

void QLXCharacter::CaptureJointReferences() {
  // Parents are visited first and transforms stored before each visit, so CalcJoint finds both of
  // its transforms current.
  ForEachNodeTransformed(kStoreTransforms, [](QLXCoreNode& node, QLXTransform&) {
    if (QLXBoneNode* bone = node.asBone()) bone->CalcJointReference();
  });
}

// Overwrites both poses of each node, so a caller that still needs them must save them. Without a
// skin the result is 0.
float QLXCharacter::MeasureStraightExtent() {
  StraightenPose();
  ForEachNodeTransformed(kStoreTransforms, {});
  float extent = 0;
  if (skin_) {
    skin_->DeformMesh(false, false);
    extent = skin_->LargestInputDistance();
  }
  ResetToReference();
  // Transforms and mesh have to follow the pose back, or the skin would stay straightened.
  ForEachNodeTransformed(kStoreTransforms, {});
  if (skin_) skin_->DeformMesh(false, false);
  return extent;
}

}  // namespace ruvi
