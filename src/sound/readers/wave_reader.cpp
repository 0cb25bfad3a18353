// RIFF WAVE files: little-endian chunks, with the format in "fmt ", the samples in "data", cue points in "cue " with
// their labels in "labl", and a loop in "smpl".
#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "platform/base/four_cc.h"
#include "sound/readers/readers.h"
#include "sound/readers/sound_reader.h"
#include "sound/readers/stream_fields.h"

namespace ruvi {

namespace {

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagExtensible = 0xFFFE;
constexpr int32_t kExtendedFormatSize = 17;  // from here on "fmt " has an extension
// An extensible format's extension, which the platform data holds from byte 8 on: the valid bits, the channel mask,
// then the sub-format, whose first two bytes are the tag of the format that the samples are in.
constexpr size_t kSubFormatTagAt = 8 + 2 + 4;
constexpr uint16_t kSubFormatExtension = 22;
constexpr size_t kCueRecordSize = 24;
constexpr size_t kSamplerHeaderFields = 9;
constexpr size_t kLoopCountField = 7;
constexpr size_t kMaxLabel = 1024;

class WaveReader final : public SoundReader {
 public:
  static constexpr ZunID kClassId = kWaveSampleType;

  WaveReader() : SoundReader({kWaveSampleType, false, false}) {}

 private:
  ZunResult ParseHeader(IZunStream& stream, IZunReceptorAnchors* anchors, SoundDescription& d) override {
    StreamFields in(stream, ByteOrder::Little);
    d.uPlatformData = {};
    uint64_t riffSize = 0;
    bool isWave = false;
    bool sawFormat = false;
    bool sawData = false;
    int32_t factFrames = 0;
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint32_t byteRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bits = 0;
    Ref<RegistryDict> cues;
    Ref<RegistryDict> loops;
    std::map<int32_t, std::string> labels;  // by the id of the cue point that each names

    uint64_t dataAt = 0;
    uint64_t step = 0;
    while (true) {
      const uint64_t next = dataAt + step;
      if (next > riffSize) break;
      if (!in.seek(static_cast<int64_t>(next))) break;
      const uint32_t id = in.fourCC();
      const uint32_t length = in.u32();
      const auto size = static_cast<int32_t>(length);
      dataAt = static_cast<uint64_t>(in.position());
      if (!in.ok()) break;
      step = length;
      // A writer that does not know the length yet, as one writing to a pipe, gives the form and its samples a length
      // past any the file has, such as 0xFFFFFFFF; the walk then ends at the file's end and the samples are those
      // there. Any other chunk that long holds nothing to read.
      if (id == fourCC("RIFF")) {
        if (in.fourCC() == fourCC("WAVE")) isWave = true;
        riffSize = length;
        step = 4;
        continue;
      }
      if (size < 0 && id != fourCC("data")) break;
      if (id == fourCC("LIST")) {
        step = 4;
        continue;
      }
      if (id == fourCC("fmt ")) {
        tag = in.u16();
        channels = in.u16();
        rate = in.u32();
        byteRate = in.u32();
        blockAlign = in.u16();
        bits = in.u16();
        if (size >= kExtendedFormatSize) {
          const uint16_t extension = in.u16();
          d.uPlatformData[0] = static_cast<uint8_t>(extension);
          d.uPlatformData[1] = static_cast<uint8_t>(extension >> 8);
          const size_t room = d.uPlatformData.size() - 8;
          in.read(std::span(d.uPlatformData).subspan(8, std::min<size_t>(extension, room)));
          // Extensible samples are plain only when their sub-format says so: floating-point ones read as integers
          // would be noise.
          if (tag == kTagExtensible && extension >= kSubFormatExtension && in.ok()) {
            const uint16_t subTag = d.uPlatformData[kSubFormatTagAt] | d.uPlatformData[kSubFormatTagAt + 1] << 8;
            if (subTag != kTagPcm) tag = subTag;
          }
        }
        sawFormat = true;
      } else if (id == fourCC("fact")) {
        factFrames = in.i32();
      } else if (id == fourCC("data")) {
        d.iOffset = static_cast<int64_t>(dataAt);
        d.iSize = length;
        sawData = true;
      } else if (id == fourCC("cue ")) {
        ParseMarkers(in, static_cast<uint32_t>(size), cues);
      } else if (id == fourCC("labl")) {
        const auto cueId = static_cast<int32_t>(in.u32());
        const std::string label = in.text(std::min<size_t>(std::max(size - 4, 0), kMaxLabel));
        if (in.ok()) labels.insert_or_assign(cueId, std::string(label.c_str()));
      } else if (id == fourCC("smpl")) {
        ParseLoops(in, loops);
      }
      if (!in.ok()) return in.result();
      dataAt += static_cast<uint32_t>(size) & 1;
    }
    if (!sawData || !sawFormat || !isWave) return kErrBadSoundFile;
    // Writers put the labels after the cue points or before them. A label that names no cue point has nothing to
    // name; the sound is whole without it.
    for (const auto& [cueId, label] : labels) {
      if (RegistryDict* cue = cues ? cues->subDict(std::to_string(cueId)) : nullptr) cue->Put(key::kAnchorLabel, label);
    }

    ApplyLoop(d, cues.get(), loops.get());
    if (cues && anchors) {
      if (const ZunResult result = DeliverAnchors(*anchors, *cues); failed(result)) return result;
    }

    // Plain samples of a size that is no whole number of bytes are stored left-justified in the bytes that hold them,
    // their low bits zero, as the block alignment counts them: a 12-bit sample is read as the 16-bit sample its two
    // bytes make and a 20-bit one as a 24-bit sample.
    if (tag == kTagPcm || tag == kTagExtensible) bits = static_cast<uint16_t>((bits + 7) / 8 * 8);
    const double frameBytes = static_cast<double>(bits) * channels * 0.125;
    d.iBitsPerSample = bits;
    d.iNumChannels = channels;
    const auto byData = [&] {
      return frameBytes > 0 ? static_cast<int64_t>(static_cast<double>(d.iSize) / frameBytes) : 0;
    };
    d.iNumFrames = factFrames > 0 ? factFrames : byData();
    d.iPlaybackStart = d.iPlaybackStartFrame = 0;
    d.iLoopStart = static_cast<int64_t>(frameBytes * static_cast<double>(d.iLoopStartFrame));
    d.iLoopEnd = static_cast<int64_t>(frameBytes * static_cast<double>(d.iLoopEndFrame));
    d.iPlaybackEnd = d.iSize;
    d.iPlaybackEndFrame = d.iNumFrames;
    d.iFrameRate = rate;
    d.iByteRate = byteRate;
    d.iCompressionType = kNoCompression;
    d.iBytesPerSample = static_cast<int64_t>(bits * 0.125);
    d.iBytesPerFrame = static_cast<int64_t>(bits * 0.125 * channels);
    d.SampleType = kWaveSampleType;
    d.iBytesPerBlock = blockAlign;
    if (tag == kTagPcm || tag == kTagExtensible) {
      d.iNumFrames = byData();
    } else {
      if (blockAlign == 0) return kErrBadSoundFile;
      ZunID compressor;
      if (const ZunResult result = snd_SoundServices()->FindCompressor(nullptr, tag, d, compressor); failed(result)) {
        return result;
      }
      d.iCompressionType = compressor;
      // A fact chunk counts the frames that were encoded, and the blocks fill out the last one with more; without a
      // fact chunk, or with one that counts past the blocks, the data holds as many frames as its blocks decode to.
      SoundDescription decoded;
      if (succeeded(snd_SoundServices()->GetDecompressedFormat(compressor, d, decoded)) &&
          (factFrames <= 0 || decoded.iNumFrames < factFrames)) {
        d.iNumFrames = d.iPlaybackEndFrame = decoded.iNumFrames;
      }
    }
    return snd_IsPlausibleSound(d) ? kOk : kErrBadSoundFile;
  }

