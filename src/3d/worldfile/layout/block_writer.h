// Writes a world file block by block into a write buffer: the header at once, then each block framed with its type
// and size and padded to four bytes, with the header's file length rewritten after every block, so that a file
// written partly is always consistent.
#pragma once

#include "3d/base/blocks/data_block.h"

namespace ruvi {

class CQLXBlockWriter final : public QLXUnknown {
 public:
  QLXRESULT Open(QLXWriteBuffer* buffer);
  QLXRESULT WriteBlock(QLXDataBlock* block);
  uint64_t total() const { return total_; }

 private:
  QLXRESULT frame(uint32_t type, uint32_t size);

  Ref<QLXWriteBuffer> buffer_;
  uint64_t total_ = 0;
};

}  // namespace ruvi
