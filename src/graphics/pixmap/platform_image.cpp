/*
 * Wraps pixmaps as surfaces for drawing, and draws surfaces into new pixmaps.
 */
#include "graphics/pixmap/platform_image.h"

#include "platform/drawing/draw_context.h"

namespace ruvi {

Surface surfaceOf(const PixmapInfo& pixels) {
  if (!pixels.base || pixels.height == 0) return {};
  // A bottom-up buffer starts at its last stored row with a negative stride.
  return {pixels.row(0), pixels.stride(), pixels.width, pixels.height, pixels.depth, pixels.hasAlpha()};
}

Ref<PlatformImage> pix_NewCGImage(Ref<Pixmap> pixmap) {
  if (!pixmap || (pixmap->depth != 16 && pixmap->depth != 32)) return {};
  auto image = makeRef<PlatformImage>();
  // Taken before the move below, which empties the reference.
  image->surface = surfaceOf(*pixmap);
  image->pixmap = std::move(pixmap);
  return image;
}

Ref<Pixmap> pix_FromCGImage(const Surface& image) {
  Ref<Pixmap> pixmap = pix_NewPixmap({image.depth, image.hasAlpha ? kAlphaDepth : 0}, {}, image.width, image.height);
  if (pixmap) DrawContext(surfaceOf(*pixmap)).drawImage(image, pixmap->bounds(), pixmap->bounds());
  return pixmap;
}

}  // namespace ruvi
