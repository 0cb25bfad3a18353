// The world matrices of a node tree of 10,000 groups, brought up to date after its root moves, as a frame does
// before it bounds and culls the tree: each parent before its children, in tree order. Each run turns about with
// the same products over glm, made by a walk of a glm tree of the same shape in the same order; the time shown is
// ours, and `vs_glm` is the ratio of the two. `vs_flat_glm` compares ours with the same products made over flat
// arrays in creation order, where each parent's index is read from a table and no tree is walked.
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <random>
#include <vector>

#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/nodes/group.h"
#include "3d/scene/nodes/tree_order.h"
#include "peer_timing.h"

namespace ruvi {
namespace {

constexpr int kNodes = 10'000;

glm::mat4 toGlm(const QLXSGMatrix& m) {
  glm::mat4 g;
  for (int c = 0; c < 4; ++c) g[c] = glm::vec4(m.column(c).x, m.column(c).y, m.column(c).z, c == 3 ? 1.0f : 0.0f);
  return g;
}

// A plain glm scene tree: each node holds its matrices, its parent and its children, in the order they were added.
struct GlmNode {
  glm::mat4 local, world;
  int parent = -1;
  std::vector<int> children;
};

// Depth first from the root, children in order, each world matrix made as its node is reached.
void walkGlmTree(std::vector<GlmNode>& tree, std::vector<int>& pending) {
  pending.assign(1, 0);
  while (!pending.empty()) {
    GlmNode& node = tree[pending.back()];
    pending.pop_back();
    node.world = node.parent < 0 ? node.local : tree[node.parent].world * node.local;
    for (auto child = node.children.rbegin(); child != node.children.rend(); ++child) pending.push_back(*child);
  }
}

void nodeWorldMatrices(benchmark::State& state) {
  auto graph = makeRef<CQLXSceneGraph>();
  graph->Initialize(nullptr);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> angle(-3, 3), offset(-10, 10), scale(0.5f, 2);
  std::vector<Ref<CQLXGroup>> nodes;
  std::vector<GlmNode> tree(kNodes);
  std::vector<int> parents;
  std::vector<glm::mat4> localGlm;
  for (int i = 0; i < kNodes; ++i) {
    auto node = makeRef<CQLXGroup>();
    node->SetSceneGraph(graph.get());
    parents.push_back(i == 0 ? -1 : int(random() % i));
    if (i > 0) {
      node->SetParent(nodes[parents.back()].get());
      tree[i].parent = parents.back();
      tree[parents.back()].children.push_back(i);
    }
    QLXSGMatrix m;
    m.postRotateEuler(angle(random), angle(random), angle(random));
    m.postScaleUnchecked(scale(random), scale(random), scale(random));
    m.preTranslate(offset(random), offset(random), offset(random));
    node->SetLocalMatrix(&m);
    tree[i].local = toGlm(m);
    localGlm.push_back(tree[i].local);
    nodes.push_back(std::move(node));
  }
  std::vector<glm::mat4> worldGlm(kNodes);
  std::vector<int> pending;
  QLXTreeOrder order;
  QLXSGMatrix rootLocal;
  nodes[0]->GetLocalMatrix(&rootLocal);
  PeerTiming timing(state);
  double flat = 0;
  for (auto _ : state) {
    rootLocal.preTranslate(0.001f, 0, 0);
    tree[0].local = localGlm[0] = toGlm(rootLocal);
    timing.time(
        [&] {
          nodes[0]->SetLocalMatrix(&rootLocal);
          order.updateWorldMatrices(nodes[0].get());
          benchmark::DoNotOptimize(nodes.back()->heldWorldMatrix());
        },
        [&] {
          walkGlmTree(tree, pending);
          benchmark::DoNotOptimize(tree.back().world);
        });
    flat += secondsFor([&] {
      for (int i = 0; i < kNodes; ++i) worldGlm[i] = parents[i] < 0 ? localGlm[i] : worldGlm[parents[i]] * localGlm[i];
      benchmark::DoNotOptimize(worldGlm.data());
    });
  }
  timing.report("vs_glm");
  state.counters["vs_flat_glm"] = timing.ours() / flat;
}

BENCHMARK(nodeWorldMatrices)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ruvi
