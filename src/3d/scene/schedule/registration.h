// The registration that every manager of the scheduler keeps for a task, and the list that holds them. A list
// walked by a delivery never loses a registration under the walk: removal during a walk only marks it finished,
// and the sweep at the end of the outermost walk takes it out. Retired registrations are kept for reuse.
#pragma once

#include <cstdint>
#include <list>

#include "3d/scene/schedule/task.h"

namespace ruvi {

namespace registrationkind {
inline constexpr uint32_t kTimer = 1;
inline constexpr uint32_t kInput = 2;
inline constexpr uint32_t kCollision = 3;
inline constexpr uint32_t kNotification = 4;
}  // namespace registrationkind

struct TaskRegistration {
  Ref<QLXTask> task;
  Ref<QLXUnknown> userObject;
  uint64_t userValue = 0;
  uint32_t id = 0;
  uint32_t limit = 0;  // executions after which the registration ends; 0 for none
  uint32_t executions = 0;
  bool executing = false;
  bool finished = false;

  // Timers.
  uint32_t lastFiring = 0;
  uint32_t nextDue = 0;
  uint32_t start = 0;
  uint32_t flags = 0;
  uint32_t period = 0;
  char periodUnit = 0;
  uint32_t elapsedTotal = 0;
  uint32_t span = 0;
  bool move = false;
  bool hasFired = false;

  // Input and collision handlers.
  Ref<QLXUnknown> firstFilter;
  Ref<QLXUnknown> secondFilter;

  uint32_t kind = 0;
  uint32_t mask = 0;     // event mask, or a notification handler's kind
  uint32_t watched = 0;  // a notification type or a registration id

  std::list<TaskRegistration>::iterator self;
  bool live = false;    // in its list rather than among the retired
  uint64_t joined = 0;  // the walks of its list begun before it joined the list

  QLXRESULT Initialize(uint32_t kind, QLXTask* task, QLXUnknown* userObject, uint64_t userValue, uint32_t id);
  void releaseHeld();
};

class RegistrationList {
 public:
  RegistrationList() = default;
  RegistrationList(const RegistrationList&) = delete;
  RegistrationList& operator=(const RegistrationList&) = delete;

  // A cleared registration from the retired ones, or a new one; it joins the list through `Append`.
  TaskRegistration* Acquire();
  QLXRESULT Append(TaskRegistration* registration, TaskRegistration* after = nullptr);
  void Retire(TaskRegistration* registration);
  QLXRESULT Remove(uint32_t id);
  void Sweep();
  void Clear();
  // Moves a registration of this list to the end of another.
  void MoveTo(TaskRegistration* registration, RegistrationList& other);

  // Each live registration in order; the successor is taken first, so `visit` may add or remove registrations.
  // Registrations that join the list during the walk wait for the next one, so that a task that registers
  // another each time it runs cannot hold the walk for ever.
  template <class Visit>
  void Walk(Visit visit) {
    ++walking_;
    const uint64_t walk = ++walks_;
    for (auto at = live_.begin(); at != live_.end();) {
      auto& registration = *at++;
      if (!registration.finished && registration.joined < walk) visit(registration);
    }
    --walking_;
  }
  bool walking() const { return walking_ > 0; }
  bool empty() const;
  TaskRegistration* Find(uint32_t id);

 private:
  std::list<TaskRegistration> live_;
  std::list<TaskRegistration> retired_;
  int walking_ = 0;
  uint64_t walks_ = 0;
};

}  // namespace ruvi
