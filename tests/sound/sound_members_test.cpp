// Sound members imported from files by scripts, with the formats that the readers find, played in a channel to their
// end.
#include <gtest/gtest.h>

#include <fmt/core.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <tuple>

#include "platform/audio/audio_output.h"
#include "support/headless_player.h"
#include "support/loopback_servers.h"
#include "support/movie_builder.h"
#include "support/served_sounds.h"

namespace ruvi {
namespace {

using namespace std::string_literals;

constexpr int kFileFrames = 11025;  // half a second at 22,050 Hz

std::string littleEndian(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
  return out;
}

std::string bigEndian(uint32_t value, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>(value >> (8 * i)));
  return out;
}

// A WAVE file of 22,050 Hz whose every frame is `frame`; the extensible format adds its channel mask and its
// sub-format, by its tag.
std::string waveOf(int channels, int bits, const std::string& frame, bool extensible = false, int subFormat = 1,
                   uint32_t mask = 0) {
  const int frameBytes = channels * ((bits + 7) / 8);
  std::string format = littleEndian(extensible ? 0xFFFE : 1, 2) + littleEndian(channels, 2) + littleEndian(22050, 4) +
                       littleEndian(22050 * frameBytes, 4) + littleEndian(frameBytes, 2) + littleEndian(bits, 2);
  if (extensible) {
    format += littleEndian(22, 2) + littleEndian(bits, 2) + littleEndian(mask, 4) + littleEndian(subFormat, 2) +
              std::string("\0\0\0\0\x10\0\x80\0\0\xAA\0\x38\x9B\x71", 14);
  }
  std::string data;
  for (int i = 0; i < kFileFrames; ++i) data += frame;
  const std::string body = "WAVEfmt " + littleEndian(static_cast<uint32_t>(format.size()), 4) + format + "data" +
                           littleEndian(static_cast<uint32_t>(data.size()), 4) + data;
  return "RIFF" + littleEndian(static_cast<uint32_t>(body.size()), 4) + body;
}

// An AIFF file of 22,050 Hz, or an AIFF-C one with a compression type.
std::string aiffOf(int channels, int bits, const std::string& frame, const std::string& compression = "") {
  const std::string rate("\x40\x0D\xAC\x44\0\0\0\0\0\0", 10);  // 22,050 as an 80-bit number
  std::string common = bigEndian(channels, 2) + bigEndian(kFileFrames, 4) + bigEndian(bits, 2) + rate;
  if (!compression.empty()) common += compression + std::string(2, '\0');  // and an empty name
  std::string data(8, '\0');
  for (int i = 0; i < kFileFrames; ++i) data += frame;
  const std::string body = (compression.empty() ? "AIFF" : "AIFC") + std::string("COMM") +
                           bigEndian(static_cast<uint32_t>(common.size()), 4) + common + "SSND" +
                           bigEndian(static_cast<uint32_t>(data.size()), 4) + data;
  return "FORM" + bigEndian(static_cast<uint32_t>(body.size()), 4) + body;
}

// A sound resource of 22,050 Hz in the layout of its header's encoding: 0 the standard one of 8-bit mono samples, 0xFF
// the extended one, and 0xFE the compressed one, whose format names a compression or 'twos' for plain samples.
std::string sndOf(int encoding, int channels, int bits, const std::string& frame, const std::string& format = "") {
  const std::string rate("\x40\x0D\xAC\x44\0\0\0\0\0\0", 10);  // 22,050 as an 80-bit number
  // A format-2 resource of one command, then the header: its length field counts frames or channels.
  std::string out = bigEndian(2, 2) + bigEndian(0, 2) + bigEndian(1, 2) + bigEndian(0x8051, 2) + bigEndian(0, 2) +
                    bigEndian(20, 4) + bigEndian(0, 4) + bigEndian(encoding == 0 ? kFileFrames : channels, 4) +
                    bigEndian(22050u << 16, 4) + bigEndian(0, 4) + bigEndian(0, 4) + static_cast<char>(encoding) +
                    '\x3C';
  if (encoding == 0xFF) {
    out += bigEndian(kFileFrames, 4) + rate + std::string(12, '\0') + bigEndian(bits, 2) + std::string(14, '\0');
  } else if (encoding == 0xFE) {
    out += bigEndian(kFileFrames, 4) + rate + bigEndian(0, 4) + format + std::string(12, '\0') + bigEndian(-1, 2) +
           bigEndian(0, 4) + bigEndian(bits, 2);
  }
  for (int i = 0; i < kFileFrames; ++i) out += frame;
  return out;
}

// An AIFF file of 3,200 frames of 8-bit mono at 8000 Hz with the markers given, whose sustain loop runs from marker 1
// to marker 2.
std::string aiffWithASustainLoop(const std::string& mark) {
  const std::string inst =
      std::string(8, '\0') + bigEndian(1, 2) + bigEndian(1, 2) + bigEndian(2, 2) + std::string(6, '\0');
  const std::string aiff = std::string("COMM") + bigEndian(18, 4) + bigEndian(1, 2) + bigEndian(3200, 4) +
                           bigEndian(8, 2) + std::string("\x40\x0B\xFA\0\0\0\0\0\0\0", 10) + "MARK" +
                           bigEndian(static_cast<uint32_t>(mark.size()), 4) + mark + "INST" + bigEndian(20, 4) + inst +
                           "SSND" + bigEndian(3208, 4) + std::string(8, '\0') + std::string(3200, '\x20');
  return "FORM" + bigEndian(static_cast<uint32_t>(aiff.size() + 4), 4) + "AIFF" + aiff;
}

TEST(SoundMembers, ImportedFilesPlayInChannels) {
  TempFolder folder;
  ASSERT_TRUE(
      folder.run("sox -n -r 22050 -c 2 -b 16 a.wav synth 0.5 sine 440 && lame -t --quiet -b 64 a.wav b.mp3 && "
                 "sox -n -r 11025 -c 1 -b 8 c.aiff synth 0.4 sine 300 && "
                 "sox -n -r 8000 -c 1 -e ima-adpcm d.wav synth 0.3 sine 300 && cp a.wav f.wave && cp b.mp3 g.mp2"));
  // A sound resource of format 2 with a standard header: 1,000 bytes at 11,025 Hz, after one command.
  folder.write("h.snd_", bigEndian(2, 2) + bigEndian(0, 2) + bigEndian(1, 2) + bigEndian(0x8051, 2) + bigEndian(0, 2) +
                             bigEndian(20, 4) + bigEndian(0, 4) + bigEndian(1000, 4) + bigEndian(11025u << 16, 4) +
                             std::string(8, '\0') + std::string("\0\x3C", 2) + std::string(1000, '\x90'));
  // An AIFF file whose sustain loop names a marker that its markers lack: 3,200 frames of 8-bit mono at 8000 Hz.
  const std::string mark = bigEndian(1, 2) + bigEndian(1, 2) + bigEndian(800, 4) + std::string("\3beg", 4);
  folder.write("i.aiff", aiffWithASustainLoop(mark));
  AuthoringSession session;
  const std::string folderText = folder.path() + "/";
  struct Case {
    std::string file;
    std::string described;
  };
  const Case cases[] = {
      {"a.wav", "[22050, 16, 2, 500]"},
      {"b.mp3", "[22050, 16, 2, 574]"},
      {"c.aiff", "[11025, 8, 1, 400]"},
      // ADPCM's frames as the file counts them, short of its whole blocks.
      {"d.wav", "[8000, 16, 1, 300]"},
      // The other names of the readers' files.
      {"f.wave", "[22050, 16, 2, 500]"},
      {"g.mp2", "[22050, 16, 2, 574]"},
      {"h.snd_", "[11025, 8, 1, 90]"},
      // Without the marker there is no loop, and the sound plays once to its end.
      {"i.aiff", "[8000, 8, 1, 400]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(session.run("m = new(#sound)\nput m.importFileInto(\"" + folderText + c.file +
                          "\")\nput [m.sampleRate, m.sampleSize, m.channelCount, m.duration]\n"
                          "puppetSound 1, m\nupdateStage\nput soundBusy(1)"),
              "1\n" + c.described + "\n1")
        << c.file;
    session.tick(60);
    EXPECT_EQ(session.run("put soundBusy(1)"), "0") << c.file;
  }
  // A file that no reader takes leaves the member as it was.
  folder.write("e.wav", "RIFF, and then nothing like a sound");
  EXPECT_EQ(session.run("m = new(#sound)\nput m.importFileInto(\"" + folderText + "e.wav\")\nput m.type"), "0\n#sound");
}

// A QLA file's header gives its loop in milliseconds: the member made of it loops when the header has a loop,
// wherever in the file the loop lies, and plays it there.
TEST(SoundMembers, AQlaFileLoopsWhereItsHeaderSays) {
  TempFolder folder;
  ASSERT_TRUE(
      folder.run("sox -n -r 22050 -c 2 -b 16 a.wav synth 1 sine 300 && lame -t --quiet -b 64 a.wav a.mp3 && "
                 "mpg123 -q -s a.mp3 > a.raw"));
  const std::string frames = folder.read("a.mp3");
  const auto sampleFrames = static_cast<uint32_t>(folder.read("a.raw").size() / 4);
  AuthoringSession session;
  struct Case {
    int32_t loopStart, loopEnd;
    std::string heard;  // loop, then the sound object's loop times
  };
  const Case cases[] = {
      {100, 200, "[1, 100.0000, 200.0000]"},
      {500, 900, "[1, 500.0000, 900.0000]"},
      {0, 1000, "[1, 0.0000, 1000.0000]"},
      {-1, -1, "0"},
  };
  for (const Case& c : cases) {
    folder.write("a.qla", bigEndian(36, 4) + bigEndian(2, 4) + bigEndian(22050, 4) + bigEndian(64000, 4) +
                              bigEndian(0, 4) + bigEndian(sampleFrames, 4) +
                              bigEndian(static_cast<uint32_t>(c.loopStart), 4) +
                              bigEndian(static_cast<uint32_t>(c.loopEnd), 4) + bigEndian(2, 2) + bigEndian(2, 2) +
                              bigEndian(0, 4) + frames);
    EXPECT_EQ(session.run("m = new(#sound)\nput m.importFileInto(\"" + folder / "a.qla" +
                          "\")\nif m.loop then\nsound(1).play(m)\n"
                          "put [m.loop, sound(1).loopStartTime, sound(1).loopEndTime]\nsound(1).stop()\n"
                          "else\nput m.loop\nend if"),
              "1\n" + c.heard)
        << c.loopStart << " to " << c.loopEnd;
  }
}

// A QLA file whose header is damaged is read as the MPEG audio frames behind it, and a sound QLA file imported after
// it still has its header's loop and cue point. Before, the reader that had found those frames was tried first for
// every later QLA file and took it as plain frames, with no loop and no cue points.
TEST(SoundMembers, AQlaFileReadAfterADamagedOneKeepsItsLoopAndCuePoints) {
  TempFolder folder;
  ASSERT_TRUE(folder.run("sox -n -r 22050 -c 1 -b 16 a.wav synth 1 sine 300 && lame -t --quiet -b 32 a.wav a.mp3"));
  const std::string frames = folder.read("a.mp3");
  // Version, rate, bit rate, start frame, frame count, loop start and end, bytes per sample, channels.
  const auto fields = [](uint32_t version, uint32_t loopStart, uint32_t loopEnd) {
    return bigEndian(version, 4) + bigEndian(22050, 4) + bigEndian(32000, 4) + bigEndian(0, 4) + bigEndian(22050, 4) +
           bigEndian(loopStart, 4) + bigEndian(loopEnd, 4) + bigEndian(2, 2) + bigEndian(1, 2);
  };
  const auto extended = [&](const std::string& tag) {
    std::string header = fields(3, 500, 900) + tag;
    header.resize(316, '\0');
    header += bigEndian(1, 4) + bigEndian(100, 4) + bigEndian(0, 4) + std::string("near") + std::string(28, '\0');
    return bigEndian(static_cast<uint32_t>(header.size()), 4) + header + frames;
  };
  folder.write("good.qla", extended("PELL"));
  const struct {
    const char* name;
    std::string bytes;
  } damaged[] = {
      {"a plain header of 40 bytes", bigEndian(40, 4) + fields(2, 0xFFFFFFFF, 0xFFFFFFFF) + bigEndian(0, 4) + frames},
      {"an extended header without its tag", extended("PELX")},
  };
  for (const auto& test : damaged) {
    folder.write("damaged.qla", test.bytes);
    AuthoringSession session;
    const auto import = [&](const std::string& name) {
      return session.run("m = new(#sound)\nput m.importFileInto(\"" + folder / name +
                         "\")\nput m.loop, m.cuePointNames, m.cuePointTimes");
    };
    EXPECT_EQ(import("damaged.qla"), "1\n0 [] []") << test.name;
    EXPECT_EQ(import("good.qla"), "1\n1 [\"near\"] [100]") << test.name;
  }
}

// A name that gives no kind leaves it to the file's first bytes, for a file imported and for one linked by fileName.
TEST(SoundMembers, FilesWithoutAnExtensionAreKnownByTheirBytes) {
  TempFolder folder;
  ASSERT_TRUE(folder.run(
      "sox -n -r 22050 -c 1 -b 16 tone.wav synth 0.5 sine 440 && sox -n -r 11025 -c 2 -b 16 tone.aiff synth 0.4 "
      "sine 300 && lame -t --quiet -b 64 tone.wav tone.mp3 && cp tone.wav wave && cp tone.aiff aiff && "
      "cp tone.mp3 mpeg && cp tone.wav wave.dat"));
  const struct {
    std::string file, described;
  } cases[] = {
      {"wave", "[22050, 1, 500]"},
      {"aiff", "[11025, 2, 400]"},
      {"mpeg", "[22050, 1, 574]"},
      {"wave.dat", "[22050, 1, 500]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    for (const char* how : {"put m.importFileInto(file), m.name\n", "m.fileName = file\nput m.fileName = file\n"}) {
      AuthoringSession session;
      EXPECT_EQ(session.run("file = \"" + folder / c.file + "\"\nm = new(#sound)\n" + how +
                            "put [m.sampleRate, m.channelCount, m.duration]\npuppetSound 1, m\nupdateStage\n"
                            "put soundBusy(1)"),
                (how[0] == 'p' ? "1 \"" + c.file + "\"" : std::string("1")) + "\n" + c.described + "\n1")
          << how;
    }
  }
}

// A WAVE written to a pipe, whose writer could not go back to put its lengths in, holds what came before its end:
// lame puts 0x80000023 as the form's length and 0x7FFFFFFF as the samples', sox a little less for both.
TEST(SoundMembers, WavesWrittenToAPipeHoldTheirSamples) {
  TempFolder folder;
  ASSERT_TRUE(
      folder.run("sox -n -r 22050 -c 1 -b 16 a.wav synth 0.5 sine 440 && lame -t --quiet -b 64 a.wav a.mp3 && "
                 "lame --quiet --decode a.mp3 - | cat > lame && sox a.wav -t raw - | sox -t raw -r 22050 -e signed "
                 "-b 16 -c 1 - -t wav - 2>/dev/null | cat > sox"));
  const auto millisecondsIn = [&](const std::string& file) {
    return std::to_string((folder.read(file).size() - 44) / 2 * 1000 / 22050);
  };
  for (const std::string file : {"lame", "sox"}) {
    for (const char* how : {"m.importFileInto(file)", "m.fileName = file"}) {
      testing::internal::CaptureStderr();
      AuthoringSession session;
      const std::string output = session.run("file = \"" + folder / file + "\"\nm = new(#sound)\n" + how +
                                             "\nput [m.sampleRate, m.channelCount, m.duration]\npuppetSound 1, m\n"
                                             "updateStage\nput soundBusy(1)");
      const std::string log = testing::internal::GetCapturedStderr();
      EXPECT_EQ(output, "[22050, 1, " + millisecondsIn(file) + "]\n1") << file << ": " << how;
      EXPECT_NE(log.find("is cut short: the member holds what the file held"), std::string::npos)
          << file << ": " << how << ": " << log;
    }
  }
}

// A label names its cue point whether it comes after the cue points or before them; a label for a cue point that the
// file does not have is passed over, where it kept the whole sound from importing. The cue point's frame is its
// position, or, where its writer left the position 0 (as several do), its offset into the samples.
TEST(SoundMembers, AWaveLabelNamesItsCuePointWhereverItLies) {
  const auto chunk = [](const std::string& id, const std::string& data) {
    return id + littleEndian(static_cast<uint32_t>(data.size()), 4) + data + (data.size() % 2 ? "\0"s : "");
  };
  const std::string labels = chunk("LIST", "adtl" + chunk("labl", littleEndian(5, 4) + "five"s + '\0') +
                                               chunk("labl", littleEndian(1, 4) + "one"s + '\0'));
  // One cue point, at frame 2205 (100 ms) by its position, its sample offset or both, and labels for it and for a
  // cue point 5 that is not there.
  const struct { uint32_t position, sampleOffset; } fields[] = {{2205, 2205}, {0, 2205}, {2205, 0}};
  for (const auto& f : fields) {
    const std::string cues =
        chunk("cue ", littleEndian(1, 4) + littleEndian(1, 4) + littleEndian(f.position, 4) + "data" +
                          littleEndian(0, 4) + littleEndian(0, 4) + littleEndian(f.sampleOffset, 4));
    for (const bool labelsFirst : {false, true}) {
      SCOPED_TRACE(std::to_string(f.position) + ", " + std::to_string(f.sampleOffset) + ", labels first " +
                   std::to_string(labelsFirst));
      std::string wave = waveOf(1, 16, std::string(2, '\0'));
      wave += labelsFirst ? labels + cues : cues + labels;
      wave.replace(4, 4, littleEndian(static_cast<uint32_t>(wave.size() - 8), 4));
      TempFolder folder;
      folder.write("labels.wav", wave);
      EXPECT_EQ(authored("m = new(#sound)\nput m.importFileInto(\"" + folder / "labels.wav" +
                         "\"), m.duration, m.cuePointNames, m.cuePointTimes"),
                "1 500 [\"one\"] [100]");
    }
  }
}

// IMA ADPCM blocks of 256 bytes at 1,000 Hz: a block holds each channel's predictor and 8 frames for every 4 bytes of
// each channel after the headers, 505 frames in one channel and 249 in two. A fact chunk counts the frames that were
// encoded; without one, or with one that counts more than the blocks hold, the sound lasts as long as its blocks, not
// as many frames as it holds nibbles.
TEST(SoundMembers, AnAdpcmWaveLastsAsLongAsItsFactChunkOrItsBlocks) {
  const auto adpcmWave = [](int channels, int fact) {
    constexpr int kBlock = 256;
    const int perBlock = (kBlock - 4 * channels) * 2 / channels + 1;
    const std::string format = littleEndian(17, 2) + littleEndian(channels, 2) + littleEndian(1000, 4) +
                               littleEndian(1000 * kBlock / perBlock, 4) + littleEndian(kBlock, 2) +
                               littleEndian(4, 2) + littleEndian(2, 2) + littleEndian(perBlock, 2);
    std::string data;
    for (int block = 0; block < 2; ++block) {
      for (int c = 0; c < channels; ++c) data += littleEndian(1000, 2) + "\x14\0"s;
      data += std::string(kBlock - 4 * channels, '\x17');
    }
    std::string body = "WAVEfmt " + littleEndian(static_cast<uint32_t>(format.size()), 4) + format;
    if (fact > 0) body += "fact" + littleEndian(4, 4) + littleEndian(fact, 4);
    body += "data" + littleEndian(static_cast<uint32_t>(data.size()), 4) + data;
    return "RIFF" + littleEndian(static_cast<uint32_t>(body.size()), 4) + body;
  };
  TempFolder folder;
  const struct { int channels, fact, duration; } cases[] = {{1, 0, 1010}, {2, 0, 498}, {1, 700, 700}, {1, 5000, 1010}};
  for (const auto& c : cases) {
    folder.write("a.wav", adpcmWave(c.channels, c.fact));
    EXPECT_EQ(authored("m = new(#sound)\nput m.importFileInto(\"" + folder / "a.wav" + "\"), m.duration"),
              fmt::format("1 {}", c.duration))
        << c.channels << " " << c.fact;
  }
}

// A variable-rate file that gives no count of its frames lasts as long as its frames: the first frame's length says
// nothing of the others'.
TEST(SoundMembers, AVariableRateMp3LastsAsLongAsItsFrames) {
  TempFolder folder;
  ASSERT_TRUE(
      folder.run("sox -n -r 44100 -c 1 -b 16 a.wav synth 1 sine 440 && lame -t --quiet -V 2 a.wav a.mp3 && "
                 "mpg123 -q -s a.mp3 > a.raw"));
  const auto decoded = static_cast<int>(folder.read("a.raw").size() / 2);
  AuthoringSession session;
  const std::string duration = session.run("m = new(#sound)\nput m.importFileInto(\"" + folder / "a.mp3" +
                                           "\")\nput m.duration\n" + "puppetSound 1, m\nupdateStage");
  ASSERT_EQ(duration.substr(0, 2), "1\n");
  EXPECT_NEAR(std::stoi(duration.substr(2)), decoded * 1000 / 44100, 1);
  // The output is primed with a quarter of a second of silence before the sound.
  session.tick(70);
  EXPECT_EQ(session.run("put soundBusy(1)"), "1");
  session.tick(20);
  EXPECT_EQ(session.run("put soundBusy(1)"), "0");
}

// A constant-rate file as an encoder writes it begins with a frame that holds the count of the others, tagged "Info"
// in the layout of a Xing header: that frame is no sound, and the file lasts as long as the frames that a reference
// decoder gives, at each sampling frequency of MPEG-1 and MPEG-2, in one channel and two.
TEST(SoundMembers, AConstantRateMp3LastsAsLongAsTheFramesAfterItsInfoHeader) {
  struct Case {
    int rate, channels;
  };
  for (const Case c : {Case{44100, 1}, Case{32000, 2}, Case{48000, 2}, Case{22050, 2}, Case{16000, 1}}) {
    SCOPED_TRACE(c.rate);
    TempFolder folder;
    ASSERT_TRUE(
        folder.run(fmt::format("sox -n -r {} -c {} -b 16 a.wav synth 1 sine 440 gain -3 && lame --quiet -b {} a.wav "
                               "a.mp3 && mpg123 -q --no-gapless -s a.mp3 > a.raw",
                               c.rate, c.channels, c.rate >= 32000 ? 128 : 64)));
    ASSERT_EQ(
        folder.read("a.mp3").substr(c.rate >= 32000 ? (c.channels == 1 ? 21 : 36) : (c.channels == 1 ? 13 : 21), 4),
        "Info");
    const auto decoded = static_cast<int>(folder.read("a.raw").size() / 2 / static_cast<size_t>(c.channels));
    AuthoringSession session;
    const std::string duration =
        session.run("m = new(#sound)\nput m.importFileInto(\"" + folder / "a.mp3" + "\")\nput m.duration");
    ASSERT_EQ(duration.substr(0, 2), "1\n");
    EXPECT_EQ(std::stoi(duration.substr(2)), decoded * 1000 / c.rate);
  }
}

// A Xing header need not count the frames: one that gives only the count of bytes and the table of contents, or a count
// of 0, leaves the file as long as its frames after the header's own, as a reference decoder gives them, and heard.
TEST(SoundMembers, AnMp3WhoseXingHeaderCountsNoFramesLastsAsLongAsItsFrames) {
  TempFolder folder;
  ASSERT_TRUE(
      folder.run("sox -n -r 44100 -c 2 -b 16 a.wav synth 1 sine 440 gain -3 && lame --quiet -b 128 a.wav a.mp3 && "
                 "mpg123 -q --no-gapless -s a.mp3 > a.raw"));
  const auto decoded = static_cast<int>(folder.read("a.raw").size() / 4);
  const std::string encoded = folder.read("a.mp3");
  constexpr size_t kTag = 36, kFlags = kTag + 4, kFrames = kFlags + 4;
  ASSERT_EQ(encoded.substr(kTag, 8), "Info\0\0\0\x0f"s);
  // The fields after the flags follow one another: without the count, the byte count and the table come first.
  const std::string bytesAndTable = encoded.substr(kFrames + 4, 104);
  const std::string noCount =
      encoded.substr(0, kFlags) + "\0\0\0\x06"s + bytesAndTable + encoded.substr(kFrames + bytesAndTable.size());
  const std::string countOfNone = encoded.substr(0, kFrames) + "\0\0\0\0"s + encoded.substr(kFrames + 4);
  for (const auto& [name, file] : {std::pair{"bytes and table", noCount}, {"a count of 0", countOfNone}}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(file.size(), encoded.size());
    folder.write("b.mp3", file);
    AuthoringSession session;
    const std::string duration = session.run("m = new(#sound)\nput m.importFileInto(\"" + folder / "b.mp3" +
                                             "\")\nput m.duration\npuppetSound 1, m\nupdateStage");
    ASSERT_EQ(duration.substr(0, 2), "1\n");
    EXPECT_EQ(std::stoi(duration.substr(2)), decoded * 1000 / 44100);
    // After the quarter of a second of silence that the output starts with, and the second of sound.
    session.tick(70);
    EXPECT_EQ(session.run("put soundBusy(1)"), "1");
    session.tick(20);
    EXPECT_EQ(session.run("put soundBusy(1)"), "0");
  }
}

// A file of the player's own kinds that does not import leaves the member as it was, and one cut short gives what it
// holds; either way the log names the file and what happened, by importFileInto and by fileName alike.
TEST(SoundMembers, FilesThatDoNotImportWholeAreNamedInTheLog) {
  TempFolder folder;
  ASSERT_TRUE(folder.run(
      "sox -n -r 22050 -c 1 -b 16 whole.wav synth 1 sine 440 && head -c 22000 whole.wav > cut.wav && "
      "sox -n -r 8000 -c 1 -e ima-adpcm adpcm.wav synth 0.3 sine 300 && head -c 1000 adpcm.wav > cutadpcm.wav && "
      "lame --quiet -b 128 whole.wav whole.mp3 && head -c 4000 whole.mp3 > cut.mp3 && "
      "sox -n -B -r 8000 -c 1 -b 16 rifx.wav synth 0.1 sine 300 && "
      "sox -n -r 8000 -c 1 -b 32 -e floating-point float.wav synth 0.1 sine 300 && "
      "pgmnoise 128 128 | pnmtojpeg > whole.jpg && head -c 6000 whole.jpg > cut.jpg && "
      "pgmnoise 64 64 | ppmtogif > whole.gif 2>/dev/null && head -c 2000 whole.gif > cut.gif"));
  const std::string riff = "RIFF\x10\0\0\0AVI LIST\x04\0\0\0hdrl";
  folder.write("video.wav", riff);
  const std::string packets = sndOf(0xFE, 1, 16, std::string(34, '\0'), "ima4");
  folder.write("cut.snd", packets.substr(0, packets.size() - 10));
  folder.write("extensible.wav", waveOf(1, 32, littleEndian(0x3F000000, 4), true, 3));  // floating-point samples
  // A format chunk of 65,535 channels of 65,535 bits.
  folder.write("wide.wav",
               std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\xFF\xFF\x22\x56\0\0\x44\xAC\0\0\x02\0\xFF\xFF"
                           "data\0\0\0\0",
                           44));
  // Twenty silent MPEG-1 frames of layer I and of layer II at 44,100 Hz and 128 kbit/s, which mpg123 decodes to 7,680
  // and 23,040 frames; no decompressor takes either layer.
  for (const auto& [name, layerBits, rateIndex, length] : {std::tuple{"one.mp3", 3, 4, 136}, {"two.mp3", 2, 8, 417}}) {
    const uint32_t header = 0xFFE00000u | 3u << 19 | uint32_t(layerBits) << 17 | 1u << 16 | uint32_t(rateIndex) << 12;
    std::string frames;
    for (int frame = 0; frame < 20; ++frame) frames += bigEndian(header, 4) + std::string(size_t(length - 4), '\0');
    folder.write(name, frames);
  }
  const std::string notRead = "the file did not import into member 1 of castLib 1: it is damaged or of a kind that a ";
  const struct {
    std::string file, type, read, log;
  } cases[] = {
      {"gone.wav", "sound", "[0, 0]", "the file for member 1 of castLib 1 was not found, and the member is as it was"},
      {"rifx.wav", "sound", "[0, 0]", notRead + "sound member does not read"},
      {"float.wav", "sound", "[0, 0]", notRead + "sound member does not read"},
      {"video.wav", "sound", "[0, 0]", notRead + "sound member does not read"},
      {"extensible.wav", "sound", "[0, 0]", notRead + "sound member does not read"},
      {"wide.wav", "sound", "[0, 0]", notRead + "sound member does not read"},
      {"one.mp3", "sound", "[0, 0]", notRead + "sound member does not read"},
      {"two.mp3", "sound", "[0, 0]", notRead + "sound member does not read"},
      // The 21,956 bytes of samples that it holds, of 44,100.
      {"cut.wav", "sound", "[1, 497]",
       "the media of member 1 of castLib 1 is cut short: the member holds what the file held"},
      // Three whole blocks of ADPCM of 505 frames each, and 42 groups of eight after the header of the fourth, of the
      // file's 2,400 frames.
      {"cutadpcm.wav", "sound", "[1, 231]",
       "the media of member 1 of castLib 1 is cut short: the member holds what the file held"},
      // The 8 frames of 576 samples before its end, of the 41 that its header counts, as mpg123 decodes it.
      {"cut.mp3", "sound", "[1, 208]",
       "the media of member 1 of castLib 1 is cut short: the member holds what the file held"},
      // 11,024 whole packets of 64 frames at 22,050 Hz, of the 11,025 that its header counts.
      {"cut.snd", "sound", "[1, 31997]",
       "the media of member 1 of castLib 1 is cut short: the member holds what the file held"},
      {"cut.gif", "bitmap", "[1, 64]",
       "the media of member 1 of castLib 1 is cut short: the member holds what the file held"},
      {"cut.jpg", "bitmap", "[1, 128]",
       "the media of member 1 of castLib 1 is cut short: the member holds what the file held"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string size = c.type == "sound" ? "m.duration" : "m.width";
    for (const char* how : {"put [m.importFileInto(file), ", "m.fileName = file\nput [m.fileName = file, "}) {
      AuthoringSession session;
      testing::internal::CaptureStderr();
      const std::string output =
          session.run("file = \"" + folder / c.file + "\"\nm = new(#" + c.type + ")\n" + how + size + "]");
      const std::string log = testing::internal::GetCapturedStderr();
      EXPECT_EQ(output, c.read) << how;
      EXPECT_EQ(log, folder / c.file + ": " + c.log + "\n") << how;
    }
  }
  // A file read whole says nothing.
  AuthoringSession session;
  testing::internal::CaptureStderr();
  EXPECT_EQ(session.run("m = new(#sound)\nput m.importFileInto(\"" + folder / "whole.wav" + "\"), m.duration"),
            "1 1000");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A linked sound whose file is gone when the movie plays is heard as silence, so the log names its file, once however
// often it is asked to play, as it names a damaged one; one whose file is there says nothing.
TEST(SoundMembers, ALinkedSoundWhoseFileIsGoneIsNamedInTheLogAsItPlays) {
  for (const bool gone : {true, false}) {
    SCOPED_TRACE(gone ? "gone" : "there");
    TestBundle bundle;
    ASSERT_TRUE(bundle.run("sox -n -r 22050 -c 1 -b 16 tone.wav synth 0.5 sine 440"));
    ASSERT_EQ(
        authorFrameMovie(bundle, "s = new(#sound)\ns.name = \"tone\"\ns.fileName = \"" + bundle / "tone.wav" + "\"", "",
                         {{"kFrame", "on exitFrame\n  puppetSound 1, \"tone\"\n  go the frame\nend"}}),
        "");
    if (gone) std::filesystem::remove(bundle / "tone.wav");
    testing::internal::CaptureStderr();
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(5));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              gone ? bundle / "tone.wav" +
                         ": the media of member 1 of castLib 1 \"tone\" is missing: its file was not found\n"
                   : "");
  }
}

