/*
 * Steps a stage through the two halves of a frame and carries out requests to jump, restart, halt,
 * mute or recolour it. The halves are tied together by the stage's `phase`: advancing or entering
 * a frame sets Effects, plr_StepStage runs slices until the effects are past and sets Waits, and
 * plr_ContinueStep runs on to the next frame start and sets Complete. A caller therefore repeats
 * each half until it answers false, then advances. The stepping functions work inside an
 * EntryScope and hold a Ref to the stage, since they still write to it after the cycle code has
 * run.
 */
#include "player/playback/playback.h"

#include "interfaces/module/sprite_actor.h"
#include "movie/movie_change.h"
#include "movie/records/entry_scope.h"
#include "platform/base/error_word.h"
#include "platform/window/window.h"
#include "player/core/lifecycle_steps.h"
#include "player/core/player_core.h"
#include "player/sound/movie_sounds.h"
#include "player/sound/sound_commands.h"
#include "player/upcalls.h"
#include "sound/sound_channels.h"
#include "stage/channels/channel_walks.h"
#include "stage/channels/effect_channels.h"
#include "stage/cycle/frame_advance.h"
#include "stage/movie_state.h"
#include "stage/sprites/sprite_media.h"
#include "stage/view/placement.h"
#include "stage/view/presentation.h"
#include "stage/view/stage_palette.h"
#include "stage/view/stage_view.h"
#include "stage/view/window_layer.h"

