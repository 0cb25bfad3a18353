// Script handlers for a world's events: timers, the mouse, collisions, notifications by name, and events that
// scripts send.
#include <algorithm>

#include "3d/script/world/world_object.h"

#include "3d/scene/models/model.h"
#include "3d/scene/nodes/node.h"
#include "3d/scene/schedule/collision_manager.h"
#include "3d/scene/schedule/input_manager.h"
#include "3d/scene/schedule/notification_manager.h"
#include "3d/scene/schedule/scheduler.h"
#include "3d/scene/schedule/task.h"
#include "3d/scene/schedule/time_manager.h"
#include "3d/script/modifiers/collision_wrappers.h"
#include "3d/script/support/results.h"
#include "3d/script/values/task_value.h"
#include "interfaces/host/movie.h"
#include "interfaces/host/player.h"
#include "interfaces/host/utilities.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

// Mouse bits of the input manager by event, from mouseDown on.
constexpr uint32_t kMouseBits[] = {mouse::kLeftDown, mouse::kLeftUp, mouse::kRightDown, mouse::kRightUp};

// The engine task of a registration: it calls the script's handler on the script's object, in the movie that
// registered it, which reports an error in the handler as one in any of its own events.
class CZun3dScriptCallback final : public QLXTask {
 public:
  // The callback binds to the movie that is active at registration, not at firing. If no player
  // answers or it names no movie, movie_ stays null: the registration still goes through, and
  // Execute then does nothing.
  CZun3dScriptCallback(CZun3dWorld& world, const ScriptValue& target, Symbol handler)
      : world_(&world), target_(target), handler_(handler) {
    if (const auto player = query<IZunVtPlayer>(world.callback()); player && failed(player->GetActiveMovie(movie_))) {
      movie_ = nullptr;
    }
  }

  // The handler hears the target first, then what the record tells, as each kind of event has it.
  QLXRESULT Execute(QLXTaskData* data, QLXUnknown*, uint64_t, QLXScheduler*) override {
    // A task that was told to forget, or that never had a movie, reports success without calling
    // anything, so the engine sees no failure from it.
    if (!world_ || !data || !movie_) return qlx::kOk;
    std::vector<ScriptValue> args = {target_};
    // False means a mouse or key record with no event name for it; the handler is then not called
    // at all.
    if (!eventArguments(*data, args)) return qlx::kFailed;
    const auto utilities = query<IZunVtUtils>(world_->callback());
    if (!utilities) return qlx::kOk;
    // The world may end, and the movie close, inside the handler.
    const Ref<IZunVtMovie> movie = movie_;
    // Both flags must be up before the call and down after it. From CallHandler's return on, only
    // the locals are used, because unregisterAllEvents may have run forget() on this task inside
    // the handler.
    utilities->SetEventSetupFlag(*movie, true);
    utilities->SetHandlerCallFlag(*movie, true);
    ScriptValue result;
    movie->CallHandler(handler_, args, &result);
    utilities->SetEventSetupFlag(*movie, false);
    utilities->SetHandlerCallFlag(*movie, false);
    return qlx::kOk;
  }

  // The world ends before the engine lets go of its tasks.
  void forget() {
    // world_ is a plain pointer, so it has to be cleared while the world still stands. The engine
    // may hold the task longer, and Execute tests this pointer first.
    world_ = nullptr;
    target_ = ScriptValue();
    movie_ = nullptr;
  }

