#include "player/bridge/input_queue.h"

#include <algorithm>

#include "movie/modules/hosting.h"
#include "movie/records/movie_context.h"
#include "movie/records/player_record.h"
#include "platform/base/clock.h"
#include "platform/base/scoped_value.h"
#include "platform/engine/engine_record.h"
#include "platform/engine/player_instance.h"
#include "platform/input/input_state.h"
#include "platform/system/timer.h"
#include "player/bridge/system_services.h"
#include "player/playback/playback.h"
#include "script/upcalls.h"
#include "stage/upcalls.h"

namespace ruvi {
namespace {

constexpr uint32_t kQuickGap = 50;  // milliseconds between two tests
constexpr uint32_t kSlowGap = 100;
constexpr uint32_t kStalledGap = 500;
constexpr int32_t kHighestThrottle = 31;

// Looks at the clock only once in `throttleLimit` + 1 calls, and adapts that limit to how fast the calls come.
bool isShellsTurn(MovieScriptEnv& env) {
  env.throttleCount = env.throttleCount >= env.throttleLimit ? 0 : env.throttleCount + 1;
  if (env.throttleCount > 0) return false;
  const uint32_t now = time_Milliseconds();
  const uint32_t gap = now - std::exchange(env.runtime->lastYieldTest, now);
  if (gap < kQuickGap && env.throttleLimit < kHighestThrottle) {
    env.throttleLimit = 2 * env.throttleLimit + 1;
    return false;
  }
  if (gap > kSlowGap) env.throttleLimit = gap > kStalledGap ? 0 : env.throttleLimit / 2;
  return true;
}

template <class Test>
bool evt_RemoveQueuedEvents(ScriptRuntime& runtime, Test test) {
  return std::erase_if(runtime.queuedEvents, [&](const QueuedEvent& queued) { return test(queued.record); }) > 0;
}

// The mouse reaches the player as a touch, but its clicks are clicks: they wait for a busy script as the others do,
// and the taps and swipes it makes wait with them, behind the click they come of.
bool isMouseTouch(const EventRecord& record) {
  return record.touch == kMouseTouch && record.type >= EventType::TouchEnded && record.type <= EventType::Pinch;
}

// Each click of the mouse that waits goes with its moves, its lift and its gestures. The lift of a press that has been
// delivered stays, or the mouse would be down for ever.
void dropQueuedMouseClicks(ScriptRuntime& runtime) {
  bool pressDelivered = touch_Find(kMouseTouch) != nullptr;
  std::erase_if(runtime.queuedEvents, [&](const QueuedEvent& queued) {
    if (!isMouseTouch(queued.record)) return false;
    if (queued.record.type == EventType::TouchBegan) pressDelivered = false;
    const bool drop = !pressDelivered;
    if (queued.record.type == EventType::TouchEnded) pressDelivered = false;
    return drop;
  });
}

bool asksToAbort(const QueuedEvent& queued) {
  return evt_IsAbortKey(queued.record) ||
         (queued.record.type == EventType::WindowClose && !queued.env->player->inWindow);
}

}  // namespace

bool evt_IsAbortKey(const EventRecord& record) {
  return record.type == EventType::KeyDown &&
         (record.keyCode == kKeyEscape || (record.keyCode == kKeyPeriod && (record.modifiers & kModifierCommand)));
}

bool evt_YieldToShell(ScriptRuntime& runtime) {
  const auto& idle = runtime.engine->callbacks.idle;
  if (evt_IsBusy(runtime) || !idle) return false;
  const ScopedValue busy(runtime.busyCount, 1);
  return idle();
}

namespace {

bool shellAsksToAbort(MovieScriptEnv& env) {
  ScriptRuntime& runtime = *env.runtime;
  if (!env.dragging)
    evt_RemoveQueuedEvents(runtime, [](const EventRecord& record) { return record.type == EventType::MouseMoved; });
  if (!env.exitLock && std::ranges::any_of(runtime.queuedEvents, asksToAbort)) return true;
  if (!evt_YieldToShell(runtime) || env.exitLock) return false;
  vm_Stop(env, StopCode::Quit);
  return true;
}

bool isStageHalted(const ScriptRuntime& runtime) {
  const PlayerInstance* stage = runtime.engineData ? runtime.engineData->mainPlayer : nullptr;
  return stage && stage->context && plr_IsHalted(*stage->context);
}

}  // namespace

// While the stage's movie is halted, a script keeps giving the shell its turn until the halt ends, for as long as the
// shell's turns are slow enough for the throttle to let every pass through.
bool vm_ShouldAbort(VmContext& vm) {
  MovieScriptEnv* env = envOf(vm);
  if (!env) return false;
  bool abort = false;
  do {
    if (!isShellsTurn(*env)) return abort;
    abort = shellAsksToAbort(*env);
  } while (!abort && isStageHalted(*env->runtime));
  return abort;
}

// Transfers and timers move on, so that downloads complete and sound plays through a long effect or load. Input
// stays where it is: the caller cuts its work short when there is some, and the main loop delivers it afterwards,
// outside whatever the caller was doing.
// A run that has come to its end cuts the work short as the user's input does.
bool plr_PeriodicYield(PlayerRecord& player) {
  const uint32_t now = time_Milliseconds();
  if (now - player.lastYieldTime < kQuickGap) return false;
  player.lastYieldTime = now;
  ZunResult status = kOk;
  reg_IdleNetManager(player, false, status);
  time_RunTimers();
  const auto& runEnded = hostCallbacksOf(player).runEnded;
  return ui_HasPendingInput() || (runEnded && runEnded());
}

bool plr_PressWaits(const MovieContext& context) {
  const ScriptRuntime* runtime =
      context.player && context.player->engineData ? context.player->engineData->runtime : nullptr;
  return runtime && std::ranges::any_of(runtime->queuedEvents, [&](const QueuedEvent& queued) {
           using enum EventType;
           const EventType type = queued.record.type;
           const bool press = type == MouseDown || type == DoubleClick || type == KeyDown ||
                              (type == TouchBegan && isMouseTouch(queued.record));
           return press && queued.env && queued.env->movieContext == &context;
         });
}

bool evt_QueueInputEvent(MovieScriptEnv& env, const EventRecord& record) {
  using enum EventType;
  static constexpr EventType kHeldTypes[] = {MouseUp, MouseDown, DoubleClick, MouseMoved,
                                             KeyDown, KeyUp,     WindowClose, MenuChoice};
  const bool held = std::ranges::find(kHeldTypes, record.type) != std::end(kHeldTypes) || isMouseTouch(record);
  if (!env.runtime || !held) return false;
  auto& queue = env.runtime->queuedEvents;
  // Of the moves of a mouse held down, only the last of those in a row waits, or dragging it about while a script
  // runs for ever would fill the memory.
  if (record.type == TouchMoved && isMouseTouch(record) && !queue.empty()) {
    QueuedEvent& last = queue.back();
    if (last.env == &env && last.record.type == TouchMoved && isMouseTouch(last.record) &&
        last.record.window == record.window) {
      last.record = record;
      return true;
    }
  }
  queue.push_back({record, &env});
  return true;
}

std::optional<QueuedEvent> evt_TakeQueuedEvent(ScriptRuntime& runtime) {
  if (runtime.queuedEvents.empty()) return std::nullopt;
  QueuedEvent oldest = std::move(runtime.queuedEvents.front());
  runtime.queuedEvents.pop_front();
  return oldest;
}

void evt_DropQueuedEventsOf(ScriptRuntime& runtime, const Window* window) {
  evt_RemoveQueuedEvents(runtime, [&](const EventRecord& record) { return record.window == window; });
}

void dropQueuedClicks(ScriptRuntime& runtime) {
  dropQueuedMouseClicks(runtime);
  evt_RemoveQueuedEvents(runtime, [](const EventRecord& record) {
    return record.type <= EventType::DoubleClick || record.type == EventType::MouseMoved;
  });
}

bool evt_FlushInputEvents(MovieScriptEnv& env) {
  const bool waited = ui_FlushInput();
  const size_t queued = env.runtime->queuedEvents.size();
  dropQueuedMouseClicks(*env.runtime);
  evt_RemoveQueuedEvents(*env.runtime, [](const EventRecord& record) { return record.type <= EventType::KeyUp; });
  return env.runtime->queuedEvents.size() < queued || waited;
}

}  // namespace ruvi
