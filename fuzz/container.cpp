// Opens any bytes as a chunk file, reads and parses every chunk, and checks that what is saved opens again.

#include <cstdlib>

#include "container/chunk_file_writer.h"
#include "container/codecs/codec_modules.h"
#include "movie/file/stored_forms.h"
#include "registry/registry.h"
#include "support/arriving_file.h"

using namespace ruvi;

namespace {

constexpr size_t kLargestSave = 1 << 24;

void parse(FourCC code, ByteSpan chunk) {
  if (code == kConfigChunk) readMovieConfig(chunk);
  if (code == kFileInfoChunk) readFileInfo(chunk);
  if (code == kCastListChunk) readCastList(chunk);
  if (code == kCastRefsChunk) readCastRefs(chunk);
  if (code == kLoadListChunk) readLoadList(chunk);
  if (code == kTilesChunk) readTiles(chunk);
  if (code == kMemberTableChunk) readMemberTable(chunk);
  if (code == kMemberChunk) readStoredMember(chunk);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static constexpr const ModuleRow* kCodecs[] = {&kZlibCodecModule, &kNullCodecModule};
  static const RegistryScope registry(kCodecs);

  Ref<ChunkFile> file;
  if (rif_OpenChunkFile(makeRef<ArrivingFile>(Bytes(data, data + size)), file) != ChunkError::None) return 0;
  for (ChunkIndex chunk = rif_NextChunk(*file, {}, 0); chunk != 0; chunk = rif_NextChunk(*file, {}, chunk)) {
    if (const auto contents = rif_ReadChunk(*file, chunk)) parse(file->map[chunk].code, contents->bytes());
  }

  Bytes saved;
  const auto sink = [&](ByteSpan bytes) {
    saved.insert(saved.end(), bytes.begin(), bytes.end());
    return saved.size() > kLargestSave ? ChunkError::DiskFull : ChunkError::None;
  };
  std::vector<uint64_t> offsets;
  if (writeChunkFile(*file, sink, offsets) != ChunkError::None) return 0;
  if (rif_OpenChunkFile(makeRef<ArrivingFile>(saved), file) != ChunkError::None) std::abort();
  return 0;
}
