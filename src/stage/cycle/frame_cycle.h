// What happens between entering a frame and leaving it: prepareFrame, the transition, palette effects, the redraw, and
// the waits of the tempo channel. It is a state machine that makes one step a call, so no wait blocks the thread.
#pragma once

#include "platform/base/clock.h"
#include "stage/stage_context.h"

namespace ruvi {

enum class CycleResult : int32_t {
  Stopped = 0,  // the cycle is disabled, or the player is not running
  Running = 1,
  WaitingForClick = 2,
};

// `now` is the caller's reading of the clock, which the step may refresh. `waitHint` gets the milliseconds that are
// left of a wait, else 0. With `hurry`, every wait of this frame ends at once.
CycleResult stage_RunFrameCycle(StageContext& stage, uint32_t& now, uint32_t* waitHint, bool hurry);

// A frame's end is noticed on the main loop's first turn after it, or on a busy clock the one after that: two turns,
// and a millisecond for the clock's rounding. A frame noticed that much late at most takes the lateness from the next.
constexpr uint32_t kLatenessMadeUpMs = 2 * 1000 / kTicksPerSecond + 1;

constexpr int kDefaultSliceBudget = 0;
constexpr int kFewStepsBudget = -1;
// Runs steps until one has to wait, the current half of the cycle is done, or the budget in milliseconds is used up.
CycleResult stage_RunCycleSlice(StageContext& stage, int budget, uint32_t* waitHint);

void stage_FinishCycle(StageContext& stage);
// While held, starting the cycle again does not restart the frame's time.
void stage_HoldFrameTimers(StageContext& stage, bool on);
void stage_ResetCycle(StageContext& stage);
inline bool stage_IsAtFrameStart(const StageContext& stage) { return stage.state == CycleState::FrameStart; }
inline bool stage_IsPastEffects(const StageContext& stage) { return stage.state >= CycleState::EffectsDone; }

// Ends a wait for a click, and cuts the running transition or fade short.
void interruptCycle(StageContext& stage);

struct PlayStatus {
  int frame = 0;
  PlayerMemberRef frameScript;
  int firstMoveableChannel = kNoChannel;
  int firstEditableChannel = kNoChannel;
  bool anyMouseSprite = false;
};

PlayStatus stage_GetPlayStatus(const StageContext& stage);

}  // namespace ruvi