// A sound member that no reader can play, given to puppetSound or to a sound object's play in every frame of a
// one-frame movie, leaves the movie playing and is named in the log once: an imported IMA ADPCM WAVE laid out to say
// 3 bits a sample, which the decoder takes only at 4 (sox refuses it too), and a linked sound whose file was then
// written over with words, which the log names as damaged. Before, puppetSound ended the movie after its first frame
// without a word: the error that it left standing answered for the `go the frame` after it, which took itself for
// failed; and the sound object's play of the imported file failed without a word.
TEST(SoundMembers, ASoundThatCannotBePlayedLeavesTheMoviePlaying) {
  const std::string block = littleEndian(0, 2) + littleEndian(0, 2) + std::string(252, '\x11');
  const std::string format = littleEndian(0x11, 2) + littleEndian(1, 2) + littleEndian(22050, 4) +
                             littleEndian(11100, 4) + littleEndian(256, 2) + littleEndian(3, 2) + littleEndian(2, 2) +
                             littleEndian(505, 2);
  std::string data;
  for (int i = 0; i < 20; ++i) data += block;
  const std::string body = "WAVEfmt " + littleEndian(static_cast<uint32_t>(format.size()), 4) + format + "data" +
                           littleEndian(static_cast<uint32_t>(data.size()), 4) + data;
  const std::string threeBits = "RIFF" + littleEndian(static_cast<uint32_t>(body.size()), 4) + body;
  for (const auto& [linked, play] :
       {std::pair{false, "puppetSound 1, \"tone\""}, std::pair{true, "puppetSound 1, \"tone\""},
        std::pair{false, "sound(1).play(member(\"tone\"))"}, std::pair{true, "sound(1).play(member(\"tone\"))"}}) {
    SCOPED_TRACE(fmt::format("{} {}", linked ? "linked" : "imported", play));
    TestBundle bundle;
    bundle.write("tone.wav", linked ? waveOf(1, 16, littleEndian(1000, 2)) : threeBits);
    const std::string made =
        linked ? "s.fileName = \"" + bundle / "tone.wav" + "\"" : "s.importFileInto(\"" + bundle / "tone.wav" + "\")";
    ASSERT_EQ(authorFrameMovie(bundle, "s = new(#sound)\n" + made + "\ns.name = \"tone\"", "",
                               {{"kFrame", "global gN\non exitFrame\n  gN = gN + 1\n  " + std::string(play) +
                                               "\n"
                                               "  if gN = 10 then put gN && soundBusy(1)\n  go the frame\nend"}}),
              "");
    if (linked) bundle.write("tone.wav", "These are words, not samples.");
    testing::internal::CaptureStderr();
    HeadlessPlayer player(bundle);
    EXPECT_TRUE(player.tick(40));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              linked ? bundle / "tone.wav" + ": the media of member 1 of castLib 1 \"tone\" is damaged\n"
                     : bundle / "a.vmov" + ": the sound of member 1 of castLib 1 \"tone\" cannot be played\n");
    EXPECT_EQ(player.output(), "\"10 0\"");
  }
  // A movie not yet saved, as the authoring program makes one, has no file for the log to name. Before, the line
  // began with an empty name and its colon.
  testing::internal::CaptureStderr();
  EXPECT_EQ(authored("s = new(#sound)\ns.name = \"empty\"\nsound(1).play(s)\nput sound(1).status"), "0");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "The sound of member 1 of castLib 1 \"empty\" cannot be played\n");
}

