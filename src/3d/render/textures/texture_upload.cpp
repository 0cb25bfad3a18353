/*
 * Copies a texture object's image into a render layer and sets the filters it is sampled with.
 * Flat fetches decoded pixels or compressed levels, describes them in an UploadImage, and passes
 * that to UpdateTexture2D when the layer already has a copy, else to CreateTexture2D. Both send
 * pixels through sendLevels, which builds the smaller levels with DownsampleHalf. Cube fetches and
 * drops its faces in the same way but sends no pixels. The texture object keeps the id of its copy
 * in a layer, read with idIn and stored with setIdIn. Decoded pixels are dropped only after the
 * upload, because the UploadImage points into them.
 */
#include "3d/render/textures/texture_upload.h"

#include <algorithm>
#include <array>
#include <bit>

#include "3d/render/layer/render_layer_core.h"
#include "3d/render/textures/compressed_source.h"
#include "3d/render/textures/texture_object.h"
#include "3d/render/textures/texture_residency.h"

namespace ruvi {

namespace {

constexpr uint32_t kNearest = 0x2600;
constexpr uint32_t kLinear = 0x2601;
// The "renderformat" codes of the two PVRTC formats.
constexpr uint32_t kRenderFormatPvrtc4 = 7, kRenderFormatPvrtc2 = 8;

// A result of 0 means that no pixel size is known; DownsampleHalf then ends the chain, so such an
// image goes up as level 0 alone.
uint32_t bytesPerPixel(uint32_t sourceFormat) {
  switch (sourceFormat) {
    case upload_format::kBgra: return 4;
    case upload_format::kBgr: return 3;
    case 2:
    case 3:
    case 4:
    case 5: return 2;
    default: return 0;
  }
}

// Selects a texture on unit 0 for setting it up, and puts back what unit 0 held when it goes, so that a layer
// uploading on its first bind does not take another layer's unit.
class SetUpOnUnitZero {
 public:
  // held_ stays empty when the layer is not a core layer or gives no unit 0; the destructor then
  // has nothing to put back and leaves the new texture selected.
  SetUpOnUnitZero(QLXRenderLayer2& layer, uint32_t textureId) : layer_(layer) {
    if (const auto* core = dynamic_cast<CQLXRenderLayer2*>(&layer)) {
      if (const IRLTextureUnit* unit = core->logicalUnit(0)) held_ = unit->textureId;
    }
    layer_.SetActiveTexture(0, textureId);
  }
  ~SetUpOnUnitZero() {
    if (held_) layer_.SetActiveTexture(0, *held_);
  }
  SetUpOnUnitZero(const SetUpOnUnitZero&) = delete;
  SetUpOnUnitZero& operator=(const SetUpOnUnitZero&) = delete;

