#include "platform/base/stack_room.h"

#include <pthread.h>

#include <cstdint>
#include <limits>

namespace ruvi {

namespace {

// The lowest address of this thread's stack, 0 when it is not known. The main thread's stack is as large as its
// limit allows, and is told so.
uintptr_t stackLimit() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  void* lowest = nullptr;
  size_t size = 0;
  const bool known = pthread_attr_getstack(&attributes, &lowest, &size) == 0;
  pthread_attr_destroy(&attributes);
  return known ? reinterpret_cast<uintptr_t>(lowest) : 0;
}

}  // namespace

size_t sys_StackLeft() {
  thread_local const uintptr_t limit = stackLimit();
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (limit == 0) return std::numeric_limits<size_t>::max();
  return here > limit ? here - limit : 0;
}

}  // namespace ruvi
