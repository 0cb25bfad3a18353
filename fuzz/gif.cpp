// Arbitrary bytes read as GIF files.
#include "graphics/codecs/gif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ruvi::ByteReader in(ruvi::ByteSpan(data, size));
  ruvi::img_ReadGif(in);
  return 0;
}
