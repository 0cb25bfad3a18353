// Every object with a place in the world (groups, lights, models, views) is a node. Nodes form a tree under the
// scene graph's root group "World": a parent counts its first child and each node counts its next sibling, so a
// parent keeps all its children alive through the chain. A node's world matrix is its parent's times its local
// matrix, recomputed only when asked for and only when a newer change concerns the node or an ancestor; children
// are never visited when a parent changes; the matrices and stamps of that lie in a slot of the node's own in the
// node store. Traversals get each next child from the child itself, so that a visit may change the tree below the
// child being visited, and they keep a stack of their own rather than recurse, so that a tree of any depth is drawn,
// bounded, picked and marked whole.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <vector>

#include "3d/base/sg_matrix.h"
#include "3d/scene/nodes/node_store.h"
#include "3d/scene/nodes/view_link.h"
#include "3d/scene/palette/marker.h"

namespace ruvi {

class QLXRenderLayer2;
class QLXModifierParam;
class QLXUserPropertyList;
class QLXSimpleList;
class QLXLight;
class QLXModel;
class QLXModelGroup;
class QLXProximityGroupList;
class CQLXNode;

// A sphere in world coordinates; a negative radius is the empty sphere.
struct QLXSphere {
  float x = 0, y = 0, z = 0, radius = -1;
  friend bool operator==(const QLXSphere&, const QLXSphere&) = default;
};

// The smallest sphere that holds both; an empty sphere holds nothing, and neither does one that is not finite, so
// that a node placed out of all range never takes its parent's bounds, and with them its siblings, out of view.
QLXSphere qlxMergedSphere(const QLXSphere& a, const QLXSphere& b);
bool qlxFiniteSphere(const QLXSphere& sphere);

// The rays of a pick, in world coordinates.
struct QLXRay {
  QLXVector3 origin;
  QLXVector3 direction;
};

// What Count counts.
inline constexpr uint32_t kCountFaces = 1;

class QLXNode : virtual public QLXMarker {
 public:
  virtual uint32_t GetNodeTag() = 0;
  virtual void SetNodeTag(uint32_t tag) = 0;
  virtual QLXRESULT AppendModifierParam(QLXModifierParam* param) = 0;
  virtual Ref<QLXModifierParam> GetModifierParams() = 0;
  virtual void SetModifierParams(QLXModifierParam* param) = 0;
  // Culling for a view: `next` receives the node's next sibling, which the parent visits next.
  virtual QLXRESULT CollectAll(QLXRenderLayer2* layer, uint32_t a, uint32_t b, QLXViewLink* view, QLXNode** next) = 0;
  virtual QLXRESULT Cull(QLXRenderLayer2* layer, uint32_t a, uint32_t b, QLXViewLink* view, QLXNode** next) = 0;
  // Appends the models of this subtree (the node included) to `models`, in tree order; `next` as above.
  virtual void CollectModels(std::vector<QLXModel*>& models, QLXNode** next) = 0;
  virtual void CollectCollidableModels(std::vector<QLXModel*>& models, QLXNode** next) = 0;
  // Adds this node's own figure of that kind to *total (models count their faces).
  virtual void CountOwn(uint32_t kind, uint32_t* total) = 0;
  virtual QLXRESULT Count(uint32_t kind, uint32_t* total) = 0;
  virtual QLXRESULT GetBoundingSphere(QLXSphere* out) = 0;
  virtual QLXRESULT GetFirstChild(QLXNode** out) = 0;
  virtual QLXRESULT GetPreviousWorldMatrixPtr(const QLXSGMatrix** out) = 0;
  virtual QLXRESULT GetLocalMatrix(QLXSGMatrix* out) = 0;
  virtual QLXRESULT GetLocalMatrixPtr(QLXSGMatrix** out) = 0;
  virtual QLXRESULT GetWorldMatrixPtr(const QLXSGMatrix** out) = 0;
  virtual QLXRESULT GetNumberOfChildren(bool recursive, uint32_t* count) = 0;
  virtual QLXRESULT GetSceneGraph(Ref<QLXSceneGraph>* out) = 0;
  virtual QLXRESULT GetNextSibling(QLXNode** out) = 0;
  virtual QLXRESULT GetParent(QLXNode** out) = 0;
  virtual float* GetLocalPositionPtr() = 0;
  virtual QLXRESULT GetPreviousSibling(QLXNode** out) = 0;
  virtual QLXRESULT GetUserPropertyList(Ref<QLXUserPropertyList>* out) = 0;
  virtual QLXRESULT GetWorldMatrix(QLXSGMatrix* out) = 0;
  virtual const float* GetWorldPositionPtr() = 0;
  virtual void MergeBoundingSphere(const QLXSphere* sphere) = 0;
  // The models below the node (or those of `models`) that the ray hits, nearest first, as pick objects.
  virtual QLXRESULT Pick(QLXSimpleList* models, Ref<QLXSimpleList>* picks, const QLXRay& ray,
                         float maximumDistance) = 0;
  virtual QLXRESULT RemoveFromParent() = 0;
  virtual QLXRESULT Render(QLXRenderLayer2* layer, uint32_t lightCount, QLXLight** lights, QLXViewLink* view) = 0;
  virtual void UpdateBounds(QLXNode** next) = 0;
  virtual void SetFirstChild(QLXNode* child) = 0;
  virtual QLXRESULT SetLocalMatrix(const QLXSGMatrix* matrix) = 0;
  virtual void SetPointAtOrientation(const QLXSGVector& front, const QLXSGVector& up) = 0;
  virtual void GetPointAtOrientation(QLXVector3* front, QLXVector3* up) = 0;
  // A setting that scripts keep on the node for motion blur; nothing in the engine reads it.
  virtual void SetBlurMotion(float amount) = 0;
  virtual float GetBlurMotion() = 0;
  virtual QLXRESULT SetCollisionObject(void* object) = 0;
  virtual void* GetCollisionObject() = 0;
  virtual uint32_t UpdateWorldMatrix(bool update) = 0;
  virtual void SetNextSibling(QLXNode* node) = 0;
  virtual QLXRESULT SetParent(QLXNode* parent) = 0;
  virtual void SetParentLink(QLXNode* parent) = 0;
  virtual QLXRESULT SetLocalPosition(const float* position) = 0;
  virtual QLXRESULT SetPreviousSibling(QLXNode* node) = 0;
  virtual void SetUserPropertyList(QLXUserPropertyList* list) = 0;
  virtual QLXRESULT GetModelGroup(QLXModelGroup** out) = 0;
  virtual void AddRegistration(uint32_t id, uint32_t key) = 0;
  virtual QLXRESULT RemoveRegistrations(uint32_t key) = 0;
  virtual QLXRESULT RemoveAllRegistrations() = 0;
  // Called when an object this node watches is being destroyed.
  virtual QLXRESULT ObjectDestroyed(const void* object) = 0;
  // The state that every node keeps: each node is one of ours.
  virtual CQLXNode* nodeState() = 0;

