// IMA ADPCM as WAVE files hold it: blocks that begin with each channel's predictor and step index, followed by groups
// of four bytes of each channel in turn, eight 4-bit codes a group, the low nibble first.
#include <algorithm>

#include "sound/codecs/block_decoder.h"
#include "sound/codecs/codecs.h"
#include "sound/codecs/ima_step.h"
#include "sound/formats/format_dict.h"
#include "sound/readers/sound_reader.h"

namespace ruvi {

namespace {

constexpr int64_t kWaveTagImaAdpcm = 17;
constexpr size_t kHeaderBytes = 4;  // a channel's
constexpr size_t kGroupBytes = 4;   // a channel's part of a group
constexpr size_t kGroupSamples = 8;

// The frames that the first `bytes` of a block decode to: the predictors of its header, and eight for each whole
// group of every channel.
int64_t framesIn(int64_t bytes, int64_t blockBytes, int64_t channels) {
  const int64_t header = static_cast<int64_t>(kHeaderBytes) * channels;
  const int64_t groups = (std::min(bytes, blockBytes) - header) / (static_cast<int64_t>(kGroupBytes) * channels);
  return bytes < header ? 0 : 1 + groups * static_cast<int64_t>(kGroupSamples);
}

// Data that ends inside a block, as in a file cut short, still holds the frames of its whole groups.
int64_t framesOf(int64_t size, int64_t blockBytes, int64_t channels) {
  return size / blockBytes * framesIn(blockBytes, blockBytes, channels) +
         framesIn(size % blockBytes, blockBytes, channels);
}

size_t partSamples(size_t bytes, size_t blockBytes, size_t channels) {
  const auto c = static_cast<int64_t>(channels);
  return static_cast<size_t>(framesIn(static_cast<int64_t>(bytes), static_cast<int64_t>(blockBytes), c) * c);
}

class AdpcmDecompressor final : public Component<IZunSoundDecompress, IZunCompressionInfo> {
 public:
  static constexpr ZunID kClassId = kAdpcmClassId;

  ZunResult GetDecompressedFormat(RegistryDict& dict) override {
    return snd_RewriteFormat(dict, [](SoundDescription& d) {
      const int64_t c = d.iNumChannels;
      const int64_t b = d.iBytesPerBlock;
      if (d.iBitsPerSample != 4 || c < 1 || b < static_cast<int64_t>(kHeaderBytes) * c) return kErrNoCompressor;
      const int64_t held = framesOf(std::max<int64_t>(d.iSize, 0), b, c);
      // A writer fills the last block out past the sound's end, and its fact chunk, when it has one, counts the frames
      // that it encoded; a file kept whole, its headers and all, holds no more frames than that count either.
      const int64_t frames = d.iNumFrames > 0 ? std::min(d.iNumFrames, held) : held;
      d.iSize = frames * c * 2;
      d.iBitsPerSample = 16;
      d.iBytesPerSample = 2;
      d.iBytesPerFrame = c * 2;
      d.iNumFrames = d.iPlaybackEndFrame = frames;
      d.iPlaybackStart = d.iPlaybackStartFrame = 0;
      d.iPlaybackEnd = d.iSize;
      d.iLoopStart = d.iLoopStartFrame * c * 2;
      d.iLoopEnd = d.iLoopEndFrame * c * 2;
      d.iCompressionType = kNoCompression;
      return kOk;
    });
  }

  ZunResult GetCompressedFormat(RegistryDict& dict) override {
    return snd_RewriteFormat(dict, [](SoundDescription& d) {
      const int64_t c = d.iNumChannels;
      const int64_t b = d.iBytesPerBlock;
      const int64_t decoded = 4 * b - 14 * c;
      d.iBitsPerSample /= 4;
      const int64_t frameBytes = d.iBitsPerSample * c / 8;
      if (decoded <= 0 || frameBytes <= 0) return kErrNoCompressor;
      d.iNumFrames = d.iPlaybackEndFrame = d.iSize / frameBytes;
      d.iSize = d.iSize / decoded * b;
      d.iPlaybackStart = d.iPlaybackStartFrame = 0;
      d.iLoopStart = frameBytes * d.iLoopStartFrame;
      d.iLoopEnd = frameBytes * d.iLoopEndFrame;
      d.iPlaybackEnd = d.iSize;
      d.iCompressionType = kAdpcmClassId;
      d.iBytesPerSample = d.iBitsPerSample / 8;
      d.iBytesPerFrame = frameBytes;
      return kOk;
    });
  }

