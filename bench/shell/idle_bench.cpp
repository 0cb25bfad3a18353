// How much of one processor a player takes while its movie waits on one frame, with a window on the real clock. Run
// it under a display, for instance with xvfb-run. The counters are the processor time over the wall time.
#include <sys/resource.h>

#include <benchmark/benchmark.h>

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

void idlePlayer(benchmark::State& state, const char* settings) {
  TestBundle bundle;
  bundle.author("a.vmov", R"(behaviour = new(#script)
behaviour.scriptType = #score
behaviour.scriptText = "on exitFrame" & RETURN & "go the frame" & RETURN & "end"
beginRecording
set the frameScript to behaviour.number
updateFrame
endRecording)");
  bundle.write("ruvi.ini", std::string("[Movies]\n1=a.vmov\n") + settings);
  const PlayOptions options = {.bundle = bundle.path(), .ticks = kTicks};
  double busy = 0;
  double wall = 0;
  for (auto _ : state) {
    const double before = processorSeconds();
    const auto start = std::chrono::steady_clock::now();
    if (playBundle(options) != 0) return state.SkipWithError("the player did not run; is there a display?");
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    busy += processorSeconds() - before;
  }
  state.counters["processor"] = busy / wall;
  state.counters["ticks_per_second"] = static_cast<double>(kTicks * state.iterations()) / wall;
}

BENCHMARK_CAPTURE(idlePlayer, everyTick, "")->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(idlePlayer, sleepTime50, "[Settings]\nSleepTime=50\n")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
