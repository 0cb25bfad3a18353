/*
 * Holds a container as a map of entries, where an index names a chunk and its bytes come from a
 * source file, from memory or from both. A read tests the index, compares the chunk's own header
 * with the map, joins the bytes read ahead to the rest and unpacks them if they are compressed.
 * Changes replace map entries in memory and write to no source. A removed chunk keeps its place in
 * the map, so the indices in the key table and in callers' hands do not shift.
 */
#include "container/chunk_file.h"

#include <algorithm>
#include <array>

#include "container/decompressors.h"
#include "container/layout.h"
#include "platform/base/byte_reader.h"

namespace ruvi {
namespace {

bool isInUse(const ChunkEntry& entry) { return entry.code != layout::kFree && entry.code != layout::kJunk; }

// In a map of 10 entries, 3 to 9 can pass; the entries below 3 describe the container and count as
// bad indices here.
ChunkError check(const ChunkFile& file, ChunkIndex chunk) {
  if (chunk < kFirstUserChunk || static_cast<size_t>(chunk) >= file.map.size()) return ChunkError::BadIndex;
  return isInUse(file.map[chunk]) ? ChunkError::None : ChunkError::FreeChunk;
}

const ChunkEntry* entryOf(const ChunkFile& file, ChunkIndex chunk) {
  return check(file, chunk) == ChunkError::None ? &file.map[chunk] : nullptr;
}

ChunkEntry* entryOf(ChunkFile& file, ChunkIndex chunk) {
  return check(file, chunk) == ChunkError::None ? &file.map[chunk] : nullptr;
}

uint64_t endOf(const ChunkEntry& entry) { return entry.offset + entry.storedLength; }

size_t bytesInMemory(const ChunkEntry& entry) { return entry.data ? entry.data->size() : 0; }

// Extends `stored` to the first `length` stored bytes. Nothing is allocated for bytes that the file does not have.
// A chunk that the map puts past the end of a whole file is damaged, as the map is.
ChunkError readStored(const ChunkEntry& entry, Bytes& stored, size_t length) {
  if (const ChunkError reached = entry.source->reach(entry.offset + length); reached != ChunkError::None)
    return reached == ChunkError::EndOfFile ? ChunkError::Damaged : reached;
  const size_t had = stored.size();
  stored.resize(length);
  // Only the missing part is read: with 300 of 1000 bytes held, 700 are read from offset + 300.
  const ChunkError error = entry.source->read(entry.offset + had, std::span(stored).subspan(had));
  // Cut back on failure, because the size tells how many bytes were really read and the next
  // attempt resumes there.
  if (error != ChunkError::None) stored.resize(had);
  return error;
}

// The map says where a chunk is, and the chunk's own header there says what it is. An entry that points into the
// bytes of another chunk, as when its offset is written over, is damaged: read, those bytes would be taken for a chunk
// of the entry's kind. The map's length holds over the header's, as the map is the file's own account.
ChunkError checkHeader(const ChunkEntry& entry) {
  if (!entry.source) return ChunkError::None;
  if (const ChunkError reached = entry.source->reach(entry.offset); reached != ChunkError::None)
    return reached == ChunkError::EndOfFile ? ChunkError::Damaged : reached;
  std::array<uint8_t, layout::kChunkHeaderSize> header{};
  // The offset points at the chunk's contents, so its header is the bytes just before.
  if (const ChunkError error = entry.source->read(entry.offset - header.size(), header); error != ChunkError::None)
    return error;
  ByteReader in(header, entry.byteSwapped ? ByteOrder::Little : ByteOrder::Big);
  return in.u32() == entry.code ? ChunkError::None : ChunkError::Damaged;
}

ChunkError readContents(const ChunkEntry& entry, Bytes& contents) {
  // Without a source these are the finished contents. With one they are the first part of the
  // stored bytes, which may be compressed, so unpacking waits until the rest has been appended.
  if (entry.data) contents = entry.data->bytes();
  if (!entry.source) return ChunkError::None;
  if (const ChunkError error = readStored(entry, contents, entry.storedLength); error != ChunkError::None) return error;
  return entry.format ? decompressChunk(*entry.format, entry.code, entry.length, contents) : ChunkError::None;
}

// The entry is taken by value, so an entry copied from this same file survives the growth of the
// vector.
ChunkIndex append(ChunkFile& file, ChunkEntry entry) {
  // A member's index is the owner id of its media, so it must never be that of a cast.
  if (isCastOwner(static_cast<int32_t>(file.map.size()))) file.map.push_back({.code = layout::kFree});
  file.map.push_back(std::move(entry));
  return static_cast<ChunkIndex>(file.map.size() - 1);
}

}  // namespace

ZunResult rif_ErrorToResult(ChunkError error) {
  switch (error) {
    case ChunkError::EndOfData: return kErrEndOfStream;
    case ChunkError::StillArriving: return kErrDataNotAvailable;
    default: return static_cast<ZunResult>(error);
  }
}

Ref<ChunkFile> rif_CreateChunkFile() {
  auto file = makeRef<ChunkFile>();
  // The order fixes the indices; mov_ContainerFileSize takes the length of entry 0.
  for (const FourCC code : {layout::kFile, layout::kMapPointer, layout::kMap, layout::kKeys}) {
    file->map.push_back({.code = code});
  }
  return file;
}

bool rif_IsStreaming(const ChunkFile& file) { return file.access && !file.access->isComplete(); }

uint64_t mov_ContainerFileSize(const ChunkFile* file) {
  if (!file || !file->access) return 0;
  // For a compressed file this is what has arrived so far, which grows while it streams in.
  // Otherwise the length is widened before the header is added, so that the sum cannot wrap at 32
  // bits.
  return file->compressed ? file->access->arrived() : uint64_t{file->map[0].length} + layout::kChunkHeaderSize;
}

uint64_t mov_ContainerFreeSize(const ChunkFile* file) {
  if (!file || file->compressed) return 0;
  uint64_t total = 0;
  for (const ChunkEntry& entry : std::span(file->map).subspan(kFirstUserChunk)) {
    // A removed chunk that had 100 stored bytes in a source adds 100; one that was only in memory
    // became free and adds nothing.
    if (entry.code == layout::kJunk) total += entry.length;
  }
  return total;
}

ChunkIndex rif_NextChunk(const ChunkFile& file, FourCC code, ChunkIndex after) {
  // An `after` of 0 starts at 3, and 7 starts at 8, so a caller can loop by passing back the last
  // answer. No user chunk has index 0, which leaves 0 to mean that there are no more.
  for (size_t i = std::max(after, kFirstUserChunk - 1) + size_t{1}; i < file.map.size(); ++i) {
    if (code == FourCC{} ? isInUse(file.map[i]) : file.map[i].code == code) return static_cast<ChunkIndex>(i);
  }
  return 0;
}

ChunkIndex rif_FindChunk(const ChunkFile& file, FourCC code) {
  const ChunkIndex found = rif_NextChunk(file, code, 0);
  return found ? found : kNoChunk;
}

ChunkIndex rif_FindChildChunk(const ChunkFile& file, FourCC code, int32_t owner) {
  const ChunkIndex chunk = rif_FindKeyEntry(file.keys, owner, code);
  // The map is asked as well, since rif_RemoveChunk leaves the key table alone and a key can
  // therefore outlive its chunk.
  return entryOf(file, chunk) ? chunk : kNoChunk;
}

ChunkError rif_GetChunkInfo(const ChunkFile& file, ChunkIndex chunk, FourCC& code, uint32_t& length) {
  const ChunkEntry* entry = entryOf(file, chunk);
  // Both outputs are set on failure too, to an empty code and a length of 0.
  code = entry ? entry->code : FourCC{};
  length = rif_ChunkLength(file, chunk);
  return check(file, chunk);
}

uint32_t rif_ChunkLength(const ChunkFile& file, ChunkIndex chunk) {
  const ChunkEntry* entry = entryOf(file, chunk);
  if (!entry) return 0;
  // With a source this is the unpacked length, also for a compressed chunk. rif_WriteChunk leaves
  // the `length` field at 0, so a chunk in memory is measured by its bytes.
  return entry->source ? entry->length : static_cast<uint32_t>(bytesInMemory(*entry));
}

// The chunk of a file that was cut short counts as arrived: waiting will not bring it, and reading it fails.
bool rif_ChunkArrived(const ChunkFile& file, ChunkIndex chunk) {
  const ChunkEntry* entry = entryOf(file, chunk);
  // With an offset of 1000 and 200 stored bytes, 1200 bytes of the source must have arrived.
  return entry && (!entry->source || entry->source->isComplete() || endOf(*entry) <= entry->source->arrived());
}

Ref<MemHandle> rif_ReadChunk(ChunkFile& file, ChunkIndex chunk) {
  Bytes contents;
  // The index test has to come first, as the later stages index the map with it. The first failure
  // skips the rest and stays in `error`.
  file.error = check(file, chunk);
  if (file.error == ChunkError::None) file.error = checkHeader(file.map[chunk]);
  if (file.error == ChunkError::None) file.error = readContents(file.map[chunk], contents);
  return file.error == ChunkError::None ? makeRef<MemHandle>(std::move(contents)) : nullptr;
}

uint32_t readChunkAhead(ChunkFile& file, ChunkIndex chunk, uint32_t budget) {
  ChunkEntry* entry = entryOf(file, chunk);
  if (!entry || !entry->source) return 0;
  if (!entry->data) entry->data = makeRef<MemHandle>();
  // With 1000 stored bytes, 300 held and a budget of 200, this asks for the first 500 and the
  // answer is 500. If those have not all arrived, nothing is added and the answer stays 700.
  const size_t wanted = std::min<size_t>(entry->storedLength, entry->data->size() + budget);
  const ChunkError error = readStored(*entry, entry->data->bytes(), wanted);
  // Any other failure is left for the real read to report.
  if (error != ChunkError::None && error != ChunkError::StillArriving) return 0;
  return static_cast<uint32_t>(entry->storedLength - entry->data->size());
}

bool rif_ChunkIsCached(const ChunkFile& file, ChunkIndex chunk) {
  const ChunkEntry* entry = entryOf(file, chunk);
  // Counted in stored bytes, so a compressed chunk is cached once its packed bytes are all held.
  return entry && (!entry->source || bytesInMemory(*entry) == entry->storedLength);
}

bool rif_ChunkIsCompressed(const ChunkFile& file, ChunkIndex chunk) {
  const ChunkEntry* entry = entryOf(file, chunk);
  return entry && entry->format;
}

void rif_DropCachedChunk(ChunkFile& file, ChunkIndex chunk) {
  // Without a source the data is the chunk's only copy, so it is kept.
  if (ChunkEntry* entry = entryOf(file, chunk); entry && entry->source) entry->data = nullptr;
}

ChunkIndex rif_AddChunk(ChunkFile& file, FourCC code) { return append(file, {.code = code}); }

ChunkIndex borrowChunk(ChunkFile& file, const ChunkFile& from, ChunkIndex chunk) {
  const ChunkEntry* entry = entryOf(from, chunk);
  // Copies the map entry and not the bytes; both files then refer to the same source.
  return entry ? append(file, *entry) : kNoChunk;
}

ChunkError rif_WriteChunk(ChunkFile& file, ChunkIndex chunk, Ref<MemHandle> data) {
  // The whole entry is replaced and only its code kept, so the source, offset and format of the
  // old bytes cannot be applied to the new ones.
  if (ChunkEntry* entry = entryOf(file, chunk)) *entry = {.code = entry->code, .data = std::move(data)};
  return check(file, chunk);
}

void keyChunk(ChunkFile& file, ChunkIndex chunk, int32_t owner) {
  const ChunkEntry* entry = entryOf(file, chunk);
  if (!entry) return;
  size_t position = 0;
  if (rif_FindKeyEntry(file.keys, owner, entry->code, &position) == kNoChunk) {
    // The failed search has set `position` to the place where the new key belongs.
    rif_InsertKeyEntry(file.keys, position, chunk, owner, entry->code);
  } else if (const ChunkIndex old = std::exchange(file.keys[position].chunk, chunk); old != chunk) {
    rif_RemoveChunk(file, old);
  }
}

ChunkIndex addChildChunk(ChunkFile& file, FourCC code, int32_t owner, Bytes data) {
  const ChunkIndex chunk = append(file, {.code = code, .data = makeRef<MemHandle>(std::move(data))});
  keyChunk(file, chunk, owner);
  return chunk;
}

ChunkError rif_RemoveChunk(ChunkFile& file, ChunkIndex chunk) {
  ChunkEntry* entry = entryOf(file, chunk);
  // A chunk with a source turns to junk that remembers its stored length for
  // mov_ContainerFreeSize; one in memory simply becomes free.
  if (!entry) return check(file, chunk);
  *entry = entry->source ? ChunkEntry{.code = layout::kJunk, .length = entry->storedLength}
                         : ChunkEntry{.code = layout::kFree};
  return ChunkError::None;
}

ChunkError rif_RemoveChildChunk(ChunkFile& file, FourCC code, int32_t owner) {
  size_t position = 0;
  const ChunkIndex chunk = rif_FindKeyEntry(file.keys, owner, code, &position);
  // The key goes as well, or it would still name the removed chunk.
  if (chunk != kNoChunk) rif_RemoveKeyEntry(file.keys, position);
  return rif_RemoveChunk(file, chunk);
}

ChunkIndex findConfigChunk(const ChunkFile& file) {
  const ChunkIndex chunk = rif_FindChildChunk(file, layout::kConfig, kFileOwner);
  return chunk != kNoChunk ? chunk : rif_FindChildChunk(file, layout::kOldConfig, kFileOwner);
}

}  // namespace ruvi
