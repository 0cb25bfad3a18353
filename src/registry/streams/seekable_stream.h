// The rules that every stream over bytes with a known end shares: open and closed, modes, the position, short reads. A
// class supplies only the storage.
#pragma once

#include <optional>

#include "platform/streams/zun_stream.h"

namespace ruvi {

class SeekableStream : public IZunStream2 {
 public:
  ZunResult Open(StreamMode mode, StreamSettings settings) override;
  ZunResult Close() override;
  // Without `count`, fewer bytes than asked for are an error and none are taken.
  ZunResult Read(std::span<uint8_t> buffer, size_t* count) override;
  ZunResult ReadAhead(std::span<uint8_t> buffer, size_t* count) override;
  ZunResult Write(ByteSpan bytes, size_t* count) override;
  ZunResult GetPos(int64_t& position) override;
  ZunResult SetPos(int64_t position) override;
  ZunResult GetEnd(int64_t& end) override;
  ZunResult Flush() override { return mode_ ? flushStorage() : kErrStreamNotOpen; }
  ZunResult GetModeAndSettings(StreamMode& mode, StreamSettings& settings) override;

  ZunResult Seek(int64_t offset, SeekOrigin origin) override;
  ZunResult GetCurrentLength(int64_t& length) override { return GetEnd(length); }

 protected:
  bool isOpen() const { return mode_.has_value(); }
  virtual ZunResult openStorage(StreamMode) { return kOk; }
  virtual ZunResult closeStorage() { return kOk; }
  virtual ZunResult flushStorage() { return kOk; }
  virtual int64_t storageSize() = 0;
  // A read lies within the size; a write starts within it.
  virtual ZunResult readAt(int64_t position, std::span<uint8_t> buffer) = 0;
  virtual ZunResult writeAt(int64_t position, ByteSpan bytes) = 0;

 private:
  std::optional<StreamMode> mode_;  // Set while open.
  StreamSettings settings_ = {};
  int64_t position_ = 0;
};

}  // namespace ruvi
