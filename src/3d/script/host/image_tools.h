// The image codec that the player gives the engine: it writes a texture's pixels into world-file image blocks and
// reads them back, decoding compressed images through the player's own image import and zlib. A texture is a
// declaration block (its size and format) and continuation blocks of colour and alpha, merged into one image.
#pragma once

#include "3d/render/textures/image_tools.h"
#include "registry/callback.h"

namespace ruvi {

// The two block types of texture images in world files.
inline constexpr uint32_t kImageDeclarationBlock = 0xFFFFFF20;
inline constexpr uint32_t kImageContinuationBlock = 0xFFFFFF21;

class CQLXZunImageTools final : public QLXImageTools {
 public:
  // The callback reaches the player's image import; without one, images compressed as files cannot be read.
  explicit CQLXZunImageTools(IZunCallback* host = nullptr);

  QLXRESULT Decompress(QLXDataBlockQueue* blocks, QLXImageDescription* description,
                       std::vector<uint8_t>* pixels) override;
  QLXRESULT Compress(const QLXImageDescription& description, const uint8_t* pixels, uint32_t priority,
                     QLXDataBlockQueue* blocks) override;

 private:
  Ref<IZunCallback> host_;
};

// Bytes a pixel of a texture format takes, or 0 for a format that holds no pixel data.
uint32_t qlxBytesPerPixel(uint32_t format);

}  // namespace ruvi
