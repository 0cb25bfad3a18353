#include "platform/system/heap.h"

#include <malloc.h>
#include <sys/mman.h>

#include <new>

namespace ruvi {

void mem_KeepFreedBlocks() {
  constexpr int kMostKeptFree = 96 << 20;
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargestHeapBlock));
  mallopt(M_TRIM_THRESHOLD, kMostKeptFree);
}

void* mem_ReservePages(size_t bytes) {
  void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  return pages;
}

void mem_ReleasePages(void* pages, size_t bytes) { munmap(pages, bytes); }

}  // namespace ruvi
