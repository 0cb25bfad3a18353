#include "player/score/score_recording.h"

#include <algorithm>

#include "movie/movie_change.h"
#include "movie/records/entry_scope.h"
#include "movie/upcalls.h"
#include "player/playback/playback.h"
#include "player/score/score_access.h"
#include "stage/cycle/frame_advance.h"
#include "stage/upcalls.h"
#include "stage/view/presentation.h"

namespace ruvi {
namespace {

// Handlers run as frames are entered and may end the recording, after which the score ignores what is left to do.
template <class Work>
void whileRecording(MovieScriptEnv& env, Work work) {
  const Ref<StageContext> stage(env.recordingStage);
  if (!stage) return;
  if (!stage->isPlayable() || !score_IsRecording(*stage->score)) {
    env.recordingStage = nullptr;
    return;
  }
  const EntryScope scope(*stage);
  const Ref<ScoreRecord> score = stage->score;
  work(*stage, *score);
}

void scr_StepRecordingFrame(StageContext& stage, ScoreRecord& score) {
  if (plr_JumpToFrame(stage, stage_GetCurrentFrame(stage) + 1)) stage_Update(stage, kUpdateEnterFrame | kUpdateRedraw);
  score_ApplyPendingSpans(score);
}

void updateFrame(StageContext& stage, ScoreRecord& score) {
  score_UpdateFrame(score);
  scr_StepRecordingFrame(stage, score);
  score_CountUpdatedFrame(score);
}

// What the script wrote is the score's own from now on.
void plr_ScoreFinishRecording(StageContext& stage, ScoreRecord& score, int keptFrames) {
  score_ClearEffectPuppets(score, kPuppetAllEffects);
  for (int index = 0; index < kMaxSpriteChannels; ++index) score_ClearScriptChanges(score, index);
  plr_ScoreCommit(score, {.keptFrames = keptFrames});
  mov_NotifyMovieChange(&stage, MovieChange::ScoreReplaced);
}

}  // namespace

void scr_BeginRecording(MovieScriptEnv& env) {
  if (env.recordingStage && score_IsRecording(*env.recordingStage->score)) return;
  const Ref<ScoreRecord> score = plr_ScoreBeginAccess(env.stage());
  env.recordingStage = score && score_BeginRecording(*score, RecordingMode::WithSpans) ? &env.stage() : nullptr;
}

// A frame that the script updates is recorded as the stage shows it. The updates that end a recording only settle the
// spans of frames that the script never reached, which keep what the score holds.
void scr_UpdateFrame(MovieScriptEnv& env) {
  whileRecording(env, [](StageContext& stage, ScoreRecord& score) {
    score_MarkChannelsWithOtherFilters(score);
    updateFrame(stage, score);
  });
}

void scr_InsertFrame(MovieScriptEnv& env) {
  whileRecording(env, [](StageContext&, ScoreRecord& score) {
    score_MarkChannelsWithOtherFilters(score);
    score_RecordInsertFrame(score);
  });
}

void scr_DeleteFrame(MovieScriptEnv& env) {
  whileRecording(env, [](StageContext& stage, ScoreRecord& score) {
    scr_StepRecordingFrame(stage, score);
    score_RecordDeleteFrame(score);
    score_CountUpdatedFrame(score);
  });
}

void scr_ClearFrame(MovieScriptEnv& env) {
  whileRecording(env, [](StageContext&, ScoreRecord& score) { score_RecordClearFrame(score); });
}

void scr_EndRecording(MovieScriptEnv& env) {
  whileRecording(env, [&env](StageContext& stage, ScoreRecord& score) {
    // The frame that changed is recorded first, since recording it may cut a span short, whose later frames are
    // then recorded until they all name the span that covers them; the update after them records one frame more.
    // Every frame that the script updated stays in the score, also when it holds nothing, and so does a labelled
    // frame among those recorded: the author made them, and the movie plays through them.
    int keptFrames = score_LastRecordedFrame(score);
    while (stage.isPlayable() && (score_HasChangedChannels(score) || score_HasPendingSpans(score)))
      updateFrame(stage, score);
    updateFrame(stage, score);
    const int recorded = score_LastRecordedFrame(score);
    for (const Marker& label : env.movie->labels)
      if (label.number <= recorded) keptFrames = std::max<int>(keptFrames, label.number);
    env.recordingStage = nullptr;
    if (!stage.isPlayable()) return;
    plr_ScoreFinishRecording(stage, score, keptFrames);
    evt_EndAllChannelScripts(env, stage);
  });
}

void evt_EndScoreRecordingOnSave(MovieScriptEnv* env) {
  if (env) scr_EndRecording(*env);
}

}  // namespace ruvi
