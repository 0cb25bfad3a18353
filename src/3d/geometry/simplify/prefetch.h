// A hint that memory will soon be read, for walks whose next addresses are known a little before they are needed.
// Written as an instruction of its own, since the compiler's built-in hint can be dropped where several follow one
// another.
#pragma once

namespace ruvi {

inline void qlxPrefetch(const void* address) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
#else
  __builtin_prefetch(address);
#endif
}

}  // namespace ruvi
