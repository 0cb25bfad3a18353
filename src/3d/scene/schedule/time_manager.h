// Timers: a task is run at a start time and then every period, counted in milliseconds of simulation time or in
// scheduler steps, a limited or unlimited number of times. Timers due in milliseconds wait on the time list, those
// due at a step count on the step list; a timer changes list when its period is counted in the other unit.
#pragma once

#include "3d/scene/schedule/registration.h"

namespace ruvi {

class CQLXScheduler;

namespace timerflags {
inline constexpr uint32_t kAbsoluteSteps = 0x11;
inline constexpr uint32_t kAbsoluteMilliseconds = 0x12;
inline constexpr uint32_t kRelativeSteps = 0x21;
inline constexpr uint32_t kRelativeMilliseconds = 0x22;
}  // namespace timerflags

namespace periodunit {
inline constexpr char kSteps = '!';
inline constexpr char kMilliseconds = '"';
}  // namespace periodunit

class QLXTimeManager : public virtual QLXUnknown {
 public:
  virtual QLXRESULT FireStepTimers(bool* fired) = 0;
  virtual QLXRESULT RegisterTimer(uint32_t start, uint32_t flags, uint32_t limit, uint32_t period, char periodUnit,
                                  QLXTask* task, QLXUnknown* userObject, uint64_t userValue, uint32_t* id) = 0;
  virtual QLXRESULT UnregisterTimer(uint32_t id) = 0;
  virtual QLXRESULT FireTimeTimers(bool* fired) = 0;
  virtual QLXRESULT RewindTimers() = 0;
};

class CQLXTimeManager final : public QLXTimeManager {
 public:
  explicit CQLXTimeManager(CQLXScheduler* scheduler) : scheduler_(scheduler) {}

  QLXRESULT FireStepTimers(bool* fired) override;
  QLXRESULT RegisterTimer(uint32_t start, uint32_t flags, uint32_t limit, uint32_t period, char periodUnit,
                          QLXTask* task, QLXUnknown* userObject, uint64_t userValue, uint32_t* id) override;
  QLXRESULT UnregisterTimer(uint32_t id) override;
  QLXRESULT FireTimeTimers(bool* fired) override;
  QLXRESULT RewindTimers() override;

  // The earliest due time of a waiting timer within [from, to], or `to`.
  QLXRESULT NextDueTime(uint32_t from, uint32_t to, uint32_t* out);
  void Clear();
  void Detach() { scheduler_ = nullptr; }

 private:
  QLXRESULT fire(RegistrationList& list, RegistrationList& other, bool steps, bool* fired);

  CQLXScheduler* scheduler_;
  RegistrationList timeList_;
  RegistrationList stepList_;
};

}  // namespace ruvi