// A linked sound whose file is taken away after it has played is named in the log when it is next asked to play, once
// for the member, whether the player or a sound object plays it: put back, it plays again, and gone again it is not
// named a second time.
TEST(SoundMembers, ALinkedSoundWhoseFileGoesAwayWhilePlayingIsNamedInTheLogOnce) {
  for (const std::string play : {"puppetSound 1, \"tone\"", "sound(1).play(member(\"tone\"))"}) {
    SCOPED_TRACE(play);
    TestBundle bundle;
    ASSERT_TRUE(bundle.run("sox -n -r 22050 -c 1 -b 16 tone.wav synth 0.05 sine 440 && cp tone.wav kept.wav"));
    ASSERT_EQ(
        authorFrameMovie(bundle, "s = new(#sound)\ns.name = \"tone\"\ns.fileName = \"" + bundle / "tone.wav" + "\"", "",
                         {{"kFrame", "on exitFrame\n  " + play + "\n  put soundBusy(1)\n  go the frame\nend"}}),
        "");
    const std::string line =
        bundle / "tone.wav" + ": the media of member 1 of castLib 1 \"tone\" is missing: its file was not found\n";
    const struct {
      std::string step, log;
      bool busy;
    } steps[] = {
        {"", "", true},
        {"rm tone.wav", line, false},
        {"cp kept.wav tone.wav", "", true},
        {"rm tone.wav", "", false},
    };
    HeadlessPlayer player(bundle);
    for (const auto& s : steps) {
      SCOPED_TRACE(s.step);
      if (!s.step.empty()) {
        ASSERT_TRUE(bundle.run(s.step));
      }
      testing::internal::CaptureStderr();
      ASSERT_TRUE(player.tick(60));
      EXPECT_EQ(testing::internal::GetCapturedStderr(), s.log);
      EXPECT_TRUE(player.output().ends_with(s.busy ? "1" : "0"));
    }
  }
}

