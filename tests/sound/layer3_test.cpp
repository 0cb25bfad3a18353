// The layer III decoder against an independent decoder's 16-bit samples, on files of every version, rate and mode.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "interfaces/decompress.h"
#include "platform/base/bytes.h"
#include "registry/registry.h"
#include "registry/streams/mem_stream.h"
#include "sound/formats/sound_ids.h"
#include "sound/layer3/layer3_decoder.h"
#include "support/headless_player.h"
#include "support/temp_folder.h"

namespace ruvi {
namespace {

using layer3::DecodeStatus;
using layer3::Layer3Decoder;

Bytes fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::vector<int16_t> samplesOf(const Bytes& bytes) {
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// Feeds the whole file in pieces and decodes every frame.
std::vector<int16_t> decodeAll(const Bytes& file, int* damaged) {
  Layer3Decoder decoder;
  std::vector<int16_t> out;
  std::vector<int16_t> frame(Layer3Decoder::kMaxFrameSamples);
  size_t fed = 0;
  while (true) {
    size_t produced = 0;
    const DecodeStatus status = decoder.decode(frame, produced);
    if (status == DecodeStatus::EndOfStream) break;
    if (status == DecodeStatus::NoSync || status == DecodeStatus::NeedMore) {
      if (fed == file.size()) {
        decoder.endInput();
        continue;
      }
      fed += decoder.feed(std::span(file).subspan(fed, std::min<size_t>(file.size() - fed, 1000)));
      continue;
    }
    if (status != DecodeStatus::Ok && damaged) ++*damaged;
    out.insert(out.end(), frame.begin(), frame.begin() + static_cast<ptrdiff_t>(produced / 2));
  }
  return out;
}

struct Encoding {
  int rate;
  const char* mode;         // lame's: stereo, joint, forced joint, dual channel, mono
  std::string rateOptions;  // a constant bit rate, or a quality of variable rate
};

class Layer3Files : public testing::Test {
 protected:
  // lame's file, and the reference decoder's samples of it.
  std::pair<Bytes, std::vector<int16_t>> made(const Encoding& e) {
    const std::string command = "sox -n -r " + std::to_string(e.rate) +
                                " -c 2 -b 16 in.wav synth 0.6 sine 200-3000 sine 1500 noise gain -6 remix 1 2v0.3,3"
                                " && lame -t --quiet -m " +
                                e.mode + " " + e.rateOptions + " in.wav out.mp3 && mpg123 -q -s out.mp3 > out.raw";
    EXPECT_TRUE(folder_.run(command)) << command;
    return {fileBytes(folder_ / "out.mp3"), samplesOf(fileBytes(folder_ / "out.raw"))};
  }

  TempFolder folder_;
};

TEST_F(Layer3Files, DecodeWithinOneOfTheReference) {
  const Encoding encodings[] = {
      {44100, "s", "-b 128"}, {48000, "j", "-b 192"}, {32000, "m", "-b 64"},          {44100, "f", "-b 96"},
      {44100, "d", "-b 160"}, {22050, "j", "-b 64"},  {24000, "s", "-b 48"},          {16000, "m", "-b 32"},
      {22050, "f", "-b 40"},  {11025, "j", "-b 32"},  {12000, "s", "-b 24"},          {8000, "m", "-b 16"},
      {8000, "j", "-b 8"},    {48000, "m", "-b 320"}, {32000, "s", "-b 32"},          {44100, "j", "-V 2"},
      {22050, "j", "-V 6"},   {11025, "m", "-V 9"},   {44100, "s", "-b 128 --nores"},
  };
  for (const Encoding& e : encodings) {
    const auto [file, expected] = made(e);
    const std::vector<int16_t> decoded = decodeAll(file, nullptr);
    ASSERT_EQ(decoded.size(), expected.size()) << e.rate << " " << e.mode;
    int worst = 0;
    size_t where = 0;
    for (size_t i = 0; i < decoded.size(); ++i) {
      const int diff = std::abs(decoded[i] - expected[i]);
      if (diff > worst) worst = diff, where = i;
    }
    ASSERT_GT(decoded.size(), static_cast<size_t>(e.rate / 2)) << e.rate << " " << e.mode;
    EXPECT_LE(worst, 1) << e.rate << " Hz, mode " << e.mode << ": " << worst << " at sample " << where << " of "
                        << decoded.size();
  }
}

}  // namespace
}  // namespace ruvi

namespace ruvi {
namespace {

TEST_F(Layer3Files, DamagedFramesAreSkippedOrSilenced) {
  folder_.run("sox -n -r 44100 -c 2 -b 16 in.wav synth 1 sine 440 && lame -t --quiet -p -b 128 in.wav p.mp3");
  const Bytes clean = fileBytes(folder_ / "p.mp3");
  ASSERT_GT(clean.size(), 10000u);
  const size_t frames = decodeAll(clean, nullptr).size() / 2304;
  // Junk over the middle of the file: a frame whose protected side information no longer checks is decoded from
  // nothing, and lost sync is found again.
  for (const size_t at : {size_t{6000}, size_t{6002}, size_t{9000}}) {
    Bytes damaged = clean;
    for (size_t i = at; i < at + 300; ++i) damaged[i] = static_cast<uint8_t>(i * 7);
    int bad = 0;
    const std::vector<int16_t> decoded = decodeAll(damaged, &bad);
    EXPECT_GE(decoded.size() / 2304, frames - 2) << at;
    EXPECT_LE(decoded.size() / 2304, frames) << at;
  }
  Bytes flipped = clean;
  flipped[4 + 2 + 3] ^= 0x40;  // a bit of the first frame's side information
  int bad = 0;
  decodeAll(flipped, &bad);
  EXPECT_GE(bad, 1);

  // Free format never syncs; too small a buffer is refused.
  Bytes freeFormat(4000, 0);
  for (size_t i = 0; i < freeFormat.size(); i += 400) freeFormat[i] = 0xFF, freeFormat[i + 1] = 0xFB;
  EXPECT_TRUE(decodeAll(freeFormat, nullptr).empty());
  Layer3Decoder decoder;
  decoder.feed(std::span(clean).first(4000));
  std::vector<int16_t> small(2303);
  size_t produced = 0;
  EXPECT_EQ(decoder.decode(small, produced), DecodeStatus::NoRoom);
}

// Intensity stereo, which the encoder does not write: its frames with the intensity bit of the mode extension set,
// and joint stereo where they were plain stereo, decoded by us and by the reference. Noise on the left over a tone on
// the right leaves the right's upper bands empty, so that they take the left's values. The right's highest short band
// stays empty below the low-pass: where it holds values the reference replaces them too, which the standard does not.
// Only the higher rates are made so; at the lower ones the intensity bit changes how the scale factors are read.
TEST_F(Layer3Files, DecodeIntensityStereoWithinOneOfTheReference) {
  const Encoding encodings[] = {{44100, "j", "-b 128 --lowpass 12 --resample 44.1"},
                                {44100, "s", "-b 128 --lowpass 12 --resample 44.1"},
                                {32000, "j", "-b 96 --lowpass 9 --resample 32"},
                                {48000, "s", "-b 160 --lowpass 13 --resample 48"}};
  for (const Encoding& e : encodings) {
    ASSERT_TRUE(folder_.run("sox -n -r " + std::to_string(e.rate) +
                            " -c 2 -b 16 in.wav synth 0.6 noise sine 300 gain -6" + " && lame -t --quiet -m " + e.mode +
                            " " + e.rateOptions + " in.wav out.mp3"));
    Bytes file = fileBytes(folder_ / "out.mp3");
    for (size_t at = 0; at + 4 <= file.size();) {
      const uint32_t word = static_cast<uint32_t>(file[at]) << 24 | static_cast<uint32_t>(file[at + 1]) << 16 |
                            static_cast<uint32_t>(file[at + 2]) << 8 | file[at + 3];
      const layer3::CMpegHeader header = layer3::CMpegHeader::parse(word);
      ASSERT_TRUE(header.isLayer3() && header.version == layer3::CMpegHeader::Mpeg1) << at;
      constexpr uint8_t kJointStereo = 0x40;
      constexpr uint8_t kIntensity = 0x10;
      file[at + 3] = static_cast<uint8_t>((file[at + 3] & 0x3F) | kJointStereo | kIntensity);
      at += static_cast<size_t>(header.frameBytes);
    }
    {
      std::ofstream out(folder_ / "is.mp3", std::ios::binary);
      out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    ASSERT_TRUE(folder_.run("mpg123 -q -s is.mp3 > is.raw"));
    const std::vector<int16_t> expected = samplesOf(fileBytes(folder_ / "is.raw"));
    const std::vector<int16_t> decoded = decodeAll(file, nullptr);
    ASSERT_EQ(decoded.size(), expected.size()) << e.rate << " " << e.mode;
    int worst = 0;
    size_t where = 0;
    for (size_t i = 0; i < decoded.size(); ++i) {
      const int diff = std::abs(decoded[i] - expected[i]);
      if (diff > worst) worst = diff, where = i;
    }
    EXPECT_LE(worst, 1) << e.rate << " Hz, mode " << e.mode << ": " << worst << " at sample " << where;
  }
}

// Mixed blocks, which the encoder does not write either: short blocks whose first scale factors take no bits are
// marked mixed, which leaves every later bit where it was. Bursts of high noise make many short blocks, and some have
// nothing in their lowest bands; sox makes the same noise each time.
TEST_F(Layer3Files, DecodeMixedBlocksWithinOneOfTheReference) {
  const Encoding encodings[] = {{44100, "s", "-b 128"}, {44100, "s", "-b 160"}, {32000, "s", "-b 128"}};
  for (const Encoding& e : encodings) {
    ASSERT_TRUE(folder_.run("sox -R -n -r " + std::to_string(e.rate) +
                            " -c 2 -b 16 in.wav synth 0.01 whitenoise highpass 4000 pad 0 0.05 repeat 20 gain -12" +
                            " && lame -t --quiet -m " + e.mode + " " + e.rateOptions + " in.wav out.mp3"));
    Bytes file = fileBytes(folder_ / "out.mp3");
    int marked = 0;
    for (size_t at = 0; at + 4 <= file.size();) {
      const uint32_t word = static_cast<uint32_t>(file[at]) << 24 | static_cast<uint32_t>(file[at + 1]) << 16 |
                            static_cast<uint32_t>(file[at + 2]) << 8 | file[at + 3];
      const layer3::CMpegHeader header = layer3::CMpegHeader::parse(word);
      ASSERT_TRUE(header.isLayer3() && header.version == layer3::CMpegHeader::Mpeg1 && !header.isProtected) << at;
      // The side information, bit by bit: main data begin, private bits and the scale factor selection first.
      size_t bit = (at + 4) * 8 + 9 + (header.channels == 1 ? 5 : 3) + 4 * static_cast<size_t>(header.channels);
      const auto read = [&](int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i, ++bit) value = value << 1 | ((file[bit / 8] >> (7 - bit % 8)) & 1);
        return value;
      };
      for (int granule = 0; granule < 2; ++granule) {
        for (int channel = 0; channel < header.channels; ++channel) {
          read(12);
          const uint32_t bigValues = read(9);
          read(8);
          const uint32_t compress = read(4);
          if (read(1)) {
            const uint32_t type = read(2);
            const size_t mixedAt = bit;
            if (read(1) == 0 && type == 2 && compress < 4 && bigValues > 0) {
              file[mixedAt / 8] |= static_cast<uint8_t>(0x80 >> (mixedAt % 8));
              ++marked;
            }
            read(10 + 9);
          } else {
            read(15 + 4 + 3);
          }
          read(3);
        }
      }
      at += static_cast<size_t>(header.frameBytes);
    }
    ASSERT_GT(marked, 0) << e.rate;
    {
      std::ofstream out(folder_ / "mixed.mp3", std::ios::binary);
      out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    ASSERT_TRUE(folder_.run("mpg123 -q -s mixed.mp3 > mixed.raw"));
    const std::vector<int16_t> expected = samplesOf(fileBytes(folder_ / "mixed.raw"));
    const std::vector<int16_t> decoded = decodeAll(file, nullptr);
    ASSERT_EQ(decoded.size(), expected.size()) << e.rate;
    int worst = 0;
    size_t where = 0;
    for (size_t i = 0; i < decoded.size(); ++i) {
      const int diff = std::abs(decoded[i] - expected[i]);
      if (diff > worst) worst = diff, where = i;
    }
    EXPECT_LE(worst, 1) << e.rate << " Hz, " << marked << " marked: " << worst << " at sample " << where;
  }
}

// A destination that takes a little at a time and now and then fails.
class GrudgingSink final : public Component<IZunStream> {
 public:
  ZunResult Open(StreamMode, StreamSettings) override { return kOk; }
  ZunResult Close() override { return kOk; }
  ZunResult Read(MutableByteSpan, size_t*) override { return kErrNotImplemented; }
  ZunResult ReadAhead(MutableByteSpan, size_t*) override { return kErrNotImplemented; }
  ZunResult Write(ByteSpan data, size_t* count) override {
    ++writes;
    const ZunResult result = writes % 5 == 0 ? kErrBadParam : writes % 7 == 0 ? kErrStreamFull : kOk;
    const size_t n = result == kOk ? std::min<size_t>(data.size(), 1000) : 0;
    taken.insert(taken.end(), data.begin(), data.begin() + static_cast<ptrdiff_t>(n));
    if (count) *count = n;
    return result;
  }
  ZunResult GetPos(int64_t& at) override { return at = static_cast<int64_t>(taken.size()), kOk; }
  ZunResult SetPos(int64_t) override { return kOk; }
  ZunResult GetEnd(int64_t& end) override { return end = 0, kOk; }
  ZunResult Flush() override { return kOk; }
  ZunResult GetModeAndSettings(StreamMode&, StreamSettings&) override { return kOk; }

  Bytes taken;
  int writes = 0;
};

// What a destination does not take, or refuses, is offered again before anything new is decoded.
TEST_F(Layer3Files, TheStreamDecompressorKeepsWhatItsDestinationDidNotTake) {
  AuthoringSession session;
  const auto [file, expected] = made({22050, "j", "-b 64"});
  Ref<IZunCmpDecompress> codec;
  ASSERT_EQ(reg_CreateInstance(kLayer3ClassId, codec), kOk);
  const auto source = makeRef<CMemStream>(file);
  ASSERT_EQ(source->Open(StreamMode::Read, StreamSettings::Random), kOk);
  const auto sink = makeRef<GrudgingSink>();
  const ZunID chunkFormat("7204A889-AFD0-11CF-A222-00A02453444C");
  EXPECT_EQ(codec->Begin(*source, &chunkFormat), ZunResult{0x80040015});
  ASSERT_EQ(codec->Begin(*source, &kLayer3FormatId), kOk);
  ZunResult result = kOk;
  for (int call = 0; call < 10000 && result != kDecompressFinished; ++call) {
    result = codec->DecompressToStream(*source, *sink);
  }
  EXPECT_EQ(result, kDecompressFinished);
  codec->End();
  const std::vector<int16_t> decoded = samplesOf(sink->taken);
  ASSERT_EQ(decoded.size(), expected.size());
  int worst = 0;
  for (size_t i = 0; i < decoded.size(); ++i) worst = std::max(worst, std::abs(decoded[i] - expected[i]));
  EXPECT_LE(worst, 1);
}

}  // namespace
}  // namespace ruvi
