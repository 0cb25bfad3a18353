// A member's chunks, its shared media data (the ediM chunk), and the blob that carries a whole member's media.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "movie/file/chunk_file_ref.h"
#include "movie/member/media_message.h"

namespace ruvi {

class Pixmap;

constexpr FourCC kSharedMediaChunk = fourCC("ediM");

// The keys of the chunks that the member has in its file.
std::span<const KeyEntry> storedChunksOf(const MemberRecord& member);
// The kinds of chunk that the member's type owns, after ediM when it has shared media data.
std::vector<FourCC> mbr_ListChunkTypes(MemberRecord& member, bool skipSharedMedia);
// Unless `mediaOnly`, also whatever else its file keeps for it. Nothing for a linked member.
std::vector<FourCC> mbr_ListAllChunkTypes(MemberRecord& member, bool mediaOnly);

enum class ChunkReadStatus : int32_t { Failed = 0, ReadOrAbsent = 1, NotArrived = 2 };

struct MemberChunk {
  ChunkReadStatus status = ChunkReadStatus::ReadOrAbsent;
  uint32_t length = 0;
  Ref<MemHandle> handle;              // null unless the chunk was read
  std::unique_ptr<BufStream> stream;  // over the handle
};

MemberChunk mbr_ReadChildChunk(const MemberRecord& member, FourCC code);
// 0 when the chunk is absent.
uint32_t memberChunkLength(const MemberRecord& member, FourCC code);
// Whether there was one.
bool removeMemberChunk(const MemberRecord& member, FourCC code);

// Makes member.mediaHandle resident; it stays null when there is no shared media data.
ChunkReadStatus mbr_LoadMediaHandle(MemberRecord& member);
// A null handle removes the data and its format name.
bool mbr_SetMediaHandle(StageContext* stage, MemberRecord& member, Ref<MemHandle> handle);
// The stream is null when there is no shared media data.
MemberChunk mbr_OpenMediaStream(const MemberRecord& member);
// The size of the data, written to `out` when that is given; nothing when the copy fails.
std::optional<uint32_t> mbr_CopyMediaData(const MemberRecord& member, BufStream* out);
// The size of the shared media data; 0 when there is none.
uint32_t mbr_HasMediaData(const MemberRecord& member);

// The bytes that the member's handler writes for one kind of chunk.
std::optional<Bytes> mbr_TransferChunk(MovieRecord& movie, MemberRecord& member, FourCC code, bool blobForm);

// The part of a member that its handler stores with its record.
std::optional<Bytes> writeTypeData(StageContext* stage, MemberRecord& member, bool blobForm);
bool readTypeData(StageContext* stage, MemberRecord& member, BufStream& in, int32_t productVersion, bool blobForm);
// The member as its KQMB chunk; null on failure.
Ref<MemHandle> mbr_BuildMemberChunk(MovieRecord& movie, MemberRecord& member);

// With `sourceForm`, an unchanged bitmap travels as the file it was imported from.
MediaStatus mbr_GetMediaData(MovieRecord& movie, MemberRecord& member, MediaRequest& request, bool sourceForm);
MediaStatus mbr_SetMediaData(StageContext& stage, PlayerMemberRef ref, MediaRequest& request);

void mbr_SetMediaFormatName(MemberRecord& member, std::string_view name);
std::string_view mbr_GetMediaFormatName(const MemberRecord& member);
// Only for a member whose shared media data is resident.
bool mbr_SetMediaFormatById(MemberRecord& member, uint32_t formatId);
// 0 when the member has no format, or one that is not registered.
uint32_t mbr_GetMediaFormatId(const MemberRecord& member);

// Make the member a bitmap. `trimmed` receives where the picture lay within its white border.
bool mbr_ReplaceWithPicture(StageContext& stage, MemberRecord& member, const Ref<MemHandle>& picture, GfxRect* trimmed);
bool mbr_ReplaceImage(StageContext& stage, MemberRecord& member, Ref<Pixmap> image);

}  // namespace ruvi
