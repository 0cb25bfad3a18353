// Sound resources, ima4 packets, compressed sound chunks of movie files, and the normalising of descriptions.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "container/decompressors.h"
#include "platform/base/byte_writer.h"
#include "registry/registry.h"
#include "shell/module_table.h"
#include "sound/formats/sound_ids.h"
#include "sound/sound_reading.h"
#include "support/temp_folder.h"
#include "support/wave_file.h"

namespace ruvi {
namespace {

constexpr uint32_t kRate22050 = 0x56220000;  // 16.16
constexpr uint32_t kRate11025 = 0x2B110000;

// A sound resource of format 2 with one command and a standard header, or of format 1 with one data format.
ByteWriter resourceHead(uint16_t format) {
  ByteWriter out;
  out.u16(format);
  if (format == 1) {
    out.u16(1);
    out.u16(5);
    out.u32(0x80);
  } else {
    out.u16(7);  // the reference count, which does not matter
  }
  out.u16(1);
  out.u16(0x8051);
  out.u16(0);
  out.u32(20);
  return out;
}

void standardHeader(ByteWriter& out, uint32_t length, uint32_t rate, uint8_t encoding = 0) {
  for (const uint32_t field : {0u, length, rate, 0u, 0u}) out.u32(field);
  out.u8(encoding);
  out.u8(60);
}

std::optional<SoundMedia> readResource(ByteWriter& out) { return snd_ReadSndResource(makeRef<MemHandle>(out.take())); }

class SoundResources : public testing::Test {
 protected:
  RegistryScope registry_{staticModules()};
};

TEST_F(SoundResources, ReadTheirHeaders) {
  for (const uint16_t format : {1, 2}) {
    ByteWriter out = resourceHead(format);
    standardHeader(out, 1000, kRate11025);
    out.zeros(1000);
    const std::optional<SoundMedia> sound = readResource(out);
    ASSERT_TRUE(sound) << format;
    EXPECT_EQ(sound->description->iFrameRate, 11025);
    EXPECT_EQ(sound->description->iNumFrames, 1000);
    EXPECT_EQ(sound->description->iBitsPerSample, 8);
    EXPECT_EQ(sound->data->size(), 1000u);
  }
  ByteWriter wrongEncoding = resourceHead(2);
  standardHeader(wrongEncoding, 10, kRate11025, 2);
  wrongEncoding.zeros(10);
  EXPECT_FALSE(readResource(wrongEncoding));
  ByteWriter wrongFormat;
  wrongFormat.u16(3);
  wrongFormat.zeros(40);
  EXPECT_FALSE(readResource(wrongFormat));
}

// A compressed header of `packets` per channel, with a compression given by its format.
ByteWriter compressedResource(uint32_t channels, uint32_t packets, const char (&format)[5]) {
  ByteWriter out = resourceHead(2);
  standardHeader(out, channels, kRate22050, 0xFE);
  out.u32(packets);
  const uint8_t rate[10] = {0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};  // 22050 as an 80-bit float
  out.bytes(rate);
  out.u32(0);
  out.bytes(asBytes(format));
  out.zeros(12);
  out.u16(0xFFFF);  // the format names the compression
  out.u16(0);
  out.u16(0);
  out.u16(16);
  return out;
}

// A plain 8-bit mono sound, as a sound member holds it.
SoundMedia byteSound(const Bytes& samples, int64_t rate) {
  SoundDescription d;
  d.iBitsPerSample = 8;
  d.iBytesPerSample = d.iNumChannels = d.iBytesPerFrame = 1;
  d.iFrameRate = d.iByteRate = rate;
  d.iSize = d.iPlaybackEnd = d.iNumFrames = d.iPlaybackEndFrame = static_cast<int64_t>(samples.size());
  d.iLoopStart = d.iLoopStartFrame = 10;
  d.iLoopEnd = d.iLoopEndFrame = 90;
  return SoundMedia{makeRef<MemHandle>(samples), d, {}, 0};
}

// Exported sounds read back as they were: a standard header for 8-bit mono, an extended one for the rest.
TEST_F(SoundResources, ExportedSoundsReadBack) {
  Bytes ramp(100);
  for (size_t at = 0; at < ramp.size(); ++at) ramp[at] = static_cast<uint8_t>(at * 2);
  const Ref<MemHandle> small = snd_ExportSound(byteSound(ramp, 11025), fourCC("snd "));
  ASSERT_TRUE(small);
  ByteWriter expected = resourceHead(1);
  for (const uint32_t field : {0u, 100u, kRate11025, 10u, 90u}) expected.u32(field);
  expected.u8(0);
  expected.u8(60);
  expected.bytes(ramp);
  EXPECT_EQ(small->bytes(), expected.data());

  const std::string wave = waveFile(96000, 2, 3000, [](int64_t frame, int channel) {
    return static_cast<int16_t>(channel ? -frame * 7 : frame * 5);
  });
  const std::unique_ptr<BufStream> source = strm_OpenHandle(makeRef<MemHandle>(asBytes(wave)), StreamAccess::Read);
  const std::optional<SoundMedia> stereo = snd_ReadSound(*source, 0);
  ASSERT_TRUE(stereo);
  for (const SoundMedia& sound : {byteSound(ramp, 11025), *stereo}) {
    const Ref<MemHandle> exported = snd_ExportSound(sound, fourCC("snd "));
    ASSERT_TRUE(exported);
    const std::optional<SoundMedia> back = snd_ReadSndResource(exported);
    ASSERT_TRUE(back);
    const SoundDescription& was = *sound.description;
    const SoundDescription& is = *back->description;
    EXPECT_EQ(std::tuple(is.iFrameRate, is.iNumChannels, is.iBitsPerSample, is.iNumFrames),
              std::tuple(was.iFrameRate, was.iNumChannels, was.iBitsPerSample, was.iNumFrames));
    EXPECT_EQ(std::pair(is.iLoopStartFrame, is.iLoopEndFrame), std::pair(was.iLoopStartFrame, was.iLoopEndFrame));
    EXPECT_EQ(back->data->bytes(), sound.data->bytes());
  }
  // A compressed sound goes out as the samples that it decodes to.
  ByteWriter packed = compressedResource(2, 3, "ima4");
  for (int packet = 0; packet < 6; ++packet) {
    packed.u16(0x0005);
    for (int i = 0; i < 32; ++i) packed.u8(static_cast<uint8_t>(0x70 + packet));
  }
  const std::optional<SoundMedia> ima4 = readResource(packed);
  ASSERT_TRUE(ima4 && ima4->isCompressed());
  const Ref<MemHandle> decodedOut = snd_ExportSound(*ima4, fourCC("snd "));
  ASSERT_TRUE(decodedOut);
  const std::optional<SoundMedia> decodedBack = snd_ReadSndResource(decodedOut);
  ASSERT_TRUE(decodedBack);
  EXPECT_EQ(std::tuple(decodedBack->description->iNumFrames, decodedBack->description->iNumChannels,
                       decodedBack->description->iBitsPerSample),
            std::tuple(int64_t{3 * 64}, int64_t{2}, int64_t{16}));
  // Nothing writes the formats of the file readers.
  EXPECT_FALSE(snd_ExportSound(*stereo, fourCC("WAVE")));
}

TEST_F(SoundResources, DecodeIma4Packets) {
  // One mono packet: predictor -128 and step index 5, then codes 0 and 7 in turn, low nibble first.
  ByteWriter out = compressedResource(1, 1, "ima4");
  out.u16(0xFF85);
  for (int i = 0; i < 32; ++i) out.u8(0x70);
  const std::optional<SoundMedia> sound = readResource(out);
  ASSERT_TRUE(sound && sound->isCompressed());
  const Ref<IZunStream> decoded = snd_OpenDecodedSound(*sound);
  ASSERT_TRUE(decoded);
  int16_t samples[64] = {};
  size_t got = 0;
  ASSERT_EQ(decoded->Read({reinterpret_cast<uint8_t*>(samples), sizeof samples}, &got), kOk);
  EXPECT_EQ(got, sizeof samples);
  // Step 12: code 0 adds 12 / 8 and the index falls by 1; step 11: code 7 adds 11/8 + 11 + 11/2 + 11/4 and the index
  // rises by 8.
  EXPECT_EQ(samples[0], -127);
  EXPECT_EQ(samples[1], -127 + 1 + 11 + 5 + 2);
}

TEST_F(SoundResources, CutShortCompressedDataToWholePackets) {
  ByteWriter out = compressedResource(2, 10, "ima4");
  out.zeros(68 * 3 + 50);
  const std::optional<SoundMedia> sound = readResource(out);
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->description->iNumFrames, 3);
  const Ref<IZunStream> decoded = snd_OpenDecodedSound(*sound);
  ASSERT_TRUE(decoded);
  uint8_t samples[2000];
  size_t got = 0;
  decoded->Read(samples, &got);
  EXPECT_EQ(got, 3u * 64 * 2 * 2);

