// Compressed sound members and sounds at other rates, played by sound objects and heard through the sink, compared
// frame for frame with what a reference decoder makes of the same file.
#include <fmt/core.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>

#include "platform/audio/audio_output.h"
#include "platform/base/byte_writer.h"
#include "support/headless_player.h"
#include "support/loopback_servers.h"
#include "support/served_sounds.h"

namespace ruvi {
namespace {

constexpr int kOutputRate = 44100;

using Frame = std::array<int, 2>;

Bytes fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Little-endian 16-bit samples as frames; a single channel is heard on both sides.
std::vector<Frame> framesOf(const Bytes& raw, int channels) {
  std::vector<Frame> frames;
  for (size_t at = 0; at + 2 * channels <= raw.size(); at += 2 * channels) {
    int16_t left, right;
    std::memcpy(&left, &raw[at], 2);
    std::memcpy(&right, &raw[at + 2 * (channels - 1)], 2);
    frames.push_back({left, right});
  }
  return frames;
}

// Samples heard through the capturing sink, two sides a frame, as 16-bit frames.
std::vector<Frame> framesHeard(const std::vector<float>& samples) {
  std::vector<Frame> frames;
  for (size_t at = 0; at + 1 < samples.size(); at += 2) {
    frames.push_back(
        {static_cast<int>(std::lround(samples[at] * 32768)), static_cast<int>(std::lround(samples[at + 1] * 32768))});
  }
  return frames;
}

// The little-endian 16-bit number at `at` of a file's bytes.
size_t word16(const std::string& file, size_t at) {
  return static_cast<uint8_t>(file[at]) | static_cast<size_t>(static_cast<uint8_t>(file[at + 1])) << 8;
}

// Writes as bad.wav the IMA ADPCM WAVE file b.wav of the bundle with the header of block `block` (from 0) damaged, its
// step index past the table's 88. Answers the file's block size.
size_t writeDamagedImaBlock(TestBundle& bundle, size_t block) {
  std::string damaged = bundle.read("b.wav");
  const size_t blockSize = word16(damaged, 32);
  damaged[damaged.find("data") + 8 + block * blockSize + 2] = static_cast<char>(0xFF);
  bundle.write("bad.wav", damaged);
  return blockSize;
}

// Statements that make the sound members "bad", linked to the bundle's bad.wav, and "good", its g.wav imported.
std::string badAndGoodSounds(const TestBundle& bundle) {
  return fmt::format(
      "m = new(#sound)\nm.fileName = \"{}\"\nm.name = \"bad\"\n"
      "g = new(#sound)\ng.importFileInto(\"{}\")\ng.name = \"good\"",
      bundle / "bad.wav", bundle / "g.wav");
}

// What the output makes of frames at `rate`: each output frame lies between two of the sound's, weighted by how far
// it is past the first, the place moving on by the rate over the output's; the last leads into silence.
std::vector<Frame> heardAs(const std::vector<Frame>& frames, int rate) {
  const double step = static_cast<double>(rate) / kOutputRate;
  std::vector<Frame> out;
  double fraction = 0;
  for (size_t at = 0; at < frames.size();) {
    const Frame next = at + 1 < frames.size() ? frames[at + 1] : Frame{};
    Frame mixed;
    for (size_t side = 0; side < 2; ++side) {
      const float here = static_cast<float>(frames[at][side]) / 32768.0f;
      const float there = static_cast<float>(next[side]) / 32768.0f;
      mixed[side] = static_cast<int>(std::lround((here + (there - here) * static_cast<float>(fraction)) * 32768));
    }
    out.push_back(mixed);
    for (fraction += step; fraction >= 1.0; fraction -= 1.0) ++at;
  }
  return out;
}

// What the shift of a 44,100 Hz sound by whole octaves makes of its frames before the output: each frame lies
// between two of the sound's in 16.16 fixed point, `ratio` output frames to one of the sound's, the part added cut
// toward zero, and the first drawn from silence.
std::vector<Frame> shiftedByOctaves(const std::vector<Frame>& frames, double ratio) {
  constexpr int64_t kOne = 0x10000;
  const auto step = static_cast<int64_t>(1.0 / ratio * static_cast<double>(kOne));
  std::vector<Frame> out;
  for (int64_t position = 0; position >> 16 < std::ssize(frames); position += step) {
    const auto index = static_cast<size_t>(position >> 16);
    Frame mixed;
    for (size_t side = 0; side < 2; ++side) {
      const int64_t before = index > 0 ? frames[index - 1][side] : 0;
      const int64_t part = (frames[index][side] - before) * (position & (kOne - 1));
      mixed[side] = static_cast<int>(before + (part < 0 ? -(-part >> 16) : part >> 16));
    }
    out.push_back(mixed);
  }
  return out;
}

// IMA codes for one packet: random, then the largest steps down, so that every packet ends on the lowest sample.
// A decoder that goes on from the last sample and one that starts from the next packet's header then agree.
std::array<uint8_t, 64> packetCodes(std::mt19937& random) {
  std::array<uint8_t, 64> codes;
  for (size_t at = 0; at < codes.size(); ++at) codes[at] = at < 50 ? static_cast<uint8_t>(random() % 16) : 15;
  return codes;
}

// An ima4 AIFF-C file of random packets, and the same packets as an IMA ADPCM WAVE file that sox decodes: a block
// whose header sample is the packet's predictor, which sox plays before the packet's own 64 samples.
std::pair<std::string, std::string> ima4Files(int rate, int channels, int packets) {
  std::mt19937 random(7);
  ByteWriter data;
  ByteWriter blocks(ByteOrder::Little);
  for (int packet = 0; packet < packets; ++packet) {
    std::vector<std::array<uint8_t, 64>> codes;
    ByteWriter heads(ByteOrder::Little);
    for (int channel = 0; channel < channels; ++channel) {
      const auto predictor = static_cast<int16_t>(packet == 0 ? (random() & 0xFF80) : 0x8000);
      const auto index = static_cast<uint8_t>(random() % 89);
      data.u16(static_cast<uint16_t>(static_cast<uint16_t>(predictor) | index));
      codes.push_back(packetCodes(random));
      for (size_t at = 0; at < 64; at += 2) data.u8(static_cast<uint8_t>(codes.back()[at] | codes.back()[at + 1] << 4));
      heads.i16(predictor), heads.u8(index), heads.u8(0);
    }
    blocks.bytes(heads.data());
    for (size_t word = 0; word < 8; ++word) {
      for (const auto& channel : codes) {
        for (size_t at = word * 8; at < word * 8 + 8; at += 2)
          blocks.u8(static_cast<uint8_t>(channel[at] | channel[at + 1] << 4));
      }
    }
  }
  ByteWriter aiff;
  const int exponent = static_cast<int>(std::floor(std::log2(rate)));
  aiff.text("FORM"), aiff.u32(0), aiff.text("AIFCFVER"), aiff.u32(4), aiff.u32(0xA2805140);
  aiff.text("COMM"), aiff.u32(24), aiff.u16(static_cast<uint16_t>(channels)), aiff.u32(static_cast<uint32_t>(packets));
  aiff.u16(16), aiff.u16(static_cast<uint16_t>(16383 + exponent)), aiff.u64(uint64_t(rate) << (63 - exponent));
  aiff.text("ima4"), aiff.u8(0), aiff.u8(0);
  aiff.text("SSND"), aiff.u32(static_cast<uint32_t>(data.size() + 8)), aiff.u32(0), aiff.u32(0);
  aiff.bytes(data.data());
  aiff.patchU32(4, static_cast<uint32_t>(aiff.size() - 8));

  ByteWriter wave(ByteOrder::Little);
  const auto blockBytes = static_cast<uint16_t>(36 * channels);
  wave.text("RIFF"), wave.u32(0), wave.text("WAVEfmt "), wave.u32(20), wave.u16(0x11);
  wave.u16(static_cast<uint16_t>(channels)), wave.u32(static_cast<uint32_t>(rate));
  wave.u32(static_cast<uint32_t>(rate * blockBytes / 65)), wave.u16(blockBytes), wave.u16(4), wave.u16(2), wave.u16(65);
  wave.text("fact"), wave.u32(4), wave.u32(static_cast<uint32_t>(65 * packets));
  wave.text("data"), wave.u32(static_cast<uint32_t>(blocks.size())), wave.bytes(blocks.data());
  wave.patchU32(4, static_cast<uint32_t>(wave.size() - 8));
  return {text(aiff.data()), text(wave.data())};
}

// MPEG audio frames behind a plain QLA header, which counts the `sampleFrames` after the encoder's `lead`.
std::string qlaFile(const Bytes& frames, uint32_t rate, uint16_t channels, uint32_t sampleFrames, uint32_t lead) {
  ByteWriter out;
  out.u32(36), out.u32(2), out.u32(rate), out.u32(96000), out.u32(lead), out.u32(sampleFrames);
  out.u32(0xFFFFFFFF), out.u32(0xFFFFFFFF), out.u16(2), out.u16(channels), out.u32(0);
  out.bytes(frames);
  return text(out.data());
}

constexpr int kIma4Packets = 60;
constexpr int kLongIma4Packets = 180;  // a second at 11,025 Hz

struct Codec {
  std::string name;
  std::string file;  // the member's
  int rate;
  int channels;
  int tolerance;  // the decoders' rounding of the same samples may differ by this much
};

class SoundObjectCodecs : public testing::Test {
 protected:
  SoundObjectCodecs() { audio_CaptureSink(true); }
  ~SoundObjectCodecs() override { audio_CaptureSink(false); }

