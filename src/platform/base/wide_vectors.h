// Compiling a hot loop twice, so that the loader picks the wider vectors where the processor has them. The picking runs
// before a sanitiser has started, and Clang cannot clone templates.
#pragma once

#if defined(__x86_64__) && defined(__OPTIMIZE__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
#define RUVI_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
// Where the best form of a loop differs with the width, two functions of one name and type, one of each form, and the
// loader picks one as it picks a clone. Vectors wider than the processor's registers live in memory, so that sums kept
// in eight lanes through a loop go to memory and back at each step without AVX2.
#define RUVI_WIDE_VERSIONS 1
#define RUVI_WIDE_VERSION __attribute__((target("avx2")))
#define RUVI_NARROW_VERSION __attribute__((target("default")))
#else
#define RUVI_WIDE_VECTORS
#define RUVI_WIDE_VERSIONS 0
#endif
