// Tuning of the process's heap.
#pragma once

namespace ruvi {

// Lets the heap keep some freed memory. Scripts that build and drop large lists, strings or images would otherwise have
// the system hand out and clear the same pages again each time.
void mem_KeepFreedBlocks();

}  // namespace ruvi
