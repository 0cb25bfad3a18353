/*
 * Tests the objects that a scene is built on: the core services, the performance timer and the
 * chain of engine factories. The services refuse to hand out members until Initialize has
 * succeeded, and afterwards give out counted references or a weak interface that does not keep
 * them alive. Clocks are passed in as functions, so a test moves time by changing a variable.
 * Factories are registered through scoped objects and stay in effect until their scope ends.
 */
#include <gtest/gtest.h>

#include "3d/scene/core/engine_factory.h"
#include "3d/scene/core/performance_timer.h"
#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/modifiers/modifier.h"
#include "3d/scene/schedule/scheduler.h"

namespace ruvi {
namespace {

TEST(CoreServices, HandOutTheirMembersOnlyOnceInitialised) {
  uint32_t now = 1000;
  auto services = makeRef<CQLXCoreServices>([&] { return now; });
  Ref<QLXScheduler> scheduler;
  EXPECT_EQ(services->GetScheduler(&scheduler), qlx::kNotInitialised);
  uint32_t option = 0;
  EXPECT_EQ(services->GetOptionValue(&option), qlx::kNotInitialised);

  EXPECT_EQ(services->Initialize(), qlx::kOk);
  ASSERT_EQ(services->GetScheduler(&scheduler), qlx::kOk);
  const int32_t held = scheduler->refCount();
  Ref<QLXScheduler> again;
  services->GetScheduler(&again);
  // The caller receives a reference of its own to the same scheduler, hence exactly one more than
  // before.
  EXPECT_EQ(scheduler->refCount(), held + 1);
  Ref<QLXSceneGraph> graph;
  ASSERT_EQ(services->GetSceneGraph(&graph), qlx::kOk);
  Ref<QLXPalette> nodes;
  EXPECT_EQ(graph->GetPalette(QLXPaletteType::Nodes, &nodes), qlx::kOk);
  Ref<QLXPalette> wrong;
  // The type of the reference passed in selects the interface, and a scheduler is no palette.
  EXPECT_EQ(services->GetScheduler(&wrong), qlx::kNotSupported);
  EXPECT_EQ(services->GetScheduler(static_cast<Ref<QLXUnknown>*>(nullptr)), qlx::kNullPointer);
  EXPECT_EQ(services->GetOptionValue(&option), qlx::kOk);
  EXPECT_EQ(option, 1u);
  EXPECT_EQ(services->GetMilliseconds(), 1000u);
  now = 1500;
  EXPECT_EQ(services->GetMilliseconds(), 1500u);
}

TEST(CoreServices, WeakInterfaceForwardsUntilTheServicesGo) {
  Ref<QLXCoreServices> weak;
  {
    auto services = makeRef<CQLXCoreServices>([] { return 7u; });
    services->Initialize();
    ASSERT_EQ(services->GetWeakInterface(&weak), qlx::kOk);
    EXPECT_EQ(weak->Initialize(), qlx::kFailed);
    EXPECT_EQ(weak->GetMilliseconds(), 7u);
    Ref<QLXSceneGraph> graph;
    EXPECT_EQ(weak->GetSceneGraph(&graph), qlx::kOk);
    // The world's members hold the weak interface only, so the services go with their last outside holder.
  }
  Ref<QLXSceneGraph> graph;
  // The weak object itself is still valid here; with the services gone it answers as if they had
  // not been initialised.
  EXPECT_EQ(weak->GetSceneGraph(&graph), qlx::kNotInitialised);
}

// A factory whose data block queue cannot be made.
class FailingFactory : public QLXEngineFactory {
 public:
  QLXRESULT MakeDataBlockQueue(Ref<QLXUnknown>*) override { return qlx::kOutOfMemory; }
};

TEST(CoreServices, AnswerAFailedInitialisationAndRefuseTheirMembersAfterIt) {
  FailingFactory failing;
  auto services = makeRef<CQLXCoreServices>();
  {
    // The block limits the failing factory to Initialize, so the refusals below come from the
    // state the services were left in.
    const QLXScopedEngineFactory added(&failing);
    EXPECT_EQ(services->Initialize(), qlx::kOutOfMemory);
  }
  Ref<QLXSceneGraph> graph;
  // The data block queue was what failed, yet the scene graph is refused as well: a partly built
  // set of members is not handed out.
  EXPECT_EQ(services->GetSceneGraph(&graph), qlx::kNotInitialised);
  Ref<QLXCoreServices> weak;
  EXPECT_EQ(services->GetWeakInterface(&weak), qlx::kNotInitialised);
}

}  // namespace
}  // namespace ruvi

namespace ruvi {
namespace {

TEST(PerformanceTimer, MeasuresOnTheClockItIsGiven) {
  uint32_t now = 100;
  auto timer = makeRef<CQLXPerformanceTimer>([&] { return now; });
  uint32_t elapsed = 9;
  // Stopping a timer that was not started is accepted and leaves its elapsed time at 0.
  EXPECT_EQ(timer->StopTimer(3), qlx::kOk);
  timer->GetElapsed(3, &elapsed);
  EXPECT_EQ(elapsed, 0u);
  timer->StartTimer(3);
  now = 130;
  timer->GetElapsed(3, &elapsed);
  EXPECT_EQ(elapsed, 30u);
  now = 150;
  timer->StopTimer(3);
  now = 400;
  timer->GetElapsed(3, &elapsed);
  // Stopped at 150 after starting at 100, the timer stays at 50 although the clock has moved on to
  // 400. While running, it read 130 - 100 = 30.
  EXPECT_EQ(elapsed, 50u);
  EXPECT_EQ(timer->StartTimer(128), qlx::kOutOfRange);
}

}  // namespace
}  // namespace ruvi

namespace ruvi {
namespace {

class Marked final : public CQLXMarker {};

// Makes a default material, or only says no, as a layer that knows of materials or one that does not.
class MaterialLayer final : public QLXEngineFactory {
 public:
  explicit MaterialLayer(bool makes) : makes_(makes) {}
  // Declining means answering success with the output left empty, not returning an error. The
  // count shows whether the chain reached this factory.
  QLXRESULT MakeDefaultMaterial(QLXSceneGraph*, Ref<QLXMarker>* out) override {
    ++asked;
    if (makes_) *out = made = makeRef<Marked>();
    return qlx::kOk;
  }
  Ref<QLXMarker> made;
  int asked = 0;

 private:
  bool makes_;
};

TEST(EngineFactories, AskTheNewestFirstAndPassOnWhatTheyDecline) {
  MaterialLayer older(true), newer(true), silent(false);
  // Registered from left to right, so the silent factory is the newest. It is asked first and
  // declines, newer then makes the material, and older is not reached.
  const QLXScopedEngineFactory first(&older), second(&newer), third(&silent);
  Ref<QLXMarker> material;
  EXPECT_EQ(qlxEngineFactory().MakeDefaultMaterial(nullptr, &material), qlx::kOk);
  EXPECT_EQ(material.get(), newer.made.get());
  EXPECT_EQ(silent.asked, 1);
  EXPECT_EQ(older.asked, 0);
  // What no layer makes, the scene makes itself where it can.
  Ref<QLXMarker> model;
  auto graph = makeRef<CQLXSceneGraph>();
  EXPECT_EQ(qlxEngineFactory().MakeDefaultModel(graph.get(), &model), qlx::kOk);
  EXPECT_TRUE(qlxQuery<QLXModifier>(model));
}

}  // namespace
}  // namespace ruvi
