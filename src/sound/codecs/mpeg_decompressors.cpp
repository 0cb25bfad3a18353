// The decompressors of MPEG audio files and of QLA files, whose data is MPEG audio frames too. The layer III module
// decodes; these add the arithmetic of formats and seeking by the frames' headers.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "interfaces/decompress.h"
#include "registry/registry.h"
#include "sound/codecs/codecs.h"
#include "sound/formats/format_dict.h"
#include "sound/readers/mpeg_scanner.h"
#include "sound/readers/sound_reader.h"

namespace ruvi {

namespace {

constexpr int64_t kLayer3Code = 3;
constexpr int kMonoMode = 3;
constexpr int64_t kMaxMainDataBegin = 511;  // bytes that a frame may take from the frames before it
constexpr size_t kXingBytes = 256;          // of the first frame, enough for a Xing header
constexpr size_t kHeaderBytes = 4;

int64_t platformWord(const SoundDescription& d, size_t index) {
  int64_t value = 0;
  std::memcpy(&value, d.uPlatformData.data() + index * 8, 8);
  return value;
}

// The loop of a QLA file, kept in milliseconds, as positions of the decoded sound scaled by `scale`.
void qlaLoop(SoundDescription& d, double scale) {
  const double start = static_cast<double>(platformWord(d, 1)) * static_cast<double>(d.iFrameRate) * scale;
  const double end = static_cast<double>(platformWord(d, 2)) * static_cast<double>(d.iFrameRate) * scale;
  const auto frame = static_cast<double>(d.iBytesPerFrame);
  d.iLoopStartFrame = static_cast<int64_t>(start / 1000);
  d.iLoopStart = static_cast<int64_t>(start * frame / 1000);
  d.iLoopEndFrame = static_cast<int64_t>(end / 1000);
  d.iLoopEnd = static_cast<int64_t>(end * frame / 1000);
}

// The bytes of a frame that go to the bits that later frames may take: all but its header, check word and side
// information.
int64_t mainDataBytes(const MpegFrameInfo& f) {
  constexpr int64_t kSideBytes[2][2] = {{17, 32}, {9, 17}};  // MPEG-1, then the others; one channel, then two
  const int64_t side = kSideBytes[f.versionIndex == 1 ? 0 : 1][f.channelMode == kMonoMode ? 0 : 1];
  return std::max<int64_t>(0, (f.nextFrame - f.frameStart) / 8 - int64_t{kHeaderBytes} - side - (f.crcPresent ? 2 : 0));
}

// Passes what the decoder writes on to the stream beyond, less the first bytes: the decoded frames that a QLA file's
// header says its encoder put before the sound.
class LeadDroppingStream final : public Component<IZunStream> {
 public:
  LeadDroppingStream(IZunStream& destination, int64_t lead) : destination_(destination), lead_(lead) {}
  int64_t lead() const { return lead_; }

  ZunResult Write(ByteSpan bytes, size_t* count) override {
    if (count) *count = 0;
    const auto dropped = static_cast<size_t>(std::min<int64_t>(lead_, static_cast<int64_t>(bytes.size())));
    lead_ -= static_cast<int64_t>(dropped);
    size_t took = 0;
    ZunResult result = kOk;
    if (dropped < bytes.size()) result = destination_.Write(bytes.subspan(dropped), &took);
    // Bytes dropped are taken even when the stream beyond is full.
    if (result == kErrStreamFull && dropped > 0) result = kOk;
    if (count) *count = dropped + took;
    return result;
  }
  ZunResult Open(StreamMode, StreamSettings) override { return kOk; }
  ZunResult Close() override { return kOk; }
  ZunResult Read(MutableByteSpan, size_t* count) override {
    if (count) *count = 0;
    return kErrNotImplemented;
  }
  ZunResult ReadAhead(MutableByteSpan, size_t* count) override {
    if (count) *count = 0;
    return kErrNotImplemented;
  }
  ZunResult GetPos(int64_t&) override { return kErrNotImplemented; }
  ZunResult SetPos(int64_t) override { return kErrNotImplemented; }
  ZunResult GetEnd(int64_t&) override { return kErrNotImplemented; }
  ZunResult Flush() override { return kOk; }
  ZunResult GetModeAndSettings(StreamMode& mode, StreamSettings& settings) override {
    mode = StreamMode::Write;
    settings = StreamSettings::Sequential;
    return kOk;
  }