// A file on a server is imported only linked: without #linked the member is as it was, and the log says why, where it
// answered 0 without a word.
TEST(SoundMembers, AFileOnAServerImportsOnlyLinked) {
  TempFolder folder;
  ASSERT_TRUE(
      folder.run("sox -n -r 22050 -c 1 -b 16 tone.wav synth 0.5 sine 440 && pgmnoise 40 30 | pnmtopng > p.png"));
  const auto web = ServerProcess::web(folder);
  for (const auto& [file, type, size] : {std::tuple{"/tone.wav", "sound", "duration"}, {"/p.png", "bitmap", "width"}}) {
    SCOPED_TRACE(file);
    AuthoringSession session;
    testing::internal::CaptureStderr();
    const std::string output =
        session.run(fmt::format("m = new(#{})\nput [m.importFileInto(\"{}\"), m.{}, m.type]\nput "
                                "[m.importFileInto(\"{}\", [#linked: 1]), m.{}]",
                                type, web.url(file), size, web.url(file), size));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(output, fmt::format("[0, 0, #{}]\n[1, {}]", type, type == std::string("sound") ? 500 : 40));
    EXPECT_EQ(log, web.url(file) +
                       ": a file on a server imports into member 1 of castLib 1 only linked, with #linked: 1, and the "
                       "member is as it was\n");
  }
}

