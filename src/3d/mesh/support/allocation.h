// Sizes that come from files and scripts are checked, but a large enough one can still exhaust memory; the mesh
// layer reports that as a result code instead of letting it unwind through the engine.
#pragma once

#include <new>
#include <stdexcept>

namespace ruvi {

// Runs work that allocates; false when it ran out of memory.
template <class Work>
bool qlxAllocated(Work&& work) {
  try {
    work();
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return false;
}

}  // namespace ruvi
