// The states that put the frame on the stage: its start, the transition, palette effects and the redraw.

#include <algorithm>
#include <utility>

#include "movie/cast/cast_table.h"
#include "movie/member/linked_media.h"
#include "movie/records/player_record.h"
#include "platform/base/clock.h"
#include "platform/engine/host_callbacks.h"
#include "stage/channels/channel_walks.h"
#include "stage/channels/effect_channels.h"
#include "stage/cycle/cycle_states.h"
#include "stage/transitions/transition.h"
#include "stage/upcalls.h"
#include "stage/view/presentation.h"
#include "stage/view/stage_palette.h"
#include "stage/view/window_layer.h"

namespace ruvi::cycle {
namespace {

using enum CycleState;

// A frame that cycles colours in a palette not yet shown first changes to that palette in this
// many steps.
constexpr int kStepsIntoCycledPalette = 20;
// A transition tick that runs less late than this is timed from when it was due. A later one is
// timed from now, so that a long stall is not followed by a burst of ticks catching up.
constexpr uint32_t kMaxTransitionLagMs = 100;

PlayerMemberRef framePalette(const CycleStep& step) {
  return plr_CastLibPosToId(*step.stage.movie, step.stage.palette.paletteRef);
}

bool paletteDiffers(const CycleStep& step) { return framePalette(step) != step.view.shownPalette; }

// A reference that finds no member counts as ready. Otherwise frameStart, which answers itself
// until this is true, would never leave a frame that names a missing palette.
bool isPaletteReady(const CycleStep& step) {
  MemberRecord* member = mov_GetMember(*step.stage.movie, step.stage.palette.paletteRef);
  return !member || plr_IsMemberMediaReady(*step.stage.movie, *member, false);
}

void startPaletteEffect(CycleStep& step, PaletteMode kind, int steps) {
  stage_StartPaletteEffect(step.stage, step.view, kind, framePalette(step), steps);
}

bool stepPaletteEffect(CycleStep& step) { return stage_StepPaletteEffect(step.stage, step.view); }

// An effect that spans frames starts in the first of them, and takes one step in each.
void stepSpanningEffect(CycleStep& step) {
  PaletteSettings& palette = step.stage.palette;
  // The exchange makes the start happen once per span. With spanFrames at 5, the effect is started
  // with 5 steps and the first of them is taken in this same frame.
  if (std::exchange(palette.spanFirstFrame, false)) startPaletteEffect(step, palette.paletteMode, palette.spanFrames);
  // Clearing the flag when the effect has no more steps keeps later frames from stepping it again.
  if (!stepPaletteEffect(step)) palette.paletteSpan = false;
}

// The faster the rate, the shorter the wait, in whole milliseconds. At kFastestPaletteRate the
// divisor is 1 and the wait 16 - 16 = 0; one below it gives 16 - 8 = 8, two below 16 - 5 = 11, and
// slow rates approach 16. The rate must not exceed kFastestPaletteRate, or the divisor would reach
// 0.
void startFadeTimer(CycleStep& step) {
  constexpr int kLongestStepMs = 16;
  step.startTimer(step.stage.effectTimer,
                  kLongestStepMs - kLongestStepMs / (kFastestPaletteRate + 1 - step.stage.palette.paletteRate));
}

void reportProgress(const CycleStep& step, int total) {
  if (const auto& report = hostCallbacksOf(*step.stage.player).effectProgress)
    report(step.stage.movie->context->instance, total);
}

// Answering stage.state means staying in the state that called, because stage_RunFrameCycle stores
// the new state only after the call. A hurried stage never waits here: mustWait answers false, and
// the state for whenDue then cuts the effect short.
CycleState waitForEffectTimer(CycleStep& step, CycleState whenDue, CycleState whenInterrupted) {
  if (step.interrupted()) return whenInterrupted;
  return step.mustWait(step.stage.effectTimer) ? step.stage.state : whenDue;
}

void startFrameTimers(CycleStep& step) {
  StageContext& stage = step.stage;
  // The start time left by stage_AdvanceFrame is used up here, so it serves one frame only. Both
  // timers count from the same start.
  const uint32_t start = std::exchange(stage.frameStartTime, std::nullopt).value_or(step.now);
  stage.frameTimer.start(start, stage.frameMs, stage.speed);
  stage.delayTimer.start(start, stage.delayMs, stage.speed);
  // The start just used may be later than the old reading in step.now. A timer asked with a time
  // before its start would wrap below zero and count as expired at once, so the reading is
  // renewed.
  step.now = time_Milliseconds();
}

void sendPrepareFrame(StageContext& stage) {
  stage_BroadcastActorEvent(stage, ActorEvent::FrameStart, 0);
  // The notice goes out once per move of the playhead: stage_NextFrame and stage_GoToFrameNumber
  // clear the flag, and a cycle that repeats the same frame finds it set.
  if (stage.isPlayable() && !std::exchange(stage.frameStepNoticed, true)) {
    mov_NotifyMovieChange(&stage, MovieChange::FrameCycleStarted);
  }
  if (!stage.isPlayable() || !stage.movie->scriptEnv) return;
  // The earlier value is put back rather than false, so that a call made within another does not
  // clear the flag for the outer one.
  const bool outer = std::exchange(stage.inPrepareFrame, true);
  evt_PrepareFrame(*stage.movie->scriptEnv);
  stage.inPrepareFrame = outer;
}

}  // namespace

CycleState frameStart(CycleStep& step) {
  StageContext& stage = step.stage;
  plr_TakeInterrupt(*stage.movie->context);
  if (!stage.hurry && stage.palette.paletteMode != PaletteMode::None) {
    // Waiting here, before anything below has run, means that the frame's timers and framesBegun
    // do not start until the palette can be shown.
    if (!isPaletteReady(step)) return FrameStart;
    mov_NotifyMovieChange(&stage, MovieChange::PaletteShown, step.view.shownPalette);
  }
  if (!stage.holdTimers) startFrameTimers(step);

  ++stage.framesBegun;
  sendPrepareFrame(stage);
  // The events above can end the playing, so the stage is tested again before its movie is used.
  if (!stage.isPlayable()) return FrameStart;

  if (stage_TransitionCoversStage(*stage.movie, stage.transitionRef)) stage_InvalidateAll(stage);
  if (!step.settings().updatesLocked) stage_RebuildPaletteAndBackground(stage, step.view);
  if (!stage.soundsOnEntry) stage_StartFrameSounds(stage);
  return TransitionSetup;
}

// Chooses one of three ways. Locked updates skip all drawing and go straight to cycling. Without a
// transition the frame passes through the palette states and redraw. With one, those are skipped
// as well, because the transition brings the frame in and carries the palette change along.
CycleState transitionSetup(CycleStep& step) {
  StageContext& stage = step.stage;
  if (step.settings().updatesLocked) return CyclingSetup;
  if (step.settings().noTransitions || stage.transitionRef.isNull() || stage.hurry) return PaletteSetup;

  const int ticks = std::max(stage_StartTransition(stage, stage.transitionRef), 1);
  if (!stage.isPlayable()) return FrameStart;
  if (stage.palette.paletteMode != PaletteMode::None && paletteDiffers(step)) {
    // The palette gets as many steps as the transition has ticks, and at least 1, so that both
    // finish together: over 12 ticks, each moves the palette a twelfth of the way.
    startPaletteEffect(step, PaletteMode::Change, ticks);
  }
  step.now = time_Milliseconds();
  // A duration of 0 makes the first tick due at once and gives transitionTick a deadline to count
  // from.
  step.startTimer(stage.effectTimer, 0);
  return TransitionTick;
}

CycleState transitionTick(CycleStep& step) {
  StageContext& stage = step.stage;
  bool continues = false;
  if (!step.cutShort()) {
    // We are only called once a display frame. Timing each tick from when it was due keeps the whole on time.
    const uint32_t due = stage.effectTimer.deadline();
    const TransitionPace pace = transitionPace(step.view);
    // With a tick due at 1000, 40 ms per tick and normal speed, a call at 1010 sets the next
    // deadline to 1040, not 1050. A call at 1100 or later counts from its own time.
    stage.effectTimer.start(step.now - due < kMaxTransitionLagMs ? due : step.now, pace.msPerTick, stage.speed);
    continues = stage_StepTransition(step.view, step.now);
    if (!stage.isPlayable()) return FrameStart;
    // The answer is dropped because the transition alone decides when ticking ends; transitionEnd
    // closes the palette effect.
    stepPaletteEffect(step);
    if (continues) reportProgress(step, pace.ticks);
  }
  presentWindowStep(step.view);
  return continues ? TransitionWait : TransitionEnd;
}

CycleState transitionWait(CycleStep& step) { return waitForEffectTimer(step, TransitionTick, TransitionEnd); }

CycleState transitionEnd(CycleStep& step) {
  stage_EndTransition(step.view);
  if (!step.stage.isPlayable()) return FrameStart;
  stage_EndPaletteEffect(step.stage, step.view);
  // This path never reaches the redraw state, which otherwise does the work that follows drawing.
  stage_AfterDraw(step.stage, true);
  return CyclingSetup;
}

CycleState paletteSetup(CycleStep& step) {
  const PaletteSettings& palette = step.stage.palette;
  if (palette.paletteSpan || palette.paletteMode == PaletteMode::None) return PaletteSpan;

  if (palette.paletteMode == PaletteMode::Change && palette.fadeSteps == 0) {
    stage_SetPalette(step.stage, step.view, framePalette(step));
    return PaletteSpan;
  }
  // A fade through a colour can be seen even when the palette stays the same, so it runs
  // regardless. The other modes have nothing to change then.
  if (palette.paletteMode != PaletteMode::FadeThroughColor && !paletteDiffers(step)) return PaletteSpan;
  if (palette.paletteMode == PaletteMode::Cycle) {
    startPaletteEffect(step, PaletteMode::Change, kStepsIntoCycledPalette);
  } else {
    startPaletteEffect(step, palette.paletteMode, palette.fadeSteps);
  }
  return FadeStep;
}

CycleState fadeStep(CycleStep& step) {
  const bool atColor = step.stage.palette.paletteMode == PaletteMode::FadeThroughColor &&
                       stage_GetPaletteEffectPhase() == PaletteStatus::Halfway;
  // Stopping halfway leaves the effect open at the colour, for fadeBackStep to carry on from
  // there.
  if (step.cutShort() || atColor) return FadeEnd;
  startFadeTimer(step);
  if (!stepPaletteEffect(step)) return FadeEnd;
  reportProgress(step, step.stage.palette.fadeSteps);
  return FadeWait;
}

CycleState fadeWait(CycleStep& step) { return waitForEffectTimer(step, FadeStep, FadeEnd); }

// A fade through a colour stays at that colour while the frame is drawn, and comes back after the frame's waits.
CycleState fadeEnd(CycleStep& step) {
  if (step.stage.palette.paletteMode != PaletteMode::FadeThroughColor || step.cutShort()) {
    stage_EndPaletteEffect(step.stage, step.view);
  }
  return PaletteSpan;
}

CycleState paletteSpan(CycleStep& step) {
  const PaletteMode mode = step.stage.palette.paletteMode;
  const bool fades = mode == PaletteMode::FadeThroughColor || (mode == PaletteMode::Change && paletteDiffers(step));
  if (step.stage.palette.paletteSpan && fades) stepSpanningEffect(step);
  return Redraw;
}

CycleState redraw(CycleStep& step) {
  if (!step.settings().updatesLocked) stage_RedrawAndAfterDraw(step.stage, true);
  return CyclingSetup;
}

CycleState cyclingSetup(CycleStep& step) {
  const PaletteSettings& palette = step.stage.palette;
  // A range of a single colour has nothing to rotate, and a cycle that spans frames is left to
  // cyclingSpan.
  if (palette.paletteMode != PaletteMode::Cycle || palette.paletteSpan || palette.cycleFirst == palette.cycleLast) {
    return CyclingSpan;
  }
  startPaletteEffect(step, PaletteMode::Cycle, 0);
  return CyclingStep;
}

CycleState cyclingStep(CycleStep& step) {
  if (step.cutShort()) {
    stage_EndPaletteEffect(step.stage, step.view);
    return CyclingSpan;
  }
  if (!stepPaletteEffect(step)) return CyclingSpan;
  step.startTimer(step.stage.effectTimer, step.stage.palette.cycleIntervalMs);
  return CyclingWait;
}

CycleState cyclingSpan(CycleStep& step) {
  if (step.stage.palette.paletteMode == PaletteMode::Cycle && step.stage.palette.paletteSpan) stepSpanningEffect(step);
  return EffectsDone;
}

// An interruption also leads back to cyclingStep, since that is where a cycle cut short has its
// palette effect ended.
CycleState cyclingWait(CycleStep& step) { return waitForEffectTimer(step, CyclingStep, CyclingStep); }

CycleState effectsDone(CycleStep&) { return WaitDispatch; }

CycleState fadeBackStep(CycleStep& step) {
  startFadeTimer(step);
  // The test for cutting short comes first, so that an interrupted fade takes no further step.
  // Either way fadeBackEnd closes the effect.
  return !step.cutShort() && stepPaletteEffect(step) ? FadeBackWait : FadeBackEnd;
}

CycleState fadeBackWait(CycleStep& step) { return waitForEffectTimer(step, FadeBackStep, FadeBackEnd); }

CycleState fadeBackEnd(CycleStep& step) {
  stage_EndPaletteEffect(step.stage, step.view);
  return FrameEnd;
}

}  // namespace ruvi::cycle
