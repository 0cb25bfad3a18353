/*
 * Reads and changes the cast libraries of a movie on behalf of scripts and modules. Changes to an
 * existing cast, other than saving it, run through changeEntry, which enters the movie, finds the
 * entry by position and marks the movie as modified if the change succeeds. Adding a cast does the
 * same steps itself, as there is no entry to find beforehand. Saving takes the cast's id in the
 * player instead of a position.
 */
#include "player/members/cast_libs.h"

#include "movie/cast/cast_lib.h"
#include "movie/cast/cast_table.h"
#include "movie/file/movie_file.h"
#include "movie/records/entry_scope.h"

namespace ruvi {
namespace {

// Inclusive: a cast of version 1950 is reported as old, one of 1951 is not.
constexpr uint16_t kLastOldFileVersion = 1950;

// `change` answers whether it changed something; on false the movie's modified flag stays as it
// was. It runs inside the entry scope and is not called for a missing position.
template <class Change>
bool changeEntry(MovieRecord& movie, int position, Change change) {
  const EntryScope scope(*movie.context, movie.stage);
  CastEntry* entry = plr_GetCastLibAtPosition(movie, position);
  if (!entry || !change(*entry)) return false;
  movie.modified = true;
  return true;
}

}  // namespace

std::string plr_GetCastLibFileName(const CastLibRecord& cast) {
  const PathRef& path = cast.internal && cast.movie ? cast.movie->path : cast.path;
  return path.empty() ? "" : path_ToString(path);
}

uint32_t plr_GetCastLibState(const CastLibRecord& cast) {
  // An internal cast reports this flag alone, since the tests below concern a file of its own. An
  // external cast combines them: a file opened read-only with version 1900 and open mode 0 gives
  // 0x04 + 0x10 = 0x14.
  if (cast.internal) return kCastInternal;
  uint32_t state = 0;
  if (!cast.file.file) state |= kCastHasNoFile;
  if (cast.file.access == ChunkAccess::ReadOnly) state |= kCastReadOnly;
  if (cast.openMode != 0) state |= kCastHasOpenMode;
  if (cast.config.fileVersion <= kLastOldFileVersion) state |= kCastOldFile;
  return state;
}

bool plr_IsCastLibProtected(const CastLibRecord& cast) {
  return (cast.internal && cast.movie ? cast.movie->config : cast.config).isProtected;
}

bool plr_SetCastLibName(MovieRecord& movie, int position, std::string_view name) {
  return changeEntry(movie, position, [&](CastEntry& entry) {
    mov_SetCastEntryName(entry, name);
    return true;
  });
}

bool plr_SetCastLibFileName(MovieRecord& movie, int position, std::string_view text) {
  PathRef path;
  // Text that is no path fails here, before the movie is entered.
  return path_Set(path, text) &&
         changeEntry(movie, position, [&](CastEntry& entry) { return mov_RelinkCastLib(entry, path); });
}

bool plr_SetCastLibPreloadMode(MovieRecord& movie, int position, int32_t mode) {
  return changeEntry(movie, position, [&](CastEntry& entry) {
    entry.loadMode = mode;
    mov_NotifyMovieChange(movie.stage, MovieChange::CastLoadMode, position);
    return true;
  });
}

bool plr_ReloadCastLibScripts(MovieRecord& movie, int position) {
  return changeEntry(movie, position,
                     [&](CastEntry&) { return cast_ReloadScripts(movie, *mov_GetCastLib(movie, position)); });
}

// `path` matters just for an external cast. A position of 0 means that none was added, so it must
// return before the entry is looked up and dereferenced for the name.
int16_t plr_AddCastLib(MovieContext& context, std::string_view name, bool external, const PathRef* path) {
  const EntryScope scope(context);
  MovieRecord& movie = *context.movie;
  const int16_t position = external ? mov_AddExternalCast(movie, path, movie.loadFlags & kLoadForEditing)
                                    : mov_AddInternalCast(movie, nullptr);
  if (position == 0) return 0;
  if (!name.empty()) mov_SetCastEntryName(*plr_GetCastLibAtPosition(movie, position), name);
  movie.modified = true;
  return position;
}

bool plr_SaveCastLib(MovieContext& context, int16_t castLibId, const PathRef* path) {
  const EntryScope scope(context);
  CastLibRecord* cast = cast_GetCastLib(*context.player, castLibId);
  // The scope is asked last, so an error raised in it during the save also makes the answer false.
  return cast && mov_SaveMovieFile(*context.movie, cast, path) && scope.ok();
}

}  // namespace ruvi
