// Decoding PNG for a pixel receptor. The file's colour type and depth say which pixel layouts it offers; the
// receptor's choice says how the rows are reduced before they are delivered.
#pragma once

#include <vector>

#include "interfaces/receptors.h"

namespace ruvi::png {

inline constexpr size_t kSignatureSize = 8;
bool hasSignature(ByteSpan bytes);

// What the header says and which layouts that offers, the file's preference first.
struct PngHeader {
  ImageInfo info;
  std::vector<PixelLayout> offered;
  int colorType = 0;
  int bitDepth = 0;
  bool interlaced = false;
  bool hasTransparency = false;
};

// kErrUnknownFormat for data that is no PNG or is damaged, with nothing delivered.
ZunResult readHeader(ByteSpan file, PngHeader& header);

// Decodes the whole image before the receptor sees any of it, so that a damaged file delivers nothing. A receptor that
// answers kErrEndOfStream to a row ends the image early.
ZunResult decodeInto(ByteSpan file, IZunReceptorPixels& receptor);

}  // namespace ruvi::png
