// One call of an image method: the receiver, its pixels, and the arguments still to be read.
#pragma once

#include <optional>

#include "graphics/geometry/quad.h"
#include "script/image/image_object.h"
#include "script/values/class_support.h"

namespace ruvi {

class ImageCall {
 public:
  ImageCall(ScriptCall& call, ImageObject& receiver);

  int count() const { return script.count(); }
  const ScriptValue& operator[](int n) const { return script[n]; }
  ScriptValue fail(ScriptError error, const ScriptValue& offender = {}) const { return script.fail(error, offender); }

  std::optional<GfxRect> rectAt(int n) const;

  // Each `take` reads one argument form and moves past it; when the form is not there it moves nowhere.
  const ScriptValue& peek() const { return script[next_]; }
  const ScriptValue& take() { return script[next_++]; }
  // A rect, two points or four integers.
  std::optional<GfxRect> takeRect();
  // A point or two integers.
  std::optional<GfxPoint> takePoint();
  std::optional<ColorRecord> takeColor();

  Ref<ColorTable> colorTable() { return img_GetColorTable(vm, image, pixmap->depth); }
  // The colour as this image's pixels take it: RGB above 8 bits, else an index.
  ColorRecord nativeColor(ColorRecord color);
  // A port with the colour table, but without the inverse table that only matching colours needs.
  Ref<GfxPort> newPort();

  // From stage coordinates to those of the pixmap; other images leave them as they are.
  GfxRect mapped(GfxRect rect) const;
  GfxPoint mapped(GfxPoint point) const;
  GfxQuad mapped(GfxQuad quad) const;

  // The usual answers: a new image with this one's palette and colours (0 without pixels), and 1 or 0 after reporting
  // a change.
  ScriptValue derivedImage(Ref<Pixmap> pixels);
  ScriptValue changed(bool succeeded, std::optional<GfxRect> rect) const;

  ScriptCall& script;
  VmContext& vm;
  ImageObject& image;
  const Ref<Pixmap> pixmap;

 private:
  int next_ = 2;
};

inline constexpr ScriptValue kImageFailure = 0;

// Methods are called only when the receiver has pixels.
namespace imageMethod {
ScriptValue duplicate(ImageCall& call);
ScriptValue crop(ImageCall& call);
ScriptValue getPixel(ImageCall& call);
ScriptValue setPixel(ImageCall& call);
ScriptValue trimWhiteSpace(ImageCall& call);
ScriptValue extractAlpha(ImageCall& call);
ScriptValue setAlpha(ImageCall& call);
ScriptValue createMask(ImageCall& call);
ScriptValue createMatte(ImageCall& call);
ScriptValue getPixels(ImageCall& call);
ScriptValue setPixels(ImageCall& call);
ScriptValue copyPixels(ImageCall& call);
ScriptValue fill(ImageCall& call);
ScriptValue draw(ImageCall& call);
ScriptValue floodFill(ImageCall& call);
ScriptValue applyFilter(ImageCall& call);
ScriptValue perlinNoise(ImageCall& call);
}  // namespace imageMethod

// The keys of a method's option list. A missing list, a missing key and a value of the wrong kind all read as
// "not given".
class ImageOptions {
 public:
  ImageOptions(VmContext& vm, const ScriptValue& list) : vm_(vm), list_(list) {}

  ScriptValue value(Symbol key) const;
  std::optional<int32_t> integer(Symbol key) const;
  // A colour, or an integer as a palette index.
  std::optional<ColorRecord> color(Symbol key) const;

 private:
  VmContext& vm_;
  ScriptValue list_;
};

}  // namespace ruvi