  // The reference's samples, and the member made of the file.
  std::vector<Frame> prepare(const Codec& codec) {
    EXPECT_TRUE(folder_.run(commands_.at(codec.name))) << codec.name;
    const bool ima4 = codec.name.ends_with("ima4");
    const bool cut = codec.name.starts_with("cut");
    const int packets = codec.name.starts_with("long") ? kLongIma4Packets : kIma4Packets;
    if (ima4) {
      auto [aiff, wave] = ima4Files(codec.rate, codec.channels, packets);
      // A file that ends inside its last packet of the right channel holds one packet fewer of each.
      if (cut) aiff.resize(aiff.size() - 50);
      folder_.write(codec.file, aiff);
      folder_.write("ima4.wav", wave);
      EXPECT_TRUE(folder_.run("sox ima4.wav -t raw -e signed -b 16 -L '" + codec.name + ".raw'"));
    }
    // The encoder's delay and the decoder's, which a QLA header may give as frames to drop.
    const uint32_t lead = codec.name.starts_with("primed") ? 1105 : 0;
    if (codec.name.ends_with("qla")) {
      const Bytes raw = fileBytes(folder_ / (codec.name + ".raw"));
      folder_.write(codec.file, qlaFile(fileBytes(folder_ / (codec.name + ".mp3")), static_cast<uint32_t>(codec.rate),
                                        static_cast<uint16_t>(codec.channels),
                                        static_cast<uint32_t>(raw.size() / 2 / codec.channels) - lead, lead));
    }
    session_.run(
        fmt::format("m = new(#sound)\nm.importFileInto(\"{}\")\nm.name = \"{}\"", folder_ / codec.file, codec.name));
    std::vector<Frame> frames = framesOf(fileBytes(folder_ / (codec.name + ".raw")), codec.channels);
    frames.erase(frames.begin(), frames.begin() + lead);
    if (ima4) {
      // Less the predictors that sox plays first in each block.
      for (size_t at = 0; at < frames.size(); at += 64) frames.erase(frames.begin() + static_cast<std::ptrdiff_t>(at));
      if (cut) frames.resize((packets - 1) * 64);
    }
    return frames;
  }

  std::vector<Frame> listen(int milliseconds) {
    session_.tick(milliseconds * kTicksPerSecond / 1000);
    const std::vector<float> played = audio_TakeCapture();
    std::vector<Frame> frames;
    for (size_t at = 0; at + 1 < played.size(); at += 2) {
      frames.push_back(
          {static_cast<int>(std::lround(played[at] * 32768)), static_cast<int>(std::lround(played[at + 1] * 32768))});
    }
    return frames;
  }

  // Whether the heard frames hold the expected ones, found by their first sound clearly above the decoders' rounding:
  // an encoder's quiet lead-in would match the silence before the sound as well.
  static testing::AssertionResult holds(const std::vector<Frame>& heard, const std::vector<Frame>& expected,
                                        int tolerance) {
    const auto near = [&](const Frame& a, const Frame& b) {
      return std::abs(a[0] - b[0]) <= tolerance && std::abs(a[1] - b[1]) <= tolerance;
    };
    const int audible = 16 * tolerance;
    const auto first = std::ranges::find_if(
        expected, [&](const Frame& frame) { return std::abs(frame[0]) > audible || std::abs(frame[1]) > audible; });
    const auto window = std::min<std::ptrdiff_t>(256, expected.end() - first);
    const auto found = std::search(heard.begin(), heard.end(), first, first + window, near);
    if (found == heard.end()) return testing::AssertionFailure() << "the sound is not heard";
    const std::ptrdiff_t offset = (found - heard.begin()) - (first - expected.begin());
    if (offset < 0 || offset + std::ssize(expected) > std::ssize(heard))
      return testing::AssertionFailure() << "the sound is cut at " << offset;
    for (size_t at = 0; at < expected.size(); ++at) {
      const Frame& got = heard[static_cast<size_t>(offset) + at];
      if (!near(got, expected[at])) {
        return testing::AssertionFailure() << "frame " << at << " of " << expected.size() << ": " << got[0] << ", "
                                           << got[1] << " for " << expected[at][0] << ", " << expected[at][1];
      }
    }
    return testing::AssertionSuccess();
  }

