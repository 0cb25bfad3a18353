// Moving a texture object's image into the render layer: creating the layer's texture or refreshing it, for flat
// textures, cube maps, render targets and compressed levels; mipmap levels built on the processor; formats and
// filters chosen from the texture's attributes; one retry at a size the layer accepts; and afterwards letting
// the image source drop its decoded pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "3d/base/render_layer.h"

namespace ruvi {

class CQLXTextureObject;

// Codes of the pixels handed to the render layer, and of what it stores.
namespace upload_format {
inline constexpr uint32_t kBgra = 0;
inline constexpr uint32_t kBgr = 1;
inline constexpr uint32_t kNone = 9;
inline constexpr uint32_t kPvrtc4 = 6;
inline constexpr uint32_t kPvrtc2 = 7;
inline constexpr uint32_t kLayerDefault = 9;
}  // namespace upload_format

// The code of the pixels handed over, from a texture's "format".
uint32_t UploadSourceFormat(uint32_t format);
// The stored format from "renderformat"; compressed targets only for compressed textures, a cube map takes 1 to 6.
uint32_t UploadTargetFormat(uint32_t renderFormat, bool compressed, bool cube);
uint32_t MinificationFilter(uint32_t minMode, uint32_t mipMode);
uint32_t MagnificationFilter(uint32_t magMode);

// One mipmap level by a box filter: each side halves down to 1, and an odd last column or row is dropped.
// kDefaultEntry when the source is 1 by 1 or its format has no pixel size.
QLXRESULT DownsampleHalf(const uint8_t* pixels, uint32_t sourceFormat, uint32_t* width, uint32_t* height,
                         std::vector<uint8_t>* out);

struct UploadImage {
  uint32_t width = 0, height = 0;
  uint32_t sourceFormat = upload_format::kNone;
  const void* pixels = nullptr;
  uint32_t minMode = 1, magMode = 1, targetFormat = upload_format::kLayerDefault, mipMode = 1;
};

// Each takes the texture id by reference; a failed create deletes the id and leaves it 0.
QLXRESULT CreateTexture2D(uint32_t& textureId, QLXRenderLayer2& layer, const UploadImage& image,
                          std::optional<uint32_t> renderTargetFlags);
QLXRESULT UpdateTexture2D(uint32_t textureId, QLXRenderLayer2& layer, const UploadImage& image);

// The texture object's side, run by its binds.
struct TextureUpload {
  static QLXRESULT Flat(CQLXTextureObject& texture, QLXRenderLayer2& layer);
  static QLXRESULT Cube(CQLXTextureObject& texture, QLXRenderLayer2& layer);
};

}  // namespace ruvi
