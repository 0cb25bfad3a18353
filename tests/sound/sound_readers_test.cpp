// Sound files written by sox read to sox's own samples, and damaged files fail cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <tuple>

#include "platform/base/byte_writer.h"
#include "registry/media/agents.h"
#include "registry/registry.h"
#include "registry/streams/mem_stream.h"
#include "shell/module_table.h"
#include "sound/formats/sound_ids.h"
#include "sound/reading/sound_receptors.h"
#include "sound/sound_reading.h"
#include "support/temp_folder.h"

namespace ruvi {
namespace {

Bytes fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

class SoundFiles : public testing::Test {
 protected:
  // sox's file, and sox's own reading of it as raw samples in our form.
  std::pair<Bytes, Bytes> made(const std::string& name, const std::string& options, const std::string& raw) {
    const std::string command = "sox -n -r 11025 " + options + " " + name +
                                " synth 0.3 sine 300 sine 2200 gain -2 && sox " + name + " " + raw + " out.raw";
    EXPECT_TRUE(folder_.run(command)) << command;
    return {fileBytes(folder_ / name), fileBytes(folder_ / "out.raw")};
  }

  TempFolder folder_;
  RegistryScope registry_{staticModules()};
};

TEST_F(SoundFiles, ReadToSoxsSamples) {
  struct Case {
    std::string name;
    std::string options;
    std::string raw;
    int64_t bits;
    int64_t channels;
    bool compressed;
  };
  const Case cases[] = {
      {"a.aiff", "-c 2 -b 16", "-t raw -e signed -b 16 -L", 16, 2, false},
      {"b.aiff", "-c 1 -b 8", "-t raw -e unsigned -b 8", 8, 1, false},
      {"c.aifc", "-c 2 -b 16", "-t raw -e signed -b 16 -L", 16, 2, false},
      {"d.aiff", "-c 1 -b 24", "-t raw -e signed -b 24 -L", 24, 1, false},
      {"e.wav", "-c 2 -b 16", "-t raw -e signed -b 16 -L", 16, 2, false},
      {"f.wav", "-c 1 -b 8", "-t raw -e unsigned -b 8", 8, 1, false},
      {"g.wav", "-c 3 -b 24", "-t raw -e signed -b 24 -L", 24, 3, false},
      {"h.wav", "-c 1 -e ima-adpcm", "-t raw -e signed -b 16 -L", 16, 1, true},
      {"i.wav", "-c 2 -e ima-adpcm", "-t raw -e signed -b 16 -L", 16, 2, true},
  };
  for (const Case& c : cases) {
    const auto [file, expected] = made(c.name, c.options, c.raw);
    const auto source = strm_NewMemory(file);
    std::optional<SoundMedia> sound = snd_ReadSound(*source, 0);
    ASSERT_TRUE(sound && sound->description) << c.name;
    SoundDescription d = *sound->description;
    Bytes samples = sound->data->bytes();
    if (c.compressed) {
      ASSERT_TRUE(sound->isCompressed()) << c.name;
      const Ref<IZunStream> decoded = snd_OpenDecodedSound(*sound);
      ASSERT_TRUE(decoded) << c.name;
      samples.clear();
      uint8_t buffer[4096];
      size_t got = 0;
      while (succeeded(decoded->Read(buffer, &got)) && got > 0) samples.insert(samples.end(), buffer, buffer + got);
      d = snd_GetDecompressedFormat(d).value();
      // The last block is padded past the frames that the file says it holds.
      ASSERT_GE(samples.size(), expected.size()) << c.name;
      samples.resize(expected.size());
    } else {
      EXPECT_EQ(d.iNumFrames * d.iBytesPerFrame, std::ssize(expected)) << c.name;
    }
    EXPECT_EQ(d.iFrameRate, 11025) << c.name;
    EXPECT_EQ(d.iBitsPerSample, c.bits) << c.name;
    EXPECT_EQ(d.iNumChannels, c.channels) << c.name;
    EXPECT_TRUE(samples == expected) << c.name << ": " << samples.size() << " bytes, sox " << expected.size();
  }
}

TEST_F(SoundFiles, InfoDescribesWithoutReading) {
  const auto [file, expected] = made("a.wav", "-c 1 -e ima-adpcm", "-t raw -e signed -b 16 -L");
  const auto source = strm_NewMemory(file);
  const std::optional<SoundMedia> info = snd_ReadSoundInfo(*source, 0);
  ASSERT_TRUE(info && info->description);
  EXPECT_FALSE(info->data);
  EXPECT_TRUE(info->isCompressed());
  EXPECT_EQ(info->description->iBitsPerSample, 4);
  EXPECT_EQ(source->position(), 0);
}

// Counts, sizes and rates that a file gets wrong are refused or bounded; none of these may crash or hang.
TEST_F(SoundFiles, RefusesDamagedHeaders) {
  const auto [wave, unused] = made("a.wav", "-c 2 -b 16", "-t raw -e signed -b 16 -L");
  auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    Bytes copy = wave;
    std::copy(bytes.begin(), bytes.end(), copy.begin() + static_cast<ptrdiff_t>(at));
    return copy;
  };
  // The fmt chunk sits at 12: tag at 20, channels at 22, rate at 24, bits at 34.
  const Bytes refused[] = {
      patched(22, {0, 0}),
      patched(24, {0, 0, 0, 0}),
      patched(34, {0, 0}),
      Bytes(wave.begin(), wave.begin() + 30),
      patched(0, {'R', 'I', 'F', 'X'}),
  };
  for (const Bytes& file : refused) {
    const auto source = strm_NewMemory(file);
    EXPECT_FALSE(snd_ReadSound(*source, 0));
  }
  // ADPCM that claims 16-bit codes is kept whole, but cannot be decoded.
  const auto wrongBits = strm_NewMemory(patched(20, {0x11, 0}));
  const std::optional<SoundMedia> adpcm = snd_ReadSound(*wrongBits, 0);
  ASSERT_TRUE(adpcm);
  EXPECT_FALSE(snd_OpenDecodedSound(*adpcm));
  // A data chunk that claims more than the file holds plays what there is.
  Bytes cut(wave.begin(), wave.end() - 1001);
  const auto source = strm_NewMemory(cut);
  const std::optional<SoundMedia> sound = snd_ReadSound(*source, 0);
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->data->size() % 4, 0u);
  EXPECT_EQ(sound->description->iNumFrames * 4, std::ssize(sound->data->bytes()));
}

