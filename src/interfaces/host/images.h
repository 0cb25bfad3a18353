// Image values. Most operations run the built-in of the same name: kErrHandlerNotFound when there is none, kErrBadParam
// when it raises a script error. Arguments passed by pointer may be null.
#pragma once

#include "interfaces/script_value.h"
#include "platform/streams/zun_stream.h"

namespace ruvi {

class IZunPathName;

struct MmImageInfo {
  int32_t width = 0;
  int32_t height = 0;
  int32_t rowBytes = 0;
  int32_t depth = 0;
  int32_t alphaDepth = 0;
  bool topRowFirst = true;
};

class IZunMmImage : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("F367FFFF-11E7-11D2-9D18-00104B2797F3");

  // The destination is a rect or a quad.
  virtual ZunResult CopyPixels(const ScriptValue& image, const ScriptValue& source, const ScriptValue& destination,
                               const ScriptValue& sourceRect, const ScriptValue* parameters) = 0;
  virtual ZunResult Duplicate(const ScriptValue& image, ScriptValue& copy) = 0;
  virtual ZunResult Crop(const ScriptValue& image, const ScriptValue& rect, ScriptValue& cropped) = 0;
  virtual ZunResult GetPixel(const ScriptValue& image, int32_t x, int32_t y, ScriptValue& color) = 0;
  virtual ZunResult SetPixel(const ScriptValue& image, int32_t x, int32_t y, const ScriptValue& color) = 0;
  virtual ZunResult GetPixelInteger(const ScriptValue& image, int32_t x, int32_t y, int64_t& pixel) = 0;
  virtual ZunResult SetPixelInteger(const ScriptValue& image, int32_t x, int32_t y, int64_t pixel) = 0;
  virtual ZunResult Draw(const ScriptValue& image, const ScriptValue& first, const ScriptValue* second) = 0;
  virtual ZunResult Fill(const ScriptValue& image, const ScriptValue& first, const ScriptValue* second) = 0;
  virtual ZunResult CreateMatte(const ScriptValue& image, ScriptValue& matte) = 0;
  virtual ZunResult CreateMask(const ScriptValue& image, ScriptValue& mask) = 0;
  virtual ZunResult TrimWhiteSpace(const ScriptValue& image, ScriptValue& trimmed) = 0;
  virtual ZunResult SetAlpha(const ScriptValue& image, const ScriptValue& alpha) = 0;
  virtual ZunResult ExtractAlpha(const ScriptValue& image, ScriptValue& alpha) = 0;
  virtual ZunResult NewImage(int32_t width, int32_t height, int32_t depth, int32_t alphaDepth,
                             const ScriptValue* palette, ScriptValue& image) = 0;

  // Locks nest. GetImageInfo gives the layout.
  virtual ZunResult LockPixels(const ScriptValue& image, uint8_t*& pixels) = 0;
  virtual ZunResult UnlockPixels(const ScriptValue& image) = 0;
  virtual ZunResult GetImageInfo(const ScriptValue& image, MmImageInfo& info) = 0;

  virtual ZunResult ImageFromStream(IZunStream& stream, ScriptValue& image) = 0;
  virtual ZunResult ImageFromFile(IZunPathName& path, ScriptValue& image) = 0;
};

class IZunMmImage2 : public IZunMmImage {
 public:
  static constexpr ZunID kId = ZunID("C18BF702-C31F-4B35-8A47-7F21B2B2D6BF");
  using Extends = IZunMmImage;

  // `direct` makes the pixels without the built-in, and only at depth 32 with 8 bits of alpha.
  virtual ZunResult NewImageWithAlpha(int32_t width, int32_t height, int32_t depth, int32_t alphaDepth,
                                      const ScriptValue* palette, bool direct, ScriptValue& image) = 0;
  // The image of a member, as its `image` property answers it: kErrMemberExpected for what names no member,
  // kErrNoSuchMember for a member that has no image.
  virtual ZunResult MemberImage(const ScriptValue& member, ScriptValue& image) = 0;
};

}  // namespace ruvi
