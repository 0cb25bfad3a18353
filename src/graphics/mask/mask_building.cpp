/*
 * Makes a mask from a port's pixmap, either as a plain copy or with a bit set where a pixel
 * differs from a key. For the latter the key is first turned into the value that the image itself
 * stores, so that raw pixels can be compared with it. The matte kind then floods a copy of the
 * mask inwards from its border and sets whatever the flood did not reach.
 */
#include <algorithm>
#include <vector>

#include "graphics/mask/mask.h"
#include "platform/drawing/pixel_formats.h"

namespace ruvi {
namespace {

Ref<Pixmap> copyPixels(const Pixmap& image) {
  if (!image.isIndexed() && image.depth != 32) return {};
  Ref<Pixmap> copy = pix_NewPixmap({image.depth}, {}, image.width, image.height);
  for (int y = 0; copy && y < image.height; ++y) std::copy_n(image.row(y), copy->rowBytes, copy->row(y));
  return copy;
}

// The key as the image stores it; empty when that needs a colour table and there is none.
std::optional<uint32_t> storedKey(const Pixmap& image, const ColorTable* table, ColorRecord key) {
  // An index past the end of the table wraps round: 20 in a table of 16 entries becomes 4.
  if (!key.isRgb() && table) key = ColorRecord::fromIndex(static_cast<uint8_t>(key.index() % table->entries()));
  if (image.isIndexed() && !key.isRgb()) return key.index() & ((1u << image.depth) - 1);
  if (!table && (image.isIndexed() || !key.isRgb())) return std::nullopt;
  const uint32_t rgb = blt_ColorToPixel32(key, table);
  // An RGB key may have no exact match in the table, so the nearest entry stands for it.
  if (image.isIndexed()) return clr_NearestIndex(*table, rgb) & ((1u << image.depth) - 1);
  return image.depth == 16 ? narrowTo15(rgb) : rgb;
}

void markUnlikeKey(Pixmap& mask, const Pixmap& image, uint32_t key, int alphaThreshold) {
  const uint32_t colorBits = colorBitsOfDepth(image.depth);
  // Without an alpha channel the limit is 0, so that the threshold rules out no pixel.
  const int lowestAlpha = image.hasAlpha() ? alphaThreshold : 0;
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* in = image.row(y);
    uint8_t* out = mask.row(y);
    for (int x = 0; x < image.width; ++x) {
      const uint32_t pixel = loadRawPixel(in, x, image.depth);
      if ((pixel & colorBits) != key && int(alphaOf(pixel)) >= lowestAlpha) storeIndex(out, x, 1, 1);
    }
  }
}

// Sets the clear pixels that are joined to the border by clear pixels, a whole run at a time.
class BorderFlood {
 public:
  explicit BorderFlood(Pixmap& mask) : mask_(mask) {}

  void run() {
    floodFrom(0, 0, mask_.width);
    floodFrom(mask_.height - 1, 0, mask_.width);
    // The first and last rows, corners included, are done by now, which leaves the two side
    // columns.
    for (int y = 1; y < mask_.height - 1; ++y) {
      floodFrom(y, 0, 1);
      floodFrom(y, mask_.width - 1, mask_.width);
    }
  }

 private:
  struct Segment {
    // The left end is included, the right end is not.
    int y, left, right;
  };

  void floodFrom(int y, int left, int right) {
    // A list of pending segments takes the place of recursion, so a large area cannot exhaust the
    // call stack.
    pending_.push_back({y, left, right});
    while (!pending_.empty()) {
      const Segment segment = pending_.back();
      pending_.pop_back();
      // Rows off the mask are dropped here, so segments are queued without a check.
      if (segment.y >= 0 && segment.y < mask_.height) fillRunsThrough(segment);
    }
  }

  void fillRunsThrough(const Segment& segment) {
    uint8_t* row = mask_.row(segment.y);
    const auto isClear = [&](int x) { return x >= 0 && x < mask_.width && !loadIndex(row, x, 1); };
    // A run may reach past the segment on both sides, so it is followed back to its left end
    // before it is filled. In a clear row of 8 pixels, the segment 3 to 5 goes back to 0, fills
    // all 8 and queues 0 to 8 above and below. Filled pixels are no longer clear, which is what
    // ends the flood.
    for (int x = segment.left; x < segment.right; ++x) {
      if (!isClear(x)) continue;
      while (isClear(x - 1)) --x;
      const int left = x;
      for (; isClear(x); ++x) storeIndex(row, x, 1, 1);
      pending_.push_back({segment.y - 1, left, x});
      pending_.push_back({segment.y + 1, left, x});
    }
  }

  Pixmap& mask_;
  std::vector<Segment> pending_;
};

// What the flood did not reach is enclosed, and becomes opaque.
Ref<Pixmap> closeHoles(Ref<Pixmap> mask) {
  // The flood needs its own copy, since in the mask itself its marks would look the same as opaque
  // pixels.
  const Ref<Pixmap> flooded = pix_Duplicate(mask.get());
  if (!flooded) return {};
  BorderFlood(*flooded).run();
  for (int y = 0; y < mask->height; ++y) {
    for (int x = 0; x < mask->width; ++x) {
      if (!loadIndex(flooded->row(y), x, 1)) storeIndex(mask->row(y), x, 1, 1);
    }
  }
  return mask;
}

}  // namespace

Ref<Pixmap> pix_NewMaskFromPort(const GfxPort& port, MaskKind kind, std::optional<ColorRecord> key,
                                int alphaThreshold) {
  if (!port.pixmap()) return {};
  const Pixmap& image = *port.pixmap();
  if (kind == MaskKind::Copy) return copyPixels(image);

  Ref<Pixmap> mask = pix_NewPixmap({1}, {}, image.width, image.height);
  // Without a key nothing is marked, and the new mask is returned as it was made.
  if (!mask || !key) return mask;
  const std::optional<uint32_t> stored = storedKey(image, port.colorTable(), *key);
  if (!stored) return {};
  markUnlikeKey(*mask, image, *stored, alphaThreshold);
  return kind == MaskKind::Matte ? closeHoles(std::move(mask)) : mask;
}

}  // namespace ruvi
