// Compiling a hot loop twice, so that the loader picks the wider vectors where the processor has them. The picking runs
// before a sanitiser has started, and Clang cannot clone templates.
#pragma once

#if defined(__x86_64__) && defined(__OPTIMIZE__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
#define RUVI_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define RUVI_WIDE_VECTORS
#endif
