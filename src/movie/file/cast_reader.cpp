/*
 * Opens movie and cast files and fills cast records from their chunks. For an external cast,
 * mov_LoadCastFile gets the container and configuration from openMovieFile, readExternalCast takes
 * the search base, and readCast reads references, fonts and members. The configuration has to come
 * first, since its product version decides how texts, fonts and type data are read. References to
 * external casts are queued in the movie's referredCasts and not loaded here. A file that is still
 * arriving posts no error; the caller learns of it from the result and can try again.
 */
#include "movie/file/cast_reader.h"

#include <algorithm>

#include "movie/cast/cast_lib.h"
#include "movie/cast/cast_table.h"
#include "movie/file/movie_file.h"
#include "movie/file/stored_texts.h"
#include "movie/member/media_data.h"
#include "movie/member/member_store.h"
#include "movie/records/movie_versions.h"
#include "movie/records/player_record.h"
#include "movie/upcalls.h"
#include "platform/text/encoding.h"

namespace ruvi {
namespace {

// Statuses without a case of their own, such as ReadError, Failed and ExistenceMismatch, come out
// as ReadFailed.
PlayerError playerErrorOf(ChunkFileStatus status) {
  using enum ChunkFileStatus;
  switch (status) {
    case NotFound: return PlayerError::FileNotFound;
    case NotAContainer: return PlayerError::NotAMovieFile;
    case MapError: return PlayerError::DamagedData;
    case CannotOpen: return PlayerError::FileInUse;
    case NewerVersion: return PlayerError::NewerVersion;
    case NoDecompressor: return PlayerError::MissingDecompressor;
    case NoMemory:
    case ComponentNoMemory: return PlayerError::OutOfMemory;
    case NoRoom: return PlayerError::DiskFull;
    case Cancelled: return PlayerError::Cancelled;
    case NetworkError: return PlayerError::NetworkFailed;
    default: return PlayerError::ReadFailed;
  }
}

// The first three items are kept as counted texts and have to be written back in that form, the
// others as plain text. Empty items are skipped and stay as they were read.
void convertOldTexts(const MovieConfig& config, MemberInfo& info) {
  using enum MemberInfoItem;
  for (const MemberInfoItem item : {Name, LinkedFolder, LinkedFileName}) {
    if (!info.item(item).empty())
      info.setCountedText(item, storedTextToUtf8(config, info.countedText(item)), item != Name);
  }
  for (const MemberInfoItem item : {ScriptText, ModifiedBy, Comments}) {
    if (!info.item(item).empty()) info.setText(item, storedTextToUtf8(config, info.text(item)));
  }
}

bool readMember(MovieRecord& movie, CastLibRecord& cast, StoredMemberSlot slot) {
  ChunkFile& file = *cast_GetFile(cast).file;
  const Ref<MemHandle> chunk = rif_ReadChunk(file, slot.chunk);
  // The member table gives only a chunk index, so the code in the file's map has to confirm that a
  // member is stored there before the bytes are parsed.
  if (!chunk || file.map[slot.chunk].code != kMemberChunk) return false;
  std::optional<StoredMember> stored = readStoredMember(chunk->bytes());
  if (!stored) return false;

  MemberRecord& member = *ensureMemberSlot(*cast.player, {cast.number, slot.number});
  member.type = stored->type;
  member.chunkId = slot.chunk;
  member.purgePriority = stored->purgePriority;
  member.linkPathStyle = stored->linkPathStyle;
  member.info = std::move(stored->info);
  const int32_t product = mov_GetProductVersion(cast.config);
  if (product < kProductWithUtf8) convertOldTexts(cast.config, member.info);

  // A script that cannot read its linked file still has the text that was stored with it.
  const auto typeData = readerOver(makeRef<MemHandle>(std::move(stored->typeData)));
  return readTypeData(movie.stage, member, *typeData, product, false) || member.type == MemberType::Script;
}

int16_t resolveCastRef(MovieRecord& movie, const CastLibRecord& from, const StoredCastRef& ref) {
  for (const auto& entry : movie.casts) {
    // An external cast with a matching owner id does not count here; it can be reached only
    // through its stored path below.
    if (entry->ownerId == ref.ownerId && !mbr_IsExternalCast(*from.player, entry->castLib)) return entry->castLib;
  }
  CastLibRecord* cast = ref.path.empty() ? nullptr : castOfStoredPath(movie, &from, ref.path);
  if (!cast) return 0;
  // The movie's table holds the references to casts; until the cast joins that, the movie keeps it waiting.
  movie.referredCasts.push_back(cast->number);
  return cast->number;
}

bool readExternalCast(MovieRecord& movie, CastLibRecord& cast) {
  MovieInfoList info;
  if (!readOptionalChunk(*cast.file.file, kFileInfoChunk, kFileOwner, &readFileInfo, info)) return false;
  // Has to be set before readCast, because the references resolved there go through
  // mov_LocateFile, which looks in this cast's search base.
  cast.searchBase = searchBaseOf(info, cast.config);
  return readCast(movie, cast);
}

}  // namespace

void reportFileError(PlayerRecord& player, PlayerError code, const PathRef& path) {
  err_SetPlayerError(player, code, path_ToShownText(path));
}

void reportFileStatus(PlayerRecord& player, ChunkFileStatus status, const PathRef& path) {
  reportFileError(player, playerErrorOf(status), path);
}

// The file stays open only on Done. `download` outlives the call only on StillStreaming, which
// lets the next attempt go on with the same transfer, and `config` is written only once a stored
// one has been parsed.
LoadResult openMovieFile(PlayerRecord& player, const PathRef& path, bool readOnly, Ref<FileAccess>& download,
                         ChunkFileRef& file, MovieConfig& config) {
  ChunkFileStatus status = rif_OpenSharedChunkFile(player, file, path, {.readOnly = readOnly, .download = &download});
  if (status == ChunkFileStatus::Done && !structureArrived(*file.file)) status = ChunkFileStatus::StillArriving;
  if (status == ChunkFileStatus::Done) {
    const ChunkIndex chunk = findConfigChunk(*file.file);
    const Ref<MemHandle> data = rif_ReadChunk(*file.file, chunk);
    const std::optional<MovieConfig> stored = data ? readMovieConfig(data->bytes()) : std::nullopt;
    if (stored) config = *stored;
    // Having no configuration chunk means that this is some other kind of file, while one that is
    // there but cannot be read means damage. The user sees NotAMovieFile or DamagedData
    // accordingly.
    if (!stored) status = chunk == kNoChunk ? ChunkFileStatus::NotAContainer : ChunkFileStatus::MapError;
  }
  if (status != ChunkFileStatus::Done) rif_CloseSharedChunkFile(file);
  if (status == ChunkFileStatus::StillArriving) return LoadResult::StillStreaming;
  download = nullptr;
  if (status == ChunkFileStatus::Done) return LoadResult::Done;
  reportFileStatus(player, status, path);
  return LoadResult::Failed;
}

std::string storedTextToUtf8(const MovieConfig& config, std::string_view text) {
  if (mov_GetProductVersion(config) >= kProductWithUtf8) return std::string(text);
  return txt_SystemToUtf8(text);
}

// A cast that the player already has under the resolved path is reused, so two references that
// lead to one path share one record.
CastLibRecord* castOfStoredPath(MovieRecord& movie, const CastLibRecord* from, std::string_view storedPath) {
  const MovieConfig& config = from ? from->config : movie.config;
  PathRef path = pathOfStoredText(config, storedTextToUtf8(config, storedPath));
  // A cast that is not found is named where it was looked for first, beside the movie or the cast that names it, for
  // the error that loading it reports.
  if (!path.empty() && !mov_LocateFile(movie, from, path, FileKind::Cast, {.prompt = true}))
    path = mov_FirstPlaceOf(movie, from, path);
  CastLibRecord* cast = cast_FindByPath(playerOf(movie), path);
  if (!cast) cast = cast_New(playerOf(movie), nullptr, path);
  // An empty path names no file that could be loaded later, so the cast is initialised at once.
  if (cast && path.empty()) cast_Init(*cast);
  return cast;
}

std::string castNameOfFile(const PathRef& path) { return path_GetBaseName(FileKind::Cast, path); }

bool readCast(MovieRecord& movie, CastLibRecord& cast) {
  const ChunkFileRef& file = cast_GetFile(cast);
  std::vector<StoredCastRef> refs;
  std::vector<StoredMemberSlot> table;
  if (!readOptionalChunk(*file.file, kCastRefsChunk, cast.ownerId, &readCastRefs, refs) ||
      !readOptionalChunk(*file.file, kMemberTableChunk, cast.ownerId, &readMemberTable, table)) {
    return false;
  }
  cast.fontList = font_ReadFmapChunk(*movie.context, file, cast.ownerId, mov_GetProductVersion(cast.config));
  if (!cast.fontList) return false;

  cast.refs.castLibs.clear();
  // Each stored reference keeps its place, with 0 for one that was not resolved. If the second of
  // three fails, the list may read 4, 0, 7; dropping the 0 would shift the third into the second's
  // place.
  for (const StoredCastRef& ref : refs) cast.refs.castLibs.push_back(resolveCastRef(movie, cast, ref));
  cast.members.reserve(table.size());
  cast.nameIndex.reset();
  // Reading stops at the first member that fails, which leaves the earlier ones in the cast and
  // `loaded` false. An empty table counts as loaded.
  cast.loaded = std::ranges::all_of(table, [&](StoredMemberSlot slot) { return readMember(movie, cast, slot); });
  return cast.loaded;
}

LoadResult mov_LoadCastFile(MovieRecord& movie, CastLibRecord& cast, uint32_t flags) {
  PlayerRecord& player = *cast.player;
  const LoadResult opened = openMovieFile(player, cast.path, cast.openMode > 0, cast.download, cast.file, cast.config);
  if (opened != LoadResult::Done) return opened;

  const bool refused = cast.config.isProtected && (flags & kLoadForEditing);
  const bool isMovie = rif_FindChildChunk(*cast.file.file, kCastListChunk, kFileOwner) != kNoChunk;
  // The order of the tests keeps a refused file or a movie from being read at all. A read that
  // fails midway may already have added members, so emptyCast follows.
  if (!refused && !isMovie && readExternalCast(movie, cast)) return LoadResult::Done;
  emptyCast(movie, cast);
  const PlayerError failure = isMovie ? PlayerError::NotAMovieFile : PlayerError::DamagedData;
  // The refusal takes precedence: a protected movie opened for editing is reported as
  // ProtectedCast, not as NotAMovieFile.
  reportFileError(player, refused ? PlayerError::ProtectedCast : failure, cast.path);
  return LoadResult::Failed;
}

ChunkIndex findScriptContextChunk(const CastLibRecord& cast) {
  const Ref<ChunkFile>& file = cast_GetFile(cast).file;
  const bool old = mov_GetProductVersion(cast.config) < kProductWithLongScriptHeaders;
  return file ? rif_FindChildChunk(*file, old ? kOldScriptContextChunk : kScriptContextChunk, cast.ownerId) : kNoChunk;
}

}  // namespace ruvi
