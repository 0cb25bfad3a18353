/*
 * Packs a member into one block of bytes and rebuilds a member from such a block, and answers
 * requests that read or replace a member's media by label and format. Reading goes from
 * mbr_GetMediaData through blobOf to writeMediaBlob. Replacing goes from mbr_SetMediaData through
 * mbr_SetMediaBlob to mbr_ReadMediaBlob, which parses the block, and giveChunk, which hands each
 * chunk to the member's message handler. writeMediaBlob and mbr_ReadMediaBlob share one
 * little-endian layout and must change together. A new block is read into a separate record first,
 * so a bad one leaves the member's media as it was.
 */
#include "movie/member/media_blob.h"

#include "movie/cast/cast_lib.h"
#include "movie/media/bitmap_data.h"
#include "movie/member/linked_media.h"
#include "movie/member/media_data.h"
#include "movie/member/member_info.h"
#include "movie/member/member_store.h"
#include "movie/member/residency.h"
#include "movie/records/player_record.h"
#include "movie/upcalls.h"
#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"
#include "stage/stage_context.h"

namespace ruvi {
namespace {

using enum MediaMessageCode;

// Written as zeros and skipped on reading. The type, the length of the format name and the name
// follow, so with a name of 4 bytes the type data begins at 40 + 4 + 4 + 4 = 52.
constexpr size_t kBlobHeaderSize = 40;
constexpr size_t kBlobChunkHeaderSize = 8;
constexpr size_t kLongestFormatName = 1023;

bool isRequestFor(const MediaRequest& request, MediaLabel label, MediaFormat format) {
  return request.label == label && request.format == format;
}

// A handler that leaves the status alone has not served the request, so the status starts as
// LabelNotServed. The result of the send itself is not used.
MediaStatus sendRequest(StageContext* stage, MemberRecord& member, MediaMessageCode code, MediaRequest& request) {
  MediaMessage message{.member = &member, .stage = stage, .code = code, .request = &request};
  message.status = MediaStatus::LabelNotServed;
  mbr_SendMediaMessage(message);
  return message.status;
}

// The file that an unchanged bitmap was made from, when it is to be had.
Ref<MemHandle> sourceOfBitmap(MovieRecord& movie, MemberRecord& member) {
  // Null sends blobOf on to write the chunks instead. Changed media takes that way too, as the
  // source no longer matches the pixels.
  if (member.type != MemberType::Bitmap || (member.changes & kChangedMedia)) return nullptr;
  if (!mbr_IsLinked(member)) return mbr_OpenMediaStream(member).handle;
  PathRef path;
  mbr_ResolveLinkedFile(movie, member, path, LinkSearch::WithPrompt);
  const bool compressed = file_IsOfKind(FileKind::Gif, path) || file_IsOfKind(FileKind::Jpeg, path);
  const auto file = compressed ? openLinkedFile(movie, member) : nullptr;
  std::optional<Bytes> bytes = file ? file->readRest() : std::nullopt;
  return bytes ? makeRef<MemHandle>(std::move(*bytes)) : nullptr;
}

// A linked bitmap keeps no chunks, so its blob carries its pixels, and the colours that they index when its file
// brought colours of its own.
bool mbr_WriteChunks(MovieRecord& movie, MemberRecord& member, MediaBlob& blob) {
  const bool linked = mbr_IsLinked(member);
  const std::vector<FourCC> codes =
      linked ? std::vector{kBitmapBitsChunk, kBitmapColorsChunk} : mbr_ListChunkTypes(member, true);
  for (const FourCC code : codes) {
    std::optional<Bytes> data = mbr_TransferChunk(movie, member, code, true);
    // One chunk that cannot be had fails the whole blob, so no blob goes out with a part left out.
    if (!data) return false;
    if (linked && code == kBitmapColorsChunk && data->empty()) continue;
    blob.chunks.push_back({code, std::move(*data)});
  }
  return true;
}

// A script carries its text alone. A bitmap asked for in source form carries its file as a single
// kSharedMediaChunk, and falls back to its ordinary chunks when no source is to be had.
Ref<MemHandle> blobOf(MovieRecord& movie, MemberRecord& member, bool sourceForm) {
  MediaBlob blob;
  if (member.type == MemberType::Script) {
    blob.scriptText = mbr_GetScriptText(member);
  } else if (const Ref<MemHandle> source = sourceForm ? sourceOfBitmap(movie, member) : nullptr) {
    blob.chunks.push_back({kSharedMediaChunk, source->bytes()});
  } else if (!mbr_WriteChunks(movie, member, blob)) {
    return nullptr;
  }
  return writeMediaBlob(movie.stage, member, blob);
}

// Empties the chunk, since its data moves into the stream; the length is therefore taken first. An
// empty chunk counts as given.
bool giveChunk(StageContext& stage, MemberRecord& member, BlobChunk& chunk) {
  if (chunk.data.empty()) return true;
  const auto length = static_cast<uint32_t>(chunk.data.size());
  const auto in = readerOver(makeRef<MemHandle>(std::move(chunk.data)));
  MediaMessage message{.member = &member,
                       .stage = &stage,
                       .code = mmReadChunk,
                       .stream = in.get(),
                       .chunkKind = chunk.code,
                       .length = length,
                       .blobForm = true};
  // Cleared first, so that an error found after the send comes from this chunk and not from
  // earlier work.
  err_ClearPlayerError(*member.player);
  return mbr_SendMediaMessage(message) && err_GetPlayerErrorCode(*member.player) == PlayerError::None;
}

// Stops at the first chunk that is refused and leaves the member half filled, so it is meant for a
// record that can be thrown away.
bool fillFromBlob(StageContext& stage, MemberRecord& member, const Ref<MemHandle>& handle) {
  std::optional<MediaBlob> blob = mbr_ReadMediaBlob(stage, member, handle);
  if (!blob) return false;
  if (member.type == MemberType::Script) mbr_SetScriptText(member, blob->scriptText);
  return std::ranges::all_of(blob->chunks, [&](BlobChunk& chunk) { return giveChunk(stage, member, chunk); });
}

void noteNewMedia(StageContext& stage, MemberRecord& member) {
  member.set(kMemberLoaded);
  mbr_LinkPurgeList(member);
  mbr_NoteMediaChange(&stage, member);
}

}  // namespace

Ref<MemHandle> writeMediaBlob(StageContext* stage, MemberRecord& member, const MediaBlob& contents) {
  const std::optional<Bytes> typeData = writeTypeData(stage, member, true);
  if (!typeData) return nullptr;
  ByteWriter out(ByteOrder::Little);
  const std::string_view format = mbr_GetMediaFormatName(member);
  out.zeros(kBlobHeaderSize);
  out.u32(static_cast<uint32_t>(member.type));
  out.u32(format.size());
  out.bytes(asBytes(format));
  out.bytes(*typeData);
  if (member.type == MemberType::Script) {
    // The text has no length before it, because the reader takes all that remains. A script's
    // contents must therefore hold no chunks, which would be read back as text.
    out.bytes(asBytes(contents.scriptText));
  } else {
    // Two chunks of 10 and 0 bytes take 4 + (8 + 10) + (8 + 0) = 30 bytes from here on.
    out.u32(contents.chunks.size());
  }
  for (const BlobChunk& chunk : contents.chunks) {
    out.u32(chunk.code);
    out.u32(chunk.data.size());
    out.bytes(chunk.data);
  }
  return makeRef<MemHandle>(out.take());
}

std::optional<MediaBlob> mbr_ReadMediaBlob(StageContext& stage, MemberRecord& member, const Ref<MemHandle>& handle) {
  ByteReader in(handle->bytes(), ByteOrder::Little);
  in.skip(kBlobHeaderSize);
  const auto type = static_cast<MemberType>(in.u32());
  const ByteSpan format = in.bytes(in.u32());
  if (!in.ok() || format.size() > kLongestFormatName || type < MemberType::Bitmap || type > MemberType::Plix) {
    return std::nullopt;
  }
  // Set before the type data is read, as readTypeData learns the type and format from the member
  // alone. They stay set even if the rest of the blob is refused.
  member.type = type;
  mbr_SetMediaFormatName(member, asText(format));

  // Only the handler knows where its part ends.
  const auto typeData = readerOver(handle);
  typeData->seek(in.position());
  if (!readTypeData(&stage, member, *typeData, stage.movie->productVersion, true)) return std::nullopt;
  // With type data from 52 that takes 20 bytes, reading goes on at 72.
  in.seek(typeData->position());

  MediaBlob blob;
  if (type == MemberType::Script) {
    blob.scriptText = asText(in.bytes(in.remaining()));
    return blob;
  }
  const auto count = in.countOf(kBlobChunkHeaderSize);
  if (!count) return std::nullopt;
  for (size_t i = 0; i < *count; ++i) {
    const FourCC code = in.u32();
    const ByteSpan data = in.bytes(in.u32());
    blob.chunks.push_back({code, Bytes(data.begin(), data.end())});
  }
  // The loop does not test its reads, so a blob that ends inside a chunk is refused here.
  return in.ok() ? std::optional(std::move(blob)) : std::nullopt;
}

MediaStatus mbr_SetMediaBlob(StageContext& stage, PlayerMemberRef ref, const Ref<MemHandle>& blob) {
  PlayerRecord& player = playerOf(*stage.movie);
  MemberRecord* member = ensureMemberSlot(player, ref);
  if (!member) return MediaStatus::Failed;
  MemberRecord fresh{.player = &player, .ref = ref, .info = member->info};
  // The media now comes from the blob and no longer from a linked file, though the rest of the
  // info is kept from the old member.
  mbr_ClearInfoFlag(fresh, MemberInfoFlag::Linked);
  if (!fillFromBlob(stage, fresh, blob)) {
    mbr_ReleaseTypeData(&stage, fresh, false);
    return MediaStatus::Failed;
  }

  spr_RedrawMemberSprites(stage, ref, kRedrawMemberGone);
  if (fresh.type == MemberType::Script) scr_MemberScriptTextChanging(stage.movie->scriptEnv, ref);
  // The old type data goes while the record still has its old type, before the new type and data
  // move in.
  mbr_ReleaseTypeData(&stage, *member, false);
  member->type = fresh.type;
  member->typeData = std::move(fresh.typeData);
  member->info = std::move(fresh.info);
  member->mediaHandle = std::move(fresh.mediaHandle);
  member->chunkId = 0;  // what the file has for it is the old media
  cast_ResetLookupCache(*mbr_GetCastLib(*member));
  if (member->type == MemberType::Script) scr_MemberAdded(stage.movie->scriptEnv, ref);
  noteNewMedia(stage, *member);
  return MediaStatus::Done;
}

MediaStatus mbr_GetMediaData(MovieRecord& movie, MemberRecord& member, MediaRequest& request, bool sourceForm) {
  request.data = nullptr;
  const MediaLock lock(movie.stage, member);
  if (!lock) return MediaStatus::Failed;
  // Done with no data: a caller has to look at request.data as well as the status. A script
  // without styles answers the same way.
  if (mbr_IsLinked(member) && member.type != MemberType::Bitmap && member.type != MemberType::Script) {
    return MediaStatus::Done;
  }
  if (isRequestFor(request, MediaLabel::ScriptStyles, MediaFormat::ZunTEStyles)) {
    const ByteSpan styles = mbr_GetScriptStyles(member);
    if (!styles.empty()) request.data = makeRef<MemHandle>(Bytes(styles.begin(), styles.end()));
    return MediaStatus::Done;
  }
  if (isRequestFor(request, MediaLabel::EditableMedia, MediaFormat::ZunHandle)) {
    if (mbr_LoadMediaHandle(member) != ChunkReadStatus::ReadOrAbsent) return MediaStatus::NoData;
    // The request shares the member's own handle here, where a composite request gets a newly
    // written one.
    request.data = member.mediaHandle;
    return MediaStatus::Done;
  }
  if (!isRequestFor(request, MediaLabel::Composite, MediaFormat::ZunHandle)) {
    return sendRequest(movie.stage, member, mmGetMedia, request);
  }
  request.data = blobOf(movie, member, sourceForm);
  return request.data ? MediaStatus::Done : MediaStatus::Failed;
}

MediaStatus mbr_SetMediaData(StageContext& stage, PlayerMemberRef ref, MediaRequest& request) {
  if (!request.data && !request.platformData.has_value()) return MediaStatus::NoData;
  // Comes before the member is looked up, since a blob may fill a slot that is still empty, while
  // the other requests need a member that exists.
  if (request.data && isRequestFor(request, MediaLabel::Composite, MediaFormat::ZunHandle)) {
    return mbr_SetMediaBlob(stage, ref, request.data);
  }
  MemberRecord* member = mbr_FindMember(playerOf(*stage.movie), ref);
  if (!member) return MediaStatus::Failed;
  // The member is about to count as loaded, so whatever the request does not replace has to be there.
  const MediaLock lock(&stage, *member);
  if (request.data && isRequestFor(request, MediaLabel::ScriptStyles, MediaFormat::ZunTEStyles)) {
    mbr_SetScriptStyles(*member, request.data->bytes());
    mbr_NoteChange(&stage, *member, kChangedScript);
    // The styles are kept even when the rest of the media could not be loaded, but then the member
    // must not be marked as loaded.
    if (lock) noteNewMedia(stage, *member);
    return MediaStatus::Done;
  }
  const MediaStatus status = sendRequest(&stage, *member, mmSetMedia, request);
  if (status == MediaStatus::Done) noteNewMedia(stage, *member);
  return status;
}

}  // namespace ruvi
