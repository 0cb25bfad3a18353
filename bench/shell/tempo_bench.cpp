// How long a movie's frames last on the real clock, with a window, beside the length that its tempo gives them. Run it
// under a display, for instance with xvfb-run. The counter `of_tempo` is the time of the frames timed over their worth
// of the tempo, which is 1 when the movie keeps to its tempo: 60 frames once the movie plays, and the first 10 from the
// frame that the player shows first.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include <fmt/core.h>

#include "printed_play.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

constexpr int kFramesTimed = 60;
constexpr int kFirstFramesTimed = 10;

// A movie at `tempo` whose script prints the milliseconds from entering frame `first` to entering the frame `frames`
// later, and halts; it is made by `authoring`, whose kTiming is `timing`.
struct TempoMovie {
  std::string authoring, timing;
};

TempoMovie tempoMovie(int tempo, int first, int frames) {
  return {.authoring = fmt::format(R"(
    m = new(#script)
    m.scriptType = #movie
    m.scriptText = kTiming
    beginRecording
    repeat with i = 1 to {}
      _movie.frameTempo = {}
      updateFrame
    end repeat
    endRecording)",
                                   first + frames + 2, tempo),
          .timing = fmt::format(R"(global gStart
on enterFrame
  if the frame = {} then gStart = the milliseconds
  if the frame = {} then
    put the milliseconds - gStart
    halt
  end if
end)",
                                first, first + frames)};
}

// The time of `frames` frames from entering frame `first` on, and its counter `of_tempo`.
void timeFrames(benchmark::State& state, int tempo, int first, int frames) {
  const TempoMovie movie = tempoMovie(tempo, first, frames);
  TestBundle bundle;
  bundle.author("a.vmov", movie.authoring, {{"kTiming", movie.timing}});
  bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
  double measured = 0;
  for (auto _ : state) {
    int status = 0;
    const std::string printed = playPrinting({.bundle = bundle.path()}, status);
    const double milliseconds = std::atof(printed.substr(printed.find_first_of("0123456789")).c_str());
    if (status != 0 || milliseconds <= 0) return state.SkipWithError("the player did not run; is there a display?");
    state.SetIterationTime(milliseconds / 1000);
    measured += milliseconds;
  }
  const double expected = frames * 1000.0 / tempo;
  state.counters["of_tempo"] = measured / static_cast<double>(state.iterations()) / expected;
}

void framesAtTempo(benchmark::State& state) { timeFrames(state, static_cast<int>(state.range(0)), 2, kFramesTimed); }

// The first frames, from the one that the player shows first: the window's opening is not theirs to take.
void firstFramesAtTempo(benchmark::State& state) {
  timeFrames(state, static_cast<int>(state.range(0)), 1, kFirstFramesTimed);
}

BENCHMARK(framesAtTempo)
    ->Arg(15)
    ->Arg(30)
    ->Arg(50)
    ->Arg(60)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(firstFramesAtTempo)->Arg(30)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
