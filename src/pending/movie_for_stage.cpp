#include "movie/cast/cast_lib.h"
#include "movie/cast/cast_numbers.h"
#include "movie/cast/cast_table.h"
#include "movie/member/linked_media.h"
#include "movie/member/member_store.h"
#include "movie/member/residency.h"
#include "movie/palettes.h"
#include "movie/records/player_record.h"
#include "pending/pending.h"
#include "platform/engine/engine_record.h"

namespace ruvi {

// Weak, so that each gives way to the real definition as soon as that is linked.
#define WEAK [[gnu::weak]]
WEAK CastLibRecord* cast_GetCastLib(PlayerRecord&, int32_t) { return pending(); }
WEAK void cast_MapMemberRef(int16_t&, int16_t&, const CastLibNumberMap&) { pending(); }
WEAK int16_t cast_TranslateCastLibNumber(CastLibRecord&, int16_t) { return pending(); }
WEAK std::vector<ColorSpec> clr_LoadPaletteColors(StageContext&, PlayerMemberRef, int) { return pending(); }
WEAK void err_SetPlayerError(PlayerRecord&, PlayerError, std::string_view) { pending(); }
WEAK bool getMediaProperty(StageContext*, MemberRecord&, MemberPropertyCode, MemberPropertyValue&) { return pending(); }
WEAK const HostCallbacks& hostCallbacksOf(const PlayerRecord& player) { return player.engineData->engine->callbacks; }
WEAK MemberRecord* mbr_FindMember(PlayerRecord&, PlayerMemberRef) { return pending(); }
WEAK const ChunkFileRef& mbr_GetCastFile(const MemberRecord&) {
  static const ChunkFileRef none = pending();
  return none;
}
WEAK bool mbr_LockMedia(StageContext*, MemberRecord&) { return pending(); }
WEAK bool mbr_UnlockMedia(MemberRecord&) { return pending(); }
WEAK bool mbr_ResolveLinkedFile(MovieRecord&, MemberRecord&, PathRef&, LinkSearch) { return pending(); }
WEAK bool mbr_SendMediaMessage(MediaMessage&) { return pending(); }
WEAK MemberRecord* mov_GetMember(const MovieRecord&, MovieMemberRef) { return pending(); }
WEAK void mov_NotifyMovieChange(StageContext*, MovieChange, MovieChangeData) { pending(); }
WEAK MovieMemberRef plr_CastLibIdToPos(const MovieRecord&, PlayerMemberRef) { return pending(); }
WEAK PlayerMemberRef plr_CastLibPosToId(const MovieRecord&, MovieMemberRef) { return pending(); }
WEAK bool plr_IsMemberMediaReady(MovieRecord&, MemberRecord&, bool) { return pending(); }

}  // namespace ruvi
