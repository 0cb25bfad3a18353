// A block's payload with compressed values, coded by hand as the file format describes its bit stream: a 16-bit
// arithmetic coder over numbered contexts, each an adaptive table of the counts seen so far in this block or a
// uniform one of a fixed size, symbol 0 escaping to the plain value, and plain values coded as bytes of the uniform
// 256-symbol context whenever the coder holds pending bits. Written for fixtures the player's own writer does not make,
// such as a progressive mesh of a shape chosen for the test.
#pragma once

#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "3d/worldfile/hand_laid_world.h"

namespace ruvi {

class HandCodedPayload {
 public:
  // The count limit of adaptive tables: 256 in the geometry blocks that are read so, 8191 elsewhere.
  explicit HandCodedPayload(uint32_t countLimit = 8191) : limit_(countLimit) {}

  HandCodedPayload& u8(uint8_t v) {
    if (idle()) {
      for (int bit = 0; bit < 8; ++bit) put((v >> bit) & 1);
    } else {
      encode(reversed(v), 1, kByteSymbols);
    }
    return *this;
  }
  HandCodedPayload& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
  HandCodedPayload& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
  HandCodedPayload& f32(float v) { return u32(std::bit_cast<uint32_t>(v)); }
  HandCodedPayload& text(const std::string& s) {
    u16(uint16_t(s.size()));
    for (const char c : s) u8(uint8_t(c));
    return *this;
  }

  // A compressed value of `width` bytes (1 or 4) in `context`.
  HandCodedPayload& coded(uint32_t context, uint32_t v, int width = 4) {
    const auto plain = [&]() -> HandCodedPayload& { return width == 1 ? u8(uint8_t(v)) : u32(v); };
    if (context == 0 || context > kLastStatic) return plain();
    const uint32_t symbol = v + 1;
    if (context > kLastAdaptive) {
      const uint32_t range = context - kLastAdaptive;
      if (symbol > 0 && symbol < range) {
        encode(symbol, 1, range);
        return *this;
      }
      encode(0, 1, range);
      return plain();
    }
    Table& table = tables_.try_emplace(context, limit_).first->second;
    if (table.frequency(symbol) > 0) {
      encode(table.cumulative(symbol), table.frequency(symbol), table.total);
      table.add(symbol);
      return *this;
    }
    encode(0, table.frequency(0), table.total);
    table.add(0);
    plain();
    table.add(symbol);
    return *this;
  }

  // The payload as a writer ends it: a plain 0 that carries the coder's pending bits, then up to the next nibble.
  HandLaidPayload finished() {
    u32(0);
    while (bits_ % 4 != 0) put(0);
    HandLaidPayload payload;
    payload.bytes.assign(bytes_.begin(), bytes_.begin() + bits_ / 8);
    return payload;
  }

 private:
  static constexpr uint32_t kLastAdaptive = 1024, kLastStatic = 17406, kByteSymbols = 256;

  // Counts of the symbols a context has seen, the escape starting at 1.
  struct Table {
    explicit Table(uint32_t limit) : limit(limit) {}
    std::map<uint32_t, uint32_t> counts{{0, 1}};
    uint32_t total = 1, limit;

    uint32_t frequency(uint32_t s) const {
      const auto found = counts.find(s);
      return found == counts.end() ? 0 : found->second;
    }
    uint32_t cumulative(uint32_t s) const {
      uint32_t sum = 0;
      for (const auto& [symbol, count] : counts) {
        if (symbol < s) sum += count;
      }
      return sum;
    }
    void add(uint32_t s) {
      if (s > 65535) return;
      if (total >= limit) {
        total = 0;
        for (auto& [symbol, count] : counts) total += count >>= 1;
        ++counts[0];
        ++total;
      }
      ++counts[s];
      ++total;
    }
  };

  static uint8_t reversed(uint8_t v) {
    uint8_t r = 0;
    for (int bit = 0; bit < 8; ++bit) r |= uint8_t(((v >> bit) & 1) << (7 - bit));
    return r;
  }
  bool idle() const { return high_ == 0xFFFF && low_ == 0 && underflow_ == 0; }
  void put(uint32_t bit) {
    if (bits_ / 8 >= bytes_.size()) bytes_.push_back(0);
    bytes_[bits_ / 8] |= uint8_t(bit << (bits_ % 8));
    ++bits_;
  }
  void encode(uint32_t cumulative, uint32_t frequency, uint32_t total) {
    const uint32_t range = high_ - low_ + 1;
    high_ = low_ + range * (cumulative + frequency) / total - 1;
    low_ = low_ + range * cumulative / total;
    while ((high_ & 0x8000) == (low_ & 0x8000)) {
      const uint32_t bit = (low_ >> 15) & 1;
      put(bit);
      for (; underflow_ > 0; --underflow_) put(bit ^ 1);
      high_ = ((high_ << 1) & 0xFFFF) | 1;
      low_ = (low_ << 1) & 0xFFFF;
    }
    while ((high_ & 0x4000) == 0 && (low_ & 0x4000) != 0) {
      high_ = ((high_ << 1) & 0x7FFE) | 0x8001;
      low_ = (low_ << 1) & 0x7FFE;
      ++underflow_;
    }
  }

  uint32_t limit_;
  std::map<uint32_t, Table> tables_;
  uint32_t high_ = 0xFFFF, low_ = 0, underflow_ = 0;
  std::vector<uint8_t> bytes_;
  size_t bits_ = 0;
};

}  // namespace ruvi
