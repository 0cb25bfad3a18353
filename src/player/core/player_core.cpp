/*
 * Builds and tears down the player's core objects in layers: the engine's core, the player record
 * on top of it, then movie contexts that each hold a movie record with its stage and script
 * environment. Creation links an object to its owner before filling it in, so a failure halfway
 * goes through the same disposal as a finished object. Disposal runs from the inside out and
 * clears the pointers that led to what is gone. Most entry points that touch player or movie state
 * open an EntryScope first, and some also read their success from it.
 */
#include "player/core/player_core.h"

#include <memory>
#include <vector>

#include "container/chunk_buf_stream.h"
#include "container/codecs/codec_modules.h"
#include "movie/file/movie_file.h"
#include "movie/member/residency.h"
#include "movie/modules/hosting.h"
#include "movie/movie_settings.h"
#include "platform/base/clock.h"
#include "player/core/lifecycle_steps.h"
#include "registry/registry.h"
#include "stage/stage_context.h"
#include "stage/view/movie_graphics.h"
#include "stage/view/stage_palette.h"
#include "stage/view/stage_view.h"

namespace ruvi {
namespace {

// The movies leave the list before they are disposed of: closing one that is still arriving tells the network module,
// which cancels its load and would otherwise find it listed and dispose of it again, inside its own disposal.
void disposePreloadsOf(MovieContext& context) {
  auto& movies = context.player->preloadedMovies;
  std::vector<std::unique_ptr<MovieRecord>> taken;
  for (auto& movie : movies) {
    // Moving a movie out leaves a null pointer in the list, which the erase below removes. Movies
    // preloaded for other contexts stay listed.
    if (movie->context == &context) taken.push_back(std::move(movie));
  }
  std::erase(movies, nullptr);
  for (const auto& movie : taken) plr_DisposeMovieRecord(*movie);
}

bool plr_TeardownMovieContext(MovieContext& context) {
  // This reference keeps the stage alive after plr_DisposeMovieRecord drops the record's own, and
  // until the scope declared after it has ended. A null one means the movie was never set up, and
  // the result is then false.
  const Ref<StageContext> stage = context.movie->stage;
  const EntryScope scope(context);
  disposePreloadsOf(context);
  plr_DisposeMovieRecord(*context.movie);
  stage_DisposeGraphics(context);
  return stage && scope.ok();
}

}  // namespace

void plr_InitEngineCore(EngineRecord& engine) { engine.core = new CoreGlobals{&engine, time_Milliseconds()}; }

// The pointer is cleared before the delete, so a second call deletes null and does nothing.
void plr_DisposeEngineCore(EngineRecord& engine) { delete std::exchange(engine.core, nullptr); }

bool plr_RegisterCoreModules() {
  return succeeded(reg_AddStaticModule(kZlibCodecModule)) && succeeded(reg_AddStaticModule(kNullCodecModule)) &&
         succeeded(chunk_RegisterModule());
}

// The engine's core pointer is copied here, so plr_InitEngineCore has to run first.
PlayerRecord* plr_NewPlayerRecord(EngineData& data) {
  return data.player =
             new PlayerRecord{.engineData = &data, .core = data.engine->core, .mediaBudget = mbr_DefaultMediaBudget()};
}

// The contexts go first, as their teardown still uses the player. Each plr_DisposeMovieContext
// takes its context off the list, which is what ends the loop. Script environments whose disposal
// was deferred follow, then the module hosting, and the record itself last.
void plr_DisposePlayerRecord(EngineData& data) {
  PlayerRecord* player = data.player;
  if (!player) return;
  while (!player->contexts.empty()) plr_DisposeMovieContext(player->contexts.back().get());
  const EntryScope scope(*data.engine);
  for (DeferredScriptEnv& deferred : player->deferredScriptEnvs) evt_DisposeScriptEnv(deferred.env);
  reg_StopPlayerHosting(*player);
  delete std::exchange(data.player, nullptr);
}

void plr_StartModuleHosting(EngineData& data) {
  const EntryScope scope(data);
  reg_StartPlayerHosting(*data.player);
}

MovieContext* plr_NewMovieContext(PlayerInstance& instance, EngineData& data, Window* window, uint16_t options) {
  PlayerRecord& player = *data.player;
  const EntryScope scope(player);
  // The context is listed and linked before its parts exist, so that the failure path below can
  // hand it to plr_DisposeMovieContext.
  MovieContext& context = *player.contexts.emplace_back(
      new MovieContext{.instance = &instance, .player = &player, .movie = std::make_unique<MovieRecord>()});
  instance.engineData = &data;
  instance.context = &context;
  context.movie->context = &context;
  context.movie->settings.windowOption = options & 1;
  err_ClearPlayerError(player);
  err_ResetPlayerErrors(player);

  // Graphics come first because mov_NewMovieRecord attaches the stage to their view.
  context.ready = stage_NewGraphics(context, window, options) && mov_NewMovieRecord(context, *context.movie, true);
  if (context.ready && scope.ok()) return &context;
  // Out of memory is recorded only where a step failed while the scope is still ok; when the scope
  // itself is not, no second error is set over it.
  if (scope.ok()) err_SetPlayerError(player, PlayerError::OutOfMemory);
  plr_DisposeMovieContext(&context);
  return nullptr;
}

bool plr_DisposeMovieContext(MovieContext* context) {
  if (!context) return false;
  const bool clean = plr_TeardownMovieContext(*context);
  // The instance may already point to another context, which must then stay.
  if (context->instance->context == context) context->instance->context = nullptr;
  // This frees the context, since the list owns it; the pointer must not be used afterwards.
  std::erase_if(context->player->contexts, [&](const auto& listed) { return listed.get() == context; });
  return clean;
}

// The position is an index, not a vector iterator, so it stays usable when the list reallocates
// between calls, and a list that has become shorter simply ends the walk.
MovieContext* plr_NextMovieContext(MovieContextIterator& iterator) {
  const EntryScope scope(*iterator.data);
  const auto& contexts = iterator.data->player->contexts;
  return iterator.next < contexts.size() ? contexts[iterator.next++].get() : nullptr;
}

bool mov_NewMovieRecord(MovieContext& context, MovieRecord& movie, bool withWindow) {
  const auto stage = makeRef<StageContext>();
  movie.context = &context;
  // The plain pointer marks the record as set up and the reference beside it owns the stage. Both
  // are set before anything can fail, as plr_DisposeMovieRecord does nothing without the pointer.
  movie.stage = stage.get();
  movie.stageReference = stage;
  mov_SetConfigDefaults(movie);
  stage_InitContext(*stage, movie);
  stage->isRoot = true;
  if (withWindow && context.graphics) stage_AttachWindow(*stage, context.graphics->view);
  if (evt_NewScriptEnv(movie)) return true;
  plr_DisposeMovieRecord(movie);
  return false;
}

// The environment goes last: closing the movie disposes of the scripts that live in it.
void plr_DisposeMovieRecord(MovieRecord& movie, MovieScriptEnv* env) {
  // A record without a stage was never prepared or is already disposed. This makes a repeated call
  // harmless: when evt_NewScriptEnv fails, mov_NewMovieRecord disposes of the record, and
  // plr_NewMovieContext then comes here again through the context's teardown.
  if (!movie.stage) return;
  plr_StopMovieSounds(movie);
  mov_CloseMovie(movie, env);
  stage_Dispose(*movie.stage);
  // When the caller passed `env`, the record's own pointer is already null, so that environment
  // survives.
  if (movie.scriptEnv) evt_DisposeScriptEnv(movie.scriptEnv);
  movie.stage = nullptr;
  movie.stageReference = nullptr;
}

MovieScriptEnv* plr_StageScriptEnv(const StageContext& stage) { return stage.movie->scriptEnv; }

ErrorRecord plr_TakeLastError(PlayerRecord& player) {
  const EntryScope scope(player);
  // The exchange empties both slots at once, so an error not returned here, such as the first when
  // a later one exists, is dropped.
  const PlayerErrors errors = std::exchange(player.errors, {});
  return errors.latest.code != PlayerError::None ? errors.latest : errors.first;
}

PlayerMemberRef plr_GetWindowPalette(MovieContext& context) {
  const EntryScope scope(context);
  return context.graphics ? context.graphics->view.shownPalette : PlayerMemberRef{};
}

// A context without graphics ignores the palette, just as plr_GetWindowPalette answers an empty
// reference for it.
void plr_SetWindowPalette(MovieContext& context, PlayerMemberRef palette) {
  const EntryScope scope(context);
  if (context.graphics) stage_SetPalette(scope.stage(), context.graphics->view, palette);
}

}  // namespace ruvi
