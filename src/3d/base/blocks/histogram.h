// The adaptive frequency table of one context of the bit stream: a 16-bit count per symbol, symbol 0 the escape,
// which a new table has counted once. The cumulative counts that the coder asks for come from a tree of partial sums
// over the counts, so that learning a symbol, finding one and counting those below it each cost a few steps however
// large the symbol: the magnitudes of finely quantised geometry run into the tens of thousands.
#pragma once

#include <cstdint>
#include <vector>

#include "3d/base/result.h"

namespace ruvi {

class CHistogramDynamicSparse {
 public:
  explicit CHistogramDynamicSparse(uint32_t countLimit);

  uint32_t GetTotalFrequency() const { return total_; }
  // The total count of the symbols below `symbol`.
  uint32_t GetCumulativeFrequency(uint32_t symbol) const;
  uint32_t GetSymbolFrequency(uint32_t symbol) const { return symbol < size() ? counts_[symbol] : 0; }
  // The symbol whose counts span `target` from its cumulative count on, which goes to `cumulative` when one is
  // given; 0 at or past the total.
  uint32_t GetSymbolFromFrequency(uint32_t target, uint32_t* cumulative = nullptr) const;
  QLXRESULT AddSymbol(uint32_t symbol);

 private:
  // The symbols the table has room for, a power of two; those past it have no count.
  uint32_t size() const { return static_cast<uint32_t>(counts_.size()); }
  void count(uint32_t symbol);
  void rebuildSums();

  uint32_t countLimit_;
  uint32_t total_ = 0;
  std::vector<uint16_t> counts_;
  // sums_[i], for i from 1, is the total count of the symbols from i - (i & -i) to i - 1.
  std::vector<uint32_t> sums_;
};

}  // namespace ruvi
