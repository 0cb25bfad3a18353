// Image values for modules, mostly through the methods that scripts use.

#include "host/support/from_value.h"
#include "host/support/host_classes.h"
#include "host/support/module_call.h"
#include "interfaces/host/images.h"
#include "platform/streams/buf_stream.h"
#include "registry/files/path_name.h"
#include "script/image/image_object.h"
#include "script/image/upcalls.h"

namespace ruvi {
namespace {

using Value = const ScriptValue&;

// A null `last` is left out of the arguments altogether, not passed as void, so the script method
// sees its shorter form.
ZunResult callWithOptional(Symbol name, std::vector<ScriptValue> arguments, const ScriptValue* last,
                           ScriptValue* result = nullptr) {
  if (last) arguments.push_back(*last);
  return callByName(name, arguments, result);
}

// Methods that name a symbol go through callByName, so they hold the engine lock and return a
// script error as a code. The rest call the image functions directly.
class ImageServices final : public Service<IZunMmImage2> {
 public:
  ZunResult CopyPixels(Value image, Value source, Value destination, Value sourceRect,
                       const ScriptValue* parameters) override {
    return callWithOptional(sym::copyPixels, {image, source, destination, sourceRect}, parameters);
  }
  ZunResult Duplicate(Value image, ScriptValue& copy) override { return callByName(sym::duplicate, {image}, &copy); }
  ZunResult Crop(Value image, Value rect, ScriptValue& cropped) override {
    return callByName(sym::crop, {image, rect}, &cropped);
  }
  ZunResult GetPixel(Value image, int32_t x, int32_t y, ScriptValue& color) override {
    return callByName(sym::getPixel, {image, x, y}, &color);
  }
  ZunResult SetPixel(Value image, int32_t x, int32_t y, Value color) override {
    return callByName(sym::setPixel, {image, x, y, color});
  }
  ZunResult GetPixelInteger(Value image, int32_t x, int32_t y, int64_t& pixel) override {
    ScriptValue raw;
    // The extra symbol asks getPixel for a plain number instead of a color.
    const ZunResult result = callByName(sym::getPixel, {image, x, y, sym::integer}, &raw);
    // `raw` stays empty when the call fails, so `pixel` keeps its old value. It also does when the
    // call succeeds with something other than an integer, so the result code alone does not show
    // that a pixel was read.
    if (raw.isInteger()) pixel = raw.integer();
    return result;
  }
  ZunResult SetPixelInteger(Value image, int32_t x, int32_t y, int64_t pixel) override {
    // The number turns into an integer value on its way into SetPixel, and setPixel takes it in
    // place of a color.
    return SetPixel(image, x, y, pixel);
  }
  ZunResult Draw(Value image, Value first, const ScriptValue* second) override {
    return callWithOptional(sym::draw, {image, first}, second);
  }
  ZunResult Fill(Value image, Value first, const ScriptValue* second) override {
    return callWithOptional(sym::fill, {image, first}, second);
  }
  ZunResult CreateMatte(Value image, ScriptValue& matte) override {
    return callByName(sym::createMatte, {image}, &matte);
  }
  ZunResult CreateMask(Value image, ScriptValue& mask) override { return callByName(sym::createMask, {image}, &mask); }
  ZunResult TrimWhiteSpace(Value image, ScriptValue& trimmed) override {
    return callByName(sym::trimWhiteSpace, {image}, &trimmed);
  }
  ZunResult SetAlpha(Value image, Value alpha) override { return callByName(sym::setAlpha, {image, alpha}); }
  ZunResult ExtractAlpha(Value image, ScriptValue& alpha) override {
    return callByName(sym::extractAlpha, {image}, &alpha);
  }

  ZunResult NewImage(int32_t width, int32_t height, int32_t depth, int32_t alphaDepth, const ScriptValue* palette,
                     ScriptValue& image) override {
    return callWithOptional(sym::image, {width, height, depth, alphaDepth}, palette, &image);
  }
  // Without `direct` this is NewImage. With it the image is made without a script call, `palette`
  // plays no part, and only kFormatArgb32 will do.
  ZunResult NewImageWithAlpha(int32_t width, int32_t height, int32_t depth, int32_t alphaDepth,
                              const ScriptValue* palette, bool direct, ScriptValue& image) override {
    if (!direct) return NewImage(width, height, depth, alphaDepth, palette, image);
    // Another format or a negative size leaves `image` as it was and still answers kOk, so the
    // caller has to look at the image itself.
    if (PixelFormat{depth, alphaDepth} != kFormatArgb32 || width < 0 || height < 0) return kOk;
    return withCallingVm([&](VmContext& vm) { return image = img_NewWithAlpha(vm, width, height), kOk; });
  }

  ZunResult MemberImage(Value member, ScriptValue& image) override {
    return withCallingVm([&](VmContext& vm) {
      MovieMemberRef ref;
      // Every refusal becomes kErrMemberExpected here, including the kErrBadParam that fromValue
      // gives for a built-in palette.
      if (failed(fromValue(vm, member, ref))) return kErrMemberExpected;
      // The pixmap is asked for only to learn whether the member has one. The value made below is
      // built from the reference, not from this pixmap.
      if (!plr_GetMemberPixmap(vm, ref)) return kErrNoSuchMember;
      image = img_NewMemberImageValue(ref);
      return kOk;
    });
  }

  // Gives the caller a bare pointer to the pixels, to be paired with UnlockPixels on the same
  // image.
  ZunResult LockPixels(Value image, uint8_t*& pixels) override {
    return withCallingVm([&](VmContext& vm) { return img_LockPixels(vm, image, pixels); });
  }
  ZunResult UnlockPixels(Value image) override {
    return withCallingVm([&](VmContext& vm) { return img_UnlockPixels(vm, image); });
  }
  ZunResult GetImageInfo(Value image, MmImageInfo& info) override {
    PixmapInfo own;
    const ZunResult result = withCallingVm([&](VmContext& vm) { return img_GetInfo(vm, image, own); });
    // `info` is written on success only. The last field is the reverse of the image's own flag: an
    // image whose bottomUp is false reports true.
    if (succeeded(result)) info = {own.width, own.height, own.rowBytes, own.depth, own.alphaDepth, !own.bottomUp};
    return result;
  }

  ZunResult ImageFromStream(IZunStream& stream, ScriptValue& image) override {
    // The reader wraps the module's stream for this call and is gone when it returns. A stream
    // that cannot be opened for reading gives kErrInternal.
    const std::unique_ptr<BufStream> reader = strm_OpenComponentStream(&stream, StreamAccess::Read);
    return reader ? img_FromStream(*reader, image) : kErrInternal;
  }
  ZunResult ImageFromFile(IZunPathName& path, ScriptValue& image) override {
    // An empty path is answered with kFalse before any file is opened, and `image` stays as it
    // was.
    return path.IsEmpty() ? kFalse : img_FromFile(path.path(), image);
  }
};

}  // namespace

void* queryImageServices(const ZunID& id, Ref<IZunUnknown>& holder) { return queryAmong<ImageServices>(id, holder); }

}  // namespace ruvi
