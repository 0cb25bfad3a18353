// The adaptive frequency table of one context of the bit stream: 16-bit counts per symbol and, per group of four
// symbols, the total count of every symbol from that group on, so that cumulative counts cost a group sum and at
// most three counts. Symbol 0 is the escape; a new table has counted it once.
#pragma once

#include <cstdint>
#include <vector>

#include "3d/base/result.h"

namespace ruvi {

class CHistogramDynamicSparse {
 public:
  explicit CHistogramDynamicSparse(uint32_t countLimit);

  uint32_t GetTotalFrequency() const { return groups_[0]; }
  uint32_t GetCumulativeFrequency(uint32_t symbol) const;
  uint32_t GetSymbolFrequency(uint32_t symbol) const { return symbol < capacity() ? counts_[symbol] : 0; }
  uint32_t GetSymbolFromFrequency(uint32_t target) const;
  QLXRESULT AddSymbol(uint32_t symbol);

 private:
  uint32_t capacity() const { return static_cast<uint32_t>(counts_.size()); }
  void rebuildGroups();

  uint32_t countLimit_;
  std::vector<uint16_t> counts_;
  std::vector<uint16_t> groups_;
};

}  // namespace ruvi
