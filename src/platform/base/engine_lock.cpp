#include "platform/base/engine_lock.h"

#include <mutex>

namespace ruvi {
namespace {

// Entry points nest deeply, so only a thread's outermost entry touches the mutex.
std::mutex mutex;
thread_local int depth = 0;

}  // namespace

void lock_Enter() {
  if (depth++ == 0) mutex.lock();
}

bool lock_TryEnter() {
  if (depth == 0 && !mutex.try_lock()) return false;
  ++depth;
  return true;
}

bool lock_IsHeld() { return depth > 0; }

void lock_Leave() {
  if (--depth == 0) mutex.unlock();
}

}  // namespace ruvi
