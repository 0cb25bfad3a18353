/*
 * Turns pictures into OpenGL ES textures and lets the layer draw into textures and read them back.
 * The layer's operations look up or receive a texture record, send any waiting clear, and then
 * either upload to the bound texture or hand over to the record, which owns the frame buffer and
 * depth buffer. Drawing into a texture runs create, begin, draw, end, and only then sample: the
 * record's `ready` flag is down between begin and end, and binding is refused meanwhile. Until the
 * layer has its OpenGL functions, the operations leave the work to the base class. Record and
 * layer share the word of unit bits, so that a texture bound by its record is still switched off
 * later.
 */
#include "3d/render/gles/gles_texture.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "3d/render/gles/gles_layer.h"
#include "3d/render/textures/pixel_conversion.h"
#include "3d/render/textures/pvrtc.h"
#include "platform/base/log.h"

namespace ruvi {
namespace {

// As a face this means the whole texture rather than one side of a cube; as a texture id,
// `ReadRenderTarget` takes it as nothing to read.
constexpr uint32_t kAllOnes = 0xFFFFFFFF;
// Not a layout of its own: `SetTextureData` replaces it with the default format held in the cache
// before anything is chosen by format.
constexpr uint32_t kDefaultFormat = 9;
constexpr uint32_t kCompressed4 = 6;
constexpr uint32_t kCompressed2 = 7;
constexpr uint32_t kStoredRgb = 1;
constexpr GLenum kPvrtc4 = 0x8C02;
constexpr GLenum kPvrtc2 = 0x8C03;
// More levels than any texture of the largest size has.
constexpr uint32_t kMostLevels = 16;

// Formats 2 to 5 are packed into 16 bits. `uploadPixels` also uses the answer as its test:
// anything other than `GL_UNSIGNED_BYTE` means that the pixels must be packed first.
GLenum pixelTypeOf(uint32_t format) {
  switch (format) {
    case 2: return GL_UNSIGNED_SHORT_5_6_5;
    case 3:
    case 4: return GL_UNSIGNED_SHORT_5_5_5_1;
    case 5: return GL_UNSIGNED_SHORT_4_4_4_4;
    default: return GL_UNSIGNED_BYTE;
  }
}

// The read rows run from the foot up, each pixel red, green, blue, alpha; the texture's readers take them top first,
// each pixel blue, green, red, alpha. Whole rows change places through one row kept aside, and each pixel's bytes
// turn as one word.
void toTopFirstBgra(uint8_t* pixels, uint32_t width, uint32_t height) {
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> kept(row);
  // The two indices meet in the middle, so an odd middle row stays where it is: with 5 rows, 0 and
  // 4 change places, then 1 and 3, and row 2 is left.
  for (uint32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    std::memcpy(kept.data(), pixels + top * row, row);
    std::memcpy(pixels + top * row, pixels + bottom * row, row);
    std::memcpy(pixels + bottom * row, kept.data(), row);
  }
  uint8_t* const end = pixels + row * height;
  if constexpr (std::endian::native == std::endian::little) {
    for (uint8_t* pixel = pixels; pixel != end; pixel += 4) {
      uint32_t word;
      std::memcpy(&word, pixel, 4);
      // Green and alpha stay, red and blue change places. The bytes 11 22 33 44 load as
      // 0x44332211; the mask keeps 0x44002200, 0x33 moves to the bottom and 0x11 up to bit 16,
      // giving 0x44112233, stored as 33 22 11 44. The masks fit little-endian loads only, hence
      // the other branch.
      word = (word & 0xFF00FF00U) | ((word >> 16) & 0xFFU) | ((word & 0xFFU) << 16);
      std::memcpy(pixel, &word, 4);
    }
  } else {
    for (uint8_t* pixel = pixels; pixel != end; pixel += 4) std::swap(pixel[0], pixel[2]);
  }
}

}  // namespace

GlTextureObject::GlTextureObject(std::shared_ptr<const GlFunctions> gl, bool owned, bool renderTexture,
                                 std::shared_ptr<uint32_t> unitsOff)
    : functions_(std::move(gl)), gl_(*functions_), owned_(owned), unitsOff_(std::move(unitsOff)) {
  this->renderTexture = renderTexture;
}

// The texture's name is deleted only when the record owns it. Deleting needs the OpenGL context to
// be current, as for every call made here.
GlTextureObject::~GlTextureObject() {
  Destroy();
  if (owned_ && name != 0) gl_.DeleteTextures(1, &name);
}

// Frees the buffers but not the texture itself. Setting both names to 0 makes a second call
// harmless and lets `Create` run again, since it refuses while a frame buffer is held.
void GlTextureObject::Destroy() {
  if (depthBuffer_) gl_.DeleteRenderbuffersOES(1, &depthBuffer_);
  if (frameBuffer_) gl_.DeleteFramebuffersOES(1, &frameBuffer_);
  depthBuffer_ = frameBuffer_ = 0;
}

QLXRESULT GlTextureObject::Create(uint32_t w, uint32_t h) {
  // A second call would overwrite the names of the buffers already held and lose them.
  // `CreateRenderTexture` counts this result as success.
  if (frameBuffer_) return qlx::kWrongState;
  if (!gl_.frameBuffers) return qlx::kNotSupported;
  width = w, height = h;
  // Creation may happen while something else is the target, so the binding found here is put back
  // at the end.
  GLint previous = 0;
  gl_.GetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &previous);
  gl_.GenFramebuffersOES(1, &frameBuffer_);
  if (!frameBuffer_) return qlx::kNotInitialised;
  gl_.BindFramebufferOES(GL_FRAMEBUFFER_OES, frameBuffer_);
  gl_.GetError();
  gl_.GenRenderbuffersOES(1, &depthBuffer_);
  gl_.BindRenderbufferOES(GL_RENDERBUFFER_OES, depthBuffer_);
  gl_.RenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, static_cast<GLsizei>(w),
                             static_cast<GLsizei>(h));
  gl_.GetError();
  gl_.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, depthBuffer_);
  gl_.GetError();
  // The texture stays bound to the selected unit on return; the caller restores that unit's own
  // texture.
  gl_.BindTexture(GL_TEXTURE_2D, name);
  // Null data only reserves the storage, which the colour attachment needs to be complete. The
  // contents are undefined until `CreateRenderTexture` uploads over them.
  gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
  gl_.GetError();
  gl_.FramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, name, 0);
  gl_.GetError();
  // The status is that of the bound frame buffer, so it must be asked before the previous one is
  // bound again.
  const GLenum status = gl_.CheckFramebufferStatusOES(GL_FRAMEBUFFER_OES);
  gl_.BindFramebufferOES(GL_FRAMEBUFFER_OES, static_cast<GLuint>(previous));
  return status == GL_FRAMEBUFFER_COMPLETE_OES ? qlx::kOk : qlx::kFailed;
}

