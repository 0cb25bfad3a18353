/*
 * Opens movies in windows of their own and keeps the stage and these windows in one stacking
 * order. win_Run is the gate: showing, raising or entering a window goes through it, and it opens
 * the movie on first need. win_PrepareMovie then starts that movie once. The registry that the
 * windows share holds their stamps' counter and the modal window that is active, which
 * win_UpdateActive has to be told of whenever a window shows, hides or closes.
 */
#include "player/windows/movie_window.h"

#include "movie/file/movie_file.h"
#include "movie/records/movie_versions.h"
#include "player/bridge/alerts.h"
#include "player/core/player_core.h"
#include "player/events/delivery.h"
#include "player/playback/playback.h"
#include "player/properties/movie_properties.h"
#include "player/upcalls.h"
#include "player/windows/window_object.h"
#include "player/windows/window_style.h"
#include "script/core/script_error.h"
#include "script/upcalls.h"
#include "script/values/class_support.h"
#include "stage/view/presentation.h"

namespace ruvi {
namespace {

constexpr int kFirstVersionWithWindowTexts = 1853;

MovieScriptEnv& stageEnvOf(MovieWindow& window) { return *window.runtime.windows->stage->env(); }

// The search is made for the stage's movie, whichever movie the window itself shows.
std::optional<PathRef> locateMovie(MovieWindow& window, std::string_view name) {
  PathRef path = path_FromText(name);
  if (!mov_LocateFile(*stageEnvOf(window).movie, nullptr, path, FileKind::Movie, {})) return std::nullopt;
  return path;
}

void readWindowSettings(MovieWindow& window, MovieRecord& movie) {
  using enum WindowSetting;
  // What a script has set on the window outlasts the movie's own setting, also when another movie
  // is opened in it.
  const auto take = [&](WindowSetting setting, auto& field, auto value) {
    if (!window.setByScript.has(setting)) field = value;
  };
  const MovieConfig& config = movie.config;
  // Merged bit by bit: with options 0110, script mask 0100 and style 0001, the result is 0010. The
  // script's cleared bit stays cleared, and the rest come from the movie.
  window.style = (config.windowOptions & ~window.styleSetByScript) | (window.style & window.styleSetByScript);
  take(Type, window.type, static_cast<WindowType>(config.windowType));
  take(Border, window.border, static_cast<WindowBorder>(config.windowBorder));
  take(Icon, window.icon, MovieMemberRef::fromPacked(config.windowIcon));
  take(Mask, window.mask, MovieMemberRef::fromPacked(config.windowMask));
  take(DragRegionMask, window.dragRegionMask, MovieMemberRef::fromPacked(config.windowDragRegionMask));
  if (mov_GetFileVersion(config) >= kFirstVersionWithWindowTexts) {
    // A movie without a title of its own leaves the window its name.
    if (const auto title = plr_GetMovieProp(movie, MoviePropCode::WindowTitle); !title.text().empty()) {
      take(Title, window.title, title.text());
    }
    if (const auto tooltip = plr_GetMovieProp(movie, MoviePropCode::TrayTooltip); !tooltip.text().empty()) {
      take(TrayTooltip, window.trayTooltip, tooltip.text());
    }
  }
  window.settingsRead = true;
  // Worked out last, since the type may be the script's and not the movie's.
  window.modal = window.type == WindowType::Dialog;
}

// A false answer leaves the window for fail to deal with, which takes the reason from the
// runtime's player.
bool openMovie(MovieWindow& window) {
  const auto path = locateMovie(window, window.fileName);
  if (!path) {
    err_SetPlayerError(*window.runtime.player, PlayerError::FileNotFound, window.fileName);
    return false;
  }
  window.fileName = path_ToString(*path);
  window.ownPlayer = {.inWindow = true};
  if (!shell_PlayerOpen(window.ownPlayer, *window.runtime.engineData, nullptr)) return false;
  // Relative paths go on starting from the stage's movie.
  const PathRef folder = path_GetDefaultFolder();
  const bool opened = shell_PlayerOpenMovie(window.ownPlayer, *path);
  // Put back before the result is looked at, so that a failed opening restores the folder too.
  path_SetDefaultFolder(folder);
  if (opened) readWindowSettings(window, *window.context()->movie);
  return opened;
}

void attachNativeWindow(MovieWindow& window) {
  const GfxRect own = window.context()->movie->config.stageRect;
  // Chosen before the native window is made below: one that exists already keeps its frame when
  // its movie is replaced. Otherwise the window's rect counts, and the movie's stage size when
  // that is empty.
  const GfxRect rect = window.native ? window.native->frame() : window.rect.empty() ? own : window.rect;
  if (!window.native) window.native = std::make_unique<Window>();
  shell_PlayerAttachWindow(window.ownPlayer, window.native.get());
  placeWindow(window, rect);
  win_Open(window);
}

// Ends a failed opening. The flag makes every later win_Run answer false at once, and a cancelled
// opening shows no message. The answer is always false, for win_Run to pass on.
bool fail(MovieWindow& window) {
  const ErrorRecord error = plr_TakeLastError(*window.runtime.player);
  window.failed = true;
  if (error.code != PlayerError::Cancelled) {
    showFailure(stageEnvOf(window), error.text.empty()
                                        ? res_GetString(kRunErrorTexts + static_cast<int>(ScriptError::WindowNotOpened))
                                        : error.text);
  }
  forgetWindow(stageEnvOf(window).vm(), window);
  return false;
}

void post(MovieWindow& window, MovieChange change) {
  if (window.context()) mov_NotifyMovieChange(window.context()->movie->stage, change);
}

void win_PostActivation(MovieWindow& window, bool on) {
  post(window, on ? MovieChange::WindowShown : MovieChange::WindowHidden);
  if (window.isStage) post(window, on ? MovieChange::Activated : MovieChange::Deactivated);
}

void send(MovieWindow& window, ScriptEvent event) {
  if (MovieScriptEnv* env = window.env()) evt_SendToMovieScripts(*env, event);
}

// Needs a window that win_Run has accepted, as the native window and the environment are used
// unchecked.
void showWindow(MovieWindow& window) {
  const bool wasHidden = !win_IsVisible(window);
  win_GetNativeWindow(window)->setVisible(true);
  window.env()->windowActive = true;
  if (hasCurrentExecutionStyle(window.env()->vm())) win_PrepareMovie(window);
  // Preparing runs the movie's scripts, which may have closed this window.
  if (window.closing) return;
  shell_PlayerRefresh(window.player());
  if (!wasHidden) return;
  win_PostActivation(window, true);
  send(window, ScriptEvent::OpenWindow);
}

// The stage, and the windows that show.
std::vector<MovieWindow*> stackedWindows(WindowRegistry& registry) {
  // The stage is listed even when hidden, so the list is never empty. It also comes first among
  // equal stamps, as the sort is stable, and so lies behind them.
  std::vector<MovieWindow*> stacked = {registry.stage.get()};
  for (const Ref<MovieWindow>& window : registry.windows) {
    if (win_IsVisible(*window)) stacked.push_back(window.get());
  }
  std::ranges::stable_sort(stacked, {}, &MovieWindow::zStamp);
  return stacked;
}

}  // namespace

// Only registers the window; the name serves as title, file name and tooltip until the movie or a
// script gives others.
Ref<MovieWindow> win_New(ScriptRuntime& runtime, std::string_view name) {
  const auto window = makeRef<MovieWindow>(runtime);
  window->title = window->fileName = window->trayTooltip = name;
  runtime.windows->windows.push_back(window);
  return window;
}

void win_Dispose(MovieWindow& window) {
  if (std::exchange(window.closing, true)) return;
  if (window.native) window.native->setVisible(false);
  // The window is hidden before win_UpdateActive runs, or a modal one would be made active again.
  window.front = false;
  win_UpdateActive(window);
}

bool isInUse(MovieWindow& window) { return window.busy > 0 || (window.env() && window.env()->vm().activeRuns > 0); }

bool win_Run(MovieWindow& window) {
  if (window.closing || window.failed) return false;
  if (window.isStage || window.context()) return window.env() != nullptr;
  const WindowHold hold(window);
  if (!openMovie(window)) return fail(window);
  attachNativeWindow(window);
  // A window disposed of while it was opening does not count as running.
  return !window.closing;
}

void win_PrepareMovie(MovieWindow& window) {
  // The flag is set before the movie starts, so that a call made from its own handlers does not
  // start it again.
  if (window.closing || !window.context() || std::exchange(window.prepared, true)) return;
  const WindowHold hold(window);
  shell_PlayerPlay(window.player());
  shell_PlayerPrepareMovie(window.player(), 1);
  shell_PlayerRefresh(window.player());
}

// False means only that the file was not found. A window that is in use, closing or the stage
// ignores the name and still answers true.
bool win_SetFileName(MovieWindow& window, std::string_view name) {
  if (window.isStage || window.closing || isInUse(window)) return true;
  const auto path = locateMovie(window, name);
  if (!path) return false;
  if (window.context() && path_Equal(*path, window.context()->movie->path)) return true;
  const WindowHold hold(window);
  shell_PlayerClose(window.ownPlayer);
  // Lets win_PrepareMovie run once more, for the new movie.
  window.prepared = false;
  window.fileName = path_ToString(*path);
  if (win_Run(window)) noteWindowChange(window);
  return true;
}

void noteWindowChange(MovieWindow& window) { post(window, MovieChange::Property); }

Window* win_GetNativeWindow(MovieWindow& window) {
  return window.isStage ? window.player().window : window.native.get();
}

bool win_IsVisible(MovieWindow& window) {
  const Window* native = win_GetNativeWindow(window);
  return native && native->visible();
}

void hideWindow(MovieWindow& window) {
  win_PostActivation(window, false);
  win_GetNativeWindow(window)->setVisible(false);
  window.front = false;
  window.env()->windowActive = false;
  win_UpdateActive(window);
}

void win_SetVisible(MovieWindow& window, bool visible) {
  const WindowHold hold(window);
  const bool wasShown = win_IsVisible(window);
  // Hiding passes here too, so a window that was never opened has its movie opened first.
  if (!win_Run(window)) return;
  if (visible) {
    showWindow(window);
    // A window shown while a modal one is active does not come in front of it.
    if (win_IsVisible(window) && !window.runtime.windows->active) win_BringToFront(window);
  } else {
    hideWindow(window);
    if (wasShown) send(window, ScriptEvent::DeactivateWindow);
    if (wasShown) send(window, ScriptEvent::CloseWindow);
  }
  win_UpdateActive(window);
  noteWindowChange(window);
}

// Leaves one window marked as front. The counter is never below a stamp in use, so the raised
// stamp is the highest.
void win_BringToFront(MovieWindow& window) {
  WindowRegistry& registry = *window.runtime.windows;
  registry.stage->front = false;
  for (const Ref<MovieWindow>& other : registry.windows) other->front = false;
  window.front = true;
  window.zStamp = ++registry.zCounter;
}

void win_MoveToFront(MovieWindow& window) {
  const WindowHold hold(window);
  if (!win_Run(window)) return;
  showWindow(window);
  if (win_IsVisible(window)) win_BringToFront(window);
  win_UpdateActive(window);
}

void win_MoveToBack(MovieWindow& window) {
  // Behind the stage too, which may never have been stamped.
  WindowRegistry& registry = *window.runtime.windows;
  // Counter and stamps rise together, which leaves 0 free for this window. With the counter at 5,
  // the stage at 0 and windows at 3 and 5, moving the last back gives 6, 1, 4 and 0.
  ++registry.zCounter;
  ++registry.stage->zStamp;
  for (const Ref<MovieWindow>& other : registry.windows) ++other->zStamp;
  window.zStamp = 0;
  window.front = false;
}

// A visible modal window takes the active place and is raised on each call; any other gives the
// place up only if it held it.
void win_UpdateActive(MovieWindow& window) {
  MovieWindow*& active = window.runtime.windows->active;
  if (window.modal && win_IsVisible(window)) {
    active = &window;
    win_BringToFront(window);
  } else if (active == &window) {
    active = nullptr;
  }
}

MovieWindow* win_FindNeighbour(MovieWindow& window, bool inFront) {
  MovieWindow* nearest = nullptr;
  for (MovieWindow* other : stackedWindows(*window.runtime.windows)) {
    // The list runs from back to front, so the first higher stamp is the neighbour in front and
    // the last lower one the neighbour behind. For stamps 0, 2, 5 and 8, the window at 2 gets 5
    // and 0. Null when there is none.
    if (inFront ? other->zStamp > window.zStamp && !nearest : other->zStamp < window.zStamp) nearest = other;
  }
  return nearest;
}

MovieWindow& win_GetFrontWindow(WindowRegistry& registry) { return *stackedWindows(registry).back(); }

// A window is known by the address of its own player; a context that matches none belongs to the
// stage.
MovieWindow* windowOf(MovieContext& context) {
  const ScriptRuntime* runtime = context.player->engineData->runtime;
  if (!runtime || !runtime->windows) return nullptr;
  for (const Ref<MovieWindow>& window : runtime->windows->windows) {
    if (&window->ownPlayer == context.instance) return window.get();
  }
  return runtime->windows->stage.get();
}

// The link returned must be handed to win_LeaveMovie. After null there is nothing to leave, as
// nothing was changed.
ScriptEnvLink* win_EnterMovie(MovieWindow& window, VmContext& vm) {
  if (!win_Run(window)) {
    zvq_RaiseError(vm, ScriptError::WindowNotOpened);
    return nullptr;
  }
  // Raised before the movie is prepared, so that its handlers cannot replace the file through
  // win_SetFileName.
  ++window.busy;
  win_PrepareMovie(window);
  ScriptEnvLink* previous = std::exchange(vm.link, &window.env()->link);
  vm.channelCount = plr_ChannelCount(vm);
  return previous;
}

void win_LeaveMovie(MovieWindow& window, VmContext& vm, ScriptEnvLink& previous) {
  vm.link = &previous;
  // Counted again after the link is back, since the count was taken anew on entering.
  vm.channelCount = plr_ChannelCount(vm);
  --window.busy;
}

}  // namespace ruvi
