// A rectangle in type data: left, top, right and bottom, 32 bits each.
#pragma once

#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"
#include "platform/base/geometry.h"

namespace ruvi {

inline constexpr size_t kStoredRectBytes = 16;

inline GfxRect readStoredRect(ByteReader& in) { return {in.i32(), in.i32(), in.i32(), in.i32()}; }

inline void writeStoredRect(ByteWriter& out, const GfxRect& rect) {
  for (const int32_t side : {rect.left, rect.top, rect.right, rect.bottom}) out.i32(side);
}

}  // namespace ruvi
