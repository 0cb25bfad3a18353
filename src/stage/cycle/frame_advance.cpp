/*
 * Moves a stage's playhead through its score and applies the frame it lands on. stage_AdvanceFrame
 * finishes the running cycle, then goes to the pending frame or steps to the next; both ways pass
 * through stage_EnterFrame, and then advance the nested stages. Notifications and sprite
 * behaviours on the way can stop the stage, so functions hold a reference to it and test again
 * whether it is playable. The start time and the frameStepNoticed flag set here are picked up by
 * the frame cycle when the frame begins.
 */
#include "stage/cycle/frame_advance.h"

#include <algorithm>
#include <utility>

#include "movie/records/movie_context.h"
#include "movie/records/movie_versions.h"
#include "platform/base/clock.h"
#include "platform/engine/player_instance.h"
#include "sound/sound_channels.h"
#include "stage/channels/effect_channels.h"
#include "stage/channels/sprite_channels.h"
#include "stage/cycle/frame_cycle.h"
#include "stage/movie_state.h"
#include "stage/sprites/sprite_media.h"
#include "stage/upcalls.h"
#include "stage/view/presentation.h"

namespace ruvi {
namespace {

// Since this release, looping on a frame does not decode it again.
constexpr int32_t kFirstProductKeepingFrame = 0x600;

void notifyStepped(StageContext& stage) {
  if (shell_IsActivePlayer(stage.movie->context->instance)) mov_NotifyMovieChange(&stage, MovieChange::ScoreStepped);
}

// Changed frame data forces a decode even on the same frame, since what was decoded before no
// longer matches the score.
bool staysOnFrame(StageContext& stage, int frame) {
  const MovieRecord& movie = *stage.movie;
  return mov_GetProductVersion(movie.config) >= kFirstProductKeepingFrame && movie.scriptEnv &&
         evt_TakeSameFrameGo(*movie.scriptEnv) && frame == stage_GetCurrentFrame(stage) && !stage.frameDataChanged;
}

// Answers whether the frame lies within the score.
bool decodeFrame(StageContext& stage, int frame) {
  ScoreRecord& score = *stage.score;
  score_DropStaleScriptChanges(score, frame);
  if (score_GetCurrentFrame(score) >= frame || frame == 1) stage.frameDataChanged = false;
  // The score is placed one frame short so that stage_StepScore makes the last move and sends its
  // notice: for frame 7 it goes to 6, then steps to 7.
  score_GoToFrame(score, frame - 1, Tracking::On);
  return stage_StepScore(stage);
}

bool wrapAround(StageContext& stage) {
  stage.frameDataChanged = false;
  // A looping score goes to 0, from where the step reaches frame 1. One that does not loop is put
  // back on its last frame, and the answer is false.
  score_GoToFrame(*stage.score, stage.loops ? 0 : score_GetFrameCount(*stage.score), Tracking::On);
  return stage.loops && stage_StepScore(stage);
}

}  // namespace

int stage_GetCurrentFrame(const StageContext& stage) {
  return stage.isPlayable() ? score_GetCurrentFrame(*stage.score) : 0;
}

int stage_GetFrameCount(const StageContext& stage) {
  return stage.isPlayable() ? score_GetFrameCount(*stage.score) : 0;
}

int stage_NextFrameNumber(const StageContext& stage) {
  const int count = stage_GetFrameCount(stage);
  // The playhead can stand past the end, so it is capped first. With 10 frames and the playhead at
  // 11, next is 11, which becomes 1 when looping and 0 otherwise. A pending frame past the end is
  // treated likewise.
  const int next = stage.pendingFrame != 0 ? stage.pendingFrame : std::min(stage_GetCurrentFrame(stage), count) + 1;
  if (next <= count) return next;
  return stage.loops && count > 0 ? 1 : 0;
}

bool stage_AdvanceFrame(StageContext& stage) {
  if (!stage.cycleEnabled) return false;
  const Ref<StageContext> hold(&stage);
  stage_FinishCycle(stage);
  // The next frame's time runs from now, or from the end of the last when the playhead leaves it as soon as it is
  // noticed. When the playhead was held in between, as by a pause, the next frame starts afresh.
  const uint32_t now = time_Milliseconds();
  if (!stage.frameStartTime || now - *stage.frameStartTime >= kLatenessMadeUpMs) stage.frameStartTime = now;
  stage.savedWait.reset();
  // Asking runs the housekeeping of the two channels that the score uses.
  for (int channel = 0; channel < kFrameSoundCount; ++channel) snd_IsChannelBusy(channel);

  // Cleared before the move, so that a frame requested while the new one is being entered stays
  // pending for the next advance.
  const int frame = std::exchange(stage.pendingFrame, 0);
  if (frame == 0) return stage_NextFrame(stage);
  return stage_GoToFrame(stage, frame) == frame && frame <= stage_GetFrameCount(stage);
}

bool stage_NextFrame(StageContext& stage) {
  if (!stage.isPlayable()) return false;
  const Ref<StageContext> hold(&stage);
  score_DropStaleScriptChanges(*stage.score, stage_NextFrameNumber(stage));
  // A step past the last frame answers false, and only then is wrapping tried. The notice sent by
  // the step may have stopped the stage, hence the test in between.
  if (!stage_StepScore(stage) && !(stage.isPlayable() && wrapAround(stage))) return false;
  stage.frameStepNoticed = false;
  stage_EnterFrame(stage, true);
  stage_AdvanceNested(stage);
  return true;
}

int stage_GoToFrameNumber(StageContext& stage, int frame) {
  if (!stage.isPlayable()) return 0;
  const Ref<StageContext> hold(&stage);
  frame = std::max(frame, 1);
  stage.frameStepNoticed = false;
  bool withinScore = true;
  if (staysOnFrame(stage, frame)) {
    notifyStepped(stage);
  } else {
    withinScore = decodeFrame(stage, frame);
  }
  stage_EnterFrame(stage, true);

  if (!withinScore && stage.isPlayable() && !stage.parent && !stage.loops && !stage.score->recording &&
      stage.movie == stage.movie->context->movie.get()) {
    plr_SetMovieLatch(*stage.movie, false);
  }
  return stage_GetCurrentFrame(stage);
}

int stage_GoToFrame(StageContext& stage, int frame) {
  const Ref<StageContext> hold(&stage);
  stage_GoToFrameNumber(stage, frame);
  stage_AdvanceNested(stage);
  return stage_GetCurrentFrame(stage);
}

bool stage_RestartAt(StageContext& stage, uint32_t flags, int frame) {
  if (!stage.isPlayable()) return false;
  const Ref<StageContext> hold(&stage);
  stage_ResetPlayback(stage);
  stage_InvalidateAll(stage);
  stage_UnpuppetAll(stage);
  stage_GoToFrameNumber(stage, frame);
  // Dropping the pending frame after the move also discards a request made while the frame was
  // entered, so the restart is not diverted.
  stage.pendingFrame = 0;
  // stage_GoToFrameNumber has already entered the frame, so the flag is removed to avoid entering
  // it twice.
  return stage_Update(stage, flags & ~kUpdateEnterFrame);
}

bool stage_StepScore(StageContext& stage) {
  if (!stage.isPlayable()) return false;
  ScoreRecord& score = *stage.score;
  const bool movesOn = stage.isRoot || stage_IsMovieReady(stage);
  // A stage other than the root is held at frame 1 until its movie is ready. The short circuit
  // leaves restartPending set meanwhile, so the restart still happens once the movie is ready.
  if (!movesOn || std::exchange(stage.restartPending, false)) {
    score_GoToFrame(score, 1, Tracking::On);
  } else {
    score_StepFrame(score, Tracking::On);
  }
  // Worked out before the notice goes out, so the answer describes this step whatever the notice
  // leads to.
  const bool withinScore = score_GetCurrentFrame(score) <= score_GetFrameCount(score);
  notifyStepped(stage);
  return withinScore;
}

void stage_RewindScore(StageContext& stage) {
  stage.frameDataChanged = false;
  if (stage.score) score_Rewind(*stage.score);
}

void stage_EnterFrame(StageContext& stage, bool withSounds) {
  const Ref<StageContext> hold(&stage);
  ++stage.framesEntered;
  stage_ReadEffectChannels(stage);
  // Sounds start either here or in frameStart, depending on soundsOnEntry, and not in both.
  if (withSounds && stage.soundsOnEntry) stage_StartFrameSounds(stage);
  stage_UpdateSpriteChannels(stage);
}

void stage_AdvanceNested(StageContext& stage) {
  forEachActiveSprite(stage, [&stage](SpriteRecord& sprite) {
    if (sprite.hasNestedStage() && !sprite.state.invisible) spr_StepNested(stage, sprite);
  });
}

void stage_SetPaused(StageContext& stage, bool on) {
  if (!stage.isPlayable()) return;
  // The cycle is finished before the flag is set, so that a pause does not leave a transition or
  // fade half done.
  if (on) stage_FinishCycle(stage);
  stage.paused = on;
}

void stage_SetLoop(StageContext& stage, bool on) {
  stage.loops = on;
  mov_NotifyMovieChange(&stage, MovieChange::LoopFlag);
}

}  // namespace ruvi
