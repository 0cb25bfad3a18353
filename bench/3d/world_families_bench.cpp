// Walking a 3D member's models the way scripts do, `model(i)` for i up to `modelCount()`: the whole walk grows with
// the number of models, since the world keeps the order of each family while its palette does not change.
#include <benchmark/benchmark.h>

#include "3d/script/engine/world_engine.h"
#include "3d/script/world/world_object.h"

namespace ruvi {
namespace {

class NoHost final : public Component<IZunCallback> {
 public:
  ZunResult newObject(const ZunID&, Ref<IZunUnknown>&) override { return kErrNoClass; }
  RegCache& GetRegistry() override { std::abort(); }
};

void BM_WalkModels(benchmark::State& state) {
  const auto engine = makeRef<CZun3dWorldEngine>([] { return 0u; });
  engine->Initialize();
  const auto host = makeRef<NoHost>();
  CZun3dWorld world(*host, *engine->services());
  for (int64_t i = 0; i < state.range(0); ++i) {
    Ref<QLXMarker> model;
    world.create(Family3d::Models, "m" + std::to_string(i), model);
    world.create(Family3d::Lights, "l" + std::to_string(i), model);
  }
  for (auto _ : state) {
    for (int32_t i = 0; i < world.count(Family3d::Models); ++i) {
      Ref<QLXMarker> model;
      world.byIndex(Family3d::Models, i, model);
      benchmark::DoNotOptimize(model.get());
    }
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WalkModels)->RangeMultiplier(10)->Range(10, 1000)->Complexity(benchmark::oN);

}  // namespace
}  // namespace ruvi
