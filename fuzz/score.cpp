// Loads a score, plays it, jumps about in it, records into it, and checks that what it saves loads again.

#include <cstdlib>

#include "stage/cycle/frame_cycle.h"
#include "stage/score/recording.h"
#include "stage/score/score_chunk.h"
#include "support/test_stage.h"

namespace ruvi {
namespace {

// Bounds the playing of a decoded score. The entry point first checks that the score survives
// encoding and decoding, then puts it on a stage, where play runs and jumps between frames and
// record edits the stage's score.
constexpr int kFramesToPlay = 60;

void play(StageContext& stage) {
  for (int frame = 0; frame < kFramesToPlay; ++frame) {
    stage_RunCycleSlice(stage, kDefaultSliceBudget, nullptr);
    if (!stage_AdvanceFrame(stage)) break;
  }
  // Jumps to the last frame, the first and the middle: 9 frames give 9, 1 and 4, while a single
  // frame gives 1, 1 and 0.
  for (const int frame : {stage_GetFrameCount(stage), 1, stage_GetFrameCount(stage) / 2}) stage_GoToFrame(stage, frame);
}

void record(ScoreRecord& score) {
  if (!score_BeginRecording(score, RecordingMode::WithSpans)) return;
  score_CommitChannelEdit(score, recordOfSprite(0), {1, 1});
  score_RecordInsertFrame(score);
  score_RecordClearFrame(score);
  score_StepFrame(score, Tracking::On);
  score_ApplyPendingSpans(score);
  score_RecordDeleteFrame(score);
  score_EndRecording(score, {.appendCurrent = true});
}

}  // namespace
}  // namespace ruvi

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace ruvi;
  const Ref<ScoreData> data = decodeScore({bytes, size}).data;
  if (!data) return 0;
  if (!decodeScore(encodeScore(*data)).data) std::abort();

  TestStage stage;
  if (!stage.play(data)) return 0;
  play(*stage);
  record(*stage->score);
  // Encodes once more after the edits; the result is dropped, so it is not checked by decoding.
  encodeScore(*data);
  return 0;
}
