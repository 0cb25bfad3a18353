// What a frame of behaviours costs, and what their access to a sprite allocates.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <malloc.h>
#include <atomic>

#include <cstdlib>

#include "moving_sprites.h"
#include "support/headless_player.h"

namespace {
std::atomic<int64_t> allocations = 0;
}

[[gnu::noinline]] void* operator new(size_t size) {
  ++allocations;
  if (void* block = std::malloc(size)) return block;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, size_t) noexcept { std::free(block); }

namespace ruvi {
namespace {

const ScriptTexts kScripts = {
    {"kMover", kMover},
    {"kLooper", "on exitFrame me\n  if sprite(1).locH > 0 then put 1\n  go to the frame\nend"},
};

// With drawing. `heap_bytes` is what the heap holds with the movie playing, from which the cost of a sprite follows.
void FrameOfMovingBehaviours(benchmark::State& state) {
  TestBundle bundle;
  bundle.author("a.vmov", movingSpritesMovie(static_cast<int>(state.range(0)), "image(8, 8, 32)"), kScripts);
  HeadlessPlayer player(bundle);
  for (auto _ : state) {
    int ticks = 0;
    do player.tick();
    while (player.output().empty() && ++ticks < 100);
    if (ticks == 100) state.SkipWithError("the sprites do not move");
  }
  const struct mallinfo2 heap = mallinfo2();
  state.counters["heap_bytes"] = static_cast<double>(heap.uordblks + heap.hblkhd);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(FrameOfMovingBehaviours)
    ->Arg(125)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

// The counter is what 100,000 turns of the loop allocate beyond what one does.
void IntegerProperties(benchmark::State& state) {
  AuthoringSession session;
  const auto allocationsOf = [&session](int turns) {
    const int64_t before = allocations;
    session.run(
        fmt::format("s = sprite(1)\nrepeat with i = 1 to {}\ns.locH = s.ink + 1\n"
                    "set the ink of sprite 1 to the locH of sprite 1\nend repeat",
                    turns));
    return allocations - before;
  };
  allocationsOf(1);
  for (auto _ : state) state.counters["allocations"] = static_cast<double>(allocationsOf(100'000) - allocationsOf(1));
}
BENCHMARK(IntegerProperties)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
