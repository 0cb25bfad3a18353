// Reading the fields of a sound file from a component stream: each read fills its field or fails for good, so a
// parser reads a record and then asks `result()` once.
#pragma once

#include <array>
#include <string>

#include "platform/base/bytes.h"
#include "platform/streams/zun_stream.h"

namespace ruvi {

// Holds the stream by reference, so the stream must outlive it. Reads move the stream's own
// position, which is shared with whoever else uses it.
class StreamFields {
 public:
  StreamFields(IZunStream& stream, ByteOrder order) : stream_(stream), order_(order) {}

  ZunResult result() const { return result_; }
  bool ok() const { return succeeded(result_); }
  IZunStream& stream() { return stream_; }

  // After a failure the stream is left alone and the field is zeroed, so a parser never works on
  // stale bytes.
  bool read(MutableByteSpan into) {
    if (ok()) result_ = stream_.Read(into, nullptr);
    if (!ok()) std::fill(into.begin(), into.end(), 0);
    return ok();
  }
  uint8_t u8() { return static_cast<uint8_t>(integer(1)); }
  uint16_t u16() { return static_cast<uint16_t>(integer(2)); }
  uint32_t u32() { return static_cast<uint32_t>(integer(4)); }
  int16_t i16() { return static_cast<int16_t>(u16()); }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  // Big-endian whatever order_ says, so that a code compares equal in files of either order.
  uint32_t fourCC() {
    std::array<uint8_t, 4> bytes{};
    read(bytes);
    return be_ReadU32(bytes.data());
  }
  double extended() {
    std::array<uint8_t, 10> bytes{};
    return read(bytes) ? imFloatFromFloat80(bytes) : 0.0;
  }
  std::string text(size_t count) {
    std::string out(count, '\0');
    read({reinterpret_cast<uint8_t*>(out.data()), count});
    return out;
  }
  bool skip(int64_t count) {
    int64_t at = 0;
    if (ok()) result_ = stream_.GetPos(at);
    if (ok()) result_ = stream_.SetPos(at + count);
    return ok();
  }
  bool seek(int64_t position) {
    if (ok()) result_ = stream_.SetPos(position);
    return ok();
  }
  // Gives 0 once an earlier read has failed, so check ok() before trusting it.
  int64_t position() {
    int64_t at = 0;
    if (ok()) result_ = stream_.GetPos(at);
    return at;
  }
  // Failing to learn the end counts as a failed read and stops the fields after it.
  int64_t end() {
    int64_t at = 0;
    if (ok()) result_ = stream_.GetEnd(at);
    return at;
  }
  // The first failure is kept; later ones don't replace it.
  void fail(ZunResult result) {
    if (ok()) result_ = result;
  }

 private:
  // Takes the most significant byte first: little-endian 34 12 is picked from the back and gives
  // 0x1234. The width can be at most 8.
  uint64_t integer(size_t width) {
    std::array<uint8_t, 8> bytes{};
    if (!read(std::span(bytes).first(width))) return 0;
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) value = value << 8 | bytes[order_ == ByteOrder::Big ? i : width - 1 - i];
    return value;
  }

  IZunStream& stream_;
  ByteOrder order_;
  ZunResult result_ = kOk;
};

}  // namespace ruvi