// An AIFF file whose sustain loop runs between its two markers loops, as its file says, whether it comes from the disk
// or from a server, by importFileInto and by fileName: its loop reads 1 and it still plays long after its 0.4 s.
// Before, a sound imported from a server read loop 0 and played once, since its loop was taken from the file only as a
// file on the disk was imported.
TEST(SoundMembers, ALoopInAFileFromAServerLoopsAsFromTheDisk) {
  TestBundle bundle;
  const std::string mark =
      bigEndian(2, 2) + bigEndian(1, 2) + bigEndian(800, 4) + "\3beg" + bigEndian(2, 2) + bigEndian(2400, 4) + "\3end";
  bundle.write("loop.aiff", aiffWithASustainLoop(mark));
  const auto web = ServerProcess::web(bundle);
  bundle.author("a.vmov", "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovie",
                {{"kMovie", fmt::format("on startMovie\n  d = new(#sound, member 11)\n"
                                        "  put d.importFileInto(\"{}\", [#linked: 1]), d.loop\n"
                                        "  u = new(#sound, member 12)\n"
                                        "  put u.importFileInto(\"{}\", [#linked: 1]), u.loop\n"
                                        "  f = new(#sound, member 13)\n  f.fileName = \"{}\"\n  put f.loop\n"
                                        "  repeat with i = 1 to 3\n    puppetSound i, member(10 + i)\n  end repeat\n"
                                        "end\non exitFrame\n  global n\n  n = n + 1\n"
                                        "  if n = 60 then put #busy, soundBusy(1), soundBusy(2), soundBusy(3)\n"
                                        "  go the frame\nend",
                                        bundle / "loop.aiff", web.url("/loop.aiff"), web.url("/loop.aiff?again"))}});
  HeadlessPlayer player(bundle);
  std::string output;
  EXPECT_TRUE(eventually([&] {
    player.tick();
    const std::string said = player.output();
    if (!said.empty()) output += (output.empty() ? "" : "\n") + said;
    return output.find("#busy") != std::string::npos;
  })) << output;
  EXPECT_EQ(output, "1 1\n1 1\n1\n#busy 1 1 1");
}

