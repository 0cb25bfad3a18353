#include <gtest/gtest.h>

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

}  // namespace
}  // namespace ruvi
