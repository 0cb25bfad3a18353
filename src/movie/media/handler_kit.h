// What the media handlers of several member types do alike.
#pragma once

#include <initializer_list>

#include "graphics/pixmap/pixmap.h"
#include "movie/member/media_data.h"
#include "movie/member/member_store.h"

namespace ruvi {

// Records the error and answers false.
inline bool failMember(const MemberRecord& member, PlayerError error) {
  mbr_SetError(member, error);
  return false;
}

inline bool answerWith(MediaMessage& message, size_t answer) {
  message.answer = static_cast<int32_t>(answer);
  return true;
}

// For the sizes to which the default handling adds.
inline bool answerAndPassOn(MediaMessage& message, size_t answer) {
  return answerWith(message, answer) && mbr_HandleCommonMessage(message);
}

inline bool markLoaded(MemberRecord& member, bool loaded = true) {
  member.set(kMemberLoaded, loaded);
  return true;
}

// The initial media of a new member, when it is of that type.
template <class T>
T sourceMedia(const MediaMessage& message) {
  const T* media = message.source ? std::any_cast<T>(&message.source->media) : nullptr;
  return media ? *media : T{};
}

// Answers mmCountChunkKinds and mmListChunkKinds.
bool answerChunkKinds(MediaMessage& message, std::span<const FourCC> kinds);
// Answers mmWriteChunk.
bool writeChunkBytes(MediaMessage& message, ByteSpan bytes, PlayerError error = PlayerError::WriteFailed);
// The bytes that come with mmReadChunk.
std::optional<Bytes> readChunkBytes(MediaMessage& message);
// Sets the status of mmGetMedia or mmSetMedia, and answers whether the request is for that label in one of the formats.
bool servesRequest(MediaMessage& message, MediaLabel label, std::initializer_list<MediaFormat> formats);
// For a property that the type does not know.
bool passOnProperty(MediaMessage& message);

// Colours stored as three 16-bit components.
ColorRecord readWideColor(ByteReader& in);
void writeWideColor(ByteWriter& out, ColorRecord color);
// Rectangles stored as 16-bit top, left, bottom and right.
GfxRect readShortRect(ByteReader& in);
void writeShortRect(ByteWriter& out, const GfxRect& rect);

// Text with a closing NUL, as modules exchange it.
Ref<MemHandle> terminatedText(std::string_view text);
// Null when the image cannot be written as a picture.
Ref<MemHandle> pictureOfImage(const Ref<Pixmap>& image);

}  // namespace ruvi
