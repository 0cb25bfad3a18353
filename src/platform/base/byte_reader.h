// The bounds-checked reader under every decoder. A read past the end answers zero and marks the reader as failed
// for good, so a decoder reads a whole record and then asks `ok()` once.
#pragma once

#include <bit>
#include <optional>
#include <string>

#include "platform/base/bytes.h"

namespace ruvi {

class ByteReader {
 public:
  explicit ByteReader(ByteSpan data, ByteOrder order = ByteOrder::Big) : data_(data), order_(order) {}

  bool ok() const { return ok_; }
  void fail() {
    ok_ = false;
    position_ = data_.size();
  }

  ByteOrder order() const { return order_; }
  void setOrder(ByteOrder order) { order_ = order; }
  size_t size() const { return data_.size(); }
  size_t position() const { return position_; }
  size_t remaining() const { return data_.size() - position_; }
  bool atEnd() const { return remaining() == 0; }

  bool seek(size_t position) {
    if (!ok_ || position > data_.size()) {
      fail();
    } else {
      position_ = position;
    }
    return ok_;
  }
  bool skip(size_t count) {
    bytes(count);
    return ok_;
  }

  uint8_t u8() { return integer<uint8_t>(); }
  uint16_t u16() { return integer<uint16_t>(); }
  uint32_t u32() { return integer<uint32_t>(); }
  uint64_t u64() { return integer<uint64_t>(); }
  int8_t i8() { return static_cast<int8_t>(u8()); }
  int16_t i16() { return static_cast<int16_t>(u16()); }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  int64_t i64() { return static_cast<int64_t>(u64()); }
  float f32() { return std::bit_cast<float>(u32()); }
  double f64() { return std::bit_cast<double>(u64()); }

  // The next `count` bytes, or none when fewer remain.
  ByteSpan bytes(size_t count) {
    if (count > remaining()) {
      fail();
      return {};
    }
    position_ += count;
    return data_.subspan(position_ - count, count);
  }
  ByteSpan rest() { return bytes(remaining()); }
  std::string text(size_t count) { return std::string(asText(bytes(count))); }

  // A reader over the next `count` bytes; both fail when fewer remain.
  ByteReader sub(size_t count) {
    ByteReader part(bytes(count), order_);
    part.ok_ = ok_;
    return part;
  }

  // Whether `count` records of that size remain.
  bool holds(uint64_t count, size_t recordSize) const { return ok_ && count <= remaining() / recordSize; }

  // Reads a 32-bit count, and fails unless that many records remain.
  std::optional<size_t> countOf(size_t recordSize) {
    const uint32_t count = u32();
    if (holds(count, recordSize)) return count;
    fail();
    return std::nullopt;
  }

 private:
  template <class T>
  T integer() {
    const ByteSpan field = bytes(sizeof(T));
    if (field.empty()) return 0;
    uint64_t value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) value = value << 8 | field[order_ == ByteOrder::Big ? i : sizeof(T) - 1 - i];
    return static_cast<T>(value);
  }

  ByteSpan data_;
  size_t position_ = 0;
  ByteOrder order_;
  bool ok_ = true;
};

}  // namespace ruvi
