#include "platform/base/engine_lock.h"

#include <atomic>
#include <mutex>

namespace ruvi {
namespace {

// Entry points nest deeply, so only a thread's outermost entry touches the mutex.
std::mutex mutex;
thread_local int depth = 0;

// Each thread takes its entry serials from a block of its own, so that moving one costs no shared write.
constexpr uint64_t kSerialBlock = uint64_t{1} << 32;
std::atomic<uint64_t> nextSerialBlock = 0;
thread_local uint64_t serialBlockEnd = 0;

}  // namespace

constinit thread_local uint64_t entrySerial = 0;

void lock_NoteEntryChange() {
  if (++entrySerial < serialBlockEnd) [[likely]]
    return;
  const uint64_t block = nextSerialBlock.fetch_add(kSerialBlock, std::memory_order_relaxed);
  entrySerial = block + 1;
  serialBlockEnd = block + kSerialBlock;
}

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
