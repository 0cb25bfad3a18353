// A block payload with compressed values, coded value by value by an arithmetic coder written for the tests from the
// format's description alone and sharing no code with the engine's: bits from the least significant of each byte on,
// plain values as they stand while the coder rests, and once it has begun every value through the 16-bit coder, with
// an adaptive table of counts for each context from 1 to 1024 and a uniform one of context - 1024 symbols above.
#pragma once

#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "3d/worldfile/hand_laid_world.h"

namespace ruvi {

class HandCodedStream {
 public:
  // Geometry blocks are read with tables that halve their counts at 256.
  explicit HandCodedStream(uint32_t limit = 8191) : limit_(limit) {}

  HandCodedStream& u8(uint8_t v) {
    if (resting()) {
      for (int i = 0; i < 8; ++i) bits_.push_back((v >> i) & 1);
    } else {
      // A plain byte while the coder runs is a uniform symbol of 256, its bits the other way round.
      uint32_t reversed = 0;
      for (int i = 0; i < 8; ++i) reversed |= ((v >> i) & 1u) << (7 - i);
      encode(reversed, 1, 256);
    }
    return *this;
  }
  HandCodedStream& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
  HandCodedStream& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
  HandCodedStream& f32(float v) { return u32(std::bit_cast<uint32_t>(v)); }
  HandCodedStream& text(const std::string& s) {
    u16(uint16_t(s.size()));
    for (const char c : s) u8(uint8_t(c));
    return *this;
  }

  // A value v is the symbol v + 1; symbol 0 escapes to the plain value.
  HandCodedStream& compressed(uint32_t context, uint32_t v, int width = 32) {
    const uint32_t symbol = v + 1;
    if (context == 0 || context > kLastStatic) return plain(v, width);
    if (context > kLastAdaptive) {
      const uint32_t symbols = context - kLastAdaptive;
      if (symbol > 0 && symbol < symbols) {
        encode(symbol, 1, symbols);
        return *this;
      }
      encode(0, 1, symbols);
      return plain(v, width);
    }
    Counts& table = tables_.try_emplace(context, limit_).first->second;
    if (table.count(symbol) > 0) {
      encode(table.below(symbol), table.count(symbol), table.total);
      table.learn(symbol);
      return *this;
    }
    encode(0, table.count(0), table.total);
    table.learn(0);
    plain(v, width);
    table.learn(v + 1);
    return *this;
  }
  HandCodedStream& compressed8(uint32_t context, uint8_t v) { return compressed(context, v, 8); }

  // The bytes, closed as writers close a coded block: a plain 0 carries the coder's last bits out.
  HandLaidPayload payload() {
    if (!tables_.empty() || !resting()) u32(0);
    HandLaidPayload out;
    for (size_t i = 0; i < bits_.size(); i += 8) {
      uint8_t byte = 0;
      for (size_t k = 0; k < 8 && i + k < bits_.size(); ++k) byte |= uint8_t(bits_[i + k] << k);
      out.bytes.push_back(byte);
    }
    return out;
  }

 private:
  static constexpr uint32_t kLastAdaptive = 1024, kLastStatic = 17406;

  struct Counts {
    explicit Counts(uint32_t limit) : limit(limit) { counts[0] = 1; }
    uint32_t count(uint32_t s) const {
      const auto found = counts.find(s);
      return found == counts.end() ? 0 : found->second;
    }
    uint32_t below(uint32_t s) const {
      uint32_t sum = 0;
      for (const auto& [symbol, n] : counts) sum += symbol < s ? n : 0;
      return sum;
    }
    void learn(uint32_t s) {
      if (s > 0xFFFF) return;
      if (total >= limit) {
        total = 0;
        for (auto& [symbol, n] : counts) total += n /= 2;
        ++counts[0];
        ++total;
      }
      ++counts[s];
      ++total;
    }
    uint32_t limit;
    uint32_t total = 1;
    std::map<uint32_t, uint32_t> counts;
  };

  bool resting() const { return high_ == 0xFFFF && low_ == 0 && pending_ == 0; }

  HandCodedStream& plain(uint32_t v, int width) {
    return width == 8 ? u8(uint8_t(v)) : width == 16 ? u16(uint16_t(v)) : u32(v);
  }

  void encode(uint32_t below, uint32_t count, uint32_t total) {
    const uint32_t range = high_ - low_ + 1;
    high_ = low_ + range * (below + count) / total - 1;
    low_ = low_ + range * below / total;
    while (((high_ ^ low_) & 0x8000) == 0) {
      const uint8_t bit = (low_ >> 15) & 1;
      bits_.push_back(bit);
      bits_.insert(bits_.end(), pending_, uint8_t(1 - bit));
      pending_ = 0;
      high_ = ((high_ << 1) & 0xFFFF) | 1;
      low_ = (low_ << 1) & 0xFFFF;
    }
    while ((high_ & 0x4000) == 0 && (low_ & 0x4000) != 0) {
      high_ = ((high_ << 1) & 0x7FFE) | 0x8001;
      low_ = (low_ << 1) & 0x7FFE;
      ++pending_;
    }
  }

  uint32_t limit_;
  std::vector<uint8_t> bits_;
  uint32_t high_ = 0xFFFF, low_ = 0, pending_ = 0;
  std::map<uint32_t, Counts> tables_;
};

}  // namespace ruvi
