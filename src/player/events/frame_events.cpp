#include "player/events/frame_events.h"

#include <fmt/core.h>

#include "movie/movie_change.h"
#include "movie/preloading.h"
#include "movie/records/entry_scope.h"
#include "platform/base/clock.h"
#include "platform/base/scoped_value.h"
#include "platform/input/input_state.h"
#include "player/bridge/script_runtime.h"
#include "player/bridge/system_services.h"
#include "player/commands/play_stack.h"
#include "player/editing/field_editing.h"
#include "player/events/behaviours.h"
#include "player/events/delivery.h"
#include "player/events/input_events.h"
#include "player/facade/go_to.h"
#include "player/facade/stage_functions.h"
#include "player/playback/playback.h"
#include "player/sound/movie_sounds.h"
#include "player/sprites/sprite_messages.h"
#include "script/collections/list.h"
#include "script/values/timeout.h"
#include "stage/channels/channel_walks.h"
#include "stage/channels/sprite_channels.h"
#include "stage/cycle/frame_advance.h"
#include "stage/upcalls.h"
#include "stage/view/presentation.h"

namespace ruvi {
namespace {

constexpr int kStepsPerTimeoutTest = 16;
constexpr int kMillisecondsPerIdleTick = 16;
constexpr int kDeepestEnterFrame = 2;
constexpr int kSoundChannelCount = 16;

// The walk holds the list while a handler may replace it, and ends once the movie has let go of it: no reference of
// the list is taken here, which would keep it the movie's in the walk's eyes.
template <class Action>
void withTimeouts(MovieScriptEnv& env, Action action) {
  if (ListObject* list = val_AsList(env.timeoutList)) action(env.vm(), *list);
}

void relayToTimeouts(MovieScriptEnv& env, Symbol message) {
  withTimeouts(env, [&](VmContext& vm, ListObject& timeouts) { tmo_Relay(vm, timeouts, message); });
}

// Where the walk over the actors goes on once an actor has stepped: after it while it is still in its place, else at
// the one that followed it, wherever that now is, else after it, so that an actor that takes itself or others out of
// the list leaves each that remains stepped once.
int64_t positionAfterStep(const ListObject& list, int64_t at, const ScriptValue& stepped,
                          const ScriptValue& following) {
  if (at < val_ListCount(list) && val_ListGetAt(list, at).identical(stepped)) return at + 1;
  if (const int64_t next = following.isVoid() ? -1 : val_ListFindIdentical(list, following); next >= 0) return next;
  const int64_t moved = val_ListFindIdentical(list, stepped);
  return moved >= 0 ? moved + 1 : at;
}

// The walk goes through the list in order, and ends with an error and when the movie lets go of the list, also
// while something else, such as a variable of JavaScript that the engine has yet to collect, still holds it.
void stepActors(MovieScriptEnv& env) {
  const ScriptValue actors = env.actorList;
  const ListObject* list = val_AsList(actors);
  std::optional<ScriptError> error;
  const auto held = [&] { return list->refCount() > 1 && env.actorList.identical(actors); };
  for (int64_t i = 0; list && !error && held() && i < val_ListCount(*list);) {
    const ScriptValue actor = val_ListGetAt(*list, i);
    const ScriptValue following = i + 1 < val_ListCount(*list) ? val_ListGetAt(*list, i + 1) : kVoid;
    if (actor.isObject()) evt_SendMessageToInstance(env.vm(), actor.object(), sym::stepFrame, {}, nullptr, &error);
    i = positionAfterStep(*list, i, actor, following);
  }
}

bool isPaused(const MovieScriptEnv& env) { return env.pausedFrame == stage_GetCurrentFrame(env.stage()); }

// A `delay` holds the playhead: the frame that it is on, or has just moved on to, waits to begin.
bool isHeld(const MovieScriptEnv& env) { return env.waitUntil != 0 && vm_Ticks() < env.waitUntil; }

void sendTimeoutWhenDue(MovieScriptEnv& env) {
  int32_t& count = env.runtime->stepCount;
  const bool tests = std::exchange(count, (count + 1) % kStepsPerTimeoutTest) == 0;
  if (!tests || vm_Ticks() - env.lastUserEventTime <= env.timeoutLength) return;
  env.waitUntil = 0;
  env.lastUserEventTime = vm_Ticks();
  obj_RunPrimaryHandler(env, ScriptEvent::Timeout);
  evt_SendEvent(env, ScriptEvent::Timeout);
  env.lastUserEventTime = vm_Ticks();
}

void runEffects(MovieScriptEnv& env, uint32_t* wait) {
  const bool done = !plr_StepStage(*env.movieContext, kDefaultSliceBudget, wait);
  PlayerRecord& player = *env.runtime->player;
  const uint16_t mode = mov_GetIdleLoadSettings(player).mode;
  if (mode & kIdleLoadEveryStep) mov_IdleLoadStep(player);
  if (!done) return;
  if (mode & kIdleLoadWhenFrameDone) mov_IdleLoadStep(player);
  // A prepareFrame that switched to a preloaded movie has handed the stage to that movie's environment, which sends
  // its own enterFrame.
  if (env.movie->scriptEnv != &env) return;
  // Marked first: a go from the handlers answers for the frame that it enters.
  if (!std::exchange(env.enterFrameSent, true)) evt_EnterFrame(env);
}

// Answers whether the frame may be left: a handler that moved the playhead, or failed, keeps it.
bool sendExitFrameOnce(MovieScriptEnv& env) {
  env.enterFrameSent = env.abort = false;
  if (env.pausedFrame == kResumedAfterExitFrame) {
    env.pausedFrame = kNotPaused;
    return true;
  }
  const ScopedValue exiting(env.inExitFrame, true);
  env.arrivalsBeforeExitFrame = env.arrivals;
  // A frame that the handlers keep has had its enterFrame, unless a go from them entered one that still owes it.
  env.enterFrameSent = true;
  evt_ExitFrame(env);
  if (!env.abort) env.enterFrameSent = false;
  return !env.abort;
}

// An exitFrame that failed keeps the playhead on its frame, as one that moved it there would: the frame plays again,
// so that the stage shows what the scripts changed and the tempo holds. Without this the frame, which the cycle has
// finished, would send only exitFrame, at every step, and never be drawn again.
void replayKeptFrame(MovieScriptEnv& env, StageContext& stage) {
  const bool moved = stage.phase != CyclePhase::Complete;
  if (moved || isPaused(env) || env.movie->scriptEnv != &env || env.player->stopCode != StopCode::None) return;
  if (!plr_JumpToFrame(stage, stage_GetCurrentFrame(stage))) return;
  stage.phase = CyclePhase::Effects;
  env.enterFrameSent = false;
}

// framesBegun: the stage's count of frame starts when the turn began.
bool leaveFrame(MovieScriptEnv& env, uint32_t* wait, uint32_t framesBegun) {
  if (std::exchange(env.skipNextAdvance, false)) return false;
  // A frame that a go entered from handlers nested too deep to send its enterFrame hears it on the next step, at the
  // top, before it may be left.
  if (!env.enterFrameSent) return true;
  const Ref<StageContext> stage(&env.stage());
  if (!sendExitFrameOnce(env)) {
    replayKeptFrame(env, *stage);
    return true;
  }
  if (env.player->stopCode != StopCode::None) return true;
  if (const int next = stage_NextFrameNumber(*stage); next > 0) evt_EndSpritesOutside(env, *stage, next);
  if (!plr_AdvanceFrame(*stage)) return play_DoneIfAny(env.vm(), true);
  // The frame begins on the turn that entered it, as one that a go enters does, since its time runs from its entry:
  // the movie sees its prepareFrame, drawing and enterFrame then. A turn later, a frame that a go entered would seem
  // to last a turn longer than the tempo asks, and a go from exitFrame would take a turn from the frame it left.
  // But a frame left on the turn on which it began itself, as the first, or one that a go or the end of a `delay`
  // began, is shown for this turn first, or no one would see it. And a `delay` from exitFrame holds the frame that it
  // left on the stage: the one entered begins once the hold is over.
  const bool begunBefore = stage->framesBegun == framesBegun;
  if (begunBefore && env.movie->scriptEnv == &env && !isPaused(env) && !isHeld(env) &&
      env.player->stopCode == StopCode::None)
    runEffects(env, wait);
  return true;
}

uint32_t untilNextIdle(const MovieScriptEnv& env) {
  const auto left = static_cast<int32_t>(env.nextIdleTime - time_Milliseconds());
  return env.idlePeriod < 1 ? 0 : std::max(left, 0);
}

// The stage drew the movie's first frame before startMovie ran, so what the handlers changed, a sprite moved or given
// a member or a member's text, is drawn into that frame before it is shown. Nothing is drawn again when they changed
// nothing.
void showStartMovieChanges(MovieScriptEnv& env) {
  StageContext& stage = env.stage();
  if (&stage != env.movie->stage || !stage.isPlayable() || !stage.view) return;
  // A movie in a sprite starts as its sprite's stage moves on to a frame that it has yet to draw: the changes are
  // brought into the channels for that redraw, and the stage is shown once, when the frame is, as its movie allows.
  if (stage.parent) return stage_UpdateSpriteChannels(stage);
  // A movie that locked the stage's updates keeps the picture until it unlocks them, as the frame cycle does.
  if (env.movie->settings.updatesLocked) return;
  bool changed = stage.view->updates.changed;
  for (int index = 0; !changed && stage.hasChannel(index) && index < stage.score->bufferedSprites(); ++index) {
    changed = compareChannelRecords(stage.score->sprite(index), stage.score->appliedSprite(index)) != 0;
  }
  if (!changed) return;
  stage_UpdateSpriteChannels(stage);
  // A transition that the first frame began reveals the stage's image as it goes, so the changes are composed into
  // that image and wait for it; shown now, they would appear ahead of the transition over what the window showed.
  if (stage.view->transition) return stage_RebuildPaletteAndBackground(stage, *stage.view);
  plr_UpdateStage(*env.movieContext, kUpdateRedraw | kUpdateNotFirstDraw);
}

// The sprites of a movie in a sprite that the frame it goes to next lacks end, as on the stage: a movie that loops goes
// on to its first frame, where the sprites that span the score stay, and one that stays on its last frame keeps them.
void endSpritesOutsideNext(MovieScriptEnv& env) {
  if (const int next = stage_NextFrameNumber(env.stage()); next > 0) evt_EndSpritesOutside(env, env.stage(), next);
}

}  // namespace

bool evt_Step(MovieScriptEnv& env, uint32_t* wait) {
  const EntryScope scope(*env.movieContext);
  // After a switch to a preloaded movie this environment is no longer the movie's.
  const auto replaced = [&] { return env.movie->scriptEnv != &env; };
  sendTimeoutWhenDue(env);
  if (!replaced()) plr_TakeDeferredGo(env);
  env.throttleCount = -1;
  if (replaced() || isHeld(env)) return true;
  // Once a step, since the pointer may have moved onto a sprite with a cursor of its own.
  evt_ChooseCursor(env);
  if (isPaused(env)) {
    plr_UpdateStage(*env.movieContext, kUpdateRedraw);
    evt_Idle(env);
    return true;
  }

  const uint32_t framesBegun = env.stage().framesBegun;
  runEffects(env, wait);
  if (!replaced()) evt_Idle(env);
  const bool progressed =
      replaced() || isPaused(env) || plr_ContinueStep(*env.movieContext, wait) || leaveFrame(env, wait, framesBegun);
  if (wait && *wait != 0) *wait = std::min(*wait, untilNextIdle(env));
  return progressed;
}

bool evt_PrepareFrame(MovieScriptEnv& env) {
  ScriptRuntime& runtime = *env.runtime;
  if (!env.eventsEnabled) return false;
  if (!runtime.inActorList) {
    const ScopedValue guard(runtime.inActorList, true);
    relayToTimeouts(env, sym::prepareFrame);
    stepActors(env);
  }
  if (runtime.inPrepareFrame) return false;
  const ScopedValue guard(runtime.inPrepareFrame, true);
  return evt_SendFrameEvent(env, ScriptEvent::PrepareFrame);
}

bool evt_EnterFrameNestsTooDeep(const MovieScriptEnv& env) { return env.enterFrameDepth >= kDeepestEnterFrame; }

bool evt_EnterFrame(MovieScriptEnv& env) {
  if (evt_EnterFrameNestsTooDeep(env) || !env.eventsEnabled) return false;
  // The pointer that stays on a sprite tells it so once a frame; a sprite that came under it or went from it as the
  // frame began hears that instead. The window's movie tracks the sprites of those that play in its sprites.
  const ScriptRuntime& runtime = *env.runtime;
  const StageContext* own = env.movie->stage;
  if (env.enterFrameDepth == 0 && own && !own->parent && &env.stage() == own &&
      runtime.pointerContext == env.movieContext) {
    evt_TrackRollover(env, runtime.lastMousePoint, true);
  }
  const ScopedValue depth(env.enterFrameDepth, env.enterFrameDepth + 1);
  if (env.legacyEvents) evt_SendToMovieScripts(env, ScriptEvent::StepMovie);
  return evt_SendFrameEvent(env, ScriptEvent::EnterFrame);
}

bool evt_ExitFrame(MovieScriptEnv& env) {
  if (!env.eventsEnabled) return false;
  env.movieChanged = false;
  evt_ChooseCursor(env);
  env.hasMoveable = env.stage().firstMoveableChannel != kNoChannel;
  relayToTimeouts(env, sym::exitFrame);
  return evt_SendFrameEvent(env, ScriptEvent::ExitFrame);
}

bool evt_EnterNestedFrame(MovieScriptEnv& env) {
  // A first frame that its beginSprites, or the prepareMovie before them, asked to leave is left for that go at the
  // next step before it hears its enterFrame, as on the stage, where the go is taken before the first enterFrame.
  if (!env.stage().startEventsSent && env.deferredGo()) return false;
  // A go from the frame's prepareFrame has entered its own frame and sent its enterFrame. Marked first, as at the
  // top: a go from the handlers answers for the frame that it enters.
  if (std::exchange(env.enterFrameSent, true)) return false;
  return evt_EnterFrame(env);
}

bool evt_ExitFrameForNested(MovieScriptEnv& env) {
  if (isPaused(env) || isHeld(env)) return false;
  if (std::exchange(env.leavesAfterDelay, false)) return endSpritesOutsideNext(env), true;
  // A frame that a go entered from handlers nested too deep to send its enterFrame hears it now, before it is left.
  if (!env.enterFrameSent) return evt_EnterNestedFrame(env), false;
  if (!sendExitFrameOnce(env)) {
    // An exitFrame that failed keeps the frame, which plays again whole, as on the stage: the step enters it afresh
    // and sends its prepareFrame and enterFrame. A go from the handlers has entered a frame of its own.
    const bool kept = env.arrivals == env.arrivalsBeforeExitFrame && !isPaused(env) && env.movie->scriptEnv == &env &&
                      env.player->stopCode == StopCode::None;
    if (!kept) return false;
    stage_SetPendingFrame(env.stage(), stage_GetCurrentFrame(env.stage()));
    env.enterFrameSent = false;
    return true;
  }
  // A movie that exitFrame halted, or quit, stays on its frame, as the stage's does.
  if (env.player->stopCode != StopCode::None) return false;
  // A delay from exitFrame holds the frame that it leaves, as on the stage: the next one begins once the hold is over.
  if (isHeld(env)) {
    env.leavesAfterDelay = true;
    return false;
  }
  endSpritesOutsideNext(env);
  return true;
}

void evt_Idle(MovieScriptEnv& env) {
  if (env.runtime->inIdle) return;
  const ScopedValue guard(env.runtime->inIdle, true);
  withTimeouts(env, tmo_FireDue);
  stage_BroadcastActorEvent(env.stage(), ActorEvent::Idle, 0);
  if (untilNextIdle(env) == 0) {
    env.nextIdleTime = time_Milliseconds() + static_cast<uint32_t>(env.idlePeriod) * kMillisecondsPerIdleTick;
    evt_SendEvent(env, ScriptEvent::Idle);
    plr_DeliverCuePoints(env);
    mov_NotifyMovieChange(env.movie->stage, MovieChange::FlushNotifications);
  }
  if (env.leftButton && env.mouseIsDown && !ui_IsMouseDown()) {
    const ScopedValue inEvent(env.player->inUserEvent, true);
    evt_MouseEvent(env, {.type = EventType::MouseMoved, .point = scr_PointerInWindow(env)});
  }
}

void evt_IdleForNested(MovieScriptEnv& env) {
  if (isHeld(env) || env.runtime->inIdle) return;
  const ScopedValue guard(env.runtime->inIdle, true);
  withTimeouts(env, tmo_FireDue);
  if (untilNextIdle(env) == 0) {
    env.nextIdleTime = time_Milliseconds() + static_cast<uint32_t>(env.idlePeriod) * kMillisecondsPerIdleTick;
    evt_SendEvent(env, ScriptEvent::Idle);
    // The cue points of the sounds that this movie plays wait for its own idle, as the stage's do for the stage's.
    plr_DeliverCuePoints(env);
  }
}

bool evt_PrepareMovie(MovieScriptEnv& env) {
  if (env.runtime->inPrepareMovie) return false;
  const ScopedValue guard(env.runtime->inPrepareMovie, true);
  relayToTimeouts(env, sym::prepareMovie);
  const ScopedValue inside(env.inSystemEvent, true);
  return evt_SendSymbolToMovieScripts(env, {sym::prepareMovie});
}

bool evt_ResetForPrepareMovie(MovieScriptEnv& env) {
  evt_ResetEventState(env);
  return evt_PrepareMovie(env);
}

void evt_StartMovie(MovieScriptEnv& env) {
  if (!env.eventsEnabled) return;
  relayToTimeouts(env, sym::startMovie);
  evt_SendToMovieScripts(env, ScriptEvent::StartMovie);
  showStartMovieChanges(env);
  stage_BroadcastActorEvent(env.stage(), ActorEvent::PlayStarted, 0);
}

void evt_StopMovie(MovieScriptEnv& env) {
  if (env.inStopMovie || !env.eventsEnabled) return;
  const ScopedValue guard(env.inStopMovie, true);
  fld_EndSpriteEdit(env, true);
  relayToTimeouts(env, sym::stopMovie);
  withTimeouts(env, tmo_ForgetTransient);
  evt_SendToMovieScripts(env, ScriptEvent::StopMovie);
  stage_BroadcastActorEvent(env.stage(), ActorEvent::PlayStopped, 0);
}

void evt_WindowActivation(MovieScriptEnv& env, bool active, bool repeated) {
  const bool wasActive = std::exchange(env.windowActive, active);
  const bool oldStyle = !env.movie->info.flag(MovieInfoFlag::NewScriptExecutionStyle);
  if (!active) fld_EndSpriteEdit(env, true);
  if (env.player->state != PlayState::Playing || (repeated && (oldStyle || (active && wasActive)))) return;
  evt_SendToMovieScripts(env, active ? ScriptEvent::ActivateWindow : ScriptEvent::DeactivateWindow);
}

void evt_DeliverCuePoint(MovieScriptEnv& env, int channel, int number, std::string_view name) {
  const int sound = channel < 0 && channel >= -kSoundChannelCount ? -channel : 1;
  const ScriptValue source = channel > 0 ? ScriptValue(channel) : sym_NameStoreFind(fmt::format("sound{}", sound));
  const ScriptValue arguments[] = {source, number, name};
  scr_SendSprite(env, channel > 0 ? channel : kFrameScriptSpriteNumber, {sym::cuePassed, arguments});
}

bool evt_TakeSameFrameGo(MovieScriptEnv& env) { return std::exchange(env.sameFrameGo, false); }
bool evt_GetExitLock(MovieScriptEnv& env) { return env.exitLock; }

}  // namespace ruvi
