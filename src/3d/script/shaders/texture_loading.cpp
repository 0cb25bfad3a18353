#include "3d/script/shaders/texture_loading.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "3d/render/textures/compressed_source.h"
#include "3d/render/textures/pvr_file.h"
#include "3d/render/textures/texture_object.h"
#include "3d/script/support/results.h"
#include "3d/script/world/plain_wrapper.h"
#include "3d/script/world/world_files.h"
#include "interfaces/host/images.h"
#include "interfaces/host/values.h"
#include "platform/base/wide_vectors.h"

namespace ruvi {
namespace {

constexpr uint8_t kFormatBGRA = 5, kFormatBGR = 6;
constexpr uint32_t kMostFaces = 6;
constexpr size_t kMostPVRText = 256;
// The faces whose rows a cube map takes mirrored.
constexpr uint32_t kFirstMirroredFace = 4;

bool isRenderTarget(uint8_t source) {
  return source == texture_source_kind::kRenderTarget || source == texture_source_kind::kCubeRenderTarget;
}

uint32_t wordOption(QLXTextureObject& texture, int32_t key) {
  uint32_t value = 0;
  texture.GetAttribute(key, 4, &value);
  return value;
}
uint8_t byteOption(QLXTextureObject& texture, int32_t key) {
  uint8_t value = 0;
  texture.GetAttribute(key, 1, &value);
  return value;
}

// A row of four bytes a pixel packed into three: four pixels a step, read as two words of 64 bits and written as
// one of 64 and one of 32, each built whole in a register.
void packRowByWords(const uint8_t* in, uint8_t* to, uint32_t width) {
  uint32_t x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; x + 4 <= width; x += 4, in += 16, to += 12) {
      uint64_t first, second;
      std::memcpy(&first, in, 8);
      std::memcpy(&second, in + 8, 8);
      const uint64_t low = (first & 0xFFFFFF) | (first >> 8 & 0xFFFFFF000000) | (second & 0xFFFF) << 48;
      const uint32_t high = static_cast<uint32_t>((second >> 16 & 0xFF) | (second >> 24 & 0xFFFFFF00));
      std::memcpy(to, &low, 8);
      std::memcpy(to + 8, &high, 4);
    }
  }
  for (; x < width; ++x, in += 4, to += 3) to[0] = in[0], to[1] = in[1], to[2] = in[2];
}

#if RUVI_WIDE_VERSIONS
// Where the processor shuffles bytes, one shuffle makes twelve bytes of sixteen. Each step writes four bytes past its
// twelve, which the next step writes over, so the last pixels of a row go by words.
RUVI_WIDE_VERSION void packRow(const uint8_t* in, uint8_t* to, uint32_t width) {
  using Bytes = uint8_t __attribute__((vector_size(16)));
  constexpr Bytes kOrder = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 3, 7, 11, 15};
  uint32_t x = 0;
  for (; x + 8 <= width; x += 4, in += 16, to += 12) {
    Bytes pixels;
    std::memcpy(&pixels, in, sizeof pixels);
    const Bytes packed = __builtin_shuffle(pixels, kOrder);
    std::memcpy(to, &packed, sizeof packed);
  }
  packRowByWords(in, to, width - x);
}
RUVI_NARROW_VERSION void packRow(const uint8_t* in, uint8_t* to, uint32_t width) { packRowByWords(in, to, width); }
#else
void packRow(const uint8_t* in, uint8_t* to, uint32_t width) { packRowByWords(in, to, width); }
#endif

// A script image, its pixels held locked while the texture takes them: rows from the bottom up, three bytes a pixel
// without alpha, four with it, where the alpha flag turns the host's alpha over. Opening it reads and checks all
// that can fail, so that the pixels go straight into the texture's own map.
class ImagePixels {
 public:
  ImagePixels() = default;
  ImagePixels(const ImagePixels&) = delete;
  ImagePixels& operator=(const ImagePixels&) = delete;
  ~ImagePixels() {
    if (pixels_) images_->UnlockPixels(image_);
  }

