/*
 * Holds a texture's picture in two forms, compressed blocks and a pixel map, and converts between
 * them on demand. PutNextBlock makes the blocks the master copy, and the next use of the picture
 * decodes them; SetImageData and FillImageData make the pixels the master and drop the blocks, so
 * the next Encode compresses them. The flags needsDecode_, needsEncode_ and pixelsNewer_ record
 * which form is behind. InitializeDecoder must come before blocks are put in or read out, since it
 * creates both queues and keeps the services that supply the image tools.
 */
#include "3d/render/textures/compressed_source.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "3d/render/textures/pixel_conversion.h"
#include "platform/base/log.h"

namespace ruvi {

namespace {

// Each size is the number of bytes copied to or from the field bound in the constructor, so a row
// and its field's type must change together.
constexpr QLXAttributeRow kRows[] = {
    {"width", source_key::kWidth, 4, AttributeType::Word},
    {"height", source_key::kHeight, 4, AttributeType::Word},
    {"format", source_key::kFormat, 1, AttributeType::Byte},
    {"originalwidth", source_key::kOriginalWidth, 4, AttributeType::Word},
    {"originalheight", source_key::kOriginalHeight, 4, AttributeType::Word},
    {"keepcompressed", source_key::kKeepCompressed, 1, AttributeType::Bool},
};

// Formats not listed give 0, which GetImageData takes as a failure.
uint32_t bytesPerPixel(uint32_t format) {
  switch (format) {
    case 1: return 1;
    case 3:
    case 6: return 3;
    case 4:
    case 5: return 4;
    default: return 0;
  }
}

bool queueExhausted(QLXRESULT result) { return result == qlx::kQueueEmpty || result == qlx::kLastBlock; }

}  // namespace

CQLXCompressedTextureSource::CQLXCompressedTextureSource() : map_(CQLXTextureMap::Create()) {
  table_.Init(kRows, static_cast<uint32_t>(std::size(kRows)));
  table_.BindValue(source_key::kWidth, &width_);
  table_.BindValue(source_key::kHeight, &height_);
  table_.BindValue(source_key::kFormat, &format_);
  table_.BindValue(source_key::kOriginalWidth, &originalWidth_);
  table_.BindValue(source_key::kOriginalHeight, &originalHeight_);
  table_.BindValue(source_key::kKeepCompressed, &keepCompressed_);
}

CQLXCompressedTextureSource::~CQLXCompressedTextureSource() { table_.DestroyTable(); }

// The largest power not above the value is compared with the next one, and a tie goes down: 100
// lies 28 below 128 and 36 above 64, so it gives 128, while 96 gives 64. Testing against value / 2
// keeps the doubling from overflowing. Where the next power would be 2^32, the lower one is
// returned.
uint32_t CQLXCompressedTextureSource::NearestPowerOfTwo(uint32_t value) {
  if (value == 0) return 0;
  uint32_t below = 1;
  while (below <= value / 2) below *= 2;
  if (below == value) return value;
  const uint64_t above = uint64_t{below} * 2;
  return above - value < value - below && above <= UINT32_MAX ? static_cast<uint32_t>(above) : below;
}

QLXRESULT CQLXCompressedTextureSource::fitMap() {
  if (!map_) return qlx::kOk;
  // A uniform image stays one pixel at any size: only its format follows.
  return uniform_ ? map_->Resize(1, 1, format_) : map_->Resize(width_, height_, format_);
}

QLXRESULT CQLXCompressedTextureSource::SetAttribute(int32_t key, uint32_t size, const void* value) {
  const QLXRESULT result = table_.SetAttribute(key, size, value);
  if (qlxFailed(result)) return result;
  // The size or format in the fields no longer comes from the picture, so the next use has to
  // decode again.
  if (key == source_key::kWidth || key == source_key::kHeight || key == source_key::kFormat) needsDecode_ = true;
  return fitMap();
}

QLXRESULT CQLXCompressedTextureSource::imageTools(Ref<QLXImageTools>* out) {
  if (!services_) return qlx::kNotInitialised;
  return services_->GetImageTools(out);
}

QLXRESULT CQLXCompressedTextureSource::storeImage(const QLXImageDescription& description, const uint8_t* pixels) {
  return fillImage(description, [&](uint8_t* to, uint32_t size) {
    if (pixels) std::memcpy(to, pixels, size);
  });
}

QLXRESULT CQLXCompressedTextureSource::fillImage(const QLXImageDescription& description,
                                                 FunctionRef<void(uint8_t* pixels, uint32_t size)> fill) {
  description_.name = description.name;
  description_.byteCount = description.byteCount;
  description_.format = description.format;
  description_.quality = description.quality;
  originalWidth_ = description.width;
  originalHeight_ = description.height;
  // A uniform image is held as its one pixel, whatever its size: it is uploaded so, and only a copy of its pixels is
  // made at its size.
  QLXRESULT result = description.uniform ? map_->Allocate(1, 1, description.format)
                                         : map_->Allocate(description.width, description.height, description.format);
  if (qlxFailed(result)) return result;
  uniform_ = description.uniform;
  uint8_t* to = nullptr;
  uint32_t size = 0;
  if (qlxFailed(result = map_->GetPixels(&to)) || qlxFailed(result = map_->GetSize(&size))) return result;
  // Never more than the map holds, whatever the description says.
  if (to) fill(to, std::min(size, description.byteCount));
  width_ = description.width;
  height_ = description.height;
  format_ = description.format;
  needsDecode_ = false;
  return qlx::kOk;
}

QLXRESULT CQLXCompressedTextureSource::decode(uint32_t* width, uint32_t* height, uint32_t* format) {
  // Once pixels have been set directly the queues are empty, so there is nothing to decode from.
  if (!services_ || !initialised_ || pixelsNewer_) return qlx::kNotInitialised;
  Ref<QLXImageTools> tools;
  QLXRESULT result = imageTools(&tools);
  if (qlxFailed(result)) return result;
  QLXImageDescription decoded;
  std::vector<uint8_t> pixels;
  if (qlxFailed(result = tools->Decompress(blocksIn_.get(), &decoded, &pixels))) {
    // Each use tries again, so the damage is told once.
    if (!decoded.name.empty() && !damageTold_) {
      damageTold_ = true;
      logLine("The picture of texture \"{}\" in its world file is damaged: the texture has no picture", decoded.name);
    }
    return result;
  }
  // storeImage copies byteCount bytes at most, so cutting it to what was really decompressed keeps
  // the copy within the vector.
  decoded.byteCount = std::min<uint32_t>(decoded.byteCount, static_cast<uint32_t>(pixels.size()));
  if (qlxFailed(result = storeImage(decoded, pixels.data()))) return result;
  if (width) *width = decoded.width;
  if (height) *height = decoded.height;
  if (format) *format = decoded.format;
  return qlx::kOk;
}

// A pending decode comes first, then the size is fitted to the layer. The stored width and height
// change as soon as a layer is given, but only a call with a map resizes the map and reports the
// fitted size and format back.
QLXRESULT CQLXCompressedTextureSource::GetImage(uint32_t* width, uint32_t* height, uint32_t* format,
                                                Ref<QLXTextureMap>* map, QLXRenderLayer2* layer) {
  if (needsDecode_) {
    uint32_t decodedWidth = 0, decodedHeight = 0;
    if (const QLXRESULT result = decode(&decodedWidth, &decodedHeight, format); qlxFailed(result)) return result;
    // A size that the caller asks for stays the one asked for, as a texture scaled after it was first drawn asks for
    // the next upload; a side asked as 0 learns the image's own.
    if (width && *width == 0) *width = decodedWidth;
    if (height && *height == 0) *height = decodedHeight;
  }
  if (map) *map = map_;
  if (layer) {
    QLXCapabilityValue maxWidth, maxHeight;
    QLXRESULT result = layer->GetCapability(QLXCapability::MaxTextureWidth, &maxWidth);
    if (qlxSucceeded(result)) result = layer->GetCapability(QLXCapability::MaxTextureHeight, &maxHeight);
    if (qlxFailed(result)) return result;
    const auto limit = [](const QLXCapabilityValue& value) {
      const auto* number = std::get_if<int32_t>(&value);
      return number && *number > 0 ? static_cast<uint32_t>(*number) : UINT32_MAX;
    };
    // The asked size, or the stored one, is capped before it is rounded: under a limit of 2048,
    // 300 gives 256 and 5000 gives 2048. A result of 0 leaves the stored side as it was.
    const uint32_t w = NearestPowerOfTwo(std::min(width ? *width : width_, limit(maxWidth)));
    const uint32_t h = NearestPowerOfTwo(std::min(height ? *height : height_, limit(maxHeight)));
    if (w) width_ = w;
    if (h) height_ = h;
  }
  if (map) {
    // Formats 4 and 3 become 5 and 6, which have the same bytes per pixel, before fitMap passes
    // the format on to the map; Encode turns them back before compressing.
    if (format_ == 4) format_ = 5;
    if (format_ == 3) format_ = 6;
    if (const QLXRESULT result = fitMap(); qlxFailed(result)) return result;
    if (width) *width = width_;
    if (height) *height = height_;
    if (format) *format = format_;
    changed_ = false;
  }
  return qlx::kOk;
}

QLXRESULT CQLXCompressedTextureSource::SetImageData(const QLXImageDescription* description, const uint8_t* pixels) {
  if (!description || !pixels) return qlx::kNullPointer;
  if (const QLXRESULT result = storeImage(*description, pixels); qlxFailed(result)) return result;
  pixelsSet();
  return qlx::kOk;
}

QLXRESULT CQLXCompressedTextureSource::FillImageData(const QLXImageDescription* description,
                                                     FunctionRef<void(uint8_t* pixels, uint32_t size)> fill) {
  if (!description) return qlx::kNullPointer;
  if (const QLXRESULT result = fillImage(*description, fill); qlxFailed(result)) return result;
  pixelsSet();
  return qlx::kOk;
}

// From here the pixels are the master copy. Blocks left in either queue would describe the former
// picture, so both are emptied; before InitializeDecoder there are no queues, hence the checks.
void CQLXCompressedTextureSource::pixelsSet() {
  pixelsNewer_ = true;
  needsEncode_ = true;
  if (blocksIn_) blocksIn_->Clear();
  if (blocksOut_) blocksOut_->Clear();
}

QLXRESULT CQLXCompressedTextureSource::GetImageData(QLXImageDescription* description, std::vector<uint8_t>* pixels) {
  if (!description || !pixels) return qlx::kNullPointer;
  if (needsDecode_) {
    if (const QLXRESULT result = decode(nullptr, nullptr, nullptr); qlxFailed(result)) return result;
  }
  if (!map_) return qlx::kNotInitialised;
  uint32_t width = 0, height = 0, format = 0;
  uint8_t* bytes = nullptr;
  map_->GetWidth(&width);
  map_->GetHeight(&height);
  map_->GetFormat(&format);
  map_->GetPixels(&bytes);
  const uint32_t pixelBytes = bytesPerPixel(format);
  if (pixelBytes == 0 || !bytes) return qlx::kNullPointer;
  // The map holds just one pixel here, so the size comes from the fields.
  if (uniform_) {
    width = width_;
    height = height_;
  }
  // Worked out in 64 bits: 65536 by 65536 at 4 bytes is 2^34, which would wrap to 0 in 32.
  const uint64_t size = uint64_t{width} * height * pixelBytes;
  if (size > UINT32_MAX) return qlx::kNullPointer;
  try {
    if (uniform_) {
      // The copy has every pixel of the image's size, each the one that the map holds.
      pixels->resize(size);
      for (uint64_t at = 0; at < size; at += pixelBytes) std::memcpy(pixels->data() + at, bytes, pixelBytes);
    } else {
      pixels->assign(bytes, bytes + size);
    }
  } catch (const std::bad_alloc&) {
    pixels->clear();
    return qlx::kNullPointer;
  }
  description->name = description_.name;
  description->width = width;
  description->height = height;
  description->byteCount = static_cast<uint32_t>(size);
  description->format = static_cast<uint8_t>(format);
  description->quality = description_.quality;
  return qlx::kOk;
}

// Mode 1 keeps the blocks and gives up the pixels until they are needed; mode 0 decodes at once
// when a decode is pending. Other modes change nothing.
QLXRESULT CQLXCompressedTextureSource::SetCompressionMode(uint32_t mode) {
  if (!initialised_) return qlx::kNotInitialised;
  if (mode == 1) {
    keepCompressed_ = true;
    if (pixelsNewer_) {
      // What was set directly goes into the blocks before the pixels are let go.
      needsEncode_ = true;
      // With needsEncode_ set, Encode fills blocksOut_ afresh even if it ran before and some
      // blocks have been read since. A failure returns here, while the pixels are still held.
      if (const QLXRESULT result = Encode(); qlxFailed(result)) return result;
      blocksIn_->Clear();
      // The encoded blocks become the input, from which a later decode brings the pixels back; the
      // loop ends when block is null.
      for (Ref<QLXDataBlock> block; blocksOut_->GetNextBlock(&block), block;) blocksIn_->AppendBlock(block.get());
      pixelsNewer_ = false;
    }
    // The map shrinks to a single pixel while width_, height_ and format_ keep their values, and
    // the decode marked as due restores the picture on its next use.
    map_->Allocate(1, 1, 1);
    needsDecode_ = true;
    needsEncode_ = true;
    compressionMode_ = 1;
    return qlx::kOk;
  }
  if (mode == 0) {
    keepCompressed_ = false;
    compressionMode_ = 0;
    return needsDecode_ ? decode(nullptr, nullptr, nullptr) : qlx::kOk;
  }
  return qlx::kNotSupported;
}

QLXRESULT CQLXCompressedTextureSource::GetCompressionMode(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  *out = compressionMode_;
  return qlx::kOk;
}

QLXRESULT CQLXCompressedTextureSource::InitializeDecoder(QLXCoreServices* services) {
  if (initialised_) return qlx::kWrongState;
  if (!services) return qlx::kNullPointer;
  // The world holds its textures, so a texture's source holds the world only through its weak interface.
  Ref<QLXCoreServices> weak;
  services_ = qlxSucceeded(services->GetWeakInterface(&weak)) && weak ? weak : Ref<QLXCoreServices>(services);
  blocksIn_ = makeRef<CQLXDataBlockQueue>();
  blocksOut_ = makeRef<CQLXDataBlockQueue>();
  initialised_ = true;
  return qlx::kOk;
}

QLXRESULT CQLXCompressedTextureSource::PutNextBlock(QLXDataBlock* block) {
  if (!initialised_) return qlx::kNotInitialised;
  if (!block) return qlx::kNullPointer;
  needsDecode_ = true;
  needsEncode_ = true;
  // New blocks outrank pixels set earlier; with the flag still up, decode would refuse to run.
  pixelsNewer_ = false;
  uint32_t type = 0;
  // A declaration block starts a new picture, so the blocks of the former one go; other blocks add
  // to the current picture.
  if (qlxSucceeded(block->GetBlockType(&type)) && type == kTextureDeclarationBlock) blocksIn_->Clear();
  return blocksIn_->AppendBlock(block);
}

// With newer pixels the picture is compressed; otherwise the incoming blocks are passed on as they
// are, without a decode. A failure leaves needsEncode_ set, so the next call tries again.
QLXRESULT CQLXCompressedTextureSource::Encode() {
  if (!initialised_) return qlx::kNotInitialised;
  if (!needsEncode_) return qlx::kOk;
  blocksOut_->Clear();
  if (pixelsNewer_) {
    Ref<QLXImageTools> tools;
    QLXRESULT result = imageTools(&tools);
    if (qlxFailed(result)) return result;
    QLXImageDescription description;
    std::vector<uint8_t> pixels;
    if (qlxFailed(result = GetImageData(&description, &pixels))) return result;
    // The swap works on the vector that GetImageData filled, so the map is unaffected. It is given
    // the format that the pixels still have, which is why the change to 4 or 3 comes after it.
    SwapRedBlue(pixels.data(), description.format, description.height, description.width);
    if (description.format == 5) description.format = 4;
    if (description.format == 6) description.format = 3;
    if (qlxFailed(result = tools->Compress(description, pixels.data(), GetPriority(), blocksOut_.get()))) {
      return result;
    }
    description_.name = description.name;
    description_.byteCount = description.byteCount;
    needsEncode_ = false;
    return qlx::kOk;
  }
  // Reading out goes through blocksOut_, so a copy leaves blocksIn_ whole for a later decode.
  Ref<QLXDataBlockQueue> copy;
  if (const QLXRESULT result = blocksIn_->Copy(&copy); qlxFailed(result)) return result;
  blocksOut_ = copy;
  needsEncode_ = false;
  return qlx::kOk;
}

QLXRESULT CQLXCompressedTextureSource::GetNextBlock(Ref<QLXDataBlock>* out) {
  if (!initialised_) return qlx::kNotInitialised;
  if (!out) return qlx::kNullPointer;
  if (needsDecode_ || needsEncode_ || !blocksOut_) {
    if (const QLXRESULT result = Encode(); qlxFailed(result)) return result;
  }
  const QLXRESULT result = blocksOut_->GetNextBlock(out);
  // Reaching the end makes the next call encode again, so it starts over from the first block.
  if (queueExhausted(result)) needsEncode_ = true;
  return result;
}

QLXRESULT CQLXCompressedTextureSource::GetEncoderFlag(uint8_t* out) {
  if (!initialised_) return qlx::kNotInitialised;
  if (!out) return qlx::kNullPointer;
  *out = 1;
  return qlx::kOk;
}

}  // namespace ruvi