  // Every node of a subtree (this node, its siblings after it and everything below), without recursion.
  template <class Visit>
  static void forEachInChain(QLXNode* first, Visit&& visit);
};

// The node state shared by groups, lights, models and views.
class CQLXNode : public CQLXMarker, virtual public QLXNode {
 public:
  QLXRESULT SetSceneGraph(QLXSceneGraph* graph) override;
  QLXRESULT Mark() override;
  QLXRESULT SetPriority(uint32_t priority, bool recursive, bool promoteOnly) override;
  uint32_t GetNodeTag() override { return tag_; }
  void SetNodeTag(uint32_t tag) override { tag_ = tag; }
  QLXRESULT AppendModifierParam(QLXModifierParam* param) override;
  Ref<QLXModifierParam> GetModifierParams() override;
  void SetModifierParams(QLXModifierParam* param) override;
  QLXRESULT CollectAll(QLXRenderLayer2* layer, uint32_t a, uint32_t b, QLXViewLink* view, QLXNode** next) override;
  QLXRESULT Cull(QLXRenderLayer2* layer, uint32_t a, uint32_t b, QLXViewLink* view, QLXNode** next) override;
  void CollectModels(std::vector<QLXModel*>& models, QLXNode** next) override;
  void CollectCollidableModels(std::vector<QLXModel*>& models, QLXNode** next) override;
  void CountOwn(uint32_t, uint32_t*) override {}
  QLXRESULT Count(uint32_t kind, uint32_t* total) override;
  QLXRESULT GetBoundingSphere(QLXSphere* out) override;
  QLXRESULT GetFirstChild(QLXNode** out) override;
  QLXRESULT GetPreviousWorldMatrixPtr(const QLXSGMatrix** out) override;
  QLXRESULT GetLocalMatrix(QLXSGMatrix* out) override;
  QLXRESULT GetLocalMatrixPtr(QLXSGMatrix** out) override;
  QLXRESULT GetWorldMatrixPtr(const QLXSGMatrix** out) override;
  QLXRESULT GetNumberOfChildren(bool recursive, uint32_t* count) override;
  QLXRESULT GetSceneGraph(Ref<QLXSceneGraph>* out) override;
  QLXRESULT GetNextSibling(QLXNode** out) override;
  QLXRESULT GetParent(QLXNode** out) override;
  float* GetLocalPositionPtr() override;
  QLXRESULT GetPreviousSibling(QLXNode** out) override;
  QLXRESULT GetUserPropertyList(Ref<QLXUserPropertyList>* out) override;
  QLXRESULT GetWorldMatrix(QLXSGMatrix* out) override;
  const float* GetWorldPositionPtr() override;
  void MergeBoundingSphere(const QLXSphere* sphere) override;
  QLXRESULT Pick(QLXSimpleList* models, Ref<QLXSimpleList>* picks, const QLXRay& ray, float maximumDistance) override;
  QLXRESULT RemoveFromParent() override;
  QLXRESULT Render(QLXRenderLayer2* layer, uint32_t lightCount, QLXLight** lights, QLXViewLink* view) override;
  void UpdateBounds(QLXNode** next) override;
  void SetFirstChild(QLXNode* child) override;
  QLXRESULT SetLocalMatrix(const QLXSGMatrix* matrix) override;
  void SetPointAtOrientation(const QLXSGVector& front, const QLXSGVector& up) override;
  void GetPointAtOrientation(QLXVector3* front, QLXVector3* up) override;
  void SetBlurMotion(float amount) override { blurMotion_ = amount; }
  float GetBlurMotion() override { return blurMotion_; }
  QLXRESULT SetCollisionObject(void* object) override;
  void* GetCollisionObject() override { return collisionObject_; }
  uint32_t UpdateWorldMatrix(bool update) override;
  void SetNextSibling(QLXNode* node) override;
  QLXRESULT SetParent(QLXNode* parent) override;
  void SetParentLink(QLXNode* parent) override;
  QLXRESULT SetLocalPosition(const float* position) override;
  QLXRESULT SetPreviousSibling(QLXNode* node) override;
  void SetUserPropertyList(QLXUserPropertyList* list) override;
  QLXRESULT GetModelGroup(QLXModelGroup** out) override;
  // The proximity groups the node keeps from their first use to its end.
  QLXProximityGroupList* proximityGroups();
  void AddRegistration(uint32_t id, uint32_t key) override;
  QLXRESULT RemoveRegistrations(uint32_t key) override;
  QLXRESULT RemoveAllRegistrations() override;
  QLXRESULT ObjectDestroyed(const void* object) override;
  CQLXNode* nodeState() override { return this; }

