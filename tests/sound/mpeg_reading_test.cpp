// MPEG audio and QLA files read through the readers, decoded by the sound services' chain, and sought in.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "platform/base/byte_writer.h"
#include "registry/registry.h"
#include "registry/streams/mem_stream.h"
#include "shell/module_table.h"
#include "sound/formats/sound_services.h"
#include "sound/readers/mpeg_scanner.h"
#include "sound/sound_reading.h"
#include "support/temp_folder.h"

namespace ruvi {
namespace {

Bytes fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The largest difference between two runs of 16-bit samples of the same length.
int maxDifference(ByteSpan a, ByteSpan b) {
  int worst = 0;
  for (size_t i = 0; i + 1 < std::min(a.size(), b.size()); i += 2) {
    int16_t x, y;
    std::memcpy(&x, &a[i], 2);
    std::memcpy(&y, &b[i], 2);
    worst = std::max(worst, std::abs(x - y));
  }
  return worst;
}

// Reads to the end of the stream. A filter's read that runs out of time answers success with nothing, as on a
// loaded machine; like the channel, which asks again at its next buffer, this asks again.
Bytes readAll(IZunStream& stream) {
  Bytes all;
  uint8_t buffer[3000];
  size_t got = 0;
  for (int emptyReads = 0; emptyReads < 100 && succeeded(stream.Read(buffer, &got));) {
    emptyReads = got == 0 ? emptyReads + 1 : 0;
    all.insert(all.end(), buffer, buffer + got);
  }
  return all;
}

// A QLA file over the frames. In the later layout four more bytes come before the version, and the data begins
// four bytes further past the header size.
Bytes qlaFile(const Bytes& frames, bool later, uint32_t rate, uint32_t sampleFrames,
              std::span<const std::pair<uint32_t, std::string>> cues) {
  const auto dataStart = static_cast<uint32_t>(324 + 40 * cues.size());
  ByteWriter out;
  out.u32(later ? dataStart - 8 : dataStart - 4);
  if (later) out.u32(0);
  out.u32(3);
  out.u32(rate);
  out.u32(64000);
  out.u32(0);
  out.u32(sampleFrames);
  out.u32(500);  // the loop, in milliseconds
  out.u32(900);
  out.u16(2);
  out.u16(2);
  out.bytes(asBytes("PELL"));
  out.zeros(320 - out.size());
  out.u32(static_cast<uint32_t>(cues.size()));
  for (const auto& [time, name] : cues) {
    out.u32(time);
    out.u32(0);
    std::string padded = name;
    padded.resize(32, '\0');
    out.bytes(asBytes(padded));
  }
  out.bytes(frames);
  return out.take();
}

class MpegFiles : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        folder_.run("sox -n -r 22050 -c 2 -b 16 in.wav synth 1 sine 300 sine 1200 gain -4 && "
                    "lame -t --quiet -b 64 in.wav a.mp3 && mpg123 -q -s a.mp3 > a.raw"));
    mp3_ = fileBytes(folder_ / "a.mp3");
    reference_ = fileBytes(folder_ / "a.raw");
  }

  TempFolder folder_;
  RegistryScope registry_{staticModules()};
  Bytes mp3_;
  Bytes reference_;
};

TEST_F(MpegFiles, DecodeThroughTheReaders) {
  const auto source = strm_NewMemory(mp3_);
  const std::optional<SoundMedia> stored = snd_ReadSound(*source, 0);
  ASSERT_TRUE(stored && stored->isCompressed());
  EXPECT_EQ(stored->data->size(), mp3_.size());
  EXPECT_EQ(stored->description->iFrameRate, 22050);
  EXPECT_EQ(stored->description->iNumChannels, 2);
  EXPECT_EQ(stored->description->iBitsPerSample, 0);

  const std::optional<DecodedSound> decoded = snd_OpenSoundStream(*source, 0);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->description.iBitsPerSample, 16);
  const Bytes pcm = readAll(*decoded->samples);
  ASSERT_EQ(pcm.size(), reference_.size());
  EXPECT_LE(maxDifference(pcm, reference_), 1);

  // Seeking restarts the decoder one frame early, so a frame that needs bits of the one before it still sounds.
  for (const int64_t at : {int64_t{0}, int64_t{2304 * 4 + 1000}, int64_t{2304 * 11}}) {
    ASSERT_EQ(decoded->samples->SetPos(at), kOk) << at;
    uint8_t some[2000];
    size_t got = 0;
    ASSERT_EQ(decoded->samples->Read(some, &got), kOk);
    ASSERT_EQ(got, sizeof some);
    EXPECT_LE(maxDifference(some, std::span(reference_).subspan(static_cast<size_t>(at), got)), 1) << at;
  }
}

