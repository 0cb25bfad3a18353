/*
 * Opens a chunk file in steps that build on one another: the preamble settles the byte order, the
 * form and where the map lies, the map gives an entry for each chunk, and the key chunk, found
 * through that map, ties chunks to their owners. The steps fill one ChunkFile, which the caller
 * receives only when they have succeeded and the config chunk, if there is one, has arrived. The
 * last two functions sort member media from the rest and tell whether that rest is there while a
 * file is still streaming.
 */
#include <algorithm>

#include "container/chunk_file.h"
#include "container/decompressors.h"
#include "container/layout.h"
#include "platform/base/byte_reader.h"

namespace ruvi {
namespace {

using enum ChunkError;

ByteOrder orderOf(const ChunkFile& file) { return file.byteSwapped ? ByteOrder::Little : ByteOrder::Big; }

ChunkError readBytes(FileAccess& access, uint64_t offset, uint32_t length, Bytes& out) {
  // Asked before the resize, so that a wild length in a damaged file is refused rather than
  // allocated. An end past a complete file means damage, while StillArriving goes through
  // unchanged.
  if (const ChunkError reached = access.reach(offset + length); reached != None)
    return reached == EndOfFile ? Damaged : reached;
  out.resize(length);
  return access.read(offset, out);
}

ChunkError readPreamble(ChunkFile& file, uint32_t& mapOffset) {
  Bytes bytes;
  if (const ChunkError error = readBytes(*file.access, 0, layout::kPreambleSize, bytes); error != None) {
    // A file too short to hold even a preamble is some other kind of file, not a damaged one.
    return error == Damaged ? NotAContainer : error;
  }
  // The first word is read once just to learn the byte order; the second reader then starts again
  // at the same word with the right order.
  file.byteSwapped = ByteReader(bytes).u32() == layout::kSwappedFile;
  ByteReader in(bytes, orderOf(file));
  if (in.u32() != layout::kFile) return NotAContainer;
  // The length word does not count the header that it stands in, so the header is added.
  const uint64_t fileLength = uint64_t{in.u32()} + layout::kChunkHeaderSize;
  const FourCC form = in.u32();
  if (form != layout::kPlainForm && form != layout::kCompressedForm) return NotAContainer;
  file.compressed = form == layout::kCompressedForm;
  if (in.u32() != layout::kMapPointer || in.u32() != layout::kMapPointerSize) return Damaged;
  mapOffset = in.u32();
  file.version = in.u32();
  if (file.version > kCurrentFileVersion) return NewerVersion;
  // Only a source that has stopped growing can be called too short; one still arriving passes here
  // with whatever it has.
  return file.access->isComplete() && file.access->arrived() < fileLength ? Damaged : None;
}

// The ids are big-endian in a file of either byte order, as every id is.
ChunkError readFormats(ByteReader& in, std::vector<ZunID>& formats) {
  const auto count = in.countOf(layout::kFormatIdSize);
  if (!count) return BadMap;
  const ByteOrder order = in.order();
  // The ids alone need this order; the reader is put back afterwards because the map entries that
  // follow are in the file's own order.
  in.setOrder(ByteOrder::Big);
  for (size_t i = 0; i < *count; ++i) formats.push_back(readZunId(in));
  in.setOrder(order);
  // One format without a decompressor refuses the whole file, even if no entry uses it.
  return std::ranges::all_of(formats, &hasDecompressor) ? None : NoDecompressor;
}

ChunkError parseMap(ChunkFile& file, ByteReader in) {
  const uint32_t count = in.u32();
  std::vector<ZunID> formats;
  if (const ChunkError error = file.compressed ? readFormats(in, formats) : None; error != None) return error;
  const uint32_t entrySize = file.compressed ? layout::kCompressedEntrySize : layout::kPlainEntrySize;
  // Dividing what remains, instead of multiplying the count, cannot overflow, and it bounds the
  // resize below by the bytes really present. The fixed entries below kFirstUserChunk must exist.
  if (count < kFirstUserChunk || count > in.remaining() / entrySize) return BadMap;

  file.map.resize(count);
  for (ChunkEntry& entry : file.map) {
    entry.code = in.u32();
    entry.storedLength = entry.length = in.u32();
    // The map points at a chunk's header, the entry at its contents: with a header of two 32-bit
    // words, 100 in the map becomes 108 here.
    entry.offset = uint64_t{in.u32()} + layout::kChunkHeaderSize;
    entry.source = file.access;
    entry.byteSwapped = file.byteSwapped;
    // The first entry is exempt, since its length is that of the file itself and may go beyond
    // what a chunk may have.
    if (entry.length > INT32_MAX && &entry != file.map.data()) return BadMap;
    if (!file.compressed) continue;
    entry.storedLength = in.u32();
    const uint32_t format = in.u32();
    if (format >= formats.size()) return BadMap;
    entry.format = formats[format];
  }
  return None;
}

ChunkError readMap(ChunkFile& file, uint64_t offset) {
  Bytes bytes;
  // The header is read by itself first, because its length word says how much to read for the map.
  if (const ChunkError error = readBytes(*file.access, offset, layout::kChunkHeaderSize, bytes); error != None)
    return error;
  ByteReader header(bytes, orderOf(file));
  if (header.u32() != layout::kMap) return BadMap;
  const ChunkError error = readBytes(*file.access, offset + layout::kChunkHeaderSize, header.u32(), bytes);
  return error != None ? error : parseMap(file, ByteReader(bytes, orderOf(file)));
}

ChunkError readKeys(ChunkFile& file) {
  const ChunkIndex chunk = rif_FindChunk(file, layout::kKeys);
  if (chunk == kNoChunk) return Damaged;
  const Ref<MemHandle> data = rif_ReadChunk(file, chunk);
  if (!data) return file.error == EndOfFile ? Damaged : file.error;
  ByteReader in(data->bytes(), orderOf(file));
  const auto count = in.countOf(layout::kKeyEntrySize);
  if (!count) return Damaged;
  file.keys.reserve(*count);
  for (size_t i = 0; i < *count; ++i) {
    // Braces evaluate the three reads from left to right, which the order of the words in the file
    // needs.
    const KeyEntry key{in.i32(), in.u32(), in.i32()};
    // The keys of chunks that are gone mean nothing, but a chunk that is there under another code, or past the end of
    // the map, has had its entry or its key written over: left out, the movie would play on without its score, its
    // members or its scripts.
    if (key.chunk >= std::ssize(file.map)) return Damaged;
    // A negative index, a fixed entry or the key chunk itself is treated like a free entry, which
    // also keeps the map from being indexed with a negative number.
    const bool exists = key.chunk >= kFirstUserChunk && key.chunk != chunk;
    const FourCC found = exists ? file.map[key.chunk].code : layout::kFree;
    if (found == key.code) file.keys.push_back(key);
    if (found != key.code && found != layout::kFree && found != layout::kJunk) return Damaged;
  }
  sortKeyTable(file.keys);
  return None;
}

}  // namespace

// Leaves `opened` untouched unless it returns None. After StillArriving nothing is kept, so the
// next attempt starts again at the preamble.
ChunkError rif_OpenChunkFile(Ref<FileAccess> access, Ref<ChunkFile>& opened) {
  auto file = makeRef<ChunkFile>();
  file->access = std::move(access);
  uint32_t mapOffset = 0;
  ChunkError error = readPreamble(*file, mapOffset);
  if (error == None) error = readMap(*file, mapOffset);
  if (error == None) error = readKeys(*file);
  if (error != None) return error;
  const ChunkIndex config = findConfigChunk(*file);
  if (config != kNoChunk && !rif_ChunkArrived(*file, config)) return StillArriving;
  opened = std::move(file);
  return None;
}

// The result is indexed by chunk. A chunk with several keys counts as media as soon as one of its
// owners is not a cast; the unsigned comparison also passes over negative indexes.
std::vector<bool> markMemberMedia(const ChunkFile& file) {
  std::vector<bool> isMedia(file.map.size());
  for (const KeyEntry& key : file.keys) {
    if (!isCastOwner(key.owner) && static_cast<size_t>(key.chunk) < isMedia.size()) isMedia[key.chunk] = true;
  }
  return isMedia;
}

bool structureArrived(const ChunkFile& file) {
  if (!rif_IsStreaming(file)) return true;
  const std::vector<bool> isMedia = markMemberMedia(file);
  // Index 0 both starts the walk and, when it comes back, ends it.
  for (ChunkIndex chunk = rif_NextChunk(file, {}, 0); chunk != 0; chunk = rif_NextChunk(file, {}, chunk)) {
    if (!isMedia[chunk] && !rif_ChunkArrived(file, chunk)) return false;
  }
  return true;
}

}  // namespace ruvi
