/*
 * Runs the movies that play beside the stage: steps them, hands them their events, passes messages
 * on and takes them down. The registry that win_NewStageWindow makes must be there first, and it
 * keeps the stage apart from the list of windows. Walks go over a copy of that list, since a
 * script may make or forget windows on the way. Closing has two parts: a window is marked first,
 * and taken apart later, when nothing is at work on it.
 */
#include "player/windows/movie_windows.h"

#include "movie/cast/cast_lib.h"
#include "movie/cast/cast_table.h"
#include "movie/records/player_record.h"
#include "player/bridge/input_queue.h"
#include "player/editing/field_editing.h"
#include "player/events/delivery.h"
#include "player/events/member_scripts.h"
#include "player/upcalls.h"
#include "player/windows/movie_window.h"
#include "player/windows/window_object.h"
#include "player/windows/window_style.h"
#include "script/core/script_context.h"
#include "script/trace/trace.h"
#include "script/upcalls.h"
#include "stage/upcalls.h"

namespace ruvi {
namespace {

constexpr uint32_t kStageStyle = kStyleVisibleAtStart | kStyleCloseBox | kStyleMinimizeBox | kStyleTitleBar;
constexpr uint32_t kAuthoringStageStyle = kStageStyle | kStyleResizable | kStyleDocking | kStyleMaximizeBox;

// Visits the windows that have a movie. The visitor's scripts may make and forget windows.
template <class Visit>
void forEachRunningWindow(ScriptRuntime& runtime, Visit visit) {
  // The copy owns a reference to each window, so a visit may change the registry's list. A window
  // made during the walk waits for the next one.
  for (const Ref<MovieWindow>& window : std::vector(runtime.windows->windows)) {
    // Asked at each turn, as an earlier visit may have closed this window. A visitor starts with
    // an env() that is not null.
    if (window->closing || !window->env()) continue;
    const WindowHold hold(*window);
    visit(*window);
  }
}

// The caller must hold a reference, as the registry's own goes first. Queued events name the
// native window by its address, so they are dropped while it still exists.
void takeApart(MovieWindow& window) {
  std::erase(window.runtime.windows->windows, &window);
  shell_PlayerClose(window.ownPlayer);
  if (window.native) evt_DropQueuedEventsOf(window.runtime, window.native.get());
  window.native.reset();
}

void takeApartClosedWindows(ScriptRuntime& runtime) {
  for (const Ref<MovieWindow>& window : std::vector(runtime.windows->windows)) {
    // A closed window that is still in use stays in the list for a later call.
    if (window->closing && !isInUse(*window)) takeApart(*window);
  }
}

bool isPress(const EventRecord& record) {
  return record.type == EventType::MouseDown || record.type == EventType::TouchBegan;
}

// A press raises a window only if it is not in front and no modal window is showing; an activation
// raises it regardless. A deactivation only clears the flag, and other events change nothing.
void noteStacking(MovieWindow& window, const EventRecord& record) {
  const bool activation = record.type == EventType::WindowActivate;
  if ((isPress(record) && !window.front && !window.runtime.windows->active) || (activation && record.active)) {
    win_BringToFront(window);
    win_UpdateActive(window);
  } else if (activation) {
    window.front = false;
  }
}

void deliver(MovieWindow& window, const EventRecord& record) {
  ScriptRuntime& runtime = window.runtime;
  // Preparing may run scripts that close the window, hence the check that follows.
  if (!evt_IsBusy(runtime)) win_PrepareMovie(window);
  if (window.closing) return;
  noteStacking(window, record);
  switch (record.type) {
    case EventType::KeyDown:
    case EventType::KeyUp:
      // Keys that a front window does not take, and those of a window behind, go to the main
      // player.
      if (window.front && shell_PlayerHandleEvent(window.player(), record)) return;
      shell_PlayerHandleEvent(*runtime.engineData->mainPlayer, record);
      return;
    case EventType::WindowClose:
      hideWindow(window);
      // The window is hidden at once, but its scripts hear of the close only when the runtime is
      // free: until then the event goes back into the queue.
      if (evt_IsBusy(runtime)) {
        evt_QueueInputEvent(*window.env(), record);
        return;
      }
      evt_SendToMovieScripts(*window.env(), ScriptEvent::CloseWindow);
      return;
    case EventType::WindowHidden:
      window.env()->windowActive = window.front = false;
      fld_EndSpriteEdit(*window.env(), true);
      return;
    default: shell_PlayerHandleEvent(window.player(), record);
  }
}

std::optional<ScriptLocation> locateScript(const MovieRecord& movie, const ScriptBlock& script) {
  for (int position = 1; script.slot && position <= movie.castCount(); ++position) {
    // Slot indexes count from 0 and context numbers from 1, so a script with slot index 4 belongs
    // to the cast whose context is 5.
    if (scriptContextAt(movie, position) != script.slot->index + 1) continue;
    const MemberRecord* member =
        mov_GetMember(movie, {static_cast<int16_t>(position), memberOfWord(script.precedence).member});
    return ScriptLocation{path_ToString(movie.path),
                          std::string(member ? member->info.countedText(MemberInfoItem::Name) : "")};
  }
  return std::nullopt;
}

}  // namespace

void win_NewStageWindow(ScriptRuntime& runtime) {
  runtime.windows = std::make_shared<WindowRegistry>();
  MovieWindow& stage = *(runtime.windows->stage = makeRef<MovieWindow>(runtime));
  // The stage counts as read and prepared from the start, so those steps are not owed for it.
  stage.isStage = stage.settingsRead = stage.prepared = stage.front = true;
  stage.style = shell_GetRunMode(*runtime.engine) == RunMode::Author ? kAuthoringStageStyle : kStageStyle;
}

void win_LeaveStageWindowMode(ScriptRuntime& runtime, bool visibleAtStart) {
  MovieWindow* stage = runtime.windows ? runtime.windows->stage.get() : nullptr;
  const bool inWindowMode =
      stage && shell_GetRunMode(*runtime.engine) == RunMode::Author && !(stage->style & kStyleDocking);
  if (!inWindowMode) return;
  const WindowHold hold(*stage);
  // The docking bit comes back here, so a second call stops at the check above. The style is 0x7F
  // when visible at start and 0x7E when not.
  stage->style =
      (kAuthoringStageStyle & ~kStyleVisibleAtStart) | (visibleAtStart ? uint32_t{kStyleVisibleAtStart} : 0u);
  stage->rect = {};
  stage->type = WindowType::Document;
  win_Open(*stage);
}

void win_CloseAll(ScriptRuntime& runtime) {
  for (const Ref<MovieWindow>& window : std::vector(runtime.windows->windows)) forgetWindow(*runtime.link.vm, *window);
  takeApartClosedWindows(runtime);
}

// Unlike win_CloseAll, this takes every window apart even if it is in use. The script values go
// first, while the registry still stands, because a window object that dies with them disposes of
// its window.
void win_DisposeWindows(ScriptRuntime& runtime) {
  WindowRegistry& registry = *runtime.windows;
  registry.stage->closing = true;
  registry.list = registry.stageObject = registry.displayTemplate = kVoid;
  while (!registry.windows.empty()) {
    // Keeps the record alive while takeApart erases it from the list, which is also what ends the
    // loop.
    const Ref<MovieWindow> window = registry.windows.back();
    win_Dispose(*window);
    takeApart(*window);
  }
}

void win_StepAll(ScriptRuntime& runtime) {
  forEachRunningWindow(runtime, [](MovieWindow& window) {
    win_PrepareMovie(window);
    if (window.closing) return;
    if (shell_PlayerTakeStopCode(window.player()) == StopCode::None) {
      shell_PlayerStepInstance(window.player());
    } else {
      shell_PlayerStop(window.player());
    }
  });
  // The walk has let go of its holds by now, so a window closed during this step can go at once.
  takeApartClosedWindows(runtime);
}

bool win_DispatchEvent(ScriptRuntime& runtime, const EventRecord& record) {
  bool served = false;
  forEachRunningWindow(runtime, [&](MovieWindow& window) {
    // The exchange is reached only for a matching window, so the flag records a match and a second
    // one gets nothing.
    if (window.native.get() == record.window && !std::exchange(served, true)) deliver(window, record);
  });
  return served;
}

void win_NoteStageEvent(ScriptRuntime& runtime, const EventRecord& record) {
  noteStacking(*runtime.windows->stage, record);
}

void win_BroadcastMessage(ScriptRuntime& runtime, Symbol message) {
  forEachRunningWindow(runtime,
                       [&](MovieWindow& window) { evt_SendToChannelScripts(*window.env(), nullptr, 0, {message}); });
}

void win_SetDebugModeAll(MovieScriptEnv& caller, bool on) {
  const auto set = [&](MovieWindow& window) {
    if (window.env() && window.env() != &caller) zvq_SetDebugMode(window.env()->vm(), on);
  };
  set(*caller.runtime->windows->stage);
  forEachRunningWindow(*caller.runtime, set);
}

uint32_t win_GetStyleFlagsOf(MovieContext& context) {
  const MovieWindow* window = windowOf(context);
  return window ? window->style : 0;
}

int32_t win_GetTypeOf(MovieContext& context) {
  const MovieWindow* window = windowOf(context);
  return window ? static_cast<int32_t>(window->type) : 0;
}

ScriptLocation win_LocateScriptInMovies(VmContext& vm, const ScriptBlock& script) {
  const MovieScriptEnv* env = envOf(vm);
  if (!env) return {};
  std::optional<ScriptLocation> found = locateScript(*env->movie, script);
  // The script's own movie was searched first and wins; after that the first movie with a match
  // does.
  forEachMovie(*env->runtime->player, [&](const MovieRecord& movie) {
    if (!found) found = locateScript(movie, script);
  });
  return found.value_or(ScriptLocation{});
}

}  // namespace ruvi
