/*
 * Drives simulation time and the managers from one clock. Service takes a reading, then repeats a
 * cycle of finding the next due time, stepping the scene, firing timers and delivering deferred
 * notifications until simulation time reaches the run time. AdvanceTo feeds the same path with
 * added time instead of waiting for the clock. Execute runs a registration's task, reports the run
 * to the notification manager and hands a failure on to the system tasks that watch its id.
 */
#include "3d/scene/schedule/scheduler.h"

#include <algorithm>
#include <vector>

#include "3d/scene/schedule/collision_manager.h"
#include "3d/scene/schedule/input_manager.h"
#include "3d/scene/schedule/notification_manager.h"
#include "3d/scene/schedule/time_manager.h"

namespace ruvi {
namespace {

// How deep failures are handed on from one system task to the system tasks watching it.
constexpr int kMaxForwardingDepth = 10;

}  // namespace

CQLXScheduler::CQLXScheduler(QLXMillisecondClock clock)
    : ownClock_(std::move(clock)),
      collisions_(new CQLXCollisionManager(this)),
      input_(new CQLXInputManager(this)),
      notifications_(new CQLXNotificationManager(this)),
      time_(new CQLXTimeManager(this)) {
  clock_.Initialize(now());
}

CQLXScheduler::~CQLXScheduler() {
  pairs_.clear();
  time_->Clear();
  input_->Clear();
  notifications_->Clear();
  collisions_->Clear();
  coreServices_.reset();
  systemTasks_.clear();
  // A manager that someone still holds outlives the scheduler, and answers that it is not set up.
  time_->Detach();
  input_->Detach();
  notifications_->Detach();
  collisions_->Detach();
}

uint32_t CQLXScheduler::now() {
  if (ownClock_) return ownClock_();
  return coreServices_ ? coreServices_->GetMilliseconds() : 0;
}

QLXRESULT CQLXScheduler::AddPair(uint32_t key, uint32_t value) {
  pairs_.push_front({key, value});
  return qlx::kOk;
}

// Counts matches down from n, newest first: after adding 1 and then 2 under the same key, n = 2
// yields 1. An n of 0 matches nothing, and a miss writes 0.
bool CQLXScheduler::FindPair(uint32_t key, int32_t n, uint32_t* value) {
  for (const auto& pair : pairs_) {
    if (pair.key == key && --n == 0) {
      if (value) *value = pair.value;
      return true;
    }
  }
  if (value) *value = 0;
  return false;
}

bool CQLXScheduler::TakePair(uint32_t key, uint32_t* value) {
  if (value) *value = 0;
  const auto at = std::find_if(pairs_.begin(), pairs_.end(), [key](const Pair& pair) { return pair.key == key; });
  if (at == pairs_.end()) return false;
  if (value) *value = at->value;
  pairs_.erase(at);
  return true;
}

QLXRESULT CQLXScheduler::Initialize(QLXCoreServices* coreServices) {
  if (!coreServices) return qlx::kNullPointer;
  coreServices_ = coreServices;
  // Takes a new base reading, so that the jump from the old reading to this clock's does not count
  // as elapsed time. The clock is left stopped.
  clock_.Initialize(now());
  return qlx::kOk;
}

template <class Interface, class Manager>
static QLXRESULT handOut(const Ref<Manager>& manager, Ref<Interface>* out) {
  if (!out) return qlx::kNullPointer;
  *out = Ref<Interface>(manager.get());
  return qlx::kOk;
}

QLXRESULT CQLXScheduler::GetCollisionManager(Ref<QLXCollisionManager>* out) { return handOut(collisions_, out); }
QLXRESULT CQLXScheduler::GetInputManager(Ref<QLXInputManager>* out) { return handOut(input_, out); }
QLXRESULT CQLXScheduler::GetNotificationManager(Ref<QLXNotificationManager>* out) {
  return handOut(notifications_, out);
}
QLXRESULT CQLXScheduler::GetTimeManager(Ref<QLXTimeManager>* out) { return handOut(time_, out); }

template <class T>
static QLXRESULT copyOut(T value, T* out) {
  if (!out) return qlx::kNullPointer;
  *out = value;
  return qlx::kOk;
}

QLXRESULT CQLXScheduler::GetStepCount(uint32_t* out) { return copyOut(clock_.stepCount, out); }
QLXRESULT CQLXScheduler::GetRunning(bool* out) { return copyOut(clock_.running, out); }
QLXRESULT CQLXScheduler::GetSimulationTime(uint32_t* out) { return copyOut(clock_.simulationTime, out); }
QLXRESULT CQLXScheduler::GetSimulationDelta(uint32_t* out) { return copyOut(clock_.simulationDelta, out); }

QLXRESULT CQLXScheduler::GetSystemTime(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  readClock();
  *out = clock_.systemTime;
  return qlx::kOk;
}

uint32_t CQLXScheduler::UnsteppedTime() {
  if (!clock_.running) return 0;
  readClock();
  // From the simulation time, not from the last step's run time: a step that a timer's handler left part way has its
  // own rest to cover too. The difference is taken as signed, since a clock just let run again can read behind.
  const auto ahead = static_cast<int32_t>(clock_.systemTime - clock_.pausedTotal - clock_.simulationTime);
  return ahead > 0 ? static_cast<uint32_t>(ahead) : 0;
}

QLXRESULT CQLXScheduler::Reset() {
  // Stopping first ends a Service that is running this call from a task: its loop sees the stopped
  // clock and returns. Pairs, system tasks and the id counter stay, so old ids are not given out
  // again.
  SetRunning(false, false);
  time_->Clear();
  input_->Clear();
  notifications_->Clear();
  collisions_->Clear();
  clock_.Initialize(now());
  return qlx::kOk;
}

QLXRESULT CQLXScheduler::Restart() {
  // The clock goes to zero first, because the rewind hands each task the clock's current count as
  // its due time. It is also left stopped.
  clock_.Initialize(now());
  return time_->RewindTimers();
}

QLXRESULT CQLXScheduler::Suspend() {
  readClock();
  // An earlier pauseStart is kept if the clock already stands, so the whole stop is taken off when
  // the next Step lets it run again.
  if (clock_.running) {
    clock_.pauseStart = clock_.systemTime;
    clock_.running = false;
  }
  clock_.toggleAtNextStep = true;
  return qlx::kOk;
}

QLXRESULT CQLXScheduler::SetRunning(bool running, bool toggleAtNextStep) {
  clock_.ApplyRunning(running, now());
  clock_.toggleAtNextStep = toggleAtNextStep;
  return qlx::kOk;
}

QLXRESULT CQLXScheduler::Service(bool* timerFired) {
  if (!timerFired) return qlx::kNullPointer;
  *timerFired = false;
  const Ref<CQLXScheduler> keep(this);
  clock_.Step([this] { return now(); });

  if (clock_.running && clock_.previousRunTime != clock_.runTime) {
    QLXRESULT result = qlx::kOk;
    // With simulation time at 100, run time at 133 and a timer due at 110, the cycle runs for 110
    // and then for 133. A failure or a stop leaves the rest uncovered, and the next step that runs
    // starts from there.
    while (clock_.simulationTime < clock_.runTime && !qlxFailed(result)) {
      uint32_t next = clock_.runTime;
      result = time_->NextDueTime(clock_.simulationTime, clock_.runTime, &next);
      if (!qlxFailed(result)) result = collisions_->SystemStep(next);
      if (!qlxFailed(result)) result = time_->FireTimeTimers(timerFired);
      if (!qlxFailed(result)) result = notifications_->DeliverDeferred(clock_.previousRunTime, clock_.simulationTime);
      if (!clock_.running) result = qlx::kInterrupted;
    }
    // The step timers are left for a later step; their due counts have then passed, so they still
    // fire.
    if (qlxFailed(result)) return result;
  }

  // Reached with the clock stopped too, since stepCount goes up on every Step.
  if (const QLXRESULT result = time_->FireStepTimers(timerFired); qlxFailed(result)) return result;
  bool ignored = false;
  input_->EndStep(&ignored);
  // The result is held back so that EndStep runs even after a failed delivery.
  const QLXRESULT result = notifications_->DeliverDeferred(clock_.previousRunTime, clock_.runTime);
  notifications_->EndStep(&ignored);
  return result;
}

QLXRESULT CQLXScheduler::AdvanceTo(uint32_t target, uint32_t step) {
  if (!clock_.running) return qlx::kFailed;
  while (clock_.simulationTime < target) {
    const uint32_t before = clock_.simulationTime;
    // From 0 to a target of 100 by 33 this adds 33, 33, 33 and 1, if the clock itself gives
    // nothing more.
    clock_.AddTime(std::min(target - clock_.simulationTime, step));
    bool fired = false;
    const QLXRESULT result = Service(&fired);
    // A pass that moved nothing (the clock was stopped, or the scene could not be stepped) would repeat for ever.
    if (clock_.simulationTime == before || !clock_.running) {
      if (clock_.simulationTime >= target) break;
      return qlxFailed(result) ? result : qlx::kInterrupted;
    }
  }
  return qlx::kOk;
}

QLXRESULT CQLXScheduler::Unregister(uint32_t id) {
  if (!qlxFailed(time_->UnregisterTimer(id))) return qlx::kOk;
  if (!qlxFailed(input_->UnregisterMouseHandler(id))) return qlx::kOk;
  if (!qlxFailed(input_->UnregisterKeyHandler(id))) return qlx::kOk;
  if (!qlxFailed(notifications_->UnregisterHandler(id))) return qlx::kOk;
  // The last result is dropped: an id that no manager knows also gets kOk.
  collisions_->UnregisterCollisionHandler(id);
  return qlx::kOk;
}

QLXRESULT CQLXScheduler::AddSystemTask(QLXTask* task, uint32_t key, uint32_t* id) {
  const uint32_t newId = NewId();
  // The key is the id whose failures the task hears of. The entry's own id comes from the shared
  // counter, so another system task can watch it in turn.
  systemTasks_.push_front({key, newId, Ref<QLXTask>(task)});
  if (id) *id = newId;
  return qlx::kOk;
}

QLXRESULT CQLXScheduler::RemoveSystemTask(uint32_t id) {
  const auto removed = std::erase_if(systemTasks_, [id](const SystemTask& entry) { return entry.id == id; });
  return removed ? qlx::kOk : qlx::kNoSuchService;
}

QLXRESULT CQLXScheduler::SetRendering(uint32_t flag) {
  rendering_ = flag;
  return qlx::kOk;
}

QLXRESULT CQLXScheduler::GetRendering(bool* out) { return copyOut(rendering_ != 0, out); }

QLXRESULT CQLXScheduler::Execute(TaskRegistration& registration, QLXTaskData* data, QLXUnknown* userObject,
                                 uint64_t userValue) {
  // Stays set until TaskExecuted is done, so a task or handler that unregisters this one only
  // marks it. The references below keep the task and its object through the call.
  registration.executing = true;
  QLXRESULT result = qlx::kNullPointer;
  if (registration.task && data) {
    const Ref<QLXTask> task = registration.task;
    const Ref<QLXUnknown> object(userObject);
    const uint32_t id = registration.id;
    data->id = id;
    result = task->Execute(data, userObject, userValue, this);
    TaskExecuted(id, result);
  }
  registration.executing = false;
  return result;
}

QLXRESULT CQLXScheduler::TaskExecuted(uint32_t id, QLXRESULT result) {
  const QLXRESULT delivered = notifications_->DeliverExecution(id);
  if (qlxFailed(result)) forwardFailure(id, result);
  return delivered;
}

// Each system task that watches the failed id hears of it; one whose own handling fails is in turn reported to the
// system tasks watching it, to a bounded depth, so that tasks watching each other cannot loop.
void CQLXScheduler::forwardFailure(uint32_t id, QLXRESULT failure) {
  // Depths 0 to 9 run tasks and depth 10 returns, so two tasks that watch each other and keep
  // failing stop after ten nested levels.
  if (forwardingDepth_ >= kMaxForwardingDepth) return;
  // A copy, since a task may add or remove system tasks while it runs; one removed meanwhile still
  // hears of this failure.
  std::vector<SystemTask> watching;
  for (const auto& entry : systemTasks_)
    if (entry.key == id) watching.push_back(entry);
  ++forwardingDepth_;
  for (const auto& entry : watching) {
    FailureRecord record;
    record.kind = taskkind::kFailure;
    record.id = entry.id;
    record.failedId = id;
    record.failure = failure;
    const QLXRESULT result = entry.task->Execute(&record, nullptr, 0, this);
    if (qlxFailed(result)) forwardFailure(entry.id, result);
  }
  --forwardingDepth_;
}

}  // namespace ruvi
