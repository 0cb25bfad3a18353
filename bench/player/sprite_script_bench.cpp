// Scripts that drive sprites: single properties from both syntaxes, and whole frames of behaviours.
#include <benchmark/benchmark.h>
#include <fmt/core.h>
#include <malloc.h>

#include "support/headless_player.h"

namespace ruvi {
namespace {

constexpr int kRounds = 100'000;

double bytesInUse() { return static_cast<double>(mallinfo2().uordblks); }

// Each item is one read and one write, or one call; `grown` is the growth of the heap in bytes after the first run.
void spriteLoop(benchmark::State& state, const char* syntax, const char* script) {
  AuthoringSession session;
  session.run(fmt::format("m = new(#script)\nm.scriptSyntax = #{}\nm.scriptText = kLoop", syntax), {{"kLoop", script}});
  const std::string call = fmt::format("work({})", kRounds);
  if (const std::string output = session.run(call); !output.empty()) return state.SkipWithError(output.c_str());
  const double before = bytesInUse();
  for (auto _ : state) session.run(call);
  state.SetItemsProcessed(state.iterations() * kRounds);
  state.counters["grown"] = bytesInUse() - before;
}
BENCHMARK_CAPTURE(spriteLoop, ormel, "ormel",
                  "on work n\ns = sprite(1)\nrepeat with i = 1 to n\ns.locH = 1 - s.locH\nend repeat\nend");
BENCHMARK_CAPTURE(spriteLoop, ormelTheForm, "ormel",
                  "on work n\nrepeat with i = 1 to n\nset the locH of sprite 1 to 1 - the locH of sprite 1\n"
                  "end repeat\nend");
BENCHMARK_CAPTURE(spriteLoop, javaScript, "javascript",
                  "function work(n) { var s = sprite(1); for (var i = 0; i < n; i++) s.locH = 1 - s.locH; }");
BENCHMARK_CAPTURE(spriteLoop, javaScriptNewObjects, "javascript",
                  "function work(n) { for (var i = 0; i < n; i++) sprite(1).loc = point(i % 2, 0); }")
    ->Iterations(30);

void frameOfBehaviours(benchmark::State& state) {
  TestBundle bundle;
  const std::string statements = fmt::format(R"(
    new(#bitmap).image = image(8, 8, 32)
    repeat with text in [kMover, kStay]
      m = new(#script)
      m.scriptType = #score
      m.scriptText = text
    end repeat
    beginRecording
    repeat with channel = 1 to {}
      sprite(channel).member = member(1)
      sprite(channel).loc = point(channel mod 40 * 12, channel / 40 * 12)
      sprite(channel).scriptNum = 2
    end repeat
    set the frameScript to 3
    set the frameTempo to 60
    updateFrame
    endRecording)",
                                             state.range(0));
  bundle.author("a.vmov", statements,
                {{"kMover", "on enterFrame me\ns = sprite(me.spriteNum)\ns.locH = (s.locH + 1) mod 480\nend"},
                 {"kStay", "on exitFrame\ngo the frame\nend"}});
  HeadlessPlayer player(bundle);
  for (auto _ : state) player.tick();
  state.SetComplexityN(state.range(0));
}
BENCHMARK(frameOfBehaviours)->Arg(125)->Arg(250)->Arg(500)->Arg(1000)->Complexity(benchmark::oN);

}  // namespace
}  // namespace ruvi
