// The world matrices of a tree of 10,000 nodes and the frustum tests of their bounding spheres, each run turn about
// with the same products written over glm; the time shown is ours, and `vs_glm` is the ratio of the two. The node
// tree's own bringing up to date is measured beside it (node_tree_bench.cpp).
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <random>
#include <vector>

#include "3d/base/sg_matrix.h"
#include "3d/scene/views/view_frustum.h"
#include "peer_timing.h"

namespace ruvi {
namespace {

// Times two pieces of scene work, chaining local matrices into world matrices and testing spheres
// against a frustum, each beside a glm twin fed the same numbers. The inputs are built once from
// fixed seeds before the loop and kept in parallel arrays, where index i means the same node or
// sphere on both sides. Each round hands PeerTiming our work first and the glm work second, and
// the ratio is reported after the loop.
constexpr int kNodes = 10'000;

// A random tree: every node's parent comes before it, and every local matrix turns, moves and scales a little.
struct Tree {
  std::vector<int> parents;
  std::vector<QLXSGMatrix> local;
  std::vector<glm::mat4> localGlm;
  Tree() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> angle(-3, 3), offset(-10, 10), scale(0.5f, 2);
    for (int i = 0; i < kNodes; ++i) {
      // Node 0 is the root, marked by -1; node i draws its parent from 0 to i - 1, so node 5 hangs
      // under one of 0 to 4. worldMatrices needs this order to finish the tree in one forward
      // pass.
      parents.push_back(i == 0 ? -1 : int(random() % i));
      QLXSGMatrix m;
      m.postRotateEuler(angle(random), angle(random), angle(random));
      m.postScaleUnchecked(scale(random), scale(random), scale(random));
      m.preTranslate(offset(random), offset(random), offset(random));
      local.push_back(m);
      glm::mat4 g;
      // glm indexes a mat4 by column. The bottom row is filled in as 0, 0, 0, 1, so only column 3,
      // the translation, gets the 1.
      for (int c = 0; c < 4; ++c) g[c] = glm::vec4(m.column(c).x, m.column(c).y, m.column(c).z, c == 3 ? 1.0f : 0.0f);
      localGlm.push_back(g);
    }
  }
};

void worldMatrices(benchmark::State& state) {
  const Tree tree;
  std::vector<QLXSGMatrix> world(kNodes);
  std::vector<glm::mat4> worldGlm(kNodes);
  PeerTiming timing(state);
  for (auto _ : state) {
    timing.time(
        [&] {
          for (int i = 0; i < kNodes; ++i)
            world[i] = tree.parents[i] < 0 ? tree.local[i] : world[tree.parents[i]] * tree.local[i];
          benchmark::DoNotOptimize(world.data());
        },
        [&] {
          for (int i = 0; i < kNodes; ++i)
            worldGlm[i] = tree.parents[i] < 0 ? tree.localGlm[i] : worldGlm[tree.parents[i]] * tree.localGlm[i];
          benchmark::DoNotOptimize(worldGlm.data());
        });
  }
  timing.report("vs_glm");
}

// The same test as the view's, over glm's vectors.
struct GlmFrustum {
  glm::vec3 camera, direction, planes[4];
  float extentX, extentY, worldNear, worldFar;
  // Gives 0 for outside, 1 for cut and 2 for wholly inside. With extentX 10, a centre 12 along
  // planes[2] makes right 2: radius 3 still reaches in, radius 1 does not.
  uint32_t test(const glm::vec3& centre, float radius) const {
    const glm::vec3 d = centre - camera;
    const float right = glm::dot(d, planes[2]) - extentX, left = glm::dot(d, planes[3]) - extentX;
    const float lower = glm::dot(d, planes[0]) - extentY, upper = glm::dot(d, planes[1]) - extentY;
    const float farSide = radius + glm::dot(d, direction);
    // The comparisons are strict, so a sphere that only touches a side counts as outside. farSide
    // - 2 * radius is its near end: depth 498 and radius 5 span 493 to 503, which crosses a
    // worldFar of 500 and gives 1.
    if (!(radius > right && radius > left && radius > lower && radius > upper) ||
        !(farSide - 2 * radius < worldFar && farSide > worldNear))
      return 0;
    const bool inside = left < -radius && right < -radius && lower < -radius && upper < -radius && farSide < worldFar &&
                        farSide - 2 * radius > worldNear;
    return inside ? 2 : 1;
  }
};

glm::vec3 toGlm(QLXVector3 v) { return {v.x, v.y, v.z}; }

void frustumTests(benchmark::State& state) {
  ViewProjection projection;
  projection.SetViewportSize(640, 480, nullptr);
  projection.SetFieldOfView(60);
  projection.worldFar = 500;
  QLXSGMatrix camera;
  camera.preRotateY(0.3f);
  camera.preTranslate(0, 2, 40);
  ViewFrustum frustum;
  frustum.Build(camera, projection);
  // The peer copies the built frustum's values, so both tests work on the same volume.
  GlmFrustum peer{toGlm(frustum.camera), toGlm(frustum.direction), {}, frustum.extentX, frustum.extentY,
                  frustum.worldNear,     frustum.worldFar};
  for (int i = 0; i < 4; ++i) peer.planes[i] = toGlm(frustum.planes[i]);

  std::mt19937 random(11);
  std::uniform_real_distribution<float> place(-100, 100), size(0.1f, 8);
  std::vector<QLXVector3> centres;
  std::vector<glm::vec3> centresGlm;
  std::vector<float> radii;
  for (int i = 0; i < kNodes; ++i) {
    centres.push_back({place(random), place(random), place(random)});
    centresGlm.push_back(toGlm(centres.back()));
    radii.push_back(size(random));
  }
  PeerTiming timing(state);
  for (auto _ : state) {
    uint32_t seen = 0, seenGlm = 0;
    timing.time(
        [&] {
          for (int i = 0; i < kNodes; ++i) seen += frustum.TestSphere(centres[i], radii[i]);
          benchmark::DoNotOptimize(seen);
        },
        [&] {
          for (int i = 0; i < kNodes; ++i) seenGlm += peer.test(centresGlm[i], radii[i]);
          benchmark::DoNotOptimize(seenGlm);
        });
    if (seen != seenGlm) state.SkipWithError("the two tests disagree");
  }
  timing.report("vs_glm");
}

BENCHMARK(worldMatrices)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(frustumTests)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ruvi
