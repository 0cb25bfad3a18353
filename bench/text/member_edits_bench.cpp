// Edits of a text member through its chunks, m.char[i] = "x" (or "y"), in texts of 60,000 and 600,000 characters,
// beside the same edits made on the member's engine document directly (the counter "ratio" is ours over the engine's,
// in the same run). An edit should cost the same however long the text is.
#include <benchmark/benchmark.h>
#include <fmt/core.h>

#include <chrono>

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
                                     "    m.char[at + i] = c\n  end repeat\nend",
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
BENCHMARK(memberCharEdits)->Arg(60'000)->Arg(600'000)->ArgName("characters")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
