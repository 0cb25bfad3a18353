/*
 * Answers image and color table imports with default results, reading nothing from the stream.
 */
#include "graphics/upcalls.h"
#include "pending/pending.h"
#include "registry/upcalls.h"

namespace ruvi {

DecodedImage img_ImportThroughAgent(BufStream&, FourCC) { return pending(); }
Ref<ColorTable> media_ReadColorTable(BufStream&, FourCC) { return pending(); }

}  // namespace ruvi
