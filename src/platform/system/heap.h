// Tuning of the process's heap, and address space taken outside it.
#pragma once

#include <cstddef>

namespace ruvi {

// Lets the heap keep some freed memory. Scripts that build and drop large lists, strings or images would otherwise have
// the system hand out and clear the same pages again each time.
void mem_KeepFreedBlocks();

// A block larger than this comes from the system and goes back to it when it is freed; the heap keeps smaller ones.
inline constexpr size_t kLargestHeapBlock = 32 << 20;

// Address space in one piece, whose pages the system supplies only as they are first touched. It suits a large stack of
// which a run reaches a little: nothing is written to set it up or to give it back. Throws std::bad_alloc when the
// space cannot be had, as an allocation would.
void* mem_ReservePages(size_t bytes);
void mem_ReleasePages(void* pages, size_t bytes);

}  // namespace ruvi