// A copy of a sound linked to a file on a server is heard as the sound is, by itself once the sound is erased, and
// reads its length. Before, the copy had no stream of its own to read the file through, yet counted as loaded, so it
// never fetched the file: it read 0 and played silence.
TEST(SoundMembers, ACopyOfASoundOnAServerIsHeard) {
  TestBundle bundle;
  bundle.write("level.wav", waveOf(1, 16, littleEndian(1000, 2)));
  const auto web = ServerProcess::web(bundle);
  bundle.author("a.vmov", "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovie",
                {{"kMovie", fmt::format("on startMovie\n  m = new(#sound, member 5)\n"
                                        "  put m.importFileInto(\"{}\", [#linked: 1])\n  m.duplicate(6)\n"
                                        "  erase member 5\n  put member(6).duration, member(6).linked\n"
                                        "  puppetSound 1, member(6)\nend\non exitFrame\n  go the frame\nend",
                                        web.url("/level.wav"))}});
  const auto [output, heard] = playHearing(bundle, 60);
  EXPECT_EQ(output, "1\n500 1");
  int loud = 0;
  for (const float sample : heard) loud += std::lround(sample * 32768) == 1000;
  // Half a second at the output's 44,100 Hz, both sides, but for the seams that the resampler smooths.
  EXPECT_NEAR(loud, 2 * 22050, 16);
}

