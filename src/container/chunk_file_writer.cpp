/*
 * Plans the whole file before writing any of it: the key chunk is refreshed, the chunks are put in
 * order and their offsets computed from their lengths, so that the head with its map can go out
 * first and the contents follow in one forward pass. The bytes written must therefore match the
 * planned lengths, as the map is not corrected afterwards. A save runs this into a draft and, once
 * the draft has been accepted, makes the ChunkFile read from the saved bytes instead of its old
 * sources.
 */
#include "container/chunk_file_writer.h"

#include <algorithm>

#include "container/layout.h"
#include "platform/files/files.h"

namespace ruvi {
namespace {

using enum ChunkError;

constexpr uint32_t kCopyBlockSize = 1 << 20;

// Chunks start at even offsets: 5 bytes take up 6, and 6 stay 6. The layout counts on writeChunk
// adding the same byte.
uint64_t paddedLength(uint64_t length) { return length + length % 2; }

// The structure first and the media last, so that a file can be opened before all of it has arrived.
std::vector<ChunkIndex> orderInFile(const ChunkFile& file) {
  std::vector<ChunkIndex> order;
  for (ChunkIndex chunk = rif_NextChunk(file, {}, 0); chunk != 0; chunk = rif_NextChunk(file, {}, chunk)) {
    order.push_back(chunk);
  }
  const std::vector<bool> isMedia = markMemberMedia(file);
  // Stable, so that chunks keep their index order within each of the two groups.
  std::ranges::stable_partition(order, [&](ChunkIndex chunk) { return !isMedia[chunk]; });
  return order;
}

void refreshKeyChunk(ChunkFile& file) {
  std::erase_if(file.keys,
                [&](const KeyEntry& key) { return rif_FindChildChunk(file, key.code, key.owner) == kNoChunk; });
  rif_WriteChunk(file, rif_FindChunk(file, layout::kKeys), makeRef<MemHandle>(rif_ReadKeyTable(file.keys, false)));
}

uint32_t mapLength(const ChunkFile& file) { return layout::kWordSize + file.map.size() * layout::kPlainEntrySize; }

Bytes headOfFile(const ChunkFile& file, const std::vector<uint64_t>& offsets, uint64_t end) {
  layout::WordWriter out;
  // Writes its arguments in order, each cut to 32 bits; writeChunkFile has already refused a file
  // whose end would not fit.
  const auto words = [&](auto... values) { (out.word(static_cast<uint32_t>(values)), ...); };
  const uint64_t fileLength = end - layout::kChunkHeaderSize;
  words(layout::kFile, fileLength, layout::kPlainForm);
  words(layout::kMapPointer, layout::kMapPointerSize, layout::kPreambleSize, kCurrentFileVersion);
  words(layout::kMap, mapLength(file), file.map.size());
  // From here on each entry is a code, a length and the offset of the chunk's header. The file,
  // the map pointer and the map fill the slots before kFirstUserChunk, where the loop takes over.
  words(layout::kFile, fileLength, 0);
  words(layout::kMapPointer, layout::kMapPointerSize, layout::kMapPointerOffset);
  words(layout::kMap, mapLength(file), layout::kPreambleSize);
  for (ChunkIndex chunk = kFirstUserChunk; chunk < std::ssize(file.map); ++chunk) {
    // Zero marks a chunk that was not laid out; it cannot be a real offset, because contents start
    // after the preamble and the map.
    if (offsets[chunk] == 0) {
      words(layout::kFree, 0, 0);
    } else {
      words(file.map[chunk].code, rif_ChunkLength(file, chunk), offsets[chunk] - layout::kChunkHeaderSize);
    }
  }
  return std::move(out.bytes);
}

// Media may be larger than it is wise to hold in memory.
ChunkError copyInBlocks(const ChunkEntry& entry, const ByteSink& sink) {
  Bytes block;
  ChunkError error = None;
  // A length of 2,500,000 goes out as two blocks of 1,048,576 bytes and one of 402,848.
  for (uint32_t done = 0; error == None && done < entry.length; done += block.size()) {
    block.resize(std::min(kCopyBlockSize, entry.length - done));
    error = entry.source->read(entry.offset + done, block);
    if (error == None) error = sink(block);
  }
  return error;
}

// An entry without a source has its contents in memory, or none at all. Bytes stored without a
// format are copied as they are, and compressed ones go through rif_ReadChunk, because the new map
// has no place for a format.
ChunkError writeContents(ChunkFile& file, ChunkIndex chunk, const ByteSink& sink) {
  const ChunkEntry& entry = file.map[chunk];
  if (!entry.source) return entry.data ? sink(entry.data->bytes()) : None;
  if (!entry.format) return copyInBlocks(entry, sink);
  const Ref<MemHandle> data = rif_ReadChunk(file, chunk);
  return data ? sink(data->bytes()) : file.error;
}

ChunkError writeChunk(ChunkFile& file, ChunkIndex chunk, const ByteSink& sink) {
  constexpr uint8_t kPad[] = {0};
  const uint32_t length = rif_ChunkLength(file, chunk);
  layout::WordWriter header;
  header.word(file.map[chunk].code);
  header.word(length);
  ChunkError error = sink(header.bytes);
  if (error == None) error = writeContents(file, chunk, sink);
  // The pad byte is not counted in the length word, so a reader must round up to find the next
  // chunk.
  return error == None && length % 2 ? sink(kPad) : error;
}

// Must run only after the save has succeeded, since replacing an entry drops its old source and
// any contents held in memory. Stored length and length are equal, as the saved chunks are
// uncompressed.
void readFromSavedFile(ChunkFile& file, const Ref<FileAccess>& saved, const std::vector<uint64_t>& offsets) {
  for (ChunkIndex chunk = kFirstUserChunk; chunk < std::ssize(file.map); ++chunk) {
    const uint32_t length = rif_ChunkLength(file, chunk);
    file.map[chunk] = offsets[chunk] ? ChunkEntry{file.map[chunk].code, length, saved, offsets[chunk], length}
                                     : ChunkEntry{layout::kFree};
  }
  for (ChunkEntry& entry : std::span(file.map).first(kFirstUserChunk)) entry = {entry.code};
  file.map[0].length = static_cast<uint32_t>(saved->arrived() - layout::kChunkHeaderSize);
  file.access = saved;
  file.version = kCurrentFileVersion;
  // These flags described the old file; left set, orderOf would go on reading the new one in the
  // wrong order.
  file.byteSwapped = file.compressed = false;
}

}  // namespace

ChunkError writeChunkFile(ChunkFile& file, const ByteSink& sink, std::vector<uint64_t>& offsets) {
  // Comes before the layout because rewriting the key chunk can change its length.
  refreshKeyChunk(file);
  const std::vector<ChunkIndex> order = orderInFile(file);
  offsets.assign(file.map.size(), 0);
  uint64_t end = layout::kPreambleSize + layout::kChunkHeaderSize + mapLength(file);
  for (const ChunkIndex chunk : order) {
    // With `end` at 1000, a chunk of 5 bytes has its header at 1000 and its contents at 1008, and
    // the next header goes to 1014.
    offsets[chunk] = end + layout::kChunkHeaderSize;
    end = offsets[chunk] + paddedLength(rif_ChunkLength(file, chunk));
  }
  // Checked before the first byte goes out, as the map holds offsets in 32 bits.
  if (end > UINT32_MAX) return NoRoom;

  ChunkError error = sink(headOfFile(file, offsets, end));
  for (auto chunk = order.begin(); error == None && chunk != order.end(); ++chunk)
    error = writeChunk(file, *chunk, sink);
  return error;
}

ChunkError rif_SaveChunkFile(ChunkFile& file, const std::string& path) {
  std::vector<uint64_t> offsets;
  ChunkError error = None;
  // The file is read back through the draft, whose descriptor follows it to the target's name, also when the
  // draft takes its place only with the other files of the same save.
  Ref<FileAccess> saved;
  const auto write = [&](const PathRef& draft) {
    const auto out = strm_OpenFile(draft, StreamAccess::ReadWrite);
    if (!out) return false;
    error = writeChunkFile(
        file, [&](ByteSpan bytes) { return out->write(bytes) ? None : DiskFull; }, offsets);
    // Flushed before the draft is opened for reading below, because that access measures the
    // file's size once, when it is opened.
    if (error == None && !out->flush()) error = DiskFull;
    if (error != None) return false;
    ChunkError reading = None;
    // Opened under the draft's path but named after the target. If this fails the save still
    // counts, and the file goes on reading from its old sources.
    saved = openLocalFileAccess(path_ToNative(draft), reading, path);
    return true;
  };
  // A failure with no error noted by the lambda came from the replacing itself and is reported as
  // Io.
  if (!file_SaveThrough(path_FromText(path), write)) return error == None ? Io : error;
  if (saved) readFromSavedFile(file, saved, offsets);
  return None;
}

}  // namespace ruvi
