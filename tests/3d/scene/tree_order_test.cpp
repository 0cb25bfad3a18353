#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "3d/scene/nodes/tree_order.h"
#include "3d/scene/views/view.h"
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

// One order's walk after another order has laid the same nodes out anew, with no link changed between: the first
// must find the nodes where they lie now.
TEST_F(TreeOrder, WalksWhereAnotherOrderLaidTheStatesOut) {
  constexpr int kCount = 8;
  std::vector<Ref<CQLXGroup>> nodes;
  for (int i = 0; i < kCount; ++i)
    nodes.push_back(addNode<CQLXGroup>(graph.get(), "n" + std::to_string(i), root.get()));
  std::ranges::sort(nodes, {}, [](const Ref<CQLXGroup>& node) { return node->stateSlot(); });
  for (int i = kCount - 1; i > 0; --i) nodes[i - 1]->SetParent(nodes[i].get());
  const QLXSGMatrix step = translation(1, 0, 0);
  for (const auto& node : nodes) node->SetLocalMatrix(&step);
  QLXTreeOrder whole;
  const auto middle = nodes[kCount / 2];
  order.updateWorldMatrices(middle.get());
  const uint32_t before = middle->stateSlot();
  whole.updateWorldMatrices(root.get());
  ASSERT_NE(middle->stateSlot(), before);
  const QLXSGMatrix moved = translation(10, 0, 0);
  middle->SetLocalMatrix(&moved);
  order.updateWorldMatrices(middle.get());
  // The top of the chain is one step from the root; each node below it one step more, the middle ten.
  EXPECT_EQ(nodes[0]->heldWorldMatrix().column(3).x, float(kCount - 1 + 10));
  EXPECT_EQ(middle->heldWorldMatrix().column(3).x, float(kCount - kCount / 2 - 1 + 10));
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

// The bounding walk of a frame goes down to the deepest node below the scene root, but not past the root's subtree;
// bringing the world matrices up to date over the flat order first must leave a world as the bounding walk alone
// leaves it, so that a node out of its reach keeps its previous world matrix until it is asked.
TEST(TreeOrderDepth, ReachesAsFarAsTheBoundingWalk) {
  constexpr uint32_t kDepth = 6000;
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
    std::vector<QLXNode*> watched() { return {after.get(), levels[kDepth / 2].get(), levels.back().get()}; }
  };
  World flat(kDepth), walked(kDepth);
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
  // The frame has brought every node below the top up to date, down to the deepest, and none beside it.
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
  EXPECT_EQ(flat.levels.back()->heldWorldMatrix().column(3).xyz(), (QLXVector3{2, 0, 0}));
}

// Random trees in two worlds, changed by moves, reparents, detachments and deletions, asked for matrices in random
// order and brought up to date by frames over random roots, against a plain model of the versioned world matrix: every
// node's world and previous world matrices must come out bit for bit as the model's, whatever the store moves.
class StoreAgainstModel {
 public:
  explicit StoreAgainstModel(uint32_t seed) : random_(seed) {
    for (int w = 0; w < 2; ++w) worlds_[w] = makeWorld();
  }

  // `raiseAt` lists the steps before which the count of changes is brought close to where it would wrap round.
  void run(int steps, std::vector<int> raiseAt = {}) {
    for (int top = 0; top < 6; ++top) add(top % 2, -1);
    for (int step = 0; step < steps; ++step) {
      SCOPED_TRACE(step);
      if (std::ranges::find(raiseAt, step) != raiseAt.end()) CQLXNode::raiseChangeCountForTesting(0xffffffffu - 100);
      act(step / 50 % 2 == 1);
      compareAll();
      if (::testing::Test::HasFailure()) return;
    }
  }

  uint64_t arrangementsSeen() const { return arrangements_; }

 private:
  // The model: the world matrix made again only when asked and only for a newer change, itself or above.
  struct Mirror {
    Ref<QLXNode> node;
    CQLXNode* own = nullptr;
    int world = 0;
    int parent = -1;
    QLXSGMatrix local = QLXSGMatrix::identityMatrix();
    QLXSGMatrix current = QLXSGMatrix::identityMatrix();
    QLXSGMatrix previous = QLXSGMatrix::identityMatrix();
    uint32_t validated = 0, change = 0, version = 0;
    bool firstPending = true;
    bool alive = true;
  };

