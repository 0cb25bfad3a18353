#include "container/decompressors.h"

#include <algorithm>
#include <cstring>

#include "interfaces/decompress.h"
#include "registry/registry.h"
#include "registry/streams/mem_stream.h"
#include "registry/streams/seekable_stream.h"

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

// The contents of one chunk, which refuse to grow past what the map promised: a decoder may make output from
// nothing, as the font map's replacement does from a length word.
class ChunkContents final : public Component<SeekableStream> {
 public:
  explicit ChunkContents(uint32_t length) : length_(length) {}

  Bytes take() { return std::move(bytes_); }

 private:
  int64_t storageSize() override { return std::ssize(bytes_); }

  ZunResult readAt(int64_t position, std::span<uint8_t> buffer) override {
    std::copy_n(bytes_.begin() + position, buffer.size(), buffer.begin());
    return kOk;
  }

  ZunResult writeAt(int64_t position, ByteSpan bytes) override {
    const uint64_t end = static_cast<uint64_t>(position) + bytes.size();
    if (end > length_) return kErrStreamFull;
    if (end > bytes_.size()) bytes_.resize(end);
    std::ranges::copy(bytes, bytes_.begin() + position);
    return kOk;
  }

  uint32_t length_;
  Bytes bytes_;
};

// Stops as soon as there is more output than the map promised.
template <class Codec, class Begin, class Step, class End>
bool run(const RegEntry& entry, const ZunID& format, CMemStream& in, ChunkContents& out, uint32_t length, Begin begin,
         Step step, End end) {
  Ref<Codec> codec;
  if (failed(reg_CreateInstance(entry.classId, codec))) return false;
  ZunResult result = ((*codec).*begin)(in, &format);
  int64_t written = 0;
  while (result == kOk && out.GetEnd(written) == kOk && written <= length) result = ((*codec).*step)(in, out);
  ((*codec).*end)();
  return result == kDecompressFinished && out.GetEnd(written) == kOk && written == length;
}

}  // namespace

bool hasDecompressor(const ZunID& format) { return fastestDecompressor(format, nullptr) != nullptr; }

ChunkError decompressChunk(const ZunID& format, FourCC code, uint32_t length, Bytes& data) {
  const RegEntry* entry = fastestDecompressor(format, &code);
  if (!entry) return ChunkError::NoDecompressor;
  const auto in = makeRef<CMemStream>(makeRef<MemHandle>(std::move(data)));
  const auto out = makeRef<ChunkContents>(length);
  in->Open(StreamMode::Read, StreamSettings::Random);
  out->Open(StreamMode::Write, StreamSettings::Random);

  using Stream = IZunCmpDecompress;
  using Chunks = IZunCmpVtDecompressChunk;
  const bool done =
      entry->interfaceId == Stream::kId
          ? run<Stream>(*entry, format, *in, *out, length, &Stream::Begin, &Stream::DecompressToStream, &Stream::End)
          : run<Chunks>(*entry, format, *in, *out, length, &Chunks::BeginChunks, &Chunks::DecompressChunk,
                        &Chunks::EndChunks);
  data = out->take();
  return done ? ChunkError::None : ChunkError::Damaged;
}

}  // namespace ruvi
