/*
 * Loads a movie into the stage's record in steps that can be spread over several calls, and also
 * closes a movie, makes an empty one and reads a file's summary. mov_LoadMovie keeps its place in
 * movie.loadStep: Container opens the file and swaps the record's contents, Casts brings in the
 * external cast files, and FirstFrames waits for enough of a streaming file. The old movie stands
 * until the new file has opened and proved to be a movie. From then on a failure ends in
 * mov_CloseMovie, which resets the record but keeps what belongs to the player.
 */
#include <algorithm>

#include "movie/cast/cast_lib.h"
#include "movie/cast/cast_table.h"
#include "movie/file/cast_reader.h"
#include "movie/file/movie_file.h"
#include "movie/file/stored_score.h"
#include "movie/file/stored_texts.h"
#include "movie/movie_settings.h"
#include "movie/preloading.h"
#include "movie/records/movie_versions.h"
#include "movie/records/player_record.h"
#include "movie/upcalls.h"
#include "platform/base/log.h"
#include "platform/engine/player_instance.h"
#include "platform/files/path_ref.h"
#include "stage/stage_context.h"

namespace ruvi {
namespace {

constexpr GfxRect kNewStageRect{0, 0, 640, 480};

// Keeps the external casts of the outgoing movie open until the next one has said which of them it uses.
class KeptCasts {
 public:
  explicit KeptCasts(MovieRecord& movie) : movie_(movie) {
    for (const auto& entry : movie.casts) {
      CastLibRecord& cast = *mov_GetCastLib(movie, entry->position);
      if (cast.internal) continue;
      cast_Retain(cast);
      ids_.push_back(cast.number);
    }
  }
  // A copy would release every cast a second time.
  KeptCasts(const KeptCasts&) = delete;
  ~KeptCasts() {
    // The casts go by number because the entries they came from have been removed by then.
    for (const int16_t id : ids_) cast_Release(movie_, id);
  }

