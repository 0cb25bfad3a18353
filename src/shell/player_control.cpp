// The life of one player, on the stage or in a window: open, play, step, stop, close.
#include "movie/modules/hosting.h"
#include "movie/modules/notifications.h"
#include "movie/movie_change.h"
#include "movie/preloading.h"
#include "platform/base/clock.h"
#include "platform/files/path_search.h"
#include "platform/system/timer.h"
#include "platform/window/window.h"
#include "player/bridge/script_runtime.h"
#include "player/core/lifecycle_steps.h"
#include "player/core/player_core.h"
#include "player/events/frame_events.h"
#include "player/playback/movie_switching.h"
#include "player/playback/playback.h"
#include "player/upcalls.h"
#include "player/windows/movie_windows.h"
#include "stage/channels/channel_walks.h"
#include "stage/cycle/frame_advance.h"
#include "stage/movie_state.h"
#include "stage/view/presentation.h"
#include "stage/view/zoom_box.h"

namespace ruvi {
namespace {

constexpr uint64_t kArrivalPollMicroseconds = 1000;

uint32_t stepMovie(PlayerInstance& player) {
  uint32_t wait = 0;
  MovieContext& context = *player.context;
  const bool goesOn = plr_IsHalted(context) || evt_Step(*plr_GetScriptEnv(context), &wait);
  plr_MovieIdle(context);
  const bool atEnd = !goesOn || plr_IsNotStarted(context);
  if (player.stopCode == StopCode::None && atEnd && !plr_IsMovieLoading(context)) {
    player.stopCode = StopCode::MovieEnded;
  }
  return wait;
}

void tellModules(MovieContext& context, NotificationKind kind) {
  reg_NotifyPlixByIndex(context, static_cast<int32_t>(kind), nullptr);
}

}  // namespace

bool shell_PlayerOpen(PlayerInstance& player, EngineData& data, Window* window) {
  player.window = window;
  if (!plr_NewMovieContext(player, data, window, 0)) return false;
  data.engine->players.push_back(&player);
  return true;
}

void shell_PlayerClose(PlayerInstance& player) {
  if (!player.context) return;
  player.closing = true;
  shell_PlayerStop(player);
  if (EngineData& engine = *player.engineData; engine.mainPlayer == &player && engine.runtime) {
    win_LeaveStageWindowMode(*engine.runtime, false);
  }
  plr_DisposeMovieContext(player.context);
  std::erase(player.engineData->engine->players, &player);
  player.closing = false;
}

void shell_PlayerAttachWindow(PlayerInstance& player, Window* window) {
  player.window = window;
  plr_AttachStageView(*player.context, window);
}

bool shell_PlayerOpenMovie(PlayerInstance& player, const PathRef& path) {
  LoadResult result;
  while ((result = mov_GoToMovie(*player.context, path, 0, kLoadDeferStart)) == LoadResult::StillStreaming) {
    ZunResult status = kOk;
    reg_IdleNetManager(*player.context->player, false, status);
    time_Wait(kArrivalPollMicroseconds);
  }
  player.context->movie->deferredStart = false;
  return result == LoadResult::Done;
}

void shell_PlayerPlay(PlayerInstance& player) {
  const EntryScope scope(*player.context);
  const bool held = std::exchange(player.state, PlayState::Playing) == PlayState::Paused;
  plr_SetHalted(*player.context, false);
  plr_SetMovieLatchValue(*player.context->movie, 1);
  mov_NotifyMovieChange(&scope.stage(), MovieChange::Player);
  plr_NotifyPlayState(*player.context);
  if (held) tellModules(*player.context, NotificationKind::PlayResumed);
}

// Modules hear of the hold while the movie still plays.
void shell_PlayerPause(PlayerInstance& player) {
  if (player.state != PlayState::Playing) return;
  const EntryScope scope(*player.context);
  tellModules(*player.context, NotificationKind::PlayHeld);
  player.state = PlayState::Paused;
  plr_SetHalted(*player.context, true);
  plr_NotifyStopState(*player.context);
}

bool shell_PlayerPrepareMovie(PlayerInstance& player, int frame) {
  if (!player.context || player.closing) return false;
  MovieContext& context = *player.context;
  const EntryScope scope(context);
  // Any of the handlers may go to another movie, which is then prepared in this one's place.
  const Ref<ScoreRecord> score = scope.stage().score;
  const auto stillHere = [&] { return context.movie->stage->score == score; };

  // What modules keep of the movie starts over with it, before any of its scripts runs.
  tellModules(context, NotificationKind::MovieRestarted);
  // The stage's colours are the movie's before any of its scripts runs, so that a colour named by its index in
  // prepareMovie or a first beginSprite is the one it shows.
  if (stillHere()) plr_UpdateStage(context, kUpdatePalette);
  if (stillHere()) evt_ResetForPrepareMovie(*plr_GetScriptEnv(context));
  if (stillHere()) plr_RestartStage(context, kUpdatePalette, frame);
  // The window is on the display before the first frame starts, so that its first frame lasts as long as any other.
  if (player.window) player.window->openOnDisplay();
  if (stillHere()) plr_StepStage(context, kDefaultSliceBudget, nullptr);
  const int entered = scope.stage().framesEntered;
  if (stillHere()) evt_StartMovie(*plr_GetScriptEnv(context));
  // The first frame is entered without the step that later frames give the movies playing in its sprites. A movie
  // with scripts takes it here, once this movie has started, so that it starts in this frame as it would in any
  // later one; film loops and movies without scripts have shown their first frame already and wait for the next. A
  // startMovie that went to a frame has given that frame its step already.
  if (stillHere() && scope.stage().framesEntered == entered) stage_AdvanceNested(scope.stage());
  if (stillHere()) mov_PreloadMembersByMode(scope.stage(), kLoadAfterFrameOne);
  return true;
}

void shell_PlayerRefresh(PlayerInstance& player) {
  const EntryScope scope(*player.context);
  stage_Refresh(scope.stage());
}

uint32_t shell_PlayerStepInstance(PlayerInstance& player) {
  const uint32_t wait = player.state == PlayState::Playing ? stepMovie(player) : 0;
  // Over the frame just shown, and also while the movie is paused or stopped.
  if (player.context) {
    const EntryScope scope(*player.context);
    stage_StepZoomBox(scope.stage());
  }
  return wait;
}

void shell_PlayerStop(PlayerInstance& player) {
  if (std::exchange(player.state, PlayState::Stopped) == PlayState::Stopped) return;
  MovieContext& context = *player.context;
  const EntryScope scope(context);
  const Ref<StageContext> stage(&scope.stage());
  evt_StopMovie(*plr_GetScriptEnv(context));
  stage_EndAllSprites(*stage, true);
  plr_StopMovieSounds(*context.movie);
  plr_SetMovieLatchValue(*context.movie, 0);
  plr_NotifyStopState(context);
}

StopCode shell_PlayerTakeStopCode(PlayerInstance& player) { return std::exchange(player.stopCode, StopCode::None); }

bool shell_IsBusyCursorShown(const CoreGlobals& core) { return core.busyCursorShown; }

}  // namespace ruvi