  // The world matrix without bringing it up to date.
  const QLXSGMatrix& heldWorldMatrix() const { return QLXNodeStore::shared().world(slot_); }
  QLXSphere& sphere() { return sphere_; }
  QLXNode* firstChild() const { return firstChild_.get(); }
  QLXNode* nextSibling() const { return nextSibling_.get(); }
  QLXNode* parent() const { return parent_; }

  // A motion's player places the node. Its moves make one run for as long as nothing else moves the node between
  // them, so that where the node stood before the run stays known.
  void placeByMotion(const QLXSGMatrix& placed);
  // Where the node stood before its motions moved it, while the last of their moves is where it stands; null when no
  // motion moved it, or when something else has moved it since.
  const QLXSGMatrix* placeBeforeMotion() const;

  // Counts every change of a first-child or next-sibling link of any node, and the end of every node, so that
  // what a walk of a tree has kept is known to be stale.
  static uint64_t linkChanges();
  // How many times the change stamps of all nodes have been numbered afresh: a stamp kept from before is stale once
  // this changes.
  static uint64_t changeRenumberings();
  // Brings the count of changes up to `count` if it is lower, so that tests reach the far end of its range.
  static void raiseChangeCountForTesting(uint32_t count);
  // The slot of the node's state in the store, and what a walk over the store needs of the node, as its state and
  // its parent's lie now.
  uint32_t stateSlot() const { return slot_; }
  QLXWalkStep walkStep();
  // Brings the world matrices of the nodes of `walk` up to date in its order, in which each parent comes before its
  // children.
  static void updateWorldMatricesInOrder(std::span<const QLXWalkStep> walk);

 protected:
  CQLXNode();
  ~CQLXNode() override;

  // The debug drawing of groups, lights and views: the bounding sphere, and the axes with `axesFlag`.
  QLXRESULT drawDebug(QLXRenderLayer2* layer, uint32_t axesFlag);
  // The models below the node, in tree order, each after those below it.
  void collectChildModels(std::vector<QLXModel*>& models, bool collidable);

