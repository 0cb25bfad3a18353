// Pixmaps as the drawing layer sees them, and back.
#pragma once

#include <optional>

#include "graphics/pixmap/pixmap.h"
#include "platform/drawing/surface.h"

namespace ruvi {

// A surface over the pixels, which must outlive it.
Surface surfaceOf(const PixmapInfo& pixels);

// An image that shares a pixmap's memory and keeps it alive.
struct PlatformImage : RefCounted {
  Ref<Pixmap> pixmap;
  Surface surface;
};

// Null unless the pixmap has 16 or 32 bits.
Ref<PlatformImage> pix_NewCGImage(Ref<Pixmap> pixmap);
Ref<Pixmap> pix_FromCGImage(const Surface& image);

}  // namespace ruvi
