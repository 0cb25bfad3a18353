// A buffered byte stream over a memory handle, a file or a component stream. Failures post to the `ErrorWord`, and a
// typed read that fails answers zero. Decoders usually read a whole block and parse it with a `ByteReader`.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"
#include "platform/base/mem_handle.h"
#include "platform/streams/zun_stream.h"

namespace ruvi {

enum class StreamAccess { Read = 1, Write = 2, ReadWrite = 3 };

class BufStream {
 public:
  // What lies beneath the buffer. Its operations post their own errors.
  struct Device {
    virtual ~Device() = default;
    virtual size_t readAt(int64_t position, MutableByteSpan buffer) = 0;
    virtual bool writeAt(int64_t position, ByteSpan bytes) = 0;
    virtual int64_t length() = 0;
    virtual bool flush() { return true; }
    virtual Ref<IZunStream> component() { return nullptr; }
    virtual Ref<MemHandle> handle() { return nullptr; }
  };

  BufStream(std::unique_ptr<Device> device, StreamAccess access, size_t blockSize, int64_t position = 0);
  ~BufStream();

  int64_t position() const { return position_; }
  int64_t length();
  int64_t remaining() { return std::max<int64_t>(0, length() - position_); }
  bool seek(int64_t offset, SeekOrigin origin = SeekOrigin::Start);

  bool read(MutableByteSpan buffer);
  // Reads as much of the buffer as there is; the end of the data is no error.
  size_t readSome(MutableByteSpan buffer);
  // Allocates only what the stream really holds.
  std::optional<Bytes> readBytes(size_t count);
  std::optional<Bytes> readRest() { return readBytes(remaining()); }
  uint8_t readU8() { return static_cast<uint8_t>(readInteger(1, ByteOrder::Big)); }
  uint16_t readU16(ByteOrder order = ByteOrder::Big) { return static_cast<uint16_t>(readInteger(2, order)); }
  uint32_t readU32(ByteOrder order = ByteOrder::Big) { return static_cast<uint32_t>(readInteger(4, order)); }
  int16_t readI16(ByteOrder order = ByteOrder::Big) { return static_cast<int16_t>(readU16(order)); }
  int32_t readI32(ByteOrder order = ByteOrder::Big) { return static_cast<int32_t>(readU32(order)); }
  double readF64(ByteOrder order = ByteOrder::Big) { return std::bit_cast<double>(readInteger(8, order)); }

  bool write(ByteSpan bytes);
  bool writeU8(uint8_t value) { return writeInteger(value, 1, ByteOrder::Big); }
  bool writeU16(uint16_t value, ByteOrder order = ByteOrder::Big) { return writeInteger(value, 2, order); }
  bool writeU32(uint32_t value, ByteOrder order = ByteOrder::Big) { return writeInteger(value, 4, order); }
  bool writeF64(double value) { return writeInteger(std::bit_cast<uint64_t>(value), 8, ByteOrder::Big); }
  bool flush();

  // The component stream beneath, moved to this stream's position; null for a file or a handle.
  Ref<IZunStream> component();
  // The handle beneath; null for a file or a component stream.
  Ref<MemHandle> handle() { return device_->handle(); }

 private:
  uint64_t readInteger(size_t width, ByteOrder order);
  bool writeInteger(uint64_t value, size_t width, ByteOrder order);
  bool permits(StreamAccess access) const;
  bool writeOut();
  size_t copyFromBlock(MutableByteSpan buffer);

  std::unique_ptr<Device> device_;
  StreamAccess access_;
  size_t blockSize_;
  int64_t position_;
  Bytes block_;  // bytes read ahead or, when `dirty_`, not yet written
  int64_t blockStart_ = 0;
  bool dirty_ = false;
};

// Each answers null when the stream cannot be opened.
std::unique_ptr<BufStream> strm_OpenHandle(Ref<MemHandle> handle, StreamAccess access);
std::unique_ptr<BufStream> strm_NewMemory(Bytes contents = {});
// Starts at the component's position. With `openAndClose` the component is opened now and closed with the stream.
std::unique_ptr<BufStream> strm_OpenComponentStream(Ref<IZunStream> stream, StreamAccess access,
                                                    bool openAndClose = false);

bool strm_CopyRange(BufStream& to, int64_t toPosition, BufStream& from, int64_t fromPosition, int64_t length);

}  // namespace ruvi
