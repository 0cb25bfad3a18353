/*
 * Turns the loosely typed arguments of an image method into rectangles, points and colours, and
 * its outcome into a script value. The take functions share one cursor, which starts at argument 2
 * and advances only past a form that was recognised, so a method must call them in the order of
 * its parameters. The pixmap is fetched once, when the call object is built, and the colour and
 * port helpers work from that same reference. Option lists are read by key instead and do not
 * touch the cursor.
 */
#include "script/image/image_call.h"

#include <algorithm>

#include "graphics/geometry/rect_mapping.h"
#include "script/collections/prop_list.h"
#include "script/image/upcalls.h"
#include "script/values/color.h"
#include "script/values/rect_point.h"

namespace ruvi {
namespace {

// Far outside any pixmap, yet widths and offsets of such coordinates still fit in 32 bits.
int32_t coordinate(int64_t number) {
  constexpr int64_t kLimit = 1 << 29;
  return static_cast<int32_t>(std::clamp(number, -kLimit, kLimit));
}

std::optional<int32_t> numberOf(VmContext& vm, const ScriptValue& value) {
  return value.isNumber() ? std::optional(coordinate(*val_ToInteger(vm, value))) : std::nullopt;
}

std::optional<StageFrames> framesOf(VmContext& vm, const ImageObject& image) {
  return image.isStageImage() ? stage_GetObjectRects(vm, image.source.stage) : std::nullopt;
}

}  // namespace

ImageCall::ImageCall(ScriptCall& call, ImageObject& receiver)
    : script(call), vm(call.vm), image(receiver), pixmap(img_GetPixmap(vm, receiver)) {}

std::optional<GfxRect> ImageCall::rectAt(int n) const {
  const auto rect = val_ToRect(vm, script[n]);
  if (!rect) return std::nullopt;
  return GfxRect{coordinate(rect->left), coordinate(rect->top), coordinate(rect->right), coordinate(rect->bottom)};
}

// A rect is tried first, then two corners, each of which may be a point or a pair of integers. If
// the first corner is read but the second is not, the cursor has already moved, so it is set back
// for the caller to try another form.
std::optional<GfxRect> ImageCall::takeRect() {
  if (const auto rect = rectAt(next_)) {
    ++next_;
    return rect;
  }
  const int start = next_;
  const auto topLeft = takePoint();
  const auto bottomRight = takePoint();
  if (topLeft && bottomRight) return GfxRect{topLeft->x, topLeft->y, bottomRight->x, bottomRight->y};
  next_ = start;
  return std::nullopt;
}

std::optional<GfxPoint> ImageCall::takePoint() {
  if (const auto point = val_ToPoint(vm, peek())) {
    ++next_;
    return GfxPoint{coordinate(point->h), coordinate(point->v)};
  }
  const auto x = numberOf(vm, script[next_]);
  const auto y = numberOf(vm, script[next_ + 1]);
  if (!x || !y) return std::nullopt;
  next_ += 2;
  return GfxPoint{*x, *y};
}

std::optional<ColorRecord> ImageCall::takeColor() {
  const auto color = val_ToColorRecord(peek());
  if (color) ++next_;
  return color;
}

// A colour already in the pixmap's own form comes back untouched. Otherwise it goes through 32-bit
// RGB: an index on a direct-colour pixmap becomes the RGB of its table entry, and an RGB colour on
// an indexed pixmap becomes the nearest index, or 0 when there is no table.
ColorRecord ImageCall::nativeColor(ColorRecord color) {
  if (color.isRgb() != pixmap->isIndexed()) return color;
  const Ref<ColorTable> table = colorTable();
  const uint32_t rgb = blt_ColorToPixel32(color, table.get());
  if (!pixmap->isIndexed()) return ColorRecord::fromPixel32(rgb);
  return ColorRecord::fromIndex(table ? clr_NearestIndex(*table, rgb) : 0);
}

Ref<GfxPort> ImageCall::newPort() {
  auto port = makeRef<GfxPort>(pixmap);
  gfx_SetPortColorTable(*port, colorTable());
  return port;
}

GfxRect ImageCall::mapped(GfxRect rect) const {
  if (const auto frames = framesOf(vm, image)) geo_MapRect(rect, frames->stage, frames->pixmap);
  return rect;
}

GfxPoint ImageCall::mapped(GfxPoint point) const {
  if (const auto frames = framesOf(vm, image)) geo_MapPoint(point, frames->stage, frames->pixmap);
  return point;
}

GfxQuad ImageCall::mapped(GfxQuad quad) const {
  if (const auto frames = framesOf(vm, image)) geo_MapQuad(quad, frames->stage, frames->pixmap);
  return quad;
}

ScriptValue ImageCall::derivedImage(Ref<Pixmap> pixels) {
  if (!pixels) return kImageFailure;
  // Indices of the copy mean what they meant here, also where this image's colours are a file's own and not its
  // palette's.
  Ref<ColorTable> colors = pixels->isIndexed() && pixels->depth == pixmap->depth ? colorTable() : nullptr;
  // The colour table had to be chosen before this line, because the pixels are moved away here.
  ScriptValue made = img_NewImageValue({.pixmap = std::move(pixels), .palette = img_GetPaletteRef(vm, image)});
  if (ImageObject* copy = img_ValueToImage(made)) copy->colorTable = std::move(colors);
  return made;
}

ScriptValue ImageCall::changed(bool succeeded, std::optional<GfxRect> rect) const {
  if (succeeded) img_NotifyChanged(vm, image, rect);
  return succeeded;
}

ScriptValue ImageOptions::value(Symbol key) const {
  const PropListObject* list = val_AsPropList(list_);
  const ScriptValue* found = list ? val_PropListFind(vm_, *list, key) : nullptr;
  return found ? *found : ScriptValue();
}

std::optional<int32_t> ImageOptions::integer(Symbol key) const { return numberOf(vm_, value(key)); }

std::optional<ColorRecord> ImageOptions::color(Symbol key) const {
  const ScriptValue given = value(key);
  // The cast keeps the low eight bits, so 256 selects index 0 and -1 selects index 255.
  if (given.isInteger()) return ColorRecord::fromIndex(static_cast<uint8_t>(given.integer()));
  return val_ToColorRecord(given);
}

}  // namespace ruvi
