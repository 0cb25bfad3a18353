// A whole movie frame of 1, 100 or 1,000 moving sprites, each of a 128-pixel bitmap moved by a behaviour, played for
// some ticks by the player with a window and without one, both as fast as it can and paced at 60 ticks a second as
// with a window, where the caches and the processor's clock cool between ticks as they do in a window's run. Run it
// under a display, for instance with xvfb-run. The counters are the processor time a frame drawn, and the frames a
// second that the movie, which asks for 60, reached. A window's player also wakes for ticks in which no frame is due,
// and their cost counts in its frames'. A frame's time is that of a long run less that of a short one, over the frames
// between, so that starting the player and its OpenGL, which the first frame's benchmark times, is left out; the whole
// long run's time a frame is shown beside it. The frames a second are those of the long run less the short one's too.
#include <sys/resource.h>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>

#include "moving_sprites.h"
#include "printed_play.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

constexpr uint64_t kTicks = 120;
constexpr uint64_t kStartTicks = 20;

double processorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The frames drawn, printed as the movie stops.
constexpr const char* kLooper = R"(global gFrames
on exitFrame
  gFrames = gFrames + 1
  go the frame
end)";

constexpr const char* kCounter = R"(global gFrames
on stopMovie
  put "frames" && gFrames
end)";

enum class Run { Headless, HeadlessPaced, Window };

void movingSprites(benchmark::State& state, Run run) {
  TestBundle bundle;
  bundle.author(
      "a.vmov",
      movingSpritesMovie(static_cast<int>(state.range(0)),
                         "image(128, 128, 32)\nm.image.fill(0, 0, 128, 128, rgb(200, 40, 40))",
                         "counter = new(#script)\ncounter.scriptType = #movie\ncounter.scriptText = kCounter\n"),
      {{"kMover", kMover}, {"kLooper", kLooper}, {"kCounter", kCounter}});
  bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
  double started = 0;
  double busy = 0;
  double startWall = 0;
  double wall = 0;
  double startFrames = 0;
  double frames = 0;
  for (auto _ : state) {
    for (const uint64_t ticks : {kStartTicks, kTicks}) {
      const double before = processorSeconds();
      const auto start = std::chrono::steady_clock::now();
      int status = 0;
      const std::string printed = playPrinting(
          {.bundle = bundle.path(), .headless = run != Run::Window, .paced = run == Run::HeadlessPaced, .ticks = ticks},
          status);
      const double seconds = processorSeconds() - before;
      const size_t said = printed.find("frames ");
      if (status != 0 || said == std::string::npos) {
        return state.SkipWithError("the player did not run; is there a display?");
      }
      const double drawn = std::atof(printed.c_str() + said + 7);
      (ticks == kTicks ? busy : started) += seconds;
      (ticks == kTicks ? frames : startFrames) += drawn;
      (ticks == kTicks ? wall : startWall) +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
  }
  state.counters["processor_per_frame"] = (busy - started) / (frames - startFrames);
  state.counters["processor_per_frame_with_start"] = busy / frames;
  state.counters["frames_per_second"] = (frames - startFrames) / (wall - startWall);
  state.counters["frames_per_tick"] = frames / (static_cast<double>(kTicks) * static_cast<double>(state.iterations()));
}

BENCHMARK_CAPTURE(movingSprites, headless, Run::Headless)
    ->Arg(1)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(movingSprites, headless_paced, Run::HeadlessPaced)
    ->Arg(1)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(movingSprites, window, Run::Window)
    ->Arg(1)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
