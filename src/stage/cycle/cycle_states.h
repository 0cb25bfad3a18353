// The states of the frame cycle. Each does its work and answers the state that comes next; one that waits answers
// itself.
#pragma once

#include "movie/records/movie_record.h"
#include "stage/stage_context.h"

namespace ruvi {

// What one step works with.
struct CycleStep {
  StageContext& stage;
  StageView& view;
  uint32_t& now;
  uint32_t waitHint = 0;

  const PlayerSettings& settings() const { return stage.movie->settings; }
  // The user pressed something, or input is waiting.
  bool interrupted() const;
  bool cutShort() const { return stage.hurry || interrupted(); }
  void startTimer(DeadlineTimer& timer, uint32_t duration) const { timer.start(now, duration, stage.speed); }

  // Whether the timer still runs, in which case the hint says for how long.
  bool mustWait(DeadlineTimer& timer) {
    waitHint = stage.hurry ? 0 : timer.remaining(now);
    return waitHint > 0;
  }
};

namespace cycle {

CycleState frameStart(CycleStep& step);
CycleState transitionSetup(CycleStep& step);
CycleState transitionTick(CycleStep& step);
CycleState transitionWait(CycleStep& step);
CycleState transitionEnd(CycleStep& step);
CycleState paletteSetup(CycleStep& step);
CycleState fadeStep(CycleStep& step);
CycleState fadeWait(CycleStep& step);
CycleState fadeEnd(CycleStep& step);
CycleState paletteSpan(CycleStep& step);
CycleState redraw(CycleStep& step);
CycleState cyclingSetup(CycleStep& step);
CycleState cyclingStep(CycleStep& step);
CycleState cyclingSpan(CycleStep& step);
CycleState cyclingWait(CycleStep& step);
CycleState effectsDone(CycleStep& step);
CycleState waitDispatch(CycleStep& step);
CycleState clickWait(CycleStep& step);
CycleState soundWait(CycleStep& step);
CycleState spriteWait(CycleStep& step);
CycleState delay(CycleStep& step);
CycleState hold(CycleStep& step);
CycleState fadeBackStep(CycleStep& step);
CycleState fadeBackWait(CycleStep& step);
CycleState fadeBackEnd(CycleStep& step);
CycleState frameEnd(CycleStep& step);

}  // namespace cycle
}  // namespace ruvi
