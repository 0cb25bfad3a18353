// The one recursive lock that guards all engine state. An `EngineLock` holds it for its lifetime.
#pragma once

namespace ruvi {

void lock_Enter();
bool lock_TryEnter();
// Whether the calling thread holds the lock.
bool lock_IsHeld();
void lock_Leave();

class EngineLock {
 public:
  EngineLock() { lock_Enter(); }
  ~EngineLock() { lock_Leave(); }
  EngineLock(const EngineLock&) = delete;
  EngineLock& operator=(const EngineLock&) = delete;
};

}  // namespace ruvi
