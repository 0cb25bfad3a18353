// A script's `modelsUnderRay` among 1,000 box models in a lattice of ten by ten by ten, cast down one column so
// that ten of them are met and the rest must be turned away; and a deep clone of a model whose mesh has 10,000
// faces, the copy taken away again outside the timing.
#include <benchmark/benchmark.h>

#include <string>

#include "script_runs.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

constexpr const char* kLattice =
    "global gWorld\n"
    "gWorld = new(#quellarin3d)\n"
    "r = gWorld.newModelResource(\"box\", #box)\n"
    "repeat with i = 0 to 999\n"
    "  b = gWorld.newModel(\"b\" & i, r)\n"
    "  b.transform.position = vector((i mod 10) * 100, ((i / 10) mod 10) * 100, (i / 100) * 100)\n"
    "end repeat";

void BM_ModelsUnderRay(benchmark::State& state) {
  AuthoringSession session;
  session.run(kLattice);
  if (session.run("global gWorld\nput gWorld.modelsUnderRay(vector(0, 0, 2000), vector(0, 0, -1)).count") != "10") {
    state.SkipWithError("the ray does not meet its column");
    return;
  }
  const std::string casts =
      "global gWorld\nrepeat with i = 1 to 10\n"
      "  hits = gWorld.modelsUnderRay(vector(0, 0, 2000), vector(0, 0, -1))\n"
      "end repeat\nput hits.count";
  timeScript(state, session, casts, 10);
}
BENCHMARK(BM_ModelsUnderRay)->Unit(benchmark::kMillisecond);

// A grid of 101 by 51 vertices written by script, two faces to each of its 5,000 squares.
constexpr const char* kGrid =
    "global gWorld, gModel, gTurn\n"
    "gWorld = new(#quellarin3d)\n"
    "r = gWorld.newMesh(\"grid\", 10000, 5151)\n"
    "v = []\n"
    "repeat with j = 0 to 50\n"
    "  repeat with i = 0 to 100\n"
    "    v.add(vector(i, j, 0))\n"
    "  end repeat\n"
    "end repeat\n"
    "r.vertexList = v\n"
    "f = 1\n"
    "repeat with j = 0 to 49\n"
    "  repeat with i = 1 to 100\n"
    "    a = j * 101 + i\n"
    "    r.face[f].vertices = [a, a + 1, a + 102]\n"
    "    r.face[f + 1].vertices = [a, a + 102, a + 101]\n"
    "    f = f + 2\n"
    "  end repeat\n"
    "end repeat\n"
    "r.generateNormals(#flat)\n"
    "r.build()\n"
    "gModel = gWorld.newModel(\"grid\", r)\n"
    "gTurn = 0";

constexpr const char* kClone =
    "global gModel, gTurn, gCopy\ngTurn = gTurn + 1\ngCopy = gModel.cloneDeep(\"c\" & gTurn)\n"
    "put gCopy.resource.face.count";
constexpr const char* kRemove =
    "global gWorld, gCopy\nr = gCopy.resource.name\ngWorld.deleteModel(gCopy.name)\n"
    "put gWorld.deleteModelResource(r)";

void BM_CloneDeep10000Faces(benchmark::State& state) {
  AuthoringSession session;
  session.run(kGrid);
  if (session.run(kClone) != "10000") {
    state.SkipWithError("the copy does not have the mesh's faces");
    return;
  }
  session.run(kRemove);
  for (auto _ : state) {
    benchmark::DoNotOptimize(session.run(kClone));
    state.PauseTiming();
    session.run(kRemove);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CloneDeep10000Faces)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
