#include "3d/worldfile/layout/block_reader.h"

#include "3d/base/blocks/block_types.h"

namespace ruvi {

namespace {
uint32_t littleEndian(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

// Every read is within the declared length: a source that has ended there, as a file on disk answers, is cut short.
QLXRESULT within(QLXRESULT read) { return read == qlx::kEndOfFileData ? qlx::kBadFileData : read; }
}  // namespace

QLXRESULT CQLXBlockReader::Open(QLXReadBuffer* buffer) {
  buffer_ = nullptr;
  offset_ = 0;
  lengthKnown_ = frameKnown_ = false;
  if (!buffer) return qlx::kNullPointer;
  buffer_ = buffer;
  if (magicChecked_) return qlx::kOk;
  return checkMagic();
}

QLXRESULT CQLXBlockReader::checkMagic() {
  uint8_t magic[4];
  const QLXRESULT read = buffer_->Read(magic, 0, 4);
  if (read == qlx::kOk) {
    if (littleEndian(magic) == block::kFileHeader) {
      magicChecked_ = true;
      return qlx::kOk;
    }
    buffer_ = nullptr;
    return qlx::kBadFileData;
  }
  if (qlxFailed(read)) buffer_ = nullptr;
  return within(read);
}

QLXRESULT CQLXBlockReader::ReadBlock(Ref<QLXDataBlock>* out) {
  if (!out) return qlx::kNullPointer;
  if (!magicChecked_) {
    if (!buffer_) return qlx::kNotInitialised;
    if (const QLXRESULT checked = checkMagic(); checked != qlx::kOk) return checked;
  }
  if (!buffer_) return qlx::kNotInitialised;
  if (!lengthKnown_) {
    uint8_t word[4];
    if (const QLXRESULT read = buffer_->Read(word, block::kFileLengthOffset, 4); read != qlx::kOk) {
      return within(read);
    }
    fileLength_ = littleEndian(word);
    lengthKnown_ = true;
  }
  // The file ends where it says it does, once every byte it declares is there: a file cut short, even in the padding
  // of its last block, is damaged, however well its blocks end.
  if (offset_ >= fileLength_) {
    uint8_t last;
    const QLXRESULT read = fileLength_ > 0 ? buffer_->Read(&last, fileLength_ - 1, 1) : qlx::kBadFileData;
    return read == qlx::kOk ? qlx::kEndOfFileData : within(read);
  }
  if (!frameKnown_) {
    uint8_t frame[block::kFrameBytes];
    if (const QLXRESULT read = buffer_->Read(frame, offset_, block::kFrameBytes); read != qlx::kOk) {
      return within(read);
    }
    type_ = littleEndian(frame);
    size_ = littleEndian(frame + 4);
    frameKnown_ = true;
  }
  const uint32_t type = type_, size = size_;
  const uint64_t end = offset_ + block::kFrameBytes + size;
  // A writer counts every block it appends in the length, so a block that ends past it is damaged, not the end.
  if (end > fileLength_) return qlx::kBadFileData;
  // The payload's size comes from the file: make sure its last byte is there before making room for it.
  if (size > 0) {
    uint8_t last;
    if (const QLXRESULT read = buffer_->Read(&last, end - 1, 1); read != qlx::kOk) return within(read);
  }
  const auto block = makeRef<CQLXDataBlock>();
  block->SetBlockType(type);
  if (const QLXRESULT sized = block->SetSize(size); qlxFailed(sized)) return sized;
  if (size > 0) {
    const QLXRESULT read = buffer_->Read(block->data(), offset_ + block::kFrameBytes, size);
    if (read != qlx::kOk) return within(read);
  }
  offset_ = (end + 3) & ~uint64_t{3};
  frameKnown_ = false;
  *out = block;
  return qlx::kOk;
}

}  // namespace ruvi
