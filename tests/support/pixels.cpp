/*
 * Converts between pixmaps and flat vectors of stored values, row after row from the top left.
 * pixmapOf does the writing for the random and mask makers, which only fill a vector for it.
 * rawPixels reads the values back, and shownColors turns what it read into colours.
 */
#include "support/pixels.h"

#include <random>

#include "platform/drawing/pixel_formats.h"

namespace ruvi {

Ref<Pixmap> pixmapOf(PixelFormat format, int width, const RawPixels& pixels) {
  const int count = static_cast<int>(pixels.size());
  // The height follows from the count: 6 values at width 3 make 2 rows. The width must not be zero
  // and must divide the count.
  Ref<Pixmap> pixmap = pix_NewPixmap(format, {}, width, count / width);
  for (int i = 0; i < count; ++i) pix_SetRawPixel(*pixmap, i % width, i / width, pixels[i]);
  return pixmap;
}

Ref<Pixmap> randomPixmap(PixelFormat format, int width, int height, unsigned seed) {
  // The standard fixes this generator's sequence, so a seed gives the same values on each
  // platform.
  std::mt19937 random(seed);
  RawPixels pixels(static_cast<size_t>(width * height));
  for (uint32_t& pixel : pixels) pixel = random() & (format.depth == 16 ? kColorBits15 : ~0u);
  return pixmapOf(format, width, pixels);
}

RawPixels rawPixels(const PixmapInfo& pixmap) {
  RawPixels pixels;
  for (int y = 0; y < pixmap.height; ++y) {
    for (int x = 0; x < pixmap.width; ++x) pixels.push_back(*pix_GetRawPixel(pixmap, x, y));
  }
  return pixels;
}

RawPixels shownColors(const PixmapInfo& pixmap, const ColorTable* table) {
  RawPixels pixels = rawPixels(pixmap);
  for (uint32_t& pixel : pixels) {
    // The table may be null only for a pixmap without indices; an index beyond its colours throws.
    if (pixmap.isIndexed()) pixel = table->colors.at(pixel).pixel32();
    pixel = pixmap.depth == 16 ? widenFrom15(pixel) : pixel & kColorBits;
  }
  return pixels;
}

Ref<Pixmap> maskOf(const Picture& picture) {
  RawPixels pixels;
  for (const std::string& row : picture) {
    for (const char c : row) pixels.push_back(c == '#');
  }
  // Needs at least one row, and rows as long as the first.
  return pixmapOf({1}, static_cast<int>(picture[0].size()), pixels);
}

Picture pictureOf(const PixmapInfo& pixmap) {
  Picture picture(static_cast<size_t>(pixmap.height));
  for (int y = 0; y < pixmap.height; ++y) {
    for (int x = 0; x < pixmap.width; ++x) picture[y] += *pix_GetRawPixel(pixmap, x, y) ? '#' : '.';
  }
  return picture;
}

}  // namespace ruvi
