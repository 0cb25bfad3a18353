// The world matrices of a world's node tree of 10,000 groups, brought up to date after its root moves, each run
// turn about with the same products written over glm; the time shown is ours, and `vs_glm` is the ratio of the two.
#include <benchmark/benchmark.h>

#include <chrono>
#include <glm/glm.hpp>
#include <random>
#include <vector>

#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/nodes/group.h"

namespace ruvi {
namespace {

constexpr int kNodes = 10'000;

template <typename Work>
double secondsFor(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

glm::mat4 toGlm(const QLXSGMatrix& m) {
  glm::mat4 g;
  for (int c = 0; c < 4; ++c) g[c] = glm::vec4(m.column(c).x, m.column(c).y, m.column(c).z, c == 3 ? 1.0f : 0.0f);
  return g;
}

void nodeWorldMatrices(benchmark::State& state) {
  auto graph = makeRef<CQLXSceneGraph>();
  graph->Initialize(nullptr);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> angle(-3, 3), offset(-10, 10), scale(0.5f, 2);
  std::vector<Ref<CQLXGroup>> nodes;
  std::vector<int> parents;
  std::vector<glm::mat4> localGlm;
  for (int i = 0; i < kNodes; ++i) {
    auto node = makeRef<CQLXGroup>();
    node->SetSceneGraph(graph.get());
    parents.push_back(i == 0 ? -1 : int(random() % i));
    if (i > 0) node->SetParent(nodes[parents.back()].get());
    QLXSGMatrix m;
    m.postRotateEuler(angle(random), angle(random), angle(random));
    m.postScaleUnchecked(scale(random), scale(random), scale(random));
    m.preTranslate(offset(random), offset(random), offset(random));
    node->SetLocalMatrix(&m);
    localGlm.push_back(toGlm(m));
    nodes.push_back(std::move(node));
  }
  std::vector<glm::mat4> worldGlm(kNodes);
  QLXSGMatrix rootLocal;
  nodes[0]->GetLocalMatrix(&rootLocal);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    rootLocal.preTranslate(0.001f, 0, 0);
    localGlm[0] = toGlm(rootLocal);
    const double seconds = secondsFor([&] {
      nodes[0]->SetLocalMatrix(&rootLocal);
      const QLXSGMatrix* world = nullptr;
      for (const auto& node : nodes) node->GetWorldMatrixPtr(&world);
      benchmark::DoNotOptimize(world);
    });
    state.SetIterationTime(seconds);
    ours += seconds;
    theirs += secondsFor([&] {
      for (int i = 0; i < kNodes; ++i) worldGlm[i] = parents[i] < 0 ? localGlm[i] : worldGlm[parents[i]] * localGlm[i];
      benchmark::DoNotOptimize(worldGlm.data());
    });
  }
  state.counters["vs_glm"] = ours / theirs;
}

BENCHMARK(nodeWorldMatrices)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ruvi
