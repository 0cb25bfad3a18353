// World files: the bit stream's compressed symbols a second each way; saving and loading a world that holds a
// progressive mesh at two sizes turn about, whose ratio shows how the cost grows with the faces, at the writers'
// default quality and at the best, at which a 3D member saves; and a world fed to its loader a byte a step against
// the same world handed over whole, also turn about (`vs_whole` is the ratio).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "3d/base/blocks/bit_stream.h"
#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/worldfile/manager/load_manager.h"
#include "3d/worldfile/manager/write_manager.h"
#include "peer_timing.h"
#include "support/progressive_mesh.h"

namespace ruvi {
namespace {

constexpr uint32_t kSymbols = 1 << 18;
// The quality that the writers save at unless they are told another.
constexpr uint32_t kDefaultQuality = 100;

// Small values in a handful of adaptive contexts, as geometry writes them, and some in uniform contexts.
struct Symbol {
  uint32_t context, value;
};
std::vector<Symbol> symbols() {
  std::mt19937 random(3);
  std::geometric_distribution<uint32_t> small(0.2);
  std::vector<Symbol> out;
  for (uint32_t i = 0; i < kSymbols; ++i) {
    out.push_back(i % 4 == 3 ? Symbol{1024 + 300, uint32_t(random() % 300)} : Symbol{1 + i % 8, small(random)});
  }
  return out;
}

Ref<QLXDataBlock> written(const std::vector<Symbol>& values) {
  CQLXBitStream out;
  for (const Symbol& s : values) out.WriteCompressedU32(s.context, s.value);
  out.WriteU32(0);
  Ref<QLXDataBlock> block;
  out.GetDataBlock(&block);
  return block;
}

void bitStreamWrite(benchmark::State& state) {
  const std::vector<Symbol> values = symbols();
  for (auto _ : state) benchmark::DoNotOptimize(written(values).get());
  state.SetItemsProcessed(int64_t(state.iterations()) * kSymbols);
}
BENCHMARK(bitStreamWrite)->Unit(benchmark::kMillisecond);

void bitStreamRead(benchmark::State& state) {
  const std::vector<Symbol> values = symbols();
  const Ref<QLXDataBlock> block = written(values);
  for (auto _ : state) {
    CQLXBitStream in;
    in.SetDataBlock(block.get());
    uint32_t sum = 0;
    for (const Symbol& s : values) {
      uint32_t v = 0;
      in.ReadCompressedU32(s.context, &v);
      sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSymbols);
}
BENCHMARK(bitStreamRead)->Unit(benchmark::kMillisecond);

// A world with one progressive resource of about `faces` faces, in strips of at most 25,000 faces.
struct World {
  Ref<CQLXCoreServices> services = makeRef<CQLXCoreServices>();
  Ref<QLXSceneGraph> graph;
  World() {
    services->Initialize();
    services->GetSceneGraph(&graph);
  }
  explicit World(uint32_t faces) : World() {
    constexpr uint32_t kFacesPerMesh = 25000;
    std::vector<testing_pmesh::MeshPlan> plans;
    for (uint32_t left = faces; left > 0; left -= std::min(left, kFacesPerMesh)) {
      // A strip has three faces in every two changes.
      plans.push_back({std::min(left, kFacesPerMesh) * 2 / 3});
    }
    testing_pmesh::addResource(*graph, "Mesh", testing_pmesh::makeParts(plans));
  }
  std::vector<uint8_t> save(uint32_t quality = kDefaultQuality) {
    graph->Mark();
    CQLXWriteManager writer;
    writer.Initialize(services.get());
    writer.SetQualityFactor(quality, savequality::kAllWriters);
    const auto file = makeRef<CQLXDataBlock>();
    writer.Write(file.get(), savepalette::kAll);
    return {file->data(), file->data() + file->size()};
  }
  bool load(const std::vector<uint8_t>& bytes) {
    const auto file = makeRef<CQLXDataBlock>();
    file->Write(bytes.data(), 0, uint32_t(bytes.size()));
    const auto loader = makeRef<CQLXLoadManager>();
    loader->Initialize(services.get());
    return qlxSucceeded(loader->Load(file.get(), nullptr, nullptr, true)) && loader->state() == loadstate::kComplete;
  }
  bool loadByteAStep(const std::vector<uint8_t>& bytes) {
    const auto loader = makeRef<CQLXLoadManager>();
    loader->Initialize(services.get());
    const auto arriving = makeRef<CQLXDataBlock>();
    if (qlxFailed(loader->Load(arriving.get(), nullptr, nullptr, false))) return false;
    for (size_t have = 0; have < bytes.size(); ++have) {
      arriving->Write(&bytes[have], have, 1);
      loader->Execute(nullptr, nullptr, 1, nullptr);
      loader->Execute(nullptr, nullptr, 2, nullptr);
    }
    for (int i = 0; i < 1000 && loader->state() != loadstate::kComplete; ++i) {
      loader->Execute(nullptr, nullptr, 2, nullptr);
    }
    return loader->state() == loadstate::kComplete;
  }
};

// The world of 100,000 faces saved at the quality of the argument, or loaded, turn about with the one of 50,000:
// `vs_half` is the median of the rounds' ratios.
void saveProgressive(benchmark::State& state) {
  const auto quality = uint32_t(state.range(0));
  World large(100000), small(50000);
  AlternateTiming timing(state);
  size_t bytes = 0;
  for (auto _ : state) {
    timing.time([&] { bytes = large.save(quality).size(); }, [&] { small.save(quality); });
  }
  timing.report("vs_half");
  state.counters["file_bytes"] = double(bytes);
}
BENCHMARK(saveProgressive)->Arg(100)->Arg(1000)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

void loadProgressive(benchmark::State& state) {
  const auto quality = uint32_t(state.range(0));
  const std::vector<uint8_t> large = World(100000).save(quality), small = World(50000).save(quality);
  AlternateTiming timing(state);
  for (auto _ : state) {
    bool loaded = false, halfLoaded = false;
    timing.time([&] { loaded = World().load(large); }, [&] { halfLoaded = World().load(small); });
    if (!loaded || !halfLoaded) state.SkipWithError("the world did not load");
  }
  timing.report("vs_half");
}
BENCHMARK(loadProgressive)->Arg(100)->Arg(1000)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

// Each round makes two worlds and loads the file into one a byte a step and into the other whole.
void loadByteAStep(benchmark::State& state) {
  const std::vector<uint8_t> file = World(uint32_t(state.range(0))).save();
  AlternateTiming timing(state);
  for (auto _ : state) {
    bool loaded = false, wholeLoaded = false;
    World stepped, whole;
    timing.time([&] { loaded = stepped.loadByteAStep(file); }, [&] { wholeLoaded = whole.load(file); });
    if (!loaded || !wholeLoaded) state.SkipWithError("the world did not load");
  }
  timing.report("vs_whole");
  state.counters["file_bytes"] = double(file.size());
}
BENCHMARK(loadByteAStep)->Arg(0)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(41);

}  // namespace
}  // namespace ruvi
