// The collision step of a world: models with collision parameters are swept from where they were to where they
// want to be, each contact becomes a pair that backs the movers off, the world's handlers hear of it, and the
// models end where the pairs left them.
#include <gtest/gtest.h>

#include "3d/geometry/collision/model_group.h"
#include "3d/geometry/factory/geometry_factory.h"
#include "3d/scene/core/services.h"
#include "3d/scene/model_fixture.h"
#include "3d/scene/schedule/collision_manager.h"
#include "3d/scene/schedule/scheduler.h"
#include "3d/scene/schedule/task.h"

namespace ruvi {
namespace {

using namespace testing_scene;

class CollisionLog final : public QLXTask {
 public:
  QLXRESULT Execute(QLXTaskData* data, QLXUnknown*, uint64_t, QLXScheduler* scheduler) override {
    auto* pair = dynamic_cast<CQLXModelPair*>(static_cast<CollisionRecord*>(data)->collision);
    uint32_t now = 0;
    scheduler->GetSimulationTime(&now);
    times.push_back(now);
    pairs.push_back(pair);
    return qlx::kOk;
  }
  std::vector<uint32_t> times;
  std::vector<Ref<CQLXModelPair>> pairs;
};

// A world of squares of side 2 (spheres of radius sqrt(2), 2.83 across two of them) on a clock the test steps.
struct CollisionWorld {
  QLXScopedEngineFactory geometry{&qlxGeometryFactory()};
  uint32_t now = 0;
  Ref<CQLXCoreServices> services = makeRef<CQLXCoreServices>([this] { return now; });
  Ref<QLXSceneGraph> graph;
  Ref<QLXScheduler> scheduler;
  CQLXCollisionManager* manager = nullptr;
  uint32_t resource = 0;
  uint32_t time = 0;

