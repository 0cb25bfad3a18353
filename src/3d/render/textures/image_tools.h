// The image codec through which texture sources turn their compressed blocks into pixels and back. The host
// supplies it (the world's core services hand it out); the engine only moves blocks and descriptions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "3d/base/blocks/data_block.h"
#include "3d/base/result.h"
#include "3d/base/unknown.h"

namespace ruvi {

struct QLXImageDescription {
  std::string name;
  uint32_t width = 0, height = 0;
  uint32_t byteCount = 0;
  uint8_t format = 4;  // a texture pixel format: 1, 3, 4, 5 or 6
  uint8_t quality = 0;
  uint8_t codec = 0;  // filled by the tools
  // The pixels are one pixel, which every pixel of the image takes: a size declared without an image, whose pixels
  // are made at that size only when they are asked for.
  bool uniform = false;
};

class QLXImageTools : public virtual QLXUnknown {
 public:
  // Reads every block of the queue from its start.
  virtual QLXRESULT Decompress(QLXDataBlockQueue* blocks, QLXImageDescription* description,
                               std::vector<uint8_t>* pixels) = 0;
  // Appends the blocks of the image to the queue, each with the given priority.
  virtual QLXRESULT Compress(const QLXImageDescription& description, const uint8_t* pixels, uint32_t priority,
                             QLXDataBlockQueue* blocks) = 0;
};

}  // namespace ruvi