  // The first loop of the sampler chunk becomes the sound's loop, and the cue point that names it no cue.
  static void ApplyLoop(SoundDescription& d, RegistryDict* cues, RegistryDict* loops) {
    if (!loops || loops->entries().empty()) return;
    const std::string& id = loops->entries().front().key;
    RegistryDict* loop = loops->subDict(id);
    if (!loop) return;
    int64_t count = 0;
    loop->Get(key::kAnchorFrameStart, d.iLoopStartFrame);
    loop->Get(key::kAnchorFrameCount, count);
    d.iLoopEndFrame = d.iLoopStartFrame + count;
    if (cues) cues->Remove(id);
  }

  static void ParseMarkers(StreamFields& in, uint32_t size, Ref<RegistryDict>& cues) {
    cues = makeRef<RegistryDict>();
    const int32_t count = in.i32();
    // No more records than the chunk holds.
    const size_t records = std::min<size_t>(std::max(count, 0), size / kCueRecordSize);
    for (size_t i = 0; i < records && in.ok(); ++i) {
      const auto id = static_cast<int32_t>(in.u32());
      const uint32_t position = in.u32();
      in.skip(12);
      // Several writers leave the position 0 and give the frame only as the offset into the samples.
      const uint32_t sampleOffset = in.u32();
      if (in.ok()) snd_NewAnchor(*cues, id, position != 0 ? position : sampleOffset);
    }
  }

  static void ParseLoops(StreamFields& in, Ref<RegistryDict>& loops) {
    std::array<int32_t, kSamplerHeaderFields> header{};
    for (int32_t& field : header) field = in.i32();
    const int32_t count = header[kLoopCountField];
    if (count < 1 || !in.ok()) return;
    const auto id = static_cast<int32_t>(in.u32());
    in.u32();
    const uint32_t start = in.u32();
    const uint32_t end = in.u32();
    if (!in.ok()) return;
    loops = makeRef<RegistryDict>();
    // The loop's end is the last frame it plays, so the loop holds one frame more than the two numbers differ by; a
    // loop that ends where it starts, or before it, is no loop.
    const int64_t frames = int64_t{end} - int64_t{start} + (end > start ? 1 : 0);
    snd_NewAnchor(*loops, id, start).Put(key::kAnchorFrameCount, frames);
  }
};

}  // namespace

ClassRow snd_WaveReaderClass() { return classRow<WaveReader>(); }

void snd_RegisterWaveReader(RegCache& cache) {
  snd_RegisterReader(cache, kWaveSampleType, {"WAVE Sound", format::kWave, "WAVE", "*.wav;*.wave"}, false, false);
}

}  // namespace ruvi
