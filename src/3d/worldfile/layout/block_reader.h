// Reads a world file block by block from any read buffer: a file on disk, or a data block that grows while the
// file is still arriving. A block that is not whole yet is answered with the buffer's "not there yet" status and
// read again by a later call; the declared file length at offset 12 bounds every read.
#pragma once

#include "3d/base/blocks/data_block.h"

namespace ruvi {

class CQLXBlockReader final : public QLXUnknown {
 public:
  // Attaches the buffer and checks the file's first four bytes.
  QLXRESULT Open(QLXReadBuffer* buffer);
  // The next block, whole, or kEndOfFileData after the last.
  QLXRESULT ReadBlock(Ref<QLXDataBlock>* out);

 private:
  QLXRESULT checkMagic();

  Ref<QLXReadBuffer> buffer_;
  uint64_t offset_ = 0;
  bool magicChecked_ = false;
};

}  // namespace ruvi