// Leaves the texture's frame buffer bound as the target for the draws that follow. The colour
// attachment is made anew each time because `End` takes it off.
QLXRESULT GlTextureObject::Begin() {
  if (!frameBuffer_ || !depthBuffer_) return qlx::kNotInitialised;
  gl_.BindFramebufferOES(GL_FRAMEBUFFER_OES, frameBuffer_);
  gl_.FramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, name, 0);
  gl_.BindRenderbufferOES(GL_RENDERBUFFER_OES, depthBuffer_);
  gl_.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, depthBuffer_);
  if (gl_.CheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) != GL_FRAMEBUFFER_COMPLETE_OES) return qlx::kFailed;
  // From here to `End`, `BindAsTexture` refuses the texture, so it is not sampled while it is
  // being drawn into.
  ready = false;
  return qlx::kOk;
}

// The texture's smaller levels follow what was drawn, for mipmapped sampling.
QLXRESULT GlTextureObject::End() {
  ready = true;
  if (!frameBuffer_ || !depthBuffer_) return qlx::kNotInitialised;
  // Detaching acts on the bound frame buffer, so it has to come before the binding changes.
  gl_.FramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 0, 0);
  gl_.BindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
  // Generating the levels needs this texture bound, so the selected unit's own texture is noted
  // and put back afterwards.
  GLint held = 0;
  gl_.GetIntegerv(GL_TEXTURE_BINDING_2D, &held);
  gl_.BindTexture(GL_TEXTURE_2D, name);
  gl_.GenerateMipmapOES(GL_TEXTURE_2D);
  gl_.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(held));
  gl_.GetError();
  return qlx::kOk;
}

