// Decodes the first image of a GIF into an 8-bit pixmap, with a mask when it has a transparent colour.
#pragma once

#include "graphics/codecs/image_io.h"
#include "platform/base/byte_reader.h"

namespace ruvi {

// Image data that ends early gives the picture as far as it came.
DecodedImage img_ReadGif(ByteReader& in);

}  // namespace ruvi
