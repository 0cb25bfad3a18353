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

// A world of 1,000 boxes, each under a shader of its own over one texture, drawn at the member's size, as the frame
// of a large scene: most of the time goes to choosing each mesh's pass and drawing it.
constexpr const char* kTexturedBoxes =
    "global gMember\n"
    "gMember = new(#quellarin3d)\n"
    "gMember.directionalPreset = #none\n"
    "picture = image(2, 2, 24)\n"
    "picture.fill(picture.rect, rgb(0, 120, 200))\n"
    "t = gMember.newTexture(\"t\", #fromImageObject, picture)\n"
    "r = gMember.newModelResource(\"r\", #box)\n"
    "r.width = 4\n"
    "r.height = 4\n"
    "r.length = 4\n"
    "repeat with n = 0 to 999\n"
    "  s = gMember.newShader(\"s\" & n, #standard)\n"
    "  s.texture = t\n"
    "  b = gMember.newModel(\"b\" & n, r)\n"
    "  b.shaderList = s\n"
    "  b.transform.position = vector((n mod 40) * 5 - 100, (n / 40) * 5 - 60, 0)\n"
    "end repeat";

void BM_MemberImageOfTexturedBoxes(benchmark::State& state) {
  runScriptFrames(state, kTexturedBoxes,
                  "global gMember\n"
                  "gMember.bgColor = rgb(255 - gMember.bgColor.red, 0, 0)\n"
                  "i = gMember.image\n"
                  "i.getPixel(0, 0)",
                  1000);
}
BENCHMARK(BM_MemberImageOfTexturedBoxes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
