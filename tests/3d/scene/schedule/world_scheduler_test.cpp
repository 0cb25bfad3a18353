// The scheduler of a world, made by its core services on a clock that the test steps: timers by millisecond cut the
// frame into sub-steps at their due times, notifications held while drawing wait for the next step, and collisions
// reported during a step run their handlers in order.
#include <gtest/gtest.h>

#include <vector>

#include "3d/scene/core/services.h"
#include "3d/scene/schedule/collision_manager.h"
#include "3d/scene/schedule/notification_manager.h"
#include "3d/scene/schedule/scheduler.h"
#include "3d/scene/schedule/time_manager.h"

namespace ruvi {
namespace {

// Notes the simulation time at each run, as read from the scheduler inside the call, so a test can
// see at which sub-step a task ran. `times` and `objects` grow with every run but `records` only
// with timer runs, so their indexes match as long as the task serves timers alone.
class TimerLog final : public QLXTask {
 public:
  QLXRESULT Execute(QLXTaskData* data, QLXUnknown* object, uint64_t, QLXScheduler* scheduler) override {
    uint32_t now = 0;
    scheduler->GetSimulationTime(&now);
    times.push_back(now);
    if (data->kind == taskkind::kTimer) records.push_back(*static_cast<TimerRecord*>(data));
    objects.push_back(object);
    return qlx::kOk;
  }
  std::vector<uint32_t> times;
  std::vector<TimerRecord> records;
  std::vector<QLXUnknown*> objects;
};

// `Initialize` has to come before `GetScheduler`. The scheduler gets its clock through the
// services, which read `now`, so time stands still between calls to `frame`.
struct WorldScheduler : testing::Test {
  uint32_t now = 5000;
  Ref<CQLXCoreServices> services = makeRef<CQLXCoreServices>([this] { return now; });
  Ref<QLXScheduler> scheduler;
  Ref<QLXTimeManager> timers;
  WorldScheduler() {
    services->Initialize();
    EXPECT_EQ(services->GetScheduler(&scheduler), qlx::kOk);
    scheduler->GetTimeManager(&timers);
  }
  uint32_t simulationTime() {
    uint32_t time = 0;
    scheduler->GetSimulationTime(&time);
    return time;
  }
  // Moves the clock first and then takes one `Service` call, which may contain several sub-steps.
  // The result is passed on because a task can cut the step short.
  QLXRESULT frame(uint32_t milliseconds) {
    now += milliseconds;
    bool fired = false;
    return scheduler->Service(&fired);
  }
};

// Registered at 40 ms with a delay of 100, a period of 50 and a limit of three, the timer is due
// at 140, 190 and 240. One frame of 500 ms passes all of these, and each firing sees its own due
// time and not the frame's end at 540. `span` is (3 - 1) * 50 = 100, the value that `elapsedTotal`
// reaches at the last firing.
TEST_F(WorldScheduler, AMillisecondTimerFiresAtItsDueTimesWithItsRecords) {
  scheduler->SetRunning(true, false);
  ASSERT_EQ(frame(40), qlx::kOk);
  const uint32_t start = simulationTime();
  EXPECT_EQ(start, 40u);
  auto task = makeRef<TimerLog>();
  uint32_t id = 0;
  timers->RegisterTimer(100, timerflags::kRelativeMilliseconds, 3, 50, periodunit::kMilliseconds, task.get(), nullptr,
                        0, &id);
  frame(500);  // passes all three due times: each fires at a sub-step of its own
  ASSERT_EQ(task->times, (std::vector<uint32_t>{start + 100, start + 150, start + 200}));
  const uint32_t elapsed[] = {0, 50, 100}, since[] = {0, 50, 50};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(task->records[i].elapsedTotal, elapsed[i]);
    EXPECT_EQ(task->records[i].sinceLastFiring, since[i]);
    EXPECT_EQ(task->records[i].span, 100u);
    EXPECT_EQ(task->records[i].list, timerlist::kMilliseconds);
  }
  EXPECT_EQ(simulationTime(), start + 500);
  EXPECT_EQ(timers->UnregisterTimer(id), qlx::kNoSuchService);
}

// The start is given in milliseconds and the period in steps. The second frame runs from 20 to 40
// ms and is cut at 30 for the first firing. After that the timer is on the step list, and four
// frames of 1 ms bring two more firings, two steps apart.
TEST_F(WorldScheduler, ATimerCountedInStepsFiresOnceByTimeThenEveryPeriodSteps) {
  scheduler->SetRunning(true, false);
  auto task = makeRef<TimerLog>();
  timers->RegisterTimer(30, timerflags::kRelativeMilliseconds, 0, 2, periodunit::kSteps, task.get(), nullptr, 0,
                        nullptr);
  frame(20);
  EXPECT_TRUE(task->times.empty());
  frame(20);  // due at 30 ms
  ASSERT_EQ(task->records.size(), 1u);
  EXPECT_EQ(task->times[0], 30u);
  for (int i = 0; i < 4; ++i) frame(1);
  ASSERT_EQ(task->records.size(), 3u);
  EXPECT_EQ(task->records[1].list, timerlist::kSteps);
  EXPECT_EQ(task->records[2].due - task->records[1].due, 2u);
}

TEST_F(WorldScheduler, AdvancingToATimeTakesBoundedSteps) {
  scheduler->SetRunning(true, false);
  frame(0);
  uint32_t before = 0, after = 0;
  scheduler->GetStepCount(&before);
  // The test's clock doesn't move here; the call advances simulation time by itself. Getting to
  // 1000 ms may take 31 steps at most, and the time reached may lie beyond the target but not
  // short of it.
  EXPECT_EQ(scheduler->AdvanceToTime(1000), qlx::kOk);
  scheduler->GetStepCount(&after);
  EXPECT_LE(after - before, 31u);
  EXPECT_GE(simulationTime(), 1000u);
}

TEST_F(WorldScheduler, ATaskThatStopsTheClockEndsTheStep) {
  scheduler->SetRunning(true, false);
  class Stopper final : public QLXTask {
   public:
    QLXRESULT Execute(QLXTaskData*, QLXUnknown*, uint64_t, QLXScheduler* scheduler) override {
      return scheduler->SetRunning(false, false);
    }
  };
  auto stopper = makeRef<Stopper>();
  timers->RegisterTimer(10, timerflags::kRelativeMilliseconds, 1, 1, periodunit::kMilliseconds, stopper.get(), nullptr,
                        0, nullptr);
  // The timer is due at 10 ms of a 100 ms frame. Its task stops the clock, so the step ends there
  // with `kInterrupted`, and the other 90 ms are not added to simulation time. The clock is then
  // stopped, which makes `AdvanceToTime` fail.
  EXPECT_EQ(frame(100), qlx::kInterrupted);
  EXPECT_EQ(simulationTime(), 10u);
  EXPECT_EQ(scheduler->AdvanceToTime(500), qlx::kFailed);
}

TEST_F(WorldScheduler, NotificationsWhileDrawingARunningSceneComeWithTheNextStep) {
  Ref<QLXNotificationManager> notifications;
  scheduler->GetNotificationManager(&notifications);
  auto task = makeRef<TimerLog>();
  notifications->RegisterHandler(handlerkind::kNotification, 0x8000000A, 0, task.get(), nullptr, 0, nullptr);
  scheduler->SetRunning(true, false);
  frame(16);
  scheduler->SetRendering(1);
  NotificationRecord record;
  record.kind = taskkind::kNotification;
  record.type = 0x8000000A;
  record.size = sizeof(record);
  EXPECT_EQ(notifications->SubmitNotification(&record), qlx::kOk);
  scheduler->SetRendering(0);
  // Turning rendering off delivers nothing by itself; the held record waits for the next frame.
  EXPECT_TRUE(task->times.empty());
  frame(16);
  EXPECT_EQ(task->times.size(), 1u);
}

// A collision as the geometry layer reports it: two models, the sides it would move, and what it was told.
class Collision final : public QLXModelPair {
 public:
  Collision(QLXUnknown* a, QLXUnknown* b) : models_{a, b} {}
  // When swapped, the two models change places: index 0 gives `models_[1]` and index 1 gives
  // `models_[0]`. A handler registered for the second model can thus find its own model first.
  QLXRESULT GetModel(uint32_t index, Ref<QLXUnknown>* out) override {
    *out = models_[(index + (swapped_ ? 1 : 0)) % 2];
    return qlx::kOk;
  }
  QLXRESULT PresentSwapped(bool swapped) override {
    swapped_ = swapped;
    return qlx::kOk;
  }
  QLXRESULT GetSideFlag(uint32_t side, bool* out) override {
    *out = sides[side];
    return qlx::kOk;
  }
  QLXRESULT SetSideFlag(uint32_t side, bool resolve) override {
    sides[side] = resolve;
    return qlx::kOk;
  }
  QLXRESULT ResolveBoth() override {
    resolved = "both";
    return qlx::kOk;
  }
  QLXRESULT ResolveSide(uint32_t side) override {
    resolved = std::to_string(side);
    return qlx::kOk;
  }
  bool swapped() const { return swapped_; }
  bool sides[2] = {true, true};
  // Holds the last resolve call as text: "both", or the number of the side. It stays "none" when
  // neither resolve method is called, which is how the tests detect that nothing was moved.
  std::string resolved = "none";