  // Big-endian samples that no compressor claims are plain ones.
  ByteWriter plain = compressedResource(1, 4, "twos");
  for (const uint16_t sample : {0x0102, 0x0304, 0x0506, 0x0708}) plain.u16(sample);
  const std::optional<SoundMedia> twos = readResource(plain);
  ASSERT_TRUE(twos);
  EXPECT_FALSE(twos->isCompressed());
  EXPECT_EQ(twos->description->iBitsPerSample, 16);
  EXPECT_EQ(twos->data->bytes(), (Bytes{2, 1, 4, 3, 6, 5, 8, 7}));
}

Bytes fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A movie's compressed sound chunk: a resource header, a count of decoded frames to drop, and layer III frames. It
// decompresses to the header over unsigned 8-bit samples.
TEST_F(SoundResources, DecompressSoundChunks) {
  TempFolder folder;
  ASSERT_TRUE(
      folder.run("sox -n -r 22050 -c 1 -b 16 a.wav synth 0.4 sine 500 && lame -t --quiet -b 32 a.wav a.mp3 && "
                 "mpg123 -q -s a.mp3 > a.raw"));
  const Bytes frames = fileBytes(folder / "a.mp3");
  const Bytes raw = fileBytes(folder / "a.raw");
  constexpr uint32_t kPriming = 1105;
  const ZunID chunkFormat("7204A889-AFD0-11CF-A222-00A02453444C");
  // Format 1 lists its data formats before the commands; format 2 has a reference count.
  for (const uint16_t format : {1, 2}) {
    ByteWriter chunk = resourceHead(format);
    standardHeader(chunk, static_cast<uint32_t>(raw.size() / 2 - kPriming), kRate22050);
    const size_t headerSize = chunk.size();
    chunk.u32(kPriming);
    chunk.u32(0);
    chunk.bytes(frames);
    Bytes data = chunk.take();
    const Bytes header(data.begin(), data.begin() + static_cast<ptrdiff_t>(headerSize));

    const auto length = static_cast<uint32_t>(headerSize + raw.size() / 2 - kPriming);
    ASSERT_EQ(decompressChunk(chunkFormat, fourCC("snd "), length, data), ChunkError::None);
    ASSERT_EQ(data.size(), length);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), data.begin()));
    int worst = 0;
    for (size_t i = 0; i < length - headerSize; ++i) {
      int16_t sample;
      std::memcpy(&sample, &raw[(kPriming + i) * 2], 2);
      worst = std::max(worst, std::abs(data[headerSize + i] - ((sample >> 8) + 128)));
    }
    EXPECT_LE(worst, 1) << format;
  }
}

