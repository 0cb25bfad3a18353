// Bitmap bits, the form in which cast members store their pixels. There is no header: rows run from the top, padded
// to 16 bits, with 16- and 32-bit pixels big-endian. Packed rows are run-length coded, and those of more than 8 bits
// are first split into a plane for each byte of a pixel, the most significant first.
#pragma once

#include "graphics/codecs/image_io.h"
#include "platform/base/byte_reader.h"
#include "platform/base/bytes.h"

namespace ruvi {

// Null, with an error posted, when the data runs out. Reads no further than the layout's length.
Ref<Pixmap> bitd_Read(ByteReader& in, const BitdLayout& layout);
Bytes bitd_Write(const Pixmap& pixmap, bool packed);
int64_t bitd_GetSize(const Pixmap& pixmap, bool packed);

}  // namespace ruvi
