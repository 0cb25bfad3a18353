#include "movie/upcalls.h"
#include "pending/pending.h"
#include "player/core/lifecycle_steps.h"

namespace ruvi {

#define WEAK [[gnu::weak]]
// Of the stage.
WEAK void spr_RedrawMemberSprites(StageContext&, PlayerMemberRef, uint32_t) { pending(); }
WEAK void stage_ResetMemberCache(StageContext&) { pending(); }
WEAK bool stage_NewGraphics(MovieContext&, Window*, uint16_t) { return pending(), true; }
WEAK void stage_DisposeGraphics(MovieContext&) { pending(); }

// Of the player.
WEAK int32_t plr_WalkFramesFromTop(MovieRecord&, StageContext&, bool, int32_t, int32_t, const FrameMemberVisitor&) {
  return pending();
}
WEAK void plr_StopMovieSounds(MovieRecord&) { pending(); }
WEAK void scr_MemberAdded(MovieScriptEnv*, PlayerMemberRef) { pending(); }
WEAK void scr_MemberRemoved(MovieScriptEnv*, PlayerMemberRef) { pending(); }
WEAK bool evt_NewScriptEnv(MovieRecord&) { return pending(), true; }
WEAK void evt_DisposeScriptEnv(MovieScriptEnv*&) { pending(); }
WEAK int32_t evt_LoadScriptContext(MovieScriptEnv*, CastLibRecord&, ChunkIndex) { return pending(); }
WEAK void evt_DisposeScriptContext(MovieScriptEnv*, int32_t) { pending(); }
WEAK bool evt_WriteScriptContext(MovieScriptEnv*, int32_t, ChunkFile&, ChunkIndex) { return pending(); }
WEAK void evt_EndScoreRecordingOnSave(MovieScriptEnv*) { pending(); }

// Of the host.
WEAK bool shell_PollStatus(PlayerRecord&, ZunResult&) { return pending(); }

}  // namespace ruvi
