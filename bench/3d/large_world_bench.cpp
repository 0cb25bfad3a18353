// Scripts whose work grows with the world: making 10,000 and 100,000 groups, making 600 and 6,000 clones that stay in
// the world, and saving 1,000 and 10,000 models of one resource, each pair of sizes turn about; a model cloned and
// deleted in each frame early on and after 10,000 frames of it; and 60,000 positions of a built mesh written one by
// one against its whole vertex list set at once; a world file of a chain of 40,000 groups loaded against one of 4,000;
// an extruder given a vertex list of 2,000 outlines made against one of 500.
#include <benchmark/benchmark.h>

#include <string>

#include "peer_timing.h"
#include "script_runs.h"
#include "support/temp_folder.h"

namespace ruvi {
namespace {

// A new world of so many groups, timed; the world is erased after each round, outside the timing.
std::string newGroups(int count) {
  return "m = new(#quellarin3d)\nrepeat with i = 1 to " + std::to_string(count) +
         "\n  m.newGroup(\"g\" & i)\nend repeat";
}

// 100,000 groups made turn about with 10,000: `vs_tenth` is the median of the rounds' ratios.
void BM_NewGroups(benchmark::State& state) {
  AuthoringSession session;
  const std::string large = newGroups(100000), small = newGroups(10000);
  AlternateTiming timing(state);
  for (auto _ : state) {
    timing.time([&] { session.run(large); }, [&] { session.run(small); });
    session.run("erase member 1\nerase member 2");
  }
  timing.report("vs_tenth");
}
BENCHMARK(BM_NewGroups)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

// A new world of one box model and so many clones of it, each taken out of the world and kept, timed; the world is
// erased after each round, outside the timing.
std::string clonesKept(int count) {
  return "m = new(#quellarin3d)\nb = m.newModel(\"a\", m.newModelResource(\"box\", #box))\nrepeat with i = 1 to " +
         std::to_string(count) + "\n  b.clone(\"c\" & i).removeFromWorld()\nend repeat";
}

// 6,000 clones kept turn about with 600: `vs_tenth` is the median of the rounds' ratios.
void BM_ClonesKeptInWorld(benchmark::State& state) {
  AuthoringSession session;
  const std::string large = clonesKept(6000), small = clonesKept(600);
  AlternateTiming timing(state);
  for (auto _ : state) {
    timing.time([&] { session.run(large); }, [&] { session.run(small); });
    session.run("erase member 1\nerase member 2");
  }
  timing.report("vs_tenth");
}
BENCHMARK(BM_ClonesKeptInWorld)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

// A world of so many models of one box.
std::string modelsOfOneBox(const std::string& world, int count) {
  return "global " + world + "\n" + world + " = new(#quellarin3d)\nr = " + world +
         ".newModelResource(\"box\", #box)\nrepeat with i = 1 to " + std::to_string(count) + "\n  " + world +
         ".newModel(\"m\" & i, r)\nend repeat";
}

// The save of 10,000 models of one resource turn about with that of 1,000, both worlds in one movie: `vs_tenth` is
// the median of the rounds' ratios.
void BM_SaveModelsOfOneResource(benchmark::State& state) {
  AuthoringSession session;
  session.run(modelsOfOneBox("gLarge", 10000));
  session.run(modelsOfOneBox("gSmall", 1000));
  AlternateTiming timing(state);
  for (auto _ : state) {
    timing.time([&] { session.run("global gLarge\ngLarge.saveWorld()"); },
                [&] { session.run("global gSmall\ngSmall.saveWorld()"); });
  }
  timing.report("vs_tenth");
}
BENCHMARK(BM_SaveModelsOfOneResource)->UseManualTime()->Unit(benchmark::kMillisecond);

// A world file of a chain of so many groups, each the child of the one before, written parents first as a saved world
// lists them: the groups are made first and then linked from the deepest up, so that the set-up takes no longer than
// the chain is long.
std::string savedChain(int count, const std::string& file) {
  return "m = new(#quellarin3d)\nrepeat with i = 1 to " + std::to_string(count) +
         "\n  m.newGroup(\"g\" & i)\nend repeat\nrepeat with i = " + std::to_string(count) +
         " down to 2\n  m.group(i + 1).parent = m.group(i)\nend repeat\nm.savew3d(\"" + file + "\")\nerase member 1";
}

std::string loadInNewWorld(const std::string& file) { return "n = new(#quellarin3d)\nn.loadFile(\"" + file + "\")"; }

// A chain of 40,000 groups loaded turn about with one of 4,000, each into a new world that is erased after each
// round, outside the timing: `vs_tenth` is the median of the rounds' ratios.
void BM_LoadChainOfGroups(benchmark::State& state) {
  const TempFolder folder;
  const std::string large = folder / "large.w3d", small = folder / "small.w3d";
  AuthoringSession session;
  session.run(savedChain(40000, large));
  session.run(savedChain(4000, small));
  AlternateTiming timing(state);
  for (auto _ : state) {
    timing.time([&] { session.run(loadInNewWorld(large)); }, [&] { session.run(loadInNewWorld(small)); });
    session.run("erase member 1\nerase member 2");
  }
  timing.report("vs_tenth");
}
BENCHMARK(BM_LoadChainOfGroups)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

// A new world whose extruder is given a vertex list of so many small squares, a row of 50 beside each other and the
// rows one above the next, each a little askew, and made into a model, which builds its one letter.
std::string extrudedSquares(int count) {
  return "m = new(#quellarin3d)\nr = m.newModelResource(\"x\", #extruder)\nv = []\nrepeat with i = 0 to " +
         std::to_string(count - 1) +
         "\n  x = (i mod 50) * 3 + (i * 7 mod 13) / 10.0\n  y = (i / 50) * 3 + (i * 11 mod 17) / 10.0\n"
         "  v.add([#vertex: [x, y]])\n  v.add([#vertex: [x + 1.3, y + 0.1]])\n  v.add([#vertex: [x + 1.2, y + 1.4]])\n"
         "  v.add([#vertex: [x - 0.1, y + 1.1]])\n  v.add(#newCurve)\nend repeat\nr.vertexList = v\n"
         "m.newModel(\"m\", r)";
}

// 2,000 squares extruded turn about with 500, each into a new world that is erased after each round, outside the
// timing: `vs_quarter` is the median of the rounds' ratios, about 4 where the cost follows the outlines.
void BM_ExtrudeManyOutlines(benchmark::State& state) {
  AuthoringSession session;
  const std::string large = extrudedSquares(2000), small = extrudedSquares(500);
  AlternateTiming timing(state);
  for (auto _ : state) {
    timing.time([&] { session.run(large); }, [&] { session.run(small); });
    session.run("erase member 1\nerase member 2");
  }
  timing.report("vs_quarter");
}
BENCHMARK(BM_ExtrudeManyOutlines)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// A hundred frames' worth of a clone made and deleted.
constexpr const char* kCloneAndDelete =
    "global gWorld, gModel, gFrame\n"
    "repeat with i = 1 to 100\n"
    "  gFrame = gFrame + 1\n"
    "  c = gModel.clone(\"c\" & gFrame)\n"
    "  gWorld.deleteModel(\"c\" & gFrame)\n"
    "end repeat";

// A session whose world holds the model that its frames clone and delete, after so many frames of it.
void startCloningAfter(AuthoringSession& session, int frames) {
  session.run(
      "global gWorld, gModel, gFrame\n"
      "gWorld = new(#quellarin3d)\n"
      "gModel = gWorld.newModel(\"a\", gWorld.newModelResource(\"box\", #box))\n"
      "gFrame = 0");
  for (int done = 0; done < frames; done += 100) session.run(kCloneAndDelete);
}

// A hundred frames after 10,000 turn about with a hundred from the first in a session of their own, each round
// adding a hundred to both: `vs_first` is the median of the rounds' ratios.
void BM_CloneAndDeleteEachFrame(benchmark::State& state) {
  AuthoringSession later, first;
  startCloningAfter(later, 10000);
  startCloningAfter(first, 0);
  AlternateTiming timing(state);
  for (auto _ : state) timing.time([&] { later.run(kCloneAndDelete); }, [&] { first.run(kCloneAndDelete); });
  timing.report("vs_first");
}
BENCHMARK(BM_CloneAndDeleteEachFrame)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);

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

// Turn about with the same 60,000 positions set as one list: `vs_whole` is the median of the rounds' ratios.
void BM_MeshVertexWritesOneByOne(benchmark::State& state) {
  runScriptsTurnAbout(state, kBuiltMesh,
                      "global gMesh, gList\nrepeat with i = 1 to 60000\n  gMesh.vertexList[i] = gList[i]\nend repeat",
                      "global gMesh, gList\ngMesh.vertexList = gList", "vs_whole");
}
BENCHMARK(BM_MeshVertexWritesOneByOne)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
