// The one door through which encoded images become pixmaps, and pixmaps encoded images.
#pragma once

#include <cstdint>
#include <optional>

#include "graphics/pixmap/pixmap.h"
#include "platform/base/four_cc.h"

namespace ruvi {

class BufStream;

inline constexpr FourCC kImageKindUnknown{};
inline constexpr FourCC kImageKindBitd = fourCC("BITD");  // The cast's own bitmap bits.
inline constexpr FourCC kImageKindDib = fourCC("DIBI");
inline constexpr FourCC kImageKindDibTopDown = fourCC("DIBT");
inline constexpr FourCC kImageKindGif = fourCC("GIFF");
inline constexpr FourCC kImageKindJpeg = fourCC("JPEG");
inline constexpr FourCC kImageKindPicture = fourCC("PICH");      // Recognised but not decoded...
inline constexpr FourCC kImageKindPictureFile = fourCC("PICT");  // ...and the same after a 512-byte header.
inline constexpr FourCC kImageKindCel = fourCC("3DOC");

// What bitmap bits do not say about themselves.
struct BitdLayout {
  int width = 0;
  int height = 0;
  int depth = 0;
  bool packed = false;
  int64_t length = 0;  // Of the encoded data.
};

// The pixmap is null when nothing could be read.
struct DecodedImage {
  Ref<Pixmap> pixmap;
  Ref<Pixmap> mask;
  Ref<ColorTable> colorTable;
  bool cutShort = false;  // the file ended inside the picture, and what it lost is filled in
  int quality = -1;       // the quality setting that a JPEG was saved at, as far as its tables tell
};

// Recognises the kind when none is given or the given one fails. On failure the stream is left where it was.
DecodedImage img_ReadImage(BufStream& stream, FourCC kind = kImageKindUnknown, const BitdLayout& layout = {});
// Writes bitmap bits or a DIB. On failure the stream is left where it was.
bool img_WriteImage(BufStream& stream, const Pixmap& pixmap, const ColorTable* table, FourCC kind, bool packed = false);

struct EncodedSize {
  int64_t bytes = 0;
  bool packed = false;  // Packing is worth it.
};
// Known for bitmap bits only.
std::optional<EncodedSize> img_GetEncodedSize(const Pixmap& pixmap, FourCC kind);

// Reads a palette file through the media services.
Ref<ColorTable> clr_ReadColorTable(BufStream& stream, FourCC kind);

// This platform has no picture objects of its own, so this gives null.
struct PlatformPicture;
Ref<Pixmap> img_ImportPlatformPicture(const PlatformPicture* picture);

}  // namespace ruvi