  ZunResult open(CZun3dWorld& world, const ScriptValue& given, bool alpha, bool mirror);
  // Writes the rows into `size` bytes; only the first ones of the image where they are fewer.
  void write(uint8_t* to, uint32_t size) const;

  uint32_t width = 0, height = 0;
  uint8_t format = kFormatBGR;
  size_t size() const { return size_t{width} * height * pixelBytes(); }

 private:
  size_t pixelBytes() const { return format == kFormatBGRA ? 4 : 3; }
  void writeRows(uint8_t* to) const;

  Ref<IZunMmImage> images_;
  ScriptValue image_;
  MmImageInfo info_;
  const uint8_t* pixels_ = nullptr;
  bool alpha_ = false, mirror_ = false;
};

ZunResult ImagePixels::open(CZun3dWorld& world, const ScriptValue& given, bool alpha, bool mirror) {
  if (given.isNone() || given.isVoid()) return kErrBadParam;
  const auto images = query<IZunMmImage>(world.callback());
  const auto utils = query<IZunMmUtils>(world.callback());
  if (!images || !utils) return kErrNoInterface;
  ScriptValue image = given;
  MmImageInfo info;
  if (failed(images->GetImageInfo(image, info))) return kErrTypeMismatch;
  if (info.width <= 0 || info.height <= 0) return kErrBadParam;
  // Images of 24 bits or fewer are first copied into 32 bits.
  if (info.depth <= 24) {
    ScriptValue copy;
    const GfxRect whole{0, 0, info.width, info.height};
    if (const ZunResult result =
            images->NewImage(info.width, info.height, 32, alpha ? 8 : info.alphaDepth, nullptr, copy);
        failed(result)) {
      return result;
    }
    const ScriptValue rect = utils->RectToValue(whole);
    if (const ZunResult result = images->CopyPixels(copy, image, rect, rect, nullptr); failed(result)) return result;
    image = copy;
    if (const ZunResult result = images->GetImageInfo(image, info); failed(result)) return result;
  }
  if (info.alphaDepth != 0 && info.alphaDepth != 8) return kErrInternal;
  if (info.rowBytes < info.width * 4) return kErrInternal;
  uint8_t* pixels = nullptr;
  if (const ZunResult result = images->LockPixels(image, pixels); failed(result)) return result;
  if (!pixels) return images->UnlockPixels(image), kErrInternal;
  images_ = images;
  image_ = image;
  info_ = info;
  pixels_ = pixels;
  alpha_ = alpha;
  mirror_ = mirror;
  width = static_cast<uint32_t>(info.width);
  height = static_cast<uint32_t>(info.height);
  format = info.alphaDepth == 8 ? kFormatBGRA : kFormatBGR;
  return kOk;
}

void ImagePixels::write(uint8_t* to, uint32_t size) const {
  if (size >= this->size()) return writeRows(to);
  std::vector<uint8_t> all(this->size());
  writeRows(all.data());
  std::memcpy(to, all.data(), size);
}

void ImagePixels::writeRows(uint8_t* out) const {
  const size_t pixelBytes = this->pixelBytes();
  for (uint32_t row = 0; row < height; ++row) {
    // The texture's first row is the image's last.
    const uint32_t imageRow = info_.topRowFirst ? height - 1 - row : row;
    const uint8_t* in = pixels_ + size_t{imageRow} * static_cast<size_t>(info_.rowBytes);
    uint8_t* to = out + size_t{row} * width * pixelBytes;
    if (pixelBytes == 4 && !mirror_) {
      // Rows of four bytes a pixel keep their layout: one copy a row.
      std::memcpy(to, in, size_t{width} * 4);
      if (alpha_) {
        for (uint32_t x = 0; x < width; ++x) to[x * 4 + 3] = static_cast<uint8_t>(255 - to[x * 4 + 3]);
      }
      continue;
    }
    if (!mirror_) {
      packRow(in, to, width);
      continue;
    }
    for (uint32_t x = 0; x < width; ++x, to += pixelBytes) {
      const uint8_t* pixel = in + size_t{width - 1 - x} * 4;
      to[0] = pixel[0], to[1] = pixel[1], to[2] = pixel[2];
      if (pixelBytes == 4) to[3] = alpha_ ? static_cast<uint8_t>(255 - pixel[3]) : pixel[3];
    }
  }
}

