/*
 * Reports on the loaded movie from its records and on another movie from a summary of its file,
 * and turns paths and URLs into text and streams. Calls that read a file or the network first
 * enter the context through an EntryScope. plr_WaitForUrlFile gets its stream from
 * plr_OpenUrlStream, then steps a NetWait until data arrives, the wait ends or the stream fails.
 */
#include "player/facade/movie_info.h"

#include "container/file_access.h"
#include "movie/file/movie_file.h"
#include "movie/file/net_wait.h"
#include "movie/movie_change.h"
#include "movie/records/entry_scope.h"
#include "movie/records/movie_versions.h"
#include "platform/engine/engine_record.h"
#include "stage/cycle/frame_advance.h"
#include "stage/stage_context.h"

namespace ruvi {
namespace {

constexpr int16_t kDefaultTempo = 30;

bool showsRelativePaths(const MovieContext& context) { return context.player->engineData->flags & kStartRestricted; }

}  // namespace

MovieInfo plr_GetMovieInfo(const MovieRecord& movie) {
  const MovieConfig& config = movie.config;
  // The other fields keep their defaults, so frameCount is 0. Past this line `movie.stage` is
  // dereferenced, so a movie with a file must have its stage.
  if (!movie.hasFile) return {.productVersion = static_cast<int32_t>(mov_GetProductVersion(config))};
  return {.productVersion = static_cast<int32_t>(mov_GetProductVersion(config)),
          .frameCount = stage_GetFrameCount(*movie.stage),
          .stageRect = config.stageRect,
          .fileVersion = static_cast<int16_t>(config.fileVersion),
          .colorDepth = config.colorDepth,
          .path = movie.path,
          .openMode = movie.openMode,
          .windowOptions = config.windowOptions,
          .windowType = config.windowType,
          .windowBorder = config.windowBorder,
          .windowIcon = config.windowIcon,
          .windowMask = config.windowMask,
          .windowDragRegionMask = config.windowDragRegionMask,
          .windowTitle = std::string(movie.info.countedText(MovieInfoItem::WindowTitle)),
          .trayTooltip = std::string(movie.info.countedText(MovieInfoItem::TrayTooltip))};
}

std::optional<MovieInfo> plr_ReadMovieFileInfo(MovieContext& context, const PathRef& path) {
  const EntryScope scope(context);
  PlayerErrors errors = err_SavePlayerErrors(*context.player);
  const auto summary = mov_ReadFileSummary(*context.movie, path);
  // The errors go back before the summary is tested, so a failed read leaves the caller's errors
  // in place as well.
  err_RestorePlayerErrors(*context.player, std::move(errors));
  if (!summary) return std::nullopt;
  // The config records what is disallowed, so zoomingAllowed is the inverse of that bit: a set bit
  // gives false.
  return MovieInfo{.productVersion = static_cast<int32_t>(mov_GetProductVersion(summary->config)),
                   .frameCount = summary->frameCount,
                   .stageRect = summary->config.stageRect,
                   .zoomingAllowed = !(summary->config.disallowed & kDisallowZooming),
                   .copyrightInfo = std::string(summary->info.countedText(MovieInfoItem::Copyright)),
                   .aboutInfo = std::string(summary->info.countedText(MovieInfoItem::About))};
}

std::string plr_PathToScriptText(const MovieContext& context, const PathRef& path) {
  if (!showsRelativePaths(context)) return path_ToString(path);
  // The text is relative to the folder of the context's current movie, which must therefore exist
  // here.
  return path_ToRelativeText(path, path_GetFolder(context.movie->path));
}

std::string plr_NormalizePathText(const MovieContext& context, std::string_view text) {
  // Unrestricted, the text comes back exactly as given, without a trip through PathRef that might
  // respell it.
  return showsRelativePaths(context) ? plr_PathToScriptText(context, path_FromText(text)) : std::string(text);
}

Ref<IZunStream2> plr_OpenUrlStream(MovieContext& context, const PathRef& path) {
  const EntryScope scope(context);
  const Ref<IZunStream2> stream = path.isUrl() ? newUrlStream(path) : nullptr;
  return stream && succeeded(stream->Open(StreamMode::Read, StreamSettings::Random)) ? stream : nullptr;
}

UrlWait plr_WaitForUrlFile(MovieContext& context, const PathRef& path, Ref<IZunStream2>* stream) {
  // A local path returns before `*stream` is written, so the caller's variable keeps what it held.
  if (!path.isUrl()) return UrlWait::Arrived;
  const EntryScope scope(context);
  const Ref<IZunStream2> download = plr_OpenUrlStream(context, path);
  if (!download) return UrlWait::Failed;

  NetWait wait(*context.player);
  bool arrived = false;
  ZunResult status = strm_ReadAheadStatus(*download, arrived);
  // The status is read again after the last step too. When next() returns false but the data came
  // during that step, `arrived` turns true and the result is still Arrived.
  for (bool working = true; working && !arrived && succeeded(status);) {
    working = wait.next();
    status = strm_ReadAheadStatus(*download, arrived);
  }
  // finish() stands first in the test so that it runs even when the stream's own status has
  // already failed.
  if (failed(wait.finish()) || failed(status)) return UrlWait::Failed;
  // NoNetwork hands over the stream too; a failure does not.
  if (stream) *stream = download;
  return arrived ? UrlWait::Arrived : UrlWait::NoNetwork;
}

void plr_AbortWaits(MovieContext& context) { context.player->abortWait = true; }

int16_t plr_GetScoreHeaderWord(const MovieRecord& movie) {
  const int16_t tempo = movie.stage->score ? score_GetTempo(*movie.stage->score) : 0;
  // A missing score counts as tempo 0 and so gives 30, while a score at 15 gives 15.
  return tempo > 0 ? tempo : kDefaultTempo;
}

void plr_SetScoreHeaderWord(MovieRecord& movie, int16_t tempo) {
  if (!movie.stage->score) return;
  // Tempos below 1 are raised to 1: both 0 and -5 are stored as 1, and the same value is then set
  // as the score's running tempo.
  movie.stage->score->movieTempo = std::max<int16_t>(tempo, 1);
  score_SetTempo(*movie.stage->score, movie.stage->score->movieTempo);
}

}  // namespace ruvi