 private:
  QLXRenderLayer2& layer_;
  std::optional<uint32_t> held_;
};

// A failed query counts as absent, and id 0 is never asked about, as it stands for no texture.
bool exists(QLXRenderLayer2& layer, uint32_t textureId) {
  bool found = false;
  return textureId != 0 && qlxSucceeded(layer.IsTexture(textureId, &found)) && found;
}

// Reads a capability as a number, a flag counting as 1 or 0. On false the caller's value is
// untouched.
bool capability(QLXRenderLayer2& layer, QLXCapability kind, int32_t* value) {
  QLXCapabilityValue answer;
  if (qlxFailed(layer.GetCapability(kind, &answer))) return false;
  if (const auto* number = std::get_if<int32_t>(&answer)) {
    *value = *number;
    return true;
  }
  if (const auto* flag = std::get_if<bool>(&answer)) {
    *value = *flag ? 1 : 0;
    return true;
  }
  return false;
}

// Describes one level without copying its pixels, which must stay in place during the layer call
// that takes the description.
QLXTextureImage level(uint32_t index, const UploadImage& image, uint32_t width, uint32_t height, const void* pixels) {
  QLXTextureImage level;
  level.level = index;
  level.sourceLayout = image.sourceFormat;
  level.sourceFlag = 1;
  level.format = image.targetFormat;
  level.width = width;
  level.height = height;
  level.data = pixels;
  return level;
}

bool compressedTarget(uint32_t format) { return format == upload_format::kPvrtc4 || format == upload_format::kPvrtc2; }

// Sampling through mipmaps needs every level down to 1 by 1, or the texture samples as none. PVRTC levels come as
// their file holds them, often level 0 alone, so a shorter list is sampled from level 0 without mipmaps.
bool mipmapsUsable(const UploadImage& image) {
  if (!compressedTarget(image.targetFormat)) return true;
  // For a compressed target, pixels is not image data but a list of level pointers, read until a
  // null entry, so the list must end with one.
  const auto* levels = static_cast<const void* const*>(image.pixels);
  if (!levels) return false;
  uint32_t count = 0;
  while (levels[count]) ++count;
  // The bit width of the longer side is the length of a full chain: 256 by 64 needs 9 levels, for
  // 256, 128 and so on down to 1.
  return count >= static_cast<uint32_t>(std::bit_width(std::max(image.width, image.height)));
}

// Sends level 0 and, with mipmaps, every smaller level down to 1 by 1.
QLXRESULT sendLevels(uint32_t textureId, QLXRenderLayer2& layer, const UploadImage& image, bool mipmaps) {
  uint32_t width = image.width, height = image.height;
  const void* pixels = image.pixels;
  // DownsampleHalf reads from pixels while it resizes and fills its output, so the two must be
  // different buffers. The first pass reads the image's own pixels; later passes read current and
  // write next.
  std::vector<uint8_t> current, next;
  for (uint32_t index = 0;; ++index) {
    const QLXRESULT sent = layer.SetTextureData(textureId, level(index, image, width, height, pixels));
    if (qlxFailed(sent)) return sent;
    // A compressed image is done after one call, which carries the whole list of level pointers.
    // Other images go on only when mipmaps are wanted.
    if (!mipmaps || compressedTarget(image.targetFormat)) return qlx::kOk;
    const QLXRESULT made =
        DownsampleHalf(static_cast<const uint8_t*>(pixels), image.sourceFormat, &width, &height, &next);
    // This is the normal end of the chain, not an error: 8 by 2 is followed by 4 by 1, 2 by 1 and
    // 1 by 1, and the next call answers kDefaultEntry.
    if (made == qlx::kDefaultEntry) return qlx::kOk;
    if (qlxFailed(made)) return made;
    current.swap(next);
    pixels = current.data();
  }
}

// A render texture's storage, where the layer has render textures; false lets the plain upload run.
bool renderTargetStorage(uint32_t textureId, QLXRenderLayer2& layer, const UploadImage& image,
                         std::optional<uint32_t> flags) {
  // Stays 0, and so means no render textures, if the layer cannot answer.
  int32_t available = 0;
  if (!flags || !capability(layer, QLXCapability::RenderTexturesAvailable, &available) || !available) return false;
  QLXTextureImage storage = level(0, image, image.width, image.height, image.pixels);
  storage.sourceFlag = 0;
  return qlxSucceeded(layer.CreateRenderTexture(textureId, storage));
}

// Lets the face's source drop its decoded pixels once they are uploaded, unless either side keeps them.
QLXRESULT dropDecoded(CQLXTextureObject& texture, QLXTextureChild* source, QLXTextureMap* map, bool keepDecompressed) {
  const auto compressed = qlxQuery<QLXCompressedTextureSource>(source);
  // Assumes that the source keeps its compressed data unless it says otherwise, so a failed query
  // does not stop the drop.
  bool keepCompressed = true;
  if (compressed) {
    bool value = true;
    if (qlxSucceeded(compressed->GetAttribute(source_key::kKeepCompressed, 1, &value))) keepCompressed = value;
  }
  (void)texture;
  // When the source does not keep its compressed data, the decoded pixels stay, since there would
  // be nothing to decode them from again.
  if (keepDecompressed || !keepCompressed) return qlx::kOk;
  if (!compressed) return qlx::kNotSupported;
  // Shrinks the map to a single pixel and then sets the source's width and height to 1 as well, so
  // that the two agree. The 4 is the byte size of the value passed.
  map->Allocate(1, 1, 1);
  const uint32_t one = 1;
  compressed->SetAttribute(source_key::kWidth, 4, &one);
  return compressed->SetAttribute(source_key::kHeight, 4, &one);
}

// Luminance pixels go to the layer as four bytes a pixel.
const void* expandLuminance(const uint8_t* pixels, uint32_t width, uint32_t height, std::vector<uint8_t>* out) {
  // The product is taken in size_t so that large sides do not overflow 32 bits. A luminance of 90
  // becomes the bytes 90, 90, 90, 255; the returned pointer is into out and holds until out
  // changes.
  const size_t count = static_cast<size_t>(width) * height;
  out->resize(count * 4);
  for (size_t i = 0; i < count; ++i) {
    uint8_t* to = out->data() + i * 4;
    to[0] = to[1] = to[2] = pixels[i];
    to[3] = 255;
  }
  return out->data();
}

}  // namespace

// Format 1 is luminance, which Flat has already expanded to four bytes a pixel, hence kBgra.
uint32_t UploadSourceFormat(uint32_t format) {
  switch (format) {
    case 1:
    case 4:
    case 5: return upload_format::kBgra;
    case 3:
    case 6: return upload_format::kBgr;
    default: return upload_format::kNone;
  }
}

// The render format indexes the table, so 7 gives kPvrtc4 and 8 gives kPvrtc2. Entry 0 and
// anything past the end give kLayerDefault, as do 7 and 8 for a cube map or an uncompressed
// texture.
uint32_t UploadTargetFormat(uint32_t renderFormat, bool compressed, bool cube) {
  constexpr std::array<uint32_t, 9> kTargets = {9, 0, 1, 2, 4, 3, 5, 6, 7};
  if (renderFormat >= kTargets.size()) return upload_format::kLayerDefault;
  if ((renderFormat == 7 || renderFormat == 8) && (cube || !compressed)) return upload_format::kLayerDefault;
  return kTargets[renderFormat];
}

// A linear minMode adds 1 to the nearest code and mipMode 2 adds 2 to that of mipMode 1: minMode 1
// with mipMode 2 gives 0x2703. Callers pass mipMode 0 to sample level 0 alone.
uint32_t MinificationFilter(uint32_t minMode, uint32_t mipMode) {
  const bool linear = minMode == 1;
  switch (mipMode) {
    case 1: return linear ? 0x2701 : 0x2700;
    case 2: return linear ? 0x2703 : 0x2702;
    default: return linear ? kLinear : kNearest;
  }
}

uint32_t MagnificationFilter(uint32_t magMode) { return magMode == 1 ? kLinear : kNearest; }

// Width and height are read as the source size and overwritten with the new size only on success.
// Rows must be packed without padding, and out must not be the buffer that pixels points into.
QLXRESULT DownsampleHalf(const uint8_t* pixels, uint32_t sourceFormat, uint32_t* width, uint32_t* height,
                         std::vector<uint8_t>* out) {
  if (!pixels || !width || !height || !out) return qlx::kNullPointer;
  if (*width == 0 || *height == 0) return qlx::kOutOfRange;
  const uint32_t bytes = bytesPerPixel(sourceFormat);
  const uint32_t w = *width, h = *height;
  if (bytes == 0 || (w == 1 && h == 1)) {
    out->clear();
    return qlx::kDefaultEntry;
  }
  // A side of 1 stays 1 while the other goes on halving; 5 by 3 becomes 2 by 1, which leaves the
  // fifth column and the third row unread.
  const uint32_t nw = std::max(w / 2, 1u), nh = std::max(h / 2, 1u);
  out->resize(static_cast<size_t>(nw) * nh * bytes);
  const size_t stride = static_cast<size_t>(w) * bytes;
  uint8_t* to = out->data();
  for (uint32_t y = 0; y < nh; ++y) {
    if (w > 1 && h > 1) {
      const uint8_t* top = pixels + 2 * y * stride;
      const uint8_t* bottom = top + stride;
      for (uint32_t x = 0; x < nw; ++x) {
        const uint8_t* a = top + 2 * x * bytes;
        const uint8_t* b = bottom + 2 * x * bytes;
        // Each byte is the mean of a 2 by 2 block, rounded down: 10, 11, 12 and 12 add up to 45
        // and give 11.
        for (uint32_t c = 0; c < bytes; ++c)
          *to++ = static_cast<uint8_t>((a[c] + a[c + bytes] + b[c] + b[c + bytes]) >> 2);
      }
    } else if (w == 1) {
      // With a width of 1 only the rows are left to average. The height is above 1 here, since 1
      // by 1 has already returned, so the row below exists.
      const uint8_t* a = pixels + 2 * y * stride;
      for (uint32_t c = 0; c < bytes; ++c) *to++ = static_cast<uint8_t>((a[c] + a[c + stride]) >> 1);
    } else {
      // The height is 1 here, so pairs are averaged along the single row.
      const uint8_t* row = pixels + y * stride;
      for (uint32_t x = 0; x < nw; ++x) {
        const uint8_t* a = row + 2 * x * bytes;
        for (uint32_t c = 0; c < bytes; ++c) *to++ = static_cast<uint8_t>((a[c] + a[c + bytes]) >> 1);
      }
    }
  }
  *width = nw;
  *height = nh;
  return qlx::kOk;
}

QLXRESULT CreateTexture2D(uint32_t& textureId, QLXRenderLayer2& layer, const UploadImage& image,
                          std::optional<uint32_t> renderTargetFlags) {
  // A texture that the layer already has is left as it is. A nonzero id that the layer does not
  // know is used as given; only 0 asks for a new one.
  if (exists(layer, textureId)) return qlx::kOk;
  QLXRESULT result = qlx::kOk;
  if (textureId == 0 && qlxFailed(result = layer.GenerateTextureId(&textureId))) textureId = 0;
  if (textureId != 0) {
    // The guard ends with this block, so unit 0 has its old texture back before a failed texture
    // is deleted below.
    const SetUpOnUnitZero setUp(layer, textureId);
    const bool mipmaps = (image.mipMode & 3) != 0;
    const bool storage = renderTargetStorage(textureId, layer, image, renderTargetFlags);
    // With neither storage nor pixels nothing is sent, and the texture is made with its filters
    // alone.
    if (!storage && image.pixels) result = sendLevels(textureId, layer, image, mipmaps);
    // Only the result of the magnification filter decides success; that of the minification filter
    // is not looked at.
    if (qlxSucceeded(result)) {
      layer.SetTextureFilterMin(textureId,
                                MinificationFilter(image.minMode, mipmaps && mipmapsUsable(image) ? image.mipMode : 0));
      result = layer.SetTextureFilterMag(textureId, MagnificationFilter(image.magMode));
      if (qlxSucceeded(result)) return result;
    }
  }
  if (textureId != 0) layer.DeleteTexture(textureId);
  textureId = 0;
  // The result can still be a success here if the layer reported one but gave id 0; kFailed keeps
  // the caller from taking that for a texture.
  return qlxFailed(result) ? result : qlx::kFailed;
}

QLXRESULT UpdateTexture2D(uint32_t textureId, QLXRenderLayer2& layer, const UploadImage& image) {
  if (!exists(layer, textureId)) return qlx::kOk;
  // The layer has no partial update: a level is sent again whole.
  if ((image.mipMode & 3) != 0) {
    if (!image.pixels) return qlx::kOk;
    if (const QLXRESULT sent = sendLevels(textureId, layer, image, true); qlxFailed(sent)) return sent;
    // The filter is chosen again because the new list of compressed levels may be complete where
    // the old one was not, or the reverse.
    layer.SetTextureFilterMin(textureId, MinificationFilter(image.minMode, mipmapsUsable(image) ? image.mipMode : 0));
    return layer.SetTextureFilterMag(textureId, MagnificationFilter(image.magMode));
  }
  return image.pixels ? sendLevels(textureId, layer, image, false) : qlx::kOk;
}

QLXRESULT TextureUpload::Flat(CQLXTextureObject& texture, QLXRenderLayer2& layer) {
  // Only an answer of 1 leads to an upload; any other leaves the layer's copy alone and counts as
  // success.
  if (texture.IsImageChanged(&layer) != 1) return qlx::kOk;
  // The map and the expanded buffer are declared outside fetch because pixels points into one of
  // them until the upload is over.
  Ref<QLXTextureMap> map;
  std::vector<uint8_t> expanded;
  const void* pixels = nullptr;
  // The size of the pixels handed over: the texture's own, but for a uniform image, which its map holds as the one
  // pixel that it samples alike at any size, while the texture keeps the size that it declares.
  uint32_t width = 0, height = 0;
  const auto fetch = [&]() -> QLXRESULT {
    map.reset();
    if (texture.pvr_) {
      const PVRLevel level = ChoosePVRLevel(*texture.pvr_, texture.width_, texture.height_);
      // Hands over the list from the chosen level on, so that level becomes level 0 in the layer.
      // An empty list gives null, and then no pixels are sent.
      pixels = texture.pvr_->levelList.empty() ? nullptr : texture.pvr_->levelList.data() + level.index;
      width = level.width, height = level.height;
      return qlx::kOk;
    }
    pixels = nullptr;
    QLXRESULT result = texture.GetImage(&texture.width_, &texture.height_, &texture.format_, &map, &layer);
    width = texture.width_, height = texture.height_;
    if (qlxFailed(result) || !map) return result;
    uint8_t* bytes = nullptr;
    if (qlxFailed(result = map->GetWidth(&width)) || qlxFailed(result = map->GetHeight(&height)) ||
        qlxFailed(result = map->GetPixels(&bytes))) {
      return result;
    }
    pixels = texture.format_ == 1 ? expandLuminance(bytes, width, height, &expanded) : bytes;
    return qlx::kOk;
  };
  // Built anew at each call, so that the retry below sees the size and pixels of its own fetch.
  const auto image = [&] {
    UploadImage image;
    image.width = width;
    image.height = height;
    image.sourceFormat = UploadSourceFormat(texture.format_);
    image.pixels = pixels;
    image.minMode = texture.minMode_;
    image.magMode = texture.magMode_;
    // PVR levels go up in their own compressed format, whatever render format a script reads or sets.
    const uint32_t renderFormat = texture.pvr_
                                      ? (texture.format_ == kPvrtc2Bits ? kRenderFormatPvrtc2 : kRenderFormatPvrtc4)
                                      : texture.renderFormat_;
    image.targetFormat = UploadTargetFormat(renderFormat, texture.pvr_ != nullptr, false);
    image.mipMode = texture.mipMode_;
    return image;
  };

  QLXRESULT result = fetch();
  if (qlxFailed(result)) return result;
  if (const uint32_t held = texture.idIn(&layer); exists(layer, held)) {
    result = UpdateTexture2D(held, layer, image());
  } else {
    // A copy of its own in this layer, under a name that the layer's context gave.
    uint32_t id = 0;
    result = CreateTexture2D(id, layer, image(), texture.rtFlags_);
    if (result == qlx::kOutOfRange) {
      // The size was refused: once more at the largest square the layer takes.
      int32_t maxWidth = 0, maxHeight = 0;
      if (capability(layer, QLXCapability::MaxTextureWidth, &maxWidth) &&
          capability(layer, QLXCapability::MaxTextureHeight, &maxHeight)) {
        // Clamped at 0 first, as a negative limit would turn into a huge unsigned one.
        const auto most = static_cast<uint32_t>(std::max(0, std::min(maxWidth, maxHeight)));
        texture.width_ = std::min(texture.width_, most);
        texture.height_ = std::min(texture.height_, most);
        // With a limit of 2048, 4096 by 1024 is cut to 2048 by 1024 and then made 2048 by 2048.
        if (texture.width_ != texture.height_)
          texture.width_ = texture.height_ = std::max(texture.width_, texture.height_);
        result = fetch();
        // The failed create left id at 0, so this asks for a new one. No render target flags are
        // passed, so the retry goes through the plain upload.
        if (qlxSucceeded(result)) result = CreateTexture2D(id, layer, image(), std::nullopt);
      }
    }
    // Stored on failure too: id is then 0, and the texture records no copy in this layer.
    texture.setIdIn(&layer, id);
  }
  if (qlxSucceeded(result) && texture.pvr_) texture.changed_ = false;
  if (qlxSucceeded(result) && map && !texture.pvr_) {
    // Must follow the upload, which reads the map's pixels. Its result becomes the result of the
    // whole call.
    result = dropDecoded(texture, texture.sources_[0].get(), map.get(), texture.keepDecompressed_);
  }
  return result;
}

QLXRESULT TextureUpload::Cube(CQLXTextureObject& texture, QLXRenderLayer2& layer) {
  // Cube maps are sampled without mipmaps, so the attribute itself is reset, even when nothing has
  // changed.
  texture.mipMode_ = 0;
  if (texture.IsImageChanged(&layer) != 1) return qlx::kOk;
  std::array<Ref<QLXTextureMap>, 6> maps;
  const bool renderTarget = texture.rtFlags_.has_value();
  for (uint32_t face = 0; face < 6; ++face) {
    QLXRESULT result = qlx::kTextureNoSource;
    if (texture.mapSources_[face]) {
      result =
          texture.mapSources_[face]->GetImage(&texture.width_, &texture.height_, &texture.format_, &maps[face], &layer);
    }
    if (qlxSucceeded(result)) texture.changed_ = false;
    // A render target may lack images for its faces; for any other cube the first face that fails
    // ends the call.
    if (qlxFailed(result) && !renderTarget) return result;
  }
  if (!exists(layer, texture.idIn(&layer))) {
    // The layer takes no six-face images: the cube keeps its id, with its filters, and shows nothing.
    uint32_t id = 0;
    if (const QLXRESULT result = layer.GenerateTextureId(&id); qlxFailed(result)) {
      texture.setIdIn(&layer, 0);
      return result;
    }
    texture.setIdIn(&layer, id);
    const SetUpOnUnitZero setUp(layer, id);
    layer.SetTextureFilterMin(id, MinificationFilter(texture.minMode_, 0));
    layer.SetTextureFilterMag(id, MagnificationFilter(texture.magMode_));
  }
  for (uint32_t face = 0; face < 6; ++face) {
    // A face without a map, as a render target may have, holds no pixels to drop.
    if (!maps[face]) continue;
    const QLXRESULT dropped =
        dropDecoded(texture, texture.sources_[face].get(), maps[face].get(), texture.keepDecompressed_);
    if (qlxFailed(dropped)) return dropped;
  }
  return qlx::kOk;
}

}  // namespace ruvi
