#include <benchmark/benchmark.h>

#include "stage/score/score.h"

namespace ruvi {
namespace {

constexpr int kFrames = 10'000;
constexpr int kMovingSprites = 100;

Ref<ScoreData> longScore() {
  FrameWriter writer(kMaxSpriteChannels);
  FrameBuffer frame(kMaxFrameChannels);
  for (int number = 1; number <= kFrames; ++number) {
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

}  // namespace
}  // namespace ruvi
