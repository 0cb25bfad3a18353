// The image methods that read pixels, set them one at a time, or make new images from them.
#include <algorithm>

#include "graphics/color/builtin_palettes.h"
#include "graphics/geometry/rect_mapping.h"
#include "graphics/mask/mask.h"
#include "graphics/port/port_copy.h"
#include "interfaces/module/byte_array.h"
#include "platform/drawing/pixel_formats.h"
#include "registry/registry.h"
#include "script/image/flood_fill.h"
#include "script/image/image_call.h"
#include "script/image/pixel_bytes.h"
#include "script/image/upcalls.h"
#include "script/modules/module_value.h"
#include "script/modules/upcalls.h"
#include "script/values/color.h"

namespace ruvi::imageMethod {
namespace {

// The single bytes that extractAlpha produces are shown through this palette.
constexpr MovieMemberRef kAlphaPalette{kBuiltInCastLib, kGreyscalePalette};
constexpr int kDefaultMatteThreshold = 1;

struct ByteFormatRow {
  Symbol name;
  PixelByteOrder order;
};

using Shift = PixelByteOrder;
// Shifts are listed in the order the bytes are written: as rgba8888, the pixel 0x80FF4020 becomes
// FF 40 20 80. The three-byte rows leave the fourth shift at zero, which is not read because
// packing and unpacking stop at bytesPerPixel.
constexpr ByteFormatRow kByteFormats[] = {
    {sym::rgba8888, {4, {Shift::kRed, Shift::kGreen, Shift::kBlue, Shift::kAlpha}}},
    {sym::argb8888, {4, {Shift::kAlpha, Shift::kRed, Shift::kGreen, Shift::kBlue}}},
    {sym::bgra8888, {4, {Shift::kBlue, Shift::kGreen, Shift::kRed, Shift::kAlpha}}},
    {sym::rgb888, {3, {Shift::kRed, Shift::kGreen, Shift::kBlue}}},
    {sym::bgr888, {3, {Shift::kBlue, Shift::kGreen, Shift::kRed}}},
};

// Null when the image has no such bytes; a symbol that names no format is an error too.
const PixelByteOrder* takeByteOrder(ImageCall& call) {
  const ScriptValue& format = call.take();
  // These two cases return null without raising an error here, while an unknown symbol raises one
  // below. A found order points into the static table, so callers may keep the pointer.
  if (!format.isSymbol() || call.pixmap->depth != kFormatRgb32.depth) return nullptr;
  if (const ByteFormatRow* row = findRow(kByteFormats, format.symbol())) return &row->order;
  call.fail(ScriptError::OperationFailed, format);
  return nullptr;
}

ScriptValue maskObject(Ref<Pixmap> mask) { return mask ? img_NewImageValue({.mask = std::move(mask)}) : kImageFailure; }

// A colour has no alpha of its own: in 32 bits it is opaque, as a fill of that colour is, so that it shows in an image
// that has an alpha channel.
uint32_t rawPixelOf(ColorRecord color, int depth) {
  if (!color.isRgb()) return color.index();
  // Five bits per channel, red highest: red 255, green 128, blue 0 gives 31, 16, 0 and so 0x7E00.
  if (depth == 16) return (color.red >> 3) << 10 | (color.green >> 3) << 5 | color.blue >> 3;
  return kAlphaBits | blt_ColorToPixel32(color, nullptr);
}

// An index names a colour only through the palette that the image names, so an image whose pixels carry colours of
// their own (the colour table of an imported file) answers the colour that the pixel shows instead.
ColorRecord colorAsShown(ImageCall& call, ColorRecord color) {
  if (color.isRgb() || !call.pixmap->colorTable) return color;
  const Ref<ColorTable> own = img_GetOwnColors(call.vm, call.image, call.pixmap->depth);
  // Without a colour table of the image's own, the index is returned unchanged.
  return own ? ColorRecord::fromPixel32(blt_ColorToPixel32(color, own.get())) : color;
}

}  // namespace

ScriptValue duplicate(ImageCall& call) { return call.derivedImage(img_CopyPixmap(call.pixmap)); }

// Copies the part of the requested rectangle that lies on the pixmap, at the size it has in the
// script's coordinates. If a request of 10 by 10 maps to 20 by 20 pixels and the pixmap holds only
// 16 by 16 of them, the result is 8 by 8.
ScriptValue crop(ImageCall& call) {
  const auto requested = call.takeRect();
  if (!requested) return kImageFailure;
  const Pixmap& source = *call.pixmap;
  const GfxRect wanted = call.mapped(*requested);
  const GfxRect area = wanted.intersection(source.bounds());
  GfxRect scaled = area;
  // An empty overlap is not mapped, because the wanted rectangle may then have no width or height
  // to scale by.
  if (!area.empty()) geo_MapRect(scaled, wanted, *requested);
  const GfxRect target{0, 0, scaled.width(), scaled.height()};

  const PixelFormat format = source.depth == 24 ? kFormatRgb32 : source.format();
  Ref<Pixmap> cropped = pix_NewPixmap(format, source.colorTable, target.width(), target.height());
  if (!cropped) return kImageFailure;
  // The pixels keep the form they had in the source, so the flag must go with them or their
  // colours would be misread.
  cropped->premultiplied = source.premultiplied;
  // With equal format and size the pixels can be copied as stored, and no colour table is needed.
  // Otherwise the copy goes through ports, which convert and scale.
  const bool plain = format == source.format() && target.width() == area.width() && target.height() == area.height();
  GfxPort port(cropped, plain ? nullptr : call.colorTable());
  const bool copied = plain ? gfx_CopyRectSameFormat(port, {0, 0}, GfxPort(call.pixmap), area)
                            : gfx_CopyBits(port, target, *call.newPort(), area);
  return copied ? call.derivedImage(std::move(cropped)) : kImageFailure;
}

ScriptValue getPixel(ImageCall& call) {
  const auto position = call.takePoint();
  if (!position) return kImageFailure;
  const auto [x, y] = call.mapped(*position);
  // A trailing #integer asks for the stored pixel value rather than a colour. A pixel that cannot
  // be read then answers 0, not the failure value.
  if (const ScriptValue& last = call[call.count()]; last.isSymbol() && last.symbol() == sym::integer) {
    return pix_GetRawPixel(*call.pixmap, x, y).value_or(0);
  }
  const auto color = pix_GetPixel(*call.pixmap, x, y);
  return color ? val_ColorToValue(colorAsShown(call, *color)) : kImageFailure;
}

ScriptValue setPixel(ImageCall& call) {
  const auto position = call.takePoint();
  if (!position) return kImageFailure;
  auto color = call.takeColor();
  // What is not a colour must be an integer, which is stored as the raw pixel value. It is only
  // peeked at, so the loop below can read it again for each pixel.
  if (!color && !call.peek().isInteger()) return kImageFailure;
  if (color) color = call.nativeColor(*color);

  // A one-by-one rectangle is mapped instead of the point, because one script pixel may cover
  // several in the pixmap: at double scale it sets a block of 2 by 2.
  const GfxRect area = call.mapped(GfxRect{position->x, position->y, position->x + 1, position->y + 1});
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const bool set = color ? pix_SetPixel(*call.pixmap, x, y, *color)
                             : pix_SetRawPixel(*call.pixmap, x, y, static_cast<uint32_t>(call.peek().integer()));
      if (!set) return kImageFailure;
    }
  }
  return call.changed(true, area);
}

