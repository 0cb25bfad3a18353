/*
 * Shares the steps that several member types need when they answer a media message. The helpers
 * leave chunk kinds, lengths and statuses in the message itself, so a handler can return their
 * result directly. Chunk kinds and unknown properties then go on to the common handling, which
 * sees what was put there. The remaining functions turn colours, rectangles, text and images into
 * stored bytes or back.
 */
#include "movie/media/handler_kit.h"

#include <algorithm>

#include "graphics/codecs/dib.h"

namespace ruvi {

bool answerChunkKinds(MediaMessage& message, std::span<const FourCC> kinds) {
  message.answer = static_cast<int32_t>(kinds.size());
  if (message.code != MediaMessageCode::mmListChunkKinds) return mbr_HandleCommonMessage(message);
  for (const FourCC kind : kinds) {
    // A kind that is already in the list is not added a second time.
    if (!std::ranges::count(*message.chunkKinds, kind)) message.chunkKinds->push_back(kind);
  }
  return mbr_HandleCommonMessage(message);
}

bool writeChunkBytes(MediaMessage& message, ByteSpan bytes, PlayerError error) {
  // Without a stream nothing is written and the call only measures: ten bytes leave a length of
  // 10. A failed write leaves 0 and records the error.
  const bool written = !message.stream || bytes.empty() || message.stream->write(bytes);
  message.length = written ? static_cast<uint32_t>(bytes.size()) : 0;
  return written || failMember(*message.member, error);
}

std::optional<Bytes> readChunkBytes(MediaMessage& message) {
  std::optional<Bytes> bytes = message.stream->readBytes(message.length);
  if (!bytes) mbr_SetError(*message.member, PlayerError::StreamFailed);
  return bytes;
}

bool servesRequest(MediaMessage& message, MediaLabel label, std::initializer_list<MediaFormat> formats) {
  message.status = message.request->label != label                        ? MediaStatus::LabelNotServed
                   : std::ranges::count(formats, message.request->format) ? MediaStatus::Done
                                                                          : MediaStatus::FormatNotServed;
  return message.status == MediaStatus::Done;
}

bool passOnProperty(MediaMessage& message) {
  // Clears the value first, so that a get never hands back what the caller left there.
  if (message.code == MediaMessageCode::mmGetProperty) *message.value = {};
  return mbr_HandleCommonMessage(message);
}

ColorRecord readWideColor(ByteReader& in) {
  // Keeps the high byte, so 0xABCD reads as 0xAB. Braces evaluate from left to right, which keeps
  // the stored order below.
  const auto component = [&] { return static_cast<uint8_t>(in.u16() >> 8); };
  return {component(), component(), component(), ColorKind::Rgb};
}

void writeWideColor(ByteWriter& out, ColorRecord color) {
  for (const uint8_t component : {color.red, color.green, color.blue}) out.u16(widenComponent(component));
}

GfxRect readShortRect(ByteReader& in) {
  GfxRect rect;
  for (int32_t* edge : {&rect.top, &rect.left, &rect.bottom, &rect.right}) *edge = in.i16();
  return rect;
}

void writeShortRect(ByteWriter& out, const GfxRect& rect) {
  for (const int32_t edge : {rect.top, rect.left, rect.bottom, rect.right}) out.i16(static_cast<int16_t>(edge));
}

Ref<MemHandle> terminatedText(std::string_view text) {
  auto handle = makeRef<MemHandle>(asBytes(text));
  // The NUL counts in the handle's size: "abc" takes four bytes.
  handle->bytes().push_back(0);
  return handle;
}

// This platform has no pictures of its own, so a picture is a BMP file, as a bitmap's is.
Ref<MemHandle> pictureOfImage(const Ref<Pixmap>& image) {
  Bytes file = image ? img_WriteDib(*image, image->colorTable.get()) : Bytes{};
  return file.empty() ? nullptr : makeRef<MemHandle>(std::move(file));
}

}  // namespace ruvi