 private:
  IZunStream& destination_;
  int64_t lead_;
};

template <bool Qla>
class MpegDecompressor final : public Component<IZunSoundDecompress, IZunCompressionInfo> {
 public:
  static constexpr ZunID kClassId = Qla ? kQlaDecompressClassId : kMpegDecompressClassId;

  ZunResult GetDecompressedFormat(RegistryDict& dict) override {
    return snd_RewriteFormat(dict, [](SoundDescription& d) {
      d.iSize = d.iNumFrames * d.iBytesPerFrame;
      if constexpr (Qla) {
        d.iPlaybackStart = d.iPlaybackStartFrame = 0;
        qlaLoop(d, 1.0);
        d.iPlaybackEnd = d.iSize + d.iOffset;
      } else {
        d.iPlaybackEnd = d.iSize;
      }
      d.iCompressionType = kNoCompression;
      d.iBitsPerSample = d.iBytesPerSample * 8;
    });
  }

  ZunResult GetCompressedFormat(RegistryDict& dict) override {
    return snd_RewriteFormat(dict, [](SoundDescription& d) {
      const int64_t compressed = platformWord(d, 0);
      if constexpr (Qla) {
        d.iPlaybackStart = d.iPlaybackStartFrame = 0;
        qlaLoop(d, d.iNumFrames > 0 ? static_cast<double>(compressed) / static_cast<double>(d.iNumFrames) : 0.0);
        d.iSize = compressed;
        d.iPlaybackEnd = compressed + d.iOffset;
      } else {
        d.iSize = d.iPlaybackEnd = compressed;
      }
      d.iCompressionType = kClassId;
      d.iBitsPerSample = 0;
    });
  }

  ZunResult AdaptFormat(RegistryDict& dict) override {
    ZunID type;
    if (const ZunResult result = dict.Get(key::kSoundSampleType, type); failed(result)) return result;
    if constexpr (Qla) {
      return type == kQlaSampleType ? kOk : kErrNoCompressor;
    } else {
      int64_t output = 0;
      if (const ZunResult result = dict.Get(key::kSoundOutputFormatId, output); failed(result)) return result;
      return type == kMpegSampleType && output == kLayer3Code ? kOk : kErrNoCompressor;
    }
  }

  // A QLA file's decoded sound begins after the lead that its header counts, as its streaming member plays it: the
  // frames that the header counts, and every place in them, come after the lead.
  ZunResult Begin(RegistryDict& sourceFormat, IZunStream& source, RegistryDict& format, IZunStream&) override {
    if (!decoder_) {
      if (const ZunResult result = reg_CreateInstance(kLayer3ClassId, decoder_); failed(result)) return result;
    }
    if constexpr (Qla) {
      const int64_t frames = sourceFormat.getOr<int64_t>(key::kSoundPlaybackStartFrame, 0);
      const int64_t frameBytes = format.getOr<int64_t>(key::kSoundBytesPerFrame, 0);
      lead_ = frames > 0 && frameBytes > 0 ? frames * frameBytes : 0;
      leadToDrop_ = lead_;
    }
    return decoder_->Begin(source, &kLayer3FormatId);
  }

