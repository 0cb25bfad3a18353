// Transitions move the new frame, which is already composed in the stage's image, into the window piece by piece. The
// frame cycle times their ticks.
//
// A frame names a transition member, or holds a built-in transition in the member's place:
//
//   member half   1, code (7 bits), chunk size (8 bits)
//   castLib half  1, six zeros, whole stage (1 bit), duration in quarter seconds (8 bits)
#pragma once

#include <cstdint>

#include "interfaces/member_refs.h"
#include "stage/score/channel_record.h"

namespace ruvi {

struct MovieRecord;
struct StageContext;
struct StageView;

constexpr MovieMemberRef trn_EncodeBuiltin(int code, int quarterSeconds, int chunkSize, bool wholeStage) {
  return {static_cast<int16_t>(0x8000 | wholeStage << 8 | (quarterSeconds & 0xFF)),
          static_cast<int16_t>(0x8000 | (code & 0x7F) << 8 | (chunkSize & 0xFF))};
}

bool stage_IsTransitionRef(const MovieRecord& movie, MovieMemberRef ref);
// A built-in word, or a member that needs no module.
bool stage_IsBuiltinTransition(const MovieRecord& movie, MovieMemberRef ref);
bool stage_TransitionCoversStage(const MovieRecord& movie, MovieMemberRef ref);

// Answers the number of ticks; 0 when a module runs it, or when it cannot run and the frame was shown at once.
int stage_StartTransition(StageContext& stage, MovieMemberRef ref);
// Runs one tick; answers whether the transition was still running before it.
bool stage_StepTransition(StageView& view, uint32_t now);
// Shows the new frame, however far the transition got.
void stage_EndTransition(StageView& view);

struct TransitionPace {
  int stepsPerTick = 1;
  int ticks = 0;
  uint32_t msPerTick = 0;
};

// Spreads the steps over the duration in ticks that a display can show.
TransitionPace calibrateTransition(int steps, uint32_t durationMs);
TransitionPace transitionPace(const StageView& view);

}  // namespace ruvi
