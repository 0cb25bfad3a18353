/*
 * Replaces the movie a player shows, and starts, saves, closes and preloads movies. mov_GoToMovie
 * calls switchMovie, which adopts a finished record from `preloadedMovies` if one has the path,
 * and otherwise loads into the present record. Either way the MovieRecord keeps its address, so
 * the context's pointer to it holds. After an adoption the old script environment waits in
 * `deferredScriptEnvs` until releaseDeferredScriptEnvs finds no script running in it.
 */
#include "player/playback/movie_switching.h"

#include <algorithm>

#include "movie/cast/cast_lib.h"
#include "movie/cast/cast_table.h"
#include "movie/file/movie_file.h"
#include "movie/modules/hosting.h"
#include "movie/modules/notifications.h"
#include "movie/movie_change.h"
#include "movie/preloading.h"
#include "platform/base/engine_lock.h"
#include "platform/base/scoped_value.h"
#include "player/bridge/script_runtime.h"
#include "player/core/lifecycle_steps.h"
#include "player/core/player_core.h"
#include "player/javascript/bindings.h"
#include "player/playback/playback.h"
#include "player/score/markers.h"
#include "player/sound/sound_commands.h"
#include "player/upcalls.h"
#include "stage/movie_state.h"
#include "stage/view/placement.h"
#include "stage/view/presentation.h"
#include "stage/view/stage_view.h"

