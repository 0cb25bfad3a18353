#include "container/decompressors.h"

#include <algorithm>
#include <cstring>

#include "interfaces/decompress.h"
#include "platform/base/four_cc.h"
#include "registry/registry.h"
#include "registry/streams/mem_stream.h"
#include "registry/streams/seekable_stream.h"

namespace ruvi {
namespace {

constexpr FourCC kSoundChunk = fourCC("snd ");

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
// nothing, as the font map's replacement does from a length word. A write that would go past it keeps what fits.
class ChunkContents final : public Component<SeekableStream> {
 public:
  explicit ChunkContents(uint32_t length) : length_(length) {}

  Bytes take() { return std::move(bytes_); }
  bool overflowed() const { return overflowed_; }

 private:
  int64_t storageSize() override { return std::ssize(bytes_); }

  ZunResult readAt(int64_t position, std::span<uint8_t> buffer) override {
    std::copy_n(bytes_.begin() + position, buffer.size(), buffer.begin());
    return kOk;
  }

  ZunResult writeAt(int64_t position, ByteSpan bytes) override {
    const uint64_t end = static_cast<uint64_t>(position) + bytes.size();
    overflowed_ = overflowed_ || end > length_;
    const uint64_t room = length_ > static_cast<uint64_t>(position) ? length_ - position : 0;
    const ByteSpan fits = bytes.first(static_cast<size_t>(std::min<uint64_t>(bytes.size(), room)));
    if (position + fits.size() > bytes_.size()) bytes_.resize(position + fits.size());
    std::ranges::copy(fits, bytes_.begin() + position);
    return end > length_ ? kErrStreamFull : kOk;
  }

  uint32_t length_;
  Bytes bytes_;
  bool overflowed_ = false;
};

// Stops as soon as there is more output than the map promised. A compressed sound is whole all the same: its frames
// decode to a whole number of frames, past the end of the sound that the map and the sound's header count, and what
// comes after that end is dropped.
template <class Codec, class Begin, class Step, class End>
bool run(const RegEntry& entry, const ZunID& format, CMemStream& in, ChunkContents& out, uint32_t length,
         bool takesSurplus, Begin begin, Step step, End end) {
  Ref<Codec> codec;
  if (failed(reg_CreateInstance(entry.classId, codec))) return false;
  ZunResult result = ((*codec).*begin)(in, &format);
  while (result == kOk && !out.overflowed()) result = ((*codec).*step)(in, out);
  ((*codec).*end)();
  const bool finished = result == kDecompressFinished || (takesSurplus && out.overflowed());
  int64_t written = 0;
  return finished && out.GetEnd(written) == kOk && written == length;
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
  const bool done = entry->interfaceId == Stream::kId
                        ? run<Stream>(*entry, format, *in, *out, length, false, &Stream::Begin,
                                      &Stream::DecompressToStream, &Stream::End)
                        : run<Chunks>(*entry, format, *in, *out, length, code == kSoundChunk, &Chunks::BeginChunks,
                                      &Chunks::DecompressChunk, &Chunks::EndChunks);
  data = out->take();
  return done ? ChunkError::None : ChunkError::Damaged;
}

}  // namespace ruvi
