/*
 * Keeps each movie's ordered list of casts and translates between positions in it and the player's
 * cast ids. Every entry owns one reference to its cast, taken over from whoever opened it or added
 * when a referenced cast joins the list, and given back on removal or relinking. Loading runs in
 * passes, because a loaded cast can refer to further casts that must join the list and be loaded
 * too. Changes to the list are announced through mov_NotifyMovieChange once the entry is in its
 * new state.
 */
#include "movie/cast/cast_table.h"

#include <algorithm>
#include <utility>

#include "container/file_access.h"
#include "interfaces/module/transfers.h"
#include "movie/cast/cast_lib.h"
#include "movie/file/cast_reader.h"
#include "movie/file/movie_file.h"
#include "movie/file/stored_texts.h"
#include "movie/member/linked_media.h"
#include "movie/member/member_info.h"
#include "movie/member/member_store.h"
#include "movie/records/player_record.h"
#include "movie/upcalls.h"
#include "platform/engine/host_callbacks.h"
#include "platform/resources/resources.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

constexpr int32_t kDefaultCastNameString = 510;

// One step above the largest owner id among the entries, or above kFileOwner when none exceeds it.
// addLoadedCast copies the new id into the entry, so the next call counts it.
int32_t nextOwnerId(const MovieRecord& movie) {
  int32_t largest = kFileOwner;
  for (const auto& entry : movie.casts) largest = std::max(largest, entry->ownerId);
  return largest + kOwnerStep;
}

// The loaded cast of a file, with a reference for the caller.
// `arrived` is the file already fetched from a server, read in place of a second request, which for an address whose
// reply is not kept would start the file over.
CastLibRecord* openExternalCast(MovieRecord& movie, const PathRef& path, uint32_t flags,
                                Ref<IZunStream2> arrived = nullptr) {
  PlayerRecord& player = playerOf(movie);
  // Found or new, the cast now carries one reference for this call. A single cast_Release on
  // failure therefore frees a new cast, but only lowers the count of one that others use.
  CastLibRecord* cast = cast_FindByPath(player, path);
  if (!cast) cast = cast_New(player, nullptr, path);
  if (!cast) return nullptr;
  if (arrived && !cast->loaded && !cast->download) cast->download = newStreamFileAccess(std::move(arrived));
  // Only Done will do here: a cast that is still streaming is given up like one that failed.
  bool usable = cast->loaded || mov_LoadCastFile(movie, *cast, flags) == LoadResult::Done;
  if (usable && cast->config.isProtected && (flags & kLoadForEditing)) {
    reportFileError(player, PlayerError::ProtectedCast, path);
    usable = false;
  }
  if (usable && cast_PrepareForMovie(*cast, movie)) return cast;
  cast_Release(movie, cast->number);
  return nullptr;
}

bool buildFontMap(MovieRecord& movie, CastEntry& entry) {
  // A map that exists is kept, so whoever changes the entry's cast must clear it first.
  return entry.fontMap || font_ReadFontList(movie, *cast_GetCastLib(playerOf(movie), entry.castLib), entry.fontMap);
}

// Takes over the caller's reference to the cast.
int16_t addLoadedCast(MovieRecord& movie, CastLibRecord& cast, std::string name) {
  CastEntry entry{.castLib = cast.number, .name = std::move(name), .ownerId = cast.ownerId};
  const int16_t position = buildFontMap(movie, entry) ? mov_AddCastEntry(movie, std::move(entry)) : 0;
  // Position 0 means that the fonts could not be read or the list is full; the reference then has
  // no entry to own it and is given back.
  if (!position) cast_Release(movie, cast.number);
  return position;
}

// Adds entries for the external casts that the movie's casts refer to; answers whether there were any.
bool addReferencedCasts(MovieRecord& movie) {
  // The count is taken before the loop, so entries added here are not searched in this pass;
  // mov_LoadCastLibFiles loads them first and then calls again.
  const int16_t count = movie.castCount();
  for (int16_t position = 1; position <= count; ++position) {
    for (const int16_t id : mov_GetCastLib(movie, position)->refs.castLibs) {
      CastLibRecord* cast = cast_GetCastLib(playerOf(movie), id);
      // An id that two casts refer to is added once, as the second time its entry is found. Ids
      // zeroed by cast_Release give no cast and are skipped.
      if (!cast || cast->internal || mov_FindCastEntry(movie, id) > 0) continue;
      // The entry takes its own reference here, before releaseReferredCasts drops the movie's
      // temporary ones, which may be all that keep the cast open.
      if (mov_AddCastEntry(movie, {.castLib = id, .name = castNameOfFile(cast->path)})) cast_Retain(*cast);
    }
  }
  releaseReferredCasts(movie);
  return movie.castCount() > count;
}

