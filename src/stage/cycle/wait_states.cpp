// The states in which a frame that is on the stage waits: for a click, a sound, a sprite, some seconds or its tempo.

#include <utility>

#include "movie/records/movie_context.h"
#include "platform/base/clock.h"
#include "platform/engine/player_instance.h"
#include "platform/input/cursor.h"
#include "sound/sound_channels.h"
#include "stage/cycle/cycle_states.h"
#include "stage/cycle/frame_advance.h"
#include "stage/cycle/frame_cycle.h"
#include "stage/sprites/sprite_media.h"
#include "stage/upcalls.h"

namespace ruvi {
namespace {

using enum CycleState;

constexpr int kMouseUpCursor = kCursorHandUp;
constexpr int kMouseDownCursor = kCursorHandDown;
constexpr uint32_t kCursorBlinkMs = 1000;

// There is one cursor, so only one wait for a click shows at a time.
struct CursorBlink {
  int cursor = 0;  // 0 while no wait shows
  DeadlineTimer timer;
};
CursorBlink cursorBlink;

void blinkCursor(uint32_t now) {
  if (cursorBlink.cursor == 0) {
    ui_ShowCursor(true);
  } else if (cursorBlink.timer.remaining(now) > 0) {
    return;
  }
  cursorBlink.cursor = cursorBlink.cursor == kMouseUpCursor ? kMouseDownCursor : kMouseUpCursor;
  cursorBlink.timer.start(now, kCursorBlinkMs);
  ui_SwapCursor({.kind = CursorKind::BuiltIn, .id = cursorBlink.cursor});
}

void endClickWait(MovieContext& context) {
  if (!std::exchange(context.instance->waitingForClick, false)) return;
  cursorBlink = {};
  ui_ShowCursor(false);
  ui_SwapCursor({});
}

bool stage_CheckSoundWait(StageContext& stage, int channel) {
  MovieRecord& movie = *stage.movie;
  const int cuePoint = stage.wait.waitArg;
  if (cuePoint == kWaitForEnd) plr_SoundChannelBreakLoop(movie, channel);
  if (!plr_SoundChannelIsBusy(movie, channel)) return false;
  return cuePoint == kWaitForEnd || !plr_IsPastCuePoint(movie, ~channel, cuePoint);
}

bool isSpriteStillPlaying(StageContext& stage, int channel) {
  if (!stage.hasChannel(channel - 1)) return false;
  SpriteRecord& sprite = stage.sprites[channel - 1];
  if (spr_HasMediaEnded(stage, sprite) || !stage.isPlayable()) return false;
  const int cuePoint = stage.wait.waitArg;
  return cuePoint == kWaitForEnd ||
         !(plr_IsPastCuePoint(*stage.movie, channel, cuePoint) || spr_ModuleEvent(stage, sprite, cuePoint));
}

}  // namespace

void interruptCycle(StageContext& stage) {
  endClickWait(*stage.movie->context);
  stage.movie->context->interrupted = true;
}

namespace cycle {

CycleState waitDispatch(CycleStep& step) {
  StageContext& stage = step.stage;
  MovieContext& context = *stage.movie->context;
  plr_TakeInterrupt(context);
  stage.wait = std::exchange(stage.savedWait, std::nullopt).value_or(stage.wait);
  if (step.settings().noTempoWaits || stage.hurry) return Delay;

  const int code = stage.wait.waitCode;
  if (code == kWaitClick) {
    context.instance->waitingForClick = true;
    return ClickWait;
  }
  if (code != kWaitSound1 && code != kWaitSound2 && code <= 0) return Delay;

  // These codes are also the tags by which cue points name their sound or sprite channel.
  if (stage.wait.waitArg == kWaitForNextCue) stage.wait.waitArg = plr_NextCuePointNumber(context, code);
  if (code > 0) return SpriteWait;
  return code == kWaitSound1 ? Sound1Wait : Sound2Wait;
}

CycleState clickWait(CycleStep& step) {
  MovieContext& context = *step.stage.movie->context;
  if (step.stage.hurry) endClickWait(context);
  if (!context.instance->waitingForClick) return Delay;
  blinkCursor(step.now);
  return ClickWait;
}

CycleState soundWait(CycleStep& step) {
  StageContext& stage = step.stage;
  if (stage.hurry) {
    stage.savedWait = stage.wait;
    return Delay;
  }
  const int channel = stage.state == Sound2Wait && snd_GetChannelCount() != 1 ? 1 : 0;
  return stage_CheckSoundWait(stage, channel) ? stage.state : Delay;
}

CycleState spriteWait(CycleStep& step) {
  StageContext& stage = step.stage;
  const bool waits = !stage.hurry && stage_IsMovieReady(stage) && isSpriteStillPlaying(stage, stage.wait.waitChannel());
  return waits ? SpriteWait : Delay;
}

CycleState delay(CycleStep& step) {
  StageContext& stage = step.stage;
  if (!step.settings().noTempoWaits && step.mustWait(stage.delayTimer)) return Delay;
  if (stage.palette.paletteMode != PaletteMode::FadeThroughColor || stage.palette.paletteSpan) return FrameEnd;
  step.startTimer(stage.delayTimer, stage.palette.holdMs);
  return Hold;
}

CycleState hold(CycleStep& step) {
  return !step.interrupted() && step.mustWait(step.stage.delayTimer) ? Hold : FadeBackStep;
}

CycleState frameEnd(CycleStep& step) {
  StageContext& stage = step.stage;
  if (std::exchange(stage.hurry, false)) return FrameStart;
  if (step.mustWait(stage.frameTimer)) return FrameEnd;
  const auto elapsed = static_cast<int32_t>(step.now - stage.frameTimer.startTime());
  // A frame noticed a little after its time takes that from the next, so that frames keep to the tempo wherever the
  // main loop's turns fall. After a longer hold-up the next frame starts afresh.
  const uint32_t due = stage.frameTimer.deadline();
  if (due != stage.frameTimer.startTime() && step.now - due < kLatenessMadeUpMs) stage.frameStartTime = due;
  mov_NotifyMovieChange(&stage, MovieChange::FrameFinished, {stage_GetCurrentFrame(stage), elapsed});
  return FrameStart;
}

}  // namespace cycle
}  // namespace ruvi
