// `copyPixels`: a script's arguments and option list become one call of the blitter.
#include <algorithm>

#include "graphics/mask/mask.h"
#include "graphics/port/port_copy.h"
#include "script/image/image_call.h"
#include "script/values/rect_point.h"

namespace ruvi::imageMethod {
namespace {

struct InkRow {
  Symbol name;
  int number;  // as scripts count inks
  Ink ink;
};

// Every other ink, matte and mask among them, copies.
constexpr InkRow kScriptInks[] = {
    {sym::transparent, 1, Ink::Transparent},
    {sym::reverse, 2, Ink::Reverse},
    {sym::ghost, 3, Ink::Ghost},
    {sym::notCopy, 4, Ink::NotCopy},
    {sym::notTransparent, 5, Ink::NotTransparent},
    {sym::notReverse, 6, Ink::NotReverse},
    {sym::notGhost, 7, Ink::NotGhost},
    {sym::blend, 32, Ink::Blend},
    {sym::addPin, 33, Ink::AddPin},
    {sym::add, 34, Ink::Add},
    {sym::subtractPin, 35, Ink::SubtractPin},
    {sym::backgroundTransparent, 36, Ink::BackgroundTransparent},
    {sym::lightest, 37, Ink::Lightest},
    {sym::subtract, 38, Ink::Subtract},
    {sym::darkest, 39, Ink::Darkest},
    {sym::lighten, 40, Ink::Lighten},
    {sym::darken, 41, Ink::Darken},
};

constexpr int kExactMatchDither = 1215;
constexpr int kPatternedDither = 1969;
constexpr int kFullPercent = 100;
constexpr int kFullLevel = 255;

// An ink may be given as a symbol or as a number: #reverse and 2 both give Ink::Reverse. A value
// of another type, as when the option is absent, matches no row and falls through to Copy.
Ink inkOf(const ScriptValue& value) {
  for (const InkRow& row : kScriptInks) {
    if (value.isSymbol() && value.symbol() == row.name) return row.ink;
    if (value.isInteger() && value.integer() == row.number) return row.ink;
  }
  return Ink::Copy;
}

// Two numbers select their own modes; every other nonzero number, negative ones included, means
// diffusion, and 0 means none.
DitherMode ditherOf(int number) {
  if (number == kExactMatchDither) return DitherMode::ExactMatch;
  if (number == kPatternedDither) return DitherMode::Patterned;
  return number ? DitherMode::Diffusion : DitherMode::None;
}

int blendLevelOf(const ImageOptions& options) {
  const auto scaled = [](int value, int full) {
    // Clamping comes first, so a blend of 150 counts as 100. Adding half of the divisor, 50 for
    // percent and 128 for levels, rounds to the nearest step instead of down, and the full value
    // still gives exactly kOpaqueBlend.
    return (std::clamp(value, 0, full) * kOpaqueBlend + (full + 1) / 2) / full;
  };
  // When both options are given, blendLevel wins and blend is not looked at.
  if (const auto level = options.integer(sym::blendLevel)) return scaled(*level, kFullLevel);
  return scaled(options.integer(sym::blend).value_or(kFullPercent), kFullPercent);
}

// An image that is already a mask lends its own pixmap; any other has a mask made from its pixels.
// Null means either that no mask image was given or that its pixels could not be had, so the
// caller must ask vm.failed() to tell an error from a plain unmasked copy.
Ref<Pixmap> maskOf(VmContext& vm, const ScriptValue& value) {
  const ScriptValue readable = img_ReadableHere(vm, value);
  const ImageObject* image = img_ValueToImage(readable);
  if (!image) return nullptr;
  if (image->isMask()) return image->source.mask;
  Ref<Pixmap> pixels = img_GetPixmap(vm, *image);
  return pixels ? pix_NewMaskFromPort(GfxPort(std::move(pixels)), MaskKind::Copy) : nullptr;
}

// The result holds the mask as a bare pointer, so the caller's reference must outlive the copy.
CopyOptions copyOptionsOf(VmContext& vm, const ImageOptions& options, const Pixmap* mask) {
  CopyOptions copy{.mask = mask};
  copy.colors = {options.color(sym::color).value_or(kBlackColor), options.color(sym::bgColor).value_or(kWhiteColor)};
  copy.ink = {inkOf(options.value(sym::ink)), blendLevelOf(options), copy.colors.back, copy.colors.back,
              copy.colors.fore};
  if (copy.ink.blendLevel < kOpaqueBlend) {
    // Less than full blend overrides the chosen ink: #reverse with a blend of 50 is drawn as
    // Ink::Blend. Background transparent alone keeps its effect, through the ink that combines
    // both.
    copy.ink.ink = copy.ink.ink == Ink::BackgroundTransparent ? Ink::BlendBackgroundTransparent : Ink::Blend;
  }
  copy.dither = ditherOf(options.integer(sym::dither).value_or(0));
  copy.forceAffine = options.integer(sym::useFastQuads).value_or(0) != 0;
  if (const auto origin = val_ToPoint(vm, options.value(sym::maskOffset))) copy.maskOrigin = origin->narrowed();
  return copy;
}

// Only an unmasked source with alpha composites into the destination's alpha; any other copy sees none there.
class AlphaHiddenScope {
 public:
  // The format is noted before it is changed, so the destructor can put it back. When nothing was
  // hidden, the destructor sets the format that the pixmap already has.
  AlphaHiddenScope(Pixmap& pixmap, bool hide) : pixmap_(pixmap), format_(pixmap.format()) {
    if (hide && pixmap.hasAlpha()) pix_SetFormat(pixmap, kFormatRgb32, pixmap.colorTable);
  }
  AlphaHiddenScope(const AlphaHiddenScope&) = delete;
  AlphaHiddenScope& operator=(const AlphaHiddenScope&) = delete;
  ~AlphaHiddenScope() { pix_SetFormat(pixmap_, format_, pixmap_.colorTable); }

