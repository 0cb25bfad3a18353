/*
 * Keeps the player's table of casts, where a cast's id is its index, index 0 is passed over and
 * freed slots stay as nulls for reuse. Casts are counted by reference: cast_New and
 * cast_FindByPath hand one to the caller, and cast_Release empties the cast and frees its slot
 * when the last is gone. Scripts are loaded separately from members, by cast_PrepareForMovie, and
 * a scriptContext of 0 means that none are loaded.
 */
#include "movie/cast/cast_lib.h"

#include <algorithm>
#include <ranges>

#include "movie/file/cast_reader.h"
#include "movie/member/member_store.h"
#include "movie/records/player_record.h"
#include "movie/upcalls.h"
#include "stage/stage_context.h"

namespace ruvi {

CastLibRecord* cast_GetCastLib(PlayerRecord& player, int32_t number) {
  return number > 0 && number < std::ssize(player.castLibs) ? player.castLibs[number].get() : nullptr;
}

CastLibRecord* cast_NextCastLib(PlayerRecord& player, int32_t number) {
  while (++number < std::ssize(player.castLibs)) {
    if (CastLibRecord* cast = cast_GetCastLib(player, number)) return cast;
  }
  return nullptr;
}

const ChunkFileRef& cast_GetFile(const CastLibRecord& cast) { return cast.movie ? cast.movie->file : cast.file; }

CastLibRecord* cast_New(PlayerRecord& player, MovieRecord* movie, const PathRef& path) {
  auto& table = player.castLibs;
  // With casts in slots 1 and 3 the new id is 2; with no gap it is the table's size, and the table
  // grows by one. Slot 0 must exist already.
  const auto number = std::find(table.begin() + 1, table.end(), nullptr) - table.begin();
  // Ids stay below the base because a movie names a cast outside its own list as base plus id.
  if (number >= kPlayerCastLibBase) return nullptr;
  if (number == std::ssize(table)) table.emplace_back();

  CastLibRecord& cast = *(table[number] = std::make_unique<CastLibRecord>());
  cast.player = &player;
  cast.number = cast.refs.castLib = static_cast<int16_t>(number);
  cast.internal = movie != nullptr;
  cast.movie = movie;
  cast.path = path;
  if (movie) cast.config = movie->config;
  return &cast;
}

void cast_Init(CastLibRecord& cast) { cast.loaded = true; }

CastLibRecord* cast_FindByPath(PlayerRecord& player, const PathRef& path) {
  for (const auto& cast : player.castLibs) {
    // Casts without a path never match one another.
    if (!cast || cast->internal || path.empty() || !path_Equal(cast->path, path)) continue;
    cast_Retain(*cast);
    return cast.get();
  }
  return nullptr;
}

void emptyCast(MovieRecord& movie, CastLibRecord& cast) {
  // Needs the context, so it comes before the disposal further down.
  if (cast.scriptContext) evt_KeepScriptsOfClosingContext(movie.scriptEnv, cast.scriptContext);
  cast.nameIndex.reset();
  forEachMember(cast, [&](MemberRecord& member) {
    member.set(kMemberLeaving);
    mbr_ReleaseTypeData(movie.stage, member, true);
    return true;
  });
  std::erase_if(cast.player->loader.queue, [&](const auto& request) { return request.member.castLib == cast.number; });
  // Sprites drop the members they looked up before clear() takes the records away.
  cast_ResetLookupCache(cast);
  cast.members.clear();
  if (cast.scriptContext) evt_DisposeScriptContext(movie.scriptEnv, std::exchange(cast.scriptContext, 0));
  rif_CloseSharedChunkFile(cast.file);
  cast.loaded = false;
}

void cast_Release(MovieRecord& movie, int32_t number) {
  PlayerRecord& player = playerOf(movie);
  CastLibRecord* cast = cast_GetCastLib(player, number);
  if (!cast || --cast->refCount > 0) return;
  emptyCast(movie, *cast);
  player.castLibs[number].reset();
  // The id will be given to another cast.
  for (const auto& other : player.castLibs) {
    // Set to 0 and not erased, since stored numbers count places in this list: freeing cast 4
    // turns {4, 7} into {0, 7}, and stored number 2 still gives 7.
    if (other) std::ranges::replace(other->refs.castLibs, static_cast<int16_t>(number), int16_t{0});
  }
}

int16_t cast_GetFirstMemberNumber(const CastLibRecord& cast) {
  return cast.members.empty() ? 0 : cast.members.front()->ref.member;
}

// An erased member, and a slot that a search for an empty one made, keep their records but hold no member: the cast
// ends at its last member, as it does once saved and read again.
int16_t cast_GetLastMemberNumber(const CastLibRecord& cast) {
  const auto last = std::ranges::find_if(cast.members | std::views::reverse,
                                         [](const auto& member) { return member->type != MemberType::Empty; });
  return last == std::ranges::rend(cast.members) ? 0 : (*last)->ref.member;
}

void cast_ResetLookupCache(CastLibRecord& cast) {
  forEachMovie(*cast.player, [](MovieRecord& movie) { spr_ForgetMembers(*movie.stage); });
}

bool cast_PrepareForMovie(CastLibRecord& cast, MovieRecord& movie) {
  const ChunkIndex chunk = findScriptContextChunk(cast);
  // A cast without a script chunk counts as prepared.
  if (cast.scriptContext || chunk == kNoChunk) return true;
  cast.hasScripts = true;
  cast.scriptContext = evt_LoadScriptContext(movie.scriptEnv, cast, chunk);
  if (!cast.scriptContext) reportFileError(*cast.player, PlayerError::DamagedData, cast.movie ? movie.path : cast.path);
  return cast.scriptContext != 0;
}

bool cast_ReloadScripts(MovieRecord& movie, CastLibRecord& cast) {
  // The id must be zeroed, or cast_PrepareForMovie would return at once and load nothing.
  if (cast.scriptContext) evt_DisposeScriptContext(movie.scriptEnv, std::exchange(cast.scriptContext, 0));
  return cast_PrepareForMovie(cast, movie);
}

}  // namespace ruvi