namespace ruvi {
namespace {

// The frame sounds that a stage and the film loops and movies in its sprites started are forgotten, so that each starts
// again once sound is back on.
void forgetFrameSounds(StageContext& stage) {
  stage.lastSound = {};
  forEachActiveSprite(stage, [](SpriteRecord& sprite) {
    // The recursion reaches film loops and movies at every depth, not just those directly in this
    // stage's sprites.
    if (sprite.hasNestedStage() && sprite.media.nested) forgetFrameSounds(*sprite.media.nested);
  });
}

// Caps the wait that plr_ContinueStep reports, in milliseconds: a wait of 400 is handed out as
// 100, one of 30 stays 30. A caller that keeps to it comes back at least that often.
constexpr uint32_t kLongestWait = 100;

// Closes both halves of a frame. The stage is tested again because the slice that ran before may
// have left it unplayable.
void finishStep(StageContext& stage) {
  if (!stage.isPlayable()) return;
  stage_IdleMedia(stage);
  if (stage.movie->editing.active) presentWindow(*stage.view);
}

// The factor is the inverse of the speed: twice kNormalSpeed gives 0.5, half of it gives 2. Speed
// 0, which plr_SetHalted passes for a halt, gives 0 instead of a division by zero. Sprites whose
// actor lacks the interface are passed over.
void tellActorsTheTempo(StageContext& stage, uint16_t speed) {
  const double factor = speed == 0 ? 0 : static_cast<double>(kNormalSpeed) / speed;
  forEachActiveSprite(stage, [&](SpriteRecord& sprite) {
    if (const auto actor = query<IZunMmXSpriteActor>(sprite.media.actor)) actor->SetProp(sym::tempoScaleFactor, factor);
  });
}

}  // namespace

bool plr_StepStage(MovieContext& context, int budget, uint32_t* wait) {
  const EntryScope scope(context);
  const Ref<StageContext> stage(&scope.stage());
  // Outside the Effects phase the call answers false and leaves `wait` as it was, so a finished
  // first half is not run twice.
  if (!stage->isPlayable() || stage->phase != CyclePhase::Effects) return false;
  const CycleResult result = stage_RunCycleSlice(*stage, budget, wait);
  plr_SoundIdle();
  // A stopped slice also ends this half. The phase then moves on to Waits, and plr_ContinueStep
  // takes over from there.
  const bool more = result != CycleResult::Stopped && !stage_IsPastEffects(*stage);
  if (!more) stage->phase = CyclePhase::Waits;
  finishStep(*stage);
  return more;
}

bool plr_ContinueStep(MovieContext& context, uint32_t* wait) {
  const EntryScope scope(context);
  const Ref<StageContext> stage(&scope.stage());
  if (!stage->isPlayable()) return false;
  if (stage->phase == CyclePhase::Waits) {
    // The frame start is tested on both sides of the slice: before it, so that a stage already
    // there does not run into the next frame, and after it, to see whether the slice arrived.
    const bool more = !stage_IsAtFrameStart(*stage) &&
                      stage_RunCycleSlice(*stage, kFewStepsBudget, wait) != CycleResult::Stopped &&
                      !stage_IsAtFrameStart(*stage);
    if (!more) stage->phase = CyclePhase::Complete;
    // When no slice ran, the value capped here is the one the caller put in, so `wait` must point
    // to an initialised number.
    if (wait) *wait = std::min(*wait, kLongestWait);
  }
  finishStep(*stage);
  // In the Effects phase nothing was run above and the answer is still true, as the frame is not
  // complete.
  return stage->phase != CyclePhase::Complete;
}

bool plr_AdvanceFrame(StageContext& stage) {
  const EntryScope scope(stage);
  const Ref<StageContext> hold(&stage);
  // The hold and the phase are reset below even when the advance fails, so plr_StepStage can begin
  // on the stage either way. Only the answer tells the two cases apart.
  const bool advanced = stage.isPlayable() && stage_AdvanceFrame(stage);
  stage.holdTimers = false;
  stage.phase = CyclePhase::Effects;
  return advanced;
}

void plr_EnterFrameNow(StageContext& stage) {
  const EntryScope scope(stage);
  const Ref<StageContext> hold(&stage);
  if (!stage.isPlayable()) return;
  // Enters the current frame without advancing to another. The timers are held before the frame is
  // entered, and the nested stages advance only once their parent is in its frame.
  stage_HoldFrameTimers(stage, true);
  stage.phase = CyclePhase::Effects;
  stage_EnterFrame(stage, true);
  stage_AdvanceNested(stage);
  stage_DemoteFadeToChange(stage);
}

bool plr_JumpToFrame(StageContext& stage, int frame) {
  const EntryScope scope(stage);
  const Ref<StageContext> hold(&stage);
  if (!stage.isPlayable()) return false;
  // Kept across the jump and written back last, so that neither the jump nor setting the latch
  // leaves a different value behind.
  const uint8_t playing = stage.movie->latchValue;
  // A jump begins the frame afresh, as the advance does, also after an updateStage entered the frame it leaves again.
  stage.holdTimers = false;
  stage_GoToFrame(stage, frame);
  // Going to the frame can leave the stage unplayable; the latch is then not touched.
  if (!stage.isPlayable()) return false;
  plr_SetMovieLatch(*stage.movie, true);
  plr_SetMovieLatchValue(*stage.movie, playing);
  return scope.ok();
}

bool plr_RestartStage(MovieContext& context, uint32_t flags, int frame) {
  const EntryScope scope(context);
  const Ref<StageContext> stage(&scope.stage());
  if (!stage->isPlayable()) return false;
  // The sounds stop before the restart, so that any sound the restart begins is not cut off.
  plr_StopMovieSounds(*context.movie);
  stage_RestartAt(*stage, flags, frame);
  plr_SetMovieLatch(*context.movie, true);
  return scope.ok();
}

bool plr_UpdateStage(MovieContext& context, uint32_t flags) {
  const EntryScope scope(context);
  const Ref<StageContext> stage(&scope.stage());
  return stage_Update(*stage, flags) && scope.ok();
}

bool plr_GetHaltedStepFlag(PlayerRecord& player) {
  const EntryScope scope(player);
  return player.haltedStep;
}

bool plr_SetHalted(MovieContext& context, bool halt) {
  const EntryScope scope(context);
  const Ref<StageContext> stage(&scope.stage());
  // Asking for the state the stage is already in changes nothing and answers false, so the sounds
  // are suspended and resumed once for each real change.
  if (plr_IsNotStarted(context) || stage->paused == halt) return false;
  stage_SetPaused(*stage, halt);
  tellActorsTheTempo(*stage, halt ? 0 : stage->speed);
  plr_SuspendMovieSounds(*context.movie, halt);
  err_Take();
  return true;
}

namespace {

void tellPlayState(const MovieContext& context, ViewPlayState state) {
  const EngineData* data = context.instance ? context.instance->engineData : nullptr;
  if (data && (plr_GetEngineFlags(*data) & kStartReportPlayState)) ui_SetPlayState(plr_GetStageView(context), state);
}

}  // namespace

void plr_NotifyPlayState(MovieContext& context) {
  const EntryScope scope(context);
  tellPlayState(context, ViewPlayState::Playing);
}

void plr_NotifyStopState(MovieContext& context) {
  const EntryScope scope(context);
  tellPlayState(context, ViewPlayState::Stopped);
  if (context.graphics && stage_IsPalettePending(context.graphics->view)) {
    stage_ApplyWindowPalette(context.graphics->view);
  }
}

bool plr_IsBusyCursorShown(const MovieContext& context) {
  return context.player && context.player->core && shell_IsBusyCursorShown(*context.player->core);
}

bool plr_IsHalted(const MovieContext& context) {
  const StageContext* stage = context.movie->stage;
  return stage && stage->isPlayable() && stage->paused;
}

// Without a playable stage this answers true while plr_IsHalted answers false: such a movie counts
// as not started, not as halted.
bool plr_IsNotStarted(const MovieContext& context) {
  const StageContext* stage = context.movie->stage;
  return !stage || !stage->isPlayable() || !context.movie->started;
}

void plr_SetTempoScale(MovieContext& context, uint16_t scale) {
  const EntryScope scope(context);
  stage_SetSpeed(scope.stage(), scale);
  // The stage's own speed is passed on, not `scale`: a scale of 0 means normal speed, but
  // tellActorsTheTempo would turn it into the factor of a halt.
  tellActorsTheTempo(scope.stage(), scope.stage().speed);
}

void plr_SetSoundDisabled(StageContext& stage, bool off) {
  const EntryScope scope(stage);
  stage.movie->scoreSoundOff.fill(off);
  if (off) {
    // Every channel stops below, the sounds of the other windows' movies too, so each of them starts its frame sounds
    // again as its own setting allows.
    forgetFrameSounds(stage);
    forEachMovie(*stage.player, [](MovieRecord& movie) { forgetFrameSounds(*movie.stage); });
  }
  // The sprites are told in both directions; only switching off goes on to stop channels.
  forEachActiveSprite(stage, [&](SpriteRecord& sprite) { spr_ModuleNotice(stage, sprite, off); });
  if (!off) return;
  plr_StopMovieSounds(*stage.movie);
  // Every channel falls silent, also those that a sound object plays, which is told so that it knows it stopped.
  for (int channel = 0; channel < snd_GetChannelCount(); ++channel) plr_SoundChannelStop(*stage.movie, channel);
}

// One flag is enough to count as off, although plr_SetSoundDisabled writes all of them alike.
bool plr_GetSoundDisabled(const MovieRecord& movie) { return movie.scoreSoundOff[0] || movie.scoreSoundOff[1]; }

void plr_SetCenterStage(MovieRecord& movie, bool on) {
  // The setting is stored even when there is no stage to place.
  movie.settings.centerStage = on;
  // A movie playing in a sprite has no window of its own to place.
  if (!movie.stage || movie.stage->parent) return;
  const EntryScope scope(*movie.stage);
  stage_PlaceOnScreen(*movie.stage, true);
}

void plr_SetUpdateLock(MovieRecord& movie, bool locked) { movie.settings.updatesLocked = locked; }

void plr_SetStageColor(MovieRecord& movie, ColorRecord color) {
  const EntryScope scope(*movie.stage);
  // Setting the colour it already has does not mark the movie as modified, but the view and the
  // change notice below still follow. `movie.stage` must not be null.
  if (std::exchange(movie.config.stageColor, color) != color) movie.modified = true;
  // A movie playing in a sprite draws into the window of the movie that shows it, whose colour is that movie's.
  if (movie.stage->view && !movie.stage->parent) stage_SetStageColor(movie, *movie.stage->view, color);
  mov_NotifyMovieChange(movie.stage, MovieChange::Property);
}

void plr_SetStageScaleRects(MovieContext& context, const GfxRect& source, const GfxRect& destination) {
  const EntryScope scope(context);
  if (scope.stage().isPlayable()) stage_SetScaleRects(scope.stage(), source, destination);
}

GfxRect plr_GetStageDrawRect(MovieContext& context) {
  const StageContext& stage = *context.movie->stage;
  const auto scaling = stage_GetScaleRects(stage);
  // Without scale rectangles the whole view is the answer, and without a view an empty rectangle.
  return scaling ? scaling->destination : stage.view ? stage.view->bounds() : GfxRect{};
}

void plr_AttachStageView(MovieContext& context, Window* window) {
  const EntryScope scope(context);
  // The exchange stores the new window in the same step as the comparison. Attaching the same
  // window again ends here, without preparing the sprites anew.
  if (!context.graphics || std::exchange(context.graphics->view.window, window) == window) return;
  if (scope.ok() && context.movie->hasFile) stage_PrepareAllSprites(scope.stage());
}

Window* plr_GetStageView(const MovieContext& context) {
  return context.graphics ? context.graphics->view.window : nullptr;
}

}  // namespace ruvi
