// Reading a 3D member's image: the world, its colour changed so that it is drawn anew, drawn at the member's 240 by
// 320 pixels in a hidden context, read back from its render texture and copied into a new image whose pixel a script
// reads, turn about with one copy of an image of that size through the player's image built-ins.
#include <benchmark/benchmark.h>

#include "script_runs.h"

namespace ruvi {
namespace {

constexpr const char* kWorld =
    "global gMember, gPlain, gCopy\n"
    "gMember = new(#quellarin3d)\n"
    "gMember.newModel(\"ball\", gMember.newModelResource(\"b\", #sphere))\n"
    "gPlain = image(240, 320, 32)\n"
    "gPlain.fill(gPlain.rect, rgb(200, 40, 10))\n"
    "gCopy = image(240, 320, 32)";

// `vs_copied` is the median of the rounds' ratios.
void BM_MemberImage(benchmark::State& state) {
  runScriptsTurnAbout(state, kWorld,
                      "global gMember\n"
                      "gMember.bgColor = rgb(255 - gMember.bgColor.red, 0, 0)\n"
                      "i = gMember.image\n"
                      "i.getPixel(0, 0)",
                      "global gPlain, gCopy\ngCopy.copyPixels(gPlain, gPlain.rect, gPlain.rect)", "vs_copied");
}
BENCHMARK(BM_MemberImage)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
