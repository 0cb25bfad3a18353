// PVRTC texture data of 4 or 2 bits a pixel decoded on the processor, for hardware that cannot sample it. The
// image is a grid of 64-bit blocks of 4 by 4 (or 8 by 4) pixels in Morton order; each block holds two colours and
// a modulation value for each pixel, and every pixel mixes the two colours of the four nearest blocks, weighted by
// distance, in the proportion its modulation gives. Sides are powers of two.
#pragma once

#include <cstddef>
#include <cstdint>

#include "3d/base/result.h"

namespace ruvi {

// The bytes of one level: at least two blocks each way.
uint64_t PvrtcLevelSize(uint32_t width, uint32_t height, bool twoBits);

// Writes width x height pixels as R, G, B, A bytes, rows in the order of the data. kOutOfRange for a side that is
// not a power of two, kShortRead when `size` holds less than the level.
QLXRESULT DecodePvrtc(const uint8_t* data, size_t size, uint32_t width, uint32_t height, bool twoBits, uint8_t* rgba);

}  // namespace ruvi