  // Restarts the decoder at a frame's header. It starts some frames early and drops their samples: the frame before
  // the wanted one must decode whole to give the wanted one its overlap, and the frames before that hold the bits
  // that it may take from them.
  ZunResult Seek(int64_t position, IZunStream& source, IZunStream&, int64_t& skip) override {
    if (!decoder_) return kErrNoSource;
    if constexpr (Qla) {
      // The skip takes the lead as well.
      position += lead_;
      leadToDrop_ = 0;
    }
    if (const ZunResult result = source.SetPos(0); failed(result)) return result;
    // A first frame that holds a Xing header decodes to nothing.
    std::array<uint8_t, kXingBytes> start{};
    size_t got = 0;
    source.Read(start, &got);
    const bool xing = xing_ReadHeader(std::span(start).first(got)).has_value();
    if (const ZunResult result = source.SetPos(0); failed(result)) return result;
    MpegHeaderScanner scanner{Ref<IZunStream>(&source)};
    auto bytesOf = [&](const MpegFrameInfo& f) {
      if (xing && f.frameStart == 0) return int64_t{0};
      return f.samplesPerFrame * (f.channelMode == kMonoMode ? 2 : 4);
    };
    int64_t end = 0;
    if (const ZunResult result = source.GetEnd(end); failed(result)) return result;
    int64_t remaining = position;
    std::vector<MpegFrameInfo> frames;
    while (frames.empty() || remaining >= bytesOf(frames.back())) {
      MpegFrameInfo next;
      const ZunResult found = frames.empty() ? scanner.FindFrame(next) : scanner.FollowFrame(frames.back(), end, next);
      if (failed(found)) {
        // The end of the sound is a place too: just past the last frame, whose samples are then skipped whole.
        if (!frames.empty() && remaining == bytesOf(frames.back())) break;
        return found;
      }
      if (!frames.empty()) remaining -= bytesOf(frames.back());
      frames.push_back(next);
    }
    size_t restart = frames.size() - 1;
    if (restart > 0) {
      --restart;
      int64_t reservoir = 0;
      while (restart > 0 && reservoir < kMaxMainDataBegin) {
        --restart;
        reservoir += mainDataBytes(frames[restart]);
      }
    }
    if (const ZunResult result = source.SetPos(frames[restart].frameStart / 8); failed(result)) return result;
    decoder_->End();
    if (const ZunResult result = decoder_->Begin(source, &kLayer3FormatId); failed(result)) return result;
    skip = remaining;
    for (size_t i = restart; i + 1 < frames.size(); ++i) skip += bytesOf(frames[i]);
    return kOk;
  }

  ZunResult Process(IZunStream& source, IZunStream& destination) override {
    if (!decoder_) return kErrNoSource;
    if (Qla && leadToDrop_ > 0) {
      const auto dropper = makeRef<LeadDroppingStream>(destination, leadToDrop_);
      const ZunResult result = decoder_->DecompressToStream(source, *dropper);
      leadToDrop_ = dropper->lead();
      return result;
    }
    return decoder_->DecompressToStream(source, destination);
  }

  ZunResult End(IZunStream*, IZunStream*) override {
    if (!decoder_) return kErrNoSource;
    const ZunResult result = decoder_->End();
    if (succeeded(result)) decoder_ = nullptr;
    return result;
  }

  ZunResult Abort() override {
    if (!decoder_) return kErrNoSource;
    return decoder_->Abort();
  }

 private:
  Ref<IZunCmpDecompress> decoder_;
  int64_t lead_ = 0;        // decoded bytes before the sound
  int64_t leadToDrop_ = 0;  // of them, those still to come from the decoder
};

}  // namespace

ClassRow snd_MpegDecompressClass() { return classRow<MpegDecompressor<false>>(); }
ClassRow snd_QlaDecompressClass() { return classRow<MpegDecompressor<true>>(); }

void snd_RegisterMpegDecompressors(RegCache& cache) {
  cache.AddEntry(kMpegDecompressClassId, IZunSoundDecompress::kId)
      .Put(key::kCompressorFormat, kMpegSampleType)
      .Put(key::kCompressorName, std::string("MPEG Layer III"))
      .Put(key::kCompressorId, kLayer3Code);
  cache.AddEntry(kQlaDecompressClassId, IZunSoundDecompress::kId)
      .Put(key::kCompressorFormat, kQlaSampleType)
      .Put(key::kCompressorName, std::string("QLA"));
}

}  // namespace ruvi
