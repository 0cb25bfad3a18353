// AIFF and AIFF-C files: a FORM of chunks, big-endian, with the format in COMM, the samples in SSND, markers in MARK
// and the sustain loop, which names two markers, in INST.
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/base/four_cc.h"
#include "platform/text/text.h"
#include "sound/cues/cue_points.h"
#include "sound/readers/readers.h"
#include "sound/readers/sound_reader.h"
#include "sound/readers/stream_fields.h"

namespace ruvi {

namespace {

constexpr uint16_t kNoMarker = 0xFFFF;
constexpr int32_t kCompressedCommSize = 19;  // from here on COMM names the compression

// A marker set as the readers pass it on: a dictionary under each marker's id in decimal.
RegistryDict& newAnchor(RegistryDict& set, int64_t id, int64_t frame) {
  RegistryDict& anchor = set.NewSubDict(std::to_string(id));
  anchor.Put(key::kAnchorId, id);
  anchor.Put(key::kAnchorFrameStart, frame);
  return anchor;
}

class AiffReader final : public SoundReader {
 public:
  static constexpr ZunID kClassId = kAiffSampleType;

  AiffReader() : SoundReader({kAiffSampleType, true, true}) {}

 private:
  ZunResult ParseHeader(IZunStream& stream, IZunReceptorAnchors* anchors, SoundDescription& d) override {
    StreamFields in(stream, ByteOrder::Big);
    uint64_t formSize = 0;
    bool sawComm = false;
    bool sawSound = false;
    uint32_t compression = 0;
    uint16_t loopBegin = kNoMarker;
    uint16_t loopEnd = kNoMarker;
    uint16_t channels = 0;
    uint32_t frames = 0;
    uint16_t bits = 0;
    double rate = 0;
    Ref<RegistryDict> markers;

    uint64_t at = 0;
    while (true) {
      if (!in.seek(static_cast<int64_t>(at))) break;
      const uint32_t id = in.fourCC();
      const int32_t size = in.i32();
      const auto q = static_cast<uint64_t>(in.position());
      // A header cut short ends the walk; what was found so far decides.
      if (!in.ok() || size < 0) break;
      if (id == fourCC("FORM")) {
        formSize = static_cast<uint32_t>(size);
        at = q + 4;
        if (at > formSize) break;
        continue;
      }
      if (id == fourCC("COMM")) {
        channels = in.u16();
        frames = in.u32();
        bits = in.u16();
        rate = in.extended();
        compression = size >= kCompressedCommSize ? in.fourCC() : 0;
        if (!in.ok()) return in.result();
        sawComm = true;
      } else if (id == fourCC("SSND")) {
        // The samples begin the chunk's offset past its offset and block-size fields; writers that align their
        // samples to blocks put bytes of no sound there.
        const int64_t offset = in.u32();
        if (!in.ok()) return in.result();
        d.iOffset = static_cast<int64_t>(q + 8) + offset;
        d.iSize = std::max<int64_t>(size - 8 - offset, 0);
        sawSound = true;
      } else if (id == fourCC("MARK")) {
        if (const ZunResult result = ParseMarkers(in, markers); failed(result)) return result;
      } else if (id == fourCC("INST")) {
        in.seek(static_cast<int64_t>(q + 8));
        if (in.u16() != 0) {
          loopBegin = in.u16();
          loopEnd = in.u16();
        }
        if (!in.ok()) return in.result();
      }
      at = q + static_cast<uint32_t>(size) + (size & 1);
      if (at > formSize) break;
    }
    if (!sawComm || !sawSound) return kErrBadSoundFile;

    d.iLoopStartFrame = d.iLoopEndFrame = 0;
    if (markers) {
      const auto keyOf = [](uint16_t id) { return std::to_string(static_cast<int16_t>(id)); };
      // A loop that names a marker the file does not hold is no loop; the sound and its other markers are whole.
      const bool loopFound = std::ranges::all_of(std::array{loopBegin, loopEnd}, [&](uint16_t id) {
        return id == kNoMarker || markers->subDict(keyOf(id)) != nullptr;
      });
      for (const auto& [id, field] : {std::pair{loopBegin, &d.iLoopStartFrame}, std::pair{loopEnd, &d.iLoopEndFrame}}) {
        if (id == kNoMarker || !loopFound) continue;
        const std::string name = keyOf(id);
        if (const ZunResult result = markers->subDict(name)->Get(key::kAnchorFrameStart, *field); failed(result))
          return result;
        markers->Remove(name);
      }
      if (anchors) {
        if (const ZunResult result = DeliverAnchors(*anchors, *markers); failed(result)) return result;
      }
    }
    // Plain samples of any size are kept left-justified in whole bytes, their low bits zero, so a 12-bit sample is
    // read as the 16-bit sample that its two bytes hold and a 20-bit one as a 24-bit sample.
    const bool plain = compression == 0 || compression == fourCC("NONE") || compression == fourCC("twos") ||
                       compression == fourCC("sowt");
    d.iBitsPerSample = plain ? (bits + 7) / 8 * 8 : bits;
    d.iNumChannels = channels;
    d.iBytesPerSample = (bits + 7) / 8;
    d.iBytesPerFrame = channels * d.iBytesPerSample;
    d.iNumFrames = frames;
    d.iFrameRate = std::isfinite(rate) && rate > 0 && rate < kMaxFrameRate ? static_cast<int64_t>(rate) : 0;
    d.iPlaybackStart = d.iPlaybackStartFrame = 0;
    d.iLoopStart = d.iLoopStartFrame * d.iBytesPerFrame;
    d.iLoopEnd = d.iLoopEndFrame * d.iBytesPerFrame;
    d.iPlaybackEnd = d.iBytesPerFrame * d.iNumFrames;
    d.iPlaybackEndFrame = d.iNumFrames;
    d.iByteRate = d.iFrameRate * d.iBytesPerFrame;
    d.iCompressionType = kNoCompression;
    d.SampleType = kAiffSampleType;
    d.uPlatformData = {};
    d.iBytesPerBlock = 0;
    // AIFF-C names plain samples too, in either byte order.
    if (compression == fourCC("NONE") || compression == fourCC("twos") || compression == fourCC("sowt")) {
      setByteSwap(compression != fourCC("sowt"));
      compression = 0;
    }
    if (compression != 0) {
      ZunID compressor;
      if (const ZunResult result = snd_SoundServices()->FindCompressor(nullptr, compression, d, compressor);
          failed(result)) {
        return result;
      }
      d.iCompressionType = compressor;
    }
    return snd_IsPlausibleSound(d) ? kOk : kErrBadSoundFile;
  }

