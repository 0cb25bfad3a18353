// A whole movie frame of 1,000 moving sprites, each of a 128-pixel bitmap moved by a behaviour, played for some
// ticks by the player with a window and without one. Run it under a display, for instance with xvfb-run. The
// counters are the processor time a tick, and the ticks a second that the movie, which asks for 60, reached.
#include <sys/resource.h>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>

#include "shell/main_loop.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

constexpr uint64_t kTicks = 120;

double processorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

constexpr const char* kMovie = R"(m = new(#bitmap)
m.image = image(128, 128, 32)
m.image.fill(0, 0, 128, 128, rgb(200, 40, 40))
mover = new(#script)
mover.scriptType = #score
mover.scriptText = kMover
looper = new(#script)
looper.scriptType = #score
looper.scriptText = "on exitFrame" & RETURN & "go the frame" & RETURN & "end"
beginRecording
the frameScript = looper.number
the frameTempo = 60
repeat with i = 1 to {}
  sprite(i).member = m
  sprite(i).loc = point(i * 37 mod 620, i * 11 mod 470)
  sprite(i).scriptNum = mover.number
end repeat
endRecording)";

constexpr const char* kMover = R"(property spriteNum, own
on beginSprite me
  own = sprite(spriteNum)
end
on enterFrame me
  own.locH = (own.locH + 1) mod 620
end)";

void movingSprites(benchmark::State& state, bool window) {
  TestBundle bundle;
  bundle.author("a.vmov", fmt::format(kMovie, state.range(0)), {{"kMover", kMover}});
  bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
  const PlayOptions options = {.bundle = bundle.path(), .headless = !window, .ticks = kTicks};
  double busy = 0;
  double wall = 0;
  for (auto _ : state) {
    const double before = processorSeconds();
    const auto start = std::chrono::steady_clock::now();
    if (playBundle(options) != 0) return state.SkipWithError("the player did not run; is there a display?");
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    busy += processorSeconds() - before;
  }
  const double ticks = static_cast<double>(kTicks * state.iterations());
  state.counters["processor_per_tick"] = busy / ticks;
  state.counters["ticks_per_second"] = ticks / wall;
}

BENCHMARK_CAPTURE(movingSprites, headless, false)->Arg(1000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(movingSprites, window, true)->Arg(1000)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
