// A world file laid out by hand, byte by byte as the format describes it, for files that this player's writer would
// not write: the header, whose length is put in once the last block is there, then blocks, each its type, its
// payload's size and the payload, padded with zeros to a multiple of four.
#pragma once

#include <string>

#include "3d/worldfile/block_payload.h"

namespace ruvi {

struct HandLaidPayload : BlockPayload<HandLaidPayload> {
  // A 4 by 4 identity matrix: 1.0 on the diagonal, column by column.
  HandLaidPayload& identity() {
    for (int k = 0; k < 16; ++k) f32(k % 5 == 0 ? 1.0f : 0.0f);
    return *this;
  }
};

class HandLaidWorld {
 public:
  // A file of the format's last version.
  explicit HandLaidWorld(uint32_t version = 17) { block(0x00584649, HandLaidPayload().u32(version).u32(0)); }

  HandLaidWorld& block(uint32_t type, const HandLaidPayload& payload) {
    HandLaidPayload frame;
    frame.u32(type).u32(uint32_t(payload.bytes.size()));
    bytes_.append(frame.bytes.begin(), frame.bytes.end());
    bytes_.append(payload.bytes.begin(), payload.bytes.end());
    bytes_.append((4 - bytes_.size() % 4) % 4, '\0');
    return *this;
  }

  // The whole file, its length at offset 12.
  std::string bytes() const {
    std::string file = bytes_;
    for (int i = 0; i < 4; ++i) file[12 + i] = char(file.size() >> (8 * i));
    return file;
  }

 private:
  std::string bytes_;
};

}  // namespace ruvi
