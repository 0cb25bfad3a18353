/*
 * Casts rays into a small world of square models and checks which ones Pick returns, in what order
 * and how far away, then checks the simple list class on its own. Each picking test starts with a
 * fresh graph, root and square resource, places its models along a ray, and mostly reads the hits
 * through one helper that turns the pick list into model pointers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "3d/mesh/pick/pick_object.h"
#include "3d/scene/nodes/simple_list.h"
#include "model_fixture.h"

namespace ruvi {
namespace {

using namespace testing_scene;

class Picking : public ::testing::Test {
 protected:
  // The pointers returned own nothing, and the pick list is released on return, so the models must
  // be held elsewhere. A maximum of 0 sets no limit.
  std::vector<QLXModel*> pick(QLXNode& node, const QLXRay& ray, float maximum = 0, QLXSimpleList* models = nullptr) {
    Ref<QLXSimpleList> picks;
    EXPECT_EQ(node.Pick(models, &picks, ray, maximum), qlx::kOk);
    std::vector<QLXModel*> hit;
    uint32_t count = 0;
    // With no models to test, Pick succeeds and leaves its out list alone, so picks can still be
    // null; count then stays 0.
    if (picks) picks->GetCount(&count);
    for (uint32_t i = 0; i < count; ++i) hit.push_back(picks->GetAs<QLXPickObject>(i)->GetModel());
    return hit;
  }

  // Members initialise in this order, and the two below need the graph.
  Ref<CQLXSceneGraph> graph = makeWorld();
  Ref<QLXNode> root = worldRoot(graph.get());
  uint32_t square = addResource(graph.get(), "Square", squares(1));
};

TEST_F(Picking, ListsTheModelsHitNearestFirstWhateverTheirOrder) {
  const auto far = addModel(graph.get(), "Far", root.get(), square, {0, 0, -10});
  const auto near = addModel(graph.get(), "Near", root.get(), square, {0, 0, -5});
  addModel(graph.get(), "Aside", root.get(), square, {5, 0, -5});
  const QLXRay down{{0.5f, 0.5f, 10}, {0, 0, -2}};
  EXPECT_EQ(pick(*root, down), (std::vector<QLXModel*>{near.get(), far.get()}));

  Ref<QLXSimpleList> picks;
  root->Pick(nullptr, &picks, down, 0);
  const auto first = picks->GetAs<QLXPickObject>(0);
  // Distance is in world units, not multiples of the ray's direction: from z 10 to z -5 is 15,
  // though the direction has length 2.
  EXPECT_NEAR(first->GetDistance(), 15, 1e-4);
  QLXVector3 at;
  first->GetPosition(&at);
  EXPECT_NEAR(at.z, -5, 1e-5);
}

TEST_F(Picking, SkipsModelsBehindBeyondTheLimitOrWithoutAResource) {
  const auto behind = addModel(graph.get(), "Behind", root.get(), square, {0, 0, 20});
  const auto ahead = addModel(graph.get(), "Ahead", root.get(), square, {0, 0, -2});
  const QLXRay down{{0, 0.5f, 10}, {0, 0, -1}};
  EXPECT_EQ(pick(*root, down), (std::vector<QLXModel*>{ahead.get()}));
  // The ahead square's sphere begins 12 - sqrt(2) away.
  EXPECT_TRUE(pick(*root, down, 10).empty());
  // The limit is held against where the sphere begins, about 10.6, so 11 lets the model through
  // although its square lies 12 away.
  EXPECT_EQ(pick(*root, down, 11).size(), 1u);
  // From inside a sphere the model is still tested.
  EXPECT_EQ(pick(*root, {{0.5f, 0.5f, 20.5f}, {0, 0, -1}}).front(), static_cast<QLXModel*>(behind.get()));
  ahead->SetResourceId(kNoResource);
  EXPECT_TRUE(pick(*root, down).empty());
}

TEST_F(Picking, TestsOnlyTheModelsOfAGivenList) {
  const auto group = addNode<CQLXGroup>(graph.get(), "Group", root.get());
  addModel(graph.get(), "Inside", group.get(), square, {0, 0, -1});
  const auto outside = addModel(graph.get(), "Outside", root.get(), square, {0, 0, -3});
  auto list = makeRef<CQLXSimpleList>();
  list->Initialize(1);
  uint32_t index = 0;
  list->Add(static_cast<QLXNode*>(outside.get()), &index);
  // The list replaces the group's own models: Inside is nearer on the ray but is not tested, and
  // Outside is hit without being under the group.
  EXPECT_EQ(pick(*group, {{0, 0, 5}, {0, 0, -1}}, 0, list.get()), (std::vector<QLXModel*>{outside.get()}));

  const auto empty = addNode<CQLXGroup>(graph.get(), "Empty", root.get());
  Ref<QLXSimpleList> untouched(list.get());
  EXPECT_EQ(empty->Pick(nullptr, &untouched, {{0, 0, 5}, {0, 0, -1}}, 0), qlx::kOk);
  EXPECT_EQ(untouched.get(), list.get());
}

TEST_F(Picking, SeesWhereAModelIsNowNotWhereItWasLastDrawn) {
  const auto model = addModel(graph.get(), "Mover", root.get(), square, {0, 0, -5});
  root->UpdateBounds(nullptr);
  const QLXSGMatrix moved = translation(20, 0, -5);
  model->SetLocalMatrix(&moved);
  // No bounds update follows the move, so the pick itself must take the new matrix into account.
  EXPECT_EQ(pick(*root, {{20, 0.5f, 5}, {0, 0, -1}}), (std::vector<QLXModel*>{model.get()}));
}

TEST(SimpleList, GrowsByHalfAndClosesGapsOnDelete) {
  class Item : public QLXUnknown {};
  auto list = makeRef<CQLXSimpleList>();
  list->Initialize(2);
  const auto a = makeRef<Item>(), b = makeRef<Item>(), c = makeRef<Item>();
  uint32_t index = 0;
  // The braces hold extra references to the items, gone once the loop ends, so the counts below
  // see only the named ones and the lists'.
  for (const auto& item : {a, b, c}) EXPECT_EQ(list->Add(item.get(), &index), qlx::kOk);
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(list->capacity(), 4u);
  EXPECT_EQ(list->Delete(0), qlx::kOk);
  EXPECT_EQ(a->refCount(), 1);
  Ref<QLXUnknown> first;
  list->Get(0, &first);
  EXPECT_EQ(first.get(), b.get());
  uint32_t count = 0;
  list->GetCount(&count);
  EXPECT_EQ(count, 2u);
  auto copy = makeRef<CQLXSimpleList>();
  copy->Initialize(1);
  EXPECT_EQ(list->Copy(copy.get()), qlx::kOk);
  copy->GetCount(&count);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(c->refCount(), 3);  // ours, the list's and the copy's
}

}  // namespace
}  // namespace ruvi
