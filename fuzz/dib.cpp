// Arbitrary bytes read as device-independent bitmaps.
#include "graphics/codecs/dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ruvi::ByteReader in(ruvi::ByteSpan(data, size));
  ruvi::img_ReadDib(in);
  return 0;
}
