/*
 * Builds and tears down the script runtime of an engine and the script environment of each movie,
 * and puts an environment back to its starting state. The runtime has to exist first, because
 * every environment's VM is made from its globals. A new environment is then bound to its movie,
 * has its input state reset and last its event state, each step reading what the one before has
 * set. Disposal runs the other way: whatever still points at an environment lets go of it, then
 * its VM ends, then its memory goes. The small queries at the end also serve a VM that has no
 * movie environment.
 */
#include "player/bridge/script_runtime.h"

#include <ctime>
#include <memory>
#include <new>

#include "movie/records/entry_scope.h"
#include "movie/records/movie_versions.h"
#include "platform/base/clock.h"
#include "platform/base/engine_lock.h"
#include "platform/system/random.h"
#include "player/bridge/system_services.h"
#include "player/core/lifecycle_steps.h"
#include "player/menus/user_menus.h"
#include "player/sprites/channel_cursors.h"
#include "player/windows/movie_windows.h"
#include "script/collections/list.h"
#include "script/interpreter/variables.h"
#include "script/trace/script_env.h"
#include "script/upcalls.h"
#include "stage/cycle/frame_advance.h"
#include "stage/upcalls.h"

namespace ruvi {
namespace {

// Three minutes, held in ticks: 180 times kTicksPerSecond.
constexpr int64_t kDefaultTimeoutLength = 3 * 60 * kTicksPerSecond;

// The dot setting lives in the movie's own VM, so movies from before and after dot syntax can be
// open side by side.
void evt_ReadMovieVersion(MovieScriptEnv& env) {
  env.movieVersion = mov_GetProductVersion(env.movie->config);
  env.vm().dotCharacter = env.movieVersion >= kProductWithDotSyntax ? '.' : kCharacterDisabled;
}

}  // namespace

// The globals are filled before the first VM is made from them. That VM gets a null environment,
// where evt_NewScriptEnv passes the movie's own.
void evt_NewScriptRuntime(EngineData& data) {
  const EntryScope scope(data);
  ScriptRuntime& runtime = *(data.runtime = new ScriptRuntime{data.player, data.engine, &data});
  // A run on the stepped clock repeats exactly.
  num_SetRandomSeed(time_IsStepped() ? 1 : static_cast<uint32_t>(std::time(nullptr) + time_Microseconds()));
  zvq_NewVmGlobals(runtime.globals);
  VmContext& vm = zvq_NewScriptEnv(runtime.link, runtime.globals, nullptr);
  const bool plugin = shell_GetRunMode(*data.engine) == RunMode::Plugin;
  zvq_SetGlobal(vm, sym::version, std::string(kProductVersion) + (plugin ? " net" : ""));
  win_NewStageWindow(runtime);
}

void evt_DisposeScriptRuntime(EngineData& data) {
  if (!data.runtime) return;
  const EntryScope scope(data);
  // These script values are let go while the VM still exists; it ends a few lines below.
  data.runtime->alertHook = data.runtime->searchPaths = kVoid;
  win_DisposeWindows(*data.runtime);
  zvq_ReleaseScriptEnvData(*data.runtime->link.vm);
  zvq_DisposeScriptEnv(data.runtime->link);
  // The exchange clears data.runtime before the destructor runs, so code reached from there finds
  // no runtime rather than a dying one.
  delete std::exchange(data.runtime, nullptr);
}

// Answers false only when memory for the VM runs out. Without a runtime it answers true and gives
// the movie no environment, so success does not promise that movie.scriptEnv is set.
bool evt_NewScriptEnv(MovieRecord& movie) {
  ScriptRuntime* runtime = playerOf(movie).engineData->runtime;
  if (!runtime) return true;
  std::unique_ptr<MovieScriptEnv> made(new MovieScriptEnv{.runtime = runtime});
  // Each environment reserves a script stack of its own; a movie for which there is no room for one is not opened.
  try {
    zvq_NewScriptEnv(made->link, runtime->globals, made.get());
  } catch (const std::bad_alloc&) {
    // The half-made environment is freed by its unique_ptr, and movie.scriptEnv has not been
    // touched.
    return false;
  }
  MovieScriptEnv& env = *(movie.scriptEnv = made.release());
  // The order matters: evt_ResetInputState reads the version through env.movie, which the
  // rebinding sets, and evt_ResetEventState chooses the idle period by that version.
  evt_RebindScriptEnv(env, movie);
  evt_ResetInputState(env);
  evt_ResetEventState(env);
  return true;
}

// Queued events hold a plain pointer to their environment, so they go first; one left behind would
// be read after the delete. The caller's pointer ends up null, and a null one is accepted.
void evt_DisposeScriptEnv(MovieScriptEnv*& env) {
  if (!env) return;
  std::erase_if(env->runtime->queuedEvents, [&](const QueuedEvent& queued) { return queued.env == env; });
  if (env->runtime->menuOwner == env) menu_Remove(*env->runtime);
  if (env->movieContext && env->runtime->cursorOwner == env->movieContext) plr_ReleaseCursorOwner(*env->movieContext);
  env->actorList = env->timeoutList = env->perFrameHook = kVoid;
  zvq_DisposeScriptEnv(env->link);
  delete std::exchange(env, nullptr);
}

// Expects env.movie to be the new movie already, since path, settings and version are read from
// it. The event state is left alone.
void evt_ResetScriptEnvForMovie(MovieScriptEnv& env) {
  evt_ResetInputState(env);
  env.legacyEvents = env.movie->settings.legacyEvents;
  env.fileRecord = env.movie->path;
  env.movieChanged = true;
  ++env.arrivals;
}

void evt_ResetInputState(MovieScriptEnv& env) {
  env.hasMoveable = env.beepOn = env.channelCursors = env.enterFrameSent = env.doubleClick = false;
  env.windowActive = true;
  env.pausedFrame = kNotPaused;
  env.cursor = {.kind = 1, .id = 1};
  env.lastUserEventTime = vm_Ticks();
  env.editKind = EditKind::None;
  env.focusChannel = 0;
  env.focusWithheld = false;
  env.editHandler = nullptr;
  env.fieldEdit = {};
  env.selectionStart = env.selectionEnd = -1;
  evt_ReadMovieVersion(env);
}

// `movieChanged` and `abort` stay as they are: the handler that switched the movie is still being delivered to.
void evt_ResetEventState(MovieScriptEnv& env) {
  env.checkBoxAccess = CheckBoxAccess::Toggle;
  env.buttonStyle = ButtonStyle::List;
  env.clickChannel = env.clickOn = env.lastClickOn = 0;
  env.rolloverChannel = -1;
  env.rollStage = nullptr;
  env.rollChannel = 0;
  // A movie that starts over, as a movie in a sprite does each time a sprite shows it, is neither held nor paused.
  env.waitUntil = env.nextIdleTime = 0;
  env.leavesAfterDelay = env.pausedInExitFrame = false;
  env.pausedFrame = kNotPaused;
  env.exitLock = env.timeoutPlay = env.mouseIsDown = env.dragging = env.hiliteShown = env.stopEvent = false;
  env.timeoutKeydown = env.timeoutMouse = true;
  env.timeoutLength = kDefaultTimeoutLength;
  env.movieStartTime = vm_Ticks();
  // Version 0 counts as new here, so it gets a period of 1 just as a movie with dot syntax does;
  // the versions between take the runtime's default.
  const bool everyTick = env.movieVersion == 0 || env.movieVersion >= kProductWithDotSyntax;
  env.idlePeriod = everyTick ? 1 : env.runtime->defaultIdlePeriod;
}

void evt_RebindScriptEnv(MovieScriptEnv& env, MovieRecord& movie) {
  env.movie = &movie;
  env.movieContext = movie.context;
  env.player = movie.context->instance;
  lock_NoteEntryChange();
}

// The lists are moved, which leaves the old environment with void values, while windowOption is
// copied and stays in both.
void evt_TakeOverLists(MovieScriptEnv& env, MovieScriptEnv& old) {
  env.actorList = std::exchange(old.actorList, kVoid);
  env.perFrameHook = std::exchange(old.perFrameHook, kVoid);
  env.timeoutList = std::exchange(old.timeoutList, kVoid);
  env.windowOption = old.windowOption;
}

// Clears just the pointers that name this stage; those to another stage stay. Every context of the
// runtime is searched, not only this environment, and meeting the same one twice does no harm.
void evt_ForgetStage(MovieScriptEnv& env, StageContext& stage) {
  const auto forget = [&](MovieScriptEnv& holder) {
    for (StageContext** named :
         {&holder.currentStage, &holder.rootStage, &holder.clickStage, &holder.editStage, &holder.recordingStage}) {
      if (*named == &stage) *named = nullptr;
    }
  };
  lock_NoteEntryChange();
  forget(env);
  // The movie that shows a movie sprite remembers a press inside it.
  for (VmContext* vm : env.runtime->globals.contexts) {
    if (MovieScriptEnv* other = envOf(*vm)) forget(*other);
  }
}

// Falls back to kMaxSpriteChannels without an environment, without a stage, or while the stage has
// no score attached.
int plr_ChannelCount(VmContext& vm) {
  const StageContext* stage = envOf(vm) && envOf(vm)->movie->stage ? &envOf(vm)->stage() : nullptr;
  return stage && stage->scoreAttached ? stage->channelCount : kMaxSpriteChannels;
}

int plr_CurrentFrame(VmContext& vm) { return envOf(vm) ? stage_GetCurrentFrame(envOf(vm)->stage()) : 0; }

int plr_GetMovieFileVersion(VmContext& vm) {
  return envOf(vm) ? mov_GetProductVersion(envOf(vm)->movie->config) : mov_VersionToProduct(kCurrentFileVersion);
}

// Makes the list on first request, and again if timeoutList holds something that is not a list.
// Null without an environment.
ListObject* vm_GetTimeoutList(VmContext& vm) {
  MovieScriptEnv* env = envOf(vm);
  if (env && !val_AsList(env->timeoutList)) env->timeoutList = val_NewList(vm);
  return env ? val_AsList(env->timeoutList) : nullptr;
}

}  // namespace ruvi
