// The "ima4" compression of AIFF-C files and sound resources: packets of 34 bytes, a 16-bit header that holds the
// predictor in its upper nine bits and the step index in the lower seven, then 64 codes, the low nibble first. The
// channels' packets take turns.
#include <algorithm>
#include <array>
#include <optional>

#include "platform/base/four_cc.h"
#include "sound/codecs/block_decoder.h"
#include "sound/codecs/codecs.h"
#include "sound/codecs/ima_step.h"
#include "sound/formats/format_dict.h"
#include "sound/readers/sound_reader.h"

namespace ruvi {

namespace {

constexpr int64_t kIma4Code = fourCC("ima4");
constexpr size_t kPacketBytes = 34;
constexpr size_t kPacketSamples = 64;
constexpr uint16_t kIndexMask = 0x7F;

bool takesType(const ZunID& type) { return type == kAiffSampleType || type == kSndSampleType; }

class Ima4Decompressor final : public Component<IZunSoundDecompress, IZunCompressionInfo> {
 public:
  static constexpr ZunID kClassId = kIma4ClassId;

  ZunResult GetDecompressedFormat(RegistryDict& dict) override {
    return snd_RewriteFormat(dict, [](SoundDescription& d) {
      // The packets of every channel that the data holds whole, as in a file cut short, and no more than it counts.
      const int64_t held =
          std::max<int64_t>(d.iSize, 0) / (static_cast<int64_t>(kPacketBytes) * std::max<int64_t>(d.iNumChannels, 1));
      d.iNumFrames = std::min(d.iNumFrames, held) * static_cast<int64_t>(kPacketSamples);
      d.iPlaybackEndFrame = std::min(d.iPlaybackEndFrame * static_cast<int64_t>(kPacketSamples), d.iNumFrames);
      d.iBitsPerSample = 16;
      d.iSize = d.iSize * static_cast<int64_t>(kPacketSamples) / static_cast<int64_t>(kPacketBytes) * 2;
      d.iPlaybackEnd = d.iSize;
      d.iCompressionType = kNoCompression;
      d.iBytesPerSample = 2;
    });
  }

  ZunResult GetCompressedFormat(RegistryDict& dict) override {
    return snd_RewriteFormat(dict, [](SoundDescription& d) {
      d.iNumFrames /= kPacketSamples;
      d.iPlaybackEndFrame /= kPacketSamples;
      d.iBitsPerSample = 4;
      d.iSize = d.iSize * static_cast<int64_t>(kPacketBytes) / 128;
      d.iPlaybackEnd = d.iSize;
      d.iCompressionType = kIma4ClassId;
      d.iBytesPerSample = 0;
    });
  }

  ZunResult GetCompressorInfo(const ZunID& sampleType, size_t capacity, std::string* name, int64_t* id) override {
    if (!takesType(sampleType)) return kErrNoCompressor;
    if (name) *name = std::string("IMA 16 bit 4-to-1").substr(0, capacity);
    if (id) *id = kIma4Code;
    return kOk;
  }

  ZunResult AdaptFormat(RegistryDict& dict) override {
    ZunID type;
    int64_t output = 0;
    if (const ZunResult result = snd_WantedFormat(dict, type, output); failed(result)) return result;
    if (!takesType(type) || output != kIma4Code) return kErrNoCompressor;
    dict.Put(key::kSoundBitsPerSample, int64_t{4});
    return kOk;
  }

  ZunResult Begin(RegistryDict& source, IZunStream&, RegistryDict&, IZunStream&) override {
    const int64_t channels = source.getOr<int64_t>(key::kSoundNumChannels, 0);
    if (channels < 1 || channels > kMaxSoundChannels) return kErrBadParam;
    channels_ = static_cast<size_t>(channels);
    return round_.begin(source.getOr<int64_t>(key::kSoundSize, 0), kPacketBytes * channels_,
                        kPacketSamples * channels_);
  }

  // Each call starts from the packets' own predictors; within a call, each channel goes on from its last sample.
  ZunResult Process(IZunStream& source, IZunStream& destination) override {
    std::array<std::optional<int32_t>, kMaxSoundChannels> last;
    return round_.process(source, destination, [&](const uint8_t* packets, int16_t* out) {
      for (size_t c = 0; c < channels_; ++c) {
        const uint8_t* packet = packets + kPacketBytes * c;
        const uint16_t header = be_ReadU16(packet);
        ImaChannel state;
        state.predictor = last[c].value_or(static_cast<int16_t>(header & ~kIndexMask));
        state.index = std::min<int32_t>(header & kIndexMask, kImaMaxIndex);
        int16_t* into = out + c;
        for (size_t i = 0; i < kPacketSamples / 2; ++i) {
          into[(2 * i) * channels_] = state.decode(packet[2 + i] & 15);
          into[(2 * i + 1) * channels_] = state.decode(packet[2 + i] >> 4);
        }
        last[c] = state.predictor;
      }
      return kOk;
    });
  }

  ZunResult Seek(int64_t position, IZunStream& source, IZunStream&, int64_t& skip) override {
    return round_.seek(position, source, skip);
  }
  ZunResult End(IZunStream*, IZunStream*) override { return kOk; }

 private:
  size_t channels_ = 1;
  BlockRound round_;
};

}  // namespace

ClassRow snd_Ima4Class() { return classRow<Ima4Decompressor>(); }

void snd_RegisterIma4(RegCache& cache) { cache.AddEntry(kIma4ClassId, IZunSoundDecompress::kId); }

}  // namespace ruvi
