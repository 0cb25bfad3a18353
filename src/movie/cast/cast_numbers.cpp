/*
 * Converts cast numbers between the player's ids, a movie's positions and the form stored in
 * members, with the id as the middle step. The stored form is a place, counted from 1, in the
 * cast's own list, which translating to it may lengthen.
 */
#include "movie/cast/cast_numbers.h"

#include <algorithm>

#include "movie/cast/cast_lib.h"
#include "movie/cast/cast_table.h"

namespace ruvi {

int16_t cast_TranslateCastLibNumber(CastLibRecord& cast, int16_t playerCastLib) {
  if (playerCastLib == cast.number) return kOwnCastLib;
  std::vector<int16_t>& list = cast.refs.castLibs;
  // For cast 3 with the list {5}, id 3 has already given kOwnCastLib, id 5 gives 1, and id 8, if
  // that cast is open, is appended and gives 2.
  const auto index = std::ranges::find(list, playerCastLib) - list.begin();
  if (!cast_GetCastLib(*cast.player, playerCastLib) || index >= INT16_MAX) return kUnresolvedCastLib;
  if (index == std::ssize(list)) list.push_back(playerCastLib);
  return static_cast<int16_t>(index + 1);
}

int16_t castref_Get(const CastRefList& list, int16_t storedNumber) {
  if (storedNumber == kOwnCastLib) return list.castLib;
  return storedNumber >= 1 && storedNumber <= std::ssize(list.castLibs) ? list.castLibs[storedNumber - 1] : 0;
}

int16_t cast_ResolveCastLibMapEntry(const CastLibNumberMap& map, int16_t castLib) {
  using enum CastLibMapKind;
  if (map.kind == StoredToPlayer || map.kind == StoredToMovie) {
    const int16_t id = castref_Get(map.cast->refs, castLib);
    // The member 1 is a filler; only castLib is read back.
    return map.kind == StoredToMovie ? plr_CastLibIdToPos(*map.movie, {id, 1}).castLib : id;
  }
  const int16_t id = map.kind == MovieToStored ? plr_CastLibPosToId(*map.movie, {castLib, 1}).castLib : castLib;
  const int16_t stored = cast_TranslateCastLibNumber(*map.cast, id);
  return stored == kUnresolvedCastLib ? 0 : stored;
}

void cast_MapMemberRef(int16_t& castLib, int16_t& member, const CastLibNumberMap& map) {
  if (member < 0) return;
  // Either half missing clears both, so no reference keeps a cast without a member.
  castLib = member == 0 ? 0 : cast_ResolveCastLibMapEntry(map, castLib);
  if (castLib == 0) member = 0;
}

void cast_MapFrameMemberRef(uint8_t* ref, const CastLibNumberMap& map) {
  auto castLib = static_cast<int16_t>(ref[0] << 8 | ref[1]);
  auto member = static_cast<int16_t>(ref[2] << 8 | ref[3]);
  cast_MapMemberRef(castLib, member, map);
  for (const int16_t half : {castLib, member}) {
    *ref++ = static_cast<uint8_t>(half >> 8);
    *ref++ = static_cast<uint8_t>(half);
  }
}

}  // namespace ruvi
