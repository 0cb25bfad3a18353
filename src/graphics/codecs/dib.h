// Device-independent bitmaps (BMP files). Their palettes usually run from black to white and ours the other way, so
// both directions reverse the palette, and the indices with it.
#pragma once

#include "graphics/codecs/image_io.h"
#include "platform/base/byte_reader.h"
#include "platform/base/bytes.h"

namespace ruvi {

DecodedImage img_ReadDib(ByteReader& in);

struct DibOptions {
  bool runLength = false;
  bool topDown = false;
};
// A whole file; empty for a 2-bit pixmap, which the format lacks.
Bytes img_WriteDib(const Pixmap& pixmap, const ColorTable* table, DibOptions options = {});

}  // namespace ruvi
