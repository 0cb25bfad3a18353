// Arbitrary bytes read as JPEG files, and the quality guessed from their tables.
#include "graphics/codecs/jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ruvi::ByteSpan file(data, size);
  ruvi::img_ReadJpeg(file);
  ruvi::img_EstimateJpegQuality(file);
  return 0;
}