ScriptValue floodFill(ImageCall& call) {
  const auto position = call.takePoint();
  if (!position) return kImageFailure;
  const auto color = call.takeColor();
  if (!color && !call.peek().isInteger()) return kImageFailure;
  // The fill works on raw values, so a colour is first turned into the form that pixels of this
  // depth have.
  const uint32_t value =
      color ? rawPixelOf(call.nativeColor(*color), call.pixmap->depth) : static_cast<uint32_t>(call.peek().integer());
  // The qualifier is needed: unqualified, the name would find this method instead of the fill
  // routine.
  ruvi::floodFill(*call.pixmap, call.mapped(*position), value);
  // The extent of the fill is not tracked here, so the whole image is reported as changed.
  return call.changed(true, call.pixmap->bounds());
}

ScriptValue trimWhiteSpace(ImageCall& call) {
  Ref<Pixmap> copy = img_CopyPixmap(call.pixmap);
  // Only indexed pixels need a colour table to tell which of them are white. Trimming works on the
  // copy and leaves the image itself as it was.
  const Ref<ColorTable> colors = copy && copy->isIndexed() ? call.colorTable() : nullptr;
  GfxRect kept;
  if (!copy || !pix_TrimWhiteSpace(copy, colors.get(), &kept)) return kImageFailure;
  // The image asked for is what is left of the white, so nothing when it is white all over.
  if (kept.empty()) copy = pix_NewPixmap(copy->format(), copy->colorTable, 0, 0);
  return copy ? call.derivedImage(std::move(copy)) : kImageFailure;
}

