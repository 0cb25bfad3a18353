// Edits of a text member through its chunks, m.char[i] = "x" (or "y"), in a text of 600,000 characters beside the same
// edits made on the member's engine document directly (the counter "ratio" is ours over the engine's, in the same run),
// and turn about with the same edits in a text of 60,000 (`vs_smaller`): an edit should cost the same however long the
// text is. Each run of edits ends by reading the member's height, which lays out what the edits changed.
#include <benchmark/benchmark.h>
#include <fmt/core.h>

#include <chrono>

#include "peer_timing.h"
#include "styledtext/document/document.h"
#include "styledtext/editing/delete_text.h"
#include "styledtext/editing/insert_text.h"
#include "styledtext/engine/globals.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

constexpr int kEdits = 200;

std::string textOf(int64_t characters) {
  std::string text;
  while (static_cast<int64_t>(text.size()) < characters) text += "The quick brown fox jumps over the lazy dog.\r";
  text.resize(static_cast<size_t>(characters));
  return text;
}

// The same replacements of one character, on an engine document alone.
double engineSeconds(const std::string& text) {
  SteMemGlobals memory;
  SteGlobals globals;
  ste_InitMemGlobals(memory, 0);
  ste_InitGlobals(globals, memory);
  double seconds = 0;
  {
    SteDocPtr document = ste_NewDefaultDocument(globals);
    ste_InsertText(*document, text.data(), static_cast<int64_t>(text.size()), 0, kInsertRaw, 0, 0);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kEdits; ++i) {
      const int64_t at = static_cast<int64_t>(text.size()) / 2 + i;
      const SteRange range{at, at + 1};
      ste_DeleteRange(*document, &range, 0);
      ste_InsertText(*document, "x", 1, at, kInsertRaw, 0, 0);
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  ste_DisposeGlobals(globals, 0);
  ste_DisposeMemGlobals(memory);
  return seconds;
}

void memberCharEdits(benchmark::State& state) {
  AuthoringSession session;
  const std::string text = textOf(state.range(0));
  session.run("m = new(#text, member 1)\nm.text = kText\nn = new(#script)\nn.scriptText = kEdit",
              {{"kText", text},
               {"kEdit", fmt::format("on work c\n  m = member(1)\n  at = {}\n  repeat with i = 1 to {}\n"
                                     "    m.char[at + i] = c\n  end repeat\n  h = m.height\nend",
                                     text.size() / 2, kEdits)}});
  double ours = 0;
  bool odd = false;
  for (auto _ : state) {
    // Each round puts other characters than the last one did, so that every edit changes the text, as each of the
    // engine's edits does.
    odd = !odd;
    const auto start = std::chrono::steady_clock::now();
    session.run(odd ? "work(\"x\")" : "work(\"y\")");
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double peer = engineSeconds(text);
  state.counters["ratio"] = ours / static_cast<double>(state.iterations()) / peer;
  state.SetItemsProcessed(state.iterations() * kEdits);
}
BENCHMARK(memberCharEdits)->Arg(600'000)->ArgName("characters")->Unit(benchmark::kMillisecond);

// Two members of one script run, of 600,000 and 60,000 characters, each round editing both, the first of the two
// changing from round to round; the median of the rounds' ratios counts.
void memberCharEditsTurnAbout(benchmark::State& state) {
  AuthoringSession session;
  const std::string large = textOf(state.range(0)), small = textOf(state.range(1));
  session.run(
      "a = new(#text, member 1)\na.text = kLarge\nb = new(#text, member 2)\nb.text = kSmall\n"
      "n = new(#script)\nn.scriptText = kEdit",
      {{"kLarge", large},
       {"kSmall", small},
       {"kEdit", fmt::format("on work c, which, at\n  m = member(which)\n  repeat with i = 1 to {}\n"
                             "    m.char[at + i] = c\n  end repeat\n  h = m.height\nend",
                             kEdits)}});
  const std::string largeAt = std::to_string(large.size() / 2), smallAt = std::to_string(small.size() / 2);
  AlternateTiming timing(state);
  bool odd = false;
  for (auto _ : state) {
    // Other characters than the round before, so that every edit changes the text.
    odd = !odd;
    const std::string c = odd ? "\"x\"" : "\"y\"";
    const std::string onLarge = "work(" + c + ", 1, " + largeAt + ")", onSmall = "work(" + c + ", 2, " + smallAt + ")";
    timing.time([&] { session.run(onLarge); }, [&] { session.run(onSmall); });
  }
  timing.report("vs_smaller");
}
BENCHMARK(memberCharEditsTurnAbout)
    ->ArgNames({"characters", "over"})
    ->Args({600'000, 60'000})
    ->Iterations(21)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