 private:
  MovieRecord& movie_;
  std::vector<int16_t> ids_;
};

// Labels and channel names only name what the score holds, so a movie whose list is damaged plays on without it: the
// reader has left the list empty and recorded the error. The error stays the latest, but is not left standing as the
// current one, where it would answer for the movie's first go, which would end a movie of one frame.
void readMarkers(MovieRecord& movie, FourCC code, bool (*read)(MovieRecord&, BufStream&, uint32_t),
                 std::string_view list) {
  PlayerRecord& player = playerOf(movie);
  const ErrorRecord before = player.errors.current;
  const ChunkStream chunk = rif_OpenChildChunkStream(movie.file, code, kFileOwner);
  // A chunk that is absent counts as whole, since the list is optional; one that is present but
  // cannot be opened counts as damaged.
  const bool whole = chunk.stream ? read(movie, *chunk.stream, chunk.length)
                                  : rif_FindChildChunk(*movie.file.file, code, kFileOwner) == kNoChunk;
  if (whole) return;
  player.errors.current = before;
  logLine("{}: the {} are damaged and are left out", path_ToShownText(movie.path), list);
}

bool readScore(MovieRecord& movie) {
  const ChunkIndex index = rif_FindChildChunk(*movie.file.file, kScoreChunk, kFileOwner);
  const Ref<MemHandle> chunk = index == kNoChunk ? nullptr : rif_ReadChunk(*movie.file.file, index);
  // Without a score chunk the movie gets the same empty score as a new one. A chunk that is there
  // but cannot be read fails the load.
  return (chunk || index == kNoChunk) && attachStoredScore(movie, chunk);
}

bool addStoredCast(MovieRecord& movie, const StoredCastEntry& stored) {
  // Owner 0 marks an external cast, known by its path; any other value is the id that owns the
  // internal cast's chunks in this file.
  const bool internal = stored.cast.ownerId != 0;
  CastLibRecord* cast =
      internal ? cast_New(playerOf(movie), &movie) : castOfStoredPath(movie, nullptr, stored.cast.path);
  if (!cast) return false;
  if (internal) cast->ownerId = stored.cast.ownerId;
  const bool added = mov_AddCastEntry(movie, {.castLib = cast->number,
                                              .name = storedTextToUtf8(movie.config, stored.name),
                                              .loadMode = stored.loadMode,
                                              .ownerId = cast->ownerId});
  // Once added, the cast is released through its entry when the movie closes. Without an entry
  // nothing would release it, so it is done here.
  if (!added) cast_Release(movie, cast->number);
  return added;
}

bool readCasts(MovieRecord& movie) {
  // A file without a cast list is read as having one cast, whose chunks belong to kFileOwner.
  std::vector<StoredCastEntry> list{{{kFileOwner, {}}, mov_GetInternalCastLoadMode(movie), defaultCastName()}};
  if (!readOptionalChunk(*movie.file.file, kCastListChunk, kFileOwner, &readCastList, list)) return false;
  if (!std::ranges::all_of(list, [&](const StoredCastEntry& entry) { return addStoredCast(movie, entry); }))
    return false;
  // Members are read only when every cast has its entry. External casts are passed over here and
  // follow in the Casts step, through mov_LoadCastLibFiles.
  for (int16_t position = 1; position <= std::ssize(list); ++position) {
    CastLibRecord& cast = *mov_GetCastLib(movie, position);
    if (cast.internal && !readCast(movie, cast)) return false;
  }
  return true;
}

bool readMovie(MovieRecord& movie) {
  ChunkFile& file = *movie.file.file;
  mov_NewInfoList(movie);
  if (!readOptionalChunk(file, kFileInfoChunk, kFileOwner, &readFileInfo, movie.info) || !font_LoadSubstMaps(movie) ||
      !readOptionalChunk(file, kPlixListChunk, kFileOwner, &readPlixList, movie.plixList) || !readScore(movie))
    return false;
  readMarkers(movie, kLabelsChunk, &mov_ReadFrameLabels, "frame labels");
  readMarkers(movie, kChannelNamesChunk, &mov_ReadChannelNames, "channel names");
  return readOptionalChunk(file, kTilesChunk, kFileOwner, &readTiles, movie.tiles) &&
         readOptionalChunk(file, kLoadListChunk, kFileOwner, &readLoadList, movie.loadList) && readCasts(movie);
}

// Either chunk is enough. A file made by FileWriter::writeCastFile has neither, so a cast file is
// not taken for a movie.
bool isMovieFile(const ChunkFile& file) {
  return rif_FindChildChunk(file, kScoreChunk, kFileOwner) != kNoChunk ||
         rif_FindChildChunk(file, kCastListChunk, kFileOwner) != kNoChunk;
}

LoadResult replaceMovie(MovieRecord& movie, const PathRef& path, int32_t openMode, uint32_t flags) {
  PlayerRecord& player = playerOf(movie);
  ChunkFileRef file;
  MovieConfig config;
  // The file and its settings go into locals, so a failure or a wait here leaves the current movie
  // untouched. Only movie.download is kept between calls.
  const LoadResult opened = openMovieFile(player, path, openMode > 0, movie.download, file, config);
  if (opened != LoadResult::Done) return opened;
  if (!isMovieFile(*file.file)) {
    rif_CloseSharedChunkFile(file);
    reportFileError(player, PlayerError::NotAMovieFile, path);
    return LoadResult::Failed;
  }

  // Must come before the close, which releases all casts. It lives until this function returns, so
  // casts that readMovie takes up again are never closed in between.
  const KeptCasts kept(movie);
  mov_CloseMovie(movie);
  movie.file = std::move(file);
  // The close has just reset the whole record, so awaitedPath is set again. Otherwise the next
  // call would not recognise this load and would start it over.
  movie.path = movie.awaitedPath = path;
  movie.hasFile = true;
  movie.openMode = openMode;
  movie.loadFlags = flags;
  movie.config = config;
  movie.productVersion = mov_GetProductVersion(config);
  // Set before reading, because mov_LoadMovie tells by the step whether a failure must empty the
  // record.
  movie.loadStep = LoadStep::Casts;
  // The default folder is shared, so only the movie on stage in the active player may move it.
  const bool onStage = movie.context->movie.get() == &movie && shell_IsActivePlayer(movie.context->instance);
  if (onStage) path_SetDefaultFolder(path_GetFolder(path));
  if (readMovie(movie)) return LoadResult::Done;
  reportFileError(player, PlayerError::DamagedData, path);
  return LoadResult::Failed;
}

bool firstFramesArrived(MovieRecord& movie) {
  if (!rif_IsStreaming(*movie.file.file)) return true;
  ZunResult status = kOk;
  // A movie that is not set to play while streaming waits until its file has stopped streaming.
  return movie.config.playWhileStreaming &&
         mov_FramesReady(movie, 1, movie.config.framesBeforePlaying, false, false, status);
}

LoadResult continueLoad(MovieRecord& movie, const PathRef& path, int32_t openMode, uint32_t flags) {
  if (movie.loadStep == LoadStep::Container) {
    if (const LoadResult result = replaceMovie(movie, path, openMode, flags); result != LoadResult::Done) return result;
  }
  // A step that is finished leads into the next within the same call. After StillStreaming the
  // step stays as it is, so the next call repeats only that one.
  if (movie.loadStep == LoadStep::Casts) {
    if (const LoadResult result = mov_LoadCastLibFiles(movie, flags); result != LoadResult::Done) return result;
    movie.loadStep = LoadStep::FirstFrames;
  }
  return firstFramesArrived(movie) ? LoadResult::Done : LoadResult::StillStreaming;
}

}  // namespace

LoadResult mov_LoadMovie(StageContext& stage, const PathRef& requested, int32_t openMode, uint32_t flags,
                         Ref<FileAccess> arriving) {
  MovieRecord& movie = *stage.movie;
  const PathRef path = path_MakeAbsolute(requested);
  // Asking for another path gives up the load under way and begins again. Paths are made absolute
  // first, so a relative and a whole path to one file count as the same request.
  if (movie.loadStep == LoadStep::None || !path_Equal(path, movie.awaitedPath)) {
    movie.loadStep = LoadStep::Container;
    movie.awaitedPath = path;
    // Taken only when a load starts; a later call for the same path goes on with the download it
    // has.
    movie.download = path.isUrl() ? std::move(arriving) : nullptr;
    err_ClearPlayerError(playerOf(movie));
  }
  const LoadResult result = continueLoad(movie, path, openMode, flags);
  if (result == LoadResult::StillStreaming) return result;
  // Still at Container, the old movie has not been replaced and is kept.
  if (result == LoadResult::Failed && movie.loadStep != LoadStep::Container) mov_CloseMovie(movie);
  if (result == LoadResult::Done) movie.modified = movie.damaged = false;
  movie.loadStep = LoadStep::None;
  return result;
}

bool mov_NewEmptyMovie(MovieRecord& movie) {
  mov_CloseMovie(movie);
  // Closing resets the config, so the size has to be set after it.
  movie.config.stageRect = kNewStageRect;
  if (!font_LoadSubstMaps(movie) || !attachStoredScore(movie, nullptr) || !mov_AddInternalCast(movie, nullptr))
    return false;
  mov_NotifyMovieChange(movie.stage, MovieChange::Opened);
  return true;
}

void mov_CloseMovie(MovieRecord& movie, MovieScriptEnv* env) {
  if (movie.hasFile || !movie.casts.empty()) mov_NotifyMovieChange(movie.stage, MovieChange::Closed);
  // `env` serves only while the movie is taken apart. The record's own environment, which may be
  // null, is put back by the reset below.
  MovieScriptEnv* const ownEnv = std::exchange(movie.scriptEnv, env ? env : movie.scriptEnv);
  movie.started = false;
  movie.latchValue = 0;
  if (movie.stage) detachScore(movie);
  while (!movie.casts.empty()) {
    cast_Release(movie, movie.casts.back()->castLib);
    movie.casts.pop_back();
  }
  releaseReferredCasts(movie);
  rif_CloseSharedChunkFile(movie.file);

  // What belongs to the player rather than to the movie stays.
  movie = {.stage = movie.stage,
           .stageReference = movie.stageReference,
           .context = movie.context,
           .scriptEnv = ownEnv,
           .checkBoxType = movie.checkBoxType,
           .scoreSoundOff = movie.scoreSoundOff,
           .settings = movie.settings,
           .startLabel = std::move(movie.startLabel),
           .startFrame = movie.startFrame,
           .preloadEventAbort = movie.preloadEventAbort};
  // The reset has replaced the config as well, so its defaults go in afterwards.
  mov_SetConfigDefaults(movie);
}

std::optional<MovieFileSummary> mov_ReadFileSummary(MovieRecord& movie, const PathRef& path) {
  MovieFileSummary summary;
  ChunkFileRef file;
  Ref<FileAccess> download;
  if (openMovieFile(playerOf(movie), path, true, download, file, summary.config) != LoadResult::Done)
    return std::nullopt;
  const bool read = readOptionalChunk(*file.file, kFileInfoChunk, kFileOwner, &readFileInfo, summary.info);
  // A score that is missing or unreadable leaves the frame count at 0; only the info chunk can
  // fail the summary.
  if (const auto score = rif_ReadChunk(*file.file, rif_FindChildChunk(*file.file, kScoreChunk, kFileOwner))) {
    summary.frameCount = countStoredFrames(movie, score);
  }
  rif_CloseSharedChunkFile(file);
  return read ? std::optional(std::move(summary)) : std::nullopt;
}

}  // namespace ruvi