LoadResult loadListedCasts(MovieRecord& movie, uint32_t flags) {
  bool failed = false;
  bool streaming = false;
  for (int16_t position = 1; position <= movie.castCount(); ++position) {
    CastLibRecord& cast = *mov_GetCastLib(movie, position);
    const LoadResult result = cast.loaded ? LoadResult::Done : mov_LoadCastFile(movie, cast, flags);
    // A file that fails to load does not stop the loop, so the other casts still get their turn;
    // failing scripts or fonts end it at once.
    failed |= result == LoadResult::Failed;
    streaming |= result == LoadResult::StillStreaming;
    if (result != LoadResult::Done) continue;
    if (!cast_PrepareForMovie(cast, movie) || !buildFontMap(movie, *movie.casts[position - 1]))
      return LoadResult::Failed;
  }
  // Failure outranks streaming: one failed and one streaming cast give Failed.
  return failed ? LoadResult::Failed : streaming ? LoadResult::StillStreaming : LoadResult::Done;
}

}  // namespace

std::string defaultCastName() { return res_GetString(kDefaultCastNameString); }

CastEntry* plr_GetCastLibAtPosition(const MovieRecord& movie, int32_t position) {
  return position >= 1 && position <= movie.castCount() ? movie.casts[position - 1].get() : nullptr;
}

PlayerMemberRef plr_CastLibPosToId(const MovieRecord& movie, MovieMemberRef ref) {
  if (ref.castLib == kBuiltInCastLib) return {ref.castLib, ref.member};
  // Position 2 gives the id in the second entry, while base + 5 gives id 5 directly, whether or
  // not the movie lists that cast.
  if (ref.castLib >= kPlayerCastLibBase) return {static_cast<int16_t>(ref.castLib - kPlayerCastLibBase), ref.member};
  const CastEntry* entry = plr_GetCastLibAtPosition(movie, ref.castLib);
  return entry ? PlayerMemberRef{entry->castLib, ref.member} : PlayerMemberRef{};
}

MovieMemberRef plr_CastLibIdToPos(const MovieRecord& movie, PlayerMemberRef ref) {
  if (ref.castLib == 0) return {};
  if (ref.castLib == kBuiltInCastLib) return {ref.castLib, ref.member};
  const int16_t position = mov_FindCastEntry(movie, ref.castLib);
  // A cast outside the movie's list keeps its identity as base plus id: 5 becomes base + 5, which
  // plr_CastLibPosToId turns back into 5.
  return {position > 0 ? position : static_cast<int16_t>(ref.castLib + kPlayerCastLibBase), ref.member};
}

CastLibRecord* mov_GetCastLib(const MovieRecord& movie, int32_t number) {
  if (number > kPlayerCastLibBase) return cast_GetCastLib(playerOf(movie), number - kPlayerCastLibBase);
  const CastEntry* entry = plr_GetCastLibAtPosition(movie, number);
  return entry ? cast_GetCastLib(playerOf(movie), entry->castLib) : nullptr;
}

MemberRecord* mov_GetMember(const MovieRecord& movie, MovieMemberRef ref) {
  return mbr_FindMember(playerOf(movie), plr_CastLibPosToId(movie, ref));
}

bool mov_IsValidMemberRef(const MovieRecord& movie, MovieMemberRef ref) {
  // Only listed casts qualify, not base plus id. The member number is checked against the range
  // alone, so it may name an empty slot.
  return plr_GetCastLibAtPosition(movie, ref.castLib) && ref.member >= 1 &&
         ref.member <= cast_GetLastMemberNumber(*mov_GetCastLib(movie, ref.castLib));
}

MovieMemberRef mov_GetLastMemberRef(const MovieRecord& movie) {
  const CastLibRecord* cast = mov_GetCastLib(movie, movie.castCount());
  return cast && !cast->members.empty() ? MovieMemberRef{movie.castCount(), cast_GetLastMemberNumber(*cast)}
                                        : MovieMemberRef{};
}

int16_t mov_FindCastEntry(const MovieRecord& movie, int16_t castLib, int16_t after) {
  for (const auto& entry : movie.casts) {
    // With `after` set to the last position found, a caller can step through several entries of
    // one cast.
    if (entry->position > after && entry->castLib == castLib) return entry->position;
  }
  return -1;
}