  ZunResult AdaptFormat(RegistryDict& dict) override {
    ZunID type;
    int64_t output = 0;
    if (const ZunResult result = snd_WantedFormat(dict, type, output); failed(result)) return result;
    return type == kWaveSampleType && output == kWaveTagImaAdpcm ? kOk : kErrNoCompressor;
  }

  ZunResult Begin(RegistryDict& source, IZunStream&, RegistryDict&, IZunStream&) override {
    const int64_t channels = source.getOr<int64_t>(key::kSoundNumChannels, 0);
    const int64_t block = source.getOr<int64_t>(key::kSoundBytesPerBlock, 0);
    if (channels < 1 || channels > kMaxSoundChannels || block < static_cast<int64_t>(kHeaderBytes) * channels) {
      return kErrBadParam;
    }
    channels_ = static_cast<size_t>(channels);
    const auto bytes = static_cast<size_t>(block);
    // Groups that do not fill a block are left out.
    groups_ = (bytes - kHeaderBytes * channels_) / (kGroupBytes * channels_);
    return round_.begin(source.getOr<int64_t>(key::kSoundSize, 0), bytes, frames() * channels_, &partSamples,
                        channels_);
  }

  ZunResult Process(IZunStream& source, IZunStream& destination) override {
    return round_.process(source, destination, [this](const uint8_t* block, int16_t* out) {
      ImaChannel states[kMaxSoundChannels];
      for (size_t c = 0; c < channels_; ++c) {
        const uint8_t* header = block + kHeaderBytes * c;
        if (header[2] > kImaMaxIndex) return kErrBadParam;
        states[c].predictor = static_cast<int16_t>(header[0] | header[1] << 8);
        states[c].index = header[2];
        out[c] = static_cast<int16_t>(states[c].predictor);
      }
      const uint8_t* codes = block + kHeaderBytes * channels_;
      for (size_t g = 0; g < groups_; ++g) {
        for (size_t c = 0; c < channels_; ++c, codes += kGroupBytes) {
          int16_t* into = out + (1 + g * kGroupSamples) * channels_ + c;
          for (size_t i = 0; i < kGroupBytes; ++i) {
            into[(2 * i) * channels_] = states[c].decode(codes[i] & 15);
            into[(2 * i + 1) * channels_] = states[c].decode(codes[i] >> 4);
          }
        }
      }
      return kOk;
    });
  }

  ZunResult Seek(int64_t position, IZunStream& source, IZunStream&, int64_t& skip) override {
    return round_.seek(position, source, skip);
  }
  ZunResult End(IZunStream*, IZunStream*) override { return kOk; }

 private:
  size_t frames() const { return 1 + groups_ * kGroupSamples; }

  size_t channels_ = 1;
  size_t groups_ = 0;
  BlockRound round_;
};

}  // namespace

ClassRow snd_AdpcmClass() { return classRow<AdpcmDecompressor>(); }

void snd_RegisterAdpcm(RegCache& cache) {
  RegistryDict& entry = cache.AddEntry(kAdpcmClassId, IZunSoundDecompress::kId);
  entry.Put(key::kCompressorFormat, kWaveSampleType);
  entry.Put(key::kCompressorName, std::string("IMA ADPCM"));
  entry.Put(key::kCompressorId, kWaveTagImaAdpcm);
  cache.AddEntry(kAdpcmClassId, IZunCompressionInfo::kId);
}

}  // namespace ruvi
