/*
 * Moves a task's registration between two linked lists, live and retired, by relinking its node,
 * so pointers to it stay valid while it is reused. Acquire prepares one among the retired,
 * Initialize fills it and Append makes it live. Removal takes it back at once, or only marks it
 * finished while a walk or its own task is under way; Sweep then completes the removal.
 */
#include "3d/scene/schedule/registration.h"

namespace ruvi {

QLXRESULT TaskRegistration::Initialize(uint32_t kindOf, QLXTask* taskOf, QLXUnknown* object, uint64_t value,
                                       uint32_t idOf) {
  if (kindOf < registrationkind::kTimer || kindOf > registrationkind::kNotification) return qlx::kBadServiceKind;
  if (!taskOf) return qlx::kNullPointer;
  if (idOf == 0) return qlx::kBadArgument;
  // The blanket reset below would lose the node's own iterator and its place, and later splices
  // need both.
  const auto keep = self;
  const bool wasLive = live;
  *this = TaskRegistration{};
  self = keep;
  live = wasLive;
  task = taskOf;
  userObject = object;
  userValue = value;
  id = idOf;
  kind = kindOf;
  return qlx::kOk;
}

void TaskRegistration::releaseHeld() {
  task.reset();
  userObject.reset();
  firstFilter.reset();
  secondFilter.reset();
}

// The registration stays at the front of the retired until Append, so a second Acquire before that
// returns the same one.
TaskRegistration* RegistrationList::Acquire() {
  if (retired_.empty()) {
    retired_.emplace_front();
    retired_.front().self = retired_.begin();
  }
  auto& registration = retired_.front();
  const auto keep = registration.self;
  registration = TaskRegistration{};
  registration.self = keep;
  return &registration;
}

QLXRESULT RegistrationList::Append(TaskRegistration* registration, TaskRegistration* after) {
  if (!registration || !registration->task) return qlx::kNullPointer;
  const auto to = after ? std::next(after->self) : live_.end();
  live_.splice(to, registration->live ? live_ : retired_, registration->self);
  registration->live = true;
  // With walks_ at 5 during the fifth walk, joined becomes 5 and fails that walk's test of joined
  // < 5; the sixth walk visits it.
  registration->joined = walks_;
  return qlx::kOk;
}

void RegistrationList::Retire(TaskRegistration* registration) {
  if (registration->executing || walking_ > 0) {
    registration->finished = true;
    return;
  }
  registration->releaseHeld();
  registration->finished = false;
  if (registration->live) retired_.splice(retired_.begin(), live_, registration->self);
  registration->live = false;
}

TaskRegistration* RegistrationList::Find(uint32_t id) {
  for (auto& registration : live_)
    if (registration.id == id && !registration.finished) return &registration;
  return nullptr;
}

QLXRESULT RegistrationList::Remove(uint32_t id) {
  auto* registration = Find(id);
  if (!registration) return qlx::kNoSuchService;
  Retire(registration);
  return qlx::kOk;
}

void RegistrationList::Sweep() {
  if (walking_ > 0) return;
  for (auto at = live_.begin(); at != live_.end();) {
    // Steps on before the splice, which would carry the iterator's node into the retired list.
    auto& registration = *at++;
    if (registration.finished && !registration.executing) {
      registration.releaseHeld();
      registration.finished = false;
      registration.live = false;
      retired_.splice(retired_.begin(), live_, registration.self);
    }
  }
}

void RegistrationList::Clear() {
  if (walking_ > 0) {
    for (auto& registration : live_) registration.finished = true;
    return;
  }
  live_.clear();
  retired_.clear();
}

void RegistrationList::MoveTo(TaskRegistration* registration, RegistrationList& other) {
  other.live_.splice(other.live_.end(), live_, registration->self);
  // Each list counts its own walks, so the old list's number would mean nothing here.
  registration->joined = other.walks_;
}

bool RegistrationList::empty() const {
  for (const auto& registration : live_)
    if (!registration.finished) return false;
  return true;
}

}  // namespace ruvi
