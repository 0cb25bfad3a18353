// MPEG audio files: the first frame that another frame confirms gives the format; a Xing header, the count of the
// frames or, for older movies, the bit rate gives the length.
#include <algorithm>
#include <charconv>
#include <cstring>

#include "interfaces/host/movie.h"
#include "interfaces/host/player.h"
#include "interfaces/symbol.h"
#include "sound/readers/mpeg_scanner.h"
#include "sound/readers/readers.h"
#include "sound/readers/sound_reader.h"

namespace ruvi {

namespace {

constexpr int kMonoMode = 3;
constexpr size_t kXingBytes = 256;
// Movies saved before this version estimate the length of a file without a Xing header from its bit rate.
constexpr int64_t kFrameLengthVersion = 801;
constexpr double kBitRateEstimate = 1.031;

// The file version of the movie that plays, or 0.
int64_t activeMovieVersion(IZunCallback& callback) {
  const auto player = query<IZunVtPlayer>(callback);
  Ref<IZunVtMovie> movie;
  if (!player || failed(player->GetActiveMovie(movie)) || !movie) return 0;
  ScriptValue version;
  if (failed(movie->GetProp(sym::movieFileVersion, version))) return 0;
  if (version.isInteger()) return version.integer();
  const std::string_view text = version.text();
  int64_t number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

class MpegReader final : public SoundReader {
 public:
  static constexpr ZunID kClassId = kMpegSampleType;

  explicit MpegReader(IZunCallback& callback)
      : SoundReader({kMpegSampleType, true, false}), movieFileVersion_(activeMovieVersion(callback)) {}

 private:
  ZunResult ParseHeader(IZunStream& stream, IZunReceptorAnchors*, SoundDescription& d) override {
    uint8_t start[8] = {};
    size_t got = 0;
    if (const ZunResult result = stream.SetPos(0); failed(result)) return result;
    stream.Read(start, &got);
    // Video containers are left to other readers.
    if (got < 8 || std::memcmp(start + 4, "ftyp", 4) == 0 || std::memcmp(start, "MP4", 3) == 0 ||
        std::memcmp(start, "VMV", 3) == 0) {
      stream.SetPos(0);
      return kErrNothingYet;
    }
    if (const ZunResult result = stream.SetPos(0); failed(result)) return result;
    MpegHeaderScanner scanner{Ref<IZunStream>(&stream)};
    MpegFrameInfo frame;
    if (const ZunResult result = scanner.FindFrame(frame); failed(result)) return result;

    int64_t end = 0;
    if (const ZunResult result = stream.GetEnd(end); failed(result)) return result;
    d = {};
    d.iOffset = frame.frameStart / 8;
    d.iFrameRate = static_cast<int64_t>(frame.sampleRate * 1000.0);
    d.iByteRate = int64_t{frame.bitrate} * 125;
    d.iBytesPerSample = 2;
    d.iNumChannels = frame.channelMode == kMonoMode ? 1 : 2;
    d.iSize = end - d.iOffset;

    uint8_t first[kXingBytes] = {};
    if (succeeded(stream.SetPos(d.iOffset))) stream.Read(first, &got);
    const std::optional<XingHeader> xing = xing_ReadHeader(std::span(first, got));
    if (xing && (xing->flags & XingHeader::kHasFrames) && xing->frames > 0) {
      d.iNumFrames = int64_t{xing->frames} * frame.samplesPerFrame;
      // A file that ends before the bytes that the header counts holds only the frames before its end, past the
      // header's own frame.
      if ((xing->flags & XingHeader::kHasBytes) && xing->bytes > d.iSize) {
        MpegHeaderScanner frames{Ref<IZunStream>(&stream)};
        int64_t samples = 0;
        frames.CountFrames(frame, end, &samples);
        const int64_t held = samples - frame.samplesPerFrame;
        if (held < d.iNumFrames) {
          d.iNumFrames = std::max<int64_t>(held, 0);
          noteCutShort();
        }
      }
    } else if (movieFileVersion_ >= kFrameLengthVersion) {
      // Without a count of them the frames are counted, since their lengths vary with the rate of a variable-rate
      // file; frames of another version, whose rate is another too, decode to a number of samples of their own. A Xing
      // header that gives no count is a frame that decodes to nothing.
      MpegHeaderScanner frames{Ref<IZunStream>(&stream)};
      frames.CountFrames(frame, end, &d.iNumFrames);
      // Frames not yet come from a server cannot be counted: the file's length is the first frame's times as many
      // as fit in it.
      const int64_t frameBytes = (frame.nextFrame - frame.frameStart) / 8;
      if (frames.stillArriving() && frameBytes > 0)
        d.iNumFrames = std::max(d.iNumFrames, d.iSize / frameBytes * frame.samplesPerFrame);
      if (xing) d.iNumFrames = std::max<int64_t>(d.iNumFrames - frame.samplesPerFrame, 0);
    } else {
      d.iNumFrames = d.iByteRate > 0
                         ? static_cast<int64_t>(static_cast<double>(d.iSize) * kBitRateEstimate /
                                                static_cast<double>(d.iByteRate) * static_cast<double>(d.iFrameRate))
                         : 0;
    }
    d.iPlaybackEnd = d.iSize;
    d.iPlaybackEndFrame = d.iNumFrames;
    d.iBytesPerFrame = d.iBytesPerSample * d.iNumChannels;
    d.SampleType = kMpegSampleType;
    std::memcpy(d.uPlatformData.data(), &d.iSize, sizeof d.iSize);
    ZunID compressor;
    if (const ZunResult result = snd_SoundServices()->FindCompressor(nullptr, frame.layer, d, compressor);
        failed(result)) {
      return result;
    }
    d.iCompressionType = compressor;
    if (!snd_IsPlausibleSound(d)) return kErrBadSoundFile;
    return stream.SetPos(d.iOffset);
  }

  int64_t movieFileVersion_;
};

}  // namespace

ClassRow snd_MpegReaderClass() { return classRow<MpegReader>(); }

void snd_RegisterMpegReader(RegCache& cache) {
  snd_RegisterReader(cache, kMpegSampleType,
                     {"MP3 Audio", format::kMpeg3, "MPG3Mp3 PLAYMP3 MPEG", "*.mp3;*.mp2", "nQst"}, true, true);
}

}  // namespace ruvi
