// Image values. An image owns a pixmap, or stands for the pixels of a bitmap member or a stage: then every use
// fetches the current pixels and every change is reported to their owner. A mask object holds only a mask.
#pragma once

#include <optional>

#include "graphics/port/port.h"
#include "interfaces/member_refs.h"
#include "interfaces/script_value.h"
#include "platform/base/result.h"

namespace ruvi {

class BufStream;
struct PathRef;

// What an image stands for: one of the pixmap, the mask, the member and the stage is set.
struct ImageSource {
  Ref<Pixmap> pixmap{};
  MovieMemberRef palette{};  // of the pixmap
  Ref<Pixmap> mask{};
  MovieMemberRef member{};
  ScriptValue held{};   // kept alive as long as the image
  ScriptValue stage{};  // the stage or window object
};

class ImageObject final : public ValueObject {
 public:
  explicit ImageObject(ImageSource from);

  Symbol ilk(VmContext& vm) const override;
  bool handleMessage(ScriptCall& call) override;
  void writeText(VmContext& vm, std::string& out) const override;
  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override;
  bool setProperty(VmContext& vm, Symbol name, const ScriptValue& value) override;
  std::optional<ScriptValue> applyOperator(VmContext& vm, Opcode op, const ScriptValue& left,
                                           const ScriptValue& right) override;

  bool isMask() const { return source.mask != nullptr; }
  bool isMemberImage() const { return !source.member.isNull(); }
  bool isStageImage() const { return source.stage.isObject(); }

  ImageSource source;
  Ref<ColorTable> colorTable;  // of an own pixmap: its palette's, made on first use, or the colours it came with

  // While a module works on the pixels.
  int lockCount = 0;
  Ref<Pixmap> lockedPixmap;
};

// The `image` built-in.
ScriptValue bi_Image(ScriptCall& call);

ScriptValue img_NewImageValue(ImageSource source);
ScriptValue img_NewMemberImageValue(MovieMemberRef member);
ScriptValue img_NewStageImageValue(ScriptValue held, ScriptValue stage);

// Looks through proxies; null when the value is no image.
ImageObject* img_ValueToImage(const ScriptValue& value);
// An image to read pixels from as the movie that it belongs to has them. A member's image is its member's in the
// movie that runs: one of another movie, reached through the proxy of a window or movie sprite, becomes an own image
// on that member's pixels and colours there (void when it has none). Any other value stays as it is.
ScriptValue img_ReadableHere(VmContext& vm, const ScriptValue& value);
// An own image on the pixels and colours that a member's image has in the movie that runs, for a value that goes into
// another movie, where the member's number names another member (void when it has none); any other value as it is.
ScriptValue img_DetachFromMember(VmContext& vm, const ScriptValue& value);

// Null for a mask object, and when the owner has no pixels.
Ref<Pixmap> img_GetPixmap(VmContext& vm, const ImageObject& image);
MovieMemberRef img_GetPaletteRef(VmContext& vm, const ImageObject& image);
// Direct-colour images resolve index colours through the 8-bit table.
Ref<ColorTable> img_GetColorTable(VmContext& vm, ImageObject& image, int depth);
// The colours of indexed pixels where they are not those of the image's palette, as a file's own; else null.
Ref<ColorTable> img_GetOwnColors(VmContext& vm, ImageObject& image, int depth);
// A copy in which 24-bit pixels have become 32-bit.
Ref<Pixmap> img_CopyPixmap(const Ref<Pixmap>& pixmap);
// A stage redraws only the rectangle, and nothing without one.
void img_NotifyChanged(VmContext& vm, const ImageObject& image, std::optional<GfxRect> changed);

// The setter of a bitmap member's `image`.
ZunResult img_SetMemberImage(VmContext& vm, const ScriptValue& value, MovieMemberRef member);

// Services for modules. Locks nest, and the address stays valid until the last is undone.
ZunResult img_LockPixels(VmContext& vm, const ScriptValue& value, uint8_t*& pixels);
ZunResult img_UnlockPixels(VmContext& vm, const ScriptValue& value);
ZunResult img_GetInfo(VmContext& vm, const ScriptValue& value, PixmapInfo& info);
ZunResult img_FromStream(BufStream& stream, ScriptValue& out);
ZunResult img_FromFile(const PathRef& path, ScriptValue& out);
// Null for member and stage images.
Ref<Pixmap> img_GetOwnPixmap(const ScriptValue& value);
// White, 32 bits, with premultiplied alpha; void for a size that cannot be made.
ScriptValue img_NewWithAlpha(VmContext& vm, int width, int height);

}  // namespace ruvi