  TempFolder folder_;
  AuthoringSession session_;
  const std::map<std::string, std::string> commands_ = {
      {"mp3",
       "sox -n -r 22050 -c 2 -b 16 a.wav synth 0.4 sine 300 sine 700 gain -3 && lame -t --quiet -b 64 a.wav a.mp3 && "
       "mpg123 -q -s a.mp3 > mp3.raw"},
      {"adpcm",
       "sox -n -r 44100 -c 1 -e ima-adpcm b.wav synth 0.3 sine 440 gain -3 && "
       "sox b.wav -t raw -e signed -b 16 -L adpcm.raw trim 0 13230s"},  // the frames of its fact chunk
      {"stereo adpcm",
       "sox -n -r 22050 -c 2 -e ima-adpcm j.wav synth 0.3 sine 300 sine 800 gain -3 && "
       "sox j.wav -t raw -e signed -b 16 -L 'stereo adpcm.raw' trim 0 6615s"},
      // Files that end inside a block play the whole groups of codes that they hold, as sox decodes them.
      {"cut adpcm",
       "sox -n -r 44100 -c 1 -e ima-adpcm k.wav synth 0.3 sine 440 gain -3 && head -c 6000 k.wav > k6.wav && "
       "sox k6.wav -t raw -e signed -b 16 -L 'cut adpcm.raw' 2>/dev/null"},
      {"cut stereo adpcm",
       "sox -n -r 22050 -c 2 -e ima-adpcm l.wav synth 0.3 sine 300 sine 800 gain -3 && head -c 5000 l.wav > l5.wav && "
       "sox l5.wav -t raw -e signed -b 16 -L 'cut stereo adpcm.raw' 2>/dev/null"},
      {"ima4", "true"},
      {"cut ima4", "true"},
      {"long ima4", "true"},
      // A second, long enough that the decoders run through several outputs to reach a place in the middle.
      {"long adpcm",
       "sox -n -r 44100 -c 1 -e ima-adpcm p.wav synth 1 sine 440 gain -3 && "
       "sox p.wav -t raw -e signed -b 16 -L 'long adpcm.raw' trim 0 44100s"},
      {"long stereo adpcm",
       "sox -n -r 22050 -c 2 -e ima-adpcm q.wav synth 1 sine 300 sine 800 gain -3 && "
       "sox q.wav -t raw -e signed -b 16 -L 'long stereo adpcm.raw' trim 0 22050s"},
      // Frames that carry a check word over their side information.
      {"crc",
       "sox -n -r 44100 -c 2 -b 16 n.wav synth 0.4 sine 300 sine 700 gain -3 && lame -t --quiet -p -b 128 n.wav n.mp3 "
       "&& "
       "mpg123 -q -s n.mp3 > crc.raw"},
      // A Xing header, in a frame of its own.
      {"xing",
       "sox -n -r 44100 -c 2 -b 16 h.wav synth 0.4 sine 500 sine 900 gain -3 && lame --quiet -V 4 h.wav h.mp3 && "
       "mpg123 -q --no-gapless -s h.mp3 > xing.raw"},
      // The same header tagged "Info", as an encoder begins a constant-rate file.
      {"info",
       "sox -n -r 44100 -c 2 -b 16 i.wav synth 0.4 sine 600 sine 800 gain -3 && lame --quiet -b 128 i.wav i.mp3 && "
       "mpg123 -q --no-gapless -s i.mp3 > info.raw"},
      // The same, cut short: it holds fewer frames than its header counts.
      {"cut info",
       "sox -n -r 44100 -c 2 -b 16 o.wav synth 0.4 sine 600 sine 800 gain -3 && lame --quiet -b 128 o.wav o.mp3 && "
       "head -c 4000 o.mp3 > oc.mp3 && mpg123 -q --no-gapless -s oc.mp3 > 'cut info.raw'"},
      // A tag after the last frame.
      {"tagged",
       "sox -n -r 44100 -c 1 -b 16 g.wav synth 0.4 sine 400 gain -3 && "
       "lame -t --quiet -b 96 --id3v1-only --tt Tagged g.wav g.mp3 && mpg123 -q -s g.mp3 > tagged.raw"},
      // Variable-rate frames that no Xing header counts.
      {"vbr",
       "sox -n -r 44100 -c 2 -b 16 e.wav synth 0.4 sine 300 sine 1700 gain -3 && lame -t --quiet -V 2 e.wav e.mp3 && "
       "mpg123 -q -s e.mp3 > vbr.raw"},
      {"qla",
       "sox -n -r 44100 -c 1 -b 16 d.wav synth 0.4 sine 500 gain -3 && lame -t --quiet -b 96 -m m d.wav qla.mp3 && "
       "mpg123 -q -s qla.mp3 > qla.raw"},
      // A second, whose header counts the frames after the lead and gives the lead as frames to drop.
      {"primed qla",
       "sox -n -r 22050 -c 2 -b 16 t.wav synth 1 sine 300 sine 700 gain -3 && lame -t --quiet -b 64 t.wav "
       "'primed qla.mp3' && mpg123 -q -s 'primed qla.mp3' > 'primed qla.raw'"},
      // Frames at 22,050 Hz after frames at 44,100 Hz: the later ones decode to 576 samples each, as they would alone,
      // heard at the rate of the first. mpg123 stops where the rate changes, so it decodes the two parts on their own.
      {"joined",
       "sox -n -r 44100 -c 2 -b 16 s1.wav synth 0.3 sine 440 gain -3 && sox -n -r 22050 -c 2 -b 16 s2.wav synth 0.3 "
       "sine 660 gain -3 && lame -t --quiet -b 128 s1.wav s1.mp3 && lame -t --quiet -b 64 s2.wav s2.mp3 && "
       "cat s1.mp3 s2.mp3 > s.mp3 && mpg123 -q -s s1.mp3 > joined.raw && mpg123 -q -s s2.mp3 >> joined.raw"},
  };
};

TEST_F(SoundObjectCodecs, EveryCodecPlaysThroughPlayAndQueue) {
  const Codec codecs[] = {
      {"mp3", "a.mp3", 22050, 2, 1},
      {"adpcm", "b.wav", 44100, 1, 0},
      {"stereo adpcm", "j.wav", 22050, 2, 0},
      {"cut adpcm", "k6.wav", 44100, 1, 0},
      {"cut stereo adpcm", "l5.wav", 22050, 2, 0},
      {"ima4", "c.aifc", 11025, 2, 0},
      {"cut ima4", "k.aifc", 11025, 2, 0},
      {"vbr", "e.mp3", 44100, 2, 1},
      {"tagged", "g.mp3", 44100, 1, 1},
      {"xing", "h.mp3", 44100, 2, 1},
      {"crc", "n.mp3", 44100, 2, 1},
      {"qla", "d.qla", 44100, 1, 1},
      {"primed qla", "t.qla", 22050, 2, 1},
      {"info", "i.mp3", 44100, 2, 1},
      {"cut info", "oc.mp3", 44100, 2, 1},
      {"joined", "s.mp3", 44100, 2, 1},
  };
  for (const Codec& codec : codecs) {
    SCOPED_TRACE(codec.name);
    const std::vector<Frame> reference = prepare(codec);
    ASSERT_GT(reference.size(), 1000u);
    const std::string member = fmt::format("member(\"{}\")", codec.name);
    // It lasts as long as the frames that the reference decodes.
    EXPECT_EQ(session_.run(fmt::format("put {}.duration", member)),
              std::to_string(reference.size() * 1000 / static_cast<size_t>(codec.rate)));

    EXPECT_EQ(session_.run(fmt::format("sound(1).play({})\nput [sound(1).status, sound(1).sampleRate]", member)),
              fmt::format("[3, {}]", codec.rate));
    EXPECT_TRUE(holds(listen(1500), heardAs(reference, codec.rate), codec.tolerance));
    EXPECT_EQ(session_.run("put sound(1).status"), "0");

    // Queued twice, the second follows the first without a gap.
    session_.run(fmt::format("sound(1).queue({0})\nsound(1).queue({0})\nsound(1).play()", member));
    std::vector<Frame> twice = reference;
    twice.insert(twice.end(), reference.begin(), reference.end());
    EXPECT_TRUE(holds(listen(2500), heardAs(twice, codec.rate), codec.tolerance));

    // The player's own sound commands reach the object, whose status follows the sound to its end.
    EXPECT_EQ(session_.run(fmt::format("puppetSound 1, {}\nput sound(1).status", member)), "3");
    EXPECT_TRUE(holds(listen(1500), heardAs(reference, codec.rate), codec.tolerance));
    EXPECT_EQ(session_.run("put [sound(1).status, soundBusy(1)]"), "[0, 0]");
  }
}

// A sound object goes back in a compressed sound as in a plain one: its loop repeats, a rewind starts it again and a
// seek back goes on from there. The IMA decoders go to the block that holds the place and drop the samples before it
// in that block; in a QLA file every place counts from the end of the lead that its header gives.
TEST_F(SoundObjectCodecs, AnImaSoundLoopsRewindsAndSeeksBack) {
  const Codec codecs[] = {
      {"long adpcm", "p.wav", 44100, 1, 0},
      {"long stereo adpcm", "q.wav", 22050, 2, 0},
      {"long ima4", "r.aifc", 11025, 2, 0},
      {"primed qla", "t.qla", 22050, 2, 1},
  };
  for (const Codec& codec : codecs) {
    SCOPED_TRACE(codec.name);
    const std::vector<Frame> reference = prepare(codec);
    // A time falls on the frame that it reaches, or the next.
    const auto at = [&](int milliseconds) { return reference.begin() + (codec.rate * milliseconds + 999) / 1000; };

    session_.run(fmt::format(
        "sound(1).play([#member: member(\"{}\"), #loopCount: 3, #loopStartTime: 500, #loopEndTime: 600])", codec.name));
    std::vector<Frame> looped(reference.begin(), at(600));
    looped.insert(looped.end(), at(500), at(600));
    looped.insert(looped.end(), at(500), reference.end());
    EXPECT_TRUE(holds(listen(2500), heardAs(looped, codec.rate), codec.tolerance));
    EXPECT_EQ(session_.run("put sound(1).status"), "0");

    // Rewound, the sound plays again from its start; sought back from beyond 400 ms, it goes on from 400 ms.
    const struct {
      int before;
      std::string back;
      int from;
    } cases[] = {{400, "sound(1).rewind()", 0}, {800, "sound(1).currentTime = 400", 400}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.back);
      session_.run(fmt::format("sound(1).play(member(\"{}\"))", codec.name));
      listen(c.before);
      session_.run(c.back);
      EXPECT_TRUE(holds(listen(2000), heardAs({at(c.from), reference.end()}, codec.rate), codec.tolerance));
      EXPECT_EQ(session_.run("put sound(1).status"), "0");
    }
  }
}

// IMA ADPCM blocks stand alone, so a place in the sound is reached without decoding the blocks before it, which in a
// long file would take longer than a read may. A block near the start that cannot be decoded shows it: the sound
// still plays from a start time beyond it, and from a place sought back to beyond it.
TEST_F(SoundObjectCodecs, AnImaSoundGoesToAPlaceWithoutDecodingTheBlocksBeforeIt) {
  const Codec codecs[] = {
      {"long adpcm", "p.wav", 44100, 1, 0},
      {"long stereo adpcm", "q.wav", 22050, 2, 0},
  };
  for (const Codec& codec : codecs) {
    SCOPED_TRACE(codec.name);
    const std::vector<Frame> reference = prepare(codec);
    const auto at = [&](int milliseconds) { return reference.begin() + (codec.rate * milliseconds + 999) / 1000; };
    // The fifth block's first step index is past the table's end.
    Bytes file = fileBytes(folder_ / codec.file);
    const std::string bytes = text(file);
    const size_t blockAlign = file[32] | file[33] << 8;
    file.at(bytes.find("data") + 8 + 4 * blockAlign + 2) = 89;
    const std::string damaged = "damaged " + codec.name;
    folder_.write(damaged + ".wav", text(file));
    session_.run(
        fmt::format("m = new(#sound)\nm.importFileInto(\"{}.wav\")\nm.name = \"{}\"", folder_ / damaged, damaged));
    session_.run(fmt::format("sound(1).play([#member: member(\"{}\"), #startTime: 500])", damaged));
    EXPECT_TRUE(holds(listen(1000), heardAs({at(500), reference.end()}, codec.rate), codec.tolerance));
    session_.run(fmt::format("sound(1).play([#member: member(\"{}\"), #startTime: 600])", damaged));
    listen(200);
    session_.run("sound(1).currentTime = 400");
    EXPECT_TRUE(holds(listen(1000), heardAs({at(400), reference.end()}, codec.rate), codec.tolerance));
    EXPECT_EQ(session_.run("put sound(1).status"), "0");
  }
}

// A seek in an MPEG audio file whose rate changes part way counts each frame's own samples, and the last frame before
// the change, which the decoder plays, as the sound's length does: it goes on from the place in either part.
TEST_F(SoundObjectCodecs, AnMp3WhoseRateChangesIsSoughtByTheSamplesOfItsFrames) {
  const Codec codec{"joined", "s.mp3", 44100, 2, 1};
  const std::vector<Frame> reference = prepare(codec);
  const auto at = [&](int milliseconds) { return reference.begin() + (codec.rate * milliseconds + 999) / 1000; };
  for (const int to : {250, 345, 450}) {
    SCOPED_TRACE(to);
    session_.run("sound(1).play(member(\"joined\"))");
    listen(50);
    session_.run(fmt::format("sound(1).currentTime = {}", to));
    EXPECT_TRUE(holds(listen(1500), heardAs({at(to), reference.end()}, codec.rate), codec.tolerance));
  }
}

// A variable-rate file's frames are short where the sound is simple and take much of their data from the frames
// before them: a start in any frame goes back far enough that the frame before it decodes whole.
TEST_F(SoundObjectCodecs, AVariableRateMp3StartsInAnyOfItsFrames) {
  const Codec codec{"xing", "h.mp3", 44100, 2, 1};
  const std::vector<Frame> reference = prepare(codec);
  constexpr int kFrameSamples = 1152;
  for (int frame = 0; (frame + 1) * kFrameSamples < std::ssize(reference); ++frame) {
    SCOPED_TRACE(frame);
    // The middle of the frame, as a time that falls on that sample.
    const int sample = frame * kFrameSamples + kFrameSamples / 2;
    const int to = sample * 1000 / codec.rate;
    session_.run(fmt::format("sound(1).play([#member: member(\"xing\"), #startTime: {}])", to));
    const auto from = reference.begin() + (codec.rate * to + 999) / 1000;
    EXPECT_TRUE(holds(listen(1000), heardAs({from, reference.end()}, codec.rate), codec.tolerance));
  }
}

// A streaming audio member is heard as mpg123 decodes its file: a plain file, a variable-rate one whose Xing frame
// makes no sound, a single channel, and a QLA file whose header gives the decoded frames to drop at the start.
TEST_F(SoundObjectCodecs, AStreamingMemberIsHeardAsItsFramesDecode) {
  ASSERT_TRUE(
      folder_.run("sox -n -r 22050 -c 2 -b 16 a.wav synth 0.6 sine 300 sine 700 gain -3 && "
                  "lame -t --quiet -b 64 a.wav a.mp3 && mpg123 -q -s a.mp3 > a.raw && "
                  "lame --quiet -V 4 a.wav x.mp3 && mpg123 -q --no-gapless -s x.mp3 > x.raw && "
                  "sox -n -r 44100 -c 1 -b 16 m.wav synth 0.6 sine 500 gain -3 && "
                  "lame -t --quiet -b 96 -m m m.wav m.mp3 && mpg123 -q -s m.mp3 > m.raw"));
  const std::vector<Frame> plain = framesOf(fileBytes(folder_ / "a.raw"), 2);
  constexpr uint32_t kPriming = 1000;
  ByteWriter qla;
  qla.u32(316), qla.u32(0), qla.u32(3), qla.u32(22050), qla.u32(64000), qla.u32(kPriming);
  qla.u32(static_cast<uint32_t>(plain.size() - kPriming)), qla.u32(0xFFFFFFFF), qla.u32(0xFFFFFFFF);
  qla.u16(2), qla.u16(2), qla.text("PELL"), qla.zeros(320 - qla.size()), qla.u32(0);
  qla.bytes(fileBytes(folder_ / "a.mp3"));
  folder_.write("p.qla", text(qla.data()));
  const struct {
    std::string file;
    std::vector<Frame> decoded;
    int rate;
  } cases[] = {
      {"a.mp3", plain, 22050},
      {"x.mp3", framesOf(fileBytes(folder_ / "x.raw"), 2), 22050},
      {"m.mp3", framesOf(fileBytes(folder_ / "m.raw"), 1), 44100},
      {"p.qla", {plain.begin() + kPriming, plain.end()}, 22050},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    session_.run(fmt::format("m = new(#QLA)\nm.URL = \"{}\"\nm.Play()", folder_ / c.file));
    EXPECT_TRUE(holds(listen(2000), heardAs(c.decoded, c.rate), 1));
  }
}

// A sound at any rate the readers take is heard at the output's rate, each output frame drawn between the two of the
// sound's that it falls between, for each depth and codec.
TEST_F(SoundObjectCodecs, EveryRateIsHeardAtTheOutputsRate) {
  const std::string tone = " synth 0.3 sine 300 sine 700 gain -3";
  const std::string plain = " -t raw -e signed -b 16 -L -D ";
  const struct {
    std::string file;
    std::string make;  // the file, and in `x.raw` its samples as the reference decodes them
    int rate;
    int channels;
    int sampleSize;
  } cases[] = {
      {"a.wav", "sox -n -r 8000 -c 1 -b 8 a.wav" + tone + " && sox a.wav" + plain + "x.raw", 8000, 1, 8},
      {"b.wav", "sox -n -r 16000 -c 2 -b 16 b.wav" + tone + " && sox b.wav" + plain + "x.raw", 16000, 2, 16},
      {"c.aiff", "sox -n -r 32000 -c 2 -b 24 c.aiff" + tone + " && sox c.aiff" + plain + "x.raw", 32000, 2, 24},
      {"d.wav", "sox -n -r 48000 -c 1 -b 32 d.wav" + tone + " && sox d.wav" + plain + "x.raw", 48000, 1, 32},
      {"e.aiff", "sox -n -r 96000 -c 2 -b 16 e.aiff" + tone + " && sox e.aiff" + plain + "x.raw", 96000, 2, 16},
      {"f.wav", "sox -n -r 48000 -c 2 -e ima-adpcm f.wav" + tone + " && sox f.wav" + plain + "x.raw trim 0 14400s",
       48000, 2, 16},
      {"g.wav", "sox -n -r 8000 -c 1 -e ima-adpcm g.wav" + tone + " && sox g.wav" + plain + "x.raw trim 0 2400s", 8000,
       1, 16},
      {"h.mp3",
       "sox -n -r 8000 -c 1 -b 16 h.wav" + tone + " && lame -t --quiet -b 32 h.wav h.mp3 && mpg123 -q -s h.mp3 > x.raw",
       8000, 1, 16},
      {"k.mp3",
       "sox -n -r 11025 -c 2 -b 16 k.wav" + tone +
           " && lame -t --quiet -b 32 k.wav k.mp3 && mpg123 -q -s k.mp3 > x.raw",
       11025, 2, 16},
      {"i.mp3",
       "sox -n -r 24000 -c 2 -b 16 i.wav" + tone +
           " && lame -t --quiet -b 64 i.wav i.mp3 && mpg123 -q -s i.mp3 > x.raw",
       24000, 2, 16},
      {"j.mp3",
       "sox -n -r 48000 -c 2 -b 16 j.wav" + tone +
           " && lame -t --quiet -b 128 j.wav j.mp3 && mpg123 -q -s j.mp3 > x.raw",
       48000, 2, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(folder_.run(c.make));
    const std::vector<Frame> reference = framesOf(fileBytes(folder_ / "x.raw"), c.channels);
    session_.run(fmt::format("m = new(#sound)\nm.importFileInto(\"{}\")\nm.name = \"{}\"", folder_ / c.file, c.file));
    EXPECT_EQ(session_.run(fmt::format(
                  "m = member(\"{}\")\nput [m.duration, m.sampleRate, m.sampleSize, m.channelCount]", c.file)),
              fmt::format("[{}, {}, {}, {}]", reference.size() * 1000 / static_cast<size_t>(c.rate), c.rate,
                          c.sampleSize, c.channels));
    session_.run(fmt::format("sound(1).play(member(\"{}\"))", c.file));
    EXPECT_TRUE(holds(listen(1000), heardAs(reference, c.rate), 1));
    EXPECT_EQ(session_.run("put sound(1).status"), "0");
  }
}

// An MPEG audio sound loops as mpg123 decodes it: the frames up to the loop's end, the loop again, then from the
// loop's start to the end, at each rate the layer's versions hold, in one channel and two, with and without the
// encoder's tag frame; shifted by an octave either way too. The decoder that goes back to the loop's start begins a
// few frames before it, so its first samples there may differ from the reference's, which ran on, by a little more.
TEST_F(SoundObjectCodecs, AnMp3LoopsAsItsFramesDecode) {
  const struct {
    int rate;
    int channels;
    std::string tag;  // "-t" leaves the tag frame out
    double shift;
    int tolerance;
  } cases[] = {
      {44100, 1, "-t", 0, 1}, {44100, 2, "", 0, 1}, {32000, 1, "", 0, 1},    {32000, 2, "-t", 0, 1},
      {22050, 1, "-t", 0, 1}, {22050, 2, "", 0, 1}, {44100, 1, "-t", 12, 3}, {44100, 2, "", -12, 3},
  };
  int made = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} Hz, {} channels, '{}', shift {}", c.rate, c.channels, c.tag, c.shift));
    const std::string name = fmt::format("loop{}", made++);
    // 200 ms hold whole periods of both tones, so that the seams are smooth.
    ASSERT_TRUE(
        folder_.run(fmt::format("sox -D -n -r {0} -c {1} -b 16 {2}.wav synth 1 sine 300 sine 710 gain -3 && "
                                "lame {3} --quiet -b 128 {2}.wav {2}.mp3 && "
                                "mpg123 -q --no-gapless -s {2}.mp3 > {2}.raw",
                                c.rate, c.channels, name, c.tag)));
    const std::vector<Frame> reference = framesOf(fileBytes(folder_ / (name + ".raw")), c.channels);
    const auto at = [&](int milliseconds) { return reference.begin() + (c.rate * milliseconds + 999) / 1000; };
    std::vector<Frame> looped(reference.begin(), at(500));
    looped.insert(looped.end(), at(300), at(500));
    looped.insert(looped.end(), at(300), reference.end());
    session_.run(fmt::format("m = new(#sound)\nm.importFileInto(\"{}.mp3\")\nm.name = \"{}\"", folder_ / name, name));
    session_.run(
        fmt::format("sound(1).play([#member: member(\"{}\"), #loopCount: 3, #loopStartTime: 300, "
                    "#loopEndTime: 500, #rateShift: {}])",
                    name, c.shift));
    const std::vector<Frame> expected =
        c.shift == 0 ? heardAs(looped, c.rate) : shiftedByOctaves(looped, c.shift > 0 ? 0.5 : 2.0);
    const std::vector<Frame> heard = listen(6000);
    EXPECT_TRUE(holds(heard, expected, c.tolerance));
    // Nothing is heard after the sound's end.
    const auto audible = [](const Frame& frame) { return frame[0] != 0 || frame[1] != 0; };
    const auto lastHeard = std::find_if(heard.rbegin(), heard.rend(), audible);
    const auto lastExpected = std::find_if(expected.rbegin(), expected.rend(), audible);
    const auto firstHeard = std::ranges::find_if(heard, audible);
    const auto firstExpected = std::ranges::find_if(expected, audible);
    EXPECT_NEAR(static_cast<double>(heard.rend() - lastHeard - (firstHeard - heard.begin())),
                static_cast<double>(expected.rend() - lastExpected - (firstExpected - expected.begin())), 2);
    EXPECT_EQ(session_.run("put sound(1).status"), "0");
  }
}

