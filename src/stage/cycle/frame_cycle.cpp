/*
 * Drives the frame cycle as a state machine that never blocks. stage_RunFrameCycle runs the
 * function for the current state and stores the state it answers; stage_RunCycleSlice repeats that
 * until a state waits, half the cycle is done or the budget is spent. stage_FinishCycle instead
 * hurries through the rest to the start of a frame. The clock reading is passed by reference, so a
 * state that renews it does so for the loop as well.
 */
#include "stage/cycle/frame_cycle.h"

#include "movie/records/movie_context.h"
#include "platform/base/clock.h"
#include "stage/cycle/cycle_states.h"
#include "stage/cycle/frame_advance.h"
#include "stage/upcalls.h"

namespace ruvi {
namespace {

constexpr uint32_t kDefaultSliceMs = 100;
constexpr int kFewSteps = 5;
constexpr int kStepsPerClockReading = 16;

// In the order of CycleState.
constexpr CycleState (*kStates[])(CycleStep&) = {
    cycle::frameStart,   cycle::transitionSetup, cycle::transitionTick, cycle::transitionWait, cycle::transitionEnd,
    cycle::paletteSetup, cycle::fadeStep,        cycle::fadeWait,       cycle::fadeEnd,        cycle::paletteSpan,
    cycle::redraw,       cycle::cyclingSetup,    cycle::cyclingStep,    cycle::cyclingSpan,    cycle::cyclingWait,
    cycle::effectsDone,  cycle::waitDispatch,    cycle::clickWait,      cycle::soundWait,      cycle::soundWait,
    cycle::spriteWait,   cycle::delay,           cycle::hold,           cycle::fadeBackStep,   cycle::fadeBackWait,
    cycle::fadeBackEnd,  cycle::frameEnd,
};
// States count from 1, so each lies at its value less 1, and the last, FrameEnd, equals the
// table's length of 27. This catches a missing entry but not two that are swapped.
static_assert(std::size(kStates) == static_cast<size_t>(CycleState::FrameEnd));

}  // namespace

// A press that waits for the script interrupts as one that the stage took at once would.
bool CycleStep::interrupted() const {
  const MovieContext& context = *stage.movie->context;
  return context.interrupted || plr_PeriodicYield(*stage.player) || plr_PressWaits(context);
}

CycleResult stage_RunFrameCycle(StageContext& stage, uint32_t& now, uint32_t* waitHint, bool hurry) {
  if (waitHint) *waitHint = 0;
  if (!stage.cycleEnabled || !stage.isPlayable() || !stage.movie->context->ready) return CycleResult::Stopped;
  // Hurry is only ever added here, so a later call without it does not slow down a cycle already
  // being hurried.
  stage.hurry |= hurry;

  const Ref<StageContext> hold(&stage);
  const CycleState state = stage.state;
  CycleStep step = {stage, *stage.view, now};
  stage.state = kStates[static_cast<size_t>(state) - 1](step);
  if (waitHint) *waitHint = step.waitHint;

  if (!stage.isPlayable()) return CycleResult::Stopped;
  // Only a step that began in ClickWait and stayed there reports the wait; the step that enters it
  // still answers Running.
  const bool awaitsClick = state == CycleState::ClickWait && stage.state == state;
  return awaitsClick ? CycleResult::WaitingForClick : CycleResult::Running;
}

CycleResult stage_RunCycleSlice(StageContext& stage, int budget, uint32_t* waitHint) {
  const Ref<StageContext> hold(&stage);
  uint32_t now = time_Milliseconds();
  DeadlineTimer sliceTimer;
  sliceTimer.start(now, budget == kDefaultSliceBudget ? kDefaultSliceMs : static_cast<uint32_t>(budget));

  for (int steps = 1;; ++steps) {
    const CycleState before = stage.state;
    const CycleResult result = stage_RunFrameCycle(stage, now, waitHint, false);
    // A state that answers itself is waiting. Running it again at once would only spin, so the
    // caller gets the hint instead.
    const bool waits = stage.state == before;
    const bool halfDone =
        stage_IsAtFrameStart(stage) || (stage.phase == CyclePhase::Effects && stage_IsPastEffects(stage));
    if (result != CycleResult::Running || waits || halfDone) return result;
    if (steps % kStepsPerClockReading == 0) now = time_Milliseconds();
    // The few-steps budget returns after 5 steps without asking the timer. For other budgets the
    // time is only as fresh as the last reading, so a slice can overrun slightly.
    if (budget == kFewStepsBudget ? steps == kFewSteps : sliceTimer.remaining(now) == 0) return result;
  }
}

void stage_FinishCycle(StageContext& stage) {
  const Ref<StageContext> hold(&stage);
  uint32_t now = time_Milliseconds();
  // Hurrying makes the timers report no wait, so the loop needs no pause. The test for Stopped
  // ends it when the stage can no longer run and would never reach a frame start.
  while (!stage_IsAtFrameStart(stage) && stage_RunFrameCycle(stage, now, nullptr, true) != CycleResult::Stopped) {
  }
}

void stage_HoldFrameTimers(StageContext& stage, bool on) {
  // Finishing first lets the frame in progress end under the old setting.
  stage_FinishCycle(stage);
  stage.holdTimers = on;
}

void stage_ResetCycle(StageContext& stage) {
  stage.state = CycleState::FrameStart;
  stage.phase = CyclePhase::Effects;
  stage.palette.paletteSpan = false;
  stage.palette.paletteMode = PaletteMode::None;
  stage.pendingFrame = 0;
  stage.cycleEnabled = true;
  stage.hurry = false;
}

PlayStatus stage_GetPlayStatus(const StageContext& stage) {
  return {stage_GetCurrentFrame(stage), stage.frameScript, stage.firstMoveableChannel, stage.firstEditableChannel,
          stage.anyMouseSprite};
}

}  // namespace ruvi
