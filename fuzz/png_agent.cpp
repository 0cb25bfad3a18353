// Arbitrary bytes read as PNG through the agent: an image or a clean refusal, and an image that was read can be
// written as PNG and read again.
#include <cstdlib>

#include "graphics/codecs/image_io.h"
#include "graphics/pixmap/pixmap.h"
#include "platform/streams/buf_stream.h"
#include "support/headless_player.h"

using namespace ruvi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr FourCC kPng = fourCC("PNGf");
  static AuthoringSession session;
  const auto input = strm_NewMemory(Bytes(data, data + size));
  const DecodedImage image = img_ReadImage(*input, kPng);
  if (!image.pixmap) return 0;

  const auto output = strm_NewMemory();
  const ColorTable* table = image.colorTable ? image.colorTable.get() : image.pixmap->colorTable.get();
  if (!img_WriteImage(*output, *image.pixmap, table, kPng, false)) {
    // A PNG's rows hold a byte a channel, so those of a deep image may pass what any image may take, and then the
    // writer refuses it as a reader would; every other image is written.
    constexpr int64_t kMostChannels = 4;
    if (int64_t{image.pixmap->width} * image.pixmap->height * kMostChannels <= kMaxPixmapBytes) std::abort();
    return 0;
  }
  output->seek(0);
  const DecodedImage again = img_ReadImage(*output, kPng);
  if (!again.pixmap || again.pixmap->width != image.pixmap->width || again.pixmap->height != image.pixmap->height)
    std::abort();
  return 0;
}