// A 24-bit sound queued after a 16-bit one takes the queue's format: it follows without the silence of a format
// change, rounded to 16 bits.
TEST_F(SoundObjectCodecs, ADeepSoundInAQueueTakesTheQueuesFormat) {
  ASSERT_TRUE(folder_.run(
      "sox -n -r 22050 -c 2 -b 16 a.wav synth 0.3 sine 300 gain -3 && sox -n -r 22050 -c 2 -b 24 b.wav synth 0.3 "
      "sine 500 gain -3 && sox a.wav -t raw a.raw && sox b.wav -t raw -e signed -b 16 -L -D b.raw"));
  session_.run(
      fmt::format("m = new(#sound)\nm.importFileInto(\"{}\")\nm.name = \"a\"\n"
                  "m = new(#sound)\nm.importFileInto(\"{}\")\nm.name = \"b\"",
                  folder_ / "a.wav", folder_ / "b.wav"));
  EXPECT_EQ(session_.run("put member(\"b\").sampleSize"), "24");
  session_.run("sound(1).queue(member(\"a\"))\nsound(1).queue(member(\"b\"))\nsound(1).play()");
  std::vector<Frame> both = framesOf(fileBytes(folder_ / "a.raw"), 2);
  const std::vector<Frame> deep = framesOf(fileBytes(folder_ / "b.raw"), 2);
  both.insert(both.end(), deep.begin(), deep.end());
  EXPECT_TRUE(holds(listen(1500), heardAs(both, 22050), 0));
}

