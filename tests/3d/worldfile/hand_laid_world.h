// A world file laid out by hand, byte by byte as the format describes it, for files that this player's writer would
// not write: the header, whose length is put in once the last block is there, then blocks, each its type, its
// payload's size and the payload, padded with zeros to a multiple of four.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "3d/base/blocks/bit_stream.h"
#include "3d/base/blocks/block_types.h"
#include "3d/base/blocks/data_block.h"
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

// A world file of the blocks given, each the payload of a stream and its type: the header, then every block framed
// and padded to four bytes.
inline std::string worldFile(std::initializer_list<std::pair<CQLXBitStream*, uint32_t>> blocks) {
  std::string body;
  const auto put = [](std::string& to, uint32_t value) {
    for (int byte = 0; byte < 4; ++byte) to += static_cast<char>(value >> (8 * byte));
  };
  for (const auto& [bits, type] : blocks) {
    Ref<QLXDataBlock> block;
    bits->GetDataBlock(&block);
    uint32_t size = 0;
    uint8_t* bytes = nullptr;
    block->GetSize(&size);
    block->GetPointer(&bytes);
    put(body, type);
    put(body, size);
    body.append(reinterpret_cast<const char*>(bytes), size);
    body.append((4 - size % 4) % 4, '\0');
  }
  std::string file;
  for (const uint32_t value : {block::kFileHeader, 8u, 17u, uint32_t(16 + body.size())}) put(file, value);
  return file + body;
}

}  // namespace ruvi
