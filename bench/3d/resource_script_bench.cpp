// Scripts that move a mesh's geometry and a texture's image every frame: reading and setting the vertex list of a
// mesh of 10,000 vertices against the same list of vectors kept in a script variable, and giving a texture a 512 by
// 512 image against copying that image's pixels into another of its size.
#include <benchmark/benchmark.h>

#include <string>

#include "script_runs.h"

namespace ruvi {
namespace {

constexpr const char* kMesh =
    "global gMesh, gList\n"
    "m = new(#quellarin3d)\n"
    "gMesh = m.newMesh(\"grid\", 1, 10000)\n"
    "gList = []\n"
    "repeat with i = 1 to 10000\n"
    "  gList.add(vector(i, i * 2, i * 3))\n"
    "end repeat\n"
    "gMesh.vertexList = gList";

// Turn about with its peer, the same vectors copied out of and back into a script variable: `vs_copied` is the median
// of the rounds' ratios.
void BM_MeshVertexListReadAndSet(benchmark::State& state) {
  runScriptsTurnAbout(state, kMesh, "global gMesh\nv = gMesh.vertexList\ngMesh.vertexList = v\nput v.count",
                      "global gList\nv = gList.duplicate()\ngList = v.duplicate()\nput v.count", "vs_copied");
}
BENCHMARK(BM_MeshVertexListReadAndSet)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr const char* kTexture =
    "global gTexture, gImage, gCopy\n"
    "m = new(#quellarin3d)\n"
    "gTexture = m.newTexture(\"frame\")\n"
    "gImage = image(512, 512, 32)\n"
    "gImage.fill(rect(0, 0, 256, 512), rgb(200, 40, 10))\n"
    "gCopy = image(512, 512, 32)";

// Turn about with its peer, one full copy of the image's pixels through the player's image built-ins: `vs_copied` is
// the median of the rounds' ratios.
void BM_TextureSetImage512(benchmark::State& state) {
  runScriptsTurnAbout(state, kTexture, "global gTexture, gImage\ngTexture.image = gImage",
                      "global gImage, gCopy\ngCopy.copyPixels(gImage, gImage.rect, gImage.rect)", "vs_copied");
}
BENCHMARK(BM_TextureSetImage512)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
