/*
 * Keeps timers in two lists, one due by simulation time and one by step count, and runs those that
 * fall due. The scheduler asks NextDueTime how far it may step, then calls FireTimeTimers at each
 * stop and FireStepTimers once at the end. A timer whose period is in the other unit changes lists
 * after it fires. Timers change lists only after the outermost walk, since tasks may register,
 * remove or fire timers as they run.
 */
#include "3d/scene/schedule/time_manager.h"

#include "3d/scene/schedule/scheduler.h"

namespace ruvi {
namespace {

bool countsSteps(uint32_t flags) { return (flags & 0xF) == 1; }

}  // namespace

QLXRESULT CQLXTimeManager::RegisterTimer(uint32_t start, uint32_t flags, uint32_t limit, uint32_t period,
                                         char periodUnit, QLXTask* task, QLXUnknown* userObject, uint64_t userValue,
                                         uint32_t* id) {
  if (!scheduler_) return qlx::kNotInitialised;
  using namespace timerflags;
  if (flags != kAbsoluteSteps && flags != kAbsoluteMilliseconds && flags != kRelativeSteps &&
      flags != kRelativeMilliseconds)
    return qlx::kBadTimerFlags;
  if (periodUnit != periodunit::kSteps && periodUnit != periodunit::kMilliseconds) return qlx::kBadTimerKind;
  const SimulationClock& clock = scheduler_->clock();
  // A start equal to the present count is still accepted. These checks come before Acquire, so a
  // refused timer touches no list.
  if (flags == kAbsoluteSteps && start < clock.stepCount) return qlx::kBadTimerFlags;
  if (flags == kAbsoluteMilliseconds && start < clock.simulationTime) return qlx::kBadTimerFlags;
  if (!task) return qlx::kNullPointer;
  // Due again at the same moment after every firing, such a timer would hold simulation time still for ever.
  if (periodUnit == periodunit::kMilliseconds && period == 0 && limit == 0) return qlx::kOutOfRange;

  RegistrationList& list = countsSteps(flags) ? stepList_ : timeList_;
  TaskRegistration* timer = list.Acquire();
  const QLXRESULT result =
      timer->Initialize(registrationkind::kTimer, task, userObject, userValue, scheduler_->NewId());
  if (qlxFailed(result)) return result;
  // A relative start of 5 at step 20 becomes 25; from here on both forms are compared as absolute
  // counts.
  if (flags == kRelativeSteps) start += clock.stepCount;
  if (flags == kRelativeMilliseconds) start += clock.simulationTime;
  timer->start = start;
  timer->flags = flags;
  timer->limit = limit;
  timer->period = period;
  timer->periodUnit = periodUnit;
  // A period of 100 with a limit of 5 gives 400, the distance from first to last firing. Without a
  // limit, limit - 1 would wrap.
  timer->span = limit ? period * (limit - 1) : 0;
  timer->nextDue = start;
  if (const QLXRESULT appended = list.Append(timer); qlxFailed(appended)) {
    list.Retire(timer);
    return appended;
  }
  if (id) *id = timer->id;
  return qlx::kOk;
}

QLXRESULT CQLXTimeManager::UnregisterTimer(uint32_t id) {
  if (!qlxFailed(timeList_.Remove(id))) return qlx::kOk;
  return stepList_.Remove(id);
}

QLXRESULT CQLXTimeManager::FireTimeTimers(bool* fired) {
  if (!scheduler_) return qlx::kNotInitialised;
  const SimulationClock& clock = scheduler_->clock();
  bool anyDue = false;
  timeList_.Walk([&](TaskRegistration& timer) { anyDue |= timer.nextDue <= clock.runTime; });
  if (!anyDue) return qlx::kOk;
  return fire(timeList_, stepList_, false, fired);
}

QLXRESULT CQLXTimeManager::FireStepTimers(bool* fired) {
  if (!scheduler_) return qlx::kNotInitialised;
  return fire(stepList_, timeList_, true, fired);
}

// Fires every timer of the list that is due (at the step count or the simulation time, by the list), then moves
// the timers whose period is counted in the other unit to the other list.
QLXRESULT CQLXTimeManager::fire(RegistrationList& list, RegistrationList& other, bool steps, bool* fired) {
  // Holds the scheduler and its clock, used after each Execute, should a task drop the last
  // reference.
  const Ref<QLXUnknown> keep(scheduler_);
  CQLXScheduler& scheduler = *scheduler_;
  const SimulationClock& clock = scheduler.clock();
  const char otherUnit = steps ? periodunit::kMilliseconds : periodunit::kSteps;
  list.Walk([&](TaskRegistration& timer) {
    const uint32_t now = steps ? clock.stepCount : clock.simulationTime;
    if (timer.nextDue > now) return;
    TimerRecord record;
    record.kind = taskkind::kTimer;
    record.sinceLastFiring = timer.hasFired ? clock.simulationTime - timer.lastFiring : 0;
    record.list = steps ? timerlist::kSteps : timerlist::kMilliseconds;
    record.elapsedTotal = timer.elapsedTotal;
    record.span = timer.span;
    record.due = timer.nextDue;
    // The result is not used: a failing task keeps its timer, and the failure has already gone to
    // the system tasks.
    scheduler.Execute(timer, &record, timer.userObject.get(), timer.userValue);
    if (fired) *fired = true;
    timer.hasFired = true;
    timer.elapsedTotal += timer.period;
    timer.lastFiring = clock.simulationTime;
    // Counted from the due time, not from now, so lateness does not add up: due at 100 with a
    // period of 10 and fired at 104, it is next due at 110.
    timer.nextDue += timer.period;
    if (timer.limit && ++timer.executions >= timer.limit) timer.finished = true;
    if (timer.periodUnit == otherUnit && !timer.finished) timer.move = true;
  });
  if (list.walking()) return qlx::kOk;  // the outer walk moves and sweeps
  // Moved only after the walk, because a walk holding one of them as its next would follow it into
  // the other list.
  std::vector<TaskRegistration*> moving;
  list.Walk([&](TaskRegistration& timer) {
    if (timer.move) moving.push_back(&timer);
  });
  for (TaskRegistration* timer : moving) {
    timer->move = false;
    // Replaces the sum made in the other unit: a period of 3 steps set at step 20 is due at 23.
    timer->nextDue = (steps ? clock.simulationTime : clock.stepCount) + timer->period;
    list.MoveTo(timer, other);
  }
  list.Sweep();
  return qlx::kOk;
}

QLXRESULT CQLXTimeManager::RewindTimers() {
  if (!scheduler_) return qlx::kNotInitialised;
  const Ref<QLXUnknown> keep(scheduler_);
  CQLXScheduler& scheduler = *scheduler_;
  const SimulationClock& clock = scheduler.clock();
  for (const bool steps : {false, true}) {
    RegistrationList& list = steps ? stepList_ : timeList_;
    list.Walk([&](TaskRegistration& timer) {
      timer.lastFiring = 0;
      timer.nextDue = timer.start;
      timer.executions = 0;
      timer.elapsedTotal = 0;
      timer.hasFired = false;
      TimerRecord record;
      record.kind = taskkind::kTimer;
      record.list = steps ? timerlist::kSteps : timerlist::kMilliseconds;
      record.span = timer.span;
      record.due = steps ? clock.stepCount : clock.simulationTime;
      // This run is not counted in executions, so it uses up none of the limit.
      scheduler.Execute(timer, &record, timer.userObject.get(), timer.userValue);
    });
    list.Sweep();
  }
  return qlx::kOk;
}

QLXRESULT CQLXTimeManager::NextDueTime(uint32_t from, uint32_t to, uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  uint32_t candidate = to;
  timeList_.Walk([&](TaskRegistration& timer) {
    const uint32_t due = timer.nextDue;
    // Both ends count: from 100 to 133, timers due at 90, 110 and 120 give 110. The one at 90
    // cannot pull time back; it fires at the next stop as overdue.
    if (from <= due && due <= to && due <= candidate) candidate = due;
  });
  *out = candidate;
  return qlx::kOk;
}

void CQLXTimeManager::Clear() {
  // From inside a timer's task this only marks the timers of the list being walked, and the sweep
  // that follows the walk takes them out.
  timeList_.Clear();
  stepList_.Clear();
}

}  // namespace ruvi
