/*
 * Paints shapes, ready-made coverage and images onto a surface in premultiplied colour. A filled
 * or stroked shape has its coordinates limited, Cairo turns it tile by tile into 8-bit coverage,
 * and paintCoverage lays the paint through that; fillCoverage joins at this last step. Rows then
 * go one of three ways: a vector loop for plain opaque colour on 32-bit pixels, a palette loop for
 * indexed ones, and paintPixel for the rest. drawImage uses no coverage and samples the image for
 * each target pixel.
 */
#include "platform/drawing/draw_context.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/base/wide_vectors.h"
#include "platform/drawing/pixel_formats.h"

namespace ruvi {
namespace {

constexpr uint32_t kFull = 255;
// Cairo's fixed point reaches little further than this, and its surfaces have a largest size.
constexpr double kCoordinateLimit = 1 << 21;
// Tiles bound the memory that coverage takes at one time: 256 by 128 levels of one byte are 32 KB.
constexpr int kTileWidth = 256;
constexpr int kTileHeight = 128;

using CairoSurface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Cairo = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// The product of two levels where 255 stands for one, rounded to the nearest: 128 by 128 gives
// (16384 + 127) / 255 = 64.
uint32_t multiply(uint32_t a, uint32_t b) { return (a * b + kFull / 2) / kFull; }

// Colour channels are premultiplied, so they must shrink together with the alpha.
uint32_t scalePixel(uint32_t p, uint32_t factor) {
  return multiply(alphaOf(p), factor) << 24 |
         packRgb(multiply(redOf(p), factor), multiply(greenOf(p), factor), multiply(blueOf(p), factor));
}

uint32_t blendPixels(uint32_t d, uint32_t s, BlendMode mode) {
  const uint32_t sourceAlpha = alphaOf(s);
  const auto over = [=](uint32_t dc, uint32_t sc) { return std::min(sc + multiply(dc, kFull - sourceAlpha), kFull); };
  const auto channel = [=](uint32_t dc, uint32_t sc) {
    if (mode == BlendMode::Normal) return over(dc, sc);
    // Any mode but Normal takes the difference: opaque 200 on opaque 50 gives 200 + 50 - 2 * 50 =
    // 150. Neither product exceeds its own channel, so the unsigned subtraction cannot fall below
    // zero.
    return std::min(sc + dc - 2 * std::min(multiply(sc, alphaOf(d)), multiply(dc, sourceAlpha)), kFull);
  };
  return over(alphaOf(d), sourceAlpha) << 24 |
         packRgb(channel(redOf(d), redOf(s)), channel(greenOf(d), greenOf(s)), channel(blueOf(d), blueOf(s)));
}

void paintPixel(const Surface& surface, int x, int y, uint32_t color, uint32_t coverage, BlendMode mode) {
  const uint32_t s = coverage == kFull ? color : scalePixel(color, coverage);
  // A source of all zeros changes nothing in either mode, so the surface is not touched.
  if (s == 0) return;
  const bool replaces = alphaOf(s) == kFull && mode == BlendMode::Normal;
  surface.store(x, y, replaces ? s : blendPixels(surface.load(x, y), s, mode));
}

// What paintPixel does for an opaque colour over a row of 32-bit pixels, in a form that vector instructions take:
// a level of 0 leaves the pixel as it is, one of 255 gives the colour, and the formula gives both alike otherwise.
RUVI_WIDE_VECTORS void coverRow(uint32_t* pixels, const uint8_t* levels, int count, uint32_t color, uint32_t opaque) {
  for (int x = 0; x < count; ++x) {
    // Without an alpha channel the top byte may hold anything; `opaque` sets it, so that the
    // colour is laid over a full alpha.
    const uint32_t level = levels[x], back = kFull - level, d = pixels[x] | opaque;
    const auto over = [&](uint32_t dc, uint32_t cc) {
      return std::min(multiply(cc, level) + multiply(dc, back), kFull);
    };
    const uint32_t mixed =
        over(alphaOf(d), kFull) << 24 |
        packRgb(over(redOf(d), redOf(color)), over(greenOf(d), greenOf(color)), over(blueOf(d), blueOf(color)));
    // Chosen by value, not by a branch, to suit vectors. Storing `mixed` at level 0 would still
    // change the top byte of a surface without alpha.
    pixels[x] = level == 0 ? pixels[x] : mixed;
  }
}

// The place of n in a cell of `size`, for n on either side of the cells' start.
int wrapped(int n, int size) { return (n % size + size) % size; }

// A row's coverage from its first painted pixel, and what paints it.
struct RowPaint {
  const uint8_t* levels;
  const uint32_t* cellRow;  // Or none, for the colour.
  int cellWidth;
  int cellLeft;  // where the cells start repeating
  uint32_t color;
  uint32_t alpha;
  BlendMode mode;

