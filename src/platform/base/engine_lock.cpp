#include "platform/base/engine_lock.h"

#include <atomic>
#include <mutex>

namespace ruvi {
namespace {

// Entry points nest deeply, so only a thread's outermost entry touches the mutex.
std::mutex mutex;
thread_local int depth = 0;
std::atomic<uint64_t> lastSerial = 0;

}  // namespace

void lock_NoteEntryChange() { entrySerial = lastSerial.fetch_add(1, std::memory_order_relaxed) + 1; }

void lock_Enter() {
  if (depth++ == 0) mutex.lock();
  lock_NoteEntryChange();
}

bool lock_TryEnter() {
  if (depth == 0 && !mutex.try_lock()) return false;
  ++depth;
  lock_NoteEntryChange();
  return true;
}

bool lock_IsHeld() { return depth > 0; }

void lock_Leave() {
  lock_NoteEntryChange();
  if (--depth == 0) mutex.unlock();
}

}  // namespace ruvi