// The texture's image source of a face, made when it has none, with the world's services, so that the world's file
// can carry its image.
ZunResult sourceOf(CZun3dWorld& world, QLXTextureObject& texture, uint32_t face, Ref<QLXCompressedTextureSource>& out) {
  Ref<QLXTextureChild> child;
  const QLXRESULT found = texture.GetImageSource(face, &child);
  if (found == qlx::kTextureSourceEmpty) {
    const auto made = makeRef<CQLXCompressedTextureSource>();
    if (const QLXRESULT ready = made->InitializeDecoder(world.services()); qlxFailed(ready)) {
      return MapEngineResult(ready);
    }
    if (const QLXRESULT set = texture.SetImageSource(face, made.get()); qlxFailed(set)) return MapEngineResult(set);
    out = Ref<QLXCompressedTextureSource>(made.get());
    return kOk;
  }
  if (qlxFailed(found)) return MapEngineResult(found);
  out = qlxQuery<QLXCompressedTextureSource>(child);
  return out ? kOk : kErrNotSupported;
}

ZunResult store(CZun3dWorld& world, QLXTextureObject& texture, uint32_t face, const ImagePixels& pixels) {
  Ref<QLXCompressedTextureSource> source;
  if (const ZunResult result = sourceOf(world, texture, face, source); failed(result)) return result;
  QLXImageDescription description;
  description.name = NameInWorld(world, Family3d::Textures, texture);
  description.width = pixels.width;
  description.height = pixels.height;
  description.byteCount = static_cast<uint32_t>(pixels.size());
  description.format = pixels.format;
  const QLXRESULT set =
      source->FillImageData(&description, [&](uint8_t* to, uint32_t size) { pixels.write(to, size); });
  if (qlxFailed(set)) return MapEngineResult(set);
  // The texture's format is that of the pixels it now holds, not the last ones it drew, so that whether it has alpha
  // is known before it is first drawn. A render target's format stays what it draws.
  if (!isRenderTarget(byteOption(texture, texture_key::kSource))) {
    const uint32_t format = pixels.format;
    texture.SetAttribute(texture_key::kFormat, 4, &format);
  }
  const uint8_t animated = 1;
  texture.SetAttribute(texture_key::kAnimated, 1, &animated);
  return kOk;
}

}  // namespace

ZunResult LoadTextureImage(CZun3dWorld& world, QLXTextureObject& texture, const ScriptValue& image, bool alpha) {
  ImagePixels pixels;
  if (const ZunResult result = pixels.open(world, image, alpha, false); failed(result)) return result;
  // Only now, with the image read and checked, does the texture change.
  if (!isRenderTarget(byteOption(texture, texture_key::kSource))) {
    const uint8_t source = texture_source_kind::kImageObject, keep = 1;
    texture.SetAttribute(texture_key::kSource, 1, &source);
    texture.SetAttribute(texture_key::kKeepDecompressed, 1, &keep);
  }
  const uint32_t width = CQLXCompressedTextureSource::NearestPowerOfTwo(pixels.width);
  const uint32_t height = CQLXCompressedTextureSource::NearestPowerOfTwo(pixels.height);
  texture.SetAttribute(texture_key::kWidth, 4, &width);
  texture.SetAttribute(texture_key::kHeight, 4, &height);
  return store(world, texture, 0, pixels);
}