CastEntry* mov_FindCastEntryByName(const MovieRecord& movie, std::string_view name) {
  // Names are compared with case folded, and the first entry in list order wins.
  const std::string folded = txt_FoldCase(name);
  for (const auto& entry : movie.casts) {
    if (txt_FoldCase(entry->name) == folded) return entry.get();
  }
  return nullptr;
}

void mov_SetCastEntryName(CastEntry& entry, std::string_view name) {
  entry.name = cutToNameLength(name);
  mov_NotifyMovieChange(entry.movie->stage, MovieChange::CastRenamed, entry.position);
}

int16_t mov_AddCastEntry(MovieRecord& movie, CastEntry entry) {
  const auto position = static_cast<int16_t>(movie.castCount() + 1);
  // Positions must stay below the base, or they would be read as base plus id. The caller gets 0
  // and keeps its reference to the cast.
  if (position >= kPlayerCastLibBase) return 0;
  entry.position = position;
  entry.movie = &movie;
  entry.name = std::string(cutToNameLength(entry.name));
  // Entries are held by pointer, so a CastEntry* stays good while the list grows.
  movie.casts.push_back(std::make_unique<CastEntry>(std::move(entry)));
  mov_NotifyMovieChange(movie.stage, MovieChange::CastAdded, position);
  return position;
}

int16_t mov_AddExternalCast(MovieRecord& movie, const PathRef* path, uint32_t flags) {
  // Without a path the result is an empty cast with neither file nor name, marked as loaded so
  // that no pass tries to read it.
  if (!path) {
    CastLibRecord* cast = cast_New(playerOf(movie), nullptr);
    if (!cast) return 0;
    cast_Init(*cast);
    return addLoadedCast(movie, *cast, {});
  }
  PathRef found = *path;
  if (!mov_LocateFile(movie, nullptr, found, FileKind::Cast, {.prompt = true})) return 0;
  CastLibRecord* cast = openExternalCast(movie, found, flags);
  const int16_t position = cast ? addLoadedCast(movie, *cast, castNameOfFile(found)) : 0;
  // Brings in the casts that the new one refers to. Its result is not passed on: the position
  // speaks for the new cast alone.
  if (position) mov_LoadCastLibFiles(movie, flags);
  return position;
}

int16_t mov_AddInternalCast(MovieRecord& movie, const char* name) {
  CastLibRecord* cast = cast_New(playerOf(movie), &movie);
  if (!cast) return 0;
  // Must be set before addLoadedCast, which copies it into the entry.
  cast->ownerId = nextOwnerId(movie);
  cast_Init(*cast);
  return addLoadedCast(movie, *cast, name ? name : defaultCastName());
}

bool mov_RemoveCastEntry(MovieRecord& movie, int16_t position) {
  const CastEntry* removed = plr_GetCastLibAtPosition(movie, position);
  if (!removed) return false;
  // The host is told while the entry and its cast still exist.
  if (const auto& tell = hostCallbacksOf(playerOf(movie)).castRemoved) tell(*movie.context, removed->castLib, position);
  cast_Release(movie, removed->castLib);
  movie.casts.erase(movie.casts.begin() + position - 1);

  const auto later = std::span(movie.casts).subspan(position - 1);
  // After the erase, index position - 1 holds the first later entry: removing 2 of 4 turns
  // positions 3 and 4 into 2 and 3. All are renumbered before the first message goes out, so a
  // receiver never sees a half-updated list.
  for (const auto& entry : later) --entry->position;
  for (const auto& entry : later) {
    cast_ResetLookupCache(*mov_GetCastLib(movie, entry->position));
    plr_SendMessageToCastMembers(movie, *entry);
  }
  movie.loadList.clear();
  movie.modified = true;
  mov_NotifyMovieChange(movie.stage, MovieChange::CastRemoved, position);
  return true;
}