QLXRESULT GlTextureObject::ReadPixels(void* buffer, uint32_t size) {
  // Takes away an error left by earlier calls, so that the check after the read speaks of the
  // read.
  gl_.GetError();
  if (!frameBuffer_) return qlx::kNotInitialised;
  // Counted in 64 bits: 32768 by 32768 pixels need 2^32 bytes, which 32 bits would wrap to 0 and
  // let any buffer pass the size check.
  const uint64_t bytes = static_cast<uint64_t>(width) * height * 4;
  if (size < bytes) return qlx::kBufferTooSmall;
  GLint previous = 0, viewport[4] = {};
  gl_.GetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &previous);
  gl_.GetIntegerv(GL_VIEWPORT, viewport);
  gl_.BindFramebufferOES(GL_FRAMEBUFFER_OES, frameBuffer_);
  // `End` left the frame buffer without its colour attachment, so the texture is attached again
  // for the read.
  gl_.FramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, name, 0);
  QLXRESULT result = qlx::kFailed;
  if (gl_.CheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES) {
    gl_.Viewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    gl_.ReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE, buffer);
    result = gl_.GetError() == GL_NO_ERROR ? qlx::kOk : qlx::kFailed;
  }
  // The target and viewport go back before the result is looked at, so a failed read leaves them
  // as they were too.
  gl_.BindFramebufferOES(GL_FRAMEBUFFER_OES, static_cast<GLuint>(previous));
  gl_.Viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  if (qlxFailed(result)) return result;
  toTopFirstBgra(static_cast<uint8_t*>(buffer), width, height);
  return qlx::kOk;
}

QLXRESULT GlTextureObject::BindAsTexture() {
  // Fails between `Begin` and `End`, and for a texture that never had a frame buffer made.
  if (!ready || !frameBuffer_) return qlx::kFailed;
  gl_.Enable(GL_TEXTURE_2D);
  GLint selected = GL_TEXTURE0;
  gl_.GetIntegerv(GL_ACTIVE_TEXTURE, &selected);
  // Clears the unit's "known to be off" bit, or the layer would later skip turning its texturing
  // off. For unit 2 the bit is 0b100. The bound of 32 keeps the shift valid; a value below
  // `GL_TEXTURE0` wraps to a large number and is skipped.
  if (const auto unit = static_cast<uint32_t>(selected - GL_TEXTURE0); unit < 32) *unitsOff_ &= ~(1U << unit);
  gl_.BindTexture(GL_TEXTURE_2D, name);
  gl_.GetError();
  return qlx::kOk;
}

// The layer's texture operations.

Ref<IRLTextureObject> CQLXRenderLayerOpenGL::NewTextureObject(uint32_t textureId, bool renderTexture) {
  // Records made before the layer has its OpenGL functions are the base class's kind, which is why
  // the methods below test the result of their casts.
  if (!gl_) return CQLXRenderLayer2::NewTextureObject(textureId, renderTexture);
  return Ref<IRLTextureObject>(new GlTextureObject(gl_, true, renderTexture, unitsOff_));
}

QLXRESULT CQLXRenderLayerOpenGL::SetTextureData(uint32_t textureId, const QLXTextureImage& image) {
  if (!gl_) return CQLXRenderLayer2::SetTextureData(textureId, image);
  FlushClear();
  const uint32_t format = image.format == kDefaultFormat ? cache_.defaultTextureFormat : image.format;
  if (ExceedsMaxTextureWidth(static_cast<int32_t>(image.width)) ||
      ExceedsMaxTextureHeight(static_cast<int32_t>(image.height))) {
    return qlx::kOutOfRange;
  }
  if (!image.data) return qlx::kNullPointer;
  if (qlxFailed(cache_.status)) return cache_.status;
  Ref<IRLTextureObject> record;
  if (const QLXRESULT failed = GetTextureObject(textureId, &record, 0); qlxFailed(failed)) return failed;
  // Paired with `RebindAfterSetUp` below: both upload functions work on whatever texture is bound,
  // and neither binds one. A return added between the two would skip the rebinding.
  BindForSetUp(textureId);
  // The rows are packed without padding. Five RGB pixels take 15 bytes, and with OpenGL's default
  // alignment of 4 each row would be read as 16, slanting the picture.
  gl_->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl_->GetError();
  const QLXRESULT result = format == kCompressed4 || format == kCompressed2 ? uploadCompressed(*record, format, image)
                                                                            : uploadPixels(*record, format, image);
  RebindAfterSetUp(textureId);
  return result;
}

