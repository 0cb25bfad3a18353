// A summary of the current movie or of a movie file, and paths and downloads on behalf of modules.
#pragma once

#include <optional>
#include <string>

#include "movie/records/movie_context.h"
#include "platform/streams/zun_stream.h"

namespace ruvi {

struct MovieInfo {
  int32_t productVersion = 0;
  int32_t frameCount = 0;
  GfxRect stageRect;

  // Only of a loaded movie.
  int16_t fileVersion = 0;
  int16_t colorDepth = 0;
  PathRef path;
  int32_t openMode = 0;
  uint32_t windowOptions = 0;
  int32_t windowType = 0;
  int32_t windowBorder = 0;
  int32_t windowIcon = 0;
  int32_t windowMask = 0;
  int32_t windowDragRegionMask = 0;
  std::string windowTitle;
  std::string trayTooltip;

  // Only of a file.
  bool zoomingAllowed = false;
  std::string copyrightInfo;
  std::string aboutInfo;
};

// A movie without a file has only its product version.
MovieInfo plr_GetMovieInfo(const MovieRecord& movie);
// Leaves the context's movie and its errors as they are.
std::optional<MovieInfo> plr_ReadMovieFileInfo(MovieContext& context, const PathRef& path);
inline ChunkFile* plr_GetMovieContainer(const MovieRecord& movie) {
  return movie.hasFile ? movie.file.file.get() : nullptr;
}

// A player that was started restricted shows paths from the movie's folder on.
std::string plr_PathToScriptText(const MovieContext& context, const PathRef& path);
std::string plr_NormalizePathText(const MovieContext& context, std::string_view text);

// Open for reading; null for a local path and on failure.
Ref<IZunStream2> plr_OpenUrlStream(MovieContext& context, const PathRef& path);
enum class UrlWait { Failed = 0, Arrived = 1, NoNetwork = 2 };
// A local file has arrived at once, and gives no stream.
UrlWait plr_WaitForUrlFile(MovieContext& context, const PathRef& path, Ref<IZunStream2>* stream = nullptr);
void plr_AbortWaits(MovieContext& context);

// The tempo that the score starts with.
int16_t plr_GetScoreHeaderWord(const MovieRecord& movie);
void plr_SetScoreHeaderWord(MovieRecord& movie, int16_t tempo);

}  // namespace ruvi