// Markers of an AIFF file: the two that its sustain loop names make the loop, the others become cue points.
struct Marker {
  uint16_t id;
  uint32_t frame;
  std::string name;
};

// 400 frames of 8-bit mono at 8000 Hz, with markers, and loop markers when `loop` is given.
Bytes aiffWithMarkers(const std::vector<Marker>& markers, std::optional<std::pair<uint16_t, uint16_t>> loop) {
  ByteWriter body;
  auto chunk = [&](const char(&id)[5], const Bytes& data) {
    body.bytes(asBytes(id));
    body.u32(static_cast<uint32_t>(data.size()));
    body.bytes(data);
    if (data.size() % 2) body.u8(0);
  };
  ByteWriter comm;
  comm.u16(1);
  comm.u32(400);
  comm.u16(8);
  comm.bytes(Bytes{0x40, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0});  // 8000
  chunk("COMM", comm.take());
  ByteWriter mark;
  mark.u16(static_cast<uint16_t>(markers.size()));
  for (const Marker& marker : markers) {
    mark.u16(marker.id);
    mark.u32(marker.frame);
    mark.u8(static_cast<uint8_t>(marker.name.size()));
    mark.bytes(asBytes(marker.name));
    if (marker.name.size() % 2 == 0) mark.u8(0);
  }
  chunk("MARK", mark.take());
  if (loop) {
    ByteWriter inst;
    inst.zeros(8);
    for (const uint16_t field : {uint16_t{1}, loop->first, loop->second, uint16_t{0}, uint16_t{0}, uint16_t{0}})
      inst.u16(field);
    chunk("INST", inst.take());
  }
  ByteWriter ssnd;
  ssnd.zeros(8);
  for (int i = 0; i < 400; ++i) ssnd.u8(static_cast<uint8_t>(i));
  chunk("SSND", ssnd.take());
  ByteWriter file;
  file.bytes(asBytes("FORM"));
  file.u32(static_cast<uint32_t>(body.size() + 4));
  file.bytes(asBytes("AIFF"));
  file.bytes(body.take());
  return file.take();
}

