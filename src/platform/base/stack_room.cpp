#include "platform/base/stack_room.h"
#include "platform/base/stack_size.h"

#include <pthread.h>
#include <sys/resource.h>

#include <cstdint>
#include <limits>

namespace ruvi {

namespace {

struct Stack {
  uintptr_t lowest = 0;  // 0 when it is not known
  size_t size = 0;
};

// The room taken for a stack that has no limit. Such a stack grows for as long as there is memory, and the system
// tells as its size all the address space beneath it, so a script that calls itself without end would take every
// byte the machine has before it met its end.
constexpr size_t kUnlimitedStack = size_t{64} << 20;

bool stackUnlimited() {
  rlimit limit{};
  return getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY;
}

// This thread's stack. The main thread's stack is as large as its limit allows, and is told so.
Stack threadStack() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return {};
  void* lowest = nullptr;
  size_t size = 0;
  const bool known = pthread_attr_getstack(&attributes, &lowest, &size) == 0;
  pthread_attr_destroy(&attributes);
  if (!known) return {};
  const uintptr_t top = reinterpret_cast<uintptr_t>(lowest) + size;
  if (size > kUnlimitedStack && stackUnlimited()) size = kUnlimitedStack;
  return {top - size, size};
}

const Stack& ownStack() {
  thread_local const Stack stack = threadStack();
  return stack;
}

}  // namespace

size_t sys_StackLeft() {
  const uintptr_t limit = ownStack().lowest;
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (limit == 0) return std::numeric_limits<size_t>::max();
  return here > limit ? here - limit : 0;
}

size_t sys_StackSize() { return ownStack().lowest == 0 ? 0 : ownStack().size; }

}  // namespace ruvi
