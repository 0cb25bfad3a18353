// Scripts whose work grows with the world: making 10,000 and 100,000 groups, saving 1,000 and 10,000 models of one
// resource, a model cloned and deleted in each frame early on and after 10,000 frames of it, and 60,000 positions of
// a built mesh written one by one against its whole vertex list set at once.
#include <benchmark/benchmark.h>

#include <string>

#include "script_runs.h"

namespace ruvi {
namespace {

void BM_NewGroups(benchmark::State& state) {
  const std::string count = std::to_string(state.range(0));
  runScriptFrames(state, "",
                  "m = new(#quellarin3d)\n"
                  "repeat with i = 1 to " +
                      count +
                      "\n"
                      "  m.newGroup(\"g\" & i)\n"
                      "end repeat",
                  state.range(0));
}
BENCHMARK(BM_NewGroups)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SaveModelsOfOneResource(benchmark::State& state) {
  runScriptFrames(state,
                  "global gWorld\n"
                  "gWorld = new(#quellarin3d)\n"
                  "r = gWorld.newModelResource(\"box\", #box)\n"
                  "repeat with i = 1 to " +
                      std::to_string(state.range(0)) +
                      "\n"
                      "  gWorld.newModel(\"m\" & i, r)\n"
                      "end repeat",
                  "global gWorld\ngWorld.saveWorld()", state.range(0));
}
BENCHMARK(BM_SaveModelsOfOneResource)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A hundred frames' worth of a clone made and deleted, after `state.range(0)` frames of the same.
constexpr const char* kCloneAndDelete =
    "global gWorld, gModel, gFrame\n"
    "repeat with i = 1 to 100\n"
    "  gFrame = gFrame + 1\n"
    "  c = gModel.clone(\"c\" & gFrame)\n"
    "  gWorld.deleteModel(\"c\" & gFrame)\n"
    "end repeat";

void BM_CloneAndDeleteEachFrame(benchmark::State& state) {
  AuthoringSession session;
  session.run(
      "global gWorld, gModel, gFrame\n"
      "gWorld = new(#quellarin3d)\n"
      "gModel = gWorld.newModel(\"a\", gWorld.newModelResource(\"box\", #box))\n"
      "gFrame = 0");
  for (int64_t done = 0; done < state.range(0); done += 100) session.run(kCloneAndDelete);
  timeScript(state, session, kCloneAndDelete, 100);
}
BENCHMARK(BM_CloneAndDeleteEachFrame)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond);

// A built mesh of 60,000 vertices, three to each of its 20,000 faces.
constexpr const char* kBuiltMesh =
    "global gMesh, gList\n"
    "m = new(#quellarin3d)\n"
    "gMesh = m.newMesh(\"grid\", 20000, 60000)\n"
    "gList = []\n"
    "repeat with i = 1 to 60000\n"
    "  gList.add(vector(i mod 300, i / 300, 0))\n"
    "end repeat\n"
    "gMesh.vertexList = gList\n"
    "repeat with f = 1 to 20000\n"
    "  gMesh.face[f].vertices = [3 * f - 2, 3 * f - 1, 3 * f]\n"
    "end repeat\n"
    "gMesh.build()";

void BM_MeshVertexWritesOneByOne(benchmark::State& state) {
  runScriptFrames(state, kBuiltMesh,
                  "global gMesh, gList\n"
                  "repeat with i = 1 to 60000\n"
                  "  gMesh.vertexList[i] = gList[i]\n"
                  "end repeat",
                  60000);
}
BENCHMARK(BM_MeshVertexWritesOneByOne)->Unit(benchmark::kMillisecond);

// The peer: the same 60,000 positions set as one list.
void BM_MeshVertexListSetWhole(benchmark::State& state) {
  runScriptFrames(state, kBuiltMesh, "global gMesh, gList\ngMesh.vertexList = gList", 60000);
}
BENCHMARK(BM_MeshVertexListSetWhole)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
