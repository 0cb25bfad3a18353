// The media blob: the whole media of a member as one block, which scripts and modules pass around.
//
// Little-endian: 40 zero bytes, the member type, the length and text of the media format name, the type data, then
// for a script its text and for any other member a count of chunks and each as code, length and bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "movie/member/media_message.h"

namespace ruvi {

struct BlobChunk {
  FourCC code;
  Bytes data;
};

struct MediaBlob {
  std::vector<BlobChunk> chunks;
  std::string scriptText;
};

// The type, format name and type data come from `member`. Null on failure.
Ref<MemHandle> writeMediaBlob(StageContext* stage, MemberRecord& member, const MediaBlob& contents);
// Gives `member` the blob's type, format name and type data, and answers the rest.
std::optional<MediaBlob> mbr_ReadMediaBlob(StageContext& stage, MemberRecord& member, const Ref<MemHandle>& blob);
// Replaces a member's media, or makes the member. A blob that cannot be read changes nothing.
MediaStatus mbr_SetMediaBlob(StageContext& stage, PlayerMemberRef ref, const Ref<MemHandle>& blob);

}  // namespace ruvi