  static ZunResult ParseMarkers(StreamFields& in, Ref<RegistryDict>& markers) {
    markers = makeRef<RegistryDict>();
    const uint16_t count = in.u16();
    for (uint16_t i = 0; i < count && in.ok(); ++i) {
      const auto id = static_cast<int16_t>(in.u16());
      const uint32_t position = in.u32();
      const uint8_t length = in.u8();
      std::string stored = in.text(length);
      if (length % 2 == 0) in.u8();
      if (!in.ok()) break;
      // Some writers count the NUL that ends a name in its length; the name is what comes before it.
      stored.resize(std::min(stored.find('\0'), stored.size()));
      // AIFF comes from the Mac, and its writers keep names in the Mac's own character set unless they write UTF-8.
      const std::string name = txt_IsValidUtf8(stored) ? stored : cue_NameFromMacRoman(stored);
      newAnchor(*markers, id, position).Put(key::kAnchorLabel, name);
    }
    if (!in.ok()) markers = nullptr;
    return in.result();
  }
};

}  // namespace

RegistryDict& snd_NewAnchor(RegistryDict& set, int64_t id, int64_t frame) { return newAnchor(set, id, frame); }

ClassRow snd_AiffReaderClass() { return classRow<AiffReader>(); }

void snd_RegisterAiffReader(RegCache& cache) {
  snd_RegisterReader(cache, kAiffSampleType, {"AIFF Sound", format::kAiff, "AIFFAIFC", "*.aif;*.aiff;*.aifc"}, false,
                     true);
}

}  // namespace ruvi