 private:
  // Appends to args behind the target already there. The casts are unchecked, so data.kind must
  // tell the record's real type.
  bool eventArguments(QLXTaskData& data, std::vector<ScriptValue>& args) {
    switch (data.kind) {
      case taskkind::kTimer: {
        const auto& timer = static_cast<const TimerRecord&>(data);
        // A timer's handler hears six values: the target, a constant 0, then the four times in
        // this order.
        args.insert(args.end(), {0, int64_t{timer.sinceLastFiring}, int64_t{timer.elapsedTotal}, int64_t{timer.span},
                                 int64_t{timer.due}});
        return true;
      }
      case taskkind::kMouse: {
        const auto& event = static_cast<const MouseEventRecord&>(data);
        // The tests run in order and the first match wins, so a record with both kLeftDown and
        // kRightUp set is a #mouseDown. The second press of a double click counts as a press like
        // any other.
        const char* name = event.events & (mouse::kLeftDown | mouse::kLeftDouble)     ? "#mouseDown"
                           : event.events & mouse::kLeftUp                            ? "#mouseUp"
                           : event.events & (mouse::kRightDown | mouse::kRightDouble) ? "#rightMouseDown"
                           : event.events & mouse::kRightUp                           ? "#rightMouseUp"
                                                                                      : nullptr;
        if (!name) return false;
        args.insert(args.end(), {ScriptValue(name), int64_t{event.x}, int64_t{event.y}});
        return true;
      }
      case taskkind::kKey: {
        const auto& event = static_cast<const KeyEventRecord&>(data);
        // The whole value is compared here, not single bits, so a key record with both flags set
        // has no name and is refused.
        const char* name = event.events == key::kDown ? "#keyDown" : event.events == key::kUp ? "#keyUp" : nullptr;
        if (!name) return false;
        args.insert(args.end(), {ScriptValue(name), int64_t{event.values[0]}, int64_t{event.values[1]}});
        return true;
      }
      case taskkind::kCollision: {
        // A record without a pair leaves this void, so a collision handler hears two arguments
        // either way.
        ScriptValue collision = ScriptValue::makeVoid();
        if (QLXModelPair* pair = static_cast<const CollisionRecord&>(data).collision) {
          CollisionDataValue(*world_, *pair, collision);
        }
        args.push_back(collision);
        return true;
      }
      case taskkind::kNotification:
      case taskkind::kNamedNotification: {
        const auto& notice = static_cast<const NotificationRecord&>(data);
        const bool started = notice.type == notificationtype::kAnimationStarted;
        if (!started && notice.type != notificationtype::kAnimationEnded) {
          // A type made for a script's own name goes back to that name, so the handler hears the
          // symbol it was registered under.
          args.push_back(world_->notificationSymbol(notice.type));
          return true;
        }
        // A motion's notice names the motion and tells its time; one that a script sent tells neither.
        std::string name;
        int64_t milliseconds = 0;
        if (notice.kind == taskkind::kNamedNotification) {
          const auto& named = static_cast<const NamedNotificationRecord&>(notice);
          if (named.name) name = std::string(txt_Truncate(named.name->text(), kLongestMotionName));
          // The size has to be tested before the cast: only a record at least as large as
          // MotionNoticeRecord has a time to read. Seconds become whole milliseconds, so 1.5 gives
          // 1500, and any fraction of a millisecond is cut off.
          if (notice.size >= sizeof(MotionNoticeRecord)) {
            milliseconds = static_cast<int64_t>(static_cast<const MotionNoticeRecord&>(notice).time * 1000.0f);
          }
        }
        args.insert(args.end(), {ConstantSymbol(started ? constant3d::kAnimationStarted : constant3d::kAnimationEnded),
                                 ScriptValue(name), milliseconds});
        return true;
      }
      // Any other kind of record calls the handler with the target alone.
      default: return true;
    }
  }

  // The bytes of a motion's name that its handlers hear, ending at a whole character.
  static constexpr size_t kLongestMotionName = 127;

  // Not owned; null once forget() has run.
  CZun3dWorld* world_;
  ScriptValue target_;
  Symbol handler_;
  Ref<IZunVtMovie> movie_;
};

}  // namespace

// A timer counted in milliseconds that comes again at once and for ever would hold the world's step without end.
std::string CZun3dWorld::EventTiming::refusal(Symbol event) const {
  // An empty string means no objection. Period 0 with 5 repetitions passes, as does period 20 with
  // 0 repetitions; only 0 with 0 gets the text. This gives the words alone: registerForEvent asks
  // for them after a registration has failed.
  if (LookupEvent(event) != Event3d::TimeMS || period != 0 || repetitions != 0) return {};
  return "A #timeMS handler of period 0 must be given a number of repetitions: without one it would fire without end";
}

