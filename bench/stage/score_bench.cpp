#include <benchmark/benchmark.h>

#include "stage/score/score.h"

namespace ruvi {
namespace {

constexpr int kFrames = 10'000;
constexpr int kMovingSprites = 100;

Ref<ScoreData> longScore(int frames = kFrames) {
  FrameWriter writer(kMaxSpriteChannels);
  FrameBuffer frame(kMaxFrameChannels);
  for (int number = 1; number <= frames; ++number) {
    for (int index = 0; index < kMovingSprites; ++index) frame[recordOfSprite(index)].set(sprite_field::kLocH, number);
    writer.append(frame);
  }
  return score_NewData(std::move(writer).finish());
}

// The peer is the same score without snapshots, which replays from its start.
void goBackOneFrame(benchmark::State& state, bool snapshots) {
  const Ref<ScoreRecord> score = score_New(nullptr, 0, nullptr);
  score_SetData(*score, longScore(), 0, snapshots);
  for (auto _ : state) {
    score->head.frame = kFrames;
    score_GoToFrame(*score, kFrames - 1, Tracking::On);
  }
}
BENCHMARK_CAPTURE(goBackOneFrame, snapshots, true);
BENCHMARK_CAPTURE(goBackOneFrame, replay, false);

// Going back one frame from frames spread over the second half of scores of different lengths: past some length the
// cost should stay the same.
void goBackOneFrameIn(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  const Ref<ScoreRecord> score = score_New(nullptr, 0, nullptr);
  score_SetData(*score, longScore(frames), 0, true);
  int turn = 0;
  for (auto _ : state) {
    const int from = frames / 2 + 1 + static_cast<int>((turn++ * int64_t{7919}) % (frames / 2));
    score->head.frame = from;
    score_GoToFrame(*score, from - 1, Tracking::On);
  }
  state.counters["snapshots"] = static_cast<double>(score->snapshots.size());
}
BENCHMARK(goBackOneFrameIn)->ArgName("frames")->Arg(1'000)->Arg(10'000)->Arg(100'000);

}  // namespace
}  // namespace ruvi
