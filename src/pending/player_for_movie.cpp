#include "movie/upcalls.h"
#include "pending/pending.h"
#include "player/core/lifecycle_steps.h"

namespace ruvi {

#define WEAK [[gnu::weak]]

// Of the player.
WEAK int32_t plr_WalkFramesFromTop(MovieRecord&, StageContext&, bool, int32_t, int32_t, const FrameMemberVisitor&) {
  return pending();
}
WEAK void plr_StopMovieSounds(MovieRecord&) { pending(); }
WEAK void evt_EndScoreRecordingOnSave(MovieScriptEnv*) { pending(); }

// Of the host.

}  // namespace ruvi
