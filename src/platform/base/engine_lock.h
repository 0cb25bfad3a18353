// The one recursive lock that guards all engine state. An `EngineLock` holds it for its lifetime.
#pragma once

#include <cstdint>

namespace ruvi {

void lock_Enter();
bool lock_TryEnter();
// Whether the calling thread holds the lock.
bool lock_IsHeld();
void lock_Leave();

// A number that a thread's entries move on: each time it takes or gives back the lock, and so with every entry scope
// pushed or popped, and each time the stage that its scripts address changes (lock_NoteEntryChange). No two threads
// are ever given the same number. A finding about the entry that the thread is in holds for as long as the number
// stays the one that it was made under.
extern constinit thread_local uint64_t entrySerial;
inline uint64_t lock_EntrySerial() { return entrySerial; }
void lock_NoteEntryChange();

class EngineLock {
 public:
  EngineLock() { lock_Enter(); }
  ~EngineLock() { lock_Leave(); }
  EngineLock(const EngineLock&) = delete;
  EngineLock& operator=(const EngineLock&) = delete;
};

}  // namespace ruvi
