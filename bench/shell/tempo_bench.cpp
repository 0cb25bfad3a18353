// How long a movie's frames last on the real clock, with a window, beside the length that its tempo gives them. Run it
// under a display, for instance with xvfb-run. The counter `of_tempo` is the time of 60 frames over 60 frames' worth
// of the tempo, which is 1 when the movie keeps to its tempo.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include <fmt/core.h>

#include "printed_play.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

constexpr int kFramesTimed = 60;

constexpr const char* kTiming = R"(global gStart
on enterFrame
  if the frame = 2 then gStart = the milliseconds
  if the frame = 62 then
    put the milliseconds - gStart
    halt
  end if
end)";

// The movie prints the milliseconds from entering frame 2 to entering frame 62, and halts.
std::string tempoMovie(int tempo) {
  return fmt::format(R"(
    m = new(#script)
    m.scriptType = #movie
    m.scriptText = kTiming
    beginRecording
    repeat with i = 1 to {}
      _movie.frameTempo = {}
      updateFrame
    end repeat
    endRecording)",
                     kFramesTimed + 3, tempo);
}

void framesAtTempo(benchmark::State& state) {
  const auto tempo = static_cast<int>(state.range(0));
  TestBundle bundle;
  bundle.author("a.vmov", tempoMovie(tempo), {{"kTiming", kTiming}});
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
  const double expected = kFramesTimed * 1000.0 / tempo;
  state.counters["of_tempo"] = measured / static_cast<double>(state.iterations()) / expected;
}

BENCHMARK(framesAtTempo)
    ->Arg(15)
    ->Arg(30)
    ->Arg(50)
    ->Arg(60)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