  void invalidate(int i) {
    nodes_[i].change = ++counter_;
    nodes_[i].previous = nodes_[i].current;
  }

  uint32_t update(int i) {
    Mirror& m = nodes_[i];
    if (m.validated == counter_) return m.version;
    if (m.parent >= 0) m.change = std::max(m.change, update(m.parent));
    if (m.version < m.change) {
      m.version = m.change;
      m.previous = m.current;
      if (m.parent >= 0) {
        m.current.setProduct(nodes_[m.parent].current, m.local);
      } else {
        m.current = m.local;
      }
      if (m.firstPending) m.previous = m.current;
      m.firstPending = false;
    }
    m.validated = counter_;
    return m.version;
  }

  bool below(int node, int above) const {
    for (int at = node; at >= 0; at = nodes_[at].parent) {
      if (at == above) return true;
    }
    return false;
  }

  int pick() {
    std::vector<int> alive;
    for (int i = 0; i < int(nodes_.size()); ++i) {
      if (nodes_[i].alive) alive.push_back(i);
    }
    return alive[std::uniform_int_distribution<size_t>(0, alive.size() - 1)(random_)];
  }

  float uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random_); }

  // Axes whose lengths are exactly 1 or far from it, so that no cleaning of the local matrix comes in.
  QLXSGMatrix randomMatrix() {
    QLXSGMatrix m = QLXSGMatrix::identityMatrix();
    if (random_() % 3) {
      for (int axis = 0; axis < 3; ++axis) {
        QLXSGVector& column = m.column(axis);
        do {
          column = {uniform(-2, 2), uniform(-2, 2), uniform(-2, 2), 0};
        } while (std::abs(column.dot(column) - 1) < 0.01f);
      }
    }
    m.setTranslation(uniform(-10, 10), uniform(-10, 10), uniform(-10, 10));
    return m;
  }

  void add(int world, int parent) {
    Ref<QLXNode> node;
    switch (random_() % 4) {
      case 0: node = makeRef<CQLXLight>(); break;
      case 1: node = makeRef<CQLXView>(); break;
      default: node = makeRef<CQLXGroup>(); break;
    }
    node->SetSceneGraph(worlds_[world].get());
    Mirror m;
    m.own = dynamic_cast<CQLXNode*>(node.get());
    m.world = world;
    m.node = std::move(node);
    nodes_.push_back(std::move(m));
    const int i = int(nodes_.size()) - 1;
    if (parent >= 0) {
      ASSERT_EQ(nodes_[i].node->SetParent(nodes_[parent].node.get()), qlx::kOk);
      nodes_[i].parent = parent;
      invalidate(i);
    }
  }

  void act(bool still) {
    const int i = pick();
    Mirror& m = nodes_[i];
    uint32_t op = random_() % 12;
    // Stretches without link changes, in which the orders keep their lists and only the slots may move.
    if (still && (op <= 1 || (op >= 5 && op <= 7))) op = op % 2 ? 2 : 10;
    switch (op) {
      case 0:
      case 1: add(m.world, i); break;
      case 2:
      case 3: {
        m.local = randomMatrix();
        ASSERT_EQ(m.node->SetLocalMatrix(&m.local), qlx::kOk);
        invalidate(i);
        break;
      }
      case 4: {
        const float at[3] = {uniform(-5, 5), uniform(-5, 5), uniform(-5, 5)};
        ASSERT_EQ(m.node->SetLocalPosition(at), qlx::kOk);
        m.local.setTranslation(at[0], at[1], at[2]);
        invalidate(i);
        break;
      }
      case 5: {
        // A parent in the other world is refused, one below the node is ignored; neither changes anything.
        const int p = random_() % 8 ? pick() : -1;
        QLXNode* parent = p >= 0 ? nodes_[p].node.get() : nullptr;
        if (p >= 0 && nodes_[p].world != m.world) {
          EXPECT_EQ(m.node->SetParent(parent), qlx::kNullPointer);
          break;
        }
        EXPECT_EQ(m.node->SetParent(parent), qlx::kOk);
        if (p >= 0 && below(p, i)) break;
        m.parent = p;
        invalidate(i);
        break;
      }
      case 6:
        m.node->RemoveFromParent();
        m.parent = -1;
        break;
      case 7: {
        // Let go of: its children stay, held here, without a parent; its slot goes to the next node made.
        m.node->RemoveFromParent();
        m.node.reset();
        m.alive = false;
        for (Mirror& child : nodes_) {
          if (child.parent == i) child.parent = -1;
        }
        if (std::none_of(nodes_.begin(), nodes_.end(), [](const Mirror& n) { return n.alive; })) add(0, -1);
        break;
      }
      case 8: {
        QLXSGMatrix world;
        ASSERT_EQ(m.node->GetWorldMatrix(&world), qlx::kOk);
        update(i);
        EXPECT_EQ(std::memcmp(&world, &m.current, sizeof world), 0);
        break;
      }
      case 9: {
        const QLXSGMatrix* previous = nullptr;
        ASSERT_EQ(m.node->GetPreviousWorldMatrixPtr(&previous), qlx::kOk);
        update(i);
        EXPECT_EQ(std::memcmp(previous, &m.previous, sizeof m.previous), 0);
        break;
      }
      default: {
        // A frame over the subtree of a node through one of a few orders, each of which mostly keeps its root, so that
        // one order's walk follows another's arrangement of the slots.
        const size_t k = random_() % orders_.size();
        int& root = orderRoots_[k];
        if (root < 0 || !nodes_[root].alive || random_() % 4 == 0) root = i;
        const uint64_t before = QLXNodeStore::shared().arrangements();
        orders_[k].updateWorldMatrices(nodes_[root].node.get());
        arrangements_ += QLXNodeStore::shared().arrangements() - before;
        for (int n = 0; n < int(nodes_.size()); ++n) {
          if (nodes_[n].alive && below(n, root)) update(n);
        }
        break;
      }
    }
  }

  void compareAll() {
    QLXNodeStore& store = QLXNodeStore::shared();
    for (const Mirror& m : nodes_) {
      if (!m.alive) continue;
      SCOPED_TRACE(&m - nodes_.data());
      const QLXSGMatrix& world = m.own->heldWorldMatrix();
      const QLXSGMatrix& previous = store.previousWorld(m.own->stateSlot());
      EXPECT_EQ(std::memcmp(&world, &m.current, sizeof world), 0);
      EXPECT_EQ(std::memcmp(&previous, &m.previous, sizeof previous), 0);
    }
  }

  std::mt19937 random_;
  std::array<Ref<CQLXSceneGraph>, 2> worlds_;
  std::vector<Mirror> nodes_;
  std::array<QLXTreeOrder, 3> orders_;
  std::array<int, 3> orderRoots_{-1, -1, -1};
  uint32_t counter_ = 0;
  uint64_t arrangements_ = 0;
};

TEST(NodeStore, MatchesAPlainModelOfWorldMatricesOverRandomTrees) {
  uint64_t arrangements = 0;
  for (const uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    SCOPED_TRACE(seed);
    StoreAgainstModel run(seed);
    run.run(1500);
    arrangements += run.arrangementsSeen();
    if (::testing::Test::HasFailure()) return;
  }
  // The frames moved slots, so the comparison held across arrangements.
  EXPECT_GT(arrangements, 0u);
}

// The same against the model, the changes of each run coming, twice, to within a hundred of where their count would
// wrap round; the model's own count stays far from it.
TEST(NodeStore, MatchesThePlainModelWhereTheCountOfChangesWouldWrapRound) {
  for (const uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    const uint64_t before = CQLXNode::changeRenumberings();
    StoreAgainstModel run(seed);
    run.run(1500, {400, 1000});
    if (::testing::Test::HasFailure()) return;
    EXPECT_EQ(CQLXNode::changeRenumberings(), before + 2);
  }
}

}  // namespace
}  // namespace ruvi
