// The player's cast libraries: making, finding, counting references to and loading them.
#pragma once

#include <cstdint>

#include "movie/records/cast_lib_record.h"
#include "movie/records/movie_record.h"

namespace ruvi {

CastLibRecord* cast_GetCastLib(PlayerRecord& player, int32_t number);
// The cast with the lowest id above `number`, or null.
CastLibRecord* cast_NextCastLib(PlayerRecord& player, int32_t number);
// The file that holds the cast: its movie's for an internal cast.
const ChunkFileRef& cast_GetFile(const CastLibRecord& cast);

// A new cast with one reference, not loaded yet: internal to `movie`, or without a movie external at `path`.
// Null when the player has no id left.
CastLibRecord* cast_New(PlayerRecord& player, MovieRecord* movie, const PathRef& path = {});
// Makes a new cast an empty loaded one.
void cast_Init(CastLibRecord& cast);
// The open cast of that file, with a reference added; or null.
CastLibRecord* cast_FindByPath(PlayerRecord& player, const PathRef& path);
inline void cast_Retain(CastLibRecord& cast) { ++cast.refCount; }
// The last reference frees the cast and its members, on behalf of `movie`.
void cast_Release(MovieRecord& movie, int32_t number);

// Frees the members and scripts of the cast and closes its file.
void emptyCast(MovieRecord& movie, CastLibRecord& cast);

// The number of its first slot, and of its last member; 0 when it has none.
int16_t cast_GetFirstMemberNumber(const CastLibRecord& cast);
int16_t cast_GetLastMemberNumber(const CastLibRecord& cast);

// Makes every sprite forget the member it had looked up.
void cast_ResetLookupCache(CastLibRecord& cast);

// Opens the cast's file and reads its configuration, fonts and members, but no media.
LoadResult mov_LoadCastFile(MovieRecord& movie, CastLibRecord& cast, uint32_t flags);
// Loads the cast's scripts, unless another movie did.
bool cast_PrepareForMovie(CastLibRecord& cast, MovieRecord& movie);
bool cast_ReloadScripts(MovieRecord& movie, CastLibRecord& cast);

// Calls `visit` with every slot of the cast, empty ones too, until it answers false. `visit` may add members.
template <class Visit>
bool forEachMember(CastLibRecord& cast, Visit visit) {
  for (size_t i = 0; i < cast.members.size(); ++i) {
    if (!visit(*cast.members[i])) return false;
  }
  return true;
}

}  // namespace ruvi