ScriptValue extractAlpha(ImageCall& call) {
  Ref<Pixmap> alpha = pix_NewAlphaPixmap(*call.pixmap);
  return alpha ? img_NewImageValue({std::move(alpha), kAlphaPalette}) : kImageFailure;
}

ScriptValue setAlpha(ImageCall& call) {
  const ScriptValue& alpha = call.take();
  // Only 32-bit pixels have an alpha byte to set.
  if (alpha.isInteger()) {
    const bool set = call.pixmap->depth == kFormatArgb32.depth;
    // Only the low byte counts, so 256 sets 0 and -1 sets 255.
    if (set) pix_SetAlpha(*call.pixmap, static_cast<uint8_t>(alpha.integer()));
    return call.changed(set, std::nullopt);
  }
  // The value is kept in a local because the image below is a bare pointer obtained from it.
  const ScriptValue readable = img_ReadableHere(call.vm, alpha);
  const ImageObject* image = img_ValueToImage(readable);
  const Ref<Pixmap> levels = image ? img_GetPixmap(call.vm, *image) : nullptr;
  // A value that is no image, or one without a pixmap, is reported as no change.
  return call.changed(levels && pix_SetAlphaFromPixmap(*call.pixmap, *levels), std::nullopt);
}

ScriptValue createMask(ImageCall& call) {
  return maskObject(pix_NewMaskFromPort(GfxPort(call.pixmap), MaskKind::Copy));
}

ScriptValue createMatte(ImageCall& call) {
  const ScriptValue& given = call.take();
  // An integer is cut to its low byte, so 300 becomes 44; any other value selects the default.
  const int threshold = given.isInteger() ? static_cast<uint8_t>(given.integer()) : kDefaultMatteThreshold;
  return maskObject(pix_NewMaskFromPort(*call.newPort(), MaskKind::Matte, kWhiteColor, threshold));
}

ScriptValue getPixels(ImageCall& call) {
  // The count includes the image itself, so 2 means one argument.
  if (call.count() != 2) return call.fail(ScriptError::OneArgumentExpected);
  const PixelByteOrder* order = takeByteOrder(call);
  if (!order) return kImageFailure;

  const Bytes bytes = packPixels(*call.pixmap, *order);
  // Stays null when the array cannot be created or filled. The callback returns kOk either way, so
  // this reference alone carries the outcome.
  Ref<IZunMmXValue> filled;
  ctx_RunInStageContext(call.vm, [&] {
    Ref<IZunByteArray> array;
    reg_CreateInstance(kByteArrayClassId, array);
    if (array && !failed(array->SetBytes(bytes))) filled = query<IZunMmXValue>(*array);
    return kOk;
  });
  return filled ? val_NewModuleValue(std::move(filled)) : kImageFailure;
}

ScriptValue setPixels(ImageCall& call) {
  if (call.count() != 3) return call.fail(ScriptError::TwoArgumentsExpected);
  IZunMmXValue* given = val_ToModuleValue(call.take());
  const Ref<IZunByteArray> array = given ? query<IZunByteArray>(*given) : nullptr;
  // The format is read only once the first argument has proved to be a byte array, so a wrong
  // array fails without an error about the format.
  const PixelByteOrder* order = array ? takeByteOrder(call) : nullptr;
  if (!order) return kImageFailure;

  Bytes bytes(size_t(call.pixmap->width) * size_t(call.pixmap->height) * order->bytesPerPixel);
  // The buffer has room for exactly one image, so extra bytes are not fetched, and it shrinks to
  // the count actually read. For rgb888, 100 bytes set 33 pixels and the last byte is ignored.
  bytes.resize(array->GetBytes(0, bytes));
  unpackPixels(bytes, *order, *call.pixmap);
  img_NotifyChanged(call.vm, call.image, call.pixmap->bounds());
  return 0;
}

}  // namespace ruvi::imageMethod