ZunResult LoadTextureMember(CZun3dWorld& world, QLXTextureObject& texture, const ScriptValue& member, bool alpha) {
  if (member.isNone() || member.isVoid()) return kErrBadParam;
  const auto images = query<IZunMmImage2>(world.callback());
  if (!images) return kErrNoInterface;
  ScriptValue image;
  if (const ZunResult result = images->MemberImage(member, image); failed(result)) return result;
  if (const ZunResult result = LoadTextureImage(world, texture, image, alpha); failed(result)) return result;
  if (!isRenderTarget(byteOption(texture, texture_key::kSource))) {
    const uint8_t source = texture_source_kind::kCastMember;
    texture.SetAttribute(texture_key::kSource, 1, &source);
  }
  return kOk;
}

ZunResult CubeFaceSource(CZun3dWorld& world, const ScriptValue& value, ScriptValue& image) {
  const auto images = query<IZunMmImage2>(world.callback());
  if (!images) return kErrNoInterface;
  const ZunResult result = images->MemberImage(value, image);
  if (result != kErrMemberExpected) return result;
  image = value;
  return kOk;
}

ZunResult LoadCubeFaceImage(CZun3dWorld& world, QLXTextureObject& texture, uint32_t face, const ScriptValue& image,
                            bool alpha) {
  if (face >= kMostFaces) return kErr3dBadIndex;
  ImagePixels pixels;
  if (const ZunResult result = pixels.open(world, image, alpha, face >= kFirstMirroredFace); failed(result)) {
    return result;
  }
  const uint32_t edge = wordOption(texture, texture_key::kCubeEdge);
  if (pixels.width != pixels.height || pixels.width != edge) return kErrBadParam;
  return store(world, texture, face, pixels);
}

ZunResult LoadPVRFile(CZun3dWorld& world, QLXTextureObject& texture, const ScriptValue& path) {
  if (!path.isString()) return kErrBadParam;
  std::vector<uint8_t> bytes;
  if (const ZunResult result = ReadWorldFile(world.callback(), path.text(), bytes); failed(result)) return result;
  // A file that is no PVR data is said to be one, rather than taken as nothing.
  const auto length = static_cast<uint32_t>(std::min<size_t>(bytes.size(), UINT32_MAX));
  const std::optional<PVRHeader> header = ReadPVRHeader(bytes.data(), length);
  if (!header || header->tag != kPvrTag || (header->format() != kPvrtc2Bits && header->format() != kPvrtc4Bits)) {
    return kErrUnknownFormat;
  }
  if (!header->sidesArePowersOfTwo()) return kErrBadParam;
  if (const QLXRESULT loaded = texture.LoadPVR(0, length, bytes.data()); qlxFailed(loaded)) {
    return MapEngineResult(loaded);
  }
  Ref<QLXCompressedTextureSource> source;
  if (const ZunResult result = sourceOf(world, texture, 0, source); failed(result)) return result;
  const uint8_t animated = 1;
  texture.SetAttribute(texture_key::kAnimated, 1, &animated);
  const uint32_t width = wordOption(texture, texture_key::kWidth), height = wordOption(texture, texture_key::kHeight);
  source->SetAttribute(source_key::kOriginalWidth, 4, &width);
  source->SetAttribute(source_key::kOriginalHeight, 4, &height);
  return kOk;
}

ZunResult LoadPVRText(CZun3dWorld& world, QLXTextureObject& texture, const ScriptValue& text) {
  const auto utils = query<IZunMmUtils>(world.callback());
  if (!utils) return kErrNoInterface;
  std::string bytes;
  if (const ZunResult result = utils->ValueToString(text, bytes); failed(result)) return result;
  if (bytes.size() > kMostPVRText) bytes.resize(kMostPVRText);
  // The loader takes nothing without a PVR header and levels that all lie within the bytes given.
  return MapEngineResult(texture.LoadPVR(0, static_cast<uint32_t>(bytes.size()), bytes.data()));
}

}  // namespace ruvi
