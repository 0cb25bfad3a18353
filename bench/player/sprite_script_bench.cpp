// Reading and writing a sprite property from both syntaxes.
#include <benchmark/benchmark.h>
#include <fmt/core.h>
#include <malloc.h>

#include "support/headless_player.h"

namespace ruvi {
namespace {

constexpr int kRounds = 100'000;

double bytesInUse() { return static_cast<double>(mallinfo2().uordblks); }

// What the JavaScript engine holds after a collection, as a script asks for it; 0 without JavaScript.
constexpr const char* kEngineBytes = "function engineBytes() { _system.gc(); return _system.gcBytes(); }";

double engineBytesInUse(AuthoringSession& session, bool javaScript) {
  return javaScript ? std::stod(session.run("put engineBytes()")) : 0;
}

// Each item is one read and one write, or one call. After the first run and a collection, `grown` is the growth of
// the heap in bytes and `engineGrown` that of the engine's own heap.
void spriteLoop(benchmark::State& state, const char* syntax, const std::string& script) {
  const bool javaScript = std::string_view(syntax) == "javascript";
  AuthoringSession session;
  session.run(fmt::format("m = new(#script)\nm.scriptSyntax = #{}\nm.scriptText = kLoop", syntax),
              {{"kLoop", javaScript ? script + "\n" + kEngineBytes : script}});
  const std::string call = fmt::format("work({})", kRounds);
  if (const std::string output = session.run(call); !output.empty()) return state.SkipWithError(output.c_str());
  const double engineBefore = engineBytesInUse(session, javaScript);
  const double before = bytesInUse();
  for (auto _ : state) session.run(call);
  state.SetItemsProcessed(state.iterations() * kRounds);
  state.counters["engineGrown"] = engineBytesInUse(session, javaScript) - engineBefore;
  state.counters["grown"] = bytesInUse() - before;
}
BENCHMARK_CAPTURE(spriteLoop, ormel, "ormel",
                  "on work n\ns = sprite(1)\nrepeat with i = 1 to n\ns.locH = 1 - s.locH\nend repeat\nend");
BENCHMARK_CAPTURE(spriteLoop, ormelTheForm, "ormel",
                  "on work n\nrepeat with i = 1 to n\nset the locH of sprite 1 to 1 - the locH of sprite 1\n"
                  "end repeat\nend");
BENCHMARK_CAPTURE(spriteLoop, javaScript, "javascript",
                  "function work(n) { var s = sprite(1); for (var i = 0; i < n; i++) s.locH = 1 - s.locH; }");
// A script that moves a puppet of a bitmap and reads back where it went, which a rectangle read after a change makes
// the stage work out anew.
constexpr const char* kPuppet =
    "global gMade\non work n\ns = sprite(1)\nif voidP(gMade) then\ngMade = new(#bitmap)\n"
    "gMade.image = image(32, 32, 32)\ns.puppet = TRUE\ns.member = gMade\nend if\nrepeat with i = 1 to n\n";
BENCHMARK_CAPTURE(spriteLoop, ormelSetThenReadLoc, "ormel",
                  std::string(kPuppet) + "s.loc = point(i mod 2, 0)\nx = s.loc\nend repeat\nend");
BENCHMARK_CAPTURE(spriteLoop, ormelSetLocThenReadRect, "ormel",
                  std::string(kPuppet) + "s.loc = point(i mod 2, 0)\nx = s.rect\nend repeat\nend");
BENCHMARK_CAPTURE(spriteLoop, ormelSetThenReadRect, "ormel",
                  std::string(kPuppet) + "s.rect = rect(i mod 2, 0, 32, 32)\nx = s.rect\nend repeat\nend");
// Three crossings a round (sprite, point and the write), each of which makes objects on both sides.
BENCHMARK_CAPTURE(spriteLoop, javaScriptNewObjects, "javascript",
                  "function work(n) { for (var i = 0; i < n; i++) sprite(1).loc = point(i % 2, 0); }")
    ->Iterations(30);

}  // namespace
}  // namespace ruvi
