/*
 * Appends blocks at one running offset, total_, which is both where the next byte goes and the
 * length stored in the file. Open comes first and sends the header through WriteBlock like an
 * ordinary block, so the header gets its frame and length the same way as the rest.
 */
#include "3d/worldfile/layout/block_writer.h"

#include "3d/base/blocks/bit_stream.h"
#include "3d/base/blocks/block_types.h"

namespace ruvi {

namespace {

// Lowest byte first whatever the machine's own order, as the reader expects: 0x0102 is stored as
// 02 01 00 00.
void put32(uint8_t* bytes, uint64_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(value >> (8 * i));
}

}  // namespace

QLXRESULT CQLXBlockWriter::Open(QLXWriteBuffer* buffer) {
  if (!buffer) return qlx::kNullPointer;
  if (buffer_) return qlx::kWrongState;
  buffer_ = buffer;
  total_ = 0;
  CQLXBitStream header;
  header.WriteU32(block::kFormatVersion);
  // Holds the place of the file length: 8 frame bytes and the 4 of the version put it at offset
  // 12, where WriteBlock stores the total.
  header.WriteU32(0);
  Ref<QLXDataBlock> payload;
  if (const QLXRESULT made = header.GetDataBlock(&payload); qlxFailed(made)) return made;
  payload->SetBlockType(block::kFileHeader);
  return WriteBlock(payload.get());
}

QLXRESULT CQLXBlockWriter::frame(uint32_t type, uint32_t size) {
  uint8_t bytes[block::kFrameBytes];
  put32(bytes, type);
  put32(bytes + 4, size);
  const QLXRESULT written = buffer_->Write(bytes, total_, block::kFrameBytes);
  if (qlxSucceeded(written)) total_ += block::kFrameBytes;
  return written;
}

QLXRESULT CQLXBlockWriter::WriteBlock(QLXDataBlock* block) {
  if (!block) return qlx::kNullPointer;
  if (!buffer_) return qlx::kNotInitialised;
  uint32_t type = 0, size = 0;
  uint8_t* bytes = nullptr;
  block->GetBlockType(&type);
  block->GetSize(&size);
  block->GetPointer(&bytes);
  // The file length at offset 12 is a 32-bit field.
  if (total_ + block::kFrameBytes + size + 3 > UINT32_MAX) return qlx::kOutOfRange;
  if (const QLXRESULT framed = frame(type, size); qlxFailed(framed)) return framed;
  if (size > 0) {
    if (const QLXRESULT written = buffer_->Write(bytes, total_, size); qlxFailed(written)) return written;
    total_ += size;
  }
  // The frame keeps the unpadded size; a size of 5 gives 3 zero bytes here, a size of 8 none.
  if (const uint32_t padding = (0u - size) & 3; padding != 0) {
    static constexpr uint8_t kZeros[3] = {};
    if (const QLXRESULT written = buffer_->Write(kZeros, total_, padding); qlxFailed(written)) return written;
    total_ += padding;
  }
  uint8_t length[4];
  put32(length, total_);
  return buffer_->Write(length, block::kFileLengthOffset, 4);
}

}  // namespace ruvi