bool mov_RelinkCastLib(CastEntry& entry, const PathRef& path) {
  MovieRecord& movie = *entry.movie;
  PathRef found = path;
  // An internal cast lives in the movie's own file and cannot be pointed at another.
  if (!mbr_IsExternalCast(playerOf(movie), entry.castLib)) return false;
  if (!mov_LocateFile(movie, nullptr, found, FileKind::Cast, {.prompt = true})) {
    reportFileError(playerOf(movie), PlayerError::FileNotFound, path);
    return false;
  }
  // A cast file on a server is waited for, as a member's file is, and read once it has come; before, the cast would
  // find it still arriving and keep the file it had. A server that has no such file is told apart from a transfer
  // that failed or did not end in time.
  Ref<IZunStream2> fetched;
  if (const ZunResult why = found.isUrl() ? mbr_FetchFromServer(playerOf(movie), found, fetched) : kOk; failed(why)) {
    reportFileError(
        playerOf(movie),
        why == kErrFileNotFound || why == kErrBadStatus ? PlayerError::FileNotFound : PlayerError::NetworkFailed, path);
    return false;
  }
  // Opened before the old cast is let go, so on failure the entry keeps what it had. Relinking to
  // the file already in use raises that cast's count by one, and the release below lowers it
  // again.
  const CastLibRecord* cast = openExternalCast(movie, found, movie.loadFlags, std::move(fetched));
  if (!cast) return false;

  // Sprites are told while the old members still exist, since the release below may free them.
  forEachMember(*mov_GetCastLib(movie, entry.position), [&](MemberRecord& member) {
    spr_RedrawMemberSprites(*movie.stage, member.ref, kRedrawMemberGone);
    return true;
  });
  cast_Release(movie, std::exchange(entry.castLib, cast->number));
  // The map belongs to the old cast; clearing it makes buildFontMap read the new one's fonts.
  entry.fontMap = nullptr;
  const bool ready = mov_LoadCastLibFiles(movie, movie.loadFlags) != LoadResult::Failed;
  plr_SendMessageToCastMembers(movie, entry);
  mov_NotifyMovieChange(movie.stage, MovieChange::CastRelinked, entry.position);
  return ready;
}

void releaseReferredCasts(MovieRecord& movie) {
  // The list is emptied before the first release, so no reference in it can be given back twice.
  for (const int16_t id : std::exchange(movie.referredCasts, {})) cast_Release(movie, id);
}

LoadResult mov_LoadCastLibFiles(MovieRecord& movie, uint32_t flags) {
  for (;;) {
    const LoadResult result = loadListedCasts(movie, flags);
    // If A refers to B and B to C, the first pass loads A and adds B, the second loads B and adds
    // C, and the third loads C and adds nothing, which ends the loop. On any result but Done the
    // referred casts stay held for a later call.
    if (result != LoadResult::Done || !addReferencedCasts(movie)) return result;
  }
}

bool plr_LoadMoviesCastFiles(PlayerRecord& player) {
  bool allLoaded = true;
  // A failure does not keep the remaining movies from loading, and casts still streaming do not
  // count as failed.
  forEachMovie(player, [&](MovieRecord& movie) { allLoaded &= mov_LoadCastLibFiles(movie, 0) != LoadResult::Failed; });
  return allLoaded;
}

void plr_SendMessageToCastMembers(MovieRecord& movie, const CastEntry& entry) {
  forEachMember(*cast_GetCastLib(playerOf(movie), entry.castLib), [&](MemberRecord& member) {
    mbr_SendMediaMessage(movie.stage, member, MediaMessageCode::mmCastAttached);
    return true;
  });
}

void mov_SeekMemberWalk(MemberWalk& walk, MovieMemberRef ref) {
  // Zero or negative numbers start the walk at the first cast or member.
  walk.position = std::max<int16_t>(ref.castLib, 1);
  walk.nextMember = std::max<int16_t>(ref.member, 1);
}

MemberRecord* mov_NextMemberInWalk(MemberWalk& walk) {
  for (; walk.position <= walk.movie->castCount(); ++walk.position, walk.nextMember = 1) {
    CastLibRecord& cast = *mov_GetCastLib(*walk.movie, walk.position);
    // The slot is looked up afresh on each call, by number and not by a kept index, so members may
    // be added between calls.
    const size_t index = mbr_FindMemberSlot(*cast.player, {cast.number, static_cast<int16_t>(walk.nextMember)}).index;
    if (index == cast.members.size()) continue;
    // Continues from the number found, not the one asked for, which carries the walk over gaps in
    // the numbering.
    walk.nextMember = cast.members[index]->ref.member + 1;
    return cast.members[index].get();
  }
  // The position stays past the last cast, so further calls give null again until the walk is
  // sought elsewhere or a cast is added.
  return nullptr;
}

void mov_ClearVisitedMarks(MovieRecord& movie) {
  MemberWalk walk = mov_BeginMemberWalk(movie);
  while (MemberRecord* member = mov_NextMemberInWalk(walk)) member->walkMarks &= ~(kMarkVisited | kMarkCounted);
}

}  // namespace ruvi
