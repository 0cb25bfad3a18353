// A script's loop over every pixel of a text member's image, beside the same loop over a plain image of its size
// made by the script, turn about in one session (the counter "vs_plain" is ours over the plain image's). The image
// that a text member answers owns its pixels, so a read of one costs what it costs in any image.
#include <benchmark/benchmark.h>

#include <chrono>

#include "support/headless_player.h"

namespace ruvi {
namespace {

constexpr std::string_view kSetUp = R"(global gText, gPlain
m = new(#text)
m.text = "The quick brown fox jumps over the lazy dog," & RETURN & "and then over the lazy cat."
m.width = 500
gText = m.image
gPlain = image(gText.width, gText.height, 32)
n = new(#script)
n.scriptText = kWalk)";

constexpr std::string_view kWalk = R"(on walk img
  s = 0
  repeat with y = 0 to img.height - 1
    repeat with x = 0 to img.width - 1
      s = s + img.getPixel(x, y).red
    end repeat
  end repeat
  return s
end)";

template <class Work>
double secondsOf(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void textImagePixels(benchmark::State& state) {
  AuthoringSession session;
  session.run(kSetUp, {{"kWalk", std::string(kWalk)}});
  const std::string size = session.run("global gText\nput gText.width * gText.height");
  if (size.empty() || size == "0") return state.SkipWithError(("the text's image holds " + size + " pixels").c_str());
  double ours = 0, plain = 0;
  for (auto _ : state) {
    const double seconds = secondsOf([&] { session.run("global gText\nwalk(gText)"); });
    state.SetIterationTime(seconds);
    ours += seconds;
    plain += secondsOf([&] { session.run("global gPlain\nwalk(gPlain)"); });
  }
  state.counters["vs_plain"] = ours / plain;
  state.counters["pixels"] = std::stod(size);
}
BENCHMARK(textImagePixels)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
