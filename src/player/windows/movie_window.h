// A movie that plays in a window of its own, with its own player. The stage has a record of the same kind.
//
// A window's player, movie and native window are made when something first needs them. Any of its scripts may forget
// it, so a window that is disposed of only stops at once; it is taken apart between two engine steps.
#pragma once

#include "platform/base/flags.h"
#include "platform/window/window.h"
#include "player/records/script_env.h"

namespace ruvi {

enum class WindowType : int32_t { Document = 1, Tool = 2, Dialog = 4 };
enum class WindowBorder : int32_t { None = 0, Line = 1 };

enum WindowStyle : uint32_t {
  kStyleVisibleAtStart = 0x0001,
  kStyleResizable = 0x0002,
  kStyleDocking = 0x0004,
  kStyleCloseBox = 0x0008,
  kStyleMaximizeBox = 0x0010,
  kStyleMinimizeBox = 0x0020,
  kStyleTitleBar = 0x0040,
  kStyleShadow = 0x0100,
  kStyleLiveResize = 0x0200,
  kStyleSideTitleBar = 0x0400,
  kStyleMetal = 0x0800,
  kStyleTrayIcon = 0x1000,
  // What the desktop last reported, kept so that a rebuilt window returns to it.
  kStyleMaximized = 0x4000,
  kStyleMinimized = 0x8000,
};

// What a movie says about its window, besides the style.
enum class WindowSetting : uint8_t {
  Title = 0x01,
  Mask = 0x02,
  Icon = 0x04,
  DragRegionMask = 0x08,
  Border = 0x10,
  Type = 0x20,
  TrayTooltip = 0x40,
};

inline constexpr int kOpaqueWindow = 255;

struct MovieWindow : RefCounted {
  explicit MovieWindow(ScriptRuntime& owner) : runtime(owner) {}

  PlayerInstance& player() { return isStage ? *runtime.engineData->mainPlayer : ownPlayer; }
  // Both are null until the window has run.
  MovieContext* context() { return player().context; }
  MovieScriptEnv* env() { return context() ? context()->movie->scriptEnv : nullptr; }

  ScriptRuntime& runtime;
  bool isStage = false;
  PlayerInstance ownPlayer;
  std::unique_ptr<Window> native;  // the stage's belongs to the shell
  ValueObject* object = nullptr;   // the script object that owns this record

  std::string fileName;
  std::string title;
  std::string trayTooltip;
  GfxRect rect;  // as a script set it
  WindowType type = WindowType::Document;
  WindowBorder border = WindowBorder::None;
  MovieMemberRef icon;
  MovieMemberRef mask;
  MovieMemberRef dragRegionMask;
  uint32_t style = 0;
  int blend = kOpaqueWindow;
  bool modal = false;

  // What scripts set before the movie's own settings are read wins over those.
  bool settingsRead = false;
  uint32_t styleSetByScript = 0;
  Flags<WindowSetting> setByScript;

  int busy = 0;  // calls at work on it
  int32_t zStamp = 0;
  bool front = false;
  bool prepared = false;
  bool failed = false;
  bool closing = false;
};

struct WindowRegistry {
  std::vector<Ref<MovieWindow>> windows;
  Ref<MovieWindow> stage;
  MovieWindow* active = nullptr;  // the modal window that is showing
  int32_t zCounter = 0;

  // The script side; each is void until it is first used.
  ScriptValue list = kVoid;
  ScriptValue stageObject = kVoid;
  ScriptValue displayTemplate = kVoid;
};

// Keeps a window whole for its lifetime.
class WindowHold {
 public:
  explicit WindowHold(MovieWindow& window) : window_(&window), object_(window.object) { ++window.busy; }
  ~WindowHold() { --window_->busy; }
  WindowHold(const WindowHold&) = delete;
  WindowHold& operator=(const WindowHold&) = delete;

 private:
  const Ref<MovieWindow> window_;
  const Ref<ValueObject> object_;
};

Ref<MovieWindow> win_New(ScriptRuntime& runtime, std::string_view name);
// Runs no script, so a destructor may call it.
void win_Dispose(MovieWindow& window);
// Whether a call is at work on the window, or a script of its movie is running.
bool isInUse(MovieWindow& window);

// Makes sure of the player, the movie and the native window. A failure is reported, and the window forgotten.
bool win_Run(MovieWindow& window);
void win_PrepareMovie(MovieWindow& window);
// Does nothing while the window is in use, or when there is no such file; answers false for the latter.
bool win_SetFileName(MovieWindow& window, std::string_view name);
void noteWindowChange(MovieWindow& window);

Window* win_GetNativeWindow(MovieWindow& window);
bool win_IsVisible(MovieWindow& window);
void win_SetVisible(MovieWindow& window, bool visible);
// Hides it without a word to its scripts.
void hideWindow(MovieWindow& window);

// Stacking.
void win_BringToFront(MovieWindow& window);
void win_MoveToFront(MovieWindow& window);
void win_MoveToBack(MovieWindow& window);
void win_UpdateActive(MovieWindow& window);
// The nearest visible window, or null.
MovieWindow* win_FindNeighbour(MovieWindow& window, bool inFront);
MovieWindow& win_GetFrontWindow(WindowRegistry& registry);

// The window in which a context plays, or null.
MovieWindow* windowOf(MovieContext& context);

// A tell block: points the interpreter at the window's movie, and answers what it pointed at. Null after an error.
ScriptEnvLink* win_EnterMovie(MovieWindow& window, VmContext& vm);
void win_LeaveMovie(MovieWindow& window, VmContext& vm, ScriptEnvLink& previous);

}  // namespace ruvi
