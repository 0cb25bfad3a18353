// How large the calling thread's stack is.
#pragma once

#include <cstddef>

namespace ruvi {

// The whole size of the calling thread's stack; 0 when the system does not say.
size_t sys_StackSize();

}  // namespace ruvi
