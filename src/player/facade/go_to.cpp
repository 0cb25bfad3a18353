#include "player/facade/go_to.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "movie/file/movie_file.h"
#include "movie/records/entry_scope.h"
#include "platform/base/clock.h"
#include "platform/base/log.h"
#include "platform/base/scoped_value.h"
#include "platform/files/path_search.h"
#include "platform/input/cursor.h"
#include "platform/resources/resources.h"
#include "player/bridge/alerts.h"
#include "player/bridge/input_queue.h"
#include "player/bridge/system_services.h"
#include "player/commands/play_stack.h"
#include "player/core/player_core.h"
#include "player/editing/field_editing.h"
#include "player/events/behaviours.h"
#include "player/events/frame_events.h"
#include "player/events/input_events.h"
#include "player/facade/frame_labels.h"
#include "player/facade/script_paths.h"
#include "player/javascript/bindings.h"
#include "player/menus/user_menus.h"
#include "player/playback/movie_switching.h"
#include "player/playback/playback.h"
#include "player/score/markers.h"
#include "player/score/score_recording.h"
#include "player/upcalls.h"
#include "script/core/conversions.h"
#include "stage/channels/channel_walks.h"
#include "stage/cycle/frame_advance.h"
#include "stage/cycle/frame_cycle.h"
#include "stage/movie_state.h"
#include "stage/upcalls.h"

