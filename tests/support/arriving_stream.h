// A stream whose bytes arrive as a test lets them: a read beyond them takes what is there and answers "not there
// yet", and its end is known only once all have arrived.
#pragma once

#include <algorithm>

#include "registry/streams/seekable_stream.h"

namespace ruvi {

class ArrivingStream final : public Component<SeekableStream> {
 public:
  explicit ArrivingStream(Bytes bytes) : bytes_(std::move(bytes)) {}
  size_t arrived = 0;

  ZunResult Read(std::span<uint8_t> buffer, size_t* count) override {
    size_t got = 0;
    const ZunResult result = SeekableStream::Read(buffer, &got);
    if (count) *count = got;
    return got < buffer.size() && arrived < bytes_.size() ? kErrDataNotAvailable : result;
  }
  ZunResult GetEnd(int64_t& end) override {
    return arrived < bytes_.size() ? kErrDataNotAvailable : SeekableStream::GetEnd(end);
  }

 protected:
  int64_t storageSize() override { return static_cast<int64_t>(std::min(arrived, bytes_.size())); }
  ZunResult readAt(int64_t position, std::span<uint8_t> buffer) override {
    std::copy_n(bytes_.begin() + position, buffer.size(), buffer.begin());
    return kOk;
  }
  ZunResult writeAt(int64_t, ByteSpan) override { return kErrStreamMode; }

 private:
  Bytes bytes_;
};

}  // namespace ruvi
