// An allocator for the contractor's large arrays, which are read at random: an array of several megabytes is asked
// to lie in large pages, so that a walk across it misses the address cache far less often and the kernel maps it in
// a few faults rather than thousands. Smaller arrays, and systems without the hint, take ordinary memory.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ruvi {

template <class T>
struct QLXLargePageAllocator {
  using value_type = T;
  static constexpr size_t kLargePage = size_t(2) << 20;

  QLXLargePageAllocator() = default;
  template <class U>
  QLXLargePageAllocator(const QLXLargePageAllocator<U>&) {}

  T* allocate(size_t n) {
    if (n > (size_t(-1) >> 1) / sizeof(T)) throw std::bad_alloc();
    const size_t bytes = n * sizeof(T);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes >= kLargePage) {
      const size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
      if (void* p = std::aligned_alloc(kLargePage, rounded)) {
        madvise(p, rounded, MADV_HUGEPAGE);
        return static_cast<T*>(p);
      }
      throw std::bad_alloc();
    }
#endif
    // Rounded to whole cache lines, which also meets the alignment of any record here.
    static_assert(alignof(T) <= 64);
    if (void* p = std::aligned_alloc(64, (bytes + 64) / 64 * 64)) {
      return static_cast<T*>(p);
    }
    throw std::bad_alloc();
  }
  void deallocate(T* p, size_t) { std::free(p); }

  template <class U>
  bool operator==(const QLXLargePageAllocator<U>&) const {
    return true;
  }
};

}  // namespace ruvi