// A player that wants 8-bit mono at twice the rate gets it from a compressed stereo file: decoded, its depth
// changed, mixed and then resampled.
TEST_F(MpegFiles, ConvertToThePreferredForm) {
  const auto source = strm_NewMemory(mp3_);
  const std::optional<SoundMedia> stored = snd_ReadSound(*source, 0);
  ASSERT_TRUE(stored);
  const auto prefs = makeRef<RegistryDict>();
  prefs->Put(key::kPrefFrameRate, int64_t{44100});
  prefs->Put(key::kPrefNumChannels, int64_t{1});
  prefs->Put(key::kPrefBitsSample, int64_t{8});
  const auto file = makeRef<CMemStream>(stored->data);
  file->Open(StreamMode::Read, StreamSettings::Random);
  SoundDescription out;
  Ref<IZunStream> stream;
  ASSERT_EQ(
      snd_SoundServices()->NewPreferredStream(*stored->description, file, kNoCompression, prefs.get(), out, stream),
      kOk);
  EXPECT_EQ(out.iFrameRate, 44100);
  EXPECT_EQ(out.iNumChannels, 1);
  EXPECT_EQ(out.iBitsPerSample, 8);
  EXPECT_EQ(out.iCompressionType, kNoCompression);
  const Bytes pcm = readAll(*stream);
  const size_t frames = reference_.size() / 4;
  EXPECT_NEAR(static_cast<double>(pcm.size()), 2.0 * frames, 4);
  // Output frame 2n lies on input frame n - 1: both channels summed, in unsigned 8 bits.
  int worst = 0;
  for (size_t n = 1; n < frames && 2 * n < pcm.size(); ++n) {
    int16_t left, right;
    std::memcpy(&left, &reference_[(n - 1) * 4], 2);
    std::memcpy(&right, &reference_[(n - 1) * 4 + 2], 2);
    const int expected = std::clamp((left + right) / 256 + 127, 0, 255);
    worst = std::max(worst, std::abs(pcm[2 * n] - expected));
  }
  EXPECT_LE(worst, 2);
}

// A tag in front of the frames is passed over, false sync words in it too.
TEST_F(MpegFiles, SkipTagsBeforeTheFrames) {
  Bytes tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 7, 0x68};  // 1000 bytes of tag follow
  for (int i = 0; i < 1000; ++i) tagged.push_back(i % 50 == 0 ? 0xFF : static_cast<uint8_t>(0xE0 | (i & 0x1F)));
  tagged.insert(tagged.end(), mp3_.begin(), mp3_.end());
  const auto source = strm_NewMemory(tagged);
  const std::optional<SoundMedia> info = snd_ReadSoundInfo(*source, 0);
  ASSERT_TRUE(info);
  const std::optional<DecodedSound> decoded = snd_OpenSoundStream(*source, 0);
  ASSERT_TRUE(decoded);
  const Bytes pcm = readAll(*decoded->samples);
  EXPECT_EQ(pcm.size(), reference_.size());
  EXPECT_LE(maxDifference(pcm, reference_), 1);
}