  // What each kind of node does in the walks of a subtree, before its children and after them. A hook before the
  // children answers whether the walk goes below the node and comes back to it after them.
  enum class ViewWalk : uint8_t { Skip, CollectAll, Cull };
  // Culling for a view, or collecting everything for it (`how`); answers how the children are taken.
  virtual ViewWalk enterForView(ViewWalk how, QLXViewLink* view, QLXRESULT* result);
  virtual void leaveForView(ViewWalk children, QLXRenderLayer2* layer, QLXViewLink* view, QLXRESULT* result);
  virtual bool enterForBounds();
  virtual void leaveForBounds();
  virtual void addOwnModel(std::vector<QLXModel*>&, bool) {}
  // After the node and its children are marked with `marked`, what the node refers to.
  virtual QLXRESULT markReferences(QLXRESULT marked) { return marked; }
  virtual bool enterForPriority(uint32_t priority, bool recursive, bool promoteOnly);
  virtual void leaveForPriority(uint32_t, bool) {}
  QLXNode* asNode() { return static_cast<QLXNode*>(this); }
  // For a class whose UpdateWorldMatrix does more: walks over the store then call it rather than work on the state.
  void updateThroughObject() { throughObject_ = true; }

 private:
  friend class QLXNodeStore;
  friend class CQLXSceneGraph;
  struct Registration {
    uint32_t id;
    uint32_t key;
  };
  void cleanLocalMatrix();
  // Takes the local matrix into the state after a change, cleaned first below a parent.
  void takeLocalMatrix(QLXNodeStamps& stamps, QLXNodeMatrices& matrices);
  // Brings the ancestors up to date, from the top down; kept out of the path where the parent is up to date.
  [[gnu::noinline]] void updateAncestors();
  void setParentPointer(QLXNode* parent);
  // Whether the node is this one or lies in its tree, where a parent would make a loop.
  bool isAtOrAbove(const CQLXNode* node) const;
  QLXRESULT walkForView(ViewWalk how, QLXRenderLayer2* layer, QLXViewLink* view);
  void walkForModels(std::vector<QLXModel*>& models, bool collidable);
  // With the parent's world matrix up to date (null for no parent), and its version; `now` is the change count.
  static uint32_t finishWorldMatrix(QLXNodeStamps& self, QLXNodeMatrices& matrices, CQLXNode* owner, uint32_t now,
                                    uint32_t parentVersion, const QLXSGMatrix* parentWorld);
  QLXNodeStamps& stamps() const { return QLXNodeStore::shared().stamps(slot_); }

  uint32_t slot_;
  // The neighbours in the list of the nodes of this node's scene graph, which the graph keeps.
  CQLXNode* graphPrevious_ = nullptr;
  CQLXNode* graphNext_ = nullptr;
  bool localCleaned_ = false;
  bool throughObject_ = false;
  QLXNode* parent_ = nullptr;
  CQLXNode* parentNode_ = nullptr;  // the parent as a node of ours, for reading its state in place
  QLXSGMatrix local_;
  struct MotionRun {
    QLXSGMatrix from;    // the local matrix before the run's first move
    QLXSGMatrix placed;  // the local matrix of its last
  };
  std::unique_ptr<MotionRun> motionRun_;  // made by the first move of a motion, as few nodes move by one

  Ref<QLXModifierParam> params_;
  Ref<QLXNode> nextSibling_;
  QLXNode* previousSibling_ = nullptr;
  Ref<QLXNode> firstChild_;
  QLXNode* lastChild_ = nullptr;  // the last in the chain of children, or null when it is to be found
  QLXSphere sphere_;
  QLXSGVector pointAtFront_{0, 0, -1, 1};
  QLXSGVector pointAtUp_{0, 1, 0, 1};
  float blurMotion_ = 0;
  uint32_t tag_ = 0;
  Ref<QLXUserPropertyList> properties_;
  void* collisionObject_ = nullptr;
  Ref<QLXSimpleList> picks_;
  std::list<Registration> registrations_;
  Ref<QLXModelGroup> modelGroup_;
  Ref<QLXProximityGroupList> proximityGroups_;
};

template <class Visit>
void QLXNode::forEachInChain(QLXNode* first, Visit&& visit) {
  // Depth first, in tree order, with an explicit stack of the siblings still to visit.
  std::vector<QLXNode*> pending;
  for (QLXNode* node = first; node || !pending.empty();) {
    if (!node) {
      node = pending.back();
      pending.pop_back();
    }
    visit(node);
    QLXNode* child = nullptr;
    QLXNode* sibling = nullptr;
    node->GetFirstChild(&child);
    node->GetNextSibling(&sibling);
    if (child) {
      if (sibling) pending.push_back(sibling);
      node = child;
    } else {
      node = sibling;
    }
  }
}

}  // namespace ruvi
