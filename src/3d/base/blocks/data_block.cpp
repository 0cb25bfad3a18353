/*
 * Keeps a block's bytes in a vector whose length is the capacity, with the used size counted
 * apart, and hands blocks through a queue by reference. SetSize and Write grow the vector through
 * reserve, while Read and GetFileSize go by the used size, so spare room is not taken for data.
 * The queue moves a read index over its list and drops the list once the last block is taken.
 */
#include "3d/base/blocks/data_block.h"

#include <cstring>
#include <new>

namespace ruvi {

namespace {
// A block's bytes are counted in 32 bits in the file.
constexpr uint64_t kMaxBlockBytes = 0xFFFFFFFF;
// Room added when a write runs past the end, so that appending costs few reallocations.
constexpr uint64_t kWriteSlack = 4096;
}  // namespace

QLXRESULT CQLXDataBlock::reserve(uint64_t capacity) {
  if (capacity > kMaxBlockBytes) return qlx::kOutOfMemory;
  try {
    bytes_.resize(capacity);
  } catch (const std::bad_alloc&) {
    return qlx::kOutOfMemory;
  }
  return qlx::kOk;
}

// Shrinking lowers only the size; growing again within the capacity shows the bytes as they were
// left, not zeros.
QLXRESULT CQLXDataBlock::SetSize(uint32_t size) {
  if (size > bytes_.size()) {
    if (const QLXRESULT grown = reserve(size); qlxFailed(grown)) return grown;
  }
  size_ = size;
  return qlx::kOk;
}

QLXRESULT CQLXDataBlock::GetSize(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  *out = size_;
  return qlx::kOk;
}

QLXRESULT CQLXDataBlock::SetBlockType(uint32_t type) {
  type_ = type;
  return qlx::kOk;
}

QLXRESULT CQLXDataBlock::GetBlockType(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  *out = type_;
  return qlx::kOk;
}

// The pointer holds until the capacity next grows, as the vector may then move its bytes.
QLXRESULT CQLXDataBlock::GetPointer(uint8_t** out) {
  if (!out) return qlx::kNullPointer;
  *out = bytes_.data();
  return qlx::kOk;
}

QLXRESULT CQLXDataBlock::Read(void* destination, uint64_t offset, uint32_t count) {
  if (!destination) return qlx::kNullPointer;
  // Compared with the size and not the capacity, so the slack after a write counts as not yet
  // arrived.
  if (offset + count > size_) return qlx::kBytesNotYetAvailable;
  // An empty vector may have a null pointer, which memcpy must not get even for 0 bytes.
  if (count) std::memcpy(destination, bytes_.data() + offset, count);
  return qlx::kOk;
}

QLXRESULT CQLXDataBlock::GetTotalSize(uint64_t* out) { return out ? qlx::kNotSupported : qlx::kNullPointer; }

QLXRESULT CQLXDataBlock::GetFileSize(uint64_t* out) {
  if (!out) return qlx::kNullPointer;
  *out = size_;
  return qlx::kOk;
}

QLXRESULT CQLXDataBlock::Write(const void* source, uint64_t offset, uint32_t count) {
  if (!source) return qlx::kNullPointer;
  const uint64_t end = offset + count;
  if (end > kMaxBlockBytes) return qlx::kOutOfMemory;
  if (end > bytes_.size()) {
    // Ten bytes written at offset 0 of an empty block give a capacity of 4106 and a size of 10.
    if (const QLXRESULT grown = reserve(std::min(end + kWriteSlack, kMaxBlockBytes)); qlxFailed(grown)) return grown;
  }
  if (count) std::memcpy(bytes_.data() + offset, source, count);
  // A write inside the block leaves the size alone; one starting beyond it takes the bytes between
  // into the block.
  if (end > size_) size_ = static_cast<uint32_t>(end);
  return qlx::kOk;
}

QLXRESULT CQLXDataBlockQueue::Clear() {
  blocks_.clear();
  // Reset together with the list, since remaining() subtracts the index from the list's length.
  readIndex_ = 0;
  return qlx::kOk;
}

QLXRESULT CQLXDataBlockQueue::GetNextBlock(Ref<QLXDataBlock>* out) {
  if (!out) return qlx::kNullPointer;
  if (readIndex_ >= blocks_.size()) {
    *out = nullptr;
    return qlx::kQueueEmpty;
  }
  *out = std::move(blocks_[readIndex_++]);
  if (readIndex_ < blocks_.size()) return qlx::kOk;
  Clear();
  return qlx::kLastBlock;
}

QLXRESULT CQLXDataBlockQueue::AppendBlock(QLXDataBlock* block) {
  if (!block) return qlx::kNullPointer;
  try {
    blocks_.emplace_back(block);
  } catch (const std::bad_alloc&) {
    return qlx::kOutOfMemory;
  }
  return qlx::kOk;
}

QLXRESULT CQLXDataBlockQueue::Copy(Ref<QLXDataBlockQueue>* out) {
  if (!out) return qlx::kNullPointer;
  const auto copy = makeRef<CQLXDataBlockQueue>();
  // Copies references, so both queues share the blocks and a change to a block's bytes shows in
  // both. The slots already taken come along, which keeps the read index valid.
  copy->blocks_ = blocks_;
  copy->readIndex_ = readIndex_;
  *out = copy;
  return qlx::kOk;
}

}  // namespace ruvi
