// The script side of a movie, and of the whole engine: what ties playback to the interpreter, and the state of event
// handling. Channels count from 1 here, and 0 is the frame script or no sprite.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "movie/records/movie_context.h"
#include "movie/records/movie_record.h"
#include "platform/base/engine_lock.h"
#include "platform/engine/player_instance.h"
#include "platform/input/event_record.h"
#include "player/editing/edit_state.h"
#include "player/menus/menu_text.h"
#include "script/core/vm_context.h"
#include "stage/stage_context.h"

namespace ruvi {

struct WindowRegistry;

struct QueuedEvent {
  EventRecord record;
  MovieScriptEnv* env;
};

// What restricted movies have stored with setPref since the player started.
struct PreferenceQuota {
  int64_t bytes = 0;
  int64_t files = 0;
  bool lifted = false;  // by the user
};

struct ScriptRuntime {
  PlayerRecord* player = nullptr;
  EngineRecord* engine = nullptr;
  EngineData* engineData = nullptr;
  VmGlobals globals;
  ScriptEnvLink link;  // an interpreter that belongs to no movie

  // The latest input; times are in ticks.
  int64_t lastEventTime = 0;
  int64_t lastKeyTime = 0;
  int64_t lastMouseDownTime = 0;
  int64_t lastMouseTime = 0;
  GfxPoint lastMousePoint;
  std::optional<GfxPoint> lastMouseOrigin;  // the corner of the window whose coordinates that point is in
  // The movie of the window that the pointer was last seen in; null before it was.
  const MovieContext* pointerContext = nullptr;
  uint32_t lastKeyCharacter = 0;  // packed UTF-8
  int16_t lastKeyCode = 0;
  bool compositionPending = false;
  // The movie whose module cursor is shown, which gives it back before another is.
  MovieContext* cursorOwner = nullptr;

  // While a script gives the shell its turn, input waits in the queue.
  int busyCount = 0;
  std::deque<QueuedEvent> queuedEvents;
  uint32_t lastYieldTest = 0;

  std::shared_ptr<WindowRegistry> windows;
  ScriptValue alertHook = kVoid;
  bool emulateMultibuttonMouse = false;
  bool disableImagingTransformation = false;
  bool enableVimboOrmel = false;
  bool inlineImeEnabled = true;
  int32_t digitalVideoTimeScale = 60;
  int32_t cpuHogTicks = 20;
  int32_t fullColorPermit = 0;
  int32_t defaultIdlePeriod = 0;
  int32_t stepCount = 0;

  UserMenuTable menus;
  MovieScriptEnv* menuOwner = nullptr;
  PreferenceQuota preferenceQuota;
  ScriptValue searchPaths = kVoid;

  // Guards against re-entry.
  bool inPrepareMovie = false;
  bool inPrepareFrame = false;
  bool inActorList = false;
  bool inIdle = false;
  bool inMouseUp = false;
  bool inAlert = false;
  bool inAlertHook = false;
};

enum class CheckBoxAccess : int32_t { Toggle = 0, SetOnly = 1, None = 2 };
enum class ButtonStyle : int32_t { List = 0, Dialog = 1 };
enum class EditKind : int32_t { None = 0, Field = 2, Module = 3 };

// Values of MovieScriptEnv::pausedFrame that are no frame.
inline constexpr int32_t kNotPaused = -2;
inline constexpr int32_t kResumedAfterExitFrame = -1;  // that frame has had its exitFrame

// Product versions from which events behave differently.
inline constexpr int32_t kProductWithSpriteFrameEvents = 0x600;
inline constexpr int32_t kProductWithDotSyntax = 0x700;
inline constexpr int32_t kProductWithHandlerMasks = 0x800;

inline constexpr int kFrameScriptSpriteNumber = -5;

struct GoTarget {
  std::optional<std::string> movie;
  std::optional<std::string> label;  // in place of the frame
  int64_t frame = 1;
};

struct MovieScriptEnv {
  VmContext& vm() const { return *link.vm; }
  // The stage whose channels scripts address, and the root that it belongs to.
  StageContext& stage() const { return currentStage ? *currentStage : *movie->stage; }
  StageContext& root() const { return rootStage ? *rootStage : *movie->stage; }

  ScriptRuntime* runtime = nullptr;
  ScriptEnvLink link;
  MovieContext* movieContext = nullptr;
  MovieRecord* movie = nullptr;
  PlayerInstance* player = nullptr;
  StageContext* currentStage = nullptr;  // both null, except while a nested stage has its turn (see StageScope)
  StageContext* rootStage = nullptr;
  int32_t movieVersion = kProductWithDotSyntax;
  PathRef fileRecord;
  int32_t windowOption = 0;
  bool openFlag = false;

