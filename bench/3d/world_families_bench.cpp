// Walking a 3D member's models the way scripts do, `model(i)` for i up to `modelCount()`: the whole walk grows with
// the number of models, since the world keeps the order of each family while its palette does not change.
#include <benchmark/benchmark.h>

#include <string>

#include "3d/script/engine/world_engine.h"
#include "3d/script/world/world_object.h"
#include "peer_timing.h"

namespace ruvi {
namespace {

class NoHost final : public Component<IZunCallback> {
 public:
  ZunResult newObject(const ZunID&, Ref<IZunUnknown>&) override { return kErrNoClass; }
  RegCache& GetRegistry() override { std::abort(); }
};

Ref<CZun3dWorldEngine> startedEngine() {
  auto engine = makeRef<CZun3dWorldEngine>([] { return 0u; });
  engine->Initialize();
  return engine;
}

// A world of so many models and as many lights.
struct ModelsAndLights {
  explicit ModelsAndLights(int count) {
    for (int i = 0; i < count; ++i) {
      Ref<QLXMarker> made;
      world.create(Family3d::Models, "m" + std::to_string(i), made);
      world.create(Family3d::Lights, "l" + std::to_string(i), made);
    }
  }
  void walk() {
    for (int32_t i = 0; i < world.count(Family3d::Models); ++i) {
      Ref<QLXMarker> model;
      world.byIndex(Family3d::Models, i, model);
      benchmark::DoNotOptimize(model.get());
    }
  }

  Ref<CZun3dWorldEngine> engine = startedEngine();
  Ref<NoHost> host = makeRef<NoHost>();
  CZun3dWorld world{*host, *engine->services()};
};

// Walks of 1,000 models turn about with walks of 100, each round 20 of each: `vs_tenth` is the median of the rounds'
// ratios.
void BM_WalkModels(benchmark::State& state) {
  constexpr int kWalks = 20;
  ModelsAndLights large(1000), small(100);
  AlternateTiming timing(state);
  for (auto _ : state) {
    timing.time(
        [&] {
          for (int walk = 0; walk < kWalks; ++walk) large.walk();
        },
        [&] {
          for (int walk = 0; walk < kWalks; ++walk) small.walk();
        });
  }
  timing.report("vs_tenth");
}
BENCHMARK(BM_WalkModels)->Iterations(51)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ruvi
