// Reading every line, word, item or character of a text in turn, over a text of 10,000 lines turn about with one of
// 1,000, in plain ASCII and with accented letters. The loop should take time in proportion to the text: `vs_tenth`
// is the median of the rounds' ratios of the long text's time over the short one's.
#include <benchmark/benchmark.h>
#include <fmt/core.h>

#include "peer_timing.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

constexpr int64_t kShortLines = 1'000;
constexpr int64_t kLongLines = 10'000;

std::string textOf(int64_t lines, bool ascii) {
  std::string text;
  for (int64_t line = 1; line <= lines; ++line) {
    text += fmt::format("{} the {} quick, brown fox, jumps\n", line, ascii ? "very" : "tr\xC3\xA8s");
  }
  return text;
}

// Each item of the long text is one chunk read.
void everyChunk(benchmark::State& state, const char* chunk, bool ascii) {
  AuthoringSession session;
  session.run(
      "global gShort, gLong\ngShort = kShort\ngLong = kLong\nm = new(#script)\nm.scriptText = kLoop",
      {{"kShort", textOf(kShortLines, ascii)},
       {"kLong", textOf(kLongLines, ascii)},
       {"kLoop", fmt::format("global gShort, gLong\non work which\n  t = gShort\n  if which = 1 then t = gLong\n"
                             "  n = the number of {0}s in t\n"
                             "  repeat with i = 1 to n\n    x = {0} i of t\n  end repeat\n  put n\nend",
                             chunk)}});
  const std::string count = session.run("work(1)");
  if (session.run("work(0)") == count) return state.SkipWithError("the two texts hold as many chunks");
  AlternateTiming timing(state);
  for (auto _ : state) timing.time([&] { session.run("work(1)"); }, [&] { session.run("work(0)"); });
  timing.report("vs_tenth");
  state.SetItemsProcessed(state.iterations() * std::stoll(count));
}

void everyChunks(benchmark::internal::Benchmark* bench) {
  bench->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(everyChunk, line, "line", true)->Apply(everyChunks);
BENCHMARK_CAPTURE(everyChunk, word, "word", true)->Apply(everyChunks);
BENCHMARK_CAPTURE(everyChunk, item, "item", true)->Apply(everyChunks);
BENCHMARK_CAPTURE(everyChunk, char, "char", true)->Apply(everyChunks);
BENCHMARK_CAPTURE(everyChunk, lineAccented, "line", false)->Apply(everyChunks);
BENCHMARK_CAPTURE(everyChunk, wordAccented, "word", false)->Apply(everyChunks);
BENCHMARK_CAPTURE(everyChunk, itemAccented, "item", false)->Apply(everyChunks);
BENCHMARK_CAPTURE(everyChunk, charAccented, "char", false)->Apply(everyChunks);

}  // namespace
}  // namespace ruvi
