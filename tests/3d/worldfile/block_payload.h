// A block's payload written field by field, as the format lays it out: little-endian numbers and strings as a
// 16-bit length and the bytes. `Self` is the payload type of a test that adds fields of its own.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "3d/base/blocks/data_block.h"

namespace ruvi {

template <class Self>
struct BlockPayload {
  std::vector<uint8_t> bytes;
  Self& u8(uint8_t v) {
    bytes.push_back(v);
    return self();
  }
  Self& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    return self();
  }
  Self& f32(float v) { return u32(std::bit_cast<uint32_t>(v)); }
  Self& text(const std::string& s) {
    bytes.push_back(uint8_t(s.size()));
    bytes.push_back(uint8_t(s.size() >> 8));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return self();
  }
  Ref<CQLXDataBlock> block(uint32_t type) const {
    auto made = makeRef<CQLXDataBlock>();
    made->SetBlockType(type);
    made->Write(bytes.data(), 0, uint32_t(bytes.size()));
    return made;
  }

 private:
  Self& self() { return static_cast<Self&>(*this); }
};

}  // namespace ruvi
