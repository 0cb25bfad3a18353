#include "3d/scene/nodes/node.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "3d/base/exact_cast.h"
#include "3d/scene/core/engine_factory.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model.h"
#include "3d/scene/modifiers/modifier_param.h"
#include "3d/scene/nodes/debug_drawing.h"
#include "3d/scene/nodes/model_group.h"
#include "3d/scene/nodes/proximity_group_list.h"
#include "3d/scene/nodes/simple_list.h"
#include "3d/scene/nodes/user_property_list.h"
#include "3d/scene/nodes/watch.h"

namespace ruvi {

namespace {
// Orders every change of a local matrix or a parent, for all nodes. Long before it would wrap round, the stamps of
// all nodes are numbered afresh from 1 (a movie that moves nodes every frame reaches that after days), so that a
// newer change always compares greater.
uint32_t changeCounter = 0;
constexpr uint32_t kRenumberFrom = 0xffff0000u;
uint64_t renumberings = 0;
uint64_t linkCounter = 0;
constexpr float kScaleSnap = 1e-4f;

// Walks the subtree of `top` depth first, in tree order, with a stack of its own. `enter(node, result)` runs before
// the node's children and answers whether the walk goes below the node; `leave(node, result)` runs after them, for
// the nodes entered so; `done(parentResult, childResult)` hands what the walk of a child ended with to its parent.
// Each next child is taken from the child before once its walk is over.
template <class Enter, class Leave, class Done>
QLXRESULT walkSubtree(CQLXNode* top, Enter&& enter, Leave&& leave, Done&& done) {
  struct Frame {
    CQLXNode* node;
    QLXNode* child;
    QLXRESULT result;
  };
  QLXRESULT result = qlx::kOk;
  if (!enter(top, result)) return result;
  QLXNode* first = top->firstChild();
  if (!first) {
    leave(top, result);
    return result;
  }
  std::vector<Frame> stack;
  stack.push_back({top, first, result});
  for (;;) {
    if (QLXNode* child = stack.back().child) {
      CQLXNode* node = child->nodeState();
      QLXRESULT own = qlx::kOk;
      if (enter(node, own)) {
        if (QLXNode* below = node->firstChild()) {
          stack.push_back({node, below, own});
          continue;
        }
        leave(node, own);
      }
      Frame& parent = stack.back();
      done(parent.result, own);
      parent.child = node->nextSibling();
      continue;
    }
    Frame finished = stack.back();
    stack.pop_back();
    leave(finished.node, finished.result);
    if (stack.empty()) return finished.result;
    Frame& parent = stack.back();
    done(parent.result, finished.result);
    parent.child = finished.node->nextSibling();
  }
}

void ignoreChild(QLXRESULT&, QLXRESULT) {}
}  // namespace

CQLXNode::CQLXNode() : slot_(QLXNodeStore::shared().allocate(this)) {}

QLXProximityGroupList* CQLXNode::proximityGroups() {
  if (!proximityGroups_) proximityGroups_ = makeRef<CQLXProximityGroupList>();
  return proximityGroups_.get();
}

CQLXNode::~CQLXNode() {
  ++linkCounter;
  qlxNotifyDestroyed(asNode());
  RemoveAllRegistrations();
  // Children that go with their parent are let go of by the outermost node destructor, one after another, so that
  // a deep tree does not end in a deep recursion.
  static std::vector<Ref<QLXNode>>* orphans = nullptr;
  std::vector<Ref<QLXNode>> mine;
  const bool outermost = !orphans;
  if (outermost) orphans = &mine;
  for (QLXNode* child = firstChild_.get(); child;) {
    QLXNode* next = nullptr;
    child->GetNextSibling(&next);
    Ref<QLXNode> held(child);
    child->RemoveFromParent();
    orphans->push_back(std::move(held));
    child = next;
  }
  if (outermost) {
    while (!mine.empty()) {
      Ref<QLXNode> last = std::move(mine.back());
      mine.pop_back();
      last.reset();
    }
    orphans = nullptr;
  }
  properties_.reset();
  modelGroup_.reset();
  proximityGroups_.reset();
  picks_.reset();
  params_.reset();
  if (sceneGraph()) CQLXNode::SetSceneGraph(nullptr);
  QLXNodeStore::shared().release(slot_);
}

QLXRESULT CQLXNode::SetSceneGraph(QLXSceneGraph* graph) {
  if (QLXSceneGraph* old = sceneGraph()) {
    RemoveAllRegistrations();
    if (auto* own = qlxExactCast<CQLXSceneGraph>(old)) {
      own->unlinkNode(*this);
    } else {
      qlxUnwatch(asNode(), old);
    }
    CQLXMarker::SetSceneGraph(nullptr);
    qlxEngineFactory().DetachWrapper(asNode());
    for (Ref<QLXModifierParam> param = params_; param; param = param->GetNext()) param->SetUserPointer(nullptr);
  }
  CQLXMarker::SetSceneGraph(graph);
  if (params_) params_->SetSceneGraph(graph);
  if (auto* own = qlxExactCast<CQLXSceneGraph>(graph)) {
    own->linkNode(*this);
  } else if (graph) {
    qlxWatch(asNode(), graph);
  }
  return qlx::kOk;
}

QLXRESULT CQLXNode::ObjectDestroyed(const void* object) {
  const Ref<QLXNode> keep(asNode());
  if (object == sceneGraph()) SetSceneGraph(nullptr);
  return qlx::kOk;
}

QLXRESULT CQLXNode::Mark() {
  // A node marked already has had its subtree and what it refers to marked with it.
  const auto enter = [](CQLXNode* node, QLXRESULT& result) {
    const bool already = node->markedNow();
    result = node->CQLXMarker::Mark();
    return !qlxFailed(result) && !already;
  };
  const auto leave = [](CQLXNode* node, QLXRESULT& result) { result = node->markReferences(result); };
  // A node answers what its last child answered.
  const auto done = [](QLXRESULT& parent, QLXRESULT child) { parent = child; };
  return walkSubtree(this, enter, leave, done);
}

bool CQLXNode::enterForPriority(uint32_t priority, bool recursive, bool promoteOnly) {
  CQLXMarker::SetPriority(priority, recursive, promoteOnly);
  return true;
}

QLXRESULT CQLXNode::SetPriority(uint32_t priority, bool recursive, bool promoteOnly) {
  if (!recursive) {
    enterForPriority(priority, false, promoteOnly);
    return qlx::kOk;
  }
  walkSubtree(
      this, [&](CQLXNode* node, QLXRESULT&) { return node->enterForPriority(priority, true, promoteOnly); },
      [&](CQLXNode* node, QLXRESULT&) { node->leaveForPriority(priority, promoteOnly); }, ignoreChild);
  return qlx::kOk;
}

QLXRESULT CQLXNode::AppendModifierParam(QLXModifierParam* param) {
  if (!param) return qlx::kNullPointer;
  if (params_) return params_->Append(param);
  params_ = param;
  return qlx::kOk;
}

Ref<QLXModifierParam> CQLXNode::GetModifierParams() { return params_; }
void CQLXNode::SetModifierParams(QLXModifierParam* param) { params_ = param; }

CQLXNode::ViewWalk CQLXNode::enterForView(ViewWalk how, QLXViewLink* view, QLXRESULT*) {
  UpdateWorldMatrix(true);
  if (how == ViewWalk::CollectAll) return how;
  switch (view ? view->TestSphere(sphere_) : QLXSphereTest::Outside) {
    case QLXSphereTest::Inside: return ViewWalk::CollectAll;
    case QLXSphereTest::Partly: return ViewWalk::Cull;
    case QLXSphereTest::Outside: break;
  }
  return ViewWalk::Skip;
}

void CQLXNode::leaveForView(ViewWalk children, QLXRenderLayer2* layer, QLXViewLink* view, QLXRESULT* result) {
  if (children != ViewWalk::Skip) *result = Render(layer, 0, nullptr, view);
}

QLXRESULT CQLXNode::walkForView(ViewWalk how, QLXRenderLayer2* layer, QLXViewLink* view) {
  // How each node on the way down takes its children; the top node is taken as asked.
  std::vector<ViewWalk> ways;
  ways.push_back(how);
  const auto enter = [&](CQLXNode* node, QLXRESULT& result) {
    const ViewWalk children = node->enterForView(ways.back(), view, &result);
    if (children == ViewWalk::Skip) return false;
    ways.push_back(children);
    return true;
  };
  const auto leave = [&](CQLXNode* node, QLXRESULT& result) {
    const ViewWalk children = ways.back();
    ways.pop_back();
    node->leaveForView(children, layer, view, &result);
  };
  return walkSubtree(this, enter, leave, ignoreChild);
}

QLXRESULT CQLXNode::CollectAll(QLXRenderLayer2* layer, uint32_t, uint32_t, QLXViewLink* view, QLXNode** next) {
  const QLXRESULT result = walkForView(ViewWalk::CollectAll, layer, view);
  if (next) *next = nextSibling_.get();
  return result;
}

QLXRESULT CQLXNode::Cull(QLXRenderLayer2* layer, uint32_t, uint32_t, QLXViewLink* view, QLXNode** next) {
  const QLXRESULT result = walkForView(ViewWalk::Cull, layer, view);
  if (next) *next = nextSibling_.get();
  return result;
}

void CQLXNode::walkForModels(std::vector<QLXModel*>& models, bool collidable) {
  walkSubtree(
      this, [](CQLXNode*, QLXRESULT&) { return true; },
      [&](CQLXNode* node, QLXRESULT&) { node->addOwnModel(models, collidable); }, ignoreChild);
}

void CQLXNode::collectChildModels(std::vector<QLXModel*>& models, bool collidable) {
  for (QLXNode* child = firstChild_.get(); child;) {
    CQLXNode* node = child->nodeState();
    node->walkForModels(models, collidable);
    child = node->nextSibling();
  }
}

void CQLXNode::CollectModels(std::vector<QLXModel*>& models, QLXNode** next) {
  walkForModels(models, false);
  if (next) *next = nextSibling_.get();
}

void CQLXNode::CollectCollidableModels(std::vector<QLXModel*>& models, QLXNode** next) {
  walkForModels(models, true);
  if (next) *next = nextSibling_.get();
}

QLXRESULT CQLXNode::Count(uint32_t kind, uint32_t* total) {
  if (!total) return qlx::kOk;
  // The node's own figure, then those of its first child's and its next sibling's chains.
  CountOwn(kind, total);
  const auto add = [&](QLXNode* node) { node->CountOwn(kind, total); };
  if (firstChild_) QLXNode::forEachInChain(firstChild_.get(), add);
  if (nextSibling_) QLXNode::forEachInChain(nextSibling_.get(), add);
  return qlx::kOk;
}

QLXRESULT CQLXNode::GetBoundingSphere(QLXSphere* out) {
  if (!out) return qlx::kNullPointer;
  *out = sphere_;
  return qlx::kOk;
}

QLXRESULT CQLXNode::GetFirstChild(QLXNode** out) {
  if (!out) return qlx::kNullPointer;
  *out = firstChild_.get();
  return qlx::kOk;
}

QLXRESULT CQLXNode::GetPreviousWorldMatrixPtr(const QLXSGMatrix** out) {
  if (!out) return qlx::kNullPointer;
  UpdateWorldMatrix(true);
  *out = &QLXNodeStore::shared().previousWorld(slot_);
  return qlx::kOk;
}

QLXRESULT CQLXNode::GetLocalMatrix(QLXSGMatrix* out) {
  if (!out) return qlx::kNullPointer;
  *out = local_;
  return qlx::kOk;
}

QLXRESULT CQLXNode::GetLocalMatrixPtr(QLXSGMatrix** out) {
  if (!out) return qlx::kNullPointer;
  *out = &local_;
  return qlx::kOk;
}

QLXRESULT CQLXNode::GetWorldMatrixPtr(const QLXSGMatrix** out) {
  if (!out) return qlx::kNullPointer;
  if (stamps().validated != changeCounter) UpdateWorldMatrix(true);
  *out = &QLXNodeStore::shared().world(slot_);
  return qlx::kOk;
}

QLXRESULT CQLXNode::GetNumberOfChildren(bool recursive, uint32_t* count) {
  if (!count) return qlx::kNullPointer;
  *count = 0;
  if (!firstChild_) return qlx::kOk;
  if (recursive) {
    QLXNode::forEachInChain(firstChild_.get(), [&](QLXNode*) { ++*count; });
  } else {
    for (QLXNode* child = firstChild_.get(); child; child->GetNextSibling(&child)) ++*count;
  }
  return qlx::kOk;
}

QLXRESULT CQLXNode::GetSceneGraph(Ref<QLXSceneGraph>* out) {
  if (!out) return qlx::kNullPointer;
  if (!sceneGraph()) return qlx::kNotInitialised;
  *out = sceneGraph();
  return qlx::kOk;
}

QLXRESULT CQLXNode::GetNextSibling(QLXNode** out) {
  if (!out) return qlx::kNullPointer;
  *out = nextSibling_.get();
  return qlx::kOk;
}

QLXRESULT CQLXNode::GetParent(QLXNode** out) {
  if (!out) return qlx::kNullPointer;
  *out = parent_;
  return qlx::kOk;
}

QLXRESULT CQLXNode::GetPreviousSibling(QLXNode** out) {
  if (!out) return qlx::kNullPointer;
  *out = previousSibling_;
  return qlx::kOk;
}

float* CQLXNode::GetLocalPositionPtr() { return &local_.column(3).x; }

QLXRESULT CQLXNode::GetUserPropertyList(Ref<QLXUserPropertyList>* out) {
  if (!out) return qlx::kNullPointer;
  if (!properties_) {
    auto list = makeRef<CQLXUserPropertyList>();
    list->SetText(" ");
    properties_ = Ref<QLXUserPropertyList>(list.get());
  }
  *out = properties_;
  return qlx::kOk;
}

QLXRESULT CQLXNode::GetWorldMatrix(QLXSGMatrix* out) {
  if (!out) return qlx::kNullPointer;
  UpdateWorldMatrix(true);
  *out = QLXNodeStore::shared().world(slot_);
  return qlx::kOk;
}

const float* CQLXNode::GetWorldPositionPtr() {
  UpdateWorldMatrix(true);
  return &QLXNodeStore::shared().world(slot_).column(3).x;
}

bool qlxFiniteSphere(const QLXSphere& sphere) {
  return std::isfinite(sphere.x) && std::isfinite(sphere.y) && std::isfinite(sphere.z) && std::isfinite(sphere.radius);
}

QLXSphere qlxMergedSphere(const QLXSphere& a, const QLXSphere& b) {
  if (b.radius < 0 || !qlxFiniteSphere(b)) return a;
  if (a.radius < 0 || !qlxFiniteSphere(a)) return b;
  const QLXVector3 ca{a.x, a.y, a.z};
  const QLXVector3 cb{b.x, b.y, b.z};
  const float d = (ca - cb).length();
  if (a.radius >= b.radius + d) return a;
  if (b.radius > a.radius + d) return b;
  if (d == 0) return a;
  const float k = (a.radius - b.radius) / d;
  const QLXVector3 centre = cb + (ca - cb) * ((1 + k) / 2);
  // Spheres too far apart for a float to span both keep the first.
  const QLXSphere merged{centre.x, centre.y, centre.z, (d + a.radius + b.radius) / 2};
  return qlxFiniteSphere(merged) ? merged : a;
}

void CQLXNode::MergeBoundingSphere(const QLXSphere* other) {
  if (other) sphere_ = qlxMergedSphere(sphere_, *other);
}

QLXRESULT CQLXNode::RemoveFromParent() {
  const Ref<QLXNode> keep(asNode());
  const Ref<QLXNode> next = nextSibling_;
  if (previousSibling_) {
    previousSibling_->SetNextSibling(next.get());
  } else if (parent_) {
    parent_->SetFirstChild(next.get());
  }
  if (next) {
    next->SetPreviousSibling(previousSibling_);
    nextSibling_.reset();
    ++linkCounter;
  }
  setParentPointer(nullptr);
  previousSibling_ = nullptr;
  return qlx::kOk;
}

QLXRESULT CQLXNode::Render(QLXRenderLayer2* layer, uint32_t, QLXLight**, QLXViewLink*) {
  drawDebug(layer, qlx_debug::kNodeAxes);
  return qlx::kOk;
}

QLXRESULT CQLXNode::drawDebug(QLXRenderLayer2* layer, uint32_t axesFlag) {
  if (!sceneGraph()) return qlx::kNotInitialised;
  uint32_t flags = 0;
  sceneGraph()->GetDebugFlags(&flags);
  if (flags == 0 || !layer) return qlx::kOk;
  if (flags & qlx_debug::kNodeSpheres) qlxDrawDebugSphere(layer, sphere_);
  if (flags & axesFlag) qlxDrawDebugAxes(layer, QLXNodeStore::shared().world(slot_));
  return qlx::kOk;
}

bool CQLXNode::enterForBounds() {
  UpdateWorldMatrix(true);
  sphere_.radius = -1;
  return true;
}

void CQLXNode::leaveForBounds() {
  if (parent_) parent_->MergeBoundingSphere(&sphere_);
}

void CQLXNode::UpdateBounds(QLXNode** next) {
  // Each node's sphere becomes the union of those below it, merged into its parent once they are all in.
  walkSubtree(
      this, [](CQLXNode* node, QLXRESULT&) { return node->enterForBounds(); },
      [](CQLXNode* node, QLXRESULT&) { node->leaveForBounds(); }, ignoreChild);
  if (next) *next = nextSibling_.get();
}

void CQLXNode::SetFirstChild(QLXNode* child) {
  // The last child stays where the first one leaves for its next sibling; any other new chain has its last child
  // found again when it is needed.
  const bool firstLeaves = child && firstChild_ && child == firstChild_->nodeState()->nextSibling_.get();
  if (!firstLeaves) lastChild_ = nullptr;
  firstChild_ = child;
  ++linkCounter;
}

QLXRESULT CQLXNode::SetLocalMatrix(const QLXSGMatrix* matrix) {
  if (!matrix) return qlx::kNullPointer;
  local_ = *matrix;
  UpdateWorldMatrix(false);
  return qlx::kOk;
}

void CQLXNode::placeByMotion(const QLXSGMatrix& placed) {
  if (!motionRun_) {
    motionRun_ = std::make_unique<MotionRun>();
    motionRun_->from = local_;
  } else if (!(local_ == motionRun_->placed)) {
    motionRun_->from = local_;
  }
  SetLocalMatrix(&placed);
  // Cleaned now rather than when the world matrix is next taken, so that the move kept is the one that stands.
  if (parent_) cleanLocalMatrix();
  motionRun_->placed = local_;
}

const QLXSGMatrix* CQLXNode::placeBeforeMotion() const {
  return motionRun_ && local_ == motionRun_->placed ? &motionRun_->from : nullptr;
}

void CQLXNode::SetPointAtOrientation(const QLXSGVector& front, const QLXSGVector& up) {
  pointAtFront_ = {front.x, front.y, front.z, pointAtFront_.w};
  pointAtUp_ = {up.x, up.y, up.z, pointAtUp_.w};
}

void CQLXNode::GetPointAtOrientation(QLXVector3* front, QLXVector3* up) {
  if (front) *front = pointAtFront_.xyz();
  if (up) *up = pointAtUp_.xyz();
}

QLXRESULT CQLXNode::SetCollisionObject(void* object) {
  collisionObject_ = object;
  return qlx::kOk;
}

void CQLXNode::cleanLocalMatrix() {
  // The local matrix is cleaned once after each change; a parent's move does not clean it again.
  localCleaned_ = true;
  // Only a scale factor close to 1 but not 1 needs the decomposition; the axes' lengths tell.
  constexpr float kLow = (1 - kScaleSnap) * (1 - kScaleSnap), kHigh = (1 + kScaleSnap) * (1 + kScaleSnap);
  bool near = false;
  for (int axis = 0; axis < 3; ++axis) {
    const float squared = local_.column(axis).dot(local_.column(axis));
    near = near || (squared != 1 && squared >= kLow && squared <= kHigh);
  }
  if (!near) return;
  QLXSGVector translation, scale;
  QLXSGMatrix rotation;
  if (!local_.decompose(translation, rotation, scale)) return;
  // The decomposition answers a factor close to 1 as exactly 1 already; the axes' own lengths tell which moved.
  bool snapped = false;
  for (int axis = 0; axis < 3; ++axis) {
    const float length = std::sqrt(local_.column(axis).dot(local_.column(axis)));
    snapped = snapped || (length != 1 && std::fabs(length - 1) <= kScaleSnap);
  }
  // Composing again only when a factor moved keeps matrices that need no cleaning free of rounding drift.
  if (!snapped) return;
  rotation.postScaleUnchecked(scale.x, scale.y, scale.z);
  rotation.setTranslation(translation.x, translation.y, translation.z);
  local_ = rotation;
}

void CQLXNode::takeLocalMatrix(QLXNodeStamps& stamps, QLXNodeMatrices& matrices) {
  // A node without a parent takes its local matrix as it is.
  if (parent_ && !localCleaned_) cleanLocalMatrix();
  matrices.local = local_;
  stamps.localTaken = true;
}

void CQLXNode::updateAncestors() {
  // The ancestors that have yet to be brought up to date are, from the top down, so that a deep tree costs no
  // deep recursion: each of them then finds its own parent checked already.
  std::vector<CQLXNode*> pending;
  for (CQLXNode* above = parentNode_; above && above->stamps().validated != changeCounter; above = above->parentNode_) {
    pending.push_back(above);
  }
  for (auto at = pending.rbegin(); at != pending.rend(); ++at) (*at)->asNode()->UpdateWorldMatrix(true);
}

[[gnu::always_inline]] inline uint32_t CQLXNode::finishWorldMatrix(QLXNodeStamps& self, QLXNodeMatrices& matrices,
                                                                   CQLXNode* owner, uint32_t now,
                                                                   uint32_t parentVersion,
                                                                   const QLXSGMatrix* parentWorld) {
  if (parentVersion > self.change) self.change = parentVersion;
  if (self.worldVersion < self.change) {
    self.worldVersion = self.change;
    if (!self.localTaken) owner->takeLocalMatrix(self, matrices);
    QLXSGMatrix& next = matrices.worlds[self.current ^ 1];
    if (parentWorld) {
      // The product of two affine matrices keeps the last row (0, 0, 0, 1).
      next.setProduct(*parentWorld, matrices.local);
    } else {
      next = matrices.local;
    }
    self.current ^= 1;
    if (self.firstWorldPending) {
      matrices.worlds[self.current ^ 1] = next;
      self.firstWorldPending = false;
    }
  }
  self.validated = now;
  return self.worldVersion;
}

uint32_t CQLXNode::UpdateWorldMatrix(bool update) {
  QLXNodeStore& store = QLXNodeStore::shared();
  QLXNodeStamps& self = store.stamps(slot_);
  if (!update) {
    if (changeCounter >= kRenumberFrom) [[unlikely]] {
      changeCounter = store.renumberChanges(changeCounter);
      ++renumberings;
    }
    self.change = ++changeCounter;
    store.keepWorld(slot_);
    self.localTaken = false;
    localCleaned_ = false;
    return 0;
  }
  if (self.validated == changeCounter) return self.worldVersion;
  if (parentNode_ && parentNode_->stamps().validated != changeCounter) updateAncestors();
  QLXNodeMatrices& matrices = store.matrices(slot_);
  if (!parent_) return finishWorldMatrix(self, matrices, this, changeCounter, 0, nullptr);
  // A node parent is up to date now and its state is read in place; another kind of parent is asked.
  if (parentNode_) {
    const uint32_t above = parentNode_->slot_;
    return finishWorldMatrix(self, matrices, this, changeCounter, store.stamps(above).worldVersion,
                             &store.world(above));
  }
  const uint32_t parentVersion = parent_->UpdateWorldMatrix(true);
  const QLXSGMatrix* parentWorld = nullptr;
  parent_->GetWorldMatrixPtr(&parentWorld);
  return finishWorldMatrix(self, matrices, this, changeCounter, parentVersion, parentWorld);
}

void CQLXNode::SetNextSibling(QLXNode* node) {
  if (parentNode_) {
    if (!node) {
      parentNode_->lastChild_ = asNode();
    } else if (parentNode_->lastChild_ == asNode()) {
      parentNode_->lastChild_ = nullptr;
    }
  }
  nextSibling_ = node;
  ++linkCounter;
}

uint64_t CQLXNode::linkChanges() { return linkCounter; }

uint64_t CQLXNode::changeRenumberings() { return renumberings; }

void CQLXNode::raiseChangeCountForTesting(uint32_t count) { changeCounter = std::max(changeCounter, count); }

QLXWalkStep CQLXNode::walkStep() {
  QLXNodeStore& store = QLXNodeStore::shared();
  QLXWalkStep step{&store.stamps(slot_), &store.matrices(slot_), nullptr, nullptr, this};
  if (throughObject_ || (parent_ && !parentNode_)) {
    step.parentStamps = QLXWalkStep::kAskTheNode;
  } else if (parentNode_) {
    step.parentStamps = &store.stamps(parentNode_->slot_);
    step.parentMatrices = &store.matrices(parentNode_->slot_);
  }
  return step;
}

void CQLXNode::updateWorldMatricesInOrder(std::span<const QLXWalkStep> walk) {
  // Nothing that the walk does changes anything, so the count stays.
  const uint32_t now = changeCounter;
  for (const QLXWalkStep& step : walk) {
    QLXNodeStamps& self = *step.stamps;
    if (self.validated == now) continue;
    const QLXNodeStamps* above = step.parentStamps;
    if (!above) {
      finishWorldMatrix(self, *step.matrices, step.owner, now, 0, nullptr);
      continue;
    }
    // A parent that is not up to date yet lies outside the walk, before its first node: the node asks for it.
    if (above == QLXWalkStep::kAskTheNode || above->validated != now) {
      step.owner->asNode()->UpdateWorldMatrix(true);
      continue;
    }
    finishWorldMatrix(self, *step.matrices, step.owner, now, above->worldVersion,
                      &step.parentMatrices->worlds[above->current]);
  }
}

bool CQLXNode::isAtOrAbove(const CQLXNode* node) const {
  // Up from the node towards the root and down through this node's own tree by turns, so that the answer costs
  // the shorter of the two: a node is mostly given a parent as a leaf, or a tree as a parent near the root, and a
  // file of one long chain loads in time that grows with its length.
  const CQLXNode* above = node;
  const CQLXNode* below = this;
  while (above) {
    if (above == this) return true;
    above = above->parentNode_;
    // The next node of this one's tree in depth-first order, or null once the tree has been walked.
    const CQLXNode* down = below->firstChild_ ? below->firstChild_->nodeState() : nullptr;
    if (down && down->parentNode_ == below) {
      below = down;
    } else {
      // Past the last of a node's children, on to its next sibling or that of the nearest node above it.
      for (down = nullptr; !down && below != this;) {
        down = below->nextSibling_ ? below->nextSibling_->nodeState() : nullptr;
        if (down && down->parentNode_ != below->parentNode_) down = nullptr;
        if (!down) below = below->parentNode_;
      }
      if (!down) return false;
      below = down;
    }
    if (below == node) return true;
  }
  return false;
}

QLXRESULT CQLXNode::SetParent(QLXNode* parent) {
  if (!sceneGraph()) return qlx::kNotInitialised;
  const Ref<QLXNode> keep(asNode());
  if (parent && isAtOrAbove(parent->nodeState())) return qlx::kOk;
  if (parent) {
    Ref<QLXSceneGraph> graph;
    if (const QLXRESULT result = parent->GetSceneGraph(&graph); qlxFailed(result)) return result;
    if (graph.get() != sceneGraph()) return qlx::kNullPointer;
  }
  RemoveFromParent();
  if (parent) {
    // The new child goes after the last, which the parent keeps once known.
    CQLXNode* above = parent->nodeState();
    QLXNode* last = above->lastChild_;
    if (!last) {
      parent->GetFirstChild(&last);
      for (QLXNode* next = nullptr; last && last->GetNextSibling(&next) == qlx::kOk && next;) last = next;
    }
    if (last) {
      previousSibling_ = last;
      last->SetNextSibling(asNode());
    } else {
      parent->SetFirstChild(asNode());
    }
    above->lastChild_ = asNode();
  }
  UpdateWorldMatrix(false);
  setParentPointer(parent);
  return qlx::kOk;
}

void CQLXNode::setParentPointer(QLXNode* parent) {
  // What a walk knows of a node's parent is stale once it changes.
  if (parent != parent_) ++linkCounter;
  parent_ = parent;
  parentNode_ = dynamic_cast<CQLXNode*>(parent);
}

void CQLXNode::SetParentLink(QLXNode* parent) {
  setParentPointer(parent);
  UpdateWorldMatrix(false);
}

QLXRESULT CQLXNode::SetLocalPosition(const float* position) {
  if (!position) return qlx::kNullPointer;
  local_.setTranslation(position[0], position[1], position[2]);
  UpdateWorldMatrix(false);
  return qlx::kOk;
}

QLXRESULT CQLXNode::SetPreviousSibling(QLXNode* node) {
  previousSibling_ = node;
  return qlx::kOk;
}

void CQLXNode::SetUserPropertyList(QLXUserPropertyList* list) { properties_ = list; }

QLXRESULT CQLXNode::GetModelGroup(QLXModelGroup** out) {
  if (!out) return qlx::kNullPointer;
  std::vector<QLXModel*> found;
  collectChildModels(found, true);
  // Made on the first ask: most nodes, groups above all, are never asked.
  if (!modelGroup_) qlxEngineFactory().MakeModelGroup(&modelGroup_);
  if (!modelGroup_) return qlx::kNotInitialised;
  // Each step gets a list of its own, holding its models.
  std::vector<Ref<QLXModel>> models(found.begin(), found.end());
  if (const QLXRESULT result = modelGroup_->SetModels(std::move(models)); qlxFailed(result)) return result;
  *out = modelGroup_.get();
  return qlx::kOk;
}

}  // namespace ruvi
