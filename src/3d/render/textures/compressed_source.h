// `CQLXCompressedTextureSource`, the image source of a texture object that keeps the image in the compressed form
// in which it travels in a world file. It decodes through the image tools when the texture needs pixels, fits
// the decoded image to the render layer's limits as a power-of-two map, and encodes pixels set directly back into
// blocks for writing.
#pragma once

#include <cstdint>
#include <string>

#include "3d/base/blocks/data_block.h"
#include "3d/render/textures/image_tools.h"
#include "3d/render/textures/texture_object.h"
#include "3d/scene/core/services.h"
#include "platform/base/function_ref.h"

namespace ruvi {

namespace source_key {
inline constexpr int32_t kWidth = 1;
inline constexpr int32_t kHeight = 2;
inline constexpr int32_t kFormat = 3;
inline constexpr int32_t kOriginalWidth = 4;
inline constexpr int32_t kOriginalHeight = 5;
inline constexpr int32_t kKeepCompressed = 6;
}  // namespace source_key

inline constexpr uint32_t kTextureDeclarationBlock = 0xFFFFFF20;

class QLXTextureSource : public virtual QLXTextureChild,
                         public virtual QLXTextureMapSrc,
                         public virtual QLXMarker,
                         public virtual QLXAttributes {};

class QLXCompressedTextureSource : public virtual QLXTextureSource {
 public:
  virtual QLXRESULT SetImageData(const QLXImageDescription* description, const uint8_t* pixels) = 0;
  // The same, where `fill` writes the pixels straight into the image's map: as many bytes as it is given.
  virtual QLXRESULT FillImageData(const QLXImageDescription* description,
                                  FunctionRef<void(uint8_t* pixels, uint32_t size)> fill) = 0;
  // A copy of the pixels, which the caller keeps.
  virtual QLXRESULT GetImageData(QLXImageDescription* description, std::vector<uint8_t>* pixels) = 0;
  virtual QLXRESULT SetCompressionMode(uint32_t mode) = 0;
  virtual QLXRESULT GetCompressionMode(uint32_t* out) = 0;
};

class QLXDecoder : public virtual QLXUnknown {
 public:
  virtual QLXRESULT InitializeDecoder(QLXCoreServices* services) = 0;
  virtual QLXRESULT PutNextBlock(QLXDataBlock* block) = 0;
};

class QLXEncoder : public virtual QLXUnknown {
 public:
  virtual QLXRESULT Encode() = 0;
  virtual QLXRESULT GetNextBlock(Ref<QLXDataBlock>* out) = 0;
  virtual QLXRESULT GetEncoderFlag(uint8_t* out) = 0;
};

class CQLXCompressedTextureSource final : public QLXCompressedTextureSource,
                                          public QLXEncoder,
                                          public QLXDecoder,
                                          public CQLXMarker,
                                          public CQLXTableAttributes {
 public:
  CQLXCompressedTextureSource();
  ~CQLXCompressedTextureSource() override;

  QLXRESULT GetImage(uint32_t* width, uint32_t* height, uint32_t* format, Ref<QLXTextureMap>* map,
                     QLXRenderLayer2* layer) override;
  int32_t IsImageChanged(QLXRenderLayer2*) override { return changed_ ? 1 : 0; }
  QLXRESULT GetAttribute(int32_t key, uint32_t size, void* buffer) override {
    return table_.GetAttribute(key, size, buffer);
  }
  QLXRESULT SetAttribute(int32_t key, uint32_t size, const void* value) override;

  QLXRESULT SetImageData(const QLXImageDescription* description, const uint8_t* pixels) override;
  QLXRESULT FillImageData(const QLXImageDescription* description,
                          FunctionRef<void(uint8_t* pixels, uint32_t size)> fill) override;
  QLXRESULT GetImageData(QLXImageDescription* description, std::vector<uint8_t>* pixels) override;
  QLXRESULT SetCompressionMode(uint32_t mode) override;
  QLXRESULT GetCompressionMode(uint32_t* out) override;

  QLXRESULT InitializeDecoder(QLXCoreServices* services) override;
  QLXRESULT PutNextBlock(QLXDataBlock* block) override;
  QLXRESULT Encode() override;
  QLXRESULT GetNextBlock(Ref<QLXDataBlock>* out) override;
  QLXRESULT GetEncoderFlag(uint8_t* out) override;

  // The nearest power of two, ties going down: 384 becomes 256.
  static uint32_t NearestPowerOfTwo(uint32_t value);

 private:
  QLXRESULT decode(uint32_t* width, uint32_t* height, uint32_t* format);
  QLXRESULT storeImage(const QLXImageDescription& description, const uint8_t* pixels);
  // Makes the map for the image and has `fill` write its pixels.
  QLXRESULT fillImage(const QLXImageDescription& description, FunctionRef<void(uint8_t* pixels, uint32_t size)> fill);
  // What setting an image directly leaves to be done: the blocks now come from the pixels.
  void pixelsSet();
  QLXRESULT imageTools(Ref<QLXImageTools>* out);
  QLXRESULT fitMap();

  Ref<QLXTextureMap> map_;
  uint32_t width_ = 0, height_ = 0;
  uint8_t format_ = 4;
  uint32_t originalWidth_ = 0, originalHeight_ = 0;
  // The map's one pixel stands for every pixel of width_ by height_: an image declared without its pixels.
  bool uniform_ = false;
  bool keepCompressed_ = true;
  QLXImageDescription description_;
  bool changed_ = true;
  bool needsDecode_ = true;
  bool pixelsNewer_ = true;
  bool needsEncode_ = true;
  uint32_t compressionMode_ = 1;
  bool initialised_ = false;
  bool damageTold_ = false;  // whether the log has said that the blocks do not decode
  Ref<QLXCoreServices> services_;
  Ref<QLXDataBlockQueue> blocksIn_;
  Ref<QLXDataBlockQueue> blocksOut_;
};

}  // namespace ruvi
