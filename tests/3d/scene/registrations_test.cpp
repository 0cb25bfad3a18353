// What a node owes the world it lives in: the scheduler registrations made for it go with it, the scripting layer
// lets go of its wrapper when it leaves, and each collision step gets its models in a list of its own.
#include <gtest/gtest.h>

#include <vector>

#include "3d/scene/core/engine_factory.h"
#include "3d/scene/nodes/model_group.h"
#include "3d/scene/schedule/scheduler.h"
#include "3d/scene/schedule/task.h"
#include "3d/scene/schedule/time_manager.h"
#include "scene_fixture.h"

namespace ruvi {
namespace {

using namespace testing_scene;

// The model group and the wrapper detaching of the layers above, as the scene sees them.
class ModelGroupStandIn final : public QLXModelGroup {
 public:
  QLXRESULT SetModels(std::vector<Ref<QLXModel>> models) override {
    held = std::move(models);
    return qlx::kOk;
  }
  QLXRESULT Prepare() override { return held.empty() ? qlx::kNothingToStep : qlx::kOk; }
  QLXRESULT Step(const QLXModelGroupStep&) override { return qlx::kOk; }
  std::vector<Ref<QLXModel>> held;
};

class UpperLayers final : public QLXEngineFactory {
 public:
  QLXRESULT MakeModelGroup(Ref<QLXModelGroup>* out) override {
    *out = makeRef<ModelGroupStandIn>();
    return qlx::kOk;
  }
  void DetachWrapper(QLXNode* node) override {
    detached.push_back(node);
    node->SetUserData(nullptr);
  }
  std::vector<QLXNode*> detached;
};

class NodeDuties : public ::testing::Test {
 protected:
  NodeDuties() {
    services->Initialize();
    services->GetSceneGraph(&graph);
    services->GetScheduler(&scheduler);
    scheduler->GetTimeManager(&timers);
    root = worldRoot(graph.get());
  }

  uint32_t everyStep(CountingTask& task) {
    uint32_t id = 0;
    EXPECT_EQ(timers->RegisterTimer(1, timerflags::kRelativeSteps, 0, 1, periodunit::kSteps, &task, nullptr, 0, &id),
              qlx::kOk);
    return id;
  }
  void step() {
    bool fired = false;
    scheduler->Service(&fired);
  }

  UpperLayers layers;
  QLXScopedEngineFactory added{&layers};
  uint32_t now = 0;
  Ref<CQLXCoreServices> services = makeRef<CQLXCoreServices>([this] { return now; });
  Ref<QLXSceneGraph> graph;
  Ref<QLXScheduler> scheduler;
  Ref<QLXTimeManager> timers;
  Ref<QLXNode> root;
};

TEST_F(NodeDuties, TakeTheirRegistrationsAwayByKeyOrAllAtOnce) {
  auto node = addNode<CQLXGroup>(graph.get(), "Timed", root.get());
  auto first = makeRef<CountingTask>(), second = makeRef<CountingTask>();
  node->AddRegistration(everyStep(*first), 1);
  node->AddRegistration(everyStep(*second), 2);
  step();
  EXPECT_EQ(node->RemoveRegistrations(1), qlx::kOk);
  step();
  EXPECT_EQ(first->runs, 1);
  EXPECT_EQ(second->runs, 2);
  // Leaving the world takes the rest with it.
  node->SetSceneGraph(nullptr);
  step();
  EXPECT_EQ(second->runs, 2);
}

TEST_F(NodeDuties, LetTheScriptingLayerDropItsWrapperWhenTheyLeave) {
  auto node = addNode<CQLXGroup>(graph.get(), "Wrapped", root.get());
  int wrapper = 0;
  node->SetUserData(&wrapper);
  node->SetSceneGraph(nullptr);
  ASSERT_EQ(layers.detached.size(), 1u);
  EXPECT_EQ(layers.detached[0], static_cast<QLXNode*>(node.get()));
  EXPECT_EQ(node->GetUserData(), nullptr);
}

TEST_F(NodeDuties, HandEachStepTheCollidableModelsInAListOfItsOwn) {
  auto collider = addNode<CQLXModel>(graph.get(), "Collider", root.get());
  addNode<CQLXModel>(graph.get(), "Ghost", root.get());
  struct Companion final : QLXCollisionCompanion {
    QLXRESULT IsFixed(bool* out) override { return *out = false, qlx::kOk; }
  };
  collider->SetCollisionCompanion(makeRef<Companion>().get());
  QLXModelGroup* group = nullptr;
  ASSERT_EQ(root->GetModelGroup(&group), qlx::kOk);
  auto* standIn = dynamic_cast<ModelGroupStandIn*>(group);
  ASSERT_NE(standIn, nullptr);
  ASSERT_EQ(standIn->held.size(), 1u);
  EXPECT_EQ(standIn->held[0].get(), static_cast<QLXModel*>(collider.get()));
  // The list holds its models: one taken out of the world meanwhile stays alive for the step.
  const QLXModel* held = standIn->held[0].get();
  collider->RemoveFromParent();
  Ref<QLXPalette> nodes;
  graph->GetPalette(QLXPaletteType::Nodes, &nodes);
  nodes->DeleteByName("Collider");
  collider.reset();
  EXPECT_EQ(standIn->held[0].get(), held);
  EXPECT_EQ(standIn->held[0]->refCount(), 1);
}

}  // namespace
}  // namespace ruvi
