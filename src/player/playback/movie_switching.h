// Switching a context to another movie, and preloading movies for such a switch.
#pragma once

#include "movie/records/movie_context.h"
#include "movie/records/movie_record.h"

namespace ruvi {

// `flags` are MovieLoadFlags. Unless the movie was preloaded, the caller then plays and prepares it.
LoadResult mov_GoToMovie(MovieContext& context, const PathRef& path, int32_t openMode, uint32_t flags);
bool plr_StartStage(StageContext& stage);
void plr_StartDeferredMovie(MovieContext& context);
inline bool plr_IsMovieLoading(const MovieContext& context) { return context.movie->loadStep != LoadStep::None; }
bool plr_NewBlankMovie(MovieContext& context);
// The movie of `stage`, a movie playing in a sprite, when given; else the context's.
bool plr_SaveMovie(MovieContext& context, const PathRef* path, bool saveCasts, StageContext* stage = nullptr);
// Saves a movie whose updateMovieEnabled is set; true also when there is nothing to save.
bool saveOnLeaving(MovieRecord& movie);
bool plr_CloseMovie(MovieContext& context);
bool plr_PreloadMovieMembers(MovieContext& context, int32_t loadMode);

struct PreloadRequest {
  PathRef path;
  int32_t firstFrame = 1;
  int32_t lastFrame = 1;
  int32_t openMode = 0;
  bool queueOnly = false;  // the members are read in idle time
  uint32_t flags = 0;
  std::string startLabel;
  int32_t startFrame = 1;
};

LoadResult plr_PreloadMovie(MovieContext& context, const PreloadRequest& request);
// The newest with that path, or null.
MovieRecord* plr_FindPreloadedMovie(PlayerRecord& player, const PathRef& path);
void plr_UnloadPreloadedMovie(PlayerRecord& player, const PathRef& path);

// Once an engine step, outside any script.
void plr_MovieIdle(MovieContext& context);
void releaseDeferredScriptEnvs(PlayerRecord& player);

}  // namespace ruvi