// A sound linked to a file on a server when the movie was made, whose file comes slowly, is heard whole from the
// movie's first frame by each way that waits for it: the score's sound channel tries it again each frame until it
// has come, and a preload, of the member or of the whole cast before the first frame, waits for the download.
TEST(SoundMembers, ASoundLinkedToAServerIsHeardWholeOnceItHasCome) {
  const struct {
    std::string how, authored, start;
  } cases[] = {
      {"score", "beginRecording\nthe frameSound1 = member 5\nupdateFrame\nendRecording", ""},
      {"preloadMember", "", "preloadMember member 5\n  puppetSound 1, member 5"},
      {"preload", "", "member(5).preload()\n  sound(1).play(member 5)"},
      {"preLoadMode", "castLib(1).preLoadMode = 2", "sound(1).queue(member 5)\n  sound(1).play()"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    TestBundle bundle;
    bundle.write("level.wav", waveOf(1, 16, littleEndian(1000, 2)));
    const auto web = ServerProcess::web(bundle);
    EXPECT_EQ(bundle.author("a.vmov",
                            fmt::format("m = new(#sound, member 5)\nput m.importFileInto(\"{}\", [#linked: 1])\n"
                                        "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovie\n{}",
                                        web.url("/slow/level.wav"), c.authored),
                            {{"kMovie", "on startMovie\n  " + c.start +
                                            "\nend\non exitFrame\n  global busy\n  if soundBusy(1) <> busy then\n"
                                            "    busy = soundBusy(1)\n    put busy\n  end if\n  go the frame\nend"}}),
              "1");
    audio_CaptureSink(true);
    {
      // The sound starts once its file has come, however long the server takes, and is heard to its end.
      HeadlessPlayer player(bundle);
      std::string busy;
      EXPECT_TRUE(eventually([&] {
        player.tick();
        for (const char c : player.output()) {
          if (c != '\n') busy += c;
        }
        return busy.ends_with("10");
      })) << busy;
    }
    const std::vector<float> heard = audio_TakeCapture();
    audio_CaptureSink(false);
    int loud = 0;
    for (const float sample : heard) loud += std::lround(sample * 32768) == 1000;
    EXPECT_NEAR(loud, 2 * 22050, 16);
  }
}

// A compressed movie may hold a sound member's sound as layer III frames, behind a sound resource's header and a count
// of decoded frames to drop: the sound plays as long as its header and the file's map say, the frames' last one
// decoding past its end. Before, such a sound was said to be damaged and never heard, for its frames decode to more
// than the map gives, as an encoder's whole frames do.
TEST(SoundMembers, ASoundStoredCompressedInACompressedMoviePlaysAsLongAsItsHeaderSays) {
  TestBundle bundle;
  ASSERT_TRUE(
      bundle.run("sox -n -r 22050 -c 1 -b 16 a.wav synth 0.4 sine 500 && lame -t --quiet -b 32 a.wav a.mp3 && "
                 "mpg123 -q -s a.mp3 > a.raw"));
  constexpr uint32_t kFrames = 8820;   // 0.4 s
  constexpr uint32_t kPriming = 1105;  // the encoder's and the decoder's delays
  ASSERT_GT(bundle.read("a.raw").size() / 2, kPriming + kFrames);
  ASSERT_EQ(bundle.author("a.vmov",
                          "m = new(#sound)\nm.importFileInto(\"" + bundle / "a.wav" +
                              "\")\ns = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovie",
                          {{"kMovie",
                            "on startMovie\n  m = member(1)\n  put m.type, m.sampleRate, m.sampleSize, m.duration\n"
                            "  puppetSound 1, m\nend\non exitFrame\n  go the frame\nend"}}),
            "");
  // A sound resource of format 1 with one buffer command, and a standard header of one channel of 8 bits.
  std::string resource = bigEndian(1, 2) + bigEndian(1, 2) + bigEndian(5, 2) + bigEndian(0x80, 4) + bigEndian(1, 2) +
                         bigEndian(0x8051, 2) + bigEndian(0, 2) + bigEndian(20, 4);
  resource += bigEndian(0, 4) + bigEndian(kFrames, 4) + bigEndian(22050U << 16, 4) + bigEndian(0, 4) + bigEndian(0, 4) +
              "\x00\x3c"s;
  const std::string stored = resource + bigEndian(kPriming, 4) + bigEndian(0, 4) + bundle.read("a.mp3");
  std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "a.vmov");
  ASSERT_TRUE(movie);
  BuiltMember& sound = movie->cast().members.at(1);
  sound.chunks.clear();
  sound.storedChunk(
      fourCC("snd "), Bytes(stored.begin(), stored.end()),
      {.format = {0x72, 0x04, 0xA8, 0x89, 0xAF, 0xD0, 0x11, 0xCF, 0xA2, 0x22, 0x00, 0xA0, 0x24, 0x53, 0x44, 0x4C},
       .length = static_cast<uint32_t>(resource.size() + kFrames)});
  movie->write(bundle / "a.vmov", FileForm::Compressed);

  testing::internal::CaptureStderr();
  const auto [output, heard] = playHearing(bundle, 60);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(output, "#sound 22050 8 400");
  const auto loud = [](float sample) { return std::abs(sample) > 0.05F; };
  const auto first = std::ranges::find_if(heard, loud);
  const auto last = std::ranges::find_if(heard.rbegin(), heard.rend(), loud);
  ASSERT_NE(first, heard.end());
  // Both sides at the output's 44,100 Hz.
  EXPECT_NEAR(std::distance(first, last.base()), 2 * 2 * kFrames, 40);
}