// An IMA ADPCM file that comes from its server in pieces, each cut inside a block, plays by playFile as it comes, every
// frame heard as sox decodes the file: WAVE as sox writes it, mono and stereo, and ima4 AIFF-C packets laid by hand.
// Before, nothing of it was heard: the decoder dropped the bytes that came with the answer that more was still to
// come, and took a block that had not all come for the file's last.
TEST(PlayedFiles, AnImaFileComingInPiecesCutInsideBlocksPlaysEveryFrame) {
  TestBundle bundle;
  ASSERT_TRUE(
      bundle.run("sox -n -r 44100 -c 1 -e ima-adpcm m.wav synth 0.5 sine 440 gain -3 && "
                 "sox m.wav -t raw -e signed -b 16 -L m.raw trim 0 22050s && "
                 "sox -n -r 44100 -c 2 -e ima-adpcm s.wav synth 0.5 sine 300 sine 800 gain -3 && "
                 "sox s.wav -t raw -e signed -b 16 -L s.raw trim 0 22050s"));
  const auto [aiff, twin] = ima4Files(kOutputRate, 2, 300);
  bundle.write("c.aifc", aiff);
  bundle.write("c.wav", twin);
  ASSERT_TRUE(bundle.run("sox c.wav -t raw -e signed -b 16 -L c.raw"));
  struct Case {
    std::string file;
    int channels;
    std::string samples;  // the name of the bytes before the samples begin
    size_t headerBytes;   // after that name
  };
  for (const Case& row : {Case{"m.wav", 1, "data", 8}, Case{"s.wav", 2, "data", 8}, Case{"c.aifc", 2, "SSND", 16}}) {
    SCOPED_TRACE(row.file);
    const std::string file = bundle.read(row.file);
    std::vector<Frame> expected = framesOf(fileBytes(bundle / (row.file.substr(0, 1) + ".raw")), row.channels);
    size_t block = 68;  // an ima4 packet of each channel
    if (row.file.ends_with(".aifc")) {
      // Less the predictors that sox plays first in each block.
      for (size_t at = 0; at < expected.size(); at += 64)
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
      block = word16(file, 32);
    }
    const size_t samples = file.find(row.samples) + row.headerBytes;
    // A byte into the first block, inside the fourth and a byte before the seventh ends.
    const std::vector<size_t> cuts = {samples + 1, samples + 3 * block + block / 2, samples + 7 * block - 1};
    ASSERT_LT(cuts.back(), file.size());
    ScriptedServer server(replyInPieces(file, cuts));
    authorPlayingWhenCome(bundle, server.url("/" + row.file), cuts[0]);
    std::string output;
    const std::vector<float> samplesHeard = hearArrivingFile(bundle, server, cuts.size(), output);
    EXPECT_EQ(output, "1#come");
    std::vector<Frame> heard = framesHeard(samplesHeard);
    // The silence of the waits between the pieces is not the file's.
    std::erase(heard, Frame{});
    std::erase(expected, Frame{});
    EXPECT_EQ(heard.size(), expected.size());
    const auto differs = std::ranges::mismatch(heard, expected);
    EXPECT_TRUE(differs.in1 == heard.end()) << "frame " << differs.in1 - heard.begin();
  }
}

