// Picture members hold a picture object of the platform. This platform has none, so they never load or draw; their
// PICT chunk stays in the file as it is.
#include "movie/media/handler_kit.h"
#include "movie/records/player_record.h"
#include "stage/sprite_record.h"

namespace ruvi {
namespace {

constexpr FourCC kPictureChunk = fourCC("PICT");

// No picture can be read here. That is recorded as the latest error, but is not left standing as the current one,
// where it would answer for the entry point that drew the member: a go to a frame that shows a stored picture would
// take itself for failed, and a movie of one frame would end.
bool mbr_ReadPictureChunk(const MemberRecord& member) {
  if (!member.player) return false;
  const ErrorRecord before = member.player->errors.current;
  mbr_SetError(member, PlayerError::StreamFailed);
  member.player->errors.current = before;
  return false;
}

}  // namespace

bool mbr_PictureMedia(MediaMessage& message) {
  using enum MediaMessageCode;
  MemberRecord& member = *message.member;
  switch (message.code) {
    case mmDuplicate: return true;
    case mmLoad: return memberChunkLength(member, kPictureChunk) > 0 && mbr_ReadPictureChunk(member);
    case mmReadChunk: return mbr_ReadPictureChunk(member);
    // The member holds no picture to write; a picture that its file stored is carried over as it stands.
    case mmWriteChunk:
      return message.chunkKind == kPictureChunk ? writeChunkBytes(message, {}) : mbr_HandleCommonMessage(message);
    case mmUnload: return markLoaded(member, false);
    case mmMemorySize: return answerAndPassOn(message, 0);
    case mmStoredSize: return answerWith(message, memberChunkLength(member, kPictureChunk));
    case mmCopyToClipboard:
    case mmPasteFromClipboard: return false;
    case mmSpriteKind: return answerWith(message, static_cast<int>(SpriteKind::Picture));
    case mmCountChunkKinds:
    case mmListChunkKinds: return answerChunkKinds(message, {&kPictureChunk, 1});
    case mmGetMedia: return servesRequest(message, MediaLabel::Image, {MediaFormat::MacPict, MediaFormat::WinDib});
    case mmSetMedia: return servesRequest(message, MediaLabel::Image, {});
    case mmGetProperty: return passOnProperty(message);
    default: return mbr_HandleCommonMessage(message);
  }
}

}  // namespace ruvi
