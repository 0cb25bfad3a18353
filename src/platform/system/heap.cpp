#include "platform/system/heap.h"

#include <malloc.h>

namespace ruvi {

void mem_KeepFreedBlocks() {
  constexpr int kLargestHeapBlock = 32 << 20;
  constexpr int kMostKeptFree = 96 << 20;
  mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  mallopt(M_TRIM_THRESHOLD, kMostKeptFree);
}

}  // namespace ruvi
