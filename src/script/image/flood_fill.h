// The paint bucket of script images.
#pragma once

#include <cstdint>

#include "platform/base/geometry.h"

namespace ruvi {

struct PixmapInfo;

// Gives the raw value to the start pixel and to every pixel of its colour joined to it by edges. Alpha plays no
// part in telling colours apart.
void floodFill(const PixmapInfo& pixels, GfxPoint start, uint32_t value);

}  // namespace ruvi
