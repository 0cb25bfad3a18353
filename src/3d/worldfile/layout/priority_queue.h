// Orders a world's blocks for writing: groups of ascending priority, each group's blocks in the order they came,
// and each group announced by a priority marker block, so that a file streams its most important blocks first.
#pragma once

#include <map>
#include <vector>

#include "3d/base/blocks/data_block.h"

namespace ruvi {

class CQLXBlockPriorityQueue final : public QLXDataBlockQueue {
 public:
  QLXRESULT Clear() override;
  // A marker block for each group, then the group's blocks.
  QLXRESULT GetNextBlock(Ref<QLXDataBlock>* out) override;
  // Refused once the first block has been taken out.
  QLXRESULT AppendBlock(QLXDataBlock* block) override;
  QLXRESULT Copy(Ref<QLXDataBlockQueue>* out) override;

 private:
  std::map<uint32_t, std::vector<Ref<QLXDataBlock>>> groups_;
  bool started_ = false;
  bool markerSent_ = false;
  size_t next_ = 0;
};

}  // namespace ruvi