namespace ruvi {
namespace {

using PreloadedMovie = std::unique_ptr<MovieRecord>;

// Ownership passes to the caller before the entry is erased, since erasing it first would destroy
// the record. A movie that is not listed gives null.
PreloadedMovie plr_TakePreloadedMovie(PlayerRecord& player, const MovieRecord* movie) {
  const auto listed = std::ranges::find(player.preloadedMovies, movie, &PreloadedMovie::get);
  if (listed == player.preloadedMovies.end()) return nullptr;
  PreloadedMovie taken = std::move(*listed);
  player.preloadedMovies.erase(listed);
  return taken;
}

void plr_DisposePreloadedMovie(PlayerRecord& player, const MovieRecord* movie) {
  if (const PreloadedMovie taken = plr_TakePreloadedMovie(player, movie)) plr_DisposeMovieRecord(*taken);
}

// The outgoing environment may be running the script that asked for the switch, so it lives until the next idle step.
void mov_AdoptPreloadedMovie(MovieRecord& movie, PreloadedMovie preloaded) {
  MovieContext& context = *movie.context;
  // This is read now, as the old stage leaves with the record below, and applied to the new stage
  // at the end.
  const auto scaling = stage_GetScaleRects(*movie.stage);
  // The player's settings stay with the player, as they do when a movie is loaded into this record.
  preloaded->settings = movie.settings;
  // This must follow the copy of the settings, which would overwrite it. The record stops being a
  // spare one here.
  preloaded->settings.temporaryRecord = false;
  preloaded->checkBoxType = movie.checkBoxType;
  preloaded->scoreSoundOff = movie.scoreSoundOff;
  preloaded->context = &context;
  // The environment is detached and handed over separately, because it is still needed after the
  // record is disposed of.
  MovieScriptEnv* const outgoing = std::exchange(movie.scriptEnv, nullptr);
  plr_DisposeMovieRecord(movie, outgoing);

  // The contents move to another address, so everything that pointed at the preloaded record has
  // to be pointed at `movie`: the stage, the casts and the script environment.
  movie = std::move(*preloaded);
  movie.stage->movie = &movie;
  for (const auto& entry : movie.casts) {
    entry->movie = &movie;
    CastLibRecord* cast = cast_GetCastLib(*context.player, entry->castLib);
    // A cast library that belongs to some other movie keeps its owner; only one owned by the
    // preloaded record is changed.
    if (cast && cast->movie == preloaded.get()) cast->movie = &movie;
    plr_SendMessageToCastMembers(movie, *entry);
  }
  evt_RebindScriptEnv(*movie.scriptEnv, movie);
  evt_TakeOverLists(*movie.scriptEnv, *outgoing);
  // The environment outlives its movie's place on the stage, so it must not keep pointers to that
  // stage.
  outgoing->currentStage = outgoing->rootStage = outgoing->clickStage = outgoing->editStage = nullptr;
  lock_NoteEntryChange();
  outgoing->movieChanged = outgoing->abort = true;
  context.player->deferredScriptEnvs.push_back({outgoing});

  stage_AttachWindow(*movie.stage, context.graphics->view);
  if (scaling) stage_SetScaleRects(*movie.stage, scaling->source, scaling->destination);
}

bool startAdoptedMovie(MovieContext& context, uint32_t flags) {
  MovieRecord& movie = *context.movie;
  if (!plr_StartStage(*movie.stage)) return false;
  // A start label takes precedence over the start frame. Any result below 1 becomes frame 1.
  const int frame = movie.startLabel.empty() ? movie.startFrame : plr_FrameOfLabel(movie, movie.startLabel);
  movie.deferredFrame = std::max(frame, 1);
  movie.deferredStart = true;
  plr_RestartStage(context, kUpdatePalette | kUpdateNotFirstDraw, movie.deferredFrame);
  // With kLoadDeferStart, `deferredStart` stays set and the movie waits for a later call of
  // plr_StartDeferredMovie.
  if (!(flags & kLoadDeferStart)) plr_StartDeferredMovie(context);
  return true;
}

LoadResult switchMovie(MovieContext& context, const PathRef& path, int32_t openMode, uint32_t flags) {
  MovieRecord& movie = *context.movie;
  // While a load is under way, saving and adopting are skipped and the call goes straight on with
  // mov_LoadMovie.
  if (!plr_IsMovieLoading(context)) {
    if (!saveOnLeaving(movie)) return LoadResult::Failed;
    const MovieRecord* preloaded = plr_FindPreloadedMovie(*context.player, path);
    // A record that is still loading is not adopted; the movie is then loaded in the ordinary way.
    if (preloaded && preloaded->loadStep == LoadStep::None) {
      mov_AdoptPreloadedMovie(movie, plr_TakePreloadedMovie(*context.player, preloaded));
      const EntryScope scope(context);
      // The swapped-in movie takes over the stage as it stands.
      const ScopedValue fixed(context.movie->settings.fixStageSize, true);
      return startAdoptedMovie(context, flags) ? LoadResult::Done : LoadResult::Failed;
    }
  }
  const LoadResult result = mov_LoadMovie(*movie.stage, path, openMode, flags);
  // A load that has not finished is handed back as it is, and the stage is started only by the
  // call that gets Done.
  if (result != LoadResult::Done) return result;
  if (!plr_StartStage(*movie.stage)) return LoadResult::Failed;
  if (!(flags & kLoadSkipPreload)) mov_PreloadMembersByMode(*movie.stage, kLoadBeforeFrameOne);
  return result;
}

}  // namespace

bool saveOnLeaving(MovieRecord& movie) {
  if (!movie.hasFile || !movie.updateMovieEnabled) return true;
  if (!mov_SaveMovie(movie, nullptr, true)) return false;
  // The flag is cleared only after a successful save. A failed save stops the switch and leaves
  // the flag set, so the next attempt saves again.
  movie.updateMovieEnabled = false;
  return true;
}

LoadResult mov_GoToMovie(MovieContext& context, const PathRef& path, int32_t openMode, uint32_t flags) {
  // The reference keeps the old stage alive until this function returns, even if the switch
  // replaces it.
  const Ref<StageContext> outgoing(context.movie->stage);
  const EntryScope scope(context);
  const LoadResult result = switchMovie(context, PathRef(path), openMode, flags);
  // The first scope was opened for the old movie; what follows concerns the one now in place.
  const EntryScope incoming(context);
  if (result != LoadResult::Done) return result;
  // JavaScript holds what it was handed, such as the instances of the outgoing movie, until it collects its garbage,
  // which a small heap may put off for as long as the player runs.
  if (MovieScriptEnv* env = context.movie->scriptEnv) jsb_CollectGarbage(env->vm());
  mov_NotifyMovieChange(context.movie->stage, MovieChange::Opened);
  return result;
}

// Placing the stage comes first, and if it fails the colour, latch and script environment are left
// untouched.
bool plr_StartStage(StageContext& stage) {
  MovieRecord& movie = *stage.movie;
  const bool onStage = shell_IsActivePlayer(movie.context->instance);
  if (!stage_PlaceOnScreen(stage, onStage) || !stage_WindowRectChanged(stage, false)) return false;
  stage_SetStageColor(movie, *stage.view, movie.config.stageColor);
  // The default folder is not kept per player, so only the active player may set it, and only for
  // a movie that has a file.
  if (onStage && movie.hasFile) path_SetDefaultFolder(path_GetFolder(movie.path));
  plr_SetMovieLatch(movie, true);
  plr_SetMovieLatchValue(movie, 0);
  evt_ResetScriptEnvForMovie(*movie.scriptEnv);
  plr_ApplyScreenDepth(movie);
  return true;
}

void plr_StartDeferredMovie(MovieContext& context) {
  // The flag is cleared before playing, so a second call, even one made during the start, does
  // nothing.
  if (!std::exchange(context.movie->deferredStart, false)) return;
  shell_PlayerPlay(*context.instance);
  shell_PlayerPrepareMovie(*context.instance, context.movie->deferredFrame);
}

bool plr_NewBlankMovie(MovieContext& context) {
  const EntryScope scope(context);
  MovieRecord& movie = *context.movie;
  if (!mov_NewEmptyMovie(movie)) return false;
  // A stage whose size is fixed stays where it is; any other is centred, whatever centerStage says.
  PlayerSettings& settings = movie.settings;
  // The changed setting lasts until the end of this `if`, which covers plr_StartStage, and then
  // returns to its old value.
  if (const ScopedValue centred(settings.centerStage, !settings.fixStageSize); !plr_StartStage(*movie.stage))
    return false;
  movie.loadFlags |= kLoadForEditing;
  return scope.ok();
}

// Without a stage the context's movie is saved. The earlier error is cleared first so that it is
// not taken for one from this save.
bool plr_SaveMovie(MovieContext& context, const PathRef* path, bool saveCasts, StageContext* stage) {
  const EntryScope scope(context, stage);
  err_ClearPlayerError(*context.player);
  return mov_SaveMovie(stage ? *stage->movie : *context.movie, path, saveCasts) && scope.ok();
}

bool plr_CloseMovie(MovieContext& context) {
  const EntryScope scope(context);
  mov_CloseMovie(*context.movie);
  return scope.ok();
}

bool plr_PreloadMovieMembers(MovieContext& context, int32_t loadMode) {
  const EntryScope scope(context);
  mov_PreloadMembersByMode(scope.stage(), loadMode);
  return scope.ok();
}

LoadResult plr_PreloadMovie(MovieContext& context, const PreloadRequest& request) {
  const EntryScope scope(context);
  PlayerRecord& player = *context.player;
  MovieRecord* movie = plr_FindPreloadedMovie(player, request.path);
  // A movie already listed is left as it is unless kLoadAgain asks for another round of loading.
  if (movie && !(request.flags & kLoadAgain)) return LoadResult::Done;
  if (!movie) {
    // The record is listed before it is loaded, so that a later call with the same path finds it
    // while the load is still pending.
    movie = player.preloadedMovies.emplace_back(std::make_unique<MovieRecord>()).get();
    mov_NewMovieRecord(context, *movie, false);
    movie->settings.temporaryRecord = true;
    movie->startLabel = request.startLabel;
    movie->startFrame = request.startFrame;
  }

  const LoadResult result = mov_LoadMovie(*movie->stage, request.path, request.openMode, request.flags);
  if (result == LoadResult::Done) {
    mov_PreloadFrames(*movie, request.firstFrame, request.lastFrame, request.queueOnly);
  } else if (result == LoadResult::Failed || (request.flags & kLoadOnlyIfArrived)) {
    plr_DisposePreloadedMovie(player, movie);
  }
  return result;
}

// Searches from the newest entry to the oldest. A finished record is known by its own path, one
// still loading by the path it waits for.
MovieRecord* plr_FindPreloadedMovie(PlayerRecord& player, const PathRef& path) {
  for (size_t i = player.preloadedMovies.size(); i-- > 0;) {
    MovieRecord& movie = *player.preloadedMovies[i];
    if (path_Equal(movie.loadStep == LoadStep::None ? movie.path : movie.awaitedPath, path)) return &movie;
  }
  return nullptr;
}

void plr_UnloadPreloadedMovie(PlayerRecord& player, const PathRef& path) {
  const EntryScope scope(player);
  // If no movie has the path, the null result matches no entry and nothing happens.
  plr_DisposePreloadedMovie(player, plr_FindPreloadedMovie(player, path));
}

// An environment with a script still running stays for a later pass. The others are disposed of,
// and an entry goes once its pointer has been cleared.
void releaseDeferredScriptEnvs(PlayerRecord& player) {
  std::erase_if(player.deferredScriptEnvs, [](DeferredScriptEnv& deferred) {
    if (deferred.env->vm().activeRuns == 0) evt_DisposeScriptEnv(deferred.env);
    return !deferred.env;
  });
}

void plr_MovieIdle(MovieContext& context) {
  const EntryScope scope(context);
  // The end of the frame cycle is noted before the delivery, so that it can go out in the same
  // idle step.
  mov_NotifyMovieChange(&scope.stage(), MovieChange::FrameCycleEnded);
  mov_DeliverMovieChanges(context);
  reg_FlushPlixNotifications(context);
  ZunResult status = kOk;
  reg_IdleNetManager(*context.player, true, status);
}

}  // namespace ruvi
