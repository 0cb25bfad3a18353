// How deep the calling thread may still go.
#pragma once

#include <cstddef>

namespace ruvi {

// The bytes of the calling thread's stack that lie beneath the caller; the largest size when the system does not say.
size_t sys_StackLeft();

}  // namespace ruvi
