/*
 * Implements the script's image value: creation, method and property dispatch, comparison, and the
 * services that members and modules use. An image reaches its pixels, palette and colours through
 * the img_Get functions, which ask the member or stage it stands for, or else read its own source.
 * Messages and properties are looked up in two tables, and their handlers run only once a pixmap
 * has been found. Values that arrive through a proxy pass img_ReadableHere first, so that a member
 * number is resolved inside the movie it belongs to. Colours that came with a file sit in
 * colorTable and take precedence over the palette until another palette is set.
 */
#include "script/image/image_object.h"

#include <algorithm>

#include "graphics/codecs/image_io.h"
#include "graphics/port/port_copy.h"
#include "platform/files/files.h"
#include "platform/streams/buf_stream.h"
#include "script/image/image_call.h"
#include "script/image/upcalls.h"
#include "script/values/class_support.h"
#include "script/values/rect_point.h"

namespace ruvi {
namespace {

constexpr int kMaskTextFormat = 2264;
constexpr int kImageTextFormat = 2265;

// What a bitmap member's record can hold.
constexpr int kMemberSizeLimit = 65536;
// Both limits are exclusive: a row of 4096 pixels at 32 bits takes 16384 bytes and is refused.
constexpr int kMemberRowBytesLimit = 16384;

struct ImageMethodRow {
  Symbol name;
  ScriptValue (*run)(ImageCall&);
};

// Scripts reach a method only through its row here, so a new one needs a row as well as its
// declaration in imageMethod.
constexpr ImageMethodRow kImageMethods[] = {
    {sym::getPixel, imageMethod::getPixel},
    {sym::setPixel, imageMethod::setPixel},
    {sym::copyPixels, imageMethod::copyPixels},
    {sym::fill, imageMethod::fill},
    {sym::draw, imageMethod::draw},
    {sym::duplicate, imageMethod::duplicate},
    {sym::crop, imageMethod::crop},
    {sym::trimWhiteSpace, imageMethod::trimWhiteSpace},
    {sym::extractAlpha, imageMethod::extractAlpha},
    {sym::setAlpha, imageMethod::setAlpha},
    {sym::createMask, imageMethod::createMask},
    {sym::createMatte, imageMethod::createMatte},
    {sym::getPixels, imageMethod::getPixels},
    {sym::setPixels, imageMethod::setPixels},
    {sym::floodFill, imageMethod::floodFill},
    {sym::applyFilter, imageMethod::applyFilter},
    {sym::perlinNoise, imageMethod::perlinNoise},
};

ScriptValue getPaletteRef(VmContext& vm, const ImageObject& image, const Pixmap&) {
  ScriptValue value;
  val_FromPaletteRef(vm, img_GetPaletteRef(vm, image), value);
  return value;
}

// A value that is no palette returns true, so that setProperty does not add its own error; a stage
// image returns false and gets that error.
bool setPaletteRef(VmContext& vm, ImageObject& image, Pixmap&, const ScriptValue& value) {
  MovieMemberRef palette{};
  if (failed(val_ToPaletteRef(vm, value, palette))) return true;
  if (image.isStageImage()) return false;
  if (image.isMemberImage()) {
    plr_SetMemberPalette(vm, image.source.member, palette);
  } else if (palette != image.source.palette) {
    // Dropping the table makes img_GetColorTable build one from the new palette. Setting the
    // palette the image already has skips this, and so keeps colours that came with a file.
    image.source.palette = palette;
    image.colorTable = nullptr;
  }
  return true;
}

// Switches the format of the existing pixmap in place, so whoever else holds that pixmap sees the
// change too. Depths other than 32 bits are turned down with false.
bool setUseAlpha(VmContext& vm, ImageObject& image, Pixmap& pixmap, const ScriptValue& value) {
  if (pixmap.depth != kFormatRgb32.depth) return false;
  const bool useAlpha = val_ToIntegerOrError(vm, value).value_or(0) != 0;
  // The conversion has already raised an error, and returning false would make setProperty raise a
  // second one.
  if (vm.failed()) return true;
  pix_SetFormat(pixmap, useAlpha ? kFormatArgb32 : kFormatRgb32, pixmap.colorTable);
  // The member keeps a setting of its own, which has to follow the format of its pixels.
  if (image.isMemberImage()) plr_SetMemberUseAlpha(vm, image.source.member, useAlpha);
  return true;
}

// The field is a template argument, so one body serves width, height and depth, and each instance
// still fits the plain function pointer in the table.
template <int PixmapInfo::*field>
ScriptValue getField(VmContext&, const ImageObject&, const Pixmap& pixmap) {
  return pixmap.*field;
}

ScriptValue getRect(VmContext& vm, const ImageObject&, const Pixmap& pixmap) {
  return val_NewRect(vm, ScriptRect::from(pixmap.bounds()));
}

ScriptValue getUseAlpha(VmContext&, const ImageObject&, const Pixmap& pixmap) { return pixmap.hasAlpha(); }

// A null set marks a read-only property, which setProperty answers with an error.
struct ImagePropertyRow {
  Symbol name;
  ScriptValue (*get)(VmContext&, const ImageObject&, const Pixmap&);
  bool (*set)(VmContext&, ImageObject&, Pixmap&, const ScriptValue&);  // false: not on this image
};

constexpr ImagePropertyRow kImageProperties[] = {
    {sym::width, getField<&PixmapInfo::width>, nullptr}, {sym::height, getField<&PixmapInfo::height>, nullptr},
    {sym::depth, getField<&PixmapInfo::depth>, nullptr}, {sym::rect, getRect, nullptr},
    {sym::paletteRef, getPaletteRef, setPaletteRef},     {sym::useAlpha, getUseAlpha, setUseAlpha},
};

// The palettes must match even when the pixels do. Two images on the same pixmap are equal without
// a comparison of their contents.
bool imagesEqual(VmContext& vm, const ImageObject* a, const ImageObject* b) {
  if (!a || !b || img_GetPaletteRef(vm, *a) != img_GetPaletteRef(vm, *b)) return false;
  if (a->isMask() && b->isMask()) return true;
  const Ref<Pixmap> first = img_GetPixmap(vm, *a);
  const Ref<Pixmap> second = img_GetPixmap(vm, *b);
  return first && second && (first == second || pix_Equal(first.get(), second.get()));
}

Ref<Pixmap> newWhitePixmap(PixelFormat format, int64_t width, int64_t height) {
  // The range is checked before the casts, since a width of 4294967296 would otherwise become 0 in
  // 32 bits.
  if (!std::in_range<int>(width) || !std::in_range<int>(height)) return nullptr;
  Ref<Pixmap> pixmap = pix_NewPixmap(format, nullptr, static_cast<int>(width), static_cast<int>(height));
  if (pixmap) pix_FillBlackOrWhite(*pixmap, FillShade::White);
  return pixmap;
}

ScriptValue newImageFromArguments(ScriptCall& call, int64_t width, int64_t height, int64_t depth) {
  constexpr int kDepths[] = {1, 2, 4, 8, 16, 24, 32};
  if (std::ranges::count(kDepths, depth) == 0) return kVoid;
  // Scripts may ask for 24 bits, but the pixels are then made with 32.
  PixelFormat format{depth == 24 ? 32 : static_cast<int>(depth), 0};

  std::optional<MovieMemberRef> palette;
  // The optional arguments may come in either order. An integer is taken as the alpha switch
  // before a palette is considered, a later argument of the same kind replaces an earlier one, and
  // a value that is neither is passed over.
  for (int n = 4; n <= call.count(); ++n) {
    if (call[n].isInteger()) {
      format.alphaDepth = call[n].integer() ? kAlphaDepth : 0;
    } else if (MovieMemberRef given{}; !failed(val_ToPaletteRef(call.vm, call[n], given))) {
      palette = given;
    }
  }
  Ref<Pixmap> pixmap = newWhitePixmap(format, width, height);
  if (!pixmap) return kVoid;
  return img_NewImageValue({std::move(pixmap), palette ? *palette : plr_GetDefaultPalette(call.vm)});
}

// Tells two failures apart: the value is no image at all, or it is one without pixels, as a mask
// object is.
ZunResult pixmapOfValue(VmContext& vm, const ScriptValue& value, Ref<Pixmap>& pixmap) {
  // A window's image is detached into a value of its own here, which must outlive the pixels read from it.
  const ScriptValue readable = img_ReadableHere(vm, value);
  const ImageObject* image = img_ValueToImage(readable);
  if (!image) return kErrImageExpected;
  pixmap = img_GetPixmap(vm, *image);
  return pixmap ? kOk : kErrFailed;
}

bool readImageValue(BufStream& stream, ScriptValue& out) {
  DecodedImage decoded = img_ReadImage(stream);
  if (!decoded.pixmap) return false;
  out = img_NewImageValue({.pixmap = std::move(decoded.pixmap)});
  // With the table filled in now, img_GetColorTable returns the file's colours and does not derive
  // any from the palette.
  img_ValueToImage(out)->colorTable = std::move(decoded.colorTable);
  return true;
}

}  // namespace

ImageObject::ImageObject(ImageSource from) : source(std::move(from)) {}

Symbol ImageObject::ilk(VmContext&) const { return isMask() ? sym::mask : sym::image; }

bool ImageObject::handleMessage(ScriptCall& call) {
  // Answered before any pixels are fetched, so masks and images whose owner has no pixels can
  // still name their ilk.
  if (call.message == sym::ilk) return call.answer(bi_Ilk(call));
  const ImageMethodRow* method = findRow(kImageMethods, call.message);
  if (!method) return false;
  ImageCall imageCall(call, *this);
  // A known method on an image without pixels counts as handled and answers 0; false is returned
  // only for an unknown message.
  return call.answer(imageCall.pixmap ? method->run(imageCall) : kImageFailure);
}

void ImageObject::writeText(VmContext& vm, std::string& out) const {
  appendResourceText(vm, out, isMask() ? kMaskTextFormat : kImageTextFormat, serial());
}

// False covers both an unknown name and an image without pixels, and out is then left as it was.
bool ImageObject::getProperty(VmContext& vm, Symbol name, ScriptValue& out) {
  const ImagePropertyRow* row = findRow(kImageProperties, name);
  const Ref<Pixmap> pixmap = row ? img_GetPixmap(vm, *this) : nullptr;
  if (pixmap) out = row->get(vm, *this, *pixmap);
  return pixmap != nullptr;
}

bool ImageObject::setProperty(VmContext& vm, Symbol name, const ScriptValue& value) {
  const ImagePropertyRow* row = findRow(kImageProperties, name);
  const Ref<Pixmap> pixmap = row ? img_GetPixmap(vm, *this) : nullptr;
  if (!pixmap) return false;
  // A refused assignment is still a recognised property, so the error is raised here and the
  // function goes on to return true.
  if (!row->set || !row->set(vm, *this, *pixmap, value)) zvq_SetError(vm, ScriptError::CannotSetProperty, name);
  return true;
}

std::optional<ScriptValue> ImageObject::applyOperator(VmContext& vm, Opcode op, const ScriptValue& left,
                                                      const ScriptValue& right) {
  if (op != Opcode::Eq) return std::nullopt;
  // These two values own any detached image, and the pointers compared below are only valid while
  // they live.
  const ScriptValue first = img_ReadableHere(vm, left), second = img_ReadableHere(vm, right);
  return imagesEqual(vm, img_ValueToImage(first), img_ValueToImage(second));
}

ScriptValue bi_Image(ScriptCall& call) {
  // A single argument that names a sprite is reported as an undefined handler, not as a call with
  // too few arguments.
  if (int16_t channel = 0; call.count() == 1 && !failed(val_ToSpriteRef(call.vm, call[1], channel))) {
    return call.fail(ScriptError::HandlerNotDefined, sym::image);
  }
  if (call.count() < 3) return call.fail(ScriptError::ThreeArgumentsExpected);
  const int64_t width = call.integer(1), height = call.integer(2), depth = call.integer(3);
  return call.failed() ? ScriptValue() : newImageFromArguments(call, width, height, depth);
}

ScriptValue img_NewImageValue(ImageSource source) { return makeRef<ImageObject>(std::move(source)); }

ScriptValue img_NewMemberImageValue(MovieMemberRef member) { return img_NewImageValue({.member = member}); }

ScriptValue img_NewStageImageValue(ScriptValue held, ScriptValue stage) {
  return img_NewImageValue({.held = std::move(held), .stage = std::move(stage)});
}

ImageObject* img_ValueToImage(const ScriptValue& value) {
  // A proxy may wrap another proxy, so the walk goes on until an image turns up or there is no
  // inner value left.
  for (const ScriptValue* at = &value; at && at->isObject(); at = obj_ProxyInner(*at)) {
    if (auto* image = at->as<ImageObject>()) return image;
  }
  return nullptr;
}

ScriptValue img_ReadableHere(VmContext& vm, const ScriptValue& value) {
  ScriptValue readable = value;
  // Tells apart the two ways in which the callback may not run: the value was no proxy and is
  // returned as it is, or it was one whose movie could not be entered.
  bool entered = false;
  const bool proxied = obj_ReadInsideProxy(vm, value, [&](const ScriptValue& inner) {
    entered = true;
    if (img_ValueToImage(inner)) readable = img_DetachFromMember(vm, inner);
  });
  // A movie that can no longer be entered, as a forgotten window's, has raised an error; its image is then nothing
  // here, rather than the member of the same number in the movie that runs.
  return proxied && !entered ? kVoid : readable;
}

// Looks at the value itself and not through proxies, so img_ReadableHere calls it with the inner
// value while that movie is entered. No pixels are copied here: the new image holds the pixmap
// that the member handed out.
ScriptValue img_DetachFromMember(VmContext& vm, const ScriptValue& value) {
  ImageObject* image = value.as<ImageObject>();
  if (!image || !image->isMemberImage()) return value;
  Ref<Pixmap> pixels = img_GetPixmap(vm, *image);
  if (!pixels) return kVoid;
  // Fetched while pixels is still set, since the next line moves it into the new image.
  Ref<ColorTable> colors = pixels->isIndexed() ? img_GetColorTable(vm, *image, pixels->depth) : nullptr;
  ScriptValue detached = img_NewImageValue({.pixmap = std::move(pixels), .palette = img_GetPaletteRef(vm, *image)});
  img_ValueToImage(detached)->colorTable = std::move(colors);
  return detached;
}

Ref<Pixmap> img_GetPixmap(VmContext& vm, const ImageObject& image) {
  if (image.isMemberImage()) return plr_GetMemberPixmap(vm, image.source.member);
  if (image.isStageImage()) return stage_GetObjectPixmap(vm, image.source.stage);
  return image.source.pixmap;
}

MovieMemberRef img_GetPaletteRef(VmContext& vm, const ImageObject& image) {
  if (image.isMemberImage()) return plr_GetMemberPalette(vm, image.source.member);
  if (image.isStageImage()) return stage_GetObjectPalette(vm, image.source.stage);
  return image.source.palette;
}

// Only an own image caches its table. Those of members and stages are asked for each time, because
// their palette can change without this object being told. The cached table is built for the first
// depth asked for and then serves later calls whatever their depth, until setPaletteRef clears it.
Ref<ColorTable> img_GetColorTable(VmContext& vm, ImageObject& image, int depth) {
  if (image.isMemberImage()) return plr_GetMemberColorTable(vm, image.source.member);
  // Deeper pixels have no table of their own, so a request for 32 bits is answered with the 8-bit
  // one.
  depth = std::min(depth, kMaxIndexedDepth);
  if (image.isStageImage()) return plr_ScriptPaletteColors(vm, img_GetPaletteRef(vm, image), depth);
  if (!image.colorTable) image.colorTable = plr_ScriptPaletteColors(vm, image.source.palette, depth);
  return image.colorTable;
}

// Compares the colours in use with those the palette would give. Only red, green and blue count,
// and tables of different length are never equal. Null tells the caller that the palette alone
// describes the pixels.
Ref<ColorTable> img_GetOwnColors(VmContext& vm, ImageObject& image, int depth) {
  const Ref<ColorTable> shown = img_GetColorTable(vm, image, depth);
  const Ref<ColorTable> named =
      plr_ScriptPaletteColors(vm, img_GetPaletteRef(vm, image), std::min(depth, kMaxIndexedDepth));
  const auto sameColor = [](const ColorSpec& a, const ColorSpec& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
  };
  if (!shown || (named && std::ranges::equal(shown->colors, named->colors, sameColor))) return nullptr;
  return shown;
}

Ref<Pixmap> img_CopyPixmap(const Ref<Pixmap>& pixmap) {
  // Other depths are duplicated as they are. 24-bit pixels need a real conversion, done by drawing
  // them into a new 32-bit pixmap, and null comes back if that drawing fails.
  if (pixmap->depth != 24) return pix_Duplicate(pixmap.get());
  Ref<Pixmap> copy = pix_NewPixmap(kFormatRgb32, nullptr, pixmap->width, pixmap->height);
  GfxPort port(copy);
  return copy && gfx_CopyBits(port, copy->bounds(), GfxPort(pixmap), pixmap->bounds()) ? copy : nullptr;
}

// The rectangle matters only to a stage; a member is told of the change as a whole, and an own
// pixmap has nobody to tell.
void img_NotifyChanged(VmContext& vm, const ImageObject& image, std::optional<GfxRect> changed) {
  if (image.isMemberImage()) plr_NoteMemberMediaChanged(vm, image.source.member);
  if (image.isStageImage() && changed) stage_InvalidateObjectRect(vm, image.source.stage, *changed);
}

// Gives the member a copy, so later drawing into the given image does not reach it. Size and copy
// are settled before the member is touched, so a failure up to there leaves it unchanged.
ZunResult img_SetMemberImage(VmContext& vm, const ScriptValue& given, MovieMemberRef member) {
  const ScriptValue value = img_ReadableHere(vm, given);
  Ref<Pixmap> pixmap;
  if (const ZunResult result = pixmapOfValue(vm, value, pixmap); failed(result)) return result;
  if (std::max(pixmap->width, pixmap->height) >= kMemberSizeLimit || pixmap->rowBytes >= kMemberRowBytesLimit) {
    return kErrFailed;
  }
  // The pointer cannot be null here, since pixmapOfValue has just found an image in this value.
  ImageObject& image = *img_ValueToImage(value);
  Ref<Pixmap> copy = img_CopyPixmap(pixmap);
  if (!copy) return kErrFailed;
  // The palette goes first, since setting it drops the colours that the member's old pixels came with. Those may be
  // the very colours of the image given, when it is this member's own, so they are taken before.
  const Ref<ColorTable> own = copy->isIndexed() ? img_GetOwnColors(vm, image, copy->depth) : nullptr;
  plr_SetMemberPalette(vm, member, img_GetPaletteRef(vm, image));
  if (copy->isIndexed()) copy->colorTable = own;
  if (!plr_SetMemberPixmap(vm, member, std::move(copy))) return kErrFailed;
  // Alpha is read from the source pixmap, because the copy has been moved into the member.
  plr_SetMemberUseAlpha(vm, member, pixmap->hasAlpha());
  return kOk;
}

// Only the first lock fetches the pixmap; nested ones return the address of the same one, even if
// the owner has received new pixels in between. A failed call does not raise the count, so it must
// not be paired with an unlock.
ZunResult img_LockPixels(VmContext& vm, const ScriptValue& value, uint8_t*& pixels) {
  ImageObject* image = img_ValueToImage(value);
  if (!image) return kErrImageExpected;
  if (image->lockCount == 0) {
    // The image of a member of another movie is that movie's member, whose pixels are found inside it; a movie that
    // can no longer be entered leaves none.
    const auto lock = [&] { image->lockedPixmap = img_GetPixmap(vm, *image); };
    // The callback runs inside the proxy's movie. A false result means the value was no proxy, and
    // the pixmap is then fetched directly.
    if (!obj_ReadInsideProxy(vm, value, [&](const ScriptValue&) { lock(); })) lock();
  }
  if (!image->lockedPixmap) return kErrFailed;
  ++image->lockCount;
  pixels = image->lockedPixmap->base;
  return kOk;
}

ZunResult img_UnlockPixels(VmContext&, const ScriptValue& value) {
  ImageObject* image = img_ValueToImage(value);
  if (!image) return kErrImageExpected;
  if (image->lockCount == 0) return kErrFailed;
  // The last unlock gives up the reference that kept the pixels alive, and the next lock fetches
  // them anew.
  if (--image->lockCount == 0) image->lockedPixmap = nullptr;
  return kOk;
}

ZunResult img_GetInfo(VmContext& vm, const ScriptValue& value, PixmapInfo& info) {
  Ref<Pixmap> pixmap;
  const ZunResult result = pixmapOfValue(vm, value, pixmap);
  // Only the PixmapInfo part is copied, and info stays untouched on failure.
  if (pixmap) info = *pixmap;
  return result;
}

ZunResult img_FromStream(BufStream& stream, ScriptValue& out) { return readImageValue(stream, out) ? kOk : kErrFailed; }

ZunResult img_FromFile(const PathRef& path, ScriptValue& out) {
  const auto stream = strm_OpenFile(path, StreamAccess::Read);
  // A file that cannot be opened and one that cannot be decoded give the same error, which differs
  // from the one img_FromStream returns.
  return stream && readImageValue(*stream, out) ? kOk : kErrInternal;
}

Ref<Pixmap> img_GetOwnPixmap(const ScriptValue& value) {
  const ImageObject* image = img_ValueToImage(value);
  return image ? image->source.pixmap : nullptr;
}

ScriptValue img_NewWithAlpha(VmContext& vm, int width, int height) {
  Ref<Pixmap> pixmap = newWhitePixmap(kFormatArgb32, width, height);
  if (!pixmap) return kVoid;
  pixmap->premultiplied = true;
  // Filled by position, so this depends on the palette following the pixmap in ImageSource.
  return img_NewImageValue({std::move(pixmap), plr_GetDefaultPalette(vm)});
}

}  // namespace ruvi