namespace ruvi {
namespace {

constexpr int64_t kFarthestBeyondEnd = 8000;  // frames
constexpr uint32_t kLongestTicksKeepingInput = 300;
constexpr int32_t kMovieDidNotStartText = -114;

// A script runs on after it has switched to a preloaded movie, but its environment has then been replaced.
MovieScriptEnv& liveEnv(MovieScriptEnv& env) { return *env.movie->scriptEnv; }

bool isNested(const MovieScriptEnv& env) { return &env.stage() != env.movieContext->movie->stage; }

// Whether the frames that scripts address are the movie's own: those of its stage, or those of a sprite that plays it,
// which a click there addresses, but not a film loop's, whose stage belongs to the movie that shows it.
bool addressesOwnFrames(const MovieScriptEnv& env) {
  const StageContext& stage = env.stage();
  return &stage == env.movie->stage || (stage.movie == env.movie && stage.parent && stage.parent->movie != env.movie);
}

// 0 for a label that the movie lacks.
int frameOf(const MovieScriptEnv& env, const GoTarget& target) {
  if (target.label) return std::max(plr_FrameOfLabel(*env.stage().movie, *target.label), 0);
  return static_cast<int>(std::clamp<int64_t>(target.frame, 1, stage_GetFrameCount(env.stage()) + kFarthestBeyondEnd));
}

// The modules hear of the frame from its start, which the go ran unless the frame is a window's or being recorded. A
// movie in a sprite enters its frames within the frame of the movie around it, which has told them: its world steps
// once for that frame, whether its movie moved on or went to a frame.
void noteArrival(MovieScriptEnv& env) {
  if (!env.stage().parent && !std::exchange(env.movie->stage->frameStepNoticed, true)) {
    mov_NotifyMovieChange(env.movie->stage, MovieChange::FrameCycleStarted);
  }
  env.abort = true;
  fld_EndSpriteEdit(env, false);
  // Every jump ends a pending delay, a delay without end too, and lets the frame entered ask for one of its own: a
  // delay asked for after the go holds the new frame.
  env.waitUntil = env.delayFrame = 0;
  env.leavesAfterDelay = false;
  env.pausedFrame = kNotPaused;
}

// The frame's prepareFrame, its transition and its palette effect, unless the shell ends the run meanwhile.
void finishFrameEffects(MovieScriptEnv& env) {
  for (uint32_t wait = 0; plr_StepStage(*env.movieContext, kDefaultSliceBudget, &wait); wait = 0) {
    time_Wait(uint64_t{wait} * 1000);
    if (evt_YieldToShell(*env.runtime)) return vm_Stop(env, StopCode::Quit);
  }
}

void movePlayhead(MovieScriptEnv& env, StageContext& stage, int frame) {
  // A go from between the halves of the cycle, as a timeout's or a click's, leaves the frame as the playhead does:
  // its waits end, and the new frame has its prepareFrame, transition, palette and tempo. exitFrame comes once the
  // cycle is complete, and finds it otherwise only after an earlier go of its own or after an updateStage, which went
  // through the frame's first half again: the waits end too. A frame that takes the place of one that an earlier go
  // of the same exitFrame entered begins when that one began, as the frame left ended.
  if (!stage_IsAtFrameStart(stage)) {
    if (env.inExitFrame && env.arrivals - env.arrivalsBeforeExitFrame > 1) {
      stage.frameStartTime = stage.frameTimer.startTime();
    }
    stage_FinishCycle(stage);
  }
  // The movie may have run off its end, as before a `play done`, or an empty score may have, on which startMovie
  // recorded the frames to go to. It plays again from the frame that it enters, whose sprites begin as they enter it.
  plr_SetMovieLatch(*env.movie, true);
  plr_SetMovieLatchValue(*env.movie, 1);
  env.skipNextAdvance = !plr_JumpToFrame(stage, frame);
  plr_SetMovieLatchValue(*env.movie, 1);
  stage.phase = CyclePhase::Effects;
  finishFrameEffects(env);
}

// The engine's step would not send it: it believes that this frame has had its own. But a frame that the go moved to
// from handlers nested too deep for another enterFrame is left owing it, for the step to send. `moved`: the go left
// the frame of the movie's own stage that it was asked from, whose enterFrame has been sent.
void sendEnterFrame(MovieScriptEnv& env, bool moved) {
  const ScopedValue exiting(env.inExitFrame, false);
  env.abort = false;
  // Marked first: a go from the handlers answers for the frame that it enters.
  env.enterFrameSent = !(moved && evt_EnterFrameNestsTooDeep(env));
  evt_EnterFrame(env);
  env.abort = true;
}

// What the player last reported of the movie at `path`, which names it and why it did not open.
std::string failureText(PlayerRecord& player, const PathRef& path) {
  const ErrorRecord error = plr_TakeLastError(player);
  return error.text.empty() ? res_FormatString(kMovieDidNotStartText, path_ToShownText(path)) : error.text;
}

// The movie left has had its stopMovie and may be half replaced by the one that did not open, so a blank movie takes
// its place. The handler that asked goes on in it; being empty, it ends as an empty movie does, and the player moves
// on to its next movie. Only a player that cannot make even that stops.
void replaceByBlankMovie(MovieScriptEnv& env, const PathRef& path) {
  showFailure(env, failureText(*env.runtime->player, path));
  if (!plr_NewBlankMovie(*env.movieContext)) {
    env.player->stopCode = StopCode::Halt;
    return;
  }
  env.abort = env.movieChanged = true;
}

// Nothing when the switch is off. A movie that is not there is not gone to: the alertHook may take the alert, and one
// that leaves it to us has it shown as without a hook, while the movie plays on.
std::optional<PathRef> findMovie(MovieScriptEnv& env, std::string_view name) {
  PathRef path = path_FromText(name);
  if (mov_LocateFile(*env.movie, nullptr, path, FileKind::Movie, {})) return path;
  if (!env.runtime->alertHook.isObject() || vm_CallAlertHook(env, AlertKind::MovieNotFound, name, sym::movie) == 0) {
    showFailure(env, res_FormatString(static_cast<int32_t>(PlayerError::FileNotFound), name));
  }
  return std::nullopt;
}

// The movie closes as it does when it ends: stopMovie still finds its sprites, which end after it.
void leaveMovie(MovieScriptEnv& env) {
  const Ref<StageContext> stage(env.movie->stage);
  {
    const ScopedValue leaving(env.leavingMovie, true);
    evt_StopMovie(env);
    stage_EndAllSprites(*stage, true);
  }
  // A go that the leaving movie asked for and that waits for its next step goes with it: the movie that comes may
  // keep this environment, and would take the go as its own.
  env.deferredGos.clear();
  // So do the jobs of its promises, which would run once the handler that went returns, in the movie that has come.
  jsb_DropPromiseJobs(env.vm(), env.link);
  scr_EndRecording(env);
  menu_Remove(*env.runtime);
}

// From leaving one movie until the next one is prepared, the busy cursor shows. Then the cursor of the movie that
// plays comes back, or the arrow when none opened.
class BusyCursor {
 public:
  explicit BusyCursor(MovieContext& context)
      : context_(context), outer_(context.player->core && std::exchange(context.player->core->busyCursorShown, true)) {
    ui_SetCursor({.id = kCursorWatch});
  }
  ~BusyCursor() {
    if (context_.player->core) context_.player->core->busyCursorShown = outer_;
    MovieScriptEnv* env = opened_ && context_.movie ? plr_GetScriptEnv(context_) : nullptr;
    env ? evt_ShowCursor(env) : ui_SetCursor({});
  }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

  void opened() { opened_ = true; }

