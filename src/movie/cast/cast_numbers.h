// The numbers by which a stored member (a bitmap's palette, a film loop's sprites) names cast libraries.
//
// A cast file may be used by any movie, so its members cannot store positions. They store kOwnCastLib for their own
// cast, and otherwise a place in their cast's CastRefList.
#pragma once

#include <cstdint>

#include "movie/records/cast_lib_record.h"

namespace ruvi {

constexpr int16_t kOwnCastLib = -1;
constexpr int16_t kUnresolvedCastLib = -2;

// The stored number for one of the player's casts, which joins the cast's list when it is new there.
int16_t cast_TranslateCastLibNumber(CastLibRecord& cast, int16_t playerCastLib);
// The player's id for a stored number; 0 when it names no cast.
int16_t castref_Get(const CastRefList& list, int16_t storedNumber);

enum class CastLibMapKind : int32_t { StoredToPlayer = 1, PlayerToStored = 2, StoredToMovie = 3, MovieToStored = 4 };

// Translates castLib numbers on behalf of one cast. Each number is resolved when it is asked for.
struct CastLibNumberMap {
  CastLibRecord* cast;
  CastLibMapKind kind;
  MovieRecord* movie;
};

inline CastLibNumberMap cast_GetCastLibNumberMap(CastLibRecord& cast, CastLibMapKind kind, MovieRecord& movie) {
  return {&cast, kind, &movie};
}
// 0 when the number cannot be translated.
int16_t cast_ResolveCastLibMapEntry(const CastLibNumberMap& map, int16_t castLib);
// Clears a reference that cannot be translated; built-in ones pass unchanged.
void cast_MapMemberRef(int16_t& castLib, int16_t& member, const CastLibNumberMap& map);
// The same for the four big-endian bytes {castLib, member} of a channel record.
void cast_MapFrameMemberRef(uint8_t* ref, const CastLibNumberMap& map);

}  // namespace ruvi
