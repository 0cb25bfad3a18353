// Bitmap bits under a layout that the input chooses. What reads must also survive being packed and read again.
#include <cstdlib>

#include "graphics/codecs/bitd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ruvi;
  ByteReader in(ByteSpan(data, size));
  BitdLayout layout{in.i16(), in.i16(), in.i8(), in.u8() != 0, in.i32()};
  const Ref<Pixmap> pixmap = bitd_Read(in, layout);
  if (!pixmap) return 0;

  const Bytes packed = bitd_Write(*pixmap, true);
  ByteReader again(packed);
  layout.packed = true;
  layout.length = std::ssize(packed);
  if (!bitd_Read(again, layout)) std::abort();
  return 0;
}
