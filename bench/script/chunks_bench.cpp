// Reading every line, word, item or character of a text in turn, over texts of 1,000 and 10,000 lines, in plain
// ASCII and with accented letters. The loop should take time in proportion to the text.
#include <benchmark/benchmark.h>
#include <fmt/core.h>

#include "support/headless_player.h"

namespace ruvi {
namespace {

std::string textOf(int64_t lines, bool ascii) {
  std::string text;
  for (int64_t line = 1; line <= lines; ++line) {
    text += fmt::format("{} the {} quick, brown fox, jumps\n", line, ascii ? "very" : "tr\xC3\xA8s");
  }
  return text;
}

// Each item is one chunk read.
void everyChunk(benchmark::State& state, const char* chunk, bool ascii) {
  AuthoringSession session;
  session.run("global gText\ngText = kText\nm = new(#script)\nm.scriptText = kLoop",
              {{"kText", textOf(state.range(0), ascii)},
               {"kLoop", fmt::format("global gText\non work\n  n = the number of {0}s in gText\n"
                                     "  repeat with i = 1 to n\n    x = {0} i of gText\n  end repeat\n  put n\nend",
                                     chunk)}});
  const std::string count = session.run("work()");
  for (auto _ : state) session.run("work()");
  state.SetItemsProcessed(state.iterations() * std::stoll(count));
}

void everyChunks(benchmark::internal::Benchmark* bench) {
  bench->Arg(1'000)->Arg(10'000)->ArgName("lines")->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(everyChunk, line, "line", true)->Apply(everyChunks);
BENCHMARK_CAPTURE(everyChunk, word, "word", true)->Apply(everyChunks);
BENCHMARK_CAPTURE(everyChunk, item, "item", true)->Apply(everyChunks);
BENCHMARK_CAPTURE(everyChunk, char, "char", true)->Apply(everyChunks);
BENCHMARK_CAPTURE(everyChunk, lineAccented, "line", false)->Apply(everyChunks);
BENCHMARK_CAPTURE(everyChunk, wordAccented, "word", false)->Apply(everyChunks);
BENCHMARK_CAPTURE(everyChunk, charAccented, "char", false)->Apply(everyChunks);

}  // namespace
}  // namespace ruvi
