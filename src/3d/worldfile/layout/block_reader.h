// Reads a world file block by block from any read buffer: a file on disk, or a data block that grows while the
// file is still arriving. A block that is not whole yet is answered with the buffer's "not there yet" status and
// read again by a later call; the declared file length at offset 12 bounds every read, and a block that would end
// past it, or a file that ends before it, is damaged. The length, and the frame of
// a block still arriving, are read once, so that a call for a file that grows a byte at a time reads one byte.
#pragma once

#include "3d/base/blocks/data_block.h"

namespace ruvi {

class CQLXBlockReader final : public QLXUnknown {
 public:
  // Attaches the buffer and checks the file's first four bytes.
  QLXRESULT Open(QLXReadBuffer* buffer);
  // The next block, whole, or kEndOfFileData after the last; kBadFileData for a block that crosses the declared
  // length.
  QLXRESULT ReadBlock(Ref<QLXDataBlock>* out);

 private:
  QLXRESULT checkMagic();

  Ref<QLXReadBuffer> buffer_;
  uint64_t offset_ = 0;
  bool magicChecked_ = false;
  bool lengthKnown_ = false;
  uint64_t fileLength_ = 0;
  bool frameKnown_ = false;  // the type and size of the block at offset_
  uint32_t type_ = 0, size_ = 0;
};

}  // namespace ruvi