// A sound whose reading fails partway ends there, as a sound whose data ends does: the sound object's status goes back
// to 0 and a sound queued after it plays. The sounds are an IMA ADPCM file whose sixth block has a damaged header, by
// playFile and linked in a queue before a tone, and a file whose server ends the connection once half of it has come,
// after it has begun to play. Before, the status of a file played by playFile stayed 3, as though it played on.
TEST(PlayedFiles, ASoundWhoseReadingFailsEndsAndTheNextFollows) {
  TestBundle bundle;
  ASSERT_TRUE(
      bundle.run("sox -n -r 44100 -c 1 -e ima-adpcm b.wav synth 1 sine 440 gain -3 && "
                 "sox -n -r 44100 -c 1 -b 16 g.wav synth 0.5 sine 300 gain -6 && "
                 "sox -n -r 44100 -c 1 -b 16 t.wav synth 1 sine 440 gain -3"));
  writeDamagedImaBlock(bundle, 5);
  struct Case {
    std::string start;
    bool toneFollows;
  };
  for (const Case& row :
       {Case{fmt::format("sound playFile 1, \"{}\"", bundle / "bad.wav"), false},
        Case{"sound(1).queue(member(\"bad\"))\n  sound(1).queue(member(\"good\"))\n  sound(1).play()", true}}) {
    SCOPED_TRACE(row.start);
    ASSERT_EQ(authorFrameMovie(
                  bundle, badAndGoodSounds(bundle), "",
                  {{"kMovie", "on startMovie\n  " + row.start + "\nend\non mouseDown\n  put sound(1).status\nend"}}),
              "");
    audio_CaptureSink(true);
    HeadlessPlayer player(bundle);
    player.tick(90);
    player.click({20, 20});
    player.tick();
    const std::vector<float> heard = audio_TakeCapture();
    audio_CaptureSink(false);
    EXPECT_EQ(player.output(), "0");
    // What is heard ends with the tone's samples, as sox writes them, when it follows.
    const Bytes toneFile = fileBytes(bundle / "g.wav");
    std::vector<Frame> toneFrames = framesOf(Bytes(toneFile.begin() + 44, toneFile.end()), 1);
    std::vector<Frame> sounding = framesHeard(heard);
    std::erase(sounding, Frame{});
    std::erase(toneFrames, Frame{});
    EXPECT_EQ(sounding.size() >= toneFrames.size() &&
                  std::equal(toneFrames.begin(), toneFrames.end(), sounding.end() - std::ssize(toneFrames)),
              row.toneFollows);
  }
  const std::string tone = bundle.read("t.wav");
  ScriptedServer::Reply reply = replyInPieces(tone.substr(0, tone.size() / 2), {tone.size() / 4});
  reply.first.replace(reply.first.find("Content-Length: ") + 16, std::to_string(tone.size() / 2).size(),
                      std::to_string(tone.size()));
  ScriptedServer server(reply);
  authorPlayingWhenCome(bundle, server.url("/t.wav"), tone.size() / 4, "on mouseDown\n  put sound(1).status\nend");
  HeadlessPlayer player(bundle);
  std::string output;
  playUntilItSays(player, output);
  player.tick(40);
  server.release();
  playUntilItSays(player, output, "#come");
  player.tick(60);
  player.click({20, 20});
  player.tick();
  EXPECT_EQ(output + player.output(), "1#come0");
}