// The levels, largest first, in a list that ends with null.
QLXRESULT CQLXRenderLayerOpenGL::uploadCompressed(IRLTextureObject& record, uint32_t format,
                                                  const QLXTextureImage& image) {
  const auto w = static_cast<GLsizei>(image.width), h = static_cast<GLsizei>(image.height);
  const auto* levels = static_cast<const void* const*>(image.data);
  record.compressed = true;
  gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl_->GetError();
  gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl_->GetError();
  // The texture samples as its record says, also when its levels are sent again, with or without mipmaps; a list of
  // one level, or none where a file's levels all ran past its data, leaves nothing for a mipmap filter to sample.
  const bool mipmapped = levels[0] && levels[1];
  const bool mipFilter = record.minFilter >= gl_enum::kNearestMipmapNearest;
  // A mipmap filter on a texture without its smaller levels makes it incomplete, and it would not
  // be sampled. `GL_LINEAR` stands in on the hardware only; the record keeps the filter that was
  // asked for.
  gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                     static_cast<GLint>(mipmapped || !mipFilter ? record.minFilter : GL_LINEAR));
  // Stays 1 when no level fails, also when the list is empty.
  QLXRESULT result = 1;
  std::vector<uint8_t> decoded;
  GLsizei levelWidth = w, levelHeight = h;
  for (uint32_t level = 0; level < kMostLevels && levels[level]; ++level) {
    // PVRTC stores 8 bytes for a block of 4 by 4 pixels, or 8 by 4 in the two-bit form, and at
    // least 2 blocks each way. A 64 by 64 level takes 16 * 16 * 8 = 2048 bytes, or 1024 in two
    // bits; a 4 by 4 level still takes 2 * 2 * 8 = 32.
    const GLsizei across = format == kCompressed4 ? std::max(2, levelWidth / 4) : std::max(2, levelWidth / 8);
    const GLsizei size = across * std::max(2, levelHeight / 4) * 8;
    if (pvrtcHardware_) {
      gl_->CompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), format == kCompressed4 ? kPvrtc4 : kPvrtc2,
                                levelWidth, levelHeight, 0, size, levels[level]);
    } else {
      // Hardware without PVRTC samples the decoded pixels, rows in the same order.
      decoded.resize(static_cast<size_t>(levelWidth) * levelHeight * 4);
      if (qlxFailed(DecodePvrtc(static_cast<const uint8_t*>(levels[level]), static_cast<size_t>(size),
                                static_cast<uint32_t>(levelWidth), static_cast<uint32_t>(levelHeight),
                                format == kCompressed2, decoded.data()))) {
        // Data that does not decode ends the loop, whereas a level that the hardware refuses only
        // marks the result and the next one is still tried.
        result = qlx::kFailed;
        break;
      }
      gl_->TexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA, levelWidth, levelHeight, 0, GL_RGBA,
                      GL_UNSIGNED_BYTE, decoded.data());
    }
    // An upload that the hardware refused is a failure, not a texture.
    if (gl_->GetError() != GL_NO_ERROR) result = qlx::kFailed;
    // Each side halves on its own and stops at 1, as OpenGL expects of a mipmap chain: 64 by 16
    // goes on to 32 by 8, 16 by 4, 8 by 2, 4 by 1, 2 by 1 and 1 by 1.
    levelWidth = std::max(1, levelWidth / 2);
    levelHeight = std::max(1, levelHeight / 2);
  }
  return result;
}

