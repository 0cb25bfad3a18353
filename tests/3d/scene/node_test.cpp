/*
 * These tests cover the scene's node tree: world matrices, child order, parent checks, lifetime,
 * culling and bounds, together with the property and proximity lists that nodes carry. Most of
 * them start from a fresh world and its root, add named groups or models with addNode and then ask
 * a node for a result that depends on its ancestors or descendants. A test view answers each
 * sphere test with a fixed verdict and notes the tests and the visible models. The last test hangs
 * 300,000 groups below one another to check that updates, traversals and release don't use stack
 * for each level.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "3d/scene/nodes/proximity_group_list.h"
#include "3d/scene/nodes/user_property_list.h"
#include "scene_fixture.h"

namespace ruvi {
namespace {

using testing_scene::addNode;
using testing_scene::makeWorld;
using testing_scene::TestView;
using testing_scene::translation;
using testing_scene::worldRoot;

QLXVector3 worldPosition(QLXNode& node) {
  const float* p = node.GetWorldPositionPtr();
  return {p[0], p[1], p[2]};
}

// It walks the first child and then the sibling links, so the list also shows whether those links
// are intact. The pointers are bare and add no reference.
std::vector<QLXNode*> children(QLXNode& node) {
  std::vector<QLXNode*> list;
  QLXNode* child = nullptr;
  for (node.GetFirstChild(&child); child; child->GetNextSibling(&child)) list.push_back(child);
  return list;
}

class Nodes : public ::testing::Test {
 protected:
  Ref<CQLXSceneGraph> graph = makeWorld();
  Ref<QLXNode> root = worldRoot(graph.get());
};

TEST_F(Nodes, WorldMatricesFollowTheirAncestorsWhenAskedFor) {
  const auto parent = addNode<CQLXGroup>(graph.get(), "Parent", root.get());
  const auto child = addNode<CQLXGroup>(graph.get(), "Child", parent.get());
  const auto grandchild = addNode<CQLXGroup>(graph.get(), "Grandchild", child.get());
  const QLXSGMatrix one = translation(0, 0, 1);
  child->SetLocalMatrix(&one);
  grandchild->SetLocalMatrix(&one);
  // Neither matrix has been worked out before this call, so asking the grandchild must bring its
  // ancestors up to date as well: 1 + 1 = 2 along z.
  EXPECT_EQ(worldPosition(*grandchild), (QLXVector3{0, 0, 2}));

  // A quarter turn about y at (5, 0, 0) takes the child's +z to the parent's +x.
  QLXSGMatrix turn;
  turn.postRotateY(kQlxPi / 2);
  turn.setTranslation(5, 0, 0);
  // Only the top of the branch changes here, after the grandchild's position has already been
  // read. The offset of 2 along z turns to +x and is added to 5, which gives 7.
  parent->SetLocalMatrix(&turn);
  const QLXVector3 moved = worldPosition(*grandchild);
  EXPECT_NEAR(moved.x, 7, 1e-5);
  EXPECT_NEAR(moved.y, 0, 1e-5);
  EXPECT_NEAR(moved.z, 0, 1e-5);
}

TEST_F(Nodes, KeepThePreviousWorldMatrixAndShowNoMotionAtFirst) {
  const auto node = addNode<CQLXGroup>(graph.get(), "Mover", root.get());
  const QLXSGMatrix start = translation(1, 2, 3);
  node->SetLocalMatrix(&start);
  const QLXSGMatrix* previous = nullptr;
  node->GetPreviousWorldMatrixPtr(&previous);
  // At first the previous matrix equals the current one, so an object that has just been placed
  // shows no jump from the origin.
  EXPECT_EQ(previous->column(3).xyz(), (QLXVector3{1, 2, 3}));
  const QLXSGMatrix next = translation(4, 5, 6);
  node->SetLocalMatrix(&next);
  node->GetPreviousWorldMatrixPtr(&previous);
  // After the second move the previous matrix still holds the first position while the world
  // position is already the new one.
  EXPECT_EQ(previous->column(3).xyz(), (QLXVector3{1, 2, 3}));
  EXPECT_EQ(worldPosition(*node), (QLXVector3{4, 5, 6}));
}

TEST_F(Nodes, SnapScaleFactorsCloseToOneBelowAParent) {
  const auto node = addNode<CQLXGroup>(graph.get(), "Scaled", root.get());
  QLXSGMatrix nearlyOne;
  // The factor is off by 0.00005, close enough to be taken as exactly 1. The snapped value must be
  // in the local matrix too, not just in the world matrix.
  nearlyOne.postScaleUnchecked(1.00005f, 1, 1);
  node->SetLocalMatrix(&nearlyOne);
  QLXSGMatrix world;
  node->GetWorldMatrix(&world);
  // The matrix's own axis, not a decomposition of it, which rounds such a factor as well.
  EXPECT_EQ(world.column(0).x, 1.0f);
  QLXSGMatrix local;
  node->GetLocalMatrix(&local);
  EXPECT_EQ(local.column(0).x, 1.0f);
  float x = 0, y = 0, z = 0;
  QLXSGMatrix twice;
  // A real scale must pass through unchanged.
  twice.postScaleUnchecked(2, 1, 1);
  node->SetLocalMatrix(&twice);
  node->GetWorldMatrix(&world);
  world.getScale(x, y, z);
  EXPECT_FLOAT_EQ(x, 2);
}

TEST_F(Nodes, KeepTheOrderOfTheirChildrenAndRelinkAroundARemovedOne) {
  const auto a = addNode<CQLXGroup>(graph.get(), "a", root.get());
  const auto b = addNode<CQLXGroup>(graph.get(), "b", root.get());
  const auto c = addNode<CQLXGroup>(graph.get(), "c", root.get());
  EXPECT_EQ(children(*root), (std::vector<QLXNode*>{a.get(), b.get(), c.get()}));
  EXPECT_EQ(b->RemoveFromParent(), qlx::kOk);
  EXPECT_EQ(children(*root), (std::vector<QLXNode*>{a.get(), c.get()}));
  QLXNode* before = nullptr;
  // The backward link is checked on its own, since the walk in children uses only the forward
  // links.
  c->GetPreviousSibling(&before);
  EXPECT_EQ(before, a.get());
  uint32_t count = 0;
  root->GetNumberOfChildren(false, &count);
  EXPECT_EQ(count, 2u);
  addNode<CQLXGroup>(graph.get(), "d", c.get());
  // With true the count takes in all descendants: a, c and the d below c. With false it was two,
  // the direct children.
  root->GetNumberOfChildren(true, &count);
  EXPECT_EQ(count, 3u);
}

TEST_F(Nodes, RefuseAParentBelowThemselvesOrOfAnotherWorld) {
  const auto parent = addNode<CQLXGroup>(graph.get(), "Parent", root.get());
  const auto child = addNode<CQLXGroup>(graph.get(), "Child", parent.get());
  // Making a node the child of its own descendant would close a loop. The call answers kOk but
  // changes nothing, so the parent is still the root.
  EXPECT_EQ(parent->SetParent(child.get()), qlx::kOk);
  QLXNode* above = nullptr;
  parent->GetParent(&above);
  EXPECT_EQ(above, root.get());

  auto loose = makeRef<CQLXGroup>();
  // A node needs a scene graph before it can have a parent, and then the parent must be of the
  // same graph; the two cases have different results.
  EXPECT_EQ(loose->SetParent(root.get()), qlx::kNotInitialised);
  auto other = makeWorld();
  loose->SetSceneGraph(other.get());
  EXPECT_EQ(loose->SetParent(root.get()), qlx::kNullPointer);
}

TEST_F(Nodes, OutliveAParentThatGoes) {
  Ref<CQLXGroup> child;
  {
    // This parent is made by hand and not through addNode, so the node palette holds no reference
    // to it and it is destroyed at the end of the block. The child must then have no parent
    // pointer left to follow.
    auto parent = makeRef<CQLXGroup>();
    parent->SetSceneGraph(graph.get());
    child = addNode<CQLXGroup>(graph.get(), "Child", parent.get());
  }
  QLXNode* parent = nullptr;
  child->GetParent(&parent);
  EXPECT_EQ(parent, nullptr);
  EXPECT_EQ(child->refCount(), 2);  // ours and the node palette's
}

TEST_F(Nodes, CullingStopsAtASphereOutsideAndTestsNoFurtherInside) {
  const auto group = addNode<CQLXGroup>(graph.get(), "Group", root.get());
  const auto first = addNode<CQLXModel>(graph.get(), "First", group.get());
  const auto second = addNode<CQLXModel>(graph.get(), "Second", group.get());
  addNode<CQLXModel>(graph.get(), "Below", first.get());

  auto outside = makeRef<TestView>(QLXSphereTest::Outside);
  QLXNode* next = nullptr;
  root->Cull(nullptr, 0, 0, outside.get(), &next);
  // One verdict of outside for the root settles the whole tree, so nothing below it is tested or
  // listed.
  EXPECT_EQ(outside->tests, 1);
  EXPECT_TRUE(outside->visible.empty());

  auto inside = makeRef<TestView>(QLXSphereTest::Inside);
  root->Cull(nullptr, 0, 0, inside.get(), &next);
  // A sphere fully inside needs no more tests below it, yet all three models are listed. First
  // comes before Second with Below in between, so a node's children come before its next sibling.
  EXPECT_EQ(inside->tests, 1);
  EXPECT_EQ(inside->visible.size(), 3u);
  EXPECT_EQ(inside->visible[0], static_cast<QLXModel*>(first.get()));
  EXPECT_EQ(inside->visible[2], static_cast<QLXModel*>(second.get()));
}

TEST_F(Nodes, GroupBoundsHoldTheirChildrenAndAnEmptyGroupHasNone) {
  const auto group = addNode<CQLXGroup>(graph.get(), "Group", root.get());
  const auto empty = addNode<CQLXGroup>(graph.get(), "Empty", root.get());
  const QLXSphere a{0, 0, 0, 1}, b{4, 0, 0, 1};
  // The group has no children, so this leaves it without bounds and the first merge starts from
  // nothing.
  group->UpdateBounds(nullptr);
  group->MergeBoundingSphere(&a);
  group->MergeBoundingSphere(&b);
  QLXSphere sphere;
  group->GetBoundingSphere(&sphere);
  // The two spheres span x from -1 to 1 and from 3 to 5. Together they reach from -1 to 5, which
  // gives centre 2 and radius 3.
  EXPECT_FLOAT_EQ(sphere.x, 2);
  EXPECT_FLOAT_EQ(sphere.radius, 3);
  // This sphere spans 2 to 3 and lies inside the first result, so the merge must not grow the
  // radius.
  const QLXSphere inner{2.5f, 0, 0, 0.5f};
  group->MergeBoundingSphere(&inner);
  group->GetBoundingSphere(&sphere);
  EXPECT_FLOAT_EQ(sphere.radius, 3);

  empty->UpdateBounds(nullptr);
  empty->GetBoundingSphere(&sphere);
  // A negative radius stands for no bounds, which differs from radius 0, a single point.
  EXPECT_LT(sphere.radius, 0);
}

TEST_F(Nodes, MakeAUserPropertyListOfOneSpaceOnDemand) {
  Ref<QLXUserPropertyList> list;
  ASSERT_EQ(root->GetUserPropertyList(&list), qlx::kOk);
  std::string text;
  list->GetText(&text);
  // The list is created by the first request and starts with one space as its text, not with an
  // empty one.
  EXPECT_EQ(text, " ");
}

TEST_F(Nodes, KeepAProximityGroupListThatListsWhatItIsGiven) {
  auto* node = dynamic_cast<CQLXNode*>(root.get());
  ASSERT_TRUE(node);
  QLXProximityGroupList* list = node->proximityGroups();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->GetCount(), 0u);
  QLXUnknown* groups[2] = {graph.get(), root.get()};
  // The count is fixed by the second argument, and indexes run from 0 to count - 1, so index 2 is
  // refused. Setting a list again replaces the old one, as the later count of 1 shows.
  ASSERT_EQ(list->SetGroups(groups, 2), qlx::kOk);
  QLXUnknown* got = nullptr;
  EXPECT_EQ(list->GetCount(), 2u);
  ASSERT_EQ(list->GetGroup(1, &got), qlx::kOk);
  EXPECT_EQ(got, root.get());
  EXPECT_EQ(list->GetGroup(2, &got), qlx::kOutOfRange);
  EXPECT_EQ(list->GetGroup(0, nullptr), qlx::kNullPointer);
  EXPECT_EQ(list->SetGroups(nullptr, 1), qlx::kNullPointer);
  ASSERT_EQ(list->SetGroups(groups, 1), qlx::kOk);
  EXPECT_EQ(list->GetCount(), 1u);
}

TEST(UserPropertyList, FindsValuesInTheTextAndSplitsItIntoPairs) {
  auto list = makeRef<CQLXUserPropertyList>();
  std::string value;
  // Before any text is set, asking for it is an error and not an empty result.
  EXPECT_EQ(list->GetText(&value), qlx::kNotInitialised);
  list->SetText("color=red;size=10;");
  EXPECT_EQ(list->GetValue("size", &value), qlx::kOk);
  EXPECT_EQ(value, "10");
  // GetValue searches the text itself and works before Parse. It does not insist that a name
  // starts where the match starts, so the end of the word color matches as well.
  EXPECT_EQ(list->GetValue("olor", &value), qlx::kOk);
  EXPECT_EQ(value, "red");
  EXPECT_EQ(list->GetValue("weight", &value), qlx::kPropertyNameNotFound);
  // The count and the access by index use the pairs that Parse makes from the current text, so
  // Parse has to come after SetText.
  list->Parse();
  uint32_t count = 0;
  list->GetCount(&count);
  EXPECT_EQ(count, 2u);
  list->GetName(1, &value);
  EXPECT_EQ(value, "size");
  list->GetValueAt(0, &value);
  EXPECT_EQ(value, "red");
  EXPECT_EQ(list->GetName(2, &value), qlx::kPropertyIndexBeyond);

  const struct {
    const char* text;
    uint32_t pairs;
    const char* firstName;
    const char* firstValue;
  } cases[] = {
      {"a = 1;", 1, "a ", " 1"},         {"a=1;b=", 1, "a", "1"}, {"a=b=c;", 1, "a", "b=c"},
      {"\r\n a=1;\n b=2;", 2, "a", "1"}, {"flag=;", 0, "", ""},
  };
  for (const auto& c : cases) {
    list->SetText(c.text);
    list->Parse();
    list->GetCount(&count);
    EXPECT_EQ(count, c.pairs) << c.text;
    if (c.pairs == 0) continue;
    list->GetName(0, &value);
    EXPECT_EQ(value, c.firstName) << c.text;
    list->GetValueAt(0, &value);
    EXPECT_EQ(value, c.firstValue) << c.text;
  }
  list->SetText("flag=;");
  // A name that is present without a value gives a different error from a name that is not there
  // at all.
  EXPECT_EQ(list->GetValue("flag", &value), qlx::kPropertyValueMissing);
}

}  // namespace
}  // namespace ruvi

namespace ruvi {
namespace {

TEST(DeepTrees, UpdateAndGoWithoutDeepRecursion) {
  auto graph = testing_scene::makeWorld();
  Ref<QLXNode> top = testing_scene::worldRoot(graph.get());
  std::vector<Ref<CQLXGroup>> chain;
  QLXNode* parent = top.get();
  const QLXSGMatrix step = testing_scene::translation(0, 0, 1);
  // Deep enough that a recursion per level would run out of stack.
  constexpr int kDepth = 300'000;
  for (int i = 0; i < kDepth; ++i) {
    auto node = makeRef<CQLXGroup>();
    node->SetSceneGraph(graph.get());
    // The links are set by hand in both directions: each node gets its parent, and the parent gets
    // the node as its first child. Reading a world matrix depends on the way up and the traversals
    // on the way down, so both are needed.
    node->SetParentLink(parent);
    if (i == 0) {
      top->SetFirstChild(node.get());
    } else {
      chain.back()->SetFirstChild(node.get());
    }
    node->SetLocalMatrix(&step);
    // The bare pointer is taken before the reference is moved into the vector, which leaves node
    // empty.
    parent = node.get();
    chain.push_back(std::move(node));
  }
  const float* deepest = chain.back()->GetWorldPositionPtr();
  // Each level adds exactly 1. Whole numbers up to 16,777,216 fit a float exactly, so 300,000 can
  // be compared without a tolerance.
  EXPECT_EQ(deepest[2], float(kDepth));
  // Traversals go all the way down: culling tests every node's sphere, and marking reaches the deepest.
  top->UpdateBounds(nullptr);
  // The verdict partly forces a test at each level, so the count is one for every group plus one
  // for the root.
  auto view = makeRef<testing_scene::TestView>(QLXSphereTest::Partly);
  QLXNode* next = nullptr;
  EXPECT_EQ(top->Cull(nullptr, 0, 0, view.get(), &next), qlx::kOk);
  EXPECT_EQ(view->tests, kDepth + 1);
  graph->AdvanceMark();
  EXPECT_EQ(top->Mark(), qlx::kOk);
  bool marked = false;
  EXPECT_EQ(chain.back()->Marked(&marked), qlx::kOk);
  EXPECT_TRUE(marked);
  // Release is part of the test as well: the references go while the graph and the root still
  // exist, and the root's link to the chain is cleared after them.
  chain.clear();
  top->SetFirstChild(nullptr);
}

}  // namespace
}  // namespace ruvi