// What was read of a sound before its reading fails is all heard, every frame as sox decodes the file, however the
// sound is started: by puppetSound, in the score's sound channel, by a sound object's play, paused and played on,
// queued before a tone, which then follows once, and shifted an octave down or up, where the shift is made before or
// after the conversion to two channels. The file is an IMA ADPCM WAVE whose 21st block has a damaged header,
// inside the third call of the decoder, which decodes eight blocks a call. Before, nothing of it was heard where it was
// started alone: the conversion to two channels answered the failure and held back the bytes that came before it, and
// the channel ended its stream at the failure, which drops what the output has not yet played; and nothing of it was
// heard shifted up, where the rate conversion held back the bytes that came before the failure in the same way.
TEST(PlayedFiles, WhatWasReadOfASoundBeforeItsReadingFailsIsHeard) {
  constexpr size_t kGoodBlocks = 20;
  TestBundle bundle;
  ASSERT_TRUE(
      bundle.run("sox -n -r 44100 -c 1 -e ima-adpcm b.wav synth 1 sine 440 gain -3 && "
                 "sox b.wav -t raw -e signed -b 16 -L b.raw && "
                 "sox -n -r 44100 -c 1 -b 16 g.wav synth 0.5 sine 300 gain -6"));
  const size_t block = writeDamagedImaBlock(bundle, kGoodBlocks);
  std::vector<Frame> before = framesOf(fileBytes(bundle / "b.raw"), 1);
  before.resize(kGoodBlocks * ((block - 4) * 2 + 1));
  const Bytes toneFile = fileBytes(bundle / "g.wav");
  const std::vector<Frame> tone = framesOf(Bytes(toneFile.begin() + 44, toneFile.end()), 1);
  struct Case {
    std::string score;  // the frame's sound channel, as recorded
    std::string start;  // at the first exitFrame
    std::string later;  // at the twentieth
    bool toneFollows;
    double ratio = 1;  // output frames to one of the sound's, for a shift by an octave
  };
  const Case cases[] = {
      {"", "puppetSound 1, member(\"bad\")", "", false},
      {"the frameSound1 = member(\"bad\")", "", "", false},
      {"", "sound(1).play(member(\"bad\"))\n    sound(1).pause()", "sound(1).play()", false},
      {"", "sound(1).queue(member(\"bad\"))\n    sound(1).queue(member(\"good\"))\n    sound(1).play()", "", true},
      {"", "sound(1).play([#member: member(\"bad\"), #rateShift: -12])", "", false, 2.0},
      {"", "sound(1).play([#member: member(\"bad\"), #rateShift: 12])", "", false, 0.5},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.start + row.score);
    ASSERT_EQ(
        authorFrameMovie(bundle, badAndGoodSounds(bundle), row.score,
                         {{"kFrame", fmt::format("global gN\non exitFrame\n  gN = gN + 1\n  if gN = 1 then\n    {}\n"
                                                 "  end if\n  if gN = 20 then\n    {}\n  end if\n"
                                                 "  if gN = 80 then put sound(1).status\n  go the frame\nend",
                                                 row.start, row.later)}}),
        "");
    const auto [output, samples] = playHearing(bundle, 180);
    EXPECT_EQ(output, "0");
    std::vector<Frame> heard = framesHeard(samples);
    std::vector<Frame> expected = row.ratio == 1 ? before : shiftedByOctaves(before, row.ratio);
    if (row.toneFollows) expected.insert(expected.end(), tone.begin(), tone.end());
    std::erase(heard, Frame{});
    std::erase(expected, Frame{});
    EXPECT_EQ(heard.size(), expected.size());
    const auto differs = std::ranges::mismatch(heard, expected);
    EXPECT_TRUE(differs.in1 == heard.end()) << "frame " << differs.in1 - heard.begin();
  }
}