// Pixels converted to the texture's format where the hardware does not take them as they are.
QLXRESULT CQLXRenderLayerOpenGL::uploadPixels(IRLTextureObject& record, uint32_t format, const QLXTextureImage& image) {
  QLXRESULT result = cache_.status;
  const auto w = static_cast<GLsizei>(image.width), h = static_cast<GLsizei>(image.height);
  const GLenum type = pixelTypeOf(format);
  const size_t count = static_cast<size_t>(image.width) * image.height;
  const auto* source = static_cast<const uint8_t*>(image.data);
  std::vector<uint8_t> converted;
  const void* pixels = image.data;
  GLenum upload = GL_RGBA;
  GLenum internal = GL_RGBA;
  if (type != GL_UNSIGNED_BYTE) {
    const uint32_t sourceFormat = image.sourceLayout == 0 ? pixel::kBGRA : image.sourceLayout == 1 ? pixel::kBGR : 0;
    converted.resize(count * 2);
    ConvertTo16Plain(source, sourceFormat, reinterpret_cast<uint16_t*>(converted.data()), format, image.height,
                     image.width);
    pixels = converted.data();
    // OpenGL ES does no conversion on upload, so the internal format must equal the upload format,
    // and 5-6-5 pixels are accepted only as `GL_RGB`.
    upload = internal = type == GL_UNSIGNED_SHORT_5_6_5 ? GL_RGB : GL_RGBA;
  } else if (image.sourceLayout == 1) {
    upload = internal = GL_RGB;
    // With flag 1 the bytes lie blue first and are turned round; with flag 0 they go up as they
    // are, already red first.
    if (image.sourceFlag == 1) {
      converted.resize(count * 3);
      ConvertToBytes(source, pixel::kBGR, converted.data(), 3, image.height, image.width);
      pixels = converted.data();
    } else if (image.sourceFlag != 0) {
      logLine("Unsupported texture format");
      upload = internal = GL_RGBA;
    }
  } else if (image.sourceLayout == 0 && format == kStoredRgb && image.sourceFlag != 0) {
    // A texture stored without alpha shows opaque, whatever alpha its picture has.
    upload = internal = GL_RGB;
    converted.resize(count * 3);
    ConvertToBytes(source, pixel::kBGRA, converted.data(), 3, image.height, image.width);
    pixels = converted.data();
  } else if (image.sourceLayout == 0) {
    // Flag 0 means the bytes are already in red, green, blue, alpha order, so the caller's memory
    // is uploaded directly.
    if (image.sourceFlag != 0) {
      // B, G, R, A in the order the hardware takes without an extension.
      converted.resize(count * 4);
      ConvertToBytes(source, pixel::kBGRA, converted.data(), 4, image.height, image.width);
      pixels = converted.data();
    }
  } else {
    result = qlx::kOutOfRange;
  }
  gl_->TexImage2D(GL_TEXTURE_2D, static_cast<GLint>(image.level), static_cast<GLint>(internal), w, h, 0, upload, type,
                  pixels);
  // The filters belong to the whole texture, so sending a smaller level leaves them alone.
  if (image.level == 0) {
    // The hardware's own first filter wants mipmaps; the texture samples as the record says.
    gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(record.minFilter));
    gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(record.magFilter));
  }
  // A refused upload is reported, so that the caller can try a smaller size.
  if (gl_->GetError() != GL_NO_ERROR && qlxSucceeded(result)) result = qlx::kFailed;
  return result;
}

