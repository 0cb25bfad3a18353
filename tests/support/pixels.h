// Small pixmaps written as rows of stored values, and read back the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/pixmap/pixmap.h"

namespace ruvi {

using RawPixels = std::vector<uint32_t>;

Ref<Pixmap> pixmapOf(PixelFormat format, int width, const RawPixels& pixels);
Ref<Pixmap> randomPixmap(PixelFormat format, int width, int height, unsigned seed);
RawPixels rawPixels(const PixmapInfo& pixmap);
// As 0x00RRGGBB, with indices looked up in the table.
RawPixels shownColors(const PixmapInfo& pixmap, const ColorTable* table = nullptr);

// 1-bit pixmaps as pictures: '#' is a set pixel and '.' a clear one.
using Picture = std::vector<std::string>;
Ref<Pixmap> maskOf(const Picture& picture);
Picture pictureOf(const PixmapInfo& pixmap);

}  // namespace ruvi
