// The classic sampled-sound resource: a resource header, a list of commands, and a sound header that is standard (8-bit
// mono), extended (more channels or deeper samples) or compressed (packets for a decompressor). The class also writes
// plain samples in this form, for sounds exported from the player.
#include <algorithm>
#include <cmath>

#include "platform/base/byte_writer.h"

#include "platform/base/four_cc.h"
#include "sound/readers/readers.h"
#include "sound/readers/sound_reader.h"
#include "sound/readers/stream_fields.h"
#include "sound/sound_reading.h"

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

// What the writer puts before the samples: a resource of format 1 with the one data format of sampled sounds, and one
// command that plays the sound header following it.
constexpr uint16_t kSampledSynth = 5;
constexpr uint32_t kInitMono = 0x80;
constexpr uint32_t kInitStereo = 0xC0;
constexpr uint16_t kBufferCommand = 0x8051;  // with the flag that makes its parameter an offset
constexpr uint32_t kSoundHeaderOffset = 20;
constexpr uint8_t kMiddleC = 60;
constexpr size_t kCopyPiece = 64 * 1024;

// An 80-bit extended float, as the extended header keeps its rate.
void writeExtended(ByteWriter& out, double value) {
  uint16_t exponent = 0;
  uint64_t mantissa = 0;
  if (value >= 1 && std::isfinite(value)) {
    int power = 0;
    const double fraction = std::frexp(value, &power);  // in [0.5, 1)
    exponent = static_cast<uint16_t>(16382 + power);
    mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
  }
  out.u16(exponent);
  out.u32(static_cast<uint32_t>(mantissa >> 32));
  out.u32(static_cast<uint32_t>(mantissa));
}

// Plain samples become a resource: a standard header for 8-bit mono sounds, an extended one for the others. The
// samples are stored most significant byte first; 8-bit ones stay unsigned, as ours are.
class SndEncoder final : public Component<IZunReceptorSoundStream> {
 public:
  explicit SndEncoder(IZunStream& target) : target_(target) {}

  ZunResult Negotiate(SoundOffer& offer) override {
    if (!offer.sampleTypes.empty()) offer.sampleTypes.front() = ZunID();
    if (!offer.compressionTypes.empty()) offer.compressionTypes.front() = kNoCompression;
    return kOk;
  }
  ZunResult SetFormat(const SoundDescription& description) override {
    format_ = description;
    return kOk;
  }
  ZunResult SetStream(Ref<IZunStream> samples) override {
    const SoundDescription& d = format_;
    const int64_t bits = d.iBitsPerSample;
    if (!samples || d.iCompressionType != kNoCompression || (bits != 8 && bits != 16 && bits != 24) ||
        d.iNumChannels < 1 || d.iNumChannels > kMaxSoundChannels || d.iFrameRate < 1 || d.iFrameRate > kMaxFrameRate)
      return kErrBadParam;
    const int64_t frameBytes = bits / 8 * d.iNumChannels;
    int64_t end = 0;
    if (const ZunResult result = samples->GetEnd(end); failed(result)) return result;
    const auto frames = static_cast<uint32_t>(std::clamp<int64_t>(end / frameBytes, 0, UINT32_MAX / frameBytes));
    const bool standard = bits == 8 && d.iNumChannels == 1;
    auto frameOf = [&](int64_t frame) { return static_cast<uint32_t>(std::clamp<int64_t>(frame, 0, frames)); };

    ByteWriter head;
    head.u16(1);
    head.u16(1);
    head.u16(kSampledSynth);
    head.u32(d.iNumChannels == 2 ? kInitStereo : kInitMono);
    head.u16(1);
    head.u16(kBufferCommand);
    head.u16(0);
    head.u32(kSoundHeaderOffset);
    head.u32(0);
    head.u32(standard ? frames : static_cast<uint32_t>(d.iNumChannels));
    head.u32(static_cast<uint32_t>(std::min<int64_t>(d.iFrameRate, UINT16_MAX)) << 16);
    head.u32(frameOf(d.iLoopStartFrame));
    head.u32(d.iLoopEndFrame > d.iLoopStartFrame ? frameOf(d.iLoopEndFrame) : 0);
    // The plain extended header keeps its rate in 16.16 only; higher rates are read from the extended float.
    head.u8(standard ? kStandard : d.iFrameRate > UINT16_MAX ? kExtendedWholeRate : kExtended);
    head.u8(kMiddleC);
    if (!standard) {
      head.u32(frames);
      writeExtended(head, static_cast<double>(d.iFrameRate));
      head.zeros(12);  // no marker, instrument or recording chunks
      head.u16(static_cast<uint16_t>(bits));
      head.zeros(14);
    }
    if (const ZunResult result = target_.Write(head.data(), nullptr); failed(result)) return result;

    if (const ZunResult result = samples->SetPos(0); failed(result)) return result;
    Bytes piece(kCopyPiece - kCopyPiece % static_cast<size_t>(frameBytes));
    for (int64_t left = int64_t{frames} * frameBytes; left > 0;) {
      size_t got = 0;
      const auto want = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(piece.size())));
      const ZunResult read = samples->Read(MutableByteSpan(piece.data(), want), &got);
      if (failed(read) && read != kErrEndOfStream) return read;
      if (got == 0) return kErrEndOfStream;
      snd_SwapSamples(MutableByteSpan(piece.data(), got), bits);
      if (const ZunResult result = target_.Write(ByteSpan(piece.data(), got), nullptr); failed(result)) return result;
      left -= static_cast<int64_t>(got);
    }
    return kOk;
  }

 private:
  IZunStream& target_;
  SoundDescription format_;
};

