// The classic sampled-sound resource: a resource header, a list of commands, and a sound header that is standard (8-bit
// mono), extended (more channels or deeper samples) or compressed (packets for a decompressor).
#include <cmath>

#include "platform/base/four_cc.h"
#include "sound/readers/readers.h"
#include "sound/readers/sound_reader.h"
#include "sound/readers/stream_fields.h"

namespace ruvi {

namespace {

enum Encoding : uint8_t {
  kStandard = 0x00,
  kStandardWholeRate = 0x01,
  kExtendedWholeRate = 0xFD,
  kCompressed = 0xFE,
  kExtended = 0xFF,
};

constexpr size_t kDataFormatEntrySize = 6;
constexpr size_t kCommandSize = 8;
constexpr int64_t kIma4PacketSize = 34;
constexpr int16_t kFormatNamesCompression = -1;

int64_t wholeRate(double rate) {
  return std::isfinite(rate) && rate > 0 && rate < static_cast<double>(kMaxFrameRate) ? static_cast<int64_t>(rate) : 0;
}

class SndReader final : public SoundReader {
 public:
  static constexpr ZunID kClassId = kSndSampleType;

  SndReader() : SoundReader({kSndSampleType, true, false}) {}

 private:
  ZunResult ParseHeader(IZunStream& stream, IZunReceptorAnchors*, SoundDescription& d) override {
    StreamFields in(stream, ByteOrder::Big);
    const uint16_t format = in.u16();
    if (!in.ok()) return in.result();
    if (format == 1) {
      in.skip(static_cast<int64_t>(in.u16() * kDataFormatEntrySize));
    } else if (format == 2) {
      in.u16();
    } else {
      return kErrBadSoundFile;
    }
    in.skip(static_cast<int64_t>(in.u16() * kCommandSize));
    in.u32();
    const uint32_t length = in.u32();
    const uint32_t fixedRate = in.u32();
    const uint32_t loopStart = in.u32();
    const uint32_t loopEnd = in.u32();
    const uint8_t encoding = in.u8();
    in.u8();
    if (!in.ok()) return in.result();
    const int64_t rate = fixedRate >> 16;
    d = {};
    d.SampleType = kSndSampleType;

    if (encoding == kStandard || encoding == kStandardWholeRate) {
      d.iOffset = in.position();
      d.iBitsPerSample = 8;
      d.iBytesPerSample = d.iNumChannels = d.iBytesPerFrame = 1;
      d.iSize = d.iPlaybackEnd = d.iPlaybackEndFrame = d.iNumFrames = length;
      d.iLoopStart = d.iLoopStartFrame = loopStart;
      d.iLoopEnd = d.iLoopEndFrame = loopEnd;
      d.iFrameRate = d.iByteRate = encoding == kStandard ? rate : fixedRate;
    } else if (encoding == kExtended || encoding == kExtendedWholeRate) {
      const uint32_t frames = in.u32();
      const double extendedRate = in.extended();
      in.skip(12);
      const uint16_t sampleSize = in.u16();
      in.skip(14);
      if (!in.ok()) return in.result();
      const int64_t channels = length;
      if (channels < 1 || channels > kMaxSoundChannels) return kErrBadSoundFile;
      const int64_t bytes = (sampleSize + 7) / 8;
      d.iOffset = in.position();
      d.iBitsPerSample = sampleSize;
      d.iBytesPerSample = bytes;
      d.iNumChannels = channels;
      d.iBytesPerFrame = bytes * channels;
      d.iSize = d.iPlaybackEnd = int64_t{frames} * d.iBytesPerFrame;
      d.iLoopStart = loopStart * d.iBytesPerFrame;
      d.iLoopStartFrame = loopStart;
      d.iLoopEnd = loopEnd * d.iBytesPerFrame;
      d.iLoopEndFrame = loopEnd;
      d.iPlaybackEndFrame = d.iNumFrames = frames;
      d.iFrameRate = encoding == kExtendedWholeRate ? wholeRate(extendedRate) : rate;
      d.iByteRate = d.iFrameRate * d.iBytesPerFrame;
    } else if (encoding == kCompressed) {
      const uint32_t packets = in.u32();
      const double extendedRate = in.extended();
      in.u32();
      const uint32_t compressionFormat = in.fourCC();
      in.skip(12);
      const int16_t compressionId = in.i16();
      in.skip(4);
      const uint16_t sampleSize = in.u16();
      if (!in.ok()) return in.result();
      const int64_t channels = length;
      if (channels < 1 || channels > kMaxSoundChannels) return kErrBadSoundFile;
      d.iOffset = in.position();
      d.iBytesPerSample = 2;
      d.iBitsPerSample = 16;
      d.iNumChannels = channels;
      d.iNumFrames = packets;
      d.iBytesPerFrame = 2 * channels;
      d.iSize = channels * int64_t{packets} * kIma4PacketSize;
      const int64_t held = std::max<int64_t>(0, in.end() - d.iOffset);
      if (held < d.iSize) {
        const int64_t group = channels * kIma4PacketSize;
        d.iNumFrames = held / group;
        d.iSize = d.iNumFrames * group;
      }
      d.iLoopStart = loopStart;
      d.iLoopStartFrame = loopStart / d.iBytesPerFrame;
      d.iLoopEnd = loopEnd;
      d.iLoopEndFrame = loopEnd / d.iBytesPerFrame;
      d.iPlaybackEnd = d.iPlaybackEndFrame = d.iSize / d.iBytesPerFrame;
      d.iFrameRate = wholeRate(extendedRate);
      d.iByteRate = d.iFrameRate * 2;

      const uint32_t code =
          compressionId == kFormatNamesCompression ? compressionFormat : static_cast<uint32_t>(compressionId);
      ZunID compressor;
      const ZunResult found = snd_SoundServices()->FindCompressor(nullptr, code, d, compressor);
      if (found == kErrNoCompressor && compressionFormat == fourCC("twos")) {
        const int64_t bytes = sampleSize / 8;
        d.iSize = int64_t{packets} * channels * 2;
        d.iBitsPerSample = sampleSize;
        d.iBytesPerSample = bytes;
        d.iNumFrames = packets;
        d.iBytesPerFrame = bytes * channels;
        if (d.iBytesPerFrame <= 0) return kErrBadSoundFile;
        d.iLoopStartFrame = loopStart / d.iBytesPerFrame;
        d.iLoopEndFrame = loopEnd / d.iBytesPerFrame;
        d.iPlaybackEnd = d.iSize;
        d.iPlaybackEndFrame = d.iSize / d.iBytesPerFrame;
        d.iByteRate = d.iFrameRate * bytes;
        d.iCompressionType = kNoCompression;
      } else if (failed(found)) {
        return found;
      } else {
        d.iCompressionType = compressor;
      }
    } else {
      return kErrBadSoundFile;
    }
    d.SampleType = kSndSampleType;
    return snd_IsPlausibleSound(d) ? kOk : kErrBadSoundFile;
  }
};

}  // namespace

ClassRow snd_SndReaderClass() { return classRow<SndReader>(); }

void snd_RegisterSndReader(RegCache& cache) {
  snd_RegisterReader(cache, kSndSampleType, {"snd Resource Sound", format::kSnd, "sfil", "*.snd_"}, false, true);
  cache.find(kSndSampleType, IZunAgent::kId)->Put(key::kMacScrapTypes, std::string("snd "));
}

}  // namespace ruvi