  CollisionWorld() {
    EXPECT_EQ(services->Initialize(), qlx::kOk);
    services->GetSceneGraph(&graph);
    services->GetScheduler(&scheduler);
    Ref<QLXCollisionManager> collisions;
    scheduler->GetCollisionManager(&collisions);
    manager = dynamic_cast<CQLXCollisionManager*>(collisions.get());
    resource = addResource(graph.get(), "Square", squares(1));
    scheduler->SetRunning(true, false);
  }
  struct Body {
    Ref<CQLXModel> model;
    Ref<CQLXPhysicsModifierParam> params;
  };
  Body add(const std::string& name, float x, uint32_t mode = collision::kSphere) {
    Body body{addModel(graph.get(), name, worldRoot(graph.get()).get(), resource, {x, 0, 0}),
              makeRef<CQLXPhysicsModifierParam>()};
    body.params->SetSceneGraph(graph.get());
    EXPECT_EQ(body.params->AttachModel(body.model.get()), qlx::kOk);
    body.params->SetMode(mode);
    return body;
  }
  static void moveTo(Body& body, float x) {
    const QLXSGMatrix at = translation(x, 0, 0);
    body.model->SetLocalMatrix(&at);
  }
  static float xOf(const Body& body) {
    QLXSGMatrix world;
    body.model->GetWorldMatrix(&world);
    return world.column(3).x;
  }
  QLXRESULT step(uint32_t milliseconds = 100) {
    time += milliseconds;
    return manager->SystemStep(time);
  }
};

TEST(Collision, SpheresThatMeetBackTheMoverOffAndTellTheHandlers) {
  CollisionWorld world;
  auto a = world.add("A", 0), b = world.add("B", 10);
  auto log = makeRef<CollisionLog>();
  ASSERT_EQ(world.manager->RegisterCollisionHandler(0, log.get(), nullptr, 0, nullptr), qlx::kOk);
  // The first step only measures the spheres: no pair yet.
  ASSERT_EQ(world.step(), qlx::kOk);
  EXPECT_TRUE(a.params->GetSphereValid());
  EXPECT_TRUE(log->pairs.empty());

  CollisionWorld::moveTo(a, 9.5f);
  ASSERT_EQ(world.step(), qlx::kOk);
  ASSERT_EQ(log->pairs.size(), 1u);
  // 9.5 units: ceil(9.5^2 / 2.83^2) = 12 sub-steps. The tenth (7.125 to 7.917) is the first to touch B, and A
  // still touches at every factor down to 0.2, so it stays at the sub-step's start, at its start time.
  EXPECT_FLOAT_EQ(CollisionWorld::xOf(a), 7.125f);
  EXPECT_FLOAT_EQ(CollisionWorld::xOf(b), 10);
  EXPECT_EQ(log->times[0], 175u);
  QLXModel *first = nullptr, *second = nullptr;
  log->pairs[0]->GetModels(&first, &second);
  EXPECT_EQ(first, static_cast<QLXModel*>(a.model.get()));
  CQLXModelGroup* group = nullptr;
  QLXModelGroup* held = nullptr;
  worldRoot(world.graph.get())->GetModelGroup(&held);
  group = dynamic_cast<CQLXModelGroup*>(held);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetPairList()->GetCount(), 0u);
}

TEST(Collision, ImmovableModelsAreNeverTestedAgainstEachOtherAndAFixedSideStays) {
  CollisionWorld world;
  auto a = world.add("A", 0), b = world.add("B", 1);
  a.params->SetImmovable(true);
  b.params->SetImmovable(true);
  auto log = makeRef<CollisionLog>();
  world.manager->RegisterCollisionHandler(0, log.get(), nullptr, 0, nullptr);
  world.step();
  world.step();
  EXPECT_TRUE(log->pairs.empty());
  b.params->SetImmovable(false);
  CollisionWorld::moveTo(b, 0.5f);
  world.step();
  ASSERT_EQ(log->pairs.size(), 1u);
  EXPECT_FLOAT_EQ(CollisionWorld::xOf(a), 0);
  // Still touching at every factor: B ends at the last one tried, where it started.
  EXPECT_FLOAT_EQ(CollisionWorld::xOf(b), 1);
  // A disabled model is skipped.
  log->pairs.clear();
  b.params->SetEnabled(false);
  world.step();
  EXPECT_TRUE(log->pairs.empty());
}

TEST(Collision, TheLastSubStepTestsWhereTheModelEnds) {
  CollisionWorld world;
  auto a = world.add("A", 0), b = world.add("B", 5.3f);
  auto log = makeRef<CollisionLog>();
  world.manager->RegisterCollisionHandler(0, log.get(), nullptr, 0, nullptr);
  world.step();
  // Four units: two sub-steps, and only the end (1.3 from B) touches it.
  CollisionWorld::moveTo(a, 4);
  ASSERT_EQ(world.step(), qlx::kOk);
  ASSERT_EQ(log->pairs.size(), 1u);
  // Backed off from 4 towards 2 until apart at 0.2 of the sub-step (2.4, 2.9 from B), which spans 150 to 200.
  EXPECT_FLOAT_EQ(CollisionWorld::xOf(a), 2.4f);
  // The factor is 1 less 0.2 four times in single precision, just below 0.2: the time's integer part is 159.
  EXPECT_EQ(log->times[0], 159u);
}

// Whatever the modes, A moving into B along x meets it on A's side facing +x and on B's side facing -x.
TEST(Collision, EachPairOfModesFindsItsContact) {
  struct Case {
    uint32_t modeA, modeB;
  };
  for (const Case& c : {Case{collision::kBox, collision::kBox}, Case{collision::kBox, collision::kMesh},
                        Case{collision::kSphere, collision::kBox}, Case{collision::kBox, collision::kSphere},
                        Case{collision::kMesh, collision::kSphere}}) {
    CollisionWorld world;
    auto a = world.add("A", 0, c.modeA), b = world.add("B", 5, c.modeB);
    auto log = makeRef<CollisionLog>();
    world.manager->RegisterCollisionHandler(0, log.get(), nullptr, 0, nullptr);
    world.step();
    CollisionWorld::moveTo(a, 3.5f);  // the squares overlap from x = 2.5 to 3
    ASSERT_EQ(world.step(), qlx::kOk);
    ASSERT_EQ(log->pairs.size(), 1u) << c.modeA << " " << c.modeB;
    for (uint32_t side = 0; side < 2; ++side) {
      const QLXSGVector& normal = log->pairs[0]->GetNormal(side);
      EXPECT_NEAR(normal.x, side == 0 ? 1 : -1, 1e-5) << c.modeA << " " << c.modeB << " side " << side;
      EXPECT_NEAR(normal.y, 0, 1e-5) << c.modeA << " " << c.modeB;
      EXPECT_NEAR(normal.z, 0, 1e-5) << c.modeA << " " << c.modeB;
    }
    EXPECT_LT(CollisionWorld::xOf(a), 3.5f);
  }
}

TEST(Collision, DetachingTheParametersTakesTheModelOutWithItsHandlers) {
  CollisionWorld world;
  auto a = world.add("A", 0), b = world.add("B", 5);
  auto watching = makeRef<CollisionLog>(), other = makeRef<CollisionLog>();
  world.manager->RegisterCollisionHandler(0, watching.get(), static_cast<QLXModel*>(a.model.get()), 0, nullptr);
  world.manager->RegisterCollisionHandler(0, other.get(), static_cast<QLXModel*>(b.model.get()), 0, nullptr);
  world.step();
  ASSERT_EQ(a.params->AttachModel(nullptr), qlx::kOk);
  QLXCollisionCompanion* companion = nullptr;
  a.model->GetCollisionCompanion(&companion);
  EXPECT_EQ(companion, nullptr);
  // Reattached, A collides again, but only B's handler is left to hear of it.
  ASSERT_EQ(a.params->AttachModel(a.model.get()), qlx::kOk);
  world.step();
  CollisionWorld::moveTo(a, 4);
  world.step();
  EXPECT_TRUE(watching->pairs.empty());
  EXPECT_EQ(other->pairs.size(), 1u);
}

// The parameters do not count their model: once it leaves its world they let go of it, so a wrapper that keeps
// them never reaches a model that is gone.
TEST(Collision, ParametersLetGoOfAModelThatLeavesItsWorld) {
  CollisionWorld world;
  auto a = world.add("A", 0);
  a.model->SetModifierParams(a.params.get());
  EXPECT_EQ(a.params->GetAttachedModel(), static_cast<QLXModel*>(a.model.get()));
  a.model->SetSceneGraph(nullptr);
  EXPECT_EQ(a.params->GetAttachedModel(), nullptr);
}

TEST(Collision, SubStepsGrowWithTheSquareOfTheMoveAndAreCapped) {
  struct Case {
    float moved, radius;
    uint32_t steps;
  };
  for (const Case& c :
       {Case{4, 1, 4}, Case{1.5f, 1, 1}, Case{0, 1, 1}, Case{1e6f, 1, CQLXModelGroup::kMaxSubSteps}, Case{3, 0, 1}})
    EXPECT_EQ(CQLXModelGroup::SubStepsFor(c.moved * c.moved, c.radius), c.steps) << c.moved;
}

TEST(ModelPair, AnUnmovedPairKeepsItsPlaceAndTheListSortsByContactTime) {
  CollisionWorld world;
  auto a = world.add("A", 0), b = world.add("B", 2);
  world.step();
  CQLXModelPairList list;
  CQLXModelPair* pair = nullptr;
  EXPECT_EQ(list.AddPair(a.model.get(), b.model.get(), &pair, 0, 1), qlx::kNotInitialised);
  list.Initialize(2);
  QLXSGMatrix at[2] = {translation(0, 0, 0), translation(2, 0, 0)};
  const float still[2] = {0, 0}, radius[2] = {1, 1};
  for (float end : {30.0f, 10.0f, 20.0f, 5.0f}) {
    ASSERT_EQ(list.AddPair(a.model.get(), b.model.get(), &pair, 0, end), qlx::kOk);
    uint32_t time = 0;
    EXPECT_EQ(pair->GetContactTime(&time), qlx::kNotInitialised);
    EXPECT_EQ(pair->ResolveBySpheres(at, at, still, radius, 4), 0);
  }
  EXPECT_EQ(list.GetCapacity(), 2u + CQLXModelPairList::kGrowth);
  ASSERT_EQ(list.SortByContactTime(), 4u);
  std::vector<uint32_t> times;
  for (uint32_t i = 0; i < 4; ++i) {
    list.GetPair(i, &pair);
    uint32_t time = 0;
    pair->GetContactTime(&time);
    times.push_back(time);
  }
  EXPECT_EQ(times, (std::vector<uint32_t>{5, 10, 20, 30}));
  QLXSGVector point, normal;
  pair->GetContactPoint(&point);
  EXPECT_EQ(point.x, 1);
  pair->GetContactNormal(&normal);
  EXPECT_EQ(normal.z, -1);
  pair->SetSwapped(true);
  pair->GetContactNormal(&normal);
  EXPECT_EQ(normal.z, 1);
  QLXModel* model = nullptr;
  pair->GetModel(0, &model);
  EXPECT_EQ(model, static_cast<QLXModel*>(b.model.get()));
  // Presented swapped, side 0 is B's side for its resolve flag too.
  ASSERT_EQ(pair->SetResolveFlag(0, true), qlx::kOk);
  ASSERT_EQ(pair->SetResolveFlag(1, true), qlx::kOk);
  ASSERT_EQ(pair->SetSideFlag(0, false), qlx::kOk);
  bool aResolves = false, bResolves = true, sideZero = true;
  pair->GetResolveFlag(0, &aResolves);
  pair->GetResolveFlag(1, &bResolves);
  pair->GetSideFlag(0, &sideZero);
  EXPECT_TRUE(aResolves);
  EXPECT_FALSE(bResolves);
  EXPECT_FALSE(sideZero);
}

TEST(ModelPair, TheEarliestPairIsFoundPastOnesNeverResolved) {
  CollisionWorld world;
  auto a = world.add("A", 0), b = world.add("B", 2);
  world.step();
  CQLXModelPairList list;
  list.Initialize(4);
  QLXSGMatrix at[2] = {translation(0, 0, 0), translation(2, 0, 0)};
  const float still[2] = {0, 0}, radius[2] = {1, 1};
  CQLXModelPair *pair = nullptr, *earliest = nullptr;
  ASSERT_EQ(list.AddPair(a.model.get(), b.model.get(), &pair, 0, 1), qlx::kOk);  // never resolved
  for (float end : {20.0f, 10.0f}) {
    ASSERT_EQ(list.AddPair(a.model.get(), b.model.get(), &pair, 0, end), qlx::kOk);
    pair->ResolveBySpheres(at, at, still, radius, 4);
  }
  ASSERT_EQ(list.GetEarliest(&earliest), 1);
  EXPECT_EQ(earliest, pair);
  EXPECT_EQ(list.GetCount(), 2u);
  list.GetPair(0, &pair);
  EXPECT_EQ(pair, nullptr);
}

TEST(CollisionParams, InterpolateTurnsByTheShorterArcAndKeepsTheScaleOfTheStart) {
  auto params = makeRef<CQLXPhysicsModifierParam>();
  QLXSGMatrix from = translation(0, 0, 0), to = translation(10, 0, 0), out;
  from.postScaleUnchecked(2, 2, 2);
  to.postRotateZ(3.14159265f / 2);
  ASSERT_EQ(params->InterpolateTransform(from, to, &out, 0.5f), qlx::kOk);
  // Half of a quarter turn about z, at half the way, scaled by 2 (expected values by hand: cos 45 = 0.7071).
  EXPECT_NEAR(out.column(0).x, 2 * 0.70710678f, 1e-5f);
  EXPECT_NEAR(out.column(0).y, 2 * 0.70710678f, 1e-5f);
  EXPECT_NEAR(out.column(3).x, 5, 1e-6f);
  ASSERT_EQ(params->InterpolateTransform(from, to, &out, 7), qlx::kOk);
  EXPECT_NEAR(out.column(3).x, 10, 1e-6f);
  EXPECT_EQ(params->CaptureTransform(), qlx::kNotInitialised);
  EXPECT_EQ(params->GetWorkingMatrix(nullptr), qlx::kNullPointer);
}

}  // namespace
}  // namespace ruvi