constexpr ZunID kWrittenKinds[] = {IZunReceptorSoundStream::kId};

int64_t wholeRate(double rate) {
  return std::isfinite(rate) && rate > 0 && rate < static_cast<double>(kMaxFrameRate) ? static_cast<int64_t>(rate) : 0;
}

class SndReader final : public SoundReader, public IZunWriter {
 public:
  static constexpr ZunID kClassId = kSndSampleType;

  SndReader() : SoundReader({kSndSampleType, true, false}) {}

  void* QueryInterface(const ZunID& id, Ref<IZunUnknown>& holder) override {
    if (id != IZunWriter::kId) return SoundReader::QueryInterface(id, holder);
    holder = static_cast<IZunWriter*>(this);
    return static_cast<IZunWriter*>(this);
  }

  std::span<const ZunID> ReceptorKinds() override { return kWrittenKinds; }
  ZunResult CanWriteFrom(Ref<IZunReader> source) override {
    if (!source ||
        std::ranges::find(source->ReceptorKinds(), IZunReceptorSoundStream::kId) == source->ReceptorKinds().end())
      return kErrUnknownFormat;
    source_ = std::move(source);
    return kOk;
  }
  // The form has no options.
  ZunResult SetFormatDict(Ref<RegistryDict>) override { return kOk; }
  Ref<RegistryDict> GetFormatDict() override { return makeRef<RegistryDict>(); }
  Ref<RegistryDict> NewFormatDict() override { return makeRef<RegistryDict>(); }
  Ref<RegistryDict> NewInfoDict() override { return makeRef<RegistryDict>(); }
  ZunResult GetMaxItems(int64_t& count) override {
    count = 1;
    return source_ ? kOk : kErrBadParam;
  }
  ZunResult WriteFrom(IZunStream& stream) override {
    if (!source_) return kErrBadParam;
    const auto encoder = makeRef<SndEncoder>(stream);
    return source_->ReadInto(*encoder, IZunReceptorSoundStream::kId);
  }

 private:
  Ref<IZunReader> source_;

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
      // A sample of a size that is no whole number of bytes is held left-justified in the bytes that hold it: a 12-bit
      // one is read as the 16-bit sample its two bytes make.
      const int64_t bytes = (sampleSize + 7) / 8;
      d.iOffset = in.position();
      d.iBitsPerSample = bytes * 8;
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
      const bool cutShort = held < d.iSize;
      if (cutShort) {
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
        // Plain samples of the sample size, two's complement at every size as the name says, each in the whole bytes
        // that hold it, left-justified.
        const int64_t bytes = (sampleSize + 7) / 8;
        d.iSize = int64_t{packets} * channels * bytes;
        setSignedBytes(true);
        d.iBitsPerSample = bytes * 8;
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
        // Its packets are cut to those that the data holds whole, and the log still names it.
        if (cutShort) noteCutShort();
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