// Each layout of samples that the readers take is heard at the level its bytes give, as 16-bit samples: the top 16
// bits of wider ones, unsigned 8-bit WAVE and signed 8-bit AIFF and 'twos' samples alike, both byte orders, and WAVE,
// AIFF and sound resource samples of 4, 12 or 20 bits from the bytes that hold them, as python's wave module and sox
// read the files. A sound of more than two channels is heard through its first two, at their own levels: nothing of a
// centre, low or rear channel is added to either side.
TEST(SoundMembers, EachLayoutOfSamplesIsHeardAtItsLevel) {
  std::string six16le, six16be;
  for (const int level : {1001, -2003, 3007, 4013, -5021, 6029}) {
    six16le += littleEndian(level, 2);
    six16be += bigEndian(level, 2);
  }
  const struct {
    std::string name, file;
    std::pair<int, int> heard;  // left and right
  } cases[] = {
      {"8.wav", waveOf(1, 8, "\xC0"), {16384, 16384}},
      {"16.wav", waveOf(2, 16, littleEndian(1000, 2) + littleEndian(-3000, 2)), {1000, -3000}},
      {"24.wav", waveOf(1, 24, littleEndian(0x123456, 3)), {4660, 4660}},
      {"32.wav", waveOf(1, 32, littleEndian(0x12345678, 4)), {4660, 4660}},
      {"e.wav", waveOf(2, 24, littleEndian(0x123456, 3) + littleEndian(-0x123400, 3), true), {4660, -4660}},
      // A size that is no whole number of bytes is kept left-justified in the bytes that hold it.
      {"12.wav", waveOf(1, 12, littleEndian(0x1230, 2)), {4656, 4656}},
      {"20.wav", waveOf(2, 20, littleEndian(0x123450, 3) + littleEndian(-0x123450, 3)), {4660, -4660}},
      {"8.aiff", aiffOf(1, 8, "\x40"), {16384, 16384}},
      {"16.aiff", aiffOf(2, 16, bigEndian(1000, 2) + bigEndian(-3000, 2)), {1000, -3000}},
      {"24.aiff", aiffOf(1, 24, bigEndian(0x123456, 3)), {4660, 4660}},
      {"32.aiff", aiffOf(1, 32, bigEndian(0x12345678, 4)), {4660, 4660}},
      {"sowt.aifc", aiffOf(1, 16, littleEndian(12345, 2), "sowt"), {12345, 12345}},
      {"12.aiff", aiffOf(1, 12, bigEndian(0x1230, 2)), {4656, 4656}},
      {"20.aiff", aiffOf(2, 20, bigEndian(0x123450, 3) + bigEndian(0xEDCBB0, 3)), {4660, -4660}},
      {"4.aiff", aiffOf(1, 4, "\x70"), {28672, 28672}},
      {"8.snd", sndOf(0, 1, 8, "\xC0"), {16384, 16384}},
      {"16.snd", sndOf(0xFF, 2, 16, bigEndian(1000, 2) + bigEndian(-3000, 2)), {1000, -3000}},
      {"twos.snd", sndOf(0xFE, 2, 16, bigEndian(1000, 2) + bigEndian(-3000, 2), "twos"), {1000, -3000}},
      // A byte of 'twos' is a signed sample, as in AIFF.
      {"twos8.snd", sndOf(0xFE, 2, 8, "\x40\xE0", "twos"), {16384, -8192}},
      {"12.snd", sndOf(0xFF, 1, 12, bigEndian(0x1230, 2)), {4656, 4656}},
      {"twos20.snd", sndOf(0xFE, 2, 20, bigEndian(0x123450, 3) + bigEndian(-0x123450, 3), "twos"), {4660, -4660}},
      // Front, centre, low and rear channels by their mask.
      {"6.wav", waveOf(6, 16, six16le, true, 1, 0x3F), {1001, -2003}},
      {"6.aiff", aiffOf(6, 16, six16be), {1001, -2003}},
      {"4.wav",
       waveOf(4, 24,
              littleEndian(0x100000, 3) + littleEndian(-0x200000, 3) + littleEndian(0x300000, 3) +
                  littleEndian(0x040000, 3),
              true, 1, 0x33),
       {4096, -8192}},
      {"3.aiff", aiffOf(3, 8, "\x40\xE0\x20"), {16384, -8192}},
      {"5.wav", waveOf(5, 8, "\xC0\x90\x60\x30\xFF"), {16384, 4096}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBundle bundle;
    bundle.author("a.vmov",
                  fmt::format("m = new(#sound)\nm.importFileInto(\"{}\")\ns = new(#script)\ns.scriptType = #movie\n"
                              "s.scriptText = kMovie",
                              bundle.write(c.name, c.file)),
                  {{"kMovie", "on startMovie\npuppetSound 1, member(1)\nend\non exitFrame\ngo the frame\nend"}});
    audio_CaptureSink(true);
    { HeadlessPlayer(bundle).tick(60); }
    const std::vector<float> heard = audio_TakeCapture();
    audio_CaptureSink(false);
    // The output frames of each level heard, left and right.
    std::map<std::pair<int, int>, int> levels;
    for (size_t at = 0; at + 1 < heard.size(); at += 2) {
      ++levels[{static_cast<int>(std::lround(heard[at] * 32768)),
                static_cast<int>(std::lround(heard[at + 1] * 32768))}];
    }
    levels.erase({0, 0});
    ASSERT_FALSE(levels.empty());
    const auto loudest = std::ranges::max_element(levels, {}, [](const auto& level) { return level.second; });
    EXPECT_EQ(loudest->first, c.heard);
    // Half a second at the output's 44,100 Hz, but for the seams that the resampler smooths.
    EXPECT_NEAR(loudest->second, 22050, 8);
  }
}

}  // namespace
}  // namespace ruvi