// Makes or takes a task, hands it to the engine manager that raises this kind of event, and notes
// the id that comes back. `model` may be null; it is the model watched by CollideWith, a filter
// for mouse events and the source for motion events, and the other kinds ignore it.
ZunResult CZun3dWorld::registerEvent(Symbol event, Symbol handler, const ScriptValue& target, const EventTiming& timing,
                                     QLXNode* model) {
  if (!scheduler_) return kErr3dGone;
  const Event3d kind = LookupEvent(event);
  // A task value has the world run its own engine task; any other target hears the event through its handler.
  Ref<QLXTask> task;
  // False means an ordinary target, which gets a callback of its own. True with no task is a task
  // value that has nothing to run, hence the refusal. For a task value `handler` is not used.
  if (!CZun3dTask::IsTaskValue(*callback_, target, task)) {
    task = makeRef<CZun3dScriptCallback>(*this, target, handler);
  } else if (!task) {
    return kErrBadParam;
  }
  uint32_t id = 0;
  QLXRESULT result = qlx::kOk;
  switch (kind) {
    case Event3d::CollideAny:
    case Event3d::CollideWith: {
      Ref<QLXCollisionManager> collisions;
      result = scheduler_->GetCollisionManager(&collisions);
      const Ref<QLXModel> watched = kind == Event3d::CollideWith ? qlxQuery<QLXModel>(model) : nullptr;
      // This has to be refused here: a null `watched` is what CollideAny passes, so without the
      // test a CollideWith would register for every collision.
      if (kind == Event3d::CollideWith && !watched) return kErrBadParam;
      if (!qlxFailed(result)) result = collisions->RegisterCollisionHandler(0, task.get(), watched.get(), 0, &id);
      break;
    }
    case Event3d::TimeFrame:
    case Event3d::TimeMS: {
      Ref<QLXTimeManager> timers;
      result = scheduler_->GetTimeManager(&timers);
      // One flag picks the unit of both the begin and the period, so the two are always counted
      // alike, in steps or in milliseconds.
      const bool frames = kind == Event3d::TimeFrame;
      if (!qlxFailed(result)) {
        result = timers->RegisterTimer(
            timing.begin, frames ? timerflags::kRelativeSteps : timerflags::kRelativeMilliseconds, timing.repetitions,
            timing.period, frames ? periodunit::kSteps : periodunit::kMilliseconds, task.get(), nullptr, 0, &id);
      }
      break;
    }
    case Event3d::MouseDown:
    case Event3d::MouseUp:
    case Event3d::RightMouseDown:
    case Event3d::RightMouseUp: {
      Ref<QLXInputManager> input;
      result = scheduler_->GetInputManager(&input);
      // The index is the distance from MouseDown, so these four events must stay consecutive in
      // Event3d and in the order of kMouseBits. RightMouseDown, for instance, must lie 2 after
      // MouseDown to find kRightDown.
      const uint32_t bits = kMouseBits[static_cast<int32_t>(kind) - static_cast<int32_t>(Event3d::MouseDown)];
      if (!qlxFailed(result))
        result = input->RegisterMouseHandler(bits, nullptr, model, 0, task.get(), nullptr, 0, &id);
      break;
    }
    case Event3d::MousePick: return kErrArguments5;
    case Event3d::KeyDown:
    case Event3d::KeyUp: return kErrInternal;
    default: {
      Ref<QLXNotificationManager> notifications;
      uint32_t type = 0;
      result = scheduler_->GetNotificationManager(&notifications);
      // Passing true makes a type for a name not seen before. That is what lets a later sendEvent
      // find the name.
      if (!qlxFailed(result)) result = notificationType(event, true, type);
      // A node's handler of motions hears those of its own model, the source of their notices; a name of the
      // script's own has no source, since sendEvent raises it for the world, and is heard whoever registered it.
      const bool ofNode = kind == Event3d::AnimationStarted || kind == Event3d::AnimationEnded;
      QLXUnknown* source = ofNode ? model : nullptr;
      if (!qlxFailed(result)) {
        result = notifications->RegisterHandler(handlerkind::kNotification, type, 0, task.get(), source, 0, &id);
      }
      break;
    }
  }
  if (qlxFailed(result)) return MapEngineResult(result);
  // Only a registration that succeeded is noted. The id serves to unregister it, and the task is
  // kept so that unregisterAllEvents can reach its forget().
  registrations_.push_back({id, task});
  return kOk;
}

// The map runs from name to type, so the way back is a search through all of it. A type that this
// world did not make gives void.
ScriptValue CZun3dWorld::notificationSymbol(uint32_t type) const {
  for (const auto& [event, bound] : notificationTypes_) {
    if (bound == type) return event;
  }
  return ScriptValue::makeVoid();
}