TEST_F(SoundFiles, AiffMarkersMakeLoopsAndCuePoints) {
  const auto source = strm_NewMemory(aiffWithMarkers({{1, 100, "a"}, {2, 200, "bb"}, {3, 300, "start"}}, {{2, 3}}));
  const std::optional<SoundMedia> sound = snd_ReadSound(*source, 0);
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->description->iLoopStartFrame, 200);
  EXPECT_EQ(sound->description->iLoopEndFrame, 300);
  ASSERT_EQ(sound->cuePoints.size(), 1u);
  EXPECT_EQ(sound->cuePoints[0].name, "a");
  EXPECT_EQ(sound->cuePoints[0].milliseconds, 12);
  // Signed samples become unsigned ones.
  EXPECT_EQ(sound->data->bytes()[0], 0x80);
  EXPECT_EQ(sound->data->bytes()[200], (200 ^ 0x80));
}

// Cue points come out in time order whatever the file's order, and a name too long for a cue keeps its first 31
// bytes.
TEST_F(SoundFiles, AiffMarkersBecomeCuePointsInTimeOrder) {
  const std::string longName(50, 'n');
  const auto source = strm_NewMemory(aiffWithMarkers({{1, 300, "late"}, {2, 100, longName}, {3, 200, "mid"}}, {}));
  const std::optional<SoundMedia> sound = snd_ReadSound(*source, 0);
  ASSERT_TRUE(sound);
  ASSERT_EQ(sound->cuePoints.size(), 3u);
  EXPECT_EQ(sound->cuePoints[0].name, longName.substr(0, 31));
  EXPECT_EQ(sound->cuePoints[1].name, "mid");
  EXPECT_EQ(sound->cuePoints[2].name, "late");
  EXPECT_EQ(sound->cuePoints[0].milliseconds, 12);
  EXPECT_EQ(sound->cuePoints[2].milliseconds, 37);
}

}  // namespace
}  // namespace ruvi

namespace ruvi {
namespace {

// The readers take one receptor of samples or of a stream, and one of markers; a read with only the second parses the
// file and hands over its markers.
TEST_F(SoundFiles, ConnectReceptorsOnce) {
  const auto [file, unused] = made("a.aiff", "-c 1 -b 16", "-t raw -e signed -b 16 -L");
  Ref<IZunStreamReader> reader;
  ASSERT_EQ(reg_CreateInstance(kAiffSampleType, reader), kOk);
  EXPECT_EQ(reader->GetItemCount(), 0u);
  const auto cues = makeRef<CueReceptor>();
  EXPECT_EQ(reader->ConnectReceptor(cues, IZunReceptorAnchors::kId), kOk);
  EXPECT_EQ(reader->ConnectReceptor(cues, IZunReceptorAnchors::kId), kErrReceptorTaken);
  EXPECT_EQ(reader->ConnectReceptor(cues, IZunReader::kId), kErrUnknownReceptor);
  EXPECT_EQ(reader->GetItemCount(), 1u);
  EXPECT_EQ(reader->SelectItem(0), kErrNotImplemented);
  EXPECT_EQ(reader->SelectItem(1), kErrNoSuchItem);
  const auto stream = makeRef<CMemStream>(ByteSpan(file));
  stream->Open(StreamMode::Read, StreamSettings::Random);
  EXPECT_EQ(reader->ReadStream(*stream), kOk);
}

}  // namespace
}  // namespace ruvi
