// The scheduler on a clock that the test steps: its clock states, step timers, notifications held while drawing,
// the mark-then-sweep of registrations removed while a delivery walks them, and the pair and system-task tables.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "3d/scene/schedule/collision_manager.h"
#include "3d/scene/schedule/input_manager.h"
#include "3d/scene/schedule/notification_manager.h"
#include "3d/scene/schedule/scheduler.h"
#include "3d/scene/schedule/time_manager.h"

namespace ruvi {
namespace {

// Records what it was run with and may act on the scheduler while it runs.
class RecordingTask final : public QLXTask {
 public:
  // A snapshot of one call. `timer` is filled for timer runs alone and `type` for notification and
  // execution runs; otherwise they keep their empty values. `object` is a plain pointer without a
  // reference, meant for comparison.
  struct Run {
    uint32_t kind, id;
    TimerRecord timer;
    uint32_t type;
    QLXUnknown* object;
  };
  // The record is copied before `action` runs, so an action that reads `runs.size()` already
  // counts the current run, and one that alters the scheduler can't change what was recorded.
  // `result` goes back to the scheduler, which lets a test play a failing task.
  QLXRESULT Execute(QLXTaskData* data, QLXUnknown* object, uint64_t, QLXScheduler* scheduler) override {
    Run run{data->kind, data->id, {}, 0, object};
    // `kind` decides which record type lies behind `data`, so it has to be tested before each
    // downcast.
    if (data->kind == taskkind::kTimer) run.timer = *static_cast<TimerRecord*>(data);
    if (data->kind == taskkind::kNotification || data->kind == taskkind::kExecution)
      run.type = static_cast<NotificationRecord*>(data)->type;
    runs.push_back(run);
    if (action) action(scheduler);
    return result;
  }
  std::vector<Run> runs;
  std::function<void(QLXScheduler*)> action;
  QLXRESULT result = qlx::kOk;
};

// Gives each test a scheduler whose clock reads `now`, so time passes only when a test adds to it.
// `now` is declared ahead of `scheduler` and therefore holds 1000 before the scheduler is
// constructed. The scheduler starts out not running; tests that need time to count call
// `SetRunning` first.
struct SteppedScheduler : testing::Test {
  uint32_t now = 1000;
  Ref<CQLXScheduler> scheduler = makeRef<CQLXScheduler>([this] { return now; });
  Ref<QLXTimeManager> timers;
  Ref<QLXNotificationManager> notifications;
  SteppedScheduler() {
    scheduler->GetTimeManager(&timers);
    scheduler->GetNotificationManager(&notifications);
  }
  // Takes one step at the current value of `now`. Time has to be added before the call to be seen
  // by that step.
  void service() {
    bool fired = false;
    scheduler->Service(&fired);
  }
  uint32_t runTime() const { return scheduler->clock().runTime; }
};

// The clock moves on by 100 before the first step, yet simulation time stays at 0 while the step
// count reaches 2. That is why timers counted in steps work in the tests below without starting
// the clock.
TEST_F(SteppedScheduler, AClockNeverStartedCountsStepsButNotTime) {
  now += 100;
  service();
  service();
  uint32_t steps = 0, time = 99;
  scheduler->GetStepCount(&steps);
  scheduler->GetSimulationTime(&time);
  EXPECT_EQ(steps, 2u);
  EXPECT_EQ(time, 0u);
}

// The first 200 ms pass while running and count. The next 500 pass between stop and start, so run
// time is still 200 after the following step, and system time is ahead of it by exactly those 500.
TEST_F(SteppedScheduler, ATimeStoppedIsNotCounted) {
  scheduler->SetRunning(true, false);
  now += 200;
  service();
  EXPECT_EQ(runTime(), 200u);
  scheduler->SetRunning(false, false);
  now += 500;
  scheduler->SetRunning(true, false);
  service();
  EXPECT_EQ(runTime(), 200u);
  uint32_t system = 0;
  scheduler->GetSystemTime(&system);
  EXPECT_EQ(system - runTime(), 500u);
}

// With true as its second argument, `SetRunning` starts the clock and arranges for the next step
// to stop it. After `Suspend` the next step starts it again, and time counts from that step on: of
// the 340 ms that follow, only the last 40 show up in `runTime`.
TEST_F(SteppedScheduler, ToggleAtNextStepStartsOrStopsTheClockThere) {
  scheduler->SetRunning(true, true);
  now += 10;
  service();
  bool running = true;
  scheduler->GetRunning(&running);
  EXPECT_FALSE(running);

  scheduler->Suspend();
  now += 300;  // stopped: not counted
  const uint32_t before = runTime();
  service();
  scheduler->GetRunning(&running);
  EXPECT_TRUE(running);
  now += 40;
  service();
  EXPECT_EQ(runTime() - before, 40u);
}

TEST_F(SteppedScheduler, AStepTimerFiresEveryStepFromTheNext) {
  auto task = makeRef<RecordingTask>();
  uint32_t id = 0;
  // Starts one step from now, repeats every step and has a limit of 0, which means no limit.
  // Registered at step 0, it is due at steps 1, 2 and 3.
  ASSERT_EQ(timers->RegisterTimer(1, timerflags::kRelativeSteps, 0, 1, periodunit::kSteps, task.get(), nullptr, 0, &id),
            qlx::kOk);
  for (int i = 0; i < 3; ++i) service();
  ASSERT_EQ(task->runs.size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(task->runs[i].id, id);
    EXPECT_EQ(task->runs[i].timer.list, timerlist::kSteps);
    EXPECT_EQ(task->runs[i].timer.due, i + 1);
  }
}

// Starts at absolute step 2 with a limit of two firings and a period of 3, so it fires at steps 2
// and 5 and stays silent for the remaining five steps. `span` is the distance from first to last
// firing, (2 - 1) * 3 = 3, which `elapsedTotal` has reached at the second one. A timer that has
// used up its limit is unregistered, so its id is no longer known.
TEST_F(SteppedScheduler, ATimerWithALimitEndsAfterItsFirings) {
  auto task = makeRef<RecordingTask>();
  uint32_t id = 0;
  timers->RegisterTimer(2, timerflags::kAbsoluteSteps, 2, 3, periodunit::kSteps, task.get(), nullptr, 0, &id);
  for (int i = 0; i < 10; ++i) service();
  ASSERT_EQ(task->runs.size(), 2u);
  EXPECT_EQ(task->runs[0].timer.due, 2u);
  EXPECT_EQ(task->runs[1].timer.due, 5u);
  EXPECT_EQ(task->runs[1].timer.elapsedTotal, 3u);
  EXPECT_EQ(task->runs[1].timer.span, 3u);
  EXPECT_EQ(timers->UnregisterTimer(id), qlx::kNoSuchService);
}

// Each case differs from a valid registration in one respect or sits right at a limit. With the
// step count at 2, an absolute start of 1 lies in the past and is refused, while 2, the current
// step, is still accepted. A period of 0 is fine for a timer counted in steps even without a
// limit. The scheduler isn't serviced after the table, so none of the accepted timers fires.
TEST_F(SteppedScheduler, RegisteringATimerChecksItsArguments) {
  auto task = makeRef<RecordingTask>();
  service();
  service();  // step count 2
  struct Case {
    uint32_t start, flags, limit, period;
    char unit;
    QLXTask* task;
    QLXRESULT expected;
  } cases[] = {
      {1, timerflags::kAbsoluteSteps, 0, 1, '!', task.get(), qlx::kBadTimerFlags},  // in the past
      {2, timerflags::kAbsoluteSteps, 0, 1, '!', task.get(), qlx::kOk},
      {0, 0x13, 0, 1, '!', task.get(), qlx::kBadTimerFlags},
      {0, 0x23, 0, 1, '!', task.get(), qlx::kBadTimerFlags},
      {0, timerflags::kRelativeSteps, 0, 1, '#', task.get(), qlx::kBadTimerKind},
      {0, timerflags::kRelativeSteps, 0, 1, '!', nullptr, qlx::kNullPointer},
      // A period of no milliseconds and no limit would hold simulation time still for ever; with a limit it ends.
      {0, timerflags::kRelativeMilliseconds, 0, 0, '"', task.get(), qlx::kOutOfRange},
      {0, timerflags::kRelativeMilliseconds, 3, 0, '"', task.get(), qlx::kOk},
      {0, timerflags::kRelativeSteps, 0, 0, '!', task.get(), qlx::kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags << " " << c.unit);
    // The last argument is null throughout: a caller that doesn't need the id may leave it out.
    EXPECT_EQ(timers->RegisterTimer(c.start, c.flags, c.limit, c.period, c.unit, c.task, nullptr, 0, nullptr),
              c.expected);
  }
}

// All three timers are due at the same step. The first one's task removes the second, which is
// next in the walk, and adds another timer in the same call. The third must still fire in that
// step. The added timer is due five steps later, beyond the two steps taken here, so the two runs
// of `first` both come from its original timer.
TEST_F(SteppedScheduler, ATaskThatRemovesTheNextTimerDoesNotDerailTheWalk) {
  auto first = makeRef<RecordingTask>(), second = makeRef<RecordingTask>(), third = makeRef<RecordingTask>();
  uint32_t ids[3] = {};
  RecordingTask* tasks[] = {first.get(), second.get(), third.get()};
  for (int i = 0; i < 3; ++i)
    timers->RegisterTimer(1, timerflags::kRelativeSteps, 0, 1, '!', tasks[i], nullptr, 0, &ids[i]);
  first->action = [&](QLXScheduler* s) {
    s->Unregister(ids[1]);
    // A registration made now reuses nothing that the walk still stands on.
    timers->RegisterTimer(5, timerflags::kRelativeSteps, 0, 1, '!', first.get(), nullptr, 0, nullptr);
    first->action = nullptr;
  };
  service();
  service();
  EXPECT_EQ(first->runs.size(), 2u);
  EXPECT_TRUE(second->runs.empty());
  EXPECT_EQ(third->runs.size(), 2u);
}

TEST_F(SteppedScheduler, ATimerRegisteredWhileTimersFireWaitsForTheNextStep) {
  // Each firing registers a timer due at once; the walk that fired it must not reach the new one.
  auto task = makeRef<RecordingTask>();
  // This timer is due only after 1000 steps, so it stays pending throughout and the list still has
  // an entry when the one-shot timer in front of it has ended.
  auto idle = makeRef<RecordingTask>();
  timers->RegisterTimer(0, timerflags::kRelativeSteps, 1, 1, '!', task.get(), nullptr, 0, nullptr);
  timers->RegisterTimer(1000, timerflags::kRelativeSteps, 1, 1, '!', idle.get(), nullptr, 0, nullptr);
  task->action = [&](QLXScheduler*) {
    // The cap makes a walk that did reach the new timers end with a wrong count instead of running
    // without end. The current run is already in `runs` here, so a correct walk shows 1 after the
    // first step and 2 after the second.
    if (task->runs.size() < 20)
      timers->RegisterTimer(0, timerflags::kRelativeSteps, 1, 1, '!', task.get(), nullptr, 0, nullptr);
  };
  service();
  EXPECT_EQ(task->runs.size(), 1u);
  service();
  EXPECT_EQ(task->runs.size(), 2u);
}

// The timer has no limit and would fire again at the second step, so a single run shows that the
// removal made during its own firing took effect and that the walk came through it.
TEST_F(SteppedScheduler, ATimerCanRemoveItselfWhileItRuns) {
  auto task = makeRef<RecordingTask>();
  uint32_t id = 0;
  timers->RegisterTimer(1, timerflags::kRelativeSteps, 0, 1, '!', task.get(), nullptr, 0, &id);
  task->action = [&](QLXScheduler* s) { s->Unregister(id); };
  service();
  service();
  EXPECT_EQ(task->runs.size(), 1u);
}

// First due at step 3 and then every 2 steps, the timer has fired at 3 and 5 by the time of the
// restart. `Restart` itself runs the task once more, with both elapsed values at 0, and sets the
// step count back. Three more steps therefore reach the absolute start at 3 again and bring the
// fourth run.
TEST_F(SteppedScheduler, RestartRewindsEveryTimerOnce) {
  auto task = makeRef<RecordingTask>();
  timers->RegisterTimer(3, timerflags::kAbsoluteSteps, 0, 2, '!', task.get(), nullptr, 0, nullptr);
  for (int i = 0; i < 5; ++i) service();
  ASSERT_EQ(task->runs.size(), 2u);
  scheduler->Restart();
  ASSERT_EQ(task->runs.size(), 3u);
  EXPECT_EQ(task->runs[2].timer.elapsedTotal, 0u);
  EXPECT_EQ(task->runs[2].timer.sinceLastFiring, 0u);
  for (int i = 0; i < 3; ++i) service();
  EXPECT_EQ(task->runs.size(), 4u);  // due again at step 3
}

// Builds a record that passes the checks on submission as long as `type` isn't 0. `size` must
// cover the whole record, since one that is too small is refused. A null source reaches only
// handlers that don't filter by source.
NotificationRecord notification(uint32_t type, QLXUnknown* source = nullptr) {
  NotificationRecord record;
  record.kind = taskkind::kNotification;
  record.type = type;
  record.source = source;
  record.size = sizeof(record);
  return record;
}

// `any` has no source filter and hears both records, `filtered` hears only the one from `sourceA`,
// and `a` waits for another type and hears neither. The sources are tasks merely because some
// object with an identity is needed; they are never run. The record's source is what arrives as
// the task's `object`.
TEST_F(SteppedScheduler, NotificationsReachTheHandlersOfTheirTypeAndSource) {
  auto a = makeRef<RecordingTask>(), any = makeRef<RecordingTask>(), filtered = makeRef<RecordingTask>();
  auto sourceA = makeRef<RecordingTask>(), sourceB = makeRef<RecordingTask>();
  notifications->RegisterHandler(handlerkind::kNotification, 0x8000000A, 0, any.get(), nullptr, 0, nullptr);
  notifications->RegisterHandler(handlerkind::kNotification, 0x8000000A, 0, filtered.get(), sourceA.get(), 0, nullptr);
  notifications->RegisterHandler(handlerkind::kNotification, 0x8000000B, 0, a.get(), nullptr, 0, nullptr);
  auto fromB = notification(0x8000000A, sourceB.get());
  auto fromA = notification(0x8000000A, sourceA.get());
  EXPECT_EQ(notifications->SubmitNotification(&fromB), qlx::kOk);
  EXPECT_EQ(notifications->SubmitNotification(&fromA), qlx::kOk);
  EXPECT_EQ(any->runs.size(), 2u);
  ASSERT_EQ(filtered->runs.size(), 1u);
  EXPECT_EQ(filtered->runs[0].object, sourceA.get());
  EXPECT_TRUE(a->runs.empty());
}

// The handler listens for type 7, so the wrong kind and the short size would reach it if only the
// type were compared. The empty `runs` shows that a refused record isn't delivered first and
// reported afterwards. Type 0 is not a valid type.
TEST_F(SteppedScheduler, MalformedNotificationsAreRefused) {
  auto task = makeRef<RecordingTask>();
  notifications->RegisterHandler(handlerkind::kNotification, 7, 0, task.get(), nullptr, 0, nullptr);
  auto wrongKind = notification(7);
  wrongKind.kind = taskkind::kTimer;
  auto noType = notification(0);
  auto tooSmall = notification(7);
  tooSmall.size = 8;
  EXPECT_EQ(notifications->SubmitNotification(nullptr), qlx::kNullPointer);
  for (auto* record : {&wrongKind, &noType, &tooSmall})
    EXPECT_EQ(notifications->SubmitNotification(record), qlx::kFailed);
  EXPECT_TRUE(task->runs.empty());
  EXPECT_EQ(notifications->RegisterHandler(3, 7, 0, task.get(), nullptr, 0, nullptr), qlx::kBadServiceKind);
}

// The limit counts deliveries. After the first one the handler is removed, so the second
// submission finds nobody and its id is unknown.
TEST_F(SteppedScheduler, AHandlerWithALimitOfOneHearsOnce) {
  auto task = makeRef<RecordingTask>();
  uint32_t id = 0;
  notifications->RegisterHandler(handlerkind::kNotification, 9, 1, task.get(), nullptr, 0, &id);
  auto record = notification(9);
  notifications->SubmitNotification(&record);
  notifications->SubmitNotification(&record);
  EXPECT_EQ(task->runs.size(), 1u);
  EXPECT_EQ(notifications->UnregisterHandler(id), qlx::kNoSuchService);
}

// A record with data behind the common part. Its `size` has to be that of the derived struct, or a
// copy held for later would lose `status`, `a` and `b`.
struct LoadStatus : NotificationRecord {
  uint32_t status, a, b;
};

class PayloadTask final : public QLXTask {
 public:
  // Reads `a` at the time of delivery. The downcast holds because this task is registered for
  // `kLoadStatus` alone, and the records submitted with that type are `LoadStatus` objects.
  QLXRESULT Execute(QLXTaskData* data, QLXUnknown*, uint64_t, QLXScheduler*) override {
    const auto* record = static_cast<LoadStatus*>(data);
    seen.push_back(record->a);
    return qlx::kOk;
  }
  std::vector<uint32_t> seen;
};

// While rendering is on, a submitted notification is copied and held. The step taken while still
// drawing doesn't release it; the first step after `SetRendering(0)` does. The task sees 41, the
// value at submission, and not the 99 written into the producer's record later.
TEST_F(SteppedScheduler, NotificationsWhileDrawingWaitForTheNextStepAsTheyWere) {
  auto task = makeRef<PayloadTask>();
  notifications->RegisterHandler(handlerkind::kNotification, notificationtype::kLoadStatus, 0, task.get(), nullptr, 0,
                                 nullptr);
  scheduler->SetRendering(1);
  LoadStatus record;
  record.kind = taskkind::kNotification;
  record.type = notificationtype::kLoadStatus;
  record.size = sizeof(record);
  record.a = 41;
  notifications->SubmitNotification(&record);
  record.a = 99;  // the producer's record changes after submission
  EXPECT_TRUE(task->seen.empty());
  now += 16;
  service();  // still drawing
  EXPECT_TRUE(task->seen.empty());
  scheduler->SetRendering(0);
  now += 16;
  service();
  EXPECT_EQ(task->seen, std::vector<uint32_t>{41});
}

// A held copy must keep the source and the name alive, as the submitter may drop them before
// delivery. Each count goes from 1, the test's own reference, to 2. Removing the handler discards
// the copy and gives both references back at once, so the step after drawing has nothing left to
// deliver.
TEST_F(SteppedScheduler, HeldNotificationsKeepTheirObjectsAndGoWithTheirHandler) {
  auto task = makeRef<RecordingTask>();
  uint32_t id = 0;
  notifications->RegisterHandler(handlerkind::kNotification, 12, 0, task.get(), nullptr, 0, &id);
  auto source = makeRef<RecordingTask>();
  auto name = makeRef<QLXNotificationName>("Walk");
  scheduler->SetRendering(1);
  NamedNotificationRecord record;
  record.kind = taskkind::kNamedNotification;
  record.type = 12;
  record.size = sizeof(record);
  record.source = source.get();
  record.name = name.get();
  notifications->SubmitNotification(&record);
  EXPECT_EQ(source->refCount(), 2);
  EXPECT_EQ(name->refCount(), 2);
  notifications->UnregisterHandler(id);
  EXPECT_EQ(source->refCount(), 1);
  EXPECT_EQ(name->refCount(), 1);
  scheduler->SetRendering(0);
  service();
  EXPECT_TRUE(task->runs.empty());
}

TEST_F(SteppedScheduler, AnExecutionHandlerRunsAfterEachFiringOfItsTimer) {
  auto timer = makeRef<RecordingTask>(), watcher = makeRef<RecordingTask>();
  uint32_t id = 0;
  timers->RegisterTimer(1, timerflags::kRelativeSteps, 0, 1, '!', timer.get(), nullptr, 0, &id);
  // For the execution kind the type argument is the id of the registration to watch, here the
  // timer's. The watcher's record carries that same id as its `type`.
  notifications->RegisterHandler(handlerkind::kExecution, id, 0, watcher.get(), nullptr, 0, nullptr);
  service();
  service();
  ASSERT_EQ(watcher->runs.size(), 2u);
  EXPECT_EQ(watcher->runs[0].kind, taskkind::kExecution);
  EXPECT_EQ(watcher->runs[0].type, id);
  EXPECT_EQ(scheduler->TaskExecuted(0, qlx::kOk), qlx::kBadArgument);

  // Two handlers that watch each other hear of each other a bounded number of times.
  auto first = makeRef<RecordingTask>(), second = makeRef<RecordingTask>();
  uint32_t firstId = 0, secondId = 0;
  // `first` has to name `second` before it exists, so its id is predicted. Ids are handed out in
  // sequence: the timer has `id`, its watcher `id + 1`, `first` `id + 2` and `second` `id + 3`.
  // The assertion on `secondId` guards this; another registration placed in between would break
  // the loop that the test wants.
  notifications->RegisterHandler(handlerkind::kExecution, id + 3, 0, first.get(), nullptr, 0, &firstId);
  notifications->RegisterHandler(handlerkind::kExecution, firstId, 0, second.get(), nullptr, 0, &secondId);
  ASSERT_EQ(secondId, id + 3);
  scheduler->TaskExecuted(firstId, qlx::kOk);
  EXPECT_GT(first->runs.size(), 0u);
  // Each run would trigger the other handler again, so without a bound `TaskExecuted` would not
  // return. The 16 covers the runs of both together.
  EXPECT_LE(first->runs.size() + second->runs.size(), 16u);
}

// The managers draw their ids from one sequence, which is what lets `Scheduler::Unregister` take
// an id without being told its manager. Once removed that way, the id is unknown to the input
// manager too. Notification ids count from 1 and start over after `Reset`, which also drops the
// registered timer, so the following step runs nothing.
TEST_F(SteppedScheduler, IdsAreUniqueAcrossManagersAndCountersRestartOnReset) {
  auto task = makeRef<RecordingTask>();
  Ref<QLXInputManager> input;
  scheduler->GetInputManager(&input);
  uint32_t ids[3] = {};
  timers->RegisterTimer(1, timerflags::kRelativeSteps, 0, 1, '!', task.get(), nullptr, 0, &ids[0]);
  notifications->RegisterHandler(handlerkind::kNotification, 5, 0, task.get(), nullptr, 0, &ids[1]);
  input->RegisterKeyHandler(key::kDown, 0, task.get(), nullptr, 0, &ids[2]);
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_NE(ids[1], ids[2]);
  EXPECT_EQ(scheduler->Unregister(ids[2]), qlx::kOk);
  EXPECT_EQ(input->UnregisterKeyHandler(ids[2]), qlx::kNoSuchService);

  uint32_t value = 0;
  notifications->NewNotificationId(&value);
  notifications->NewNotificationId(&value);
  EXPECT_EQ(value, 2u);
  notifications->NewNotificationType(&value);
  EXPECT_EQ(value, notificationtype::kFirstFree);
  scheduler->Reset();
  notifications->NewNotificationId(&value);
  EXPECT_EQ(value, 1u);
  service();
  EXPECT_TRUE(task->runs.empty());  // the timer went with the reset
}

// A handler may listen for both directions, but a mask of 0 or of 4 is refused. Of the events
// down, up, up, `downs` hears one and `both` all three; `once` stops at its limit of 1 although
// two ups arrive.
TEST_F(SteppedScheduler, KeysReachTheHandlersOfTheirDirection) {
  Ref<QLXInputManager> input;
  scheduler->GetInputManager(&input);
  auto downs = makeRef<RecordingTask>(), both = makeRef<RecordingTask>(), once = makeRef<RecordingTask>();
  EXPECT_EQ(input->RegisterKeyHandler(0, 0, downs.get(), nullptr, 0, nullptr), qlx::kBadServiceKind);
  EXPECT_EQ(input->RegisterKeyHandler(4, 0, downs.get(), nullptr, 0, nullptr), qlx::kBadServiceKind);
  EXPECT_EQ(input->RegisterKeyHandler(key::kDown, 0, nullptr, nullptr, 0, nullptr), qlx::kNullPointer);
  input->RegisterKeyHandler(key::kDown, 0, downs.get(), nullptr, 0, nullptr);
  input->RegisterKeyHandler(key::kDown | key::kUp, 0, both.get(), nullptr, 0, nullptr);
  input->RegisterKeyHandler(key::kUp, 1, once.get(), nullptr, 0, nullptr);
  KeyEventRecord record;
  record.kind = taskkind::kKey;
  for (const uint32_t events : {key::kDown, key::kUp, key::kUp}) {
    record.events = events;
    EXPECT_EQ(input->SubmitKeyEvent(&record), qlx::kOk);
  }
  // Unlike a handler's mask, an event must name exactly one direction. The records refused from
  // here on leave the counts below unchanged.
  record.events = key::kDown | key::kUp;
  EXPECT_EQ(input->SubmitKeyEvent(&record), qlx::kFailed);
  record.events = key::kDown;
  record.kind = taskkind::kMouse;
  EXPECT_EQ(input->SubmitKeyEvent(&record), qlx::kFailed);
  EXPECT_EQ(input->SubmitKeyEvent(nullptr), qlx::kNullPointer);
  EXPECT_EQ(downs->runs.size(), 1u);
  EXPECT_EQ(both->runs.size(), 3u);
  EXPECT_EQ(once->runs.size(), 1u);
}

// A handler's mask may combine several events, but a submitted record must hold just one. Asking
// for picked events without a view to pick in fails at registration. A record that already carries
// a picked object is refused as well, so only the last submission reaches the task.
TEST_F(SteppedScheduler, MouseEventsMustBeOneKnownEventNotYetPicked) {
  Ref<QLXInputManager> input;
  scheduler->GetInputManager(&input);
  auto task = makeRef<RecordingTask>();
  input->RegisterMouseHandler(mouse::kLeftDown | mouse::kLeftUp, nullptr, nullptr, 0, task.get(), nullptr, 0, nullptr);
  EXPECT_EQ(input->RegisterMouseHandler(0x400, nullptr, nullptr, 0, task.get(), nullptr, 0, nullptr),
            qlx::kBadServiceKind);
  EXPECT_EQ(input->RegisterMouseHandler(mouse::kLeftDown | mouse::kPicked, nullptr, nullptr, 0, task.get(), nullptr, 0,
                                        nullptr),
            qlx::kNoPickView);
  MouseEventRecord record;
  record.kind = taskkind::kMouse;
  record.events = mouse::kLeftDown | mouse::kLeftUp;
  EXPECT_EQ(input->SubmitMouseEvent(&record), qlx::kBadServiceKind);
  record.events = mouse::kLeftDown;
  record.picked = task.get();
  EXPECT_EQ(input->SubmitMouseEvent(&record), qlx::kPickFilterRefused);
  record.picked = nullptr;
  EXPECT_EQ(input->SubmitMouseEvent(&record), qlx::kOk);
  EXPECT_EQ(task->runs.size(), 1u);
}

TEST_F(SteppedScheduler, PairsAreFoundNewestFirst) {
  scheduler->AddPair(7, 1);
  scheduler->AddPair(7, 2);
  uint32_t value = 0;
  // The second argument says which match is wanted, counted from 1 at the newest. Key 7 holds 1
  // and then 2, so the second match is the older value 1. `TakePair` removes the newest, 2, which
  // leaves a single match; asking for the second then fails and sets the output to 0.
  EXPECT_TRUE(scheduler->FindPair(7, 2, &value));
  EXPECT_EQ(value, 1u);
  EXPECT_TRUE(scheduler->TakePair(7, &value));
  EXPECT_EQ(value, 2u);
  EXPECT_FALSE(scheduler->FindPair(7, 2, &value));
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(notifications->SetValue(3, 4), qlx::kOk);
  // A key can be given a value once. The second call is refused whatever the value, unlike
  // `AddPair`, which stacks several under one key.
  EXPECT_EQ(notifications->SetValue(3, 5), qlx::kWrongState);
  EXPECT_EQ(notifications->GetValue(4, &value), qlx::kNoSuchService);
}

// The timer fails once and reports to the registration that watches it. That one fails as well and
// is itself watched, and so is the next, which gives a chain of failures. All three registrations
// share one task, so `runs` counts their deliveries together, and the bound of 11 applies to that
// sum.
TEST_F(SteppedScheduler, SystemTasksHearOfFailuresBoundedWhenTheyFailInTurn) {
  auto failing = makeRef<RecordingTask>(), watcher = makeRef<RecordingTask>();
  failing->result = qlx::kFailed;
  uint32_t timerId = 0, watcherId = 0;
  timers->RegisterTimer(1, timerflags::kRelativeSteps, 1, 1, '!', failing.get(), nullptr, 0, &timerId);
  scheduler->AddSystemTask(watcher.get(), timerId, &watcherId);
  // A system task watching itself would be told of its own failure again and again.
  watcher->result = qlx::kFailed;
  uint32_t selfId = 0;
  scheduler->AddSystemTask(watcher.get(), watcherId, &selfId);
  scheduler->AddSystemTask(watcher.get(), selfId, nullptr);
  service();
  ASSERT_FALSE(watcher->runs.empty());
  EXPECT_EQ(watcher->runs[0].kind, taskkind::kFailure);
  EXPECT_LE(watcher->runs.size(), 11u);
  EXPECT_EQ(scheduler->RemoveSystemTask(watcherId), qlx::kOk);
  EXPECT_EQ(scheduler->RemoveSystemTask(watcherId), qlx::kNoSuchService);
}

// Simulation time doesn't move while the clock is stopped, so the target could never be reached;
// the call has to fail rather than step on.
TEST_F(SteppedScheduler, AdvancingAStoppedClockFails) { EXPECT_EQ(scheduler->AdvanceToTime(1000), qlx::kFailed); }

TEST_F(SteppedScheduler, AManagerHeldPastItsSchedulerAnswersThatItIsNotSetUp) {
  auto task = makeRef<RecordingTask>();
  // Keeps the manager alive on its own after the fixture has let go of its references and of the
  // scheduler. The call must notice that its scheduler is gone and say so instead of using it.
  Ref<QLXTimeManager> kept = timers;
  timers.reset();
  notifications.reset();
  scheduler.reset();
  EXPECT_EQ(kept->RegisterTimer(1, timerflags::kRelativeSteps, 0, 1, '!', task.get(), nullptr, 0, nullptr),
            qlx::kNotInitialised);
}

}  // namespace
}  // namespace ruvi