TEST_F(MpegFiles, ReadQlaWithCuePoints) {
  // Names are Mac Roman, whose non-breaking space is read as a space, as the streaming member reads them.
  const std::pair<uint32_t, std::string> cues[] = {{0, "start"}, {500, "caf\x8E"}, {900, "near\xCAthe end"}};
  for (const bool later : {false, true}) {
    const Bytes file = qlaFile(mp3_, later, 22050, static_cast<uint32_t>(reference_.size() / 4), cues);
    const auto source = strm_NewMemory(file);
    const std::optional<DecodedSound> decoded = snd_OpenSoundStream(*source, 0);
    ASSERT_TRUE(decoded) << later;
    ASSERT_EQ(decoded->cuePoints.size(), 3u);
    EXPECT_EQ(decoded->cuePoints[1].name, "caf\u00E9");
    EXPECT_EQ(decoded->cuePoints[2].name, "near the end");
    EXPECT_EQ(decoded->cuePoints[1].milliseconds, 500);
    EXPECT_EQ(decoded->cuePoints[2].milliseconds, 900);
    EXPECT_EQ(decoded->description.iLoopStartFrame, 11025);
    EXPECT_EQ(decoded->description.iLoopEndFrame, 19845);
    EXPECT_EQ(decoded->description.iLoopStart, 11025 * 4);
    const Bytes pcm = readAll(*decoded->samples);
    EXPECT_EQ(pcm.size(), reference_.size());
    EXPECT_LE(maxDifference(pcm, reference_), 1) << later;
  }
}

TEST_F(MpegFiles, DamagedFilesFailOrPlayOn) {
  // Video containers and text are no MPEG audio, and a QLA header whose loop lies beyond any position is damaged.
  const Bytes loopBeyondRange = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x36,
                                 0x39, 0x39, 0x24, 0x12, 0x88, 0xca, 0x00, 0xa0, 0x00, 0x00, 0x00, 0x00, 0x60, 0x00,
                                 0x24, 0x23, 0xff, 0xff, 0xff, 0xff, 0x39, 0x24, 0x23, 0x12, 0x88, 0xca};
  for (const Bytes& file :
       {toBytes("....ftypisom and more"), toBytes("no frames at all, only words"), loopBeyondRange}) {
    const auto source = strm_NewMemory(file);
    EXPECT_FALSE(snd_ReadSound(*source, 0));
    EXPECT_FALSE(snd_ReadSoundInfo(*source, 0));
  }
  // Junk in the middle costs a few frames and no more.
  Bytes damaged = mp3_;
  for (size_t i = 3000; i < 3400; ++i) damaged[i] = static_cast<uint8_t>(i * 13);
  const auto source = strm_NewMemory(damaged);
  const std::optional<DecodedSound> decoded = snd_OpenSoundStream(*source, 0);
  ASSERT_TRUE(decoded);
  const Bytes pcm = readAll(*decoded->samples);
  EXPECT_GT(pcm.size(), reference_.size() * 3 / 4);
  EXPECT_LE(pcm.size(), reference_.size());
}

// The frames of a stream that goes by once are counted as mpg123 decodes them, in whatever pieces they come, behind a
// tag at the end too, and past damage between them or after them.
TEST(MpegFrameTally, CountsTheFramesOfAStreamAsItGoesBy) {
  TempFolder folder;
  ASSERT_TRUE(
      folder.run("sox -n -r 44100 -c 1 -b 16 a.wav synth 1 whitenoise fade h 0.8 2>/dev/null && "
                 "lame -t --quiet -V 2 a.wav v.mp3 && mpg123 -q -s v.mp3 > v.raw"));
  const std::string file = folder.read("v.mp3");
  const int64_t decoded = static_cast<int64_t>(folder.read("v.raw").size()) / 2;
  std::string tag = "TAG" + std::string(125, ' ');
  std::string damaged = file;
  damaged.insert(file.size() / 2, 300, '\x55');
  const struct {
    std::string name, bytes;
    std::optional<int64_t> samples;
  } cases[] = {{"whole", file, decoded},
               {"tagged", file + tag, decoded},
               {"damaged", damaged, decoded},
               {"followed by damage", file + std::string(300, '\x55'), decoded}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ByteSpan bytes(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
    const std::optional<MpegFrameInfo> first = MpegHeaderScanner::ReadHeaderAt(bytes);
    ASSERT_TRUE(first);
    MpegFrameTally tally(*first, 0);
    for (size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 3 % 1000 + 1) {
      if (at < file.size()) {
        EXPECT_FALSE(tally.samples(std::ssize(bytes))) << "before the last frame";
      }
      tally.take(bytes.subspan(at, std::min(piece, bytes.size() - at)));
    }
    EXPECT_EQ(tally.samples(std::ssize(bytes)), c.samples);
  }
}

}  // namespace
}  // namespace ruvi