// An extended header of two channels of 16 bits: the decoded samples come out big-endian, after the priming ones.
TEST_F(SoundResources, DecompressStereoSoundChunks) {
  TempFolder folder;
  ASSERT_TRUE(
      folder.run("sox -n -r 22050 -c 2 -b 16 a.wav synth 0.3 sine 500 sine 900 && "
                 "lame -t --quiet -b 64 a.wav a.mp3 && mpg123 -q -s a.mp3 > a.raw"));
  const Bytes raw = fileBytes(folder / "a.raw");
  constexpr uint32_t kPriming = 576;
  ByteWriter chunk = resourceHead(2);
  standardHeader(chunk, 2, kRate22050, 0xFF);
  chunk.u32(static_cast<uint32_t>(raw.size() / 4 - kPriming));
  chunk.zeros(10 + 12);
  chunk.u16(16);
  chunk.zeros(14);
  const size_t headerSize = chunk.size();
  chunk.u32(kPriming);
  chunk.u32(0);
  chunk.bytes(fileBytes(folder / "a.mp3"));
  Bytes data = chunk.take();
  const auto length = static_cast<uint32_t>(headerSize + raw.size() - kPriming * 4);
  ASSERT_EQ(decompressChunk(ZunID("7204A889-AFD0-11CF-A222-00A02453444C"), fourCC("snd "), length, data),
            ChunkError::None);
  int worst = 0;
  for (size_t i = 0; i + 1 < length - headerSize; i += 2) {
    int16_t sample;
    std::memcpy(&sample, &raw[kPriming * 4 + i], 2);
    worst = std::max(worst, std::abs(static_cast<int16_t>(be_ReadU16(&data[headerSize + i])) - sample));
  }
  EXPECT_LE(worst, 1);
}

TEST(SoundDescription, NormalisesPositions) {
  struct Case {
    int64_t start, loopStart, loopEnd, end;
    int64_t wantStart, wantLoopStart, wantLoopEnd, wantEnd;
  };
  const Case cases[] = {
      {0, 5, 500, 1000, 0, 0, 500, 1000},        // a loop that starts 5 bytes in starts at the start
      {0, 100, 105, 1000, 0, 0, 0, 1000},        // a loop under 10 bytes goes
      {0, 100, 5000, 8000, 0, 100, 1000, 1000},  // the loop and the end stop at the data
      {200, 100, 150, 1000, 200, 200, 200, 1000}, {-5, 0, 0, 1000, 0, 0, 0, 1000},
  };
  for (const Case& c : cases) {
    SoundDescription d{.iSize = 1000,
                       .iPlaybackStart = c.start,
                       .iLoopStart = c.loopStart,
                       .iLoopEnd = c.loopEnd,
                       .iPlaybackEnd = c.end,
                       .iBytesPerFrame = 2};
    snd_NormaliseDescription(d);
    EXPECT_EQ(d.iPlaybackStart, c.wantStart) << c.loopStart;
    EXPECT_EQ(d.iLoopStart, c.wantLoopStart) << c.loopStart;
    EXPECT_EQ(d.iLoopEnd, c.wantLoopEnd) << c.loopStart;
    EXPECT_EQ(d.iPlaybackEnd, c.wantEnd) << c.loopStart;
    EXPECT_EQ(d.iLoopEndFrame, c.wantLoopEnd / 2);
  }
}

}  // namespace
}  // namespace ruvi