 private:
  Ref<QLXUnknown> models_[2];
  bool swapped_ = false;
};

// Acts as its own companion, so the reference it hands out is to the model itself. `IsFixed` gives
// the answer chosen at construction, and the cases below use it to say which side may move.
class CollidingModel final : public QLXCollisionCompanionSource, public QLXCollisionCompanion {
 public:
  explicit CollidingModel(bool fixed) : fixed_(fixed) {}
  QLXRESULT GetCollisionCompanion(Ref<QLXCollisionCompanion>* out) override {
    *out = this;
    return qlx::kOk;
  }
  QLXRESULT IsFixed(bool* out) override {
    *out = fixed_;
    return qlx::kOk;
  }

 private:
  bool fixed_;
};

// Writes its name to a log shared by several handlers, which makes their order visible. The
// swapped state is read during the call because the same collision is presented again to later
// handlers. The log is a plain pointer, so it must outlive the registration.
class CollisionLog final : public QLXTask {
 public:
  explicit CollisionLog(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
  QLXRESULT Execute(QLXTaskData* data, QLXUnknown*, uint64_t, QLXScheduler*) override {
    auto* collision = static_cast<Collision*>(static_cast<CollisionRecord*>(data)->collision);
    log_->push_back(name_ + (collision->swapped() ? " swapped" : ""));
    return qlx::kOk;
  }

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

// Handlers for the first model run first, then those for the second with the pair swapped, then
// those without a model. Registration is in another order on purpose, so the log can't come out
// right by chance. A fixed model isn't moved: with `a` fixed only side 1 is resolved, and with
// both fixed neither is.
TEST_F(WorldScheduler, CollisionHandlersRunForEitherModelThenTheSidesThatMayMoveResolve) {
  Ref<QLXCollisionManager> collisions;
  scheduler->GetCollisionManager(&collisions);
  struct Case {
    bool fixedA, fixedB;
    std::string resolved;
  } cases[] = {{false, false, "both"}, {true, false, "1"}, {false, true, "0"}, {true, true, "none"}};
  for (const Case& c : cases) {
    auto a = makeRef<CollidingModel>(c.fixedA), b = makeRef<CollidingModel>(c.fixedB);
    std::vector<std::string> log;
    std::vector<uint32_t> ids(3);
    // The `Ref` made here ends with the statement, so the registration has to hold the task for it
    // to run later.
    collisions->RegisterCollisionHandler(0, makeRef<CollisionLog>(&log, "any").get(), nullptr, 0, &ids[0]);
    collisions->RegisterCollisionHandler(0, makeRef<CollisionLog>(&log, "B").get(), b.get(), 0, &ids[1]);
    collisions->RegisterCollisionHandler(0, makeRef<CollisionLog>(&log, "A").get(), a.get(), 0, &ids[2]);
    auto collision = makeRef<Collision>(a.get(), b.get());
    EXPECT_EQ(collisions->HandleCollision(0, collision.get()), qlx::kOk);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B swapped", "any"}));
    EXPECT_EQ(collision->resolved, c.resolved);
    // The manager lives on across the cases while `log` belongs to one. Handlers left registered
    // would write to a log that is gone and run again in the next case.
    for (uint32_t id : ids) scheduler->Unregister(id);
  }
}

TEST_F(WorldScheduler, TheCollisionManagerKeepsItsListenersAndContextUntilReset) {
  Ref<QLXCollisionManager> collisions;
  scheduler->GetCollisionManager(&collisions);
  auto listener = makeRef<TimerLog>(), context = makeRef<TimerLog>();
  EXPECT_EQ(collisions->AddListener(listener.get()), qlx::kOk);
  EXPECT_EQ(collisions->AddListener(listener.get()), qlx::kAlreadyRegistered);
  uint32_t count = 0;
  collisions->GetListenerCount(&count);
  EXPECT_EQ(count, 1u);
  Ref<QLXUnknown> listed[2];
  // Asking for more listeners than are registered is refused, so a caller gets the count first.
  EXPECT_EQ(collisions->GetListeners(2, listed), qlx::kOutOfRange);
  EXPECT_EQ(collisions->GetListeners(1, listed), qlx::kOk);
  EXPECT_EQ(listed[0].get(), listener.get());
  collisions->SetCollisionContext(context);
  QLXUnknown* held = nullptr;
  collisions->GetCollisionContext(&held);
  EXPECT_EQ(held, context.get());
  // `Reset` drops the context and the listeners. Removing a listener that isn't there answers with
  // the same code as adding one twice. The final count of 1 shows that the manager has given up
  // its reference to the context.
  scheduler->Reset();
  collisions->GetCollisionContext(&held);
  EXPECT_EQ(held, nullptr);
  EXPECT_EQ(collisions->RemoveListener(listener.get()), qlx::kAlreadyRegistered);
  EXPECT_EQ(context->refCount(), 1);
}

// `plain` is no companion source, so the manager can't learn whether it is fixed and resolves
// neither side, even though `a` could move. A null collision, by contrast, is accepted as nothing
// to do.
TEST_F(WorldScheduler, ACollisionOfAModelWithoutItsCompanionResolvesNothing) {
  Ref<QLXCollisionManager> collisions;
  scheduler->GetCollisionManager(&collisions);
  auto a = makeRef<CollidingModel>(false);
  auto plain = makeRef<TimerLog>();  // a model of no collision layer
  auto collision = makeRef<Collision>(a.get(), plain.get());
  EXPECT_EQ(collisions->HandleCollision(0, collision.get()), qlx::kNotInitialised);
  EXPECT_EQ(collision->resolved, "none");
  EXPECT_EQ(collisions->HandleCollision(0, nullptr), qlx::kOk);
}

}  // namespace
}  // namespace ruvi