 private:
  MovieContext& context_;
  bool outer_;
  bool opened_ = false;
};

bool openMovie(MovieContext& context, const PathRef& path) {
  plr_TakeLastError(*context.player);
  return shell_PlayerOpenMovie(*context.instance, path);
}

// Without a target the movie starts where it was preloaded for. False for a label that the new movie lacks.
bool switchMovie(MovieScriptEnv& env, const PathRef& path, const GoTarget* target) {
  MovieContext& context = *env.movieContext;
  // A movie that must be saved on leaving, and cannot be, plays on. One that can is saved again once its stopMovie
  // has run, with what that changed.
  MovieRecord& movie = *context.movie;
  if (!plr_IsMovieLoading(context) && movie.hasFile && movie.updateMovieEnabled &&
      !mov_SaveMovie(movie, nullptr, true)) {
    showFailure(env, plr_TakeLastError(*context.player).text);
    return true;
  }
  leaveMovie(env);
  context.movie->deferredFrame = 0;
  std::optional<BusyCursor> busy(std::in_place, context);
  if (!openMovie(context, path)) {
    busy.reset();
    return replaceByBlankMovie(liveEnv(env), path), true;
  }
  busy->opened();

  MovieScriptEnv& entered = liveEnv(env);
  if (&entered != &env) handOverPlayStack(env.vm(), entered.vm());
  const int frame = target ? frameOf(entered, *target) : std::max(context.movie->deferredFrame, 1);
  shell_PlayerPlay(*context.instance);
  entered.abort = false;
  shell_PlayerPrepareMovie(*context.instance, std::max(frame, 1));
  busy.reset();
  if (&liveEnv(entered) != &entered) return true;
  if (entered.enterFrameDepth > 0 || entered.inExitFrame) sendEnterFrame(entered, true);
  entered.abort = entered.movieChanged = true;
  return frame > 0;
}

bool goToMovie(MovieScriptEnv& env, const GoTarget& target) {
  // A movie that plays in a sprite has no stage of its own to play another movie on: it plays on, and the log says
  // which go it did not take.
  if (env.movie != env.movieContext->movie.get()) {
    logLine("{}: a movie that plays in a sprite goes to no other movie; its go to \"{}\" was not taken",
            path_ToShownText(env.movie->path), *target.movie);
    return true;
  }
  if (plr_GetScriptEnv(*env.movieContext) != &env) return true;
  const auto path = findMovie(env, *target.movie);
  return !path || switchMovie(env, *path, &target);
}

bool goToFrame(MovieScriptEnv& env, const GoTarget& target) {
  const int frame = frameOf(env, target);
  if (frame == 0) return false;
  const int left = stage_GetCurrentFrame(env.stage());
  // A recording that goes to the frame it records or the next one only steps there; any other go enters its frame.
  const bool recordingStep = env.recordingStage == &env.stage() && (frame == left || frame == left + 1);
  const uint32_t arrival = ++env.arrivals;
  scr_JumpToFrame(env, frame);
  // On the stage the go has run the first half of the frame's cycle, its prepareFrame among it; a movie in a sprite
  // has no cycle of its own for the go to run, so the frame's prepareFrame is sent here, before its enterFrame.
  if (isNested(env) && addressesOwnFrames(env) && !recordingStep && env.arrivals == arrival) {
    evt_PrepareFrame(env);
  }
  // A player that quit in the middle of the frame's effects, as a run that ends there does, does not enter it; nor
  // does a go whose frame's prepareFrame went on to another frame or movie: that go has entered its own.
  if (&liveEnv(env) == &env && env.arrivals == arrival && env.player->stopCode != StopCode::Quit) {
    sendEnterFrame(env, addressesOwnFrames(env) && stage_GetCurrentFrame(env.stage()) != left);
  }
  return true;
}

std::optional<int> markerOffsetOf(Symbol name) {
  if (name == sym::next) return 1;
  if (name == sym::previous) return -1;
  return name == sym::loop ? std::optional(0) : std::nullopt;
}

}  // namespace

void scr_JumpToFrame(MovieScriptEnv& env, int frame) {
  const Ref<StageContext> stage(&env.stage());
  const int current = stage_GetCurrentFrame(*stage);
  const bool recording = env.recordingStage == stage.get();
  if (frame == current) env.sameFrameGo = true;
  env.movie->stage->frameStepNoticed = false;

  if (recording && (frame == current || frame == current + 1)) {
    if (frame != current) scr_UpdateFrame(env);
    evt_EndSpritesOutside(env, *stage, frame);
  } else if (isNested(env)) {
    // A recording follows the jump, as on the stage: it ends on the frame left and begins again on the one entered.
    if (recording) scr_EndRecording(env);
    evt_EndSpritesOutside(env, *stage, frame);
    plr_JumpToFrame(*stage, frame);
    if (recording) scr_BeginRecording(env);
  } else {
    if (recording) scr_EndRecording(env);
    evt_EndSpritesOutside(env, *stage, frame);
    movePlayhead(env, *stage, frame);
    if (recording) scr_BeginRecording(env);
  }
  noteArrival(env);
}

bool plr_GoToFrame(VmContext& vm, const GoTarget& target) {
  MovieScriptEnv* env = envOf(vm);
  // A movie on its way out has stopped, as a halted one has: the movie it goes to is already chosen.
  if (!env || env->player->state == PlayState::Stopped || env->leavingMovie) return true;
  // prepareMovie, beginSprite and endSprite run while the movie opens or a frame is entered, and a handler that a
  // module calls in the midst of a frame: the go that they ask for waits for the movie's next step.
  if (env->inSystemEvent) {
    // A label of this movie is looked up now, so that a missing one fails the go where it was asked for.
    if (!target.movie && frameOf(*env, target) == 0) return false;
    if (MovieScriptEnv::DeferredGo* go = env->deferredGo()) {
      *go = {go->stage, target};
    } else {
      env->deferredGos.push_back({Ref<StageContext>(&env->stage()), target});
    }
    return true;
  }
  const Ref<StageContext> stage(&env->stage());
  const EntryScope scope(*stage);
  const int frameBefore = stage_GetCurrentFrame(*stage);
  const uint32_t start = time_Ticks();

  const bool found = target.movie ? goToMovie(*env, target) : goToFrame(liveEnv(*env), target);
  const bool moved = target.movie || stage_GetCurrentFrame(*stage) != frameBefore;
  // What was clicked during a long transition was meant for the old frame.
  if (moved && time_Ticks() - start > kLongestTicksKeepingInput) dropQueuedClicks(*env->runtime);
  return found;
}

bool plr_TakeDeferredGo(MovieScriptEnv& env) {
  MovieScriptEnv::DeferredGo* go = env.inSystemEvent ? nullptr : env.deferredGo();
  if (!go) return false;
  const GoTarget target = std::move(go->target);
  const bool returns = go->returns;
  env.deferredGos.erase(env.deferredGos.begin() + (go - env.deferredGos.data()));
  // A movie in a sprite is taken to the frame as its sprite's step begins, and that step then runs the frame as the
  // stage's cycle runs a frame that such a go enters: its prepareFrame, then its enterFrame. A go from its handlers
  // sends the enterFrame alone.
  if (isNested(env) && !target.movie) {
    const int frame = frameOf(env, target);
    if (frame == 0) return false;
    ++env.arrivals;
    scr_JumpToFrame(env, frame);
    env.enterFrameSent = false;
    return true;
  }
  const uint32_t arrivals = env.arrivals;
  plr_GoToFrame(env.vm(), target);
  // A play of a movie that is not there, or that the alertHook or a failed save on leaving keeps away, goes nowhere,
  // as it does when it is not deferred, and leaves no way back.
  if (returns && target.movie && env.movie->scriptEnv == &env && env.arrivals == arrivals) dropReturnPoint(env.vm());
  return false;
}

void play_GoToValue(VmContext& vm, const ScriptValue& target, std::optional<std::string> movie) {
  GoTarget to{std::move(movie)};
  if (target.isString()) {
    to.label = target.text();
  } else if (target.isNumber()) {
    to.frame = target.isFloat() ? truncateToInt32(target.floating()) : target.integer();
  } else if (const auto offset = target.isSymbol() ? markerOffsetOf(target.symbol()) : std::nullopt) {
    to.frame = plr_FrameOfMarker(vm, *offset);
  } else {
    return zvq_SetError(vm, ScriptError::BadGoTarget, target);
  }
  if (!plr_GoToFrame(vm, to)) zvq_SetError(vm, ScriptError::BadGoTarget, target);
}

ZunResult plr_GoToMovieAsync(MovieScriptEnv& env, const GoTarget& target, PreloadSlot* slot, bool& done) {
  MovieContext& context = *env.movieContext;
  const Ref<StageContext> stage(context.movie->stage);
  const EntryScope scope(context);
  done = false;
  const bool resumed = slot && *slot;
  const PreloadSlot path = resumed ? *slot : locateForScript(env.vm(), target.movie.value_or(""), FileKind::Movie);
  if (!path) return kErrInternal;
  if (slot && !resumed) return *slot = path, kOk;

  const LoadResult loaded = !slot ? LoadResult::Done
                                  : plr_PreloadMovie(context, {.path = *path,
                                                               .flags = kLoadAgain,
                                                               .startLabel = target.label.value_or(""),
                                                               .startFrame = static_cast<int32_t>(target.frame)});
  if (loaded == LoadResult::StillStreaming) return kOk;
  done = true;
  if (slot) slot->reset();
  // The movie that plays goes on playing, and the log says which movie did not come and why.
  if (loaded == LoadResult::Failed) return logLine("{}", failureText(*context.player, *path)), kErrInternal;
  if (!mayMovePlayhead(env)) return kOk;
  return switchMovie(liveEnv(env), *path, slot ? nullptr : &target) ? kOk : kErrInternal;
}

void plr_ReleasePreloadSlot(PlayerRecord& player, PreloadSlot& slot) {
  if (const PreloadSlot path = std::exchange(slot, std::nullopt)) plr_UnloadPreloadedMovie(player, *path);
}

}  // namespace ruvi