  // Delivery.
  int32_t currentChannel = 0;
  bool eventsEnabled = true;
  bool legacyEvents = false;
  bool stopEvent = false;
  bool abort = false;         // an error was reported or the playhead moved: delivery ends
  bool movieChanged = false;  // the movie was switched: the click being handled ends
  uint32_t arrivals = 0;      // movies started and frames gone to, so that a go learns that its frame was left
  uint32_t arrivalsBeforeExitFrame = 0;  // as the frame's exitFrame began
  bool inSystemEvent = false;
  bool inExitFrame = false;
  bool inStopMovie = false;
  bool leavingMovie = false;  // from its stopMovie until its sprites have ended, on the way to another movie
  bool windowActive = true;
  bool exitLock = false;
  // The handlers that modules call, counted: a module's handler may call a module that calls another handler.
  int32_t moduleHandlerCalls = 0;
  // Asked for by one of them, for the stage that heard it: two sprites showing one movie each have their own.
  struct DeferredGo {
    Ref<StageContext> stage;
    GoTarget target;
    bool returns = false;  // it is a play's, which has kept a way back
  };
  std::vector<DeferredGo> deferredGos;
  DeferredGo* deferredGo() {
    for (DeferredGo& go : deferredGos) {
      if (go.stage == &stage()) return &go;
    }
    return nullptr;
  }
  bool reportsModuleCallErrors() const { return moduleHandlerCalls > 0; }

  // Frames. Times are in ticks unless said otherwise.
  int32_t pausedFrame = kNotPaused;
  bool pausedInExitFrame = false;
  int64_t waitUntil = 0;
  int32_t delayFrame = 0;
  bool leavesAfterDelay = false;  // of a movie in a sprite: the frame that a delay holds has had its exitFrame
  bool enterFrameSent = false;
  bool skipNextAdvance = false;
  bool sameFrameGo = false;
  int32_t enterFrameDepth = 0;
  int32_t idlePeriod = 1;
  uint32_t nextIdleTime = 0;  // in milliseconds
  int64_t movieStartTime = 0;
  ScriptValue actorList = kVoid;
  ScriptValue timeoutList = kVoid;
  ScriptValue perFrameHook = kVoid;
  StageContext* recordingStage = nullptr;  // whose score a script is recording

  // The timeout event.
  int64_t lastUserEventTime = 0;
  int64_t timeoutLength = 0;
  bool timeoutKeydown = true;
  bool timeoutMouse = true;
  bool timeoutPlay = false;

  // The pointer.
  int32_t clickChannel = 0;
  StageContext* clickStage = nullptr;  // the nested stage that was pressed
  int32_t clickOn = 0;
  int32_t lastClickOn = 0;
  int32_t rolloverChannel = -1;
  // The sprite under the pointer that heard mouseEnter, on the window's stage or on one that a sprite of it plays.
  StageContext* rollStage = nullptr;
  int32_t rollChannel = 0;
  MovieMemberRef rollMember;  // the member in that channel then
  bool trackingRollover = false;
  GfxPoint clickLoc;
  GfxPoint dragStartPoint;
  GfxPoint dragStartLoc;
  std::optional<GfxPoint> lastDragPoint;
  CheckBoxAccess checkBoxAccess = CheckBoxAccess::Toggle;
  ButtonStyle buttonStyle = ButtonStyle::List;
  bool leftButton = false;  // the last press was no right click
  bool mouseIsDown = false;
  bool dragging = false;
  bool hiliteShown = false;
  bool hasMoveable = false;
  bool doubleClick = false;
  bool mouseUpHandled = false;
  bool beepOn = false;

  // The cursor.
  ChannelCursor cursor;
  bool channelCursors = false;

  // The keyboard focus.
  EditKind editKind = EditKind::None;
  int32_t focusChannel = 0;
  bool focusWithheld = false;  // by setting the keyboardFocusSprite to 0
  StageContext* editStage = nullptr;
  std::function<bool(MovieScriptEnv&, const EventRecord&)> editHandler;
  FieldEditState fieldEdit;
  int32_t selectionStart = -1;
  int32_t selectionEnd = -1;
  bool keyHandled = false;

  // How often a long script looks at the clock.
  int32_t throttleCount = 0;
  int32_t throttleLimit = 0;
};

// The environment that the interpreter is running for; null for one that has no movie.
inline MovieScriptEnv* envOf(VmContext& vm) { return vm.link->env; }

// Makes a stage the one whose channels scripts address, for its lifetime.
class StageScope {
 public:
  StageScope(MovieScriptEnv& env, StageContext& stage)
      : env_(env), current_(env.currentStage), root_(env.rootStage), entered_(&stage) {
    const bool own = &stage == env.movie->stage;
    env.currentStage = own ? nullptr : &stage;
    env.rootStage = own ? nullptr : &stage_GetRootContext(stage);
    lock_NoteEntryChange();
  }
  ~StageScope() {
    env_.currentStage = current_ && current_->isPlayable() ? current_.get() : nullptr;
    env_.rootStage = root_ && root_->isPlayable() ? root_.get() : nullptr;
    lock_NoteEntryChange();
  }
  StageScope(const StageScope&) = delete;
  StageScope& operator=(const StageScope&) = delete;

 private:
  MovieScriptEnv& env_;
  const Ref<StageContext> current_;
  const Ref<StageContext> root_;
  const Ref<StageContext> entered_;
};

}  // namespace ruvi
