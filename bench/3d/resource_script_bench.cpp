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

void BM_MeshVertexListReadAndSet(benchmark::State& state) {
  runScriptFrames(state, kMesh, "global gMesh\nv = gMesh.vertexList\ngMesh.vertexList = v\nput v.count", 10000);
}
BENCHMARK(BM_MeshVertexListReadAndSet)->Unit(benchmark::kMillisecond);

// The peer: the same vectors copied out of and back into a script variable.
void BM_ScriptListOfVectorsCopied(benchmark::State& state) {
  runScriptFrames(state, kMesh, "global gList\nv = gList.duplicate()\ngList = v.duplicate()\nput v.count", 10000);
}
BENCHMARK(BM_ScriptListOfVectorsCopied)->Unit(benchmark::kMillisecond);

constexpr const char* kTexture =
    "global gTexture, gImage, gCopy\n"
    "m = new(#quellarin3d)\n"
    "gTexture = m.newTexture(\"frame\")\n"
    "gImage = image(512, 512, 32)\n"
    "gImage.fill(rect(0, 0, 256, 512), rgb(200, 40, 10))\n"
    "gCopy = image(512, 512, 32)";

void BM_TextureSetImage512(benchmark::State& state) {
  runScriptFrames(state, kTexture, "global gTexture, gImage\ngTexture.image = gImage", 1);
}
BENCHMARK(BM_TextureSetImage512)->Unit(benchmark::kMillisecond);

// The peer: one full copy of the image's pixels through the player's image built-ins.
void BM_ImageCopyPixels512(benchmark::State& state) {
  runScriptFrames(state, kTexture, "global gImage, gCopy\ngCopy.copyPixels(gImage, gImage.rect, gImage.rect)", 1);
}
BENCHMARK(BM_ImageCopyPixels512)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
