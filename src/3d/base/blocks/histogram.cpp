/*
 * Keeps symbol counts and a binary indexed tree over them in step. A single count updates the tree
 * in place, while halving or growing the table rebuilds it from the counts. Lookups check the
 * total first and then walk the tree, so total, counts and tree must change together.
 */
#include "3d/base/blocks/histogram.h"

#include <algorithm>
#include <bit>
#include <new>

namespace ruvi {

namespace {
constexpr uint32_t kInitialSymbols = 32;
constexpr uint32_t kLargestCounted = 65535;
}  // namespace

CHistogramDynamicSparse::CHistogramDynamicSparse(uint32_t countLimit)
    : countLimit_(countLimit), counts_(kInitialSymbols), sums_(kInitialSymbols + 1) {
  count(0);
}

uint32_t CHistogramDynamicSparse::GetCumulativeFrequency(uint32_t symbol) const {
  if (symbol >= size()) return total_;
  uint32_t cumulative = 0;
  // Clearing the lowest set bit moves to the range before: symbol 6 adds sums_[6] (symbols 4 and
  // 5) and sums_[4] (0 to 3).
  for (uint32_t i = symbol; i > 0; i &= i - 1) cumulative += sums_[i];
  return cumulative;
}

uint32_t CHistogramDynamicSparse::GetSymbolFromFrequency(uint32_t target, uint32_t* cumulative) const {
  if (cumulative) *cumulative = 0;
  if (target >= total_) return 0;
  // The most symbols whose counts together stay at or below the target: the next one spans it.
  uint32_t below = 0, counted = 0;
  // Halving steps reach every position only because the size is a power of two.
  for (uint32_t step = size(); step > 0; step >>= 1) {
    if (below + step <= size() && counted + sums_[below + step] <= target) {
      below += step;
      counted += sums_[below];
    }
  }
  if (cumulative) *cumulative = counted;
  return below;
}

void CHistogramDynamicSparse::count(uint32_t symbol) {
  ++counts_[symbol];
  ++total_;
  for (uint32_t i = symbol + 1; i <= size(); i += i & (~i + 1)) ++sums_[i];
}

void CHistogramDynamicSparse::rebuildSums() {
  std::fill(sums_.begin(), sums_.end(), 0);
  for (uint32_t i = 1; i <= size(); ++i) {
    sums_[i] += counts_[i - 1];
    if (const uint32_t parent = i + (i & (~i + 1)); parent <= size()) sums_[parent] += sums_[i];
  }
}

QLXRESULT CHistogramDynamicSparse::AddSymbol(uint32_t symbol) {
  if (symbol > kLargestCounted) return qlx::kOk;
  if (total_ >= countLimit_) {
    total_ = 0;
    for (uint16_t& n : counts_) total_ += n >>= 1;
    // Halving turns a count of 1 into 0; this keeps the escape findable.
    ++counts_[0];
    ++total_;
    rebuildSums();
  }
  if (symbol >= size()) {
    try {
      counts_.resize(std::bit_ceil(symbol + 1));
      sums_.resize(counts_.size() + 1);
    } catch (const std::bad_alloc&) {
      return qlx::kOutOfMemory;
    }
    // The new upper nodes also cover old symbols, so zeros there would be wrong.
    rebuildSums();
  }
  count(symbol);
  return qlx::kOk;
}

}  // namespace ruvi