  // Cells repeat on both sides of their start: with a width of 8, a pixel 3 to the left of it
  // reads column 5.
  uint32_t colorAt(int x) const { return cellRow ? cellRow[wrapped(x - cellLeft, cellWidth)] : color; }
};

void paintAnyRow(const Surface& surface, int y, int left, int right, const RowPaint& paint) {
  for (int x = left; x < right; ++x) {
    const uint32_t level = paint.levels[x - left];
    // Coverage and the context's alpha join into one factor before the colour is scaled: a level
    // of 128 under an alpha of 128 paints at 64.
    if (level != 0) paintPixel(surface, x, y, paint.colorAt(x), multiply(level, paint.alpha), paint.mode);
  }
}

// Indexed pixels of every depth alike, the depth saying only how the row's bits are cut: each pixel that the coverage
// reaches takes the palette's colour nearest to what paintPixel makes of it.
void paintIndexedRow(const Surface& surface, int y, int left, int right, const RowPaint& paint) {
  uint8_t* row = surface.row(y);
  for (int x = left; x < right; ++x) {
    const uint32_t level = paint.levels[x - left];
    if (level == 0) continue;
    const uint32_t s = scalePixel(paint.colorAt(x), multiply(level, paint.alpha));
    // A pixel that would not change keeps its index. Going through the colour and back could give
    // another index where two entries share a colour.
    if (s == 0) continue;
    const bool replaces = alphaOf(s) == kFull && paint.mode == BlendMode::Normal;
    // The palette's colour is made opaque first, because modes other than Normal weigh the source
    // by the destination's alpha.
    const uint32_t mixed =
        replaces ? s : blendPixels(kAlphaBits | surface.colorOfIndex(loadIndex(row, x, surface.depth)), s, paint.mode);
    storeIndex(row, x, surface.depth, surface.indexOfColor(mixed));
  }
}

uint32_t alphaByte(double alpha) { return static_cast<uint32_t>(std::lround(std::clamp(alpha, 0.0, 1.0) * kFull)); }

// Must run before reach, whose conversions to int rely on finite coordinates of limited size.
Shape limited(Shape shape) {
  for (double* c : {&shape.left, &shape.top, &shape.right, &shape.bottom}) {
    *c = std::isnan(*c) ? 0 : std::clamp(*c, -kCoordinateLimit, kCoordinateLimit);
  }
  // A line keeps its ends as given: sorting each axis alone would turn the line from (0, 10) to
  // (10, 0) into the other diagonal.
  if (shape.kind != ShapeKind::Line) {
    if (shape.right < shape.left) std::swap(shape.left, shape.right);
    if (shape.bottom < shape.top) std::swap(shape.top, shape.bottom);
  }
  return shape;
}

// Whole pixels around the shape: 2.3 to 10.5 with a margin of 1 becomes 1 to 12. A line's ends
// come in any order, hence the minimum and maximum. The margin is the full line width, since an
// outline's square corners reach out further than half of it.
GfxRect reach(const Shape& s, double margin) {
  const auto below = [margin](double a, double b) { return static_cast<int>(std::floor(std::min(a, b) - margin)); };
  const auto above = [margin](double a, double b) { return static_cast<int>(std::ceil(std::max(a, b) + margin)); };
  return {below(s.left, s.right), below(s.top, s.bottom), above(s.left, s.right), above(s.top, s.bottom)};
}

void addRoundedRectangle(cairo_t* cairo, const Shape& s, double radius) {
  constexpr double kQuarter = std::numbers::pi / 2;
  // Cairo joins each arc to the end of the one before, which draws the straight sides. Angles grow
  // from the x axis towards y, so the corners must follow in this order, from the bottom right.
  cairo_arc(cairo, s.right - radius, s.bottom - radius, radius, 0, kQuarter);
  cairo_arc(cairo, s.left + radius, s.bottom - radius, radius, kQuarter, 2 * kQuarter);
  cairo_arc(cairo, s.left + radius, s.top + radius, radius, 2 * kQuarter, 3 * kQuarter);
  cairo_arc(cairo, s.right - radius, s.top + radius, radius, 3 * kQuarter, 4 * kQuarter);
  cairo_close_path(cairo);
}

void addOval(cairo_t* cairo, const Shape& s) {
  // The scaling that makes a circle into an oval is undone before anything is stroked; otherwise
  // the pen would be stretched with it. Both sides must be above zero, as Cairo refuses a scale of
  // zero.
  cairo_save(cairo);
  cairo_translate(cairo, (s.left + s.right) / 2, (s.top + s.bottom) / 2);
  cairo_scale(cairo, (s.right - s.left) / 2, (s.bottom - s.top) / 2);
  cairo_arc(cairo, 0, 0, 1, 0, 2 * std::numbers::pi);
  cairo_close_path(cairo);
  cairo_restore(cairo);
}

void addPath(cairo_t* cairo, const Shape& s) {
  const double shortSide = std::min(s.right - s.left, s.bottom - s.top);
  if (s.kind == ShapeKind::Line) {
    cairo_move_to(cairo, s.left, s.top);
    cairo_line_to(cairo, s.right, s.bottom);
  } else if (s.kind == ShapeKind::Oval && shortSide > 0) {
    addOval(cairo, s);
  } else if (s.kind == ShapeKind::RoundedRectangle && shortSide > 0 && s.cornerRadius > 0) {
    // Arcs may not overlap: a shape of 100 by 20 with a radius of 30 gets 10.
    addRoundedRectangle(cairo, s, std::min(s.cornerRadius, shortSide / 2));
  } else {
    // Ovals and rounded rectangles without width or height end here too, so that their outline can
    // still be drawn.
    cairo_rectangle(cairo, s.left, s.top, s.right - s.left, s.bottom - s.top);
  }
}

// The coverage of one tile by the shape's inside or, with a line width, by its outline.
CairoSurface rasterize(const Shape& shape, double lineWidth, const GfxRect& tile) {
  CairoSurface coverage(cairo_image_surface_create(CAIRO_FORMAT_A8, tile.width(), tile.height()),
                        cairo_surface_destroy);
  const Cairo cairo(cairo_create(coverage.get()), cairo_destroy);
  // Puts the tile's top left corner at the surface's origin.
  cairo_translate(cairo.get(), -tile.left, -tile.top);
  addPath(cairo.get(), shape);
  if (lineWidth > 0) {
    cairo_set_line_width(cairo.get(), lineWidth);
    cairo_stroke(cairo.get());
  } else {
    cairo_fill(cairo.get());
  }
  // Cairo may hold drawing back, so it is flushed before the levels are read directly.
  cairo_surface_flush(coverage.get());
  return coverage;
}

}  // namespace

DrawContext::DrawContext(const Surface& surface) : surface_(surface) {
  // The row painters test no bounds of their own and rely on the clip lying within the surface;
  // clipToRect only narrows it.
  state_.clip = {0, 0, surface.width, surface.height};
}

bool DrawContext::restoreState() {
  // With nothing saved, the current state stays as it is.
  if (saved_.empty()) return false;
  state_ = std::move(saved_.back());
  saved_.pop_back();
  return true;
}

bool DrawContext::clipToRect(const GfxRect& rect) {
  // A rectangle that misses the clip leaves it empty, and further clipping cannot widen it again.
  state_.clip = state_.clip.intersection(rect);
  return !state_.clip.empty();
}

void DrawContext::fillShape(const Shape& shape) { paintShape(limited(shape), state_.fill, 0); }

void DrawContext::strokeShape(const Shape& shape) {
  // A width of 0 must stop here, because paintShape takes it to mean filling.
  if (state_.lineWidth > 0) paintShape(limited(shape), state_.stroke, std::min(state_.lineWidth, kCoordinateLimit));
}

void DrawContext::fillCoverage(const CoverageView& coverage, GfxPoint origin) {
  paintCoverage(coverage, origin, state_.fill);
}

void DrawContext::paintShape(const Shape& shape, const Paint& paint, double lineWidth) {
  // Coverage varies a little with where it is cut, so the tiles must not depend on the clip.
  const GfxRect area = reach(shape, lineWidth).intersection({0, 0, surface_.width, surface_.height});
  if (!surface_.isDrawable()) return;
  for (int top = area.top; top < area.bottom; top += kTileHeight) {
    for (int left = area.left; left < area.right; left += kTileWidth) {
      // Tiles start at the area's corner and the last ones are cut short: a width of 600 from 0
      // gives 0 to 256, 256 to 512 and 512 to 600.
      const GfxRect tile = area.intersection({left, top, left + kTileWidth, top + kTileHeight});
      if (!tile.intersects(state_.clip)) continue;
      const CairoSurface coverage = rasterize(shape, lineWidth, tile);
      const uint8_t* levels = cairo_image_surface_get_data(coverage.get());
      // Cairo gives no data when the surface could not be made. The rest of the shape is then
      // dropped, while tiles already painted stay.
      if (!levels) return;
      paintCoverage({levels, cairo_image_surface_get_stride(coverage.get()), tile.width(), tile.height()}, {left, top},
                    paint);
    }
  }
}

void DrawContext::paintCoverage(const CoverageView& coverage, GfxPoint origin, const Paint& paint) {
  // An origin at or past the clip's far edges leaves nothing to paint, and turning it back here
  // keeps huge origins out of the additions below.
  if (!surface_.isDrawable() || origin.x >= state_.clip.right || origin.y >= state_.clip.bottom) return;
  const GfxRect area =
      state_.clip.intersection({origin.x, origin.y, origin.x + coverage.width, origin.y + coverage.height});
  const uint32_t alpha = alphaByte(state_.alpha);
  // coverRow knows neither cells, translucency nor other modes, so all of these conditions must
  // hold.
  const bool storesWords = surface_.depth == 32 && !paint.cell && alphaOf(paint.color) == kFull && alpha == kFull &&
                           state_.blendMode == BlendMode::Normal;
  if (storesWords) {
    const uint32_t opaque = surface_.hasAlpha ? 0 : kAlphaBits;
    for (int y = area.top; y < area.bottom; ++y) {
      // Skips the levels that the clip cuts off: with an origin at x = -5 and a clip from 0, the
      // row starts at its sixth level.
      const uint8_t* levels = coverage.topRow + (y - origin.y) * coverage.stride + (area.left - origin.x);
      auto* pixels = reinterpret_cast<uint32_t*>(surface_.row(y)) + area.left;
      coverRow(pixels, levels, area.width(), paint.color, opaque);
    }
    return;
  }
  const auto paintRow = surface_.isIndexed() ? paintIndexedRow : paintAnyRow;
  for (int y = area.top; y < area.bottom; ++y) {
    // Cells are anchored at cellOrigin and not at the shape, so that neighbouring shapes continue
    // one pattern.
    const RowPaint row{coverage.topRow + (y - origin.y) * coverage.stride + (area.left - origin.x),
                       paint.cell
                           ? paint.cell->data() + wrapped(y - state_.cellOrigin.y, paint.cellHeight) * paint.cellWidth
                           : nullptr,
                       paint.cellWidth,
                       state_.cellOrigin.x,
                       paint.color,
                       alpha,
                       state_.blendMode};
    paintRow(surface_, y, area.left, area.right, row);
  }
}

void DrawContext::drawImage(const Surface& image, const GfxRect& part, const GfxRect& target) {
  if (!surface_.isDrawable() || !image.isDrawable() || part.empty()) return;
  const auto sample = [](double c, double targetStart, double targetEnd, double partStart, double partEnd) {
    // Maps the pixel's centre back into the part and takes the nearest pixel there: with 2 pixels
    // stretched over 4, target pixel 1 reads 0 and pixel 2 reads 1. An empty target never gets
    // here, so the divisor is not zero.
    return std::floor(partStart + (c + 0.5 - targetStart) * (partEnd - partStart) / (targetEnd - targetStart));
  };
  const GfxRect area = target.intersection(state_.clip);
  const uint32_t alpha = alphaByte(state_.alpha);
  for (int y = area.top; y < area.bottom; ++y) {
    const double imageY = sample(y, target.top, target.bottom, part.top, part.bottom);
    // The part may reach beyond the image; target pixels that fall there are left alone.
    if (imageY < 0 || imageY >= image.height) continue;
    for (int x = area.left; x < area.right; ++x) {
      const double imageX = sample(x, target.left, target.right, part.left, part.right);
      if (imageX < 0 || imageX >= image.width) continue;
      paintPixel(surface_, x, y, image.load(int(imageX), int(imageY)), alpha, state_.blendMode);
    }
  }
}

}  // namespace ruvi
