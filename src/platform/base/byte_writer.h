// Builds a run of bytes field by field, in either byte order.
#pragma once

#include <bit>
#include <utility>

#include "platform/base/bytes.h"

namespace ruvi {

// Appends at the end of one growing buffer. The byte order may change between fields: it applies
// to later writes and patches, and bytes already written stay.
class ByteWriter {
 public:
  explicit ByteWriter(ByteOrder order = ByteOrder::Big) : order_(order) {}

  ByteOrder order() const { return order_; }
  void setOrder(ByteOrder order) { order_ = order; }
  size_t size() const { return data_.size(); }
  const Bytes& data() const { return data_; }
  // Leaves the writer empty, so positions count from zero again.
  Bytes take() { return std::exchange(data_, {}); }

  void u8(uint8_t value) { data_.push_back(value); }
  void u16(uint16_t value) { append(value, 2); }
  void u32(uint32_t value) { append(value, 4); }
  void u64(uint64_t value) { append(value, 8); }
  void i8(int8_t value) { u8(value); }
  void i16(int16_t value) { u16(value); }
  void i32(int32_t value) { u32(value); }
  void i64(int64_t value) { u64(value); }
  void f32(float value) { u32(std::bit_cast<uint32_t>(value)); }
  void f64(double value) { u64(std::bit_cast<uint64_t>(value)); }
  // The span must not view this writer's own data, since growing may move it.
  void bytes(ByteSpan bytes) { data_.insert(data_.end(), bytes.begin(), bytes.end()); }
  void text(std::string_view text) { bytes(asBytes(text)); }
  void zeros(size_t count) { data_.resize(size() + count); }
  // The multiple must not be zero. A size of 10 aligned to 4 gains 2 zeros; a size of 12 gains
  // none.
  void alignTo(size_t multiple) { zeros((multiple - size() % multiple) % multiple); }

  // Overwrite a field written earlier, such as a length that was not known then.
  void patchU16(size_t position, uint16_t value) { store(position, value, 2); }
  // Does not grow the data: all four bytes must already be there.
  void patchU32(size_t position, uint32_t value) { store(position, value, 4); }

 private:
  void append(uint64_t value, size_t width) {
    zeros(width);
    store(size() - width, value, width);
  }
  void store(size_t position, uint64_t value, size_t width) {
    // Takes the lowest byte first and, for big-endian, fills from the far end: 0x1234 puts 34 at
    // position + 1, then 12 at position.
    for (size_t i = 0; i < width; ++i, value >>= 8) {
      data_[position + (order_ == ByteOrder::Big ? width - 1 - i : i)] = static_cast<uint8_t>(value);
    }
  }

  Bytes data_;
  ByteOrder order_;
};

}  // namespace ruvi
