#include "3d/script/host/image_tools.h"

#include <zlib.h>

#include <array>
#include <cstring>

#include "3d/base/blocks/bit_stream.h"
#include "interfaces/host/images.h"
#include "interfaces/host/values.h"
#include "registry/streams/mem_stream.h"

namespace ruvi {
namespace {

// The kinds of image block: how the data after the header is held.
namespace imagekind {
inline constexpr uint8_t kImageFile = 1;  // a compressed image file that the player reads
inline constexpr uint8_t kRawAlpha = 2;   // one byte a pixel
inline constexpr uint8_t kZlib = 3;       // zlib over one, three or four bytes a pixel
inline constexpr uint8_t kRawColour = 4;  // three bytes a pixel
inline constexpr uint8_t kRawColourAlpha = 5;
inline constexpr uint8_t kDeclaration = 7;  // the size and format only
}  // namespace imagekind

constexpr uint8_t kPlaceholderByte = 0x75;
constexpr uint32_t kMostDeflateExpansion = 1032;
// The largest side of a texture that any render layer here takes.
constexpr uint32_t kLargestTextureSide = 8192;
constexpr uint8_t kAlphaFormat = 1;
constexpr uint8_t kRgbFormat = 3;
constexpr uint8_t kRgbaFormat = 4;
constexpr uint8_t kBgraFormat = 5;
constexpr uint8_t kBgrFormat = 6;

struct PassImage {
  std::string name;
  uint32_t width = 0, height = 0;
  uint8_t format = 0;
  uint8_t kind = 0;
  std::vector<uint8_t> data;
  bool found = false;
};

// The size of an image of that format, or nothing when it overflows 32 bits or the format holds no pixels.
std::optional<uint32_t> imageBytes(uint32_t width, uint32_t height, uint32_t format) {
  const uint64_t bytes = uint64_t{width} * height * qlxBytesPerPixel(format);
  if (qlxBytesPerPixel(format) == 0 || bytes > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(bytes);
}

template <size_t N>
bool among(uint8_t kind, const std::array<uint8_t, N>& kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Reads the blocks of one pass: those whose kind it takes. The first name read names the image.
template <size_t N>
QLXRESULT readPass(QLXDataBlockQueue& source, const std::array<uint8_t, N>& kinds, std::string* firstName,
                   PassImage* image) {
  Ref<QLXDataBlockQueue> blocks;
  if (const QLXRESULT copied = source.Copy(&blocks); qlxFailed(copied)) return copied;
  for (;;) {
    Ref<QLXDataBlock> block;
    const QLXRESULT next = blocks->GetNextBlock(&block);
    if (next == qlx::kQueueEmpty || !block) return qlx::kOk;
    if (qlxFailed(next)) return next;
    uint32_t size = 0;
    uint8_t* bytes = nullptr;
    block->GetSize(&size);
    block->GetPointer(&bytes);
    CQLXBitStream in;
    in.SetDataBlock(block.get());
    std::string name;
    uint8_t kind = 0;
    in.ReadString(&name);
    in.ReadU8(&kind);
    if (firstName->empty()) *firstName = name;
    size_t header = 2 + name.size() + 1;
    if (among(kind, kinds)) {
      image->kind = kind;
      image->found = true;
      if (kind != imagekind::kImageFile) {
        in.ReadU32(&image->width);
        in.ReadU32(&image->height);
        header += 8;
      }
      if (kind == imagekind::kDeclaration) {
        in.ReadU8(&image->format);
        header += 1;
      } else if (kind == imagekind::kZlib) {
        uint32_t ignored = 0;
        in.ReadU32(&ignored);
        header += 4;
      }
      if (in.PastEnd() || header > size) return qlx::kBadFileData;
      if (image->data.size() + (size - header) > UINT32_MAX) return qlx::kOutOfMemory;
      if (bytes) image->data.insert(image->data.end(), bytes + header, bytes + size);
    }
    if (next == qlx::kLastBlock) return qlx::kOk;
  }
}

QLXRESULT decodeRaw(PassImage& image) {
  const std::optional<uint32_t> bytes = imageBytes(image.width, image.height, image.format);
  if (!bytes) return qlx::kNotSupported;
  // Data shorter than the image would leave the image partly unset: refuse it.
  if (image.data.size() < *bytes) return qlx::kBadFileData;
  image.data.resize(*bytes);
  return qlx::kOk;
}

QLXRESULT decodeZlib(PassImage& image) {
  const std::optional<uint32_t> bytes = imageBytes(image.width, image.height, image.format);
  if (!bytes) return qlx::kNotSupported;
  // Deflate expands a byte into at most 1032, so data that cannot fill the image is refused before the image's
  // buffer is made.
  if (*bytes / kMostDeflateExpansion > image.data.size()) return qlx::kShortRead;
  std::vector<uint8_t> out(*bytes);
  uLongf length = *bytes;
  if (uncompress(out.data(), &length, image.data.data(), static_cast<uLong>(image.data.size())) != Z_OK ||
      length != *bytes) {
    return qlx::kShortRead;
  }
  image.data = std::move(out);
  return qlx::kOk;
}

QLXRESULT decodePlaceholder(PassImage& image) {
  const std::optional<uint32_t> bytes = imageBytes(image.width, image.height, image.format);
  if (!bytes) return qlx::kNotSupported;
  // A declaration alone carries no pixels: no texture is larger than its size, and one pixel stands for them all.
  if (image.width > kLargestTextureSide || image.height > kLargestTextureSide) return qlx::kBadFileData;
  image.data.assign(qlxBytesPerPixel(image.format), kPlaceholderByte);
  return qlx::kOk;
}

// The placeholder's pixels, every one, where the other half of an image gives them their alpha or colour.
void fillPlaceholder(PassImage& image) {
  if (image.kind == imagekind::kDeclaration) {
    image.data.assign(size_t{image.width} * image.height * qlxBytesPerPixel(image.format), kPlaceholderByte);
  }
}

// An image file that the player's import reads, as B, G, R pixels.
QLXRESULT decodeImageFile(IZunCallback* host, PassImage& image) {
  const auto images = host ? query<IZunMmImage>(*host) : nullptr;
  if (!images) return qlx::kBadArgument;
  const auto stream = makeRef<CMemStream>(ByteSpan(image.data));
  if (failed(stream->Open(StreamMode::Read, StreamSettings::Random))) return qlx::kShortWrite;
  ScriptValue value;
  const ZunResult read = images->ImageFromStream(*stream, value);
  (void)stream->Close();
  MmImageInfo info;
  if (failed(read) || failed(images->GetImageInfo(value, info)) || info.width <= 0 || info.height <= 0) {
    return qlx::kShortWrite;
  }
  // A picture of fewer bits, as a PNG of a palette, of greys or of one bit a pixel reads, is copied into 32 bits
  // first, as an image a script gives a texture is.
  if (info.depth != 32 && info.depth != 24) {
    const auto utils = query<IZunMmUtils>(*host);
    ScriptValue copy;
    if (!utils || failed(images->NewImage(info.width, info.height, 32, 0, nullptr, copy))) return qlx::kNotSupported;
    const ScriptValue whole = utils->RectToValue({0, 0, info.width, info.height});
    if (failed(images->CopyPixels(copy, value, whole, whole, nullptr)) || failed(images->GetImageInfo(copy, info)) ||
        info.depth != 32) {
      return qlx::kNotSupported;
    }
    value = copy;
  }
  const auto width = static_cast<uint32_t>(info.width), height = static_cast<uint32_t>(info.height);
  const std::optional<uint32_t> bytes = imageBytes(width, height, kBgrFormat);
  if (!bytes) return qlx::kOutOfMemory;
  uint8_t* pixels = nullptr;
  if (failed(images->LockPixels(value, pixels)) || !pixels) return qlx::kOutOfRange;
  std::vector<uint8_t> out(*bytes);
  const size_t step = info.depth / 8;
  // A texture's rows run from the picture's bottom up, as the raw kinds of a file keep them.
  for (uint32_t row = 0; row < height; ++row) {
    const uint32_t from = info.topRowFirst ? height - 1 - row : row;
    const uint8_t* in = pixels + static_cast<size_t>(from) * info.rowBytes;
    for (uint32_t x = 0; x < width; ++x) std::memcpy(&out[(size_t{row} * width + x) * 3], in + x * step, 3);
  }
  if (failed(images->UnlockPixels(value))) return qlx::kDefaultEntry;
  image.width = width;
  image.height = height;
  image.format = kBgrFormat;
  image.data = std::move(out);
  return qlx::kOk;
}

QLXRESULT decode(IZunCallback* host, PassImage& image) {
  switch (image.kind) {
    case imagekind::kImageFile: return decodeImageFile(host, image);
    case imagekind::kRawAlpha:
    case imagekind::kRawColour:
    case imagekind::kRawColourAlpha: return decodeRaw(image);
    case imagekind::kZlib: return decodeZlib(image);
    case imagekind::kDeclaration: return decodePlaceholder(image);
    default: return qlx::kNotSupported;
  }
}

}  // namespace

uint32_t qlxBytesPerPixel(uint32_t format) {
  switch (format) {
    case kAlphaFormat: return 1;
    case kRgbFormat:
    case kBgrFormat: return 3;
    case kRgbaFormat:
    case kBgraFormat: return 4;
    default: return 0;
  }
}

CQLXZunImageTools::CQLXZunImageTools(IZunCallback* host) : host_(host) {}

QLXRESULT CQLXZunImageTools::Decompress(QLXDataBlockQueue* blocks, QLXImageDescription* description,
                                        std::vector<uint8_t>* pixels) {
  if (!blocks || !description || !pixels) return qlx::kNullPointer;
  pixels->clear();
  std::string name;
  PassImage declared, colour, alpha;
  if (const QLXRESULT read = readPass(*blocks, std::array{imagekind::kDeclaration}, &name, &declared);
      qlxFailed(read)) {
    return read;
  }
  PassImage read;
  if (const QLXRESULT result = readPass(
          *blocks, std::array{imagekind::kImageFile, imagekind::kRawColour, imagekind::kRawColourAlpha}, &name, &read);
      qlxFailed(result)) {
    return result;
  }
  PassImage alphaRead;
  if (const QLXRESULT result = readPass(*blocks, std::array{imagekind::kRawAlpha, imagekind::kZlib}, &name, &alphaRead);
      qlxFailed(result)) {
    return result;
  }
  // Whose pixels these are is known before they are decoded, and stays known if they fail to.
  description->name = name;
  if (declared.found) (declared.format == kAlphaFormat ? alpha : colour) = declared;
  const bool colourRead = read.found;
  if (read.found) {
    // Raw colour keeps a declared format of its own size; an image file is read as B, G, R.
    const uint8_t own = read.kind == imagekind::kRawColour ? kRgbFormat : kRgbaFormat;
    const bool keepsDeclared = declared.found && qlxBytesPerPixel(declared.format) == qlxBytesPerPixel(own);
    read.format = keepsDeclared ? declared.format : own;
    colour = std::move(read);
  }
  if (alphaRead.found) {
    // zlib data holds the pixels of the declared format where no other block gave the picture, and is then the
    // picture itself; beside a picture it is its alpha, as raw alpha is, one byte a pixel.
    const bool declaredBytes = alphaRead.kind == imagekind::kZlib && declared.found && !colourRead &&
                               (declared.format == kRgbFormat || declared.format == kRgbaFormat);
    alphaRead.format = declaredBytes ? declared.format : kAlphaFormat;
    (declaredBytes ? colour : alpha) = std::move(alphaRead);
  }
  for (PassImage* image : {&colour, &alpha}) {
    if (!image->found) continue;
    if (const QLXRESULT decoded = decode(host_.get(), *image); qlxFailed(decoded)) return decoded;
  }
  if (!colour.found && !alpha.found) return qlx::kNullPointer;
  const bool hasOwnAlpha = colour.found && (colour.format == kRgbaFormat || colour.format == kBgraFormat);
  PassImage result;
  if (colour.found && alpha.found && !hasOwnAlpha && alpha.format == kAlphaFormat) {
    // Both halves must cover the same pixels.
    if (colour.width != alpha.width || colour.height != alpha.height) return qlx::kBadFileData;
    fillPlaceholder(colour);
    fillPlaceholder(alpha);
    result = colour;
    result.format = colour.format == kBgrFormat ? kBgraFormat : kRgbaFormat;
    const size_t count = size_t{colour.width} * colour.height;
    result.data.resize(count * 4);
    for (size_t i = 0; i < count; ++i) {
      std::memcpy(&result.data[i * 4], &colour.data[i * 3], 3);
      result.data[i * 4 + 3] = alpha.data[i];
    }
  } else {
    result = colour.found ? std::move(colour) : std::move(alpha);
  }
  description->width = result.width;
  description->height = result.height;
  description->format = result.format;
  description->byteCount = static_cast<uint32_t>(result.data.size());
  description->codec = result.kind;
  description->uniform = result.kind == imagekind::kDeclaration;
  *pixels = std::move(result.data);
  return qlx::kOk;
}

QLXRESULT CQLXZunImageTools::Compress(const QLXImageDescription& description, const uint8_t* pixels, uint32_t priority,
                                      QLXDataBlockQueue* blocks) {
  if (!pixels || !blocks) return qlx::kNullPointer;
  CQLXBitStream declaration;
  declaration.WriteString(description.name);
  declaration.WriteU8(imagekind::kDeclaration);
  declaration.WriteU32(description.width);
  declaration.WriteU32(description.height);
  declaration.WriteU8(description.format);
  Ref<QLXDataBlock> declared;
  if (const QLXRESULT result = declaration.GetDataBlock(&declared); qlxFailed(result)) return result;
  declared->SetBlockType(kImageDeclarationBlock);
  declared->SetPriority(0);
  if (const QLXRESULT result = blocks->AppendBlock(declared.get()); qlxFailed(result)) return result;

  uint8_t kind = 0;
  switch (description.format) {
    case kAlphaFormat: kind = imagekind::kRawAlpha; break;
    case kRgbFormat:
    case kBgrFormat: kind = imagekind::kRawColour; break;
    case kRgbaFormat:
    case kBgraFormat: kind = imagekind::kRawColourAlpha; break;
    default: return qlx::kFailed;
  }
  const std::optional<uint32_t> bytes = imageBytes(description.width, description.height, description.format);
  if (!bytes || (description.byteCount != 0 && description.byteCount < *bytes)) return qlx::kBadArgument;
  CQLXBitStream continuation;
  continuation.WriteString(description.name);
  continuation.WriteU8(kind);
  continuation.WriteU32(description.width);
  continuation.WriteU32(description.height);
  Ref<QLXDataBlock> data;
  if (const QLXRESULT result = continuation.GetDataBlock(&data); qlxFailed(result)) return result;
  const uint64_t header = 2 + description.name.size() + 1 + 8;
  if (header + *bytes > UINT32_MAX) return qlx::kOutOfMemory;
  if (const QLXRESULT result = data->SetSize(static_cast<uint32_t>(header + *bytes)); qlxFailed(result)) return result;
  uint8_t* into = nullptr;
  data->GetPointer(&into);
  if (!into) return qlx::kOutOfMemory;
  std::memcpy(into + header, pixels, *bytes);
  data->SetBlockType(kImageContinuationBlock);
  data->SetPriority(priority);
  return blocks->AppendBlock(data.get());
}

}  // namespace ruvi