 private:
  Pixmap& pixmap_;
  PixelFormat format_;
};

}  // namespace

ScriptValue copyPixels(ImageCall& call) {
  // The receiver is argument 1, so three arguments from the script make a count of 4. The source
  // is argument 2, the destination 3, the source rectangle 4 and the optional list 5.
  if (call.count() < 4) return call.fail(ScriptError::ThreeArgumentsExpected);
  const ScriptValue readable = img_ReadableHere(call.vm, call[2]);
  ImageObject* sourceImage = img_ValueToImage(readable);
  const auto destRect = call.rectAt(3);
  GfxQuad quad{};
  // The destination is read as a quad only when it is no rectangle. All three are checked before
  // the options are read, so the dereference of rectAt(4) below has a value.
  if (!sourceImage || !call.rectAt(4) || (!destRect && failed(val_GetQuad(call.vm, call[3], quad)))) {
    return kImageFailure;
  }
  ImageCall source(call.script, *sourceImage);
  if (!source.pixmap) return kImageFailure;

  const ImageOptions options(call.vm, call[5]);
  const Ref<Pixmap> mask = maskOf(call.vm, options.value(sym::maskImage));
  // A mask that could not be read, as one of a forgotten window's members, has stopped the script: nothing is drawn.
  if (call.vm.failed()) return kImageFailure;
  const CopyOptions copy = copyOptionsOf(call.vm, options, mask.get());
  const GfxRect from = source.mapped(*call.rectAt(4));
  quad = call.mapped(quad);
  // For a quad, the bounding rectangle stands in both for the overlap test and for the area
  // reported as changed.
  const GfxRect to = destRect ? call.mapped(*destRect) : geo_QuadBoundsRect(quad);

  // The blitter would read pixels that it has just written.
  const bool ontoItself = source.pixmap == call.pixmap && (from.intersects(to) || (mask && call.pixmap->hasAlpha()));
  // The duplicate must be made before AlphaHiddenScope below: with a mask, that scope changes the
  // destination's format, and a source sharing the pixmap would lose its alpha too. Without a
  // mask, copying (0, 0, 10, 10) to (20, 0, 30, 10) in one image needs no duplicate, as the two
  // areas do not meet.
  GfxPort sourcePort(ontoItself ? pix_Duplicate(source.pixmap.get()) : source.pixmap);
  if (source.pixmap->isIndexed()) gfx_SetPortColorTable(sourcePort, source.colorTable());

  // The scope is a named local so that the alpha stays hidden until the copy has run and is back
  // on every return.
  const AlphaHiddenScope hidden(*call.pixmap, mask || !source.pixmap->hasAlpha());
  const bool needsTable = call.pixmap->isIndexed() || options.color(sym::color) || options.color(sym::bgColor);
  GfxPort port(call.pixmap, needsTable ? call.colorTable() : nullptr);
  return call.changed(destRect ? gfx_CopyBits(port, to, sourcePort, from, copy)
                               : gfx_CopyBitsToQuad(port, quad, sourcePort, from, copy),
                      to);
}

}  // namespace ruvi::imageMethod
