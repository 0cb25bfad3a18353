// Sound objects from scripts: queues, loops, properties and fades, heard through the sink.
#include <fmt/core.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_output.h"
#include "sound/sound_channels.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

constexpr int kRate = 44100;

// The left side counts frames from 1, so that the order in which frames are heard shows.
int16_t leftAt(int64_t frame) { return static_cast<int16_t>(frame % 32000 + 1); }

std::string waveFile(int milliseconds) {
  const int64_t frames = int64_t{kRate} * milliseconds / 1000;
  std::string data;
  auto put = [&](uint32_t value, int bytes) {
    for (int at = 0; at < bytes; ++at) data.push_back(static_cast<char>(value >> (8 * at)));
  };
  data += "RIFF";
  put(static_cast<uint32_t>(36 + frames * 4), 4);
  data += "WAVEfmt ";
  put(16, 4), put(1, 2), put(2, 2), put(kRate, 4), put(kRate * 4, 4), put(4, 2), put(16, 2);
  data += "data";
  put(static_cast<uint32_t>(frames * 4), 4);
  for (int64_t frame = 0; frame < frames; ++frame) {
    put(static_cast<uint16_t>(leftAt(frame)), 2);
    put(static_cast<uint16_t>(-leftAt(frame)), 2);
  }
  return data;
}

class SoundObjects : public testing::Test {
 protected:
  SoundObjects() {
    audio_CaptureSink(true);
    session_.run(
        fmt::format("m = new(#sound)\nm.importFileInto(\"{}\")\nm.name = \"long\"\n"
                    "m = new(#sound)\nm.importFileInto(\"{}\")\nm.name = \"short\"",
                    folder_.write("long.wav", waveFile(3000)), folder_.write("short.wav", waveFile(500))));
  }
  ~SoundObjects() override { audio_CaptureSink(false); }

  std::string run(std::string_view statements) { return session_.run(statements); }

  // Steps the movie, and keeps the sound frames that were heard: the silence around them is left out.
  void play(int milliseconds) {
    session_.tick(milliseconds * kTicksPerSecond / 1000);
    const std::vector<float> played = audio_TakeCapture();
    for (size_t at = 0; at < played.size(); at += 2) {
      const auto value = static_cast<int>(std::lround(played[at] * 32768));
      if (value != 0) heard_.push_back(value);
    }
  }

  static std::vector<int> frames(int64_t fromMs, int64_t toMs) {
    std::vector<int> range;
    for (int64_t frame = kRate * fromMs / 1000; frame < kRate * toMs / 1000; ++frame) range.push_back(leftAt(frame));
    return range;
  }

  TempFolder folder_;
  AuthoringSession session_;
  std::vector<int> heard_;
};

TEST_F(SoundObjects, ALoopCountPlaysTheLoopThatManyTimes) {
  run("sound(1).play([#member: member(\"long\"), #loopCount: 3, #loopStartTime: 1000, #loopEndTime: 2000])");
  EXPECT_EQ(run("put sound(1).loopsRemaining"), "3");
  play(1500);
  EXPECT_EQ(run("put sound(1).loopsRemaining"), "2");
  play(6000);
  std::vector<int> expected = frames(0, 2000);
  std::ranges::copy(frames(1000, 2000), std::back_inserter(expected));
  std::ranges::copy(frames(1000, 3000), std::back_inserter(expected));
  ASSERT_EQ(heard_.size(), expected.size());
  EXPECT_TRUE(heard_ == expected);
  EXPECT_EQ(run("put sound(1).status"), "0");
}

TEST_F(SoundObjects, QueuedSoundsFollowWithoutAGapAndBeginWhenHeard) {
  run("sound(2).queue(member(\"short\"))\nsound(2).queue([#member: member(\"long\"), #startTime: 2500])\n"
      "sound(2).play()");
  play(300);
  EXPECT_EQ(run("put [sound(2).status, sound(2).startTime, sound(2).getPlayList().count]"), "[3, 0.0000, 0]");
  // The second sound begins once the first has been heard, not when its data is read.
  while (heard_.size() < kRate * 600 / 1000 && heard_.size() < kRate * 10) play(50);
  EXPECT_EQ(run("put [sound(2).startTime, sound(2).endTime]"), "[2500.0000, 3000.0000]");
  play(1000);
  std::vector<int> expected = frames(0, 500);
  std::ranges::copy(frames(2500, 3000), std::back_inserter(expected));
  EXPECT_TRUE(heard_ == expected);
  EXPECT_EQ(run("put [sound(2).status, sound(2).isBusy()]"), "[0, 0]");
}

TEST_F(SoundObjects, PropertiesAndMethodsAnswerAsScriptsExpect) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"put sound(2) = sound(2)", "1"},
      {"put sound(100).currentChannel", "100"},
      {"put sound(0)", "error 61"},
      {"sound(1).pan = 150\nput sound(1).pan", "100"},
      {"sound(1).volume = -5\nput sound(1).volume", "0"},
      {"sound(1).loopCount = 2", "error 57"},
      {"put sound(1).isPaused()", "0"},
      {"sound(1).play(member(\"long\"))\nsound(1).pause()\nput [sound(1).isPaused(), sound(1).status]", "[1, 4]"},
      {"sound(1).resume()\nput sound(1).status", "4"},
      {"sound(1).stop()\nput [sound(1).status, sound(1).isBusy()]", "[0, 0]"},
  };
  for (const auto& [statements, output] : cases) EXPECT_EQ(run(statements), output) << statements;

  // The sound command's verbs reach the same objects.
  EXPECT_EQ(run(fmt::format("sound playFile 2, \"{}\"\nput [soundBusy(2), sound(2).status]", folder_ / "short.wav")),
            "[1, 3]");
  EXPECT_EQ(run("sound stop 2\nput [soundBusy(2), sound(2).status]"), "[0, 0]");

  run("sound(1).volume = 200\nsound(1).pan = -50");
  VolumePair volume;
  snd_GetChannelVolume(0, &volume, nullptr);
  EXPECT_EQ(volume, (VolumePair{51400, 25700}));
}

TEST_F(SoundObjects, ALongQuietFadeStillMoves) {
  run("sound(1).volume = 2\nsound(1).play(member(\"long\"))\nsound(1).fadeIn(60000)");
  play(6000);
  VolumePair volume;
  snd_GetChannelVolume(0, &volume, nullptr);
  EXPECT_GT(volume.left, 0);
  EXPECT_LT(volume.left, 2 * 257);
}

}  // namespace
}  // namespace ruvi