QLXRESULT CQLXRenderLayerOpenGL::CreateRenderTexture(uint32_t textureId, const QLXTextureImage& image) {
  // The base class goes first, and its failure ends the call before the hardware is touched.
  // Without OpenGL functions its result is the whole answer.
  const QLXRESULT checked = CQLXRenderLayer2::CreateRenderTexture(textureId, image);
  if (!gl_ || qlxFailed(checked)) return checked;
  FlushClear();
  Ref<IRLTextureObject> found = textures_->find(textureId);
  auto* record = dynamic_cast<GlTextureObject*>(found.get());
  if (!record) return qlx::kNullPointer;
  BindForSetUp(textureId);
  gl_->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Without data the texture starts cleared, never with what the memory held.
  std::vector<uint8_t> pixels;
  const void* upload = image.data;
  // Only data with layout 0 and flag 0 can go up untouched. Everything else passes through a
  // zeroed buffer of 4 bytes a pixel, which stays transparent black when there is no data.
  if (image.sourceLayout != 0 || image.sourceFlag != 0 || !image.data) {
    pixels.assign(static_cast<size_t>(image.width) * image.height * 4, 0);
    if (image.data) {
      const uint32_t sourceFormat = image.sourceLayout == 0   ? pixel::kBGRA
                                    : image.sourceLayout == 1 ? pixel::kBGR
                                                              : pixel::kRGBA;
      ConvertToBytes(static_cast<const uint8_t*>(image.data), sourceFormat, pixels.data(), 4, image.height,
                     image.width);
    }
    upload = pixels.data();
  }
  // Must precede the upload below, because `Create` reserves the storage with undefined contents.
  // The later `TexImage2D` has the same size and format, so the attachment made here remains
  // valid.
  QLXRESULT result = record->Create(image.width, image.height);
  gl_->BindTexture(GL_TEXTURE_2D, textureId);
  // Only the largest level exists so far, so the filter must not ask for mipmaps; the smaller ones
  // are generated in `End`.
  gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl_->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(image.width), static_cast<GLsizei>(image.height), 0,
                  GL_RGBA, GL_UNSIGNED_BYTE, upload);
  gl_->GetError();
  RebindAfterSetUp(textureId);
  // `kWrongState` says that the record already had its frame buffer; the new pixels are up all the
  // same, so the caller sees success.
  return result == qlx::kWrongState ? qlx::kOk : result;
}

QLXRESULT CQLXRenderLayerOpenGL::ReadRenderTarget(uint32_t textureId, void* buffer, uint32_t size) {
  if (!gl_) return CQLXRenderLayer2::ReadRenderTarget(textureId, buffer, size);
  FlushClear();
  if (qlxFailed(cache_.status) || textureId == kAllOnes) return cache_.status;
  Ref<IRLTextureObject> found = textures_ ? textures_->find(textureId) : nullptr;
  auto* record = dynamic_cast<GlTextureObject*>(found.get());
  // Ordinary textures are turned away here, since they have no frame buffer to read through.
  if (!record || !record->renderTexture || !buffer) return qlx::kNullPointer;
  return record->ReadPixels(buffer, size);
}

QLXRESULT CQLXRenderLayerOpenGL::BeginTexture(IRLTextureObject& record, uint32_t face) {
  if (!gl_) return CQLXRenderLayer2::BeginTexture(record, face);
  FlushClear();
  if (face != kAllOnes) {
    // Cube faces are not drawn here; what would be drawn for one reaches no buffer.
    faceMasked_ = true;
    // Asks again for what was last asked for. With `faceMasked_` already set this switches the
    // hardware's colour writes off while the remembered wish stays the same, so the flag has to be
    // set first.
    ColorWrites(colorWrites_);
    DepthWrites(false);
    return qlx::kOk;
  }
  auto* texture = dynamic_cast<GlTextureObject*>(&record);
  return texture ? texture->Begin() : qlx::kNullPointer;
}

QLXRESULT CQLXRenderLayerOpenGL::EndTexture(IRLTextureObject& record, uint32_t face) {
  if (!gl_) return CQLXRenderLayer2::EndTexture(record, face);
  // Must come before the target or the masks change: a clear asked for during the drawing then
  // lands in the texture, or for a cube face is still masked.
  FlushClear();
  if (face != kAllOnes) {
    record.ready = true;
    if (faceMasked_) {
      faceMasked_ = false;
      ColorWrites(colorWrites_);
      // Worked out from the cache rather than from a saved value, so changes made during the face
      // count. Depth writes that are wanted still stay off while transparency is on.
      DepthWrites(cache_.depthWritesWanted && !cache_.transparencyOn);
    }
    return qlx::kOk;
  }
  auto* texture = dynamic_cast<GlTextureObject*>(&record);
  return texture ? texture->End() : qlx::kNullPointer;
}

}  // namespace ruvi
