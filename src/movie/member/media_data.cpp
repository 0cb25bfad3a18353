/*
 * Answers the media messages that a type's handler passes on, and moves a member's chunks between
 * memory and its cast file. Shared media data is taken from member.mediaHandle when that is set
 * and from the file's ediM chunk otherwise, so a resident handle hides the stored chunk. Bytes
 * that depend on the type are fetched by sending its handler a message with a capturing stream,
 * and the handler may pass that message back to mbr_HandleCommonMessage.
 */
#include "movie/member/media_data.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "movie/member/linked_media.h"
#include "movie/member/member_info.h"
#include "movie/member/member_store.h"
#include "movie/member/residency.h"
#include "movie/records/player_record.h"
#include "movie/upcalls.h"
#include "platform/base/error_word.h"
#include "platform/engine/host_callbacks.h"
#include "registry/media/formats.h"

namespace ruvi {
namespace {

using enum MediaMessageCode;

constexpr FourCC kOleDataChunk = fourCC("OLED");

// Answers kNoChunk for a member without a file or with a zero chunkId. Any other answer therefore
// proves that the file is there, which mbr_ReadChildChunk and removeMemberChunk rely on when they
// dereference it.
ChunkIndex findMemberChunk(const MemberRecord& member, FourCC code) {
  const Ref<ChunkFile>& file = mbr_GetCastFile(member).file;
  return file && member.chunkId ? rif_FindChildChunk(*file, code, member.chunkId) : kNoChunk;
}

void appendOnce(std::vector<FourCC>& codes, FourCC code) {
  if (std::ranges::find(codes, code) == codes.end()) codes.push_back(code);
}

// Linked and kMemberLoaded are set as opposites, because a linked member's media has yet to be
// loaded. Without a path, the name and the linked path stay as they were.
void createCommon(MemberRecord& member, const MemberSource& source) {
  member.info.setFlag(MemberInfoFlag::Linked, source.link);
  member.set(kMemberLoaded, !source.link);
  if (!source.path) return;
  mbr_SetLinkedPath(member, *source.path);
  mbr_SetName(member, path_GetLeafName(*source.path));
}

// Other chunk kinds succeed with nothing written. For ediM, absent data gives length 0 and true,
// while a failed copy gives length 0 and false, so the length alone does not show a failure.
bool writeSharedMedia(MediaMessage& message) {
  if (message.chunkKind != kSharedMediaChunk) return true;
  const std::optional<uint32_t> size = mbr_CopyMediaData(*message.member, message.stream);
  message.length = size.value_or(0);
  return size.has_value();
}

// The member's own record and data added to the size that its type's handler answered; a size that a damaged file
// claims, near the largest a size can be, stays the largest.
int32_t withCommonSize(int32_t answered, const MemberRecord& member) {
  // Summing in 64 bits keeps a huge answer from wrapping negative before the cap. An answer of
  // 1000 with a 500-byte handle and info items of 10 and 20 bytes gives 1000 + 232 + 500 + 30 =
  // 1762.
  int64_t size = int64_t{answered} + kMemberRecordSize + (member.mediaHandle ? member.mediaHandle->size() : 0);
  for (const Bytes& item : member.info.items) size += static_cast<int64_t>(item.size());
  return static_cast<int32_t>(std::min<int64_t>(size, std::numeric_limits<int32_t>::max()));
}

bool getCommonProperty(MediaMessage& message) {
  switch (message.property) {
    case MemberPropertyCode::Rect:
    case MemberPropertyCode::RegPoint:
    case MemberPropertyCode::Hilite:
    case MemberPropertyCode::ClassId: *message.value = {}; return true;
    default: break;
  }
  const auto& get = hostCallbacksOf(*message.member->player).getMemberProperty;
  return get &&
         get(message.stage, message.member->ref.packed(), static_cast<int32_t>(message.property), *message.value);
}

bool setCommonProperty(MediaMessage& message) {
  if (message.property == MemberPropertyCode::Picture) {
    return message.stage && mbr_ReplaceWithPicture(*message.stage, *message.member, message.value->handle, nullptr);
  }
  const auto& set = hostCallbacksOf(*message.member->player).setMemberProperty;
  return set &&
         set(message.stage, message.member->ref.packed(), static_cast<int32_t>(message.property), *message.value);
}

}  // namespace

bool mbr_HandleCommonMessage(MediaMessage& message) {
  MemberRecord& member = *message.member;
  switch (message.code) {
    case mmCreate: createCommon(member, message.source ? *message.source : MemberSource{}); return true;
    case mmWriteChunk: return writeSharedMedia(message);
    case mmMemorySize:
    // The handler's own share must already be in the answer when it passes the message on, since
    // this adds to it.
    case mmStoredSize: message.answer = withCommonSize(message.answer, member); return true;
    case mmLinkedFileKind: message.answer = 0; return true;
    case mmCountChunkKinds:
      if (mbr_IsLinked(member)) message.answer = 0;
      return true;
    case mmListChunkKinds:
      if (mbr_IsLinked(member)) message.chunkKinds->clear();
      return true;
    case mmGetProperty: return getCommonProperty(message);
    case mmSetProperty: return setCommonProperty(message);
    case mmDependentsReady: message.answer = 1; return true;
    // These need no default work but must answer true, because false means that no one handled the
    // message.
    case mmImport:
    case mmDispose:
    case mmInstalled:
    case mmReadTypeData:
    case mmWriteTypeData:
    case mmRebind:
    case mmAfterCreate:
    case mmCastAttached:
    case mmSaveDependents: return true;
    default: return false;
  }
}

std::span<const KeyEntry> storedChunksOf(const MemberRecord& member) {
  const Ref<ChunkFile>& file = mbr_GetCastFile(member).file;
  return file && member.chunkId ? keysOfOwner(file->keys, member.chunkId) : std::span<const KeyEntry>{};
}

std::vector<FourCC> mbr_ListChunkTypes(MemberRecord& member, bool skipSharedMedia) {
  std::vector<FourCC> own;
  MediaMessage message{.member = &member, .code = mmListChunkKinds, .chunkKinds = &own};
  mbr_SendMediaMessage(message);

  std::vector<FourCC> codes;
  if (!skipSharedMedia && (member.mediaHandle || findMemberChunk(member, kSharedMediaChunk) != kNoChunk)) {
    codes.push_back(kSharedMediaChunk);
  }
  for (const FourCC code : own) appendOnce(codes, code);
  return codes;
}

// If the handler lists A and B, shared data exists and the file holds B and C, the result is ediM,
// A, B, C.
std::vector<FourCC> mbr_ListAllChunkTypes(MemberRecord& member, bool mediaOnly) {
  if (mbr_IsLinked(member)) return {};
  std::vector<FourCC> codes = mbr_ListChunkTypes(member, false);
  if (mediaOnly) return codes;
  for (const KeyEntry& key : storedChunksOf(member)) appendOnce(codes, key.code);
  return codes;
}

// An absent chunk and a read one share the status ReadOrAbsent, so test the handle to tell them
// apart. Only a failed read is reported to the player; a chunk that has not arrived is just
// answered as such.
MemberChunk mbr_ReadChildChunk(const MemberRecord& member, FourCC code) {
  const ChunkIndex chunk = findMemberChunk(member, code);
  if (chunk == kNoChunk) return {};
  ChunkFile& file = *mbr_GetCastFile(member).file;
  if (!rif_ChunkArrived(file, chunk)) return {.status = ChunkReadStatus::NotArrived};
  const Ref<MemHandle> data = rif_ReadChunk(file, chunk);
  if (data) return {.length = static_cast<uint32_t>(data->size()), .handle = data, .stream = readerOver(data)};
  rif_ReportChunkError(*member.player, chunkFileStatusOf(rif_GetError(file)), code, member.chunkId);
  return {.status = ChunkReadStatus::Failed};
}

uint32_t memberChunkLength(const MemberRecord& member, FourCC code) {
  return member.chunkId ? rif_GetChildChunkLength(mbr_GetCastFile(member), code, member.chunkId) : 0;
}

// An Ole member without an ediM chunk is read from its OLED chunk instead. A read that fails or
// has not arrived leaves the handle null, so the next call tries again.
ChunkReadStatus mbr_LoadMediaHandle(MemberRecord& member) {
  if (member.mediaHandle) return ChunkReadStatus::ReadOrAbsent;
  const bool oleData = member.type == MemberType::Ole && findMemberChunk(member, kSharedMediaChunk) == kNoChunk;
  const MemberChunk chunk = mbr_ReadChildChunk(member, oleData ? kOleDataChunk : kSharedMediaChunk);
  member.mediaHandle = chunk.handle;
  return chunk.status;
}

bool mbr_SetMediaHandle(StageContext* stage, MemberRecord& member, Ref<MemHandle> handle) {
  if (!mbr_Preload(stage, member, false)) return false;
  member.mediaHandle = std::move(handle);
  // With a null handle the stored chunk must go too: mbr_LoadMediaHandle and mbr_OpenMediaStream
  // turn to the file when no handle is set, and would bring the old data back.
  if (!member.mediaHandle) {
    mbr_SetMediaFormatName(member, {});
    removeMemberChunk(member, kSharedMediaChunk);
  }
  mbr_NoteMediaChange(stage, member);
  return true;
}

// False both when there is no such chunk and when the file reports an error in removing it.
bool removeMemberChunk(const MemberRecord& member, FourCC code) {
  return findMemberChunk(member, code) != kNoChunk &&
         rif_RemoveChildChunk(*mbr_GetCastFile(member).file, code, member.chunkId) == ChunkError::None;
}

MemberChunk mbr_OpenMediaStream(const MemberRecord& member) {
  const Ref<MemHandle>& data = member.mediaHandle;
  if (!data) return mbr_ReadChildChunk(member, kSharedMediaChunk);
  return {.length = static_cast<uint32_t>(data->size()), .handle = data, .stream = readerOver(data)};
}

std::optional<uint32_t> mbr_CopyMediaData(const MemberRecord& member, BufStream* out) {
  if (!out) return mbr_HasMediaData(member);
  const MemberChunk data = mbr_OpenMediaStream(member);
  // Absent data counts as copied, with length 0. A chunk that failed or has not arrived gives
  // nothing, a difference that the measuring path above does not see because it opens no data.
  const bool copied =
      data.status == ChunkReadStatus::ReadOrAbsent && (!data.handle || out->write(data.handle->bytes()));
  return copied ? std::optional(data.length) : std::nullopt;
}

// Answers a byte count rather than a yes or no, so data of zero bytes looks the same as none.
uint32_t mbr_HasMediaData(const MemberRecord& member) {
  return member.mediaHandle ? static_cast<uint32_t>(member.mediaHandle->size())
                            : memberChunkLength(member, kSharedMediaChunk);
}

std::optional<Bytes> mbr_TransferChunk(MovieRecord& movie, MemberRecord& member, FourCC code, bool blobForm) {
  // Old errors are cleared first, since the check after the handler would otherwise blame this
  // chunk for them. A handler that answers true but leaves a player error still fails.
  err_ClearPlayerError(*member.player);
  return captureStream([&](BufStream& out) {
    MediaMessage message{.member = &member,
                         .stage = movie.stage,
                         .code = mmWriteChunk,
                         .movie = &movie,
                         .stream = &out,
                         .chunkKind = code,
                         .blobForm = blobForm};
    return mbr_SendMediaMessage(message) && err_GetPlayerErrorCode(*member.player) == PlayerError::None;
  });
}

std::optional<Bytes> writeTypeData(StageContext* stage, MemberRecord& member, bool blobForm) {
  return captureStream([&](BufStream& out) {
    MediaMessage message{
        .member = &member, .stage = stage, .code = mmWriteTypeData, .stream = &out, .blobForm = blobForm};
    return mbr_SendMediaMessage(message);
  });
}

bool readTypeData(StageContext* stage, MemberRecord& member, BufStream& in, int32_t productVersion, bool blobForm) {
  MediaMessage message{.member = &member,
                       .stage = stage,
                       .code = mmReadTypeData,
                       .stream = &in,
                       .blobForm = blobForm,
                       .productVersion = productVersion};
  err_Take();
  const bool read = mbr_SendMediaMessage(message);
  err_Take();
  return read;
}

void mbr_SetMediaFormatName(MemberRecord& member, std::string_view name) {
  member.info.setText(MemberInfoItem::MediaFormatName, name);
  member.changes |= kChangedProperties;
}

bool mbr_SetMediaFormatById(MemberRecord& member, uint32_t formatId) {
  const std::string name = member.mediaHandle ? formatNameOf(formatId) : std::string();
  if (!name.empty()) mbr_SetMediaFormatName(member, name);
  return !name.empty();
}

uint32_t mbr_GetMediaFormatId(const MemberRecord& member) { return formatCodeOf(mbr_GetMediaFormatName(member)); }

// The answer is a view, so copy it before the name is set again. A first byte of 4 before "abcd"
// makes 5 bytes, and 4 == 5 - 1 drops it; plain "abcd" begins with 97, which is not 3, and stays
// whole.
std::string_view mbr_GetMediaFormatName(const MemberRecord& member) {
  std::string_view name = member.info.text(MemberInfoItem::MediaFormatName);
  // Cutting at the first zero byte comes before the length test, so that trailing padding does not
  // spoil the comparison.
  name = name.substr(0, name.find('\0'));
  // Some files keep the name behind a length byte.
  if (!name.empty() && static_cast<uint8_t>(name[0]) == name.size() - 1) name.remove_prefix(1);
  return name;
}

}  // namespace ruvi
