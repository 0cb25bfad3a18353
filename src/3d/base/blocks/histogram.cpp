#include "3d/base/blocks/histogram.h"

#include <new>

namespace ruvi {

namespace {
constexpr uint32_t kInitialSymbols = 100;
constexpr uint32_t kGrowth = 100;
constexpr uint32_t kLargestCounted = 65535;
}  // namespace

CHistogramDynamicSparse::CHistogramDynamicSparse(uint32_t countLimit)
    : countLimit_(countLimit), counts_(kInitialSymbols), groups_(kInitialSymbols / 4 + 1) {
  counts_[0] = 1;
  groups_[0] = 1;
}

uint32_t CHistogramDynamicSparse::GetCumulativeFrequency(uint32_t symbol) const {
  if (symbol > capacity()) return GetTotalFrequency();
  const uint32_t group = symbol / 4;
  uint32_t cumulative = GetTotalFrequency() - groups_[group];
  for (uint32_t s = group * 4; s < symbol; ++s) cumulative += counts_[s];
  return cumulative;
}

uint32_t CHistogramDynamicSparse::GetSymbolFromFrequency(uint32_t target) const {
  const uint32_t total = GetTotalFrequency();
  if (target >= total) return 0;
  // The group sums fall as the group number rises: find the last group that starts at or below the target.
  uint32_t low = 0, high = static_cast<uint32_t>(groups_.size()) - 1;
  while (low < high) {
    const uint32_t middle = (low + high + 1) / 2;
    if (total - groups_[middle] <= target) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  uint32_t cumulative = total - groups_[low];
  for (uint32_t s = low * 4; s < capacity(); ++s) {
    cumulative += counts_[s];
    if (target < cumulative) return s;
  }
  return 0;
}

void CHistogramDynamicSparse::rebuildGroups() {
  uint32_t sum = 0;
  for (uint32_t s = capacity(); s-- > 0;) {
    sum += counts_[s];
    if (s % 4 == 0) groups_[s / 4] = static_cast<uint16_t>(sum);
  }
}

QLXRESULT CHistogramDynamicSparse::AddSymbol(uint32_t symbol) {
  if (symbol > kLargestCounted) return qlx::kOk;
  if (GetTotalFrequency() >= countLimit_) {
    for (uint16_t& count : counts_) count >>= 1;
    rebuildGroups();
    ++counts_[0];
    ++groups_[0];
  }
  if (symbol >= capacity()) {
    try {
      counts_.resize(symbol + kGrowth);
      groups_.resize((symbol + kGrowth) / 4 + 1);
    } catch (const std::bad_alloc&) {
      return qlx::kOutOfMemory;
    }
  }
  ++counts_[symbol];
  for (uint32_t group = 0; group <= symbol / 4; ++group) ++groups_[group];
  return qlx::kOk;
}

}  // namespace ruvi
