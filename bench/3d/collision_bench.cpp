// The collision sweep of 1,000 moving models, each step through the world's collision manager, run turn about with
// a plain loop that tests the same 499,500 pairs of spheres at their new places; `vs_plain` is the ratio of the two.
// The sweep over 1,000 and 10,000 models laid out at the same density, turn about, shows how it grows.
#include <benchmark/benchmark.h>

#include <vector>

#include "3d/geometry/collision/model_group.h"
#include "3d/geometry/factory/geometry_factory.h"
#include "3d/scene/core/services.h"
#include "3d/scene/model_fixture.h"
#include "3d/scene/schedule/collision_manager.h"
#include "3d/scene/schedule/scheduler.h"
#include "peer_timing.h"

namespace ruvi {
namespace {

constexpr int kModels = 1000;
constexpr int kRow = 32;
constexpr float kSpacing = 10;

// A world of `count` models with collision parameters in rows of kRow, kSpacing apart.
struct CollisionWorld {
  explicit CollisionWorld(int count) {
    services = makeRef<CQLXCoreServices>([&] { return now; });
    services->Initialize();
    services->GetSceneGraph(&graph);
    services->GetScheduler(&scheduler);
    scheduler->SetRunning(true, false);
    Ref<QLXCollisionManager> collisions;
    scheduler->GetCollisionManager(&collisions);
    manager = dynamic_cast<CQLXCollisionManager*>(collisions.get());
    const uint32_t resource = testing_scene::addResource(graph.get(), "Square", testing_scene::squares(1));
    const Ref<QLXNode> root = testing_scene::worldRoot(graph.get());
    for (int i = 0; i < count; ++i) {
      places.push_back({float(i % kRow) * kSpacing, float(i / kRow) * kSpacing, 0});
      models.push_back(testing_scene::addModel(graph.get(), "M" + std::to_string(i), root.get(), resource, places[i]));
      params.push_back(makeRef<CQLXPhysicsModifierParam>());
      params.back()->SetSceneGraph(graph.get());
      params.back()->AttachModel(models.back().get());
    }
    manager->SystemStep(time += 10);  // measures the spheres
  }
  void move() {
    shift = shift > 1 ? 0 : shift + 0.1f;
    for (size_t i = 0; i < models.size(); ++i) {
      const QLXSGMatrix at = testing_scene::translation(places[i].x + shift, places[i].y, 0);
      models[i]->SetLocalMatrix(&at);
    }
  }

  uint32_t now = 0, time = 0;
  float shift = 0;
  Ref<CQLXCoreServices> services;
  Ref<QLXSceneGraph> graph;
  Ref<QLXScheduler> scheduler;
  CQLXCollisionManager* manager = nullptr;
  std::vector<Ref<CQLXModel>> models;
  std::vector<Ref<CQLXPhysicsModifierParam>> params;
  std::vector<QLXVector3> places;
};

// The sweep over 10,000 models turn about with the one over 1,000, each world moved outside the timing: `vs_tenth` is
// the median of the rounds' ratios.
void collisionGrowth(benchmark::State& state) {
  QLXScopedEngineFactory geometry{&qlxGeometryFactory()};
  CollisionWorld large(10 * kModels), small(kModels);
  AlternateTiming timing(state);
  for (auto _ : state) {
    large.move();
    small.move();
    timing.time([&] { large.manager->SystemStep(large.time += 10); },
                [&] { small.manager->SystemStep(small.time += 10); });
  }
  timing.report("vs_tenth");
}

BENCHMARK(collisionGrowth)->UseManualTime()->Unit(benchmark::kMillisecond);

void collisionSweep(benchmark::State& state) {
  QLXScopedEngineFactory geometry{&qlxGeometryFactory()};
  CollisionWorld world(kModels);
  const float radius = 1.4142135f;
  PeerTiming timing(state);
  uint32_t touching = 0;
  for (auto _ : state) {
    world.move();
    const std::vector<QLXVector3>& places = world.places;
    timing.time([&] { world.manager->SystemStep(world.time += 10); },
                [&] {
                  const float reach = 4 * radius * radius;
                  for (int i = 0; i + 1 < kModels; ++i)
                    for (int j = i + 1; j < kModels; ++j) {
                      const float dx = places[i].x - places[j].x, dy = places[i].y - places[j].y;
                      touching += reach > dx * dx + dy * dy;
                    }
                  benchmark::DoNotOptimize(touching);
                });
  }
  timing.report("vs_plain");
}

BENCHMARK(collisionSweep)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
