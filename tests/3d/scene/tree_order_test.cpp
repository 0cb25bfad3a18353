#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "3d/scene/nodes/tree_order.h"
#include "scene_fixture.h"

namespace ruvi {
namespace {

using testing_scene::addNode;
using testing_scene::makeWorld;
using testing_scene::translation;
using testing_scene::worldRoot;

class TreeOrder : public ::testing::Test {
 protected:
  std::vector<QLXNode*> chain(QLXNode* root) {
    const auto nodes = order.chain(root);
    return {nodes.begin(), nodes.end()};
  }

  Ref<CQLXSceneGraph> graph = makeWorld();
  Ref<QLXNode> root = worldRoot(graph.get());
  QLXTreeOrder order;
};

TEST_F(TreeOrder, FollowsTheTreeAndIsMadeAgainWhenALinkChanges) {
  const auto a = addNode<CQLXGroup>(graph.get(), "a", root.get());
  const auto b = addNode<CQLXGroup>(graph.get(), "b", root.get());
  const auto a1 = addNode<CQLXGroup>(graph.get(), "a1", a.get());
  const auto a2 = addNode<CQLXGroup>(graph.get(), "a2", a.get());
  const auto b1 = addNode<CQLXGroup>(graph.get(), "b1", b.get());
  // A chain from a node goes on through its next siblings.
  EXPECT_EQ(chain(a.get()), (std::vector<QLXNode*>{a.get(), a1.get(), a2.get(), b.get(), b1.get()}));
  EXPECT_EQ(chain(root.get()), (std::vector<QLXNode*>{root.get(), a.get(), a1.get(), a2.get(), b.get(), b1.get()}));

  const auto c = addNode<CQLXGroup>(graph.get(), "c", a1.get());
  EXPECT_EQ(chain(root.get()),
            (std::vector<QLXNode*>{root.get(), a.get(), a1.get(), c.get(), a2.get(), b.get(), b1.get()}));
  a2->RemoveFromParent();
  b1->SetParent(a.get());
  EXPECT_EQ(chain(root.get()), (std::vector<QLXNode*>{root.get(), a.get(), a1.get(), c.get(), b1.get(), b.get()}));
  c->RemoveFromParent();
  b->SetParent(c.get());
  EXPECT_EQ(chain(root.get()), (std::vector<QLXNode*>{root.get(), a.get(), a1.get(), b1.get()}));
}

TEST_F(TreeOrder, BringsTheWorldMatricesBelowItsRootUpToDateParentsFirst) {
  const auto p = addNode<CQLXGroup>(graph.get(), "p", root.get());
  const auto q = addNode<CQLXGroup>(graph.get(), "q", p.get());
  const auto r = addNode<CQLXGroup>(graph.get(), "r", q.get());
  const auto after = addNode<CQLXGroup>(graph.get(), "after", root.get());
  for (const auto& [node, local] : {std::pair{p, translation(1, 0, 0)}, std::pair{q, translation(0, 2, 0)},
                                    std::pair{r, translation(0, 0, 3)}, std::pair{after, translation(7, 0, 0)}}) {
    node->SetLocalMatrix(&local);
  }
  order.updateWorldMatrices(root.get());
  EXPECT_EQ(r->heldWorldMatrix().column(3).xyz(), (QLXVector3{1, 2, 3}));
  EXPECT_EQ(after->heldWorldMatrix().column(3).xyz(), (QLXVector3{7, 0, 0}));

  // Only the subtree of the root given is brought up to date, and each node keeps its world matrix of before.
  const QLXSGMatrix moved = translation(5, 0, 0), away = translation(9, 0, 0);
  p->SetLocalMatrix(&moved);
  after->SetLocalMatrix(&away);
  order.updateWorldMatrices(p.get());
  EXPECT_EQ(r->heldWorldMatrix().column(3).xyz(), (QLXVector3{5, 2, 3}));
  EXPECT_EQ(after->heldWorldMatrix().column(3).xyz(), (QLXVector3{7, 0, 0}));
  const QLXSGMatrix* previous = nullptr;
  r->GetPreviousWorldMatrixPtr(&previous);
  EXPECT_EQ(previous->column(3).xyz(), (QLXVector3{1, 2, 3}));
}

// Nodes made in the opposite order to the tree's: the frame lays their states out in tree order, and every node keeps
// its local, world and previous world matrices through the move.
TEST_F(TreeOrder, LaysTheStatesOutInTreeOrderKeepingEveryMatrix) {
  constexpr int kCount = 64;
  std::vector<Ref<CQLXGroup>> nodes;
  for (int i = 0; i < kCount; ++i)
    nodes.push_back(addNode<CQLXGroup>(graph.get(), "n" + std::to_string(i), root.get()));
  // The store is shared by the process, and hands out the slots that earlier nodes left free in any order: the nodes
  // are taken in the order of their slots, so that the chain below goes against it at every step.
  std::ranges::sort(nodes, {}, [](const Ref<CQLXGroup>& node) { return node->stateSlot(); });
  // A chain from the last down to the first, each node one step further along x than its parent.
  for (int i = kCount - 1; i > 0; --i) nodes[i - 1]->SetParent(nodes[i].get());
  for (int i = 0; i < kCount; ++i) {
    const QLXSGMatrix step = translation(float(i + 1), 0, 0);
    nodes[i]->SetLocalMatrix(&step);
  }
  // Node i lies at the sum of the steps from the top of the chain down to it.
  const auto along = [](int i, float start) { return start + float((kCount + 1) * kCount / 2 - i * (i + 1) / 2); };
  for (const auto& node : nodes) node->GetWorldPositionPtr();
  const QLXSGMatrix top = translation(float(kCount) + 100, 0, 0);
  nodes.back()->SetLocalMatrix(&top);
  order.updateWorldMatrices(root.get());
  for (int i = 0; i < kCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(nodes[i]->heldWorldMatrix().column(3).x, along(i, 100));
    const QLXSGMatrix* previous = nullptr;
    nodes[i]->GetPreviousWorldMatrixPtr(&previous);
    EXPECT_EQ(previous->column(3).x, along(i, 0));
    QLXSGMatrix local;
    nodes[i]->GetLocalMatrix(&local);
    EXPECT_EQ(local.column(3).x, i == kCount - 1 ? float(kCount) + 100 : float(i + 1));
    if (i > 0) {
      EXPECT_LT(nodes[i]->stateSlot(), nodes[i - 1]->stateSlot());
    }
  }
}

// A node made where another was let go of starts afresh: at the identity, showing no motion.
TEST_F(TreeOrder, ANodeInTheStateOfOneLetGoOfStartsAfresh) {
  const auto placed = [&] {
    auto node = makeRef<CQLXGroup>();
    node->SetSceneGraph(graph.get());
    node->SetParent(root.get());
    return node;
  };
  auto gone = placed();
  const QLXSGMatrix away = translation(3, 4, 5);
  gone->SetLocalMatrix(&away);
  gone->GetWorldPositionPtr();
  const uint32_t slot = gone->stateSlot();
  gone->RemoveFromParent();
  gone.reset();
  const auto fresh = placed();
  ASSERT_EQ(fresh->stateSlot(), slot);
  order.updateWorldMatrices(root.get());
  const QLXSGMatrix* previous = nullptr;
  fresh->GetPreviousWorldMatrixPtr(&previous);
  EXPECT_EQ(fresh->heldWorldMatrix().column(3).xyz(), (QLXVector3{0, 0, 0}));
  EXPECT_EQ(previous->column(3).xyz(), (QLXVector3{0, 0, 0}));
}

// The bounding walk of a frame goes no deeper than the traversals' deepest level below the scene root, and not past
// the root's subtree; bringing the world matrices up to date over the flat order first must leave a world as the
// bounding walk alone leaves it, so that a node out of its reach keeps its previous world matrix until it is asked.
TEST(TreeOrderDepth, ReachesNoFurtherThanTheBoundingWalk) {
  struct World {
    Ref<CQLXSceneGraph> graph = makeWorld();
    Ref<QLXNode> root = worldRoot(graph.get());
    Ref<CQLXGroup> top = addNode<CQLXGroup>(graph.get(), "top", root.get());
    Ref<CQLXGroup> after = addNode<CQLXGroup>(graph.get(), "after", root.get());
    std::vector<Ref<CQLXGroup>> levels;  // levels[i] is i + 1 levels below the top
    explicit World(uint32_t depth) {
      QLXNode* parent = top.get();
      for (uint32_t level = 1; level <= depth; ++level) {
        levels.push_back(addNode<CQLXGroup>(graph.get(), "n" + std::to_string(level), parent));
        parent = levels.back().get();
      }
    }
    std::vector<QLXNode*> watched() {
      return {after.get(), levels[CQLXNode::kDeepestLevel - 1].get(), levels[CQLXNode::kDeepestLevel].get(),
              levels.back().get()};
    }
  };
  World flat(CQLXNode::kDeepestLevel + 2), walked(CQLXNode::kDeepestLevel + 2);
  QLXTreeOrder order;
  const auto frame = [&] {
    order.updateWorldMatrices(flat.top.get());
    flat.top->UpdateBounds(nullptr);
    walked.top->UpdateBounds(nullptr);
  };
  for (World* world : {&flat, &walked}) {
    for (QLXNode* node : world->watched()) node->GetWorldPositionPtr();
  }
  frame();
  for (const float x : {1.0f, 2.0f}) {
    const QLXSGMatrix moved = translation(x, 0, 0);
    for (World* world : {&flat, &walked}) {
      world->top->SetLocalMatrix(&moved);
      world->after->SetLocalMatrix(&moved);
    }
    frame();
  }
  // Down to the deepest level, the frame has brought every node up to date; below it, and beside the top, none.
  const std::vector<QLXNode*> a = flat.watched(), b = walked.watched();
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(dynamic_cast<CQLXNode*>(a[i])->heldWorldMatrix().column(3).xyz(),
              dynamic_cast<CQLXNode*>(b[i])->heldWorldMatrix().column(3).xyz());
    const QLXSGMatrix *previousA = nullptr, *previousB = nullptr;
    a[i]->GetPreviousWorldMatrixPtr(&previousA);
    b[i]->GetPreviousWorldMatrixPtr(&previousB);
    EXPECT_EQ(previousA->column(3).xyz(), previousB->column(3).xyz());
  }
  EXPECT_EQ(flat.levels[CQLXNode::kDeepestLevel - 1]->heldWorldMatrix().column(3).xyz(), (QLXVector3{2, 0, 0}));
}

}  // namespace
}  // namespace ruvi
