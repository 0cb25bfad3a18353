// A movie's cast table: which cast libraries it uses, at which positions and under which names.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "movie/records/cast_lib_record.h"
#include "movie/records/movie_record.h"

namespace ruvi {

CastEntry* plr_GetCastLibAtPosition(const MovieRecord& movie, int32_t position);
// A null reference when the movie has no such position.
PlayerMemberRef plr_CastLibPosToId(const MovieRecord& movie, MovieMemberRef ref);
MovieMemberRef plr_CastLibIdToPos(const MovieRecord& movie, PlayerMemberRef ref);

// `number` is a position, or kPlayerCastLibBase plus one of the player's ids.
CastLibRecord* mov_GetCastLib(const MovieRecord& movie, int32_t number);
MemberRecord* mov_GetMember(const MovieRecord& movie, MovieMemberRef ref);
bool mov_IsValidMemberRef(const MovieRecord& movie, MovieMemberRef ref);
// The last member of the last cast; a null reference when there is none.
MovieMemberRef mov_GetLastMemberRef(const MovieRecord& movie);

// The first position after `after` that holds the player's cast `castLib`, or -1.
int16_t mov_FindCastEntry(const MovieRecord& movie, int16_t castLib, int16_t after = 0);
CastEntry* mov_FindCastEntryByName(const MovieRecord& movie, std::string_view name);
void mov_SetCastEntryName(CastEntry& entry, std::string_view name);

std::string defaultCastName();
// These answer the new position, or 0. An entry owns one reference to its cast.
int16_t mov_AddCastEntry(MovieRecord& movie, CastEntry entry);
// Without a path the cast is new and has no file yet. `flags` are MovieLoadFlags.
int16_t mov_AddExternalCast(MovieRecord& movie, const PathRef* path, uint32_t flags);
// Without a name the cast gets the default one.
int16_t mov_AddInternalCast(MovieRecord& movie, const char* name);
bool mov_RemoveCastEntry(MovieRecord& movie, int16_t position);
// Points an external cast's position at another file; a failure leaves the old cast there.
bool mov_RelinkCastLib(CastEntry& entry, const PathRef& path);

// Loads the casts that are not loaded yet, and adds those that their members refer to.
LoadResult mov_LoadCastLibFiles(MovieRecord& movie, uint32_t flags);
void releaseReferredCasts(MovieRecord& movie);
bool plr_LoadMoviesCastFiles(PlayerRecord& player);
void plr_SendMessageToCastMembers(MovieRecord& movie, const CastEntry& entry);

// Walks over the slots of all the movie's casts, empty ones too, in the order of positions and member numbers.
struct MemberWalk {
  const MovieRecord* movie;
  int16_t position = 1;
  int32_t nextMember = 1;
};

inline MemberWalk mov_BeginMemberWalk(const MovieRecord& movie) { return {&movie}; }
void mov_SeekMemberWalk(MemberWalk& walk, MovieMemberRef ref);
// Null at the end.
MemberRecord* mov_NextMemberInWalk(MemberWalk& walk);
void mov_ClearVisitedMarks(MovieRecord& movie);

}  // namespace ruvi
