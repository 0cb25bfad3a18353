// World-file blocks in memory, and the byte sources and sinks that files and blocks share. A data block is one
// typed block {type, priority, bytes}; as a read buffer it answers "not there yet" for bytes beyond its size, so
// a file that is still arriving can be read while it grows. A block queue hands blocks out first in, first out.
#pragma once

#include <cstdint>
#include <vector>

#include "3d/base/result.h"
#include "3d/base/unknown.h"

namespace ruvi {

class QLXReadBuffer : public virtual QLXUnknown {
 public:
  // 0 when all bytes were copied, kBytesNotYetAvailable when some are not there yet, else a failure.
  virtual QLXRESULT Read(void* destination, uint64_t offset, uint32_t count) = 0;
  virtual QLXRESULT GetTotalSize(uint64_t* out) = 0;
  virtual QLXRESULT GetFileSize(uint64_t* out) = 0;
};

class QLXWriteBuffer : public virtual QLXUnknown {
 public:
  virtual QLXRESULT Write(const void* source, uint64_t offset, uint32_t count) = 0;
};

inline constexpr uint32_t kQlxDefaultPriority = 256;

class QLXDataBlock : public virtual QLXUnknown {
 public:
  // Grows the capacity to exactly n when it is smaller (new bytes zero); the size becomes n.
  virtual QLXRESULT SetSize(uint32_t size) = 0;
  virtual QLXRESULT GetSize(uint32_t* out) = 0;
  virtual QLXRESULT SetBlockType(uint32_t type) = 0;
  virtual QLXRESULT GetBlockType(uint32_t* out) = 0;
  // The block's bytes, valid up to the size; callers write into them after SetSize.
  virtual QLXRESULT GetPointer(uint8_t** out) = 0;
  virtual uint32_t GetPriority() = 0;
  virtual void SetPriority(uint32_t priority) = 0;
};

class CQLXDataBlock final : public QLXDataBlock, public QLXReadBuffer, public QLXWriteBuffer {
 public:
  QLXRESULT SetSize(uint32_t size) override;
  QLXRESULT GetSize(uint32_t* out) override;
  QLXRESULT SetBlockType(uint32_t type) override;
  QLXRESULT GetBlockType(uint32_t* out) override;
  QLXRESULT GetPointer(uint8_t** out) override;
  uint32_t GetPriority() override { return priority_; }
  void SetPriority(uint32_t priority) override { priority_ = priority; }

  QLXRESULT Read(void* destination, uint64_t offset, uint32_t count) override;
  QLXRESULT GetTotalSize(uint64_t* out) override;
  QLXRESULT GetFileSize(uint64_t* out) override;
  QLXRESULT Write(const void* source, uint64_t offset, uint32_t count) override;

  uint32_t type() const { return type_; }
  uint32_t size() const { return size_; }
  const uint8_t* data() const { return bytes_.data(); }
  uint8_t* data() { return bytes_.data(); }

 private:
  // Resizes the byte array, answering kOutOfMemory instead of throwing.
  QLXRESULT reserve(uint64_t capacity);

  uint32_t type_ = 0;
  uint32_t priority_ = kQlxDefaultPriority;
  uint32_t size_ = 0;
  std::vector<uint8_t> bytes_;  // its size is the capacity
};

class QLXDataBlockQueue : public virtual QLXUnknown {
 public:
  // Releases the blocks not yet taken out.
  virtual QLXRESULT Clear() = 0;
  // Takes the oldest block not yet taken: 0 while more remain, kLastBlock with the last one (the queue is then
  // cleared), kQueueEmpty with no block.
  virtual QLXRESULT GetNextBlock(Ref<QLXDataBlock>* out) = 0;
  virtual QLXRESULT AppendBlock(QLXDataBlock* block) = 0;
  // A new queue holding the same blocks, with the same read position.
  virtual QLXRESULT Copy(Ref<QLXDataBlockQueue>* out) = 0;
};

class CQLXDataBlockQueue final : public QLXDataBlockQueue {
 public:
  QLXRESULT Clear() override;
  QLXRESULT GetNextBlock(Ref<QLXDataBlock>* out) override;
  QLXRESULT AppendBlock(QLXDataBlock* block) override;
  QLXRESULT Copy(Ref<QLXDataBlockQueue>* out) override;

  size_t remaining() const { return blocks_.size() - readIndex_; }

 private:
  std::vector<Ref<QLXDataBlock>> blocks_;
  size_t readIndex_ = 0;
};

}  // namespace ruvi
