// The scheduler: the engine's sense of time. Once a player frame `Service` advances simulation time to the clock's
// running time in sub-steps that stop at every due timer, steps the scene at each, fires the timers and delivers the
// notifications that fall due, and then fires the timers counted in steps. It owns the four managers that hold the
// registrations of tasks, and a list of system tasks that hear of failed executions.
#pragma once

#include <cstdint>
#include <list>

#include "3d/scene/core/services.h"
#include "3d/scene/schedule/simulation_clock.h"
#include "3d/scene/schedule/task.h"

namespace ruvi {

class QLXTimeManager;
class QLXNotificationManager;
class QLXInputManager;
class QLXCollisionManager;
class CQLXTimeManager;
class CQLXNotificationManager;
class CQLXInputManager;
class CQLXCollisionManager;
struct TaskRegistration;

// Pairs of 32-bit keys and values that the scheduler keeps for its users, newest first.
class QLXSchedulerPalette : public virtual QLXUnknown {
 public:
  virtual QLXRESULT AddPair(uint32_t key, uint32_t value) = 0;
  // The value of the n-th pair (from 1) with the key.
  virtual bool FindPair(uint32_t key, int32_t n, uint32_t* value) = 0;
  // The value of the newest pair with the key, which goes.
  virtual bool TakePair(uint32_t key, uint32_t* value) = 0;
};

class QLXScheduler : public QLXSchedulerPalette {
 public:
  virtual QLXRESULT Initialize(QLXCoreServices* coreServices) = 0;
  virtual QLXRESULT GetCollisionManager(Ref<QLXCollisionManager>* out) = 0;
  virtual QLXRESULT GetInputManager(Ref<QLXInputManager>* out) = 0;
  virtual QLXRESULT GetNotificationManager(Ref<QLXNotificationManager>* out) = 0;
  virtual QLXRESULT GetTimeManager(Ref<QLXTimeManager>* out) = 0;
  virtual QLXRESULT AdvanceToTime(uint32_t target) = 0;
  virtual QLXRESULT GetStepCount(uint32_t* out) = 0;
  virtual QLXRESULT GetRunning(bool* out) = 0;
  virtual QLXRESULT GetSimulationTime(uint32_t* out) = 0;
  virtual QLXRESULT GetSimulationDelta(uint32_t* out) = 0;
  virtual QLXRESULT GetSystemTime(uint32_t* out) = 0;
  virtual QLXRESULT Reset() = 0;
  virtual QLXRESULT Restart() = 0;
  virtual QLXRESULT Suspend() = 0;
  virtual QLXRESULT Service(bool* timerFired) = 0;
  virtual QLXRESULT SetRunning(bool running, bool toggleAtNextStep) = 0;
  virtual QLXRESULT Unregister(uint32_t id) = 0;
  virtual QLXRESULT AddSystemTask(QLXTask* task, uint32_t key, uint32_t* id) = 0;
  virtual QLXRESULT RemoveSystemTask(uint32_t id) = 0;
  virtual QLXRESULT SetRendering(uint32_t flag) = 0;
  virtual QLXRESULT GetRendering(bool* out) = 0;
  virtual QLXRESULT AdvanceTo(uint32_t target, uint32_t step) = 0;
  virtual QLXRESULT TaskExecuted(uint32_t id, QLXRESULT result) = 0;
};

class CQLXScheduler final : public QLXScheduler {
 public:
  static constexpr uint32_t kAdvanceStep = 33;

  // Reads the core services' clock once it has them; a test may give a clock of its own to step.
  explicit CQLXScheduler(QLXMillisecondClock clock = {});
  ~CQLXScheduler() override;

  QLXRESULT AddPair(uint32_t key, uint32_t value) override;
  bool FindPair(uint32_t key, int32_t n, uint32_t* value) override;
  bool TakePair(uint32_t key, uint32_t* value) override;

  QLXRESULT Initialize(QLXCoreServices* coreServices) override;
  QLXRESULT GetCollisionManager(Ref<QLXCollisionManager>* out) override;
  QLXRESULT GetInputManager(Ref<QLXInputManager>* out) override;
  QLXRESULT GetNotificationManager(Ref<QLXNotificationManager>* out) override;
  QLXRESULT GetTimeManager(Ref<QLXTimeManager>* out) override;
  QLXRESULT AdvanceToTime(uint32_t target) override { return AdvanceTo(target, kAdvanceStep); }
  QLXRESULT GetStepCount(uint32_t* out) override;
  QLXRESULT GetRunning(bool* out) override;
  QLXRESULT GetSimulationTime(uint32_t* out) override;
  QLXRESULT GetSimulationDelta(uint32_t* out) override;
  QLXRESULT GetSystemTime(uint32_t* out) override;
  QLXRESULT Reset() override;
  QLXRESULT Restart() override;
  QLXRESULT Suspend() override;
  QLXRESULT Service(bool* timerFired) override;
  QLXRESULT SetRunning(bool running, bool toggleAtNextStep) override;
  QLXRESULT Unregister(uint32_t id) override;
  QLXRESULT AddSystemTask(QLXTask* task, uint32_t key, uint32_t* id) override;
  QLXRESULT RemoveSystemTask(uint32_t id) override;
  QLXRESULT SetRendering(uint32_t flag) override;
  QLXRESULT GetRendering(bool* out) override;
  QLXRESULT AdvanceTo(uint32_t target, uint32_t step) override;
  QLXRESULT TaskExecuted(uint32_t id, QLXRESULT result) override;

  // The run time that no step has covered yet, the rest of a step that is under way included; none while the clock
  // stands.
  uint32_t UnsteppedTime();
  // A scheduler that takes over from another's world takes the time that the other had yet to step, so that its first
  // step covers that time as the other's next step would have.
  void TakeOverUnsteppedTime(uint32_t milliseconds) { clock_.AddTime(milliseconds); }

  // For the managers.
  SimulationClock& clock() { return clock_; }
  uint32_t NewId() { return nextId_++; }
  QLXCoreServices* coreServices() const { return coreServices_.get(); }
  // Runs a registration's task with a record, as every manager does; the result also reaches `TaskExecuted`.
  QLXRESULT Execute(TaskRegistration& registration, QLXTaskData* data, QLXUnknown* userObject, uint64_t userValue);
  CQLXTimeManager& timeManager() { return *time_; }
  CQLXNotificationManager& notificationManager() { return *notifications_; }
  CQLXInputManager& inputManager() { return *input_; }
  CQLXCollisionManager& collisionManager() { return *collisions_; }

 private:
  struct SystemTask {
    uint32_t key;
    uint32_t id;
    Ref<QLXTask> task;
  };
  struct Pair {
    uint32_t key;
    uint32_t value;
  };

  // The world's millisecond clock; a scheduler with neither its own nor the core services' stands still.
  uint32_t now();
  void readClock() { clock_.Read(now()); }
  void forwardFailure(uint32_t id, QLXRESULT failure);

  std::list<Pair> pairs_;
  QLXMillisecondClock ownClock_;
  SimulationClock clock_;
  Ref<CQLXCollisionManager> collisions_;
  Ref<CQLXInputManager> input_;
  Ref<CQLXNotificationManager> notifications_;
  Ref<CQLXTimeManager> time_;
  Ref<QLXCoreServices> coreServices_;
  uint32_t rendering_ = 0;
  std::list<SystemTask> systemTasks_;
  int forwardingDepth_ = 0;
  uint32_t nextId_ = 1;
};

}  // namespace ruvi
