// Loading, unloading and sizing the media of many members at once, now or in idle time.
#pragma once

#include <cstdint>

#include "movie/records/player_record.h"

namespace ruvi {

bool mov_PreloadMember(StageContext& stage, MemberRecord& member, bool queueOnly);
// Loads the members of the casts whose load mode reaches the minimum: those of the load list, in its order.
void mov_PreloadList(MovieRecord& movie, int32_t minimumMode);
// The same, but all their members when the movie has no load list.
void mov_PreloadMembersByMode(StageContext& stage, int32_t minimumMode);
bool mov_AddToLoadList(MovieRecord& movie, MemberRecord& member);
// Answers the last member reached.
MovieMemberRef mov_PreloadMembers(MovieRecord& movie, MovieMemberRef from, MovieMemberRef to, bool queueOnly);
void mov_UnloadMembers(MovieRecord& movie, MovieMemberRef from, MovieMemberRef to, bool force);

// These two answer the last frame reached.
int32_t mov_PreloadFrames(MovieRecord& movie, int32_t first, int32_t last, bool queueOnly);
int32_t mov_UnloadFrames(MovieRecord& movie, int32_t first, int32_t last);
int32_t mov_FramesSize(MovieRecord& movie, int32_t first, int32_t last);
bool mov_FramesReady(MovieRecord& movie, int32_t first, int32_t last, bool fetch, bool keepGoing, ZunResult& status);
bool mov_IsMemberReadyToShow(MovieRecord& movie, MemberRecord& member);

inline IdleLoadSettings& mov_GetIdleLoadSettings(PlayerRecord& player) { return player.loader.settings; }
inline int32_t mov_GetIdleReadChunkSize(PlayerRecord& player) { return player.loader.settings.readChunkSize; }
void mov_SetIdleReadChunkSize(PlayerRecord& player, int32_t size);
// When the idle-load period has passed, reads one more piece of the next queued member.
void mov_IdleLoadStep(PlayerRecord& player);
void mov_FinishIdleLoad(PlayerRecord& player, int32_t tag);
void mov_CancelIdleLoad(PlayerRecord& player, int32_t tag);
bool mov_IsIdleLoadDone(const PlayerRecord& player, int32_t tag);

}  // namespace ruvi
