#include "container/decompressors.h"

#include <algorithm>
#include <cstring>

#include "interfaces/decompress.h"
#include "registry/registry.h"
#include "registry/streams/mem_stream.h"

namespace ruvi {
namespace {

bool servesChunk(const RegEntry& entry, FourCC code) {
  const Bytes types = entry.dict->getOr(key::kVntTypes, Bytes());
  for (size_t i = 0; i + sizeof code <= types.size(); i += sizeof code) {
    if (std::memcmp(&types[i], &code, sizeof code) == 0) return true;
  }
  return false;
}

// The earliest of the fastest entries that read the format; for a chunk of that code, when one is given.
const RegEntry* fastestDecompressor(const ZunID& format, const FourCC* code) {
  const RegCache* cache = reg_GetRegCache();
  if (!cache) return nullptr;
  const auto speedOf = [](const RegEntry& entry) { return entry.dict->getOr(key::kSpeed, int64_t{0}); };
  const RegEntry* best = nullptr;
  for (const RegEntry& entry : cache->entries()) {
    const bool candidate = entry.interfaceId == IZunCmpDecompress::kId ||
                           (entry.interfaceId == IZunCmpVtDecompressChunk::kId && (!code || servesChunk(entry, *code)));
    if (!candidate || std::ranges::count(entry.dict->ids(key::kFormats), format) == 0) continue;
    if (!best || speedOf(entry) > speedOf(*best)) best = &entry;
  }
  return best;
}

// Stops as soon as there is more output than the map promised.
template <class Codec, class Begin, class Step, class End>
bool run(const RegEntry& entry, const ZunID& format, CMemStream& in, CMemStream& out, uint32_t length, Begin begin,
         Step step, End end) {
  Ref<Codec> codec;
  if (failed(reg_CreateInstance(entry.classId, codec))) return false;
  ZunResult result = ((*codec).*begin)(in, &format);
  while (result == kOk && out.handle()->size() <= length) result = ((*codec).*step)(in, out);
  ((*codec).*end)();
  return result == kDecompressFinished && out.handle()->size() == length;
}

}  // namespace

bool hasDecompressor(const ZunID& format) { return fastestDecompressor(format, nullptr) != nullptr; }

ChunkError decompressChunk(const ZunID& format, FourCC code, uint32_t length, Bytes& data) {
  const RegEntry* entry = fastestDecompressor(format, &code);
  if (!entry) return ChunkError::NoDecompressor;
  const auto in = makeRef<CMemStream>(makeRef<MemHandle>(std::move(data)));
  const auto out = makeRef<CMemStream>();
  in->Open(StreamMode::Read, StreamSettings::Random);
  out->Open(StreamMode::Write, StreamSettings::Random);

  using Stream = IZunCmpDecompress;
  using Chunks = IZunCmpVtDecompressChunk;
  const bool done =
      entry->interfaceId == Stream::kId
          ? run<Stream>(*entry, format, *in, *out, length, &Stream::Begin, &Stream::DecompressToStream, &Stream::End)
          : run<Chunks>(*entry, format, *in, *out, length, &Chunks::BeginChunks, &Chunks::DecompressChunk,
                        &Chunks::EndChunks);
  data = std::move(out->handle()->bytes());
  return done ? ChunkError::None : ChunkError::Damaged;
}

}  // namespace ruvi