// The two motion events have fixed types and never enter the map; other names get theirs from the
// engine. Callers must have checked scheduler_ first, as registerEvent and sendEvent do, because
// it is used here without a test.
QLXRESULT CZun3dWorld::notificationType(Symbol event, bool make, uint32_t& type) {
  const Event3d kind = LookupEvent(event);
  if (kind == Event3d::AnimationStarted) return type = notificationtype::kAnimationStarted, qlx::kOk;
  if (kind == Event3d::AnimationEnded) return type = notificationtype::kAnimationEnded, qlx::kOk;
  if (const auto named = notificationTypes_.find(event); named != notificationTypes_.end()) {
    return type = named->second, qlx::kOk;
  }
  if (!make) return qlx::kNotFound;
  Ref<QLXNotificationManager> notifications;
  if (const QLXRESULT result = scheduler_->GetNotificationManager(&notifications); qlxFailed(result)) return result;
  if (const QLXRESULT result = notifications->NewNotificationType(&type); qlxFailed(result)) return result;
  // Stored only once the engine has given a number, so a failure leaves no entry behind and a
  // later registration tries again.
  notificationTypes_[event] = type;
  return qlx::kOk;
}

ZunResult CZun3dWorld::sendEvent(Symbol event) {
  if (!scheduler_) return kErr3dGone;
  const Event3d kind = LookupEvent(event);
  if (kind != Event3d::AnimationStarted && kind != Event3d::AnimationEnded && kind != Event3d::Custom) {
    return MapEngineResult(qlx::kNotSupported);
  }
  uint32_t type = 0;
  // Passing false keeps sending from making a type: a name that was never registered fails here
  // instead of being raised with nobody to hear it.
  if (const QLXRESULT result = notificationType(event, false, type); qlxFailed(result)) return MapEngineResult(result);
  Ref<QLXNotificationManager> notifications;
  if (const QLXRESULT result = scheduler_->GetNotificationManager(&notifications); qlxFailed(result)) {
    return MapEngineResult(result);
  }
  NotificationRecord record;
  record.kind = taskkind::kNotification;
  record.type = type;
  record.size = sizeof record;
  return MapEngineResult(notifications->SubmitNotification(&record));
}

ZunResult CZun3dWorld::setSimulationRunning(bool running) {
  return scheduler_ ? MapEngineResult(scheduler_->SetRunning(running, false)) : kErr3dGone;
}

ZunResult CZun3dWorld::stepScheduler() {
  bool fired = false;
  // Service needs somewhere to write whether anything fired; callers of this method get only the
  // result.
  return scheduler_ ? MapEngineResult(scheduler_->Service(&fired)) : kErr3dGone;
}

ZunResult CZun3dWorld::advanceSimulationTo(int64_t milliseconds) {
  // The engine counts in 32 bits, so the time is held to that range first. -5 becomes 0 and
  // 5,000,000,000 becomes 4,294,967,295, where a bare cast would wrap the latter to 705,032,704.
  const auto target = static_cast<uint32_t>(std::clamp<int64_t>(milliseconds, 0, UINT32_MAX));
  return scheduler_ ? MapEngineResult(scheduler_->AdvanceToTime(target)) : kErr3dGone;
}

ZunResult CZun3dWorld::simulationTime(uint32_t& out) {
  // Set first, so a caller reads 0 when there is no scheduler.
  out = 0;
  return scheduler_ ? MapEngineResult(scheduler_->GetSimulationTime(&out)) : kErr3dGone;
}

ZunResult CZun3dWorld::unregisterAllEvents() {
  std::vector<Registration> all;
  // The list is emptied before the loop, so whatever the engine calls do to registrations_ cannot
  // disturb the iteration.
  all.swap(registrations_);
  for (const Registration& registration : all) {
    if (scheduler_) scheduler_->Unregister(registration.id);
    // Runs even without a scheduler, since callbacks must let go of the world in any case. Tasks
    // that came from task values are not callbacks and are only unregistered.
    if (auto* callback = dynamic_cast<CZun3dScriptCallback*>(registration.task.get())) callback->forget();
  }
  return scheduler_ ? kOk : kErr3dGone;
}

}  // namespace ruvi