// A file that playFile cannot play is named in the log with why, in the form of a method and of the sound command,
// and the script goes on as the script hears of no failure: a missing or damaged file, an empty name, a channel past
// the last. Before, nothing was said, and the channel stayed silent.
TEST(PlayedFiles, AFileThatPlayFileCannotPlayIsNamedInTheLog) {
  TestBundle bundle;
  bundle.write("words.wav", "not a sound at all");
  ASSERT_TRUE(bundle.run("sox -n -r 22050 -b 16 -c 1 tone.wav synth 0.2 sine 440"));
  const std::string notPlayed = ": it is damaged or of a kind that a sound channel does not play";
  const struct {
    std::string start, log, lastBusy = "0";
  } cases[] = {
      {"sound(2).playFile(\"gone.wav\")", "gone.wav: the file for sound channel 2 was not found, and nothing plays"},
      {"sound playFile 1, \"words.wav\"",
       (bundle / "words.wav") + ": the file did not play on sound channel 1" + notPlayed},
      {"sound(3).playFile(\"words.wav\")",
       (bundle / "words.wav") + ": the file did not play on sound channel 3" + notPlayed},
      {"sound playFile 3, \"\"", "sound channel 3 was given an empty file name to play, and nothing plays"},
      {"sound(17).playFile(\"tone.wav\")",
       "tone.wav: there is no sound channel 17, as there are 16, and nothing plays"},
      // The command plays a file for a channel past the last on the last free one, and says nothing.
      {"sound playFile 17, \"tone.wav\"", "", "1"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.start);
    ASSERT_EQ(authorFrameMovie(bundle, "", "",
                               {{"kMovie", "on startMovie\n  " + row.start +
                                               "\n  put [soundBusy(1) + soundBusy(2), soundBusy(16)]\nend"}}),
              "");
    const auto [output, log] = playWithLog(bundle, 2);
    EXPECT_EQ(output, "[0, " + row.lastBusy + "]");
    EXPECT_EQ(log, row.log.empty() ? "" : row.log + "\n");
  }
}

}  // namespace
}  // namespace ruvi
