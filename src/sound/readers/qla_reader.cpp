// QLA streaming audio files: MPEG audio frames behind a header of the player's own, with the loop in milliseconds and
// cue points. Files are read in either of the two layouts that writers used: the later one has four more bytes
// before the version.
#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/base/four_cc.h"
#include "sound/cues/cue_points.h"
#include "sound/readers/readers.h"
#include "sound/readers/sound_reader.h"
#include "sound/readers/stream_fields.h"

namespace ruvi {

namespace {

constexpr uint32_t kPlainHeaderSize = 36;
constexpr uint32_t kExtendedVersion = 3;  // and later: the tag, the extended fields and cue points
constexpr int64_t kCueCountAt = 320;
constexpr size_t kCueNameBytes = 32;
constexpr uint32_t kMaxCues = 10000;
// A version is a small number and a sample rate is not; that tells the layouts apart.
constexpr uint32_t kLowestRate = 1000;

class QlaReader final : public SoundReader {
 public:
  static constexpr ZunID kClassId = kQlaSampleType;

  QlaReader() : SoundReader({kQlaSampleType, true, false}) {}

 private:
  // A loop point that no position can hold is a damaged header.
  static std::optional<int64_t> wholePosition(double value) {
    constexpr double kBeyond = 0x1p63;
    if (!(value > -kBeyond && value < kBeyond)) return std::nullopt;
    return static_cast<int64_t>(value);
  }

  ZunResult ParseHeader(IZunStream& stream, IZunReceptorAnchors* anchors, SoundDescription& d) override {
    StreamFields in(stream, ByteOrder::Big);
    const int64_t base = in.position();
    const uint32_t headerSize = in.u32();
    uint32_t version = in.u32();
    uint32_t rate = in.u32();
    int64_t dataStart = int64_t{headerSize} + 4;
    const bool later = in.ok() && rate < kLowestRate;
    if (later) {
      // 0 header size, 4 unused, 8 version, 12 rate; the data follows header size + 8.
      version = rate;
      rate = in.u32();
      dataStart = int64_t{headerSize} + 8;
    }
    const uint32_t bitRate = in.u32();
    const uint32_t startFrame = in.u32();
    const uint32_t frames = in.u32();
    int64_t loopStart = in.i32();
    int64_t loopEnd = in.i32();
    const int16_t bytesPerSample = in.i16();
    const int16_t channels = in.i16();
    uint32_t cueCount = 0;
    if (version >= kExtendedVersion) {
      if (in.fourCC() != fourCC("PELL") && in.ok()) return kErrBadSoundFile;
      if (in.seek(base + kCueCountAt)) cueCount = in.u32();
    } else if (!later && headerSize != kPlainHeaderSize) {
      return kErrBadSoundFile;
    }
    if (!in.ok()) return in.result();
    const int64_t end = in.end();
    if (!in.ok()) return in.result();

    d = {};
    d.iOffset = dataStart;
    d.iSize = std::max<int64_t>(0, end - d.iOffset);
    d.iPlaybackStartFrame = startFrame;
    if (loopStart == -1) loopStart = 0;
    if (loopEnd == -1) loopEnd = 0;
    d.iPlaybackEnd = d.iSize;
    d.iPlaybackEndFrame = d.iNumFrames = frames;
    d.iFrameRate = rate;
    d.iByteRate = bitRate >> 3;
    d.iBytesPerSample = bytesPerSample;
    d.iNumChannels = channels;
    d.iBytesPerFrame = int64_t{bytesPerSample} * channels;
    d.SampleType = kQlaSampleType;
    const int64_t words[3] = {d.iSize, loopStart, loopEnd};
    std::memcpy(d.uPlatformData.data(), words, sizeof words);
    if (frames > 0) {
      // The byte fields of a compressed description count its compressed bytes, so a loop point in milliseconds
      // lies where that share of the frames lies in them. Decoding places the loop again from the milliseconds.
      const double scale = static_cast<double>(rate) * static_cast<double>(d.iSize) / frames;
      const std::optional<int64_t> points[] = {wholePosition(static_cast<double>(loopStart) * scale / 1000),
                                               wholePosition(static_cast<double>(loopEnd) * scale / 1000)};
      if (std::ranges::any_of(points, [](const auto& point) { return !point; })) return kErrBadSoundFile;
      d.iLoopStart = *points[0];
      d.iLoopEnd = *points[1];
      if (d.iBytesPerFrame > 0) {
        d.iLoopStartFrame = d.iLoopStart / d.iBytesPerFrame;
        d.iLoopEndFrame = d.iLoopEnd / d.iBytesPerFrame;
      }
    }
    ZunID compressor;
    if (const ZunResult result = snd_SoundServices()->FindCompressor(nullptr, 3, d, compressor); failed(result)) {
      return result;
    }
    d.iCompressionType = compressor;
    if (!snd_IsPlausibleSound(d) || d.iBytesPerSample < 1) return kErrBadSoundFile;

    if (cueCount > 0 && anchors) {
      if (const ZunResult result = deliverCues(in, *anchors, std::min(cueCount, kMaxCues), d); failed(result)) {
        return result;
      }
    }
    return stream.SetPos(base + d.iOffset);
  }

  static ZunResult deliverCues(StreamFields& in, IZunReceptorAnchors& anchors, uint32_t count,
                               const SoundDescription& d) {
    AnchorSetInfo info;
    info.flags = AnchorSetInfo::kHasCount;
    info.count = count;
    if (const ZunResult result = anchors.Begin(info); failed(result)) return result;
    ZunResult outcome = kOk;
    for (uint32_t i = 0; i < count && succeeded(outcome); ++i) {
      const uint32_t time = in.u32();
      in.u32();
      const std::string name = cue_NameFromMacRoman(in.text(kCueNameBytes));
      if (!in.ok()) {
        outcome = in.result();
        break;
      }
      const auto anchor = makeRef<RegistryDict>();
      anchor->Put(key::kAnchorFrameStart,
                  static_cast<int64_t>(static_cast<double>(d.iFrameRate) / 1000.0 * static_cast<double>(time)));
      anchor->Put(key::kAnchorLabel, name);
      outcome = anchors.AddAnchor(*anchor);
    }
    const ZunResult ended = anchors.End();
    return failed(outcome) ? outcome : ended;
  }
};

}  // namespace

ClassRow snd_QlaReaderClass() { return classRow<QlaReader>(); }

void snd_RegisterQlaReader(RegCache& cache) {
  snd_RegisterReader(cache, kQlaSampleType, {"QLA Sound", format::kQla, "QlaT", "*.qla", "nQst"}, false, true);
}

}  // namespace ruvi
