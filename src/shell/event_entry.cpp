// Routes a platform event to the part of a player that takes it.
#include "platform/base/scoped_value.h"
#include "platform/input/input_state.h"
#include "platform/window/window.h"
#include "player/bridge/input_queue.h"
#include "player/bridge/system_services.h"
#include "player/core/player_core.h"
#include "player/events/delivery.h"
#include "player/events/input_events.h"
#include "player/menus/user_menus.h"
#include "player/playback/playback.h"
#include "player/upcalls.h"
#include "stage/view/window_events.h"

namespace ruvi {
namespace {

bool isQuitKey(const EventRecord& record) {
  const bool commandQ = (record.modifiers & kModifierCommand) && (record.character == 'q' || record.character == 'Q');
  return commandQ || evt_IsAbortKey(record);
}

// Answers whether the player stops. With exitLock the movie is only asked.
bool requestClose(MovieScriptEnv& env) {
  if (env.exitLock) {
    evt_SendSymbolToMovieScripts(env, {sym::closeRequest});
    return false;
  }
  vm_Stop(env, StopCode::Quit);
  return true;
}

bool tellStage(MovieScriptEnv& env, StageEventCode code, GfxPoint values = {}) {
  return stage_HandleWindowEvent(*env.movie, {code, plr_GetStageView(*env.movieContext), values.x, values.y}).consumed;
}

bool isPointerEvent(const EventRecord& record) {
  using enum EventType;
  return (record.type >= MouseUp && record.type <= MouseMoved) ||
         (record.type >= TouchEnded && record.type <= TouchMoved);
}

void notePointer(MovieScriptEnv& env, const EventRecord& record) {
  using enum EventType;
  ScriptRuntime& runtime = *env.runtime;
  runtime.lastEventTime = vm_Ticks();
  evt_NotePointerIn(env);
  if (std::exchange(runtime.lastMousePoint, record.point) != record.point)
    runtime.lastMouseTime = runtime.lastEventTime;
  runtime.lastMouseOrigin = ui_WindowOrigin(record.window);
  const EventType type = record.type;
  if (type == TouchBegan || type == MouseDown || type == DoubleClick) tellStage(env, StageEventCode::PointerPress);
}

bool keyDown(MovieScriptEnv& env, const EventRecord& record) {
  env.runtime->lastEventTime = vm_Ticks();
  if (isQuitKey(record) && requestClose(env)) return true;
  tellStage(env, StageEventCode::KeyPress);
  return menu_HandleKeyOrChoice(env, record) || evt_KeyDownEntry(evt_KeyFocusEnv(env), record);
}

bool shell_DeliverPlayerEvent(MovieScriptEnv& env, const EventRecord& record) {
  using enum EventType;
  if (record.type >= MouseUp && record.type <= MouseMoved) {
    notePointer(env, record);
    evt_MouseEvent(env, record);
    return true;
  }
  if (record.type >= TouchEnded && record.type <= Pinch) {
    if (record.type <= TouchMoved) notePointer(env, record);
    evt_TouchEvent(env, record);
    return true;
  }
  switch (record.type) {
    case KeyDown: return keyDown(env, record);
    case MenuChoice: return menu_HandleKeyOrChoice(env, record);
    case KeyUp: return evt_KeyUpEntry(evt_KeyFocusEnv(env), record);
    case TextInput: return evt_TextInputEntry(evt_KeyFocusEnv(env), record);
    case Activate: evt_SendAppActivation(env, record.active); return true;
    case OpenUrl: evt_SendOpenURL(env); return true;
    case Wheel: return evt_WheelEvent(env, record);
    case WindowActivate: return tellStage(env, StageEventCode::Activate, {record.active, 0});
    case WindowClose: return env.player->inWindow ? tellStage(env, StageEventCode::Close) : requestClose(env);
    default: return tellStage(env, static_cast<StageEventCode>(record.type), record.point);
  }
}

}  // namespace

bool shell_PlayerHandleEvent(PlayerInstance& player, const EventRecord& record) {
  if (record.type == EventType::Accelerometer || record.type == EventType::Gyroscope) {
    (record.type == EventType::Gyroscope ? sys_GetGyroscopeRecord() : sys_GetAccelerometerRecord()) = record.motion;
    return true;
  }
  if (!player.context) return false;
  if (player.state == PlayState::Stopped || player.stopCode != StopCode::None) {
    // The window of a stopped movie takes no part in the pointer's events, but the pointer is no longer in the window
    // it came from, whose sprite under it hears it go.
    if (isPointerEvent(record)) {
      const EntryScope scope(*player.context);
      evt_NotePointerIn(*plr_GetScriptEnv(*player.context));
    }
    return false;
  }
  const Ref<StageContext> stage(player.context->movie->stage);
  const EntryScope scope(*player.context);
  MovieScriptEnv& env = *plr_GetScriptEnv(*player.context);
  // A busy script finishes before the clicks of the mouse and the keys that came meanwhile; the touches of fingers,
  // their gestures and the rest arrive at once, so that a script that waits for a finger sees it in the touch list.
  if (evt_IsBusy(*env.runtime) && evt_QueueInputEvent(env, record)) return true;
  if (WindowOverlay* overlay = player.window ? player.window->overlay() : nullptr;
      overlay && !overlay->playerHearsFirst(record) && overlay->handleEvent(record)) {
    return true;
  }
  const ScopedValue inEvent(player.inUserEvent, true);
  return shell_DeliverPlayerEvent(env, record);
}

}  // namespace ruvi
