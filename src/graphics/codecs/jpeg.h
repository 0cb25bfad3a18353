// JPEG import, through libjpeg.
#pragma once

#include "graphics/pixmap/pixmap.h"
#include "platform/base/bytes.h"

namespace ruvi {

// An opaque 32-bit pixmap. A file that stops in its scan still gives a picture, whose lost part the library fills,
// and says so in `cutShort`.
Ref<Pixmap> img_ReadJpeg(ByteSpan file, bool* cutShort = nullptr);
// The quality setting, 0 to 100, that a file was probably saved with; -1 when its header cannot be read.
int img_EstimateJpegQuality(ByteSpan file);

}  // namespace ruvi
