// Sound objects from scripts: queues, loops, properties and fades, heard through the sink.
#include <fmt/core.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>

#include "platform/audio/audio_output.h"
#include "player/core/player_core.h"
#include "player/playback/playback.h"
#include "sound/sound_channels.h"
#include "support/headless_player.h"
#include "support/loopback_servers.h"
#include "support/served_sounds.h"
#include "support/wave_file.h"

namespace ruvi {
namespace {

constexpr int kRate = 44100;

// The left side counts frames from 1, so that the order in which frames are heard shows.
int16_t leftAt(int64_t frame) { return static_cast<int16_t>(frame % 32000 + 1); }

// A stereo WAVE file, with cue points at the given milliseconds and their labels.
std::string stereoWave(int milliseconds, const WaveCues& cues = {}) {
  return waveFile(
      kRate, 2, int64_t{kRate} * milliseconds / 1000,
      [](int64_t frame, int channel) { return static_cast<int16_t>(channel ? -leftAt(frame) : leftAt(frame)); }, cues);
}

// What linear interpolation in 16.16 fixed point makes of one channel of 16-bit samples at `ratio` output frames to
// an input frame: each output lies `fraction` of the way from the sample before to the next, the part added cut
// toward zero, and the first starts from silence.
std::vector<int> interpolated(const std::vector<int>& input, double ratio) {
  constexpr int64_t kOne = 0x10000;
  const auto step = static_cast<int64_t>(1.0 / ratio * static_cast<double>(kOne));
  std::vector<int> output;
  int64_t before = 0;
  for (int64_t position = 0; position >> 16 < std::ssize(input); position += step) {
    const int64_t index = position >> 16;
    if (index > 0) before = input[static_cast<size_t>(index - 1)];
    const int64_t part = (input[static_cast<size_t>(index)] - before) * (position & (kOne - 1));
    const auto sample = static_cast<int>(before + (part < 0 ? -(-part >> 16) : part >> 16));
    if (sample != 0) output.push_back(sample);  // as the heard frames leave silence out
  }
  return output;
}

// A stereo AIFF file whose header counts `claimedMs` of frames while its samples end after `heldMs`, as in a file cut
// short; its frames are those of stereoWave.
std::string cutShortAiff(int claimedMs, int heldMs) {
  std::string bytes;
  auto big = [&](uint64_t value, int width) {
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(value >> shift));
  };
  const int64_t held = int64_t{kRate} * heldMs / 1000;
  bytes = "FORM";
  big(4 + 8 + 18 + 8 + 8 + held * 4, 4);
  bytes += "AIFFCOMM";
  big(18, 4), big(2, 2), big(static_cast<uint64_t>(kRate) * claimedMs / 1000, 4), big(16, 2);
  big(0x400E, 2), big(0xAC44000000000000, 8);  // 44100 as an 80-bit extended number
  bytes += "SSND";
  big(8 + held * 4, 4), big(0, 8);
  for (int64_t frame = 0; frame < held; ++frame)
    big(static_cast<uint16_t>(leftAt(frame)), 2), big(static_cast<uint16_t>(-leftAt(frame)), 2);
  return bytes;
}

class SoundObjects : public testing::Test {
 protected:
  SoundObjects() {
    audio_CaptureSink(true);
    session_.run(
        fmt::format("m = new(#sound)\nm.importFileInto(\"{}\")\nm.name = \"long\"\n"
                    "m = new(#sound)\nm.importFileInto(\"{}\")\nm.name = \"short\"",
                    folder_.write("long.wav", stereoWave(3000)), folder_.write("short.wav", stereoWave(500))));
    session_.run(
        fmt::format(
            "m = new(#sound)\nm.importFileInto(\"{}\")\nm.name = \"cues\"\n"
            "s = new(#script)\ns.scriptType = #movie\ns.scriptText = movieScript",
            folder_.write("cues.wav", stereoWave(3000, {{500, "early"}, {1200, "a"}, {1500, "b"}, {2500, "tail"}}))),
        {{"movieScript", "on cuePassed channel, number, name\nput [number, name, sound(1).currentTime]\nend"}});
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
      sink_.push_back(value);
    }
  }

  // Plays until the sound's own time has reached the given milliseconds.
  void playUntil(double milliseconds) {
    for (int step = 0; step < 200 && std::stod(run("put sound(1).currentTime")) < milliseconds; ++step) play(20);
  }

  // Plays the sound of `statement` to its end; answers the names of the cues posted, in order, and the sound's time
  // that the handler of the cue "tail" read.
  std::pair<std::string, double> cuesHeard(std::string_view statement) {
    run(statement);
    std::string names;
    double tailAt = 0;
    for (int step = 0; step < 300 && run("put sound(1).isBusy()") == "1"; ++step) {
      const std::string output = session_.tick(3);
      for (size_t from = 0, end; (end = output.find('\n', from)) != std::string::npos || from < output.size();
           from = end + 1) {
        if (end == std::string::npos) end = output.size();
        char name[16] = {};
        double time = 0;
        EXPECT_EQ(std::sscanf(output.substr(from, end - from).c_str(), "[%*d, \"%15[a-z]\", %lf]", name, &time), 2);
        names += (names.empty() ? "" : " ") + std::string(name);
        if (std::string_view(name) == "tail") tailAt = time;
      }
    }
    return {names, tailAt};
  }

  static std::vector<int> frames(int64_t fromMs, int64_t toMs) {
    std::vector<int> range;
    for (int64_t frame = kRate * fromMs / 1000; frame < kRate * toMs / 1000; ++frame) range.push_back(leftAt(frame));
    return range;
  }

  TempFolder folder_;
  AuthoringSession session_;
  std::vector<int> heard_;
  std::vector<int> sink_;  // the left side of every frame, silence included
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

// A loop whose points fall between whole milliseconds, as a rate shift or a loop in a file's frames puts them, keeps
// the clock with what is heard pass after pass: currentTime goes back to the loop's start as the sound does, and
// loopsRemaining counts each pass.
TEST_F(SoundObjects, TheClockFollowsALoopBetweenWholeMilliseconds) {
  for (const std::string loop : {"#loopCount: 9, #loopStartTime: 100, #loopEndTime: 433.3",
                                 "#loopCount: 0, #loopStartTime: 250.5, #loopEndTime: 583.8"}) {
    SCOPED_TRACE(loop);
    run("sound(1).play([#member: member(\"long\"), " + loop + "])");
    const bool counted = loop.starts_with("#loopCount: 9");
    double before = 0;
    int wraps = 0;
    for (int step = 0; step < 40; ++step) {
      play(100);
      if (sink_.back() == 0) continue;  // not begun
      const double heard = (sink_.back() - 1) * 1000.0 / kRate;
      if (heard < before) ++wraps;
      before = heard;
      if (counted && wraps == 9) break;  // the loop is over, and the sound plays on to its end
      // At the seam the clock may have gone round a part of a millisecond before the last frame heard.
      const double off = std::abs(std::stod(run("put sound(1).currentTime")) - heard);
      EXPECT_LE(std::min(off, std::abs(off - 333.3)), 2) << "pass " << wraps << " heard " << heard;
      if (counted && heard > 102 && heard < 431) {
        EXPECT_EQ(run("put sound(1).loopsRemaining"), std::to_string(std::max(0, 8 - wraps))) << "pass " << wraps;
      }
    }
    EXPECT_GE(wraps, 9);
    run("sound(1).stop()");
    play(100);
  }
}

// A loop goes round at whole frames, so a pass of 100 to 150.01 ms lasts 2,206 frames, 50.0227 ms: played on and on,
// the clock keeps with what is heard, where it moved away from it by the difference every pass.
TEST_F(SoundObjects, TheClockKeepsWithALoopPlayedOnAndOn) {
  run("sound(1).play([#member: member(\"long\"), #loopCount: 0, #loopStartTime: 100, #loopEndTime: 150.01])");
  constexpr double kPass = 2206 * 1000.0 / kRate;
  std::vector<double> offsets;
  for (int step = 0; step < 200; ++step) {
    play(100);
    if (sink_.back() == 0) continue;  // not begun
    const double heard = (sink_.back() - 1) * 1000.0 / kRate;
    double offset = std::stod(run("put sound(1).currentTime")) - heard;
    // At the seam the clock may have gone round before the last frame heard, or the other way.
    if (offset > kPass / 2) offset -= kPass;
    if (offset < -kPass / 2) offset += kPass;
    offsets.push_back(offset);
  }
  ASSERT_GT(offsets.size(), 150u);
  for (size_t at = 0; at < offsets.size(); ++at) EXPECT_NEAR(offsets[at], offsets.front(), 0.05) << "reading " << at;
}

// Shifted, a loop of the sound's own frames may not last a whole number of the queue's: an octave up a loop of an odd
// number of frames lasts half a frame more. Its passes then take a frame more or less in turn, so that played many
// times the loop is heard as long as its frames are, and the clock keeps with it. The sound's 22,050 frames and 20
// passes more of the loop's are heard at the shifted rate, at 44,100 frames a second.
TEST_F(SoundObjects, AShiftedLoopOfAnOddNumberOfFramesKeepsItsLengthOverThePasses) {
  const double fifthUp = std::trunc(kRate * std::pow(2.0, 7.0 / 12));
  const struct {
    std::string shiftAndLoop;
    double loopFrames, shiftedRate;
  } cases[] = {
      {"#rateShift: 12, #loopStartTime: 50, #loopEndTime: 100", 2205, 2.0 * kRate},  // frames 2,205 to 4,410
      {"#rateShift: 12, #loopStartTime: 100, #loopEndTime: 150", 2205, 2.0 * kRate},
      {"#rateShift: 12, #loopStartTime: 100, #loopEndTime: 200", 4410, 2.0 * kRate},
      {"#rateShift: 7, #loopStartTime: 100, #loopEndTime: 150", 2205, fifthUp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shiftAndLoop);
    heard_.clear();
    run("sound(1).play([#member: member(\"short\"), #loopCount: 21, " + c.shiftAndLoop + "])");
    for (int step = 0; step < 100 && run("put sound(1).isBusy()") == "1"; ++step) play(100);
    // Within a frame at either end.
    EXPECT_NEAR(static_cast<double>(heard_.size()), (22050 + 20 * c.loopFrames) * kRate / c.shiftedRate, 2);
  }
  // Round and round, the frame heard is the sound's frame (its value less one) at 88,200 frames a second, which
  // currentTime reads within a frame of the queue, once the seam is allowed for.
  run("sound(1).play([#member: member(\"short\"), #rateShift: 12, #loopCount: 0, #loopStartTime: 50, "
      "#loopEndTime: 100])");
  int readings = 0;
  for (int step = 0; step < 200; ++step) {
    play(100);
    if (sink_.back() == 0) continue;  // not begun
    double offset = std::stod(run("put sound(1).currentTime")) - (sink_.back() - 1) * 1000.0 / 88200;
    if (offset > 12.5) offset -= 25;
    if (offset < -12.5) offset += 25;
    EXPECT_NEAR(offset, 0, 1000.0 / kRate) << "at " << step * 100 << " ms";
    ++readings;
  }
  EXPECT_GT(readings, 150);
}

TEST_F(SoundObjects, QueuedSoundsFollowWithoutAGapAndBeginWhenHeard) {
  run("sound(2).queue(member(\"short\"))\nsound(2).queue([#member: member(\"long\"), #startTime: 2500])\n"
      "sound(2).play()");
  // A queued sound stays in the play list until it begins to be read. The list comes out as a copy.
  EXPECT_EQ(run("l = sound(2).getPlayList()\nl[1].startTime = 0\nput sound(2).getPlayList()"),
            "[[#member: member(1, 1), #startTime: 2500]]");
  play(300);
  EXPECT_EQ(run("put [sound(2).status, sound(2).startTime]"), "[3, 0.0000]");
  // The second sound begins once the first has been heard, not when its data is read.
  while (heard_.size() < kRate * 600 / 1000 && heard_.size() < kRate * 10) play(50);
  EXPECT_EQ(run("put [sound(2).startTime, sound(2).endTime, sound(2).getPlayList().count]"),
            "[2500.0000, 3000.0000, 0]");
  play(1000);
  std::vector<int> expected = frames(0, 500);
  std::ranges::copy(frames(2500, 3000), std::back_inserter(expected));
  EXPECT_TRUE(heard_ == expected);
  EXPECT_EQ(run("put [sound(2).status, sound(2).isBusy()]"), "[0, 0]");
}

// A sound queued while none plays, or the rest of a list that a stop left, is loaded and then queued on the channel:
// its status becomes 2, queued, once it is loaded, the channel busy with it but not paused, the play list still
// holding it, and a play starts it from its first frame. Before, the status stayed at 1 and the channel idle, so a
// script that waited for 2 waited for ever.
TEST_F(SoundObjects, ASoundQueuedWhileNonePlaysIsQueuedOnTheChannel) {
  const char* queues[] = {
      "sound(2).queue(member(\"short\"))",
      "sound(2).setPlayList([[#member: member(\"long\")], [#member: member(\"short\")]])\nsound(2).play()\n"
      "sound(2).stop()",
  };
  for (const char* queue : queues) {
    run(queue);
    session_.tick(20);
    EXPECT_EQ(run("put [sound(2).status, sound(2).isBusy(), soundBusy(2), sound(2).isPaused()]"), "[2, 1, 1, 0]")
        << queue;
    EXPECT_EQ(run("put sound(2).getPlayList()"), "[[#member: member(2, 1)]]") << queue;
    heard_.clear();
    run("sound(2).play()");
    play(1000);
    EXPECT_TRUE(heard_ == frames(0, 500)) << queue << "\n" << heard_.size();
    EXPECT_EQ(run("put [sound(2).status, sound(2).isBusy(), sound(2).getPlayList()]"), "[0, 0, []]") << queue;
  }
}

// A sound queued and not yet played has not begun: a new play list takes its place, an empty one leaves the channel
// idle, and playNext plays it, then the sounds queued after it. Before, a new list was heard after the queued sound,
// an empty one left it queued, and playNext dropped it for the sound after it or for nothing.
TEST_F(SoundObjects, ASoundQueuedAndNotPlayedHasNotBegun) {
  std::vector<int> longThenShort = frames(0, 3000);
  std::ranges::copy(frames(0, 500), std::back_inserter(longThenShort));
  const struct {
    const char* then;
    const char* state;  // status and isBusy after it
    std::vector<int> heard;
  } cases[] = {
      {"sound(2).setPlayList([[#member: member(\"short\")]])", "[2, 1]", frames(0, 500)},
      {"sound(2).setPlayList([])", "[0, 0]", {}},
      {"sound(2).playNext()", "[3, 1]", frames(0, 3000)},
      {"sound(2).queue(member(\"short\"))\nsound(2).playNext()", "[3, 1]", longThenShort},
  };
  for (const auto& test : cases) {
    run("sound(2).queue(member(\"long\"))");
    session_.tick(20);
    ASSERT_EQ(run("put sound(2).status"), "2");
    heard_.clear();
    run(test.then);
    session_.tick(20);
    EXPECT_EQ(run("put [sound(2).status, sound(2).isBusy()]"), test.state) << test.then;
    run("sound(2).play()");
    play(4000);
    EXPECT_TRUE(heard_ == test.heard) << test.then << "\n" << heard_.size();
    run("sound(2).stop()");
  }
}

// A stop of a sound queued and not yet played, by the object, the sound command or a puppet sound of no member, keeps
// it in the play list, as it keeps the sounds after one being heard: it is loaded onto the channel again, and a play
// then starts it. Before, the stop dropped it, so the list read [] and the play was silent.
TEST_F(SoundObjects, AStoppedSoundThatWasQueuedAndNotPlayedStaysInThePlayList) {
  for (const char* stop : {"sound(2).stop()", "sound stop 2", "puppetSound 2, 0"}) {
    run("sound(2).queue(member(\"short\"))");
    session_.tick(20);
    ASSERT_EQ(run("put sound(2).status"), "2");
    run(stop);
    EXPECT_EQ(run("put [sound(2).status, sound(2).getPlayList()]"), "[0, [[#member: member(2, 1)]]]") << stop;
    session_.tick(20);
    EXPECT_EQ(run("put [sound(2).status, sound(2).isBusy(), sound(2).getPlayList()]"),
              "[2, 1, [[#member: member(2, 1)]]]")
        << stop;
    heard_.clear();
    run("sound(2).play()");
    play(1000);
    EXPECT_TRUE(heard_ == frames(0, 500)) << stop << "\n" << heard_.size();
    EXPECT_EQ(run("put [sound(2).status, sound(2).getPlayList()]"), "[0, []]") << stop;
  }
}

// A sound that cannot take the queue's format follows in its own: the channel changes format between the two and
// stays busy throughout.
TEST_F(SoundObjects, ASoundOfAnotherFormatFollowsOnTheSameChannel) {
  const std::string eight =
      folder_.write("eight.wav", waveFile(kRate, 8, kRate * 300 / 1000, [](int64_t frame, int channel) {
                      return static_cast<int16_t>(channel == 0 ? leftAt(frame + kRate) : 100 + channel);
                    }));
  run(fmt::format("m = new(#sound)\nm.importFileInto(\"{}\")\nm.name = \"eight\"", eight));
  run("sound(1).queue(member(\"short\"))\nsound(1).queue(member(\"eight\"))\nsound(1).play()");
  std::string channelsHeard;
  for (int step = 0; step < 100 && run("put sound(1).status") != "0"; ++step) {
    channelsHeard += run("put [sound(1).isBusy(), sound(1).channelCount]") + " ";
    play(20);
  }
  // Busy from the first sound to the end of the second, which the object notices at its next service.
  ASSERT_NE(channelsHeard.find("[1, 8]"), std::string::npos) << channelsHeard;
  EXPECT_GT(channelsHeard.find("[0,"), channelsHeard.rfind("[1, 8]")) << channelsHeard;
  // Of its eight channels the first is heard on the left, with nothing of the others.
  std::vector<int> expected = frames(0, 500);
  for (int64_t frame = 0; frame < kRate * 300 / 1000; ++frame) expected.push_back(leftAt(frame + kRate));
  EXPECT_TRUE(heard_ == expected) << heard_.size() << " of " << expected.size();
}

// A sound played at a shifted rate, or following one of another rate in the queue, is heard as its samples
// interpolated to the output's rate, sample for sample.
TEST_F(SoundObjects, ShiftedAndConvertedSoundsAreHeardAsTheirSamplesInterpolated) {
  const int monoFrames = 22050 * 300 / 1000;
  const auto monoAt = [](int64_t frame) { return static_cast<int16_t>(1 + frame * 7919 % 20000); };
  run(fmt::format(
      "m = new(#sound)\nm.importFileInto(\"{}\")\nm.name = \"mono\"",
      folder_.write("mono.wav", waveFile(22050, 1, monoFrames, [&](int64_t frame, int) { return monoAt(frame); }))));
  std::vector<int> mono;
  for (int64_t frame = 0; frame < monoFrames; ++frame) mono.push_back(monoAt(frame));
  const std::vector<int> shortOne = frames(0, 500);
  std::vector<int> queued = shortOne;
  std::ranges::copy(interpolated(mono, 2.0), std::back_inserter(queued));
  // A loop from output frame `start` to `end`: heard as the sound is up to the loop's end, then as it is from the
  // loop's start on. The frames are counted from the first one output, though `all` leaves out the `silent` ones before
  // its first sample: the one from silence, and an octave down the one half way to the first sample too.
  const auto looped = [](const std::vector<int>& all, size_t silent, size_t start, size_t end) {
    std::vector<int> heard(all.begin(), all.begin() + static_cast<ptrdiff_t>(end - silent));
    heard.insert(heard.end(), all.begin() + static_cast<ptrdiff_t>(start - silent), all.end());
    return heard;
  };
  const struct {
    std::string statements;
    std::vector<int> heard;
  } cases[] = {
      // The second sound takes the first one's rate and channels.
      {"sound(1).queue(member(\"short\"))\nsound(1).queue(member(\"mono\"))\nsound(1).play()", queued},
      // An octave down plays the sound as if recorded at half its rate, an octave up at twice; a fifth up at 2^(7/12)
      // times its rate, cut to a whole number of frames a second.
      {"sound(1).play([#member: member(\"short\"), #rateShift: -12])", interpolated(shortOne, 2.0)},
      {"sound(1).play([#member: member(\"short\"), #rateShift: 12])", interpolated(shortOne, 0.5)},
      {"sound(1).play([#member: member(\"short\"), #rateShift: 7])",
       interpolated(shortOne, kRate / std::trunc(kRate * std::pow(2.0, 7.0 / 12)))},
      // Shifted, a loop from 100 to 200 ms of the sound's own time lies at 50 to 100 ms of what is heard an octave up,
      // and at 200 to 400 ms an octave down. No frame falls silent at its seam.
      {"sound(1).play([#member: member(\"short\"), #rateShift: 12, #loopCount: 2, #loopStartTime: 100, "
       "#loopEndTime: 200])",
       looped(interpolated(shortOne, 0.5), 1, kRate / 20, kRate / 10)},
      {"sound(1).play([#member: member(\"short\"), #rateShift: -12, #loopCount: 2, #loopStartTime: 100, "
       "#loopEndTime: 200])",
       looped(interpolated(shortOne, 2.0), 2, kRate / 5, kRate * 2 / 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statements);
    heard_.clear();
    run(c.statements);
    play(2000);
    ASSERT_EQ(heard_.size(), c.heard.size());
    EXPECT_TRUE(heard_ == c.heard);
  }
}

TEST_F(SoundObjects, PropertiesAndMethodsAnswerAsScriptsExpect) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"put sound(2) = sound(2)", "1"},
      {"put sound(100).currentChannel", "100"},
      // Before it plays anything, an object has no loops to go.
      {"put [sound(5).loopCount, sound(5).loopsRemaining]", "[1, 0]"},
      // A number beyond the channels plays nowhere, but keeps the volume it was given.
      {"sound(100).volume = 100\nput [sound(100).volume, sound(100).isBusy()]", "[100, 0]"},
      // A sound given it to play is refused there, and it is left with nothing loading (status 0).
      {"sound(17).queue(member(\"short\"))\nsound(17).play()", "error 113"},
      {"put [sound(17).status, sound(17).isBusy()]", "[0, 0]"},
      {"puppetSound 17, \"short\"\nupdateStage\nput sound(17).status", "0"},
      {"put sound(0)", "error 61"},
      {"sound(1).pan = 150\nput sound(1).pan", "100"},
      {"sound(1).volume = -5\nput sound(1).volume", "0"},
      {"sound(1).loopCount = 2", "error 57"},
      {"sound(1).stop(1)", "error 25"},
      {"sound(1).fadeTo()", "error 25"},
      {"put sound(1).isPaused()", "0"},
      {"sound(1).play(member(\"long\"))\nsound(1).pause()\nput [sound(1).isPaused(), sound(1).status]", "[1, 4]"},
      {"sound(1).resume()\nput sound(1).status", "4"},
      {"sound(1).stop()\nput [sound(1).status, sound(1).isBusy()]", "[0, 0]"},
      // A rate shift too far either way for any frame rate plays nothing; numbers that are no number are not given.
      {"sound(1).play([#member: member(\"short\"), #rateShift: 1.0e6])\nput sound(1).status", "0"},
      {"sound(1).play([#member: member(\"short\"), #rateShift: -1.0e6])\nput sound(1).status", "0"},
      {"n = sqrt(-1.0)\nsound(1).play([#member: member(\"short\"), #rateShift: n, #preLoadTime: n, #loopCount: n])\n"
       "put sound(1).status\nsound(1).stop()",
       "3"},
  };
  for (const auto& [statements, output] : cases) EXPECT_EQ(run(statements), output) << statements;

  // The sound command's verbs reach the same objects.
  EXPECT_EQ(run(fmt::format("sound playFile 2, \"{}\"\nput [soundBusy(2), sound(2).status]", folder_ / "short.wav")),
            "[1, 3]");
  EXPECT_EQ(run("sound stop 2\nput [soundBusy(2), sound(2).status]"), "[0, 0]");
  // What the module refuses, a file without its channel, plays in the first channel all the same.
  EXPECT_EQ(run(fmt::format("sound playFile \"{}\"\nput soundBusy(1)\nsound stop 1", folder_ / "short.wav")), "1");
  EXPECT_EQ(run("sound 3"), "error 46");

  run("sound(1).volume = 200\nsound(1).pan = -50");
  VolumePair volume;
  snd_GetChannelVolume(0, &volume, nullptr);
  EXPECT_EQ(volume, (VolumePair{51400, 25700}));

  // Panned hard to one side, a fade moves the side that is heard to its end while the silent side stays.
  const std::pair<std::string_view, VolumePair> fades[] = {
      {"sound(1).pan = 100\nsound(1).fadeTo(100, 500)", {0, 25700}},
      {"sound(1).pan = 100\nsound(1).fadeIn(500)", {0, 65535}},
      {"sound(1).pan = -100\nsound(1).fadeOut(500)", {0, 0}},
  };
  for (const auto& [statements, pair] : fades) {
    run("sound(1).play(member(\"long\"))\nsound(1).volume = 255");
    run(statements);
    play(1000);
    snd_GetChannelVolume(0, &volume, nullptr);
    EXPECT_EQ(volume, pair) << statements;
    run("sound(1).stop()");
  }
}

// The sound command's verbs keep its own rules where a sound object would take any channel and fade over a second: a
// number outside 1 to 32 means the first channel, and a fade without ticks lasts 15 times the frame's tempo, one tick
// while the tempo channel is empty.
TEST_F(SoundObjects, TheSoundCommandKeepsItsChannelsAndItsFadeLength) {
  for (const std::string_view verb : {"sound stop 40", "sound close 40", "sound stop 33", "sound close 0"}) {
    EXPECT_EQ(
        run(fmt::format("puppetSound 1, member(\"long\")\nupdateStage\nput soundBusy(1)\n{}\nput soundBusy(1)", verb)),
        "1\n0")
        << verb;
  }
  run("puppetSound 2, member(\"long\")\nupdateStage\nsound fadeOut 2");
  play(100);
  EXPECT_EQ(run("put [soundBusy(2), sound(2).volume]"), "[1, 0]");
  run("puppetSound 1, member(\"long\")\nupdateStage\nsound fadeOut 40");
  play(100);
  EXPECT_EQ(run("put [soundBusy(1), sound(1).volume]"), "[1, 0]");
  // At 4 frames a second the fade lasts 60 ticks, as one given them.
  const auto fadeAfterHalfASecond = [&](std::string_view fade) {
    run(fmt::format("sound stop 2\npuppetSound 2, member(\"long\")\nupdateStage\n{}", fade));
    play(500);
    return std::stoi(run("put sound(2).volume"));
  };
  const int given = fadeAfterHalfASecond("sound fadeOut 2, 60");
  EXPECT_GT(given, 100);
  EXPECT_LT(given, 200);
  run("beginRecording\nthe frameTempo = 4\nupdateFrame\nendRecording\ngo 1");
  EXPECT_EQ(fadeAfterHalfASecond("sound fadeOut 2"), given);
}

// A mono sound is heard on both sides, and faded in it ends on each at the volume that it was faded to, which the
// channel reads: 200 is heard as 16384 · 200 · 257 / 65535 = 12850 left and right, however the sound was started and
// whichever fade raised it. Before, the right side of a mono sound went on past its target in the step that the left
// reached it, so a file faded in to 200 was heard at 13605 on the right and its volume read 209.
TEST_F(SoundObjects, AMonoSoundFadedInIsHeardOnBothSidesAtItsVolume) {
  const std::string mono =
      folder_.write("mono.wav", waveFile(kRate, 1, kRate * 3, [](int64_t, int) { return int16_t{16384}; }));
  run(fmt::format("m = new(#sound)\nm.importFileInto(\"{}\")\nm.name = \"mono\"", mono));
  const std::string starts[] = {fmt::format("sound playFile 2, \"{}\"", mono), "puppetSound 2, member(\"mono\")"};
  const std::pair<const char*, int> fades[] = {{"sound fadeIn 2, 30", 200}, {"sound(2).fadeTo(150, 500)", 150}};
  for (const std::string& start : starts) {
    for (const auto& [fade, volume] : fades) {
      run(fmt::format("sound stop 2\n{}\nupdateStage\nthe volume of sound 2 = 200\n{}", start, fade));
      session_.tick(kTicksPerSecond);
      const std::vector<float> played = audio_TakeCapture();
      ASSERT_GE(played.size(), 2u);
      const int level = 16384 * volume * 257 / 65535;
      EXPECT_EQ(std::lround(played[played.size() - 2] * 32768), level) << start << "\n" << fade;
      EXPECT_EQ(std::lround(played.back() * 32768), level) << start << "\n" << fade;
      EXPECT_EQ(run("put [the volume of sound 2, sound(2).volume]"), fmt::format("[{0}, {0}]", volume)) << start << "\n"
                                                                                                        << fade;
    }
  }
}

// A fade in that a fade out cuts short leaves the channel at the volume that it was fading to: once the channel stops
// its volume reads 200 again and the next sound on it is heard at 12850, whether the sounds are a file played by the
// sound command, a sound object's or puppet sounds. Before, the fade in took the silence it began from as the volume
// to come back to, so the channel stayed silent, its volume 0, until a script set it again.
TEST_F(SoundObjects, AFadeInCutShortLeavesTheChannelAtItsVolume) {
  const std::string mono =
      folder_.write("mono.wav", waveFile(kRate, 1, kRate * 5, [](int64_t, int) { return int16_t{16384}; }));
  run(fmt::format("m = new(#sound)\nm.importFileInto(\"{}\")\nm.name = \"mono\"", mono));
  const struct {
    std::string play, fadeIn, fadeOut, stop;
  } cases[] = {
      {fmt::format("sound playFile 2, \"{}\"", mono), "sound fadeIn 2, 60", "sound fadeOut 2, 30", "sound stop 2"},
      {"sound(2).play(member(\"mono\"))", "sound(2).fadeIn(1000)", "sound(2).fadeOut(500)", "sound(2).stop()"},
      {"puppetSound 2, member(\"mono\")\nupdateStage", "sound fadeIn 2, 60", "sound fadeOut 2, 30", "sound stop 2"},
  };
  for (const auto& [play, fadeIn, fadeOut, stop] : cases) {
    run(play + "\nthe volume of sound 2 = 200\n" + fadeIn);
    session_.tick(10);
    run(fadeOut);
    session_.tick(60);
    EXPECT_EQ(run(stop + "\nput [the volume of sound 2, sound(2).volume]"), "[200, 200]") << play;
    run(play);
    session_.tick(60);
    const std::vector<float> played = audio_TakeCapture();
    ASSERT_GE(played.size(), 2u);
    EXPECT_EQ(std::lround(played[played.size() - 2] * 32768), 12850) << play;
    EXPECT_EQ(std::lround(played.back() * 32768), 12850) << play;
    run(stop);
  }
}

// A fade in that cuts a fade out short brings the sound back to the volume that it had: a sound at 200 faded out half
// way and faded in again is heard at 12850 and reads 200, and so does the next sound on the channel, from the sound
// command and a sound object alike. Before, the fade in went to the volume that the fade out had reached, about 126,
// and the channel kept that as its volume from then on.
TEST_F(SoundObjects, AFadeOutCutShortByAFadeInComesBackToItsVolume) {
  const std::string play = fmt::format(
      "sound playFile 2, \"{}\"",
      folder_.write("mono.wav", waveFile(kRate, 1, kRate * 5, [](int64_t, int) { return int16_t{16384}; })));
  const std::pair<const char*, const char*> fades[] = {
      {"sound fadeOut 2, 60", "sound fadeIn 2, 60"},
      {"sound(2).fadeOut(1000)", "sound(2).fadeIn(1000)"},
  };
  for (const auto& [fadeOut, fadeIn] : fades) {
    run(play + "\nthe volume of sound 2 = 200\n" + fadeOut);
    session_.tick(30);
    run(fadeIn);
    for (const std::string& then : {std::string(), "sound stop 2\n" + play}) {
      run(then);
      session_.tick(2 * kTicksPerSecond);
      const std::vector<float> played = audio_TakeCapture();
      ASSERT_GE(played.size(), 2u);
      EXPECT_EQ(std::lround(played.back() * 32768), 12850) << fadeIn << "\n" << then;
      EXPECT_EQ(run("put [the volume of sound 2, sound(2).volume]"), "[200, 200]") << fadeIn << "\n" << then;
    }
    run("sound stop 2");
  }
}

// A sound panned to one side fades on the side that it is heard on, from the sound command as from a sound object: the
// side at its target already, as the silent side of a sound panned hard right, does not end the fade while the other
// still moves. Faded in to 200, the sound is heard at its pan's share of 16384 · 200 · 257 / 65535 = 12850; faded out,
// at nothing. Before, the side that had nothing to move ended the fade at once, so the sound panned right stayed
// heard at 11523 after its fade out, or came in at 1326 only; panned half way, it came in on the right at 7880.
TEST_F(SoundObjects, APannedSoundFadesOnTheSideItIsHeard) {
  const std::string files[] = {
      folder_.write("mono.wav", waveFile(kRate, 1, kRate * 5, [](int64_t, int) { return int16_t{16384}; })),
      folder_.write("stereo.wav", waveFile(kRate, 2, kRate * 5, [](int64_t, int) { return int16_t{16384}; }))};
  const struct {
    const char* pan;
    const char* fade;
    std::array<long, 2> heard;
  } cases[] = {
      {"100", "sound fadeIn 2, 30", {0, 12850}},    {"100", "sound fadeOut 2, 30", {0, 0}},
      {"50", "sound fadeIn 2, 30", {6425, 12850}},  {"50", "sound fadeOut 2, 30", {0, 0}},
      {"-100", "sound(2).fadeIn(500)", {12850, 0}}, {"100", "sound(2).fadeTo(150, 500)", {0, 9637}},
  };
  for (const std::string& file : files) {
    for (const auto& [pan, fade, heard] : cases) {
      run(fmt::format("sound stop 2\nsound playFile 2, \"{}\"\nsound(2).volume = 200\nsound(2).pan = {}\n{}", file, pan,
                      fade));
      session_.tick(2 * kTicksPerSecond);
      const std::vector<float> played = audio_TakeCapture();
      ASSERT_GE(played.size(), 2u);
      EXPECT_EQ((std::array{std::lround(played[played.size() - 2] * 32768), std::lround(played.back() * 32768)}), heard)
          << file << "\npan " << pan << "\n"
          << fade;
    }
  }
}

// The sound command's fade takes the time it is given on the side heard loudest: a sound panned hard right and faded
// in over 30 ticks is heard at 12850 on the right 20 ticks after those 30, and one whose fade out a fade in of 60 ticks
// cut short half way is back at 12850 on both sides 30 ticks after those 60 (its step of 3 levels a tick takes 67).
// Before, the fade covered in that time only the mean of the two sides, or the volume the fade out had reached, so the
// sound panned right took twice as long and was heard at 6984, and the other at 9954.
TEST_F(SoundObjects, TheSoundCommandFadesForAsLongAsAsked) {
  const std::string play = fmt::format(
      "sound playFile 2, \"{}\"",
      folder_.write("mono.wav", waveFile(kRate, 1, kRate * 5, [](int64_t, int) { return int16_t{16384}; })));
  const struct {
    const char* before;
    int fadeAfter;
    const char* fade;
    int ticks;
    std::array<long, 2> heard;
  } cases[] = {
      {"sound(2).pan = 100", 0, "sound fadeIn 2, 30", 50, {0, 12850}},
      {"sound fadeOut 2, 60", 30, "sound fadeIn 2, 60", 90, {12850, 12850}},
  };
  for (const auto& [before, fadeAfter, fade, ticks, heard] : cases) {
    run(fmt::format("sound stop 2\n{}\nthe volume of sound 2 = 200\n{}", play, before));
    session_.tick(fadeAfter);
    audio_TakeCapture();
    run(fade);
    session_.tick(ticks);
    const std::vector<float> played = audio_TakeCapture();
    ASSERT_GE(played.size(), 2u);
    EXPECT_EQ((std::array{std::lround(played[played.size() - 2] * 32768), std::lround(played.back() * 32768)}), heard)
        << before << "\n"
        << fade;
  }
  run("sound stop 2");
}

// A volume set during a fade in stops the fade there and is the channel's volume from then on: it reads 100 as 100
// is heard, and after a stop the next sound is heard at it and reads it. Before, the channel kept the volume that the
// fade was going to as its own, so it read 200 while 100 was heard, also for the next sound.
TEST_F(SoundObjects, AVolumeSetDuringAFadeIsTheChannelsVolume) {
  const std::string mono =
      folder_.write("mono.wav", waveFile(kRate, 1, kRate * 5, [](int64_t, int) { return int16_t{16384}; }));
  for (const char* fade : {"sound fadeIn 2, 120", "sound(2).fadeIn(2000)", "sound(2).fadeTo(250, 2000)"}) {
    const std::string play = fmt::format("sound playFile 2, \"{}\"", mono);
    run(play + "\nthe volume of sound 2 = 200\n" + fade);
    session_.tick(20);
    run("the volume of sound 2 = 100");
    session_.tick(30);
    for (const std::string& then : {std::string(), "sound stop 2\n" + play}) {
      run(then);
      session_.tick(30);
      const std::vector<float> played = audio_TakeCapture();
      ASSERT_GE(played.size(), 2u);
      EXPECT_EQ(std::lround(played.back() * 32768), 6425) << fade << "\n" << then;
      EXPECT_EQ(run("put [the volume of sound 2, sound(2).volume]"), "[100, 100]") << fade << "\n" << then;
    }
    run("sound stop 2");
  }
}

// A fade to a volume of 0 leaves the channel at 0, as setting it would: once the fade ends the sound is silent and
// both volumes read 0, and after a stop the next sound on the channel is silent and reads 0 too. Before, the channel
// kept 200 as its volume, so the volume of sound 2 read 200 while nothing was heard, for the next sound as well.
TEST_F(SoundObjects, AFadeToNothingLeavesTheChannelAtNothing) {
  const std::string play = fmt::format(
      "sound playFile 2, \"{}\"",
      folder_.write("mono.wav", waveFile(kRate, 1, kRate * 5, [](int64_t, int) { return int16_t{16384}; })));
  for (const char* fade : {"sound(2).fadeTo(0, 500)", "sound(2).fadeTo(0)"}) {
    run(play + "\nthe volume of sound 2 = 200\n" + fade);
    for (const std::string& then : {std::string(), "sound stop 2\n" + play}) {
      run(then);
      session_.tick(2 * kTicksPerSecond);
      const std::vector<float> played = audio_TakeCapture();
      ASSERT_GE(played.size(), 2u);
      EXPECT_EQ(std::lround(played.back() * 32768), 0) << fade << "\n" << then;
      EXPECT_EQ(run("put [the volume of sound 2, sound(2).volume]"), "[0, 0]") << fade << "\n" << then;
    }
    run("sound stop 2");
  }
}

// A fade out asked of a channel that plays nothing, as one whose sound has ended by itself or been stopped, leaves
// the channel at its volume once the fade's time is over: the next sound on it is heard at 12850 for a volume of 200,
// and both volumes read 200, from Ormel and JavaScript alike. Before, the channel stayed silent, since the volume
// comes back only when a sound stops and none was left to stop, while the volume of sound 2 read 200. A sound queued
// and not yet played is not playing either: the play that starts it after the fade is heard at the volume too, where
// it was silent to its end.
TEST_F(SoundObjects, AFadeOutOfASilentChannelLeavesItsVolume) {
  const std::string mono =
      folder_.write("mono.wav", waveFile(kRate, 1, kRate * 5, [](int64_t, int) { return int16_t{16384}; }));
  session_.run(
      fmt::format("m = new(#sound)\nm.importFileInto(\"{}\")\nm.name = \"mono\"\n"
                  "m = new(#sound)\nm.importFileInto(\"{}\")\nm.name = \"brief\"\n"
                  "s = new(#script)\ns.scriptType = #movie\ns.scriptSyntax = #javascript\ns.scriptText = js",
                  mono,
                  folder_.write("brief.wav", waveFile(kRate, 1, kRate / 4, [](int64_t, int) { return int16_t{1}; }))),
      {{"js", "function fadeOutInScript() { sound(2).fadeOut(500); }"}});
  const char* silences[] = {"sound(2).play(member(\"brief\"))", "sound(2).play(member(\"mono\"))\nsound stop 2"};
  const char* fades[] = {"sound fadeOut 2, 30", "sound(2).fadeOut(500)", "fadeOutInScript()"};
  const std::string plays[] = {"puppetSound 2, member(\"mono\")\nupdateStage", "sound(2).play(member(\"mono\"))",
                               fmt::format("sound playFile 2, \"{}\"", mono)};
  for (const char* silence : silences) {
    for (const char* fade : fades) {
      for (const std::string& play : plays) {
        run(fmt::format("sound(2).volume = 200\n{}", silence));
        session_.tick(60);
        run(fade);
        session_.tick(60);
        run(play);
        session_.tick(60);
        const std::vector<float> played = audio_TakeCapture();
        ASSERT_GE(played.size(), 2u);
        EXPECT_EQ((std::array{std::lround(played[played.size() - 2] * 32768), std::lround(played.back() * 32768)}),
                  (std::array{12850L, 12850L}))
            << silence << "\n"
            << fade << "\n"
            << play;
        EXPECT_EQ(run("put [the volume of sound 2, sound(2).volume]"), "[200, 200]") << silence << "\n" << fade;
        run("sound stop 2");
      }
    }
  }
  for (const char* fade : fades) {
    run("sound(2).volume = 200\nsound(2).queue(member(\"mono\"))");
    session_.tick(60);
    ASSERT_EQ(run("put sound(2).status"), "2");
    run(fade);
    session_.tick(60);
    audio_TakeCapture();
    run("sound(2).play()");
    session_.tick(60);
    const std::vector<float> played = audio_TakeCapture();
    ASSERT_GE(played.size(), 2u);
    EXPECT_EQ((std::array{std::lround(played[played.size() - 2] * 32768), std::lround(played.back() * 32768)}),
              (std::array{12850L, 12850L}))
        << fade;
    EXPECT_EQ(run("put [the volume of sound 2, sound(2).volume]"), "[200, 200]") << fade;
    run("sound stop 2");
  }
}

// A fade is heard buffer by buffer: the output scales each eighth of a second of frames by the volume that the channel
// had when it was filled, each sample cut toward zero, and that volume lies on the fade's line from its start to its
// target, moving on with the fade's time. A flat sound shows each buffer's volume on both sides.
TEST_F(SoundObjects, AFadeIsHeardBufferByBufferAlongItsLine) {
  constexpr int kLevel = 16384;
  constexpr size_t kBufferFrames = kRate / 8;
  run(fmt::format("m = new(#sound)\nm.importFileInto(\"{}\")\nm.name = \"flat\"",
                  folder_.write("flat.wav", waveFile(kRate, 2, kRate * 3, [](int64_t, int channel) {
                                  return static_cast<int16_t>(channel ? -kLevel : kLevel);
                                }))));
  const auto scaled = [](int sample, int32_t volume) {
    const float gain = static_cast<float>(volume) / 65535.0f * (65535.0f / 65535.0f);
    return static_cast<int>(std::trunc(static_cast<float>(sample) * gain));
  };
  const struct {
    std::string statements;
    VolumePair start, target;
    int milliseconds;
  } cases[] = {
      {"sound(1).fadeIn(1000)", {0, 0}, {65535, 65535}, 1000},
      // Panned half way right, the left side starts at half and both go to their share of 128.
      {"sound(1).pan = 50\nsound(1).fadeTo(128, 500)", {32768, 65535}, {16448, 32896}, 500},
      {"sound(1).fadeOut(700)", {65535, 65535}, {0, 0}, 700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statements);
    run("sound(1).play(member(\"flat\"))\n" + c.statements);
    session_.tick(2 * kTicksPerSecond);
    const std::vector<float> played = audio_TakeCapture();
    run("sound(1).stop()\nsound(1).pan = 0\nsound(1).volume = 255");
    // Runs of equal frames, from the first one heard.
    std::vector<std::pair<std::array<int, 2>, size_t>> runs;
    for (size_t at = 0; at + 1 < played.size(); at += 2) {
      const std::array<int, 2> frame = {static_cast<int>(std::lround(played[at] * 32768)),
                                        static_cast<int>(std::lround(played[at + 1] * 32768))};
      if (runs.empty() && frame == std::array<int, 2>{}) continue;
      if (!runs.empty() && runs.back().first == frame) {
        ++runs.back().second;
      } else {
        runs.push_back({frame, 1});
      }
    }
    ASSERT_GT(runs.size(), 3u);
    const auto heardAt = [&](int64_t since) {
      const auto side = [&](int32_t start, int32_t target) {
        return std::clamp<int32_t>(static_cast<int32_t>(start + (target - start) * since / c.milliseconds), 0, 65535);
      };
      return std::array<int, 2>{scaled(kLevel, side(c.start.left, c.target.left)),
                                scaled(-kLevel, side(c.start.right, c.target.right))};
    };
    int64_t since = 0;
    for (size_t at = 0; at + 1 < runs.size(); ++at) {
      SCOPED_TRACE(fmt::format("buffer {}: {}, {}", at, runs[at].first[0], runs[at].first[1]));
      EXPECT_EQ(runs[at].second, kBufferFrames);
      while (since <= c.milliseconds && heardAt(since) != runs[at].first) ++since;
      EXPECT_LE(since, c.milliseconds) << "not on the fade's line, after the buffer before";
    }
    EXPECT_EQ(runs.back().first, heardAt(c.milliseconds));
  }
}

TEST_F(SoundObjects, ALongQuietFadeStillMoves) {
  run("sound(1).volume = 2\nsound(1).play(member(\"long\"))\nsound(1).fadeIn(60000)");
  play(6000);
  VolumePair volume;
  snd_GetChannelVolume(0, &volume, nullptr);
  EXPECT_GT(volume.left, 0);
  EXPECT_LT(volume.left, 2 * 257);
}

// Each cue arrives once per pass of the loop that holds it, in order, never before its time and within a timer period.
TEST_F(SoundObjects, CuesArriveOncePerPassOnTime) {
  run("sound(1).play([#member: member(\"cues\"), #startTime: 700, #loopCount: 3, #loopStartTime: 1000, "
      "#loopEndTime: 2000])");
  std::string heard;
  std::vector<std::string> elapsed;
  for (int step = 0; step < 300 && run("put sound(1).isBusy()") == "1"; ++step) {
    elapsed.push_back(run("put sound(1).elapsedTime"));
    if (const std::string output = session_.tick(3); !output.empty()) heard += output + "\n";
  }
  std::vector<std::string> names;
  size_t from = 0;
  for (size_t end; (end = heard.find('\n', from)) != std::string::npos; from = end + 1) {
    const std::string line = heard.substr(from, end - from);
    int number = 0;
    char name[16] = {};
    double time = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "[%d, \"%15[a-z]\", %lf]", &number, name, &time), 3) << line;
    const std::map<std::string, double> cueTimes = {{"a", 1200}, {"b", 1500}, {"tail", 2500}};
    ASSERT_TRUE(cueTimes.contains(name)) << line;
    EXPECT_GE(time, cueTimes.at(name)) << line;
    EXPECT_LT(time, cueTimes.at(name) + 100) << line;
    names.emplace_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "a", "b", "a", "b", "tail"}));
  // The elapsed time grows across the passes while the sound's own time goes back to the loop start.
  EXPECT_TRUE(std::ranges::is_sorted(elapsed, {}, [](const std::string& text) { return std::stod(text); }));
}

// A cue just past a loop's end that falls between whole milliseconds is heard once, after the last pass, and the cues
// after it follow on time; a cue at the loop's end, compared in whole milliseconds, comes in every pass.
TEST_F(SoundObjects, CuesBesideALoopEndBetweenWholeMillisecondsArriveOnce) {
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"1100.3, #loopEndTime: 1499.4", "a a a a a b tail"},
      {"1100.3, #loopEndTime: 1499.6", "a b a b a b a b a b tail"},
      {"1199.6, #loopEndTime: 1499.4", "a a a a a b tail"},
  };
  for (const auto& [loop, expected] : rows) {
    SCOPED_TRACE(loop);
    const auto [names, tailAt] = cuesHeard(fmt::format(
        "sound(1).play([#member: member(\"cues\"), #startTime: 700, #loopCount: 5, #loopStartTime: {}])", loop));
    EXPECT_EQ(names, expected);
    EXPECT_GE(tailAt, 2500);
    EXPECT_LT(tailAt, 2600);
    run("sound(1).stop()");
  }
}

// A cue at a loop's start, compared in whole milliseconds, is heard again each time the loop goes back to it, and so
// is one less than a millisecond after it, which the channel may reach within the millisecond in which the loop went
// round, in a loop whose passes fall between whole milliseconds. A loop shorter than a millisecond, down to one frame,
// goes round as many times as asked, with the cues inside it in every pass, and the cues after it come on time: none
// waits for the sound's end.
TEST_F(SoundObjects, CuesAtOrJustAfterALoopsStartAndInALoopShorterThanAMillisecondComeEveryPass) {
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"1200, #loopEndTime: 1300", "a a a a a b tail"},
      {"1199.7, #loopEndTime: 1300", "a a a a a b tail"},
      {"1199.2, #loopEndTime: 1249.33", "a a a a a b tail"},
      {"1199.4, #loopEndTime: 1299.45", "a a a a a b tail"},
      {"1000, #loopEndTime: 1000.7", "a b tail"},
      {"1000, #loopEndTime: 1000.0227", "a b tail"},
      {"1199.45, #loopEndTime: 1200.05", "a a a a a b tail"},
      {"1199.99, #loopEndTime: 1200.02", "a a a a a b tail"},
      {"1499.98, #loopEndTime: 1500", "a b b b b b tail"},
  };
  for (const auto& [loop, expected] : rows) {
    SCOPED_TRACE(loop);
    const auto [names, tailAt] = cuesHeard(fmt::format(
        "sound(1).play([#member: member(\"cues\"), #startTime: 700, #loopCount: 5, #loopStartTime: {}])", loop));
    EXPECT_EQ(names, expected);
    EXPECT_GE(tailAt, 2499);  // the channel's clock counts whole milliseconds
    EXPECT_LT(tailAt, 2600);
    EXPECT_EQ(run("put sound(1).loopsRemaining"), "0");
    run("sound(1).stop()");
  }
}

// A loop that holds no whole frame, its points equal or a fraction of a frame apart, is heard once through: the cues
// after it come as the sound reaches them, whatever the loop count.
TEST_F(SoundObjects, ALoopThatHoldsNoFrameIsHeardOnceThroughWithItsCuesOnTime) {
  for (const std::string_view loopEnd : {"1000", "1000.005"}) {
    for (const int loops : {5, 0}) {
      SCOPED_TRACE(fmt::format("{} {}", loopEnd, loops));
      const auto [names, tailAt] =
          cuesHeard(fmt::format("sound(1).play([#member: member(\"cues\"), #startTime: 700, #loopCount: {}, "
                                "#loopStartTime: 1000, #loopEndTime: {}])",
                                loops, loopEnd));
      EXPECT_EQ(names, "a b tail");
      EXPECT_GE(tailAt, 2500);
      EXPECT_LT(tailAt, 2600);
      EXPECT_EQ(run("put sound(1).loopsRemaining"), "0");
    }
  }
}

// An endless loop of one frame over a cue goes round 44,100 times a second; its cue comes at most once a millisecond,
// and every cue of another sound playing beside it arrives.
TEST_F(SoundObjects, AnEndlessLoopOfAFrameLeavesRoomForTheCuesOfOtherSounds) {
  run("sound(1).play([#member: member(\"cues\"), #startTime: 1100, #loopCount: 0, #loopStartTime: 1199.99, "
      "#loopEndTime: 1200.02])\nsound(2).play(member(\"cues\"))");
  std::map<std::string, int> counts;
  for (int second = 0; second < 4; ++second) {
    const std::string output = session_.tick(kTicksPerSecond);
    for (size_t from = 0, end = 0; from < output.size(); from = end + 1) {
      end = std::min(output.find('\n', from), output.size());
      char name[16] = {};
      ASSERT_EQ(std::sscanf(output.substr(from, end - from).c_str(), "[%*d, \"%15[a-z]\"", name), 1);
      ++counts[name];
    }
  }
  // The loop's, once a millisecond from 100 ms on, and the other sound's.
  EXPECT_GT(counts["a"], 3500);
  EXPECT_LE(counts["a"], 4000);
  counts.erase("a");
  EXPECT_EQ(counts, (std::map<std::string, int>{{"b", 1}, {"early", 1}, {"tail", 1}}));
  EXPECT_EQ(run("put sound(1).isBusy()"), "1");
}

TEST_F(SoundObjects, TheLoopsAndTimesFollowThePasses) {
  run("sound(1).play([#member: member(\"long\"), #loopCount: 3, #loopStartTime: 1000, #loopEndTime: 2000])");
  const std::pair<int, std::string_view> checks[] = {
      {500, "3"},   // before the loop
      {1000, "2"},  // the first pass, from the loop start
      {1000, "1"},  // the second pass
      {1000, "0"},  // the third
  };
  for (const auto& [milliseconds, remaining] : checks) {
    play(milliseconds);
    EXPECT_EQ(run("put sound(1).loopsRemaining"), remaining) << milliseconds;
    const double current = std::stod(run("put sound(1).currentTime"));
    EXPECT_GE(current, remaining == "3" ? 0 : 1000);
    EXPECT_LE(current, 2000);
  }
  EXPECT_EQ(run("put [sound(1).isPastCuePoint(1), sound(1).isPastCuePoint(\"a\")]"), "[0, 0]");
}

// Rewound in its second pass, a looping sound plays its loop as many times again, and counts them down as a new one.
TEST_F(SoundObjects, ARewoundLoopStartsItsPassesOver) {
  run("sound(1).play([#member: member(\"long\"), #loopCount: 3, #loopStartTime: 1000, #loopEndTime: 2000])");
  play(2500);
  EXPECT_EQ(run("put sound(1).loopsRemaining"), "1");
  run("sound(1).rewind()");
  heard_.clear();
  std::vector<std::string> remaining;
  for (int step = 0; step < 4; ++step) {
    play(step == 0 ? 120 : 1000);
    remaining.push_back(run("put sound(1).loopsRemaining"));
  }
  EXPECT_EQ(remaining, (std::vector<std::string>{"3", "2", "1", "0"}));
  play(3000);
  std::vector<int> expected = frames(0, 2000);
  std::ranges::copy(frames(1000, 2000), std::back_inserter(expected));
  std::ranges::copy(frames(1000, 3000), std::back_inserter(expected));
  ASSERT_GE(heard_.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard_.end() - std::ssize(expected)));
  EXPECT_EQ(run("put sound(1).status"), "0");
}

// A loop broken after a seek or a rewind goes on from what was heard: the reads that the seek or rewind dropped do not
// count as read, so the pass being heard ends where it was heard, and nothing is skipped or heard twice.
TEST_F(SoundObjects, ALoopBrokenAfterASeekOrARewindGoesOnFromWhatWasHeard) {
  const struct {
    std::string statement;
    int64_t from;  // ms of the sound heard from the statement on
  } cases[] = {{"sound(1).currentTime = 1500", 1500}, {"sound(1).rewind()", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    heard_.clear();
    run("sound(1).play([#member: member(\"long\"), #loopCount: 5, #loopStartTime: 1000, #loopEndTime: 2000])");
    playUntil(500);
    const size_t cut = heard_.size();
    run(c.statement);
    playUntil(1700);
    run("sound(1).breakLoop()");
    play(4000);
    const std::vector<int> expected = frames(c.from, 3000);
    const std::vector<int> after(heard_.begin() + static_cast<ptrdiff_t>(cut), heard_.end());
    EXPECT_TRUE(after == expected) << after.size() << " frames heard after the cut, " << expected.size() << " expected";
  }
}

// A time set or a rewind late in a pass, once the reads have gone back to the loop's start ahead of what is heard,
// leaves the clock in the loop: an endless loop reads between its points, and a loop of five passes ends. Each is
// tried at a few moments, so that the channel keeps more or less of what it holds. Before, the clock moved a whole
// loop too far, so currentTime read 2150 just after 1100 was set, and after a time set or a rewind it ran on past the
// sound's end without stopping; and after a time set the reads went round one pass fewer than the clock waited for.
TEST_F(SoundObjects, ATimeSetOrARewindLateInALoopKeepsTheClockInTheLoop) {
  for (const char* statement : {"sound(1).currentTime = 1100", "sound(1).rewind()"}) {
    for (const int loops : {0, 5}) {
      for (const int late : {1800, 1830, 1860, 1890, 1920}) {
        SCOPED_TRACE(fmt::format("{} at {}, loopCount {}", statement, late, loops));
        run(
            fmt::format("sound(1).play([#member: member(\"long\"), #startTime: 1100, #loopCount: {}, "
                        "#loopStartTime: 1000, #loopEndTime: 2000])",
                        loops));
        // The channel starts 250 ms after the call.
        session_.tick((late - 1100 + 250) * kTicksPerSecond / 1000);
        run(statement);
        double latest = 0;
        for (int step = 0; step < 80 && run("put sound(1).isBusy()") == "1"; ++step) {
          play(100);
          latest = std::max(latest, std::stod(run("put sound(1).currentTime")));
        }
        EXPECT_LE(latest, loops == 0 ? 2000 : 3000);
        EXPECT_EQ(run("put sound(1).isBusy()"), loops == 0 ? "1" : "0");
        run("sound(1).stop()");
        session_.tick(3);
      }
    }
  }
}

// A second time set, or a rewind, before the first has been heard leaves the clock with what is heard from the last
// place on. Each is tried a tick apart, so that what the channel keeps ends before or after the millisecond it was
// flushed in. Before, the first shift was counted again: currentTime read 350 ms ahead of the sound after 1100 and
// then 1500 were set at 750, and the cues came that far early. After a rewind in the second pass and a time set, the
// reads went round one pass fewer than the clock waited for, and the sound object never finished.
TEST_F(SoundObjects, TwoTimeSetsInARowKeepTheClockWithWhatIsHeard) {
  for (const char* statements :
       {"sound(1).currentTime = 1100\nsound(1).currentTime = 1500", "sound(1).currentTime = 1500\nsound(1).rewind()",
        "sound(1).rewind()\nsound(1).currentTime = 1500"}) {
    for (int ticks = 60; ticks < 64; ++ticks) {
      SCOPED_TRACE(fmt::format("{} after {} ticks", statements, ticks));
      run("sound(1).play([#member: member(\"long\"), #loopCount: 3, #loopStartTime: 1000, #loopEndTime: 2000])");
      session_.tick(ticks);
      run(statements);
      play(300);
      // The frames count on from 1 and go round every 32,000: the clock's frame is compared on that round.
      const auto clockFrame = static_cast<int64_t>(std::stod(run("put sound(1).currentTime")) * kRate / 1000);
      int64_t off = (clockFrame - (sink_.back() - 1)) % 32000;
      if (off < -16000) off += 32000;
      if (off >= 16000) off -= 32000;
      EXPECT_LE(std::abs(off) * 1000.0 / kRate, 2);
      run("sound(1).stop()");
      session_.tick(3);
    }
  }
  std::vector<int> expected = frames(500, 2000);
  std::ranges::copy(frames(1000, 2000), std::back_inserter(expected));
  std::ranges::copy(frames(1000, 3000), std::back_inserter(expected));
  for (int ticks = 160; ticks < 164; ++ticks) {
    SCOPED_TRACE(fmt::format("a rewind and a time set after {} ticks", ticks));
    run("sound(1).play([#member: member(\"long\"), #loopCount: 3, #loopStartTime: 1000, #loopEndTime: 2000])");
    session_.tick(ticks);
    play(0);
    const size_t cut = heard_.size();
    run("sound(1).rewind()\nsound(1).currentTime = 500");
    for (int step = 0; step < 80 && run("put sound(1).isBusy()") == "1"; ++step) play(100);
    EXPECT_TRUE(
        std::equal(heard_.begin() + static_cast<ptrdiff_t>(cut), heard_.end(), expected.begin(), expected.end()))
        << heard_.size() - cut << " frames heard after the rewind, " << expected.size() << " expected";
    EXPECT_EQ(run("put sound(1).status"), "0");
    run("sound(1).stop()");
    session_.tick(3);
  }
}

// A paused sound set to a time, or rewound, reads the new place while it stays paused, and the cue right at that
// place is posted then; a time set and a rewind in one handler post that cue each time. Each is tried a tick apart,
// so that what the channel kept ends early or late in its millisecond. Before, where it ended late the place was
// taken only once the channel played on: paused, currentTime read 766 after 1500 was set, for as long as the sound
// stayed paused, and the cue at 1500 came after a time set and a rewind in some ticks only.
TEST_F(SoundObjects, APausedSoundSetToATimeReadsItThere) {
  const struct {
    const char* statement;
    double place;
    const char* remaining;
    const char* cue;  // posted while paused
  } cases[] = {
      {"sound(1).currentTime = 1500", 1500, "2", "b"},
      {"sound(1).currentTime = 2500", 2500, "0", "tail"},
      {"sound(1).rewind()", 0, "3", ""},
  };
  for (const auto& c : cases) {
    for (int ticks = 60; ticks < 64; ++ticks) {
      SCOPED_TRACE(fmt::format("{} after {} ticks", c.statement, ticks));
      run("sound(1).play([#member: member(\"cues\"), #loopCount: 3, #loopStartTime: 1000, #loopEndTime: 2000])");
      session_.tick(ticks);
      run("sound(1).pause()");
      session_.tick(3);
      run(c.statement);
      const std::string posted = session_.tick(30);
      // The clock reads whole milliseconds cut short: the place less what of its millisecond was heard.
      const double current = std::stod(run("put sound(1).currentTime"));
      EXPECT_GT(current, c.place - 1);
      EXPECT_LE(current, c.place);
      EXPECT_EQ(run("put sound(1).loopsRemaining"), c.remaining);
      EXPECT_EQ(posted.find(fmt::format("\"{}\"", c.cue)) != std::string::npos, *c.cue != 0) << posted;
      run("sound(1).stop()");
      session_.tick(3);
    }
  }
  for (int ticks = 40; ticks < 44; ++ticks) {
    SCOPED_TRACE(fmt::format("a time set and a rewind after {} ticks", ticks));
    run("sound(1).play(member(\"cues\"))");
    session_.tick(ticks);
    EXPECT_EQ(cuesHeard("sound(1).currentTime = 1500\nsound(1).rewind()").first, "b early a b tail");
    run("sound(1).stop()");
    session_.tick(3);
  }
}

// A sound set to a time in the handler that plays it, before any of it is heard, posts its cues from that place as it
// reaches them: a cue right at it at once, none before it. Before, the cues were left where the sound began, so those
// before the place came though they were never heard, and every cue came at the sound's end, all at once.
TEST_F(SoundObjects, ASoundSetToATimeBeforeItIsHeardPostsItsCuesFromThere) {
  const std::pair<const char*, const char*> cases[] = {
      {"sound(1).play(member(\"cues\"))\nsound(1).currentTime = 1500", "b tail"},
      {"sound(1).play(member(\"cues\"))\nsound(1).currentTime = 1300", "b tail"},
      {"sound(1).play(member(\"cues\"))\nsound(1).pause()\nsound(1).currentTime = 1200\nsound(1).play()", "a b tail"},
  };
  for (const auto& [statements, names] : cases) {
    SCOPED_TRACE(statements);
    const auto [heard, tailAt] = cuesHeard(statements);
    EXPECT_EQ(heard, names);
    // The sound's time when the handler of the cue at 2500 ran, on the tick that delivered it.
    EXPECT_GE(tailAt, 2500);
    EXPECT_LT(tailAt, 2550);
    run("sound(1).stop()");
    session_.tick(3);
  }
}

// A time set that crosses the loop's start in its first pass begins the pass there, or takes it back: loopsRemaining
// counts it as the sound playing there would have, the clock goes through the loop's three passes and on to the end,
// and a sound queued after it begins and ends. Before, the pass was counted only when the clock met the loop's start:
// set from 750 to 1500, loopsRemaining read 3 in the first pass and the clock stood a pass behind, so the queued sound
// never began and the sound object never finished; set back to 1000 or 500 after the start, the pass was counted
// twice and the clock ran past the sound's end, to 3,999 ms.
TEST_F(SoundObjects, ATimeSetAcrossTheLoopsStartCountsTheFirstPassThere) {
  const struct {
    int ticks;  // the channel starts 250 ms after the call, and a tick is 16.7 ms
    const char* statement;
    std::vector<std::string> remaining;
  } cases[] = {
      {60, "sound(1).currentTime = 1500", {"2", "1", "0"}},
      {100, "sound(1).currentTime = 1000", {"2", "1", "0"}},
      {87, "sound(1).currentTime = 500", {"3", "2", "1", "0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} after {} ticks", c.statement, c.ticks));
    run("sound(1).play([#member: member(\"long\"), #loopCount: 3, #loopStartTime: 1000, #loopEndTime: 2000])");
    session_.tick(c.ticks);
    run(c.statement);
    run("sound(1).queue(member(\"short\"))");
    std::vector<std::string> remaining;
    double latest = 0;
    bool followed = false;
    for (int step = 0; step < 120 && run("put sound(1).isBusy()") == "1"; ++step) {
      play(50);
      if (run("put sound(1).member = member(\"short\")") == "1") {
        followed = true;
        continue;
      }
      remaining.push_back(run("put sound(1).loopsRemaining"));
      latest = std::max(latest, std::stod(run("put sound(1).currentTime")));
    }
    const auto [repeated, end] = std::ranges::unique(remaining);
    remaining.erase(repeated, end);
    EXPECT_EQ(remaining, c.remaining);
    EXPECT_GE(latest, 2900);
    EXPECT_LE(latest, 3000);
    EXPECT_TRUE(followed);
    EXPECT_EQ(run("put sound(1).status"), "0");
    run("sound(1).stop()");
    session_.tick(3);
  }
}

// Broken once all its passes have been heard, in the sound's tail, a loop leaves the sound to play on to its end.
TEST_F(SoundObjects, ALoopBrokenAfterItsLastPassLeavesTheTailAsItIs) {
  run("sound(1).play([#member: member(\"long\"), #loopCount: 3, #loopStartTime: 1000, #loopEndTime: 2000])");
  play(4750);
  EXPECT_EQ(run("put sound(1).loopsRemaining"), "0");
  run("sound(1).breakLoop()");
  play(2000);
  std::vector<int> expected = frames(0, 2000);
  std::ranges::copy(frames(1000, 2000), std::back_inserter(expected));
  std::ranges::copy(frames(1000, 3000), std::back_inserter(expected));
  EXPECT_TRUE(heard_ == expected) << heard_.size() << " frames heard, " << expected.size() << " expected";
  EXPECT_EQ(run("put sound(1).status"), "0");
}

// A sound whose samples end before the end that its file gives ends there, and a loop that runs past that place is
// the loop up to it: the sound's own time stays within the samples while the loop goes round, and the loop breaks.
TEST_F(SoundObjects, ALoopPastWhereTheSamplesEndGoesRoundUpToThem) {
  run(fmt::format("m = new(#sound)\nm.importFileInto(\"{}\")\nm.name = \"cut\"",
                  folder_.write("cut.aif", cutShortAiff(1000, 500))));
  run("sound(1).play([#member: member(\"cut\"), #loopCount: 3, #loopStartTime: 200, #loopEndTime: 900])");
  std::vector<std::string> remaining;
  for (int step = 0; step < 16; ++step) {
    play(100);
    EXPECT_LE(std::stod(run("put sound(1).currentTime")), 500) << step;
    remaining.push_back(run("put sound(1).loopsRemaining"));
  }
  std::vector<int> expected = frames(0, 500);
  for (int pass = 0; pass < 2; ++pass) std::ranges::copy(frames(200, 500), std::back_inserter(expected));
  EXPECT_EQ(heard_, expected);
  const auto [repeated, end] = std::ranges::unique(remaining);
  remaining.erase(repeated, end);
  EXPECT_EQ(remaining, (std::vector<std::string>{"3", "2", "1", "0"}));

  run("sound(1).play([#member: member(\"cut\"), #loopCount: 0, #loopStartTime: 400, #loopEndTime: 900])");
  play(1500);
  EXPECT_LE(std::stod(run("put sound(1).currentTime")), 500);
  EXPECT_EQ(run("sound(1).breakLoop()"), "");
  play(500);
  EXPECT_EQ(run("put sound(1).status"), "0");
}

TEST_F(SoundObjects, IsPastCuePointAnswersFromTheSoundsOwnTime) {
  run("sound(1).play(member(\"cues\"))");
  playUntil(1300);
  EXPECT_EQ(run("put [sound(1).isPastCuePoint(2), sound(1).isPastCuePoint(\"a\"), sound(1).isPastCuePoint(3), "
                "sound(1).isPastCuePoint(\"b\"), sound(1).isPastCuePoint(9), sound(1).isPastCuePoint(\"none\")]"),
            "[1, 1, 0, 0, 0, 0]");
  playUntil(1500);
  // The cue that the sound's time has just reached is the most recent one too, even before the main loop's next
  // turn, and the sound channel's own properties see the object's cues.
  EXPECT_EQ(run("put [sound(1).isPastCuePoint(3), sound(1).isPastCuePoint(\"b\"), sound(1).mostRecentCuePoint]"),
            "[1, 1, 3]");
  EXPECT_EQ(run("put [the mostRecentCuePoint of sound 1, isPastCuePoint(sound 1, 3), isPastCuePoint(sound 1, 4), "
                "isPastCuePoint(sound 1, \"b\"), isPastCuePoint(sound 1, \"tail\")]"),
            "[3, 1, 0, 1, 0]");
}

// A sound queued once the reads have reached the end of the last one, up to its last frames, follows it without a
// frame of silence between them, and begins on the clock as it is heard.
TEST_F(SoundObjects, ASoundQueuedLateFollowsWithoutAGap) {
  std::vector<int> both = frames(0, 500);
  std::ranges::copy(frames(0, 3000), std::back_inserter(both));
  for (const double at : {300.0, 450.0, 480.0}) {
    SCOPED_TRACE(at);
    sink_.clear();
    run("sound(1).play(member(\"short\"))");
    playUntil(at);
    run("sound(1).queue(member(\"long\"))");
    EXPECT_EQ(run("put sound(1).member.name"), "\"short\"");
    // A quarter of a second on, the new sound has played for what was left of it after the first ended.
    const double left = 500 - std::stod(run("put sound(1).currentTime"));
    play(250);
    EXPECT_EQ(run("put sound(1).member.name"), "\"long\"");
    EXPECT_EQ(std::stod(run("put sound(1).currentTime")), 250 - left);
    play(3500);
    const auto first = std::ranges::find_if(sink_, [](int value) { return value != 0; });
    const auto last = std::find_if(sink_.rbegin(), sink_.rend(), [](int value) { return value != 0; }).base();
    const std::vector<int> heard(first, last);
    EXPECT_TRUE(heard == both) << heard.size() << " frames from the first heard to the last, " << both.size()
                               << " expected";
  }
}

// playNext goes on to the sound after the one heard, though the reads, which run ahead of what is heard, may have gone
// on into that sound or past it: it is heard whole from its start, at once, then the sounds after it. A suspended
// sound goes on so too, and plays.
TEST_F(SoundObjects, PlayNextGoesOnToTheSoundAfterTheOneHeard) {
  run(fmt::format("m = new(#sound)\nm.importFileInto(\"{}\")\nm.name = \"tiny\"",
                  folder_.write("tiny.wav", stereoWave(100))));
  const std::vector<int> longOne = frames(0, 3000);
  std::vector<int> tinyThenLong = frames(0, 100);
  std::ranges::copy(longOne, std::back_inserter(tinyThenLong));
  const struct {
    std::vector<std::string> queued;
    double at;  // ms of the first sound heard
    std::vector<int> after;
    bool suspended = false;
  } cases[] = {
      {{"short", "long"}, 100, longOne},  // the reads are still in the first sound
      {{"short", "long"}, 300, longOne},  // they have gone on into the second
      {{"short", "long"}, 450, longOne},       {{"tiny", "tiny", "long"}, 50, tinyThenLong},  // and past it
      {{"short", "long"}, 300, longOne, true}, {{"tiny", "tiny", "long"}, 50, tinyThenLong, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {}{}", fmt::join(c.queued, " "), c.at, c.suspended ? ", suspended" : ""));
    heard_.clear();
    for (const std::string& name : c.queued) run(fmt::format("sound(1).queue(member(\"{}\"))", name));
    run("sound(1).play()");
    playUntil(c.at);
    if (c.suspended) {
      run("sound(1).suspend()");
      play(100);
    }
    const size_t cut = heard_.size();
    const auto cutInSink = static_cast<ptrdiff_t>(sink_.size());
    run("sound(1).playNext()");
    EXPECT_EQ(run("put sound(1).member.name"), "\"" + c.queued[1] + "\"");
    play(50);
    EXPECT_EQ(run("put sound(1).status, sound(1).currentTime"), "3 50.0000");
    play(3950);
    const std::vector<int> after(heard_.begin() + static_cast<ptrdiff_t>(cut), heard_.end());
    EXPECT_TRUE(after == c.after) << after.size() << " frames heard after the cut, " << c.after.size() << " expected";
    const auto next = std::search(sink_.begin() + cutInSink, sink_.end(), c.after.begin(), c.after.begin() + 100);
    EXPECT_EQ(next - (sink_.begin() + cutInSink), 0) << "frames before the next sound";
    EXPECT_EQ(run("put sound(1).status"), "0");
  }
}

// The reads run ahead of what is heard, and near a sound's end they have gone on into the next: a rewind, a time set,
// a broken loop and a new play list still act on the sound being heard, as they do earlier in it. The sound goes on at
// once from its new place, its clock counting on, and the next sound follows it as it was queued, or as listed anew.
TEST_F(SoundObjects, TheSoundHeardIsTheOneRewoundSoughtOrBrokenOutOfItsLoop) {
  const std::vector<int> shortOne = frames(0, 500);
  const std::vector<int> longOne = frames(0, 3000);
  std::vector<int> longLooped = frames(0, 1000);
  std::ranges::copy(frames(500, 1000), std::back_inserter(longLooped));
  std::ranges::copy(frames(500, 3000), std::back_inserter(longLooped));
  const auto then = [](std::vector<int> first, const std::vector<int>& second) {
    std::ranges::copy(second, std::back_inserter(first));
    return first;
  };
  const struct {
    std::string statement;
    std::vector<int> afterwards;  // heard from the statement on, after what is left of the short sound if it goes on
    bool goesOn;                  // the short sound plays on from where it was heard
    std::string loop;
  } cases[] = {
      {"sound(1).rewind()", then(shortOne, longOne), false, ""},
      {"sound(1).currentTime = 100", then(frames(100, 500), longOne), false, ""},
      {"sound(1).pause()\nsound(1).currentTime = 100", then(frames(100, 500), longOne), false, ""},
      {"sound(1).breakLoop()", longLooped, true, ", #loopCount: 3, #loopStartTime: 500, #loopEndTime: 1000"},
      {"sound(1).setPlayList([member(\"short\")])", shortOne, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    heard_.clear();
    run(
        fmt::format("sound(1).queue(member(\"short\"))\nsound(1).queue([#member: member(\"long\"){}])\n"
                    "sound(1).play()",
                    c.loop));
    playUntil(400);
    const size_t cut = heard_.size();
    const double elapsed = std::stod(run("put sound(1).elapsedTime"));
    run(c.statement);
    EXPECT_EQ(run("put sound(1).member.name"), "\"short\"");
    const bool paused = c.statement.starts_with("sound(1).pause()");
    if (paused) {
      EXPECT_EQ(run("put sound(1).status"), "4");
      run("sound(1).play()");
    } else {
      play(100);
      EXPECT_GE(heard_.size() - cut, size_t{kRate} * 100 / 1000 - kRate / kTicksPerSecond) << "a gap in what is heard";
      // The sound heard keeps its clock: it began where it began.
      if (!c.goesOn) {
        EXPECT_GE(std::stod(run("put sound(1).elapsedTime")), elapsed + 100 - 1000.0 / kTicksPerSecond);
      }
    }
    play(6000);
    std::vector<int> expected = c.afterwards;
    if (c.goesOn) expected = then({shortOne.begin() + static_cast<ptrdiff_t>(cut), shortOne.end()}, expected);
    const std::vector<int> after(heard_.begin() + static_cast<ptrdiff_t>(cut), heard_.end());
    EXPECT_TRUE(after == expected) << after.size() << " frames heard after the cut, " << expected.size() << " expected";
    EXPECT_EQ(run("put sound(1).status"), "0");
  }
}

// A loop near the end of a sound has been read round all its passes, and on into the next sound, while its first pass
// is heard: broken then, the pass being heard is the last, as when the loop is broken earlier, and the clock goes on
// to the next sound once the rest of the sound has been heard.
TEST_F(SoundObjects, ALoopBrokenAfterItsPassesWereReadEndsWithThePassHeard) {
  run("sound(1).queue([#member: member(\"short\"), #loopCount: 3, #loopStartTime: 440, #loopEndTime: 490])\n"
      "sound(1).queue(member(\"long\"))\nsound(1).play()");
  playUntil(450);
  run("sound(1).breakLoop()");
  const std::vector<int> shortOne = frames(0, 500);
  std::string names;
  for (int step = 0; step < 20 && heard_.size() < shortOne.size() + 5000; ++step) {
    play(20);
    if (heard_.size() < shortOne.size()) names += run("put sound(1).member.name") + " ";
  }
  EXPECT_EQ(names.find("long"), std::string::npos) << names;
  play(4000);
  std::vector<int> expected = shortOne;
  std::ranges::copy(frames(0, 3000), std::back_inserter(expected));
  EXPECT_TRUE(heard_ == expected) << heard_.size() << " frames heard, " << expected.size() << " expected";
}

// Sought once the reads have gone round all its loop's passes and on into the next sound, a sound plays on from the
// place sought to its end, past its loop, and its time stays within it.
TEST_F(SoundObjects, ASoundSoughtPastItsLoopAfterItWasReadPlaysOnFromThere) {
  for (const int to : {495, 1000}) {
    SCOPED_TRACE(to);
    heard_.clear();
    run("sound(1).queue([#member: member(\"short\"), #loopCount: 3, #loopStartTime: 440, #loopEndTime: 490])\n"
        "sound(1).queue(member(\"long\"))\nsound(1).play()");
    playUntil(450);
    const size_t cut = heard_.size();
    run(fmt::format("sound(1).currentTime = {}", to));
    double latest = 0;
    for (int step = 0; step < 20; ++step) {
      play(20);
      if (run("put sound(1).member.name") == "\"short\"") latest = std::stod(run("put sound(1).currentTime"));
    }
    play(4000);
    // A time falls on the frame that it reaches, or the next.
    std::vector<int> expected;
    for (int64_t frame = (int64_t{kRate} * std::min(to, 500) + 999) / 1000; frame < kRate / 2; ++frame)
      expected.push_back(leftAt(frame));
    std::ranges::copy(frames(0, 3000), std::back_inserter(expected));
    const std::vector<int> after(heard_.begin() + static_cast<ptrdiff_t>(cut), heard_.end());
    EXPECT_TRUE(after == expected) << after.size() << " frames heard after the cut, " << expected.size() << " expected";
    EXPECT_LE(latest, 500);
  }
}

// Sought once the reads have gone on into the next sound, a sound posts the cues after the place sought, each once,
// and none before it.
TEST_F(SoundObjects, ASoundSoughtAfterItWasReadPostsTheCuesAfterThePlace) {
  run(fmt::format("m = new(#sound)\nm.importFileInto(\"{}\")\nm.name = \"marked\"",
                  folder_.write("marked.wav", stereoWave(500, {{0, "zero"}, {300, "mid"}, {450, "late"}}))));
  struct Cue {
    int number;
    std::string name;
    int milliseconds;
  };
  const std::pair<int, std::vector<Cue>> cases[] = {
      {350, {{3, "late", 450}}},
      {200, {{2, "mid", 300}, {3, "late", 450}}},
  };
  for (const auto& [to, posted] : cases) {
    SCOPED_TRACE(to);
    run("sound(1).queue(member(\"marked\"))\nsound(1).queue(member(\"long\"))\nsound(1).play()");
    playUntil(400);
    run(fmt::format("sound(1).currentTime = {}", to));
    // Each cue is posted at the tick that reaches it, and the sound's time is read as it is posted.
    std::string output = session_.tick(kTicksPerSecond);
    std::vector<std::string> lines;
    for (size_t at = 0; at <= output.size();) {
      const size_t end = std::min(output.find('\n', at), output.size());
      lines.push_back(output.substr(at, end - at));
      at = end + 1;
    }
    ASSERT_EQ(lines.size(), posted.size()) << output;
    for (size_t cue = 0; cue < posted.size(); ++cue) {
      const std::string head = fmt::format("[{}, \"{}\", ", posted[cue].number, posted[cue].name);
      ASSERT_TRUE(lines[cue].starts_with(head)) << output;
      const double time = std::stod(lines[cue].substr(head.size()));
      EXPECT_GE(time, posted[cue].milliseconds - 0.5) << output;
      EXPECT_LT(time, posted[cue].milliseconds + 1000.0 / kTicksPerSecond + 1) << output;
    }
    run("sound(1).stop()");
  }
}

// A rate shift moves the cue points with the sound's times: each lies at its own time times the shift's factor, cut to
// a whole millisecond, and isPastCuePoint answers 1 once the sound's time has reached it.
TEST_F(SoundObjects, ShiftedCuePointsLieAtTheirTimesScaled) {
  double factor = 1;
  for (int semitone = 0; semitone < 7; ++semitone) factor /= 1.0594630943592953;
  const int cueTimes[] = {500, 1200, 1500, 2500};
  run("sound(1).play([#member: member(\"cues\"), #rateShift: 7])");
  std::string wrong;
  for (int tick = 0; tick < 130; ++tick) {
    session_.tick();
    const long now = std::lround(std::stod(run("put sound(1).currentTime")));
    for (size_t cue = 0; cue < std::size(cueTimes); ++cue) {
      const bool past = now >= static_cast<long>(std::trunc(cueTimes[cue] * factor));
      if (run(fmt::format("put sound(1).isPastCuePoint({})", cue + 1)) != (past ? "1" : "0"))
        wrong += fmt::format("cue {} at {} ms; ", cue + 1, now);
    }
  }
  EXPECT_EQ(wrong, "");
}

// playNext past the last sound of the queue leaves the object as stop does: its time is the channel's, read from no
// sound of its own, while it is idle and while the next sound it is given loads; that sound's own time starts afresh.
TEST_F(SoundObjects, PlayNextPastTheLastSoundLeavesTheObjectAsStopDoes) {
  run("sound(1).queue(member(\"short\"))\nsound(1).queue(member(\"long\"))\nsound(1).play()");
  playUntil(500);
  EXPECT_EQ(run("put [sound(1).member.name, sound(1).endTime]"), "[\"long\", 3000.0000]");
  const char* const times = "put [sound(1).status, sound(1).currentTime, sound(1).elapsedTime, sound(1).endTime]";
  EXPECT_EQ(run("sound(1).playNext()\n" + std::string(times)), "[0, 0.0000, 0.0000, 0.0000]");
  EXPECT_EQ(run("sound(1).queue(member(\"short\"))\n" + std::string(times)), "[1, 0.0000, 0.0000, 0.0000]");
  run("sound(1).play()");
  playUntil(100);
  const std::string after = run("put [sound(1).status, sound(1).currentTime = sound(1).elapsedTime]");
  EXPECT_EQ(after, "[3, 1]");
  EXPECT_LT(std::stod(run("put sound(1).elapsedTime")), 400);
}

// Setting the time and rewinding keep what the channel holds, then go on from the new place without a gap.
TEST_F(SoundObjects, SeekingAndRewindingGoOnFromTheNewPlace) {
  run("sound(1).play(member(\"long\"))");
  play(500);
  run("sound(1).currentTime = 2000");
  play(3000);
  const std::vector<int> tail = frames(2000, 3000);
  ASSERT_GT(heard_.size(), tail.size());
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), heard_.end() - std::ssize(tail)));
  const std::vector<int> head(heard_.begin(), heard_.end() - std::ssize(tail));
  const std::vector<int> start = frames(0, 3000);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), start.begin()));
  EXPECT_EQ(run("put sound(1).status"), "0");

  heard_.clear();
  run("sound(1).play(member(\"short\"))");
  play(300);
  EXPECT_EQ(run("sound(1).rewind()\nput sound(1).status"), "3");
  play(1000);
  const std::vector<int> whole = frames(0, 500);
  ASSERT_GT(heard_.size(), whole.size());
  EXPECT_TRUE(std::equal(whole.begin(), whole.end(), heard_.end() - std::ssize(whole)));
  EXPECT_EQ(run("put sound(1).status"), "0");

  // Sought before it is heard, to its end or a frame short of it, the sound ends at once, and from its middle it
  // plays its second half.
  for (const char* to : {"500", "499.99", "250"}) {
    heard_.clear();
    EXPECT_EQ(run(fmt::format("sound(1).play(member(\"short\"))\nsound(1).currentTime = {}\nput sound(1).status", to)),
              "3")
        << to;
    play(1000);
    EXPECT_EQ(run("put [sound(1).status, soundBusy(1)]"), "[0, 0]") << to;
  }
  const std::vector<int> half = frames(250, 500);
  EXPECT_TRUE(heard_.size() >= half.size() && std::equal(half.begin(), half.end(), heard_.end() - std::ssize(half)));
}

// Sought while paused or suspended, early in the sound and late, where the reads have gone on into the next, a sound
// goes on from the place sought as soon as it plays again, its time with it.
TEST_F(SoundObjects, APausedSoundSoughtGoesOnFromThePlaceWhenPlayedAgain) {
  const struct {
    double at, to;
    std::string hold, resume;
  } cases[] = {{100, 300, "pause", "play"}, {400, 100, "pause", "play"}, {100, 300, "suspend", "resume"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {}", c.hold, c.at));
    heard_.clear();
    run("sound(1).queue(member(\"short\"))\nsound(1).queue(member(\"long\"))\nsound(1).play()");
    playUntil(c.at);
    run(fmt::format("sound(1).{}()\nsound(1).currentTime = {}", c.hold, c.to));
    play(200);
    const size_t cut = heard_.size();
    run(fmt::format("sound(1).{}()", c.resume));
    play(100);
    const std::vector<int> after(heard_.begin() + static_cast<ptrdiff_t>(cut), heard_.end());
    const std::vector<int> expected = frames(static_cast<int64_t>(c.to), static_cast<int64_t>(c.to) + 100);
    EXPECT_TRUE(after == expected) << after.size() << " frames heard, " << expected.size() << " expected";
    EXPECT_NEAR(std::stod(run("put sound(1).currentTime")), c.to + 100, 1000.0 / kTicksPerSecond);
    run("sound(1).stop()");
  }
}

// Sought to its end while another sound waits, a sound ends, and the next begins on the clock as it is heard, at each
// moment within the ticks that the seek may fall at.
TEST_F(SoundObjects, ASoundSoughtToItsEndGoesOnToTheNextOnItsClock) {
  for (int lead = 0; lead < 4; ++lead) {
    SCOPED_TRACE(lead);
    heard_.clear();
    run("sound(1).queue(member(\"long\"))\nsound(1).queue(member(\"short\"))\nsound(1).play()");
    playUntil(1500);
    play(lead * 1000 / kTicksPerSecond);
    const size_t cut = heard_.size();
    run("sound(1).currentTime = sound(1).endTime");
    std::string clock;
    for (int step = 0; step < 20; ++step) {
      play(20);
      clock += run("put [sound(1).member.name, sound(1).currentTime <= sound(1).endTime]") + " ";
    }
    EXPECT_EQ(clock.find("\"long\", 0"), std::string::npos) << clock;
    EXPECT_NE(clock.find("\"short\", 1"), std::string::npos) << clock;
    play(1000);
    const std::vector<int> after(heard_.begin() + static_cast<ptrdiff_t>(cut), heard_.end());
    EXPECT_TRUE(after == frames(0, 500)) << after.size() << " frames heard after the cut";
  }
}

// An MP3 sought into its last frame, which no frame header follows, plays from there as a reference decoder gives it,
// and one sought to its end ends; with and without the frame of an Info header before the others.
TEST_F(SoundObjects, AnMp3SoughtIntoItsLastFrameOrToItsEndEnds) {
  ASSERT_TRUE(
      folder_.run("sox -R -n -r 44100 -c 2 -b 16 noise.wav synth 0.51 whitenoise gain -6 && "
                  "lame --quiet -b 128 noise.wav info.mp3 && lame --quiet -t -b 128 noise.wav bare.mp3 && "
                  "mpg123 -q --no-gapless -s info.mp3 > decoded.raw"));
  const std::string decoded = folder_.read("decoded.raw");
  ASSERT_EQ(decoded.size(), 21u * 1152 * 4);
  // 530 ms is frame 23,373, in the last of 21 frames of 1,152, which the sound fills; the left side of what follows,
  // as heard. Its quiet samples are kept: a decoder may round one to 0 where the other rounds it to 1.
  std::vector<int> tail;
  for (size_t at = 23373 * 4; at + 1 < decoded.size(); at += 4)
    tail.push_back(static_cast<int16_t>(uint8_t(decoded[at]) | uint8_t(decoded[at + 1]) << 8));
  ASSERT_GT(std::ranges::count_if(tail, [](int value) { return value != 0; }), 700);
  for (const std::string name : {"info", "bare"}) {
    run(fmt::format("m = new(#sound)\nm.importFileInto(\"{}\")\nm.name = \"{}\"", folder_ / (name + ".mp3"), name));
    for (const std::string to : {"530", "sound(1).endTime"}) {
      SCOPED_TRACE(name + " " + to);
      heard_.clear();
      sink_.clear();
      run("sound(1).play(member(\"" + name + "\"))");
      play(300);
      run("sound(1).currentTime = " + to);
      play(1000);
      EXPECT_EQ(run("put [sound(1).status, soundBusy(1)]"), "[0, 0]");
      if (to != "530") continue;
      // Some 50 ms were heard before the seek, then the tail, then silence. The decoders may round a sample
      // differently by one.
      EXPECT_LT(heard_.size(), tail.size() + 4410);
      const auto matches = [&](size_t from) {
        for (size_t at = 0; at < tail.size(); ++at)
          if (std::abs(sink_[from + at] - tail[at]) > 1) return false;
        return true;
      };
      std::vector<size_t> found;
      for (size_t from = 0; from + tail.size() <= sink_.size(); ++from)
        if (matches(from)) found.push_back(from);
      ASSERT_EQ(found.size(), 1u);
      EXPECT_TRUE(std::all_of(sink_.begin() + static_cast<std::ptrdiff_t>(found[0] + tail.size()), sink_.end(),
                              [](int value) { return value == 0; }));
    }
  }
}

// A looping member repeats the whole sound until its loop is broken.
TEST_F(SoundObjects, TheMembersLoopSettingDecides) {
  run("member(\"short\").loop = 1\nsound(1).play(member(\"short\"))");
  play(1200);
  EXPECT_EQ(run("put [sound(1).status, sound(1).loopCount, sound(1).loopStartTime, sound(1).loopEndTime]"),
            "[3, 0, 0.0000, 500.0000]");
  // The second pass is being heard, near its end: it is the last. The reading falls within a millisecond of the
  // moment, as the stepped clock moves on a little at each reading.
  EXPECT_NEAR(std::stod(run("put sound(1).elapsedTime")), 950, 1);
  run("sound(1).breakLoop()");
  play(1000);
  EXPECT_EQ(run("put sound(1).status"), "0");
  std::vector<int> expected = frames(0, 500);
  std::ranges::copy(frames(0, 500), std::back_inserter(expected));
  EXPECT_TRUE(heard_ == expected) << heard_.size();
}

// A WAVE file's sampler loop names its first frame and its last, and plays both: a member of it loops over every frame
// from the one to the other, as the file's writer gave them. Before, the last frame was left out of every pass.
TEST_F(SoundObjects, AWaveFilesSamplerLoopPlaysItsLastFrame) {
  std::string bytes;
  auto little = [&](uint32_t value, int width) {
    for (int at = 0; at < width; ++at) bytes.push_back(static_cast<char>(value >> (8 * at)));
  };
  constexpr uint32_t kFrames = 4000, kLoopFirst = 1000, kLoopLast = 1999;
  bytes = "RIFF";
  little(4 + 8 + 16 + 8 + 60 + 8 + kFrames * 2, 4);
  bytes += "WAVEfmt ";
  little(16, 4), little(1, 2), little(1, 2), little(kRate, 4), little(kRate * 2, 4), little(2, 2), little(16, 2);
  bytes += "smpl";
  little(60, 4);
  for (const uint32_t field : {0u, 0u, 22676u, 60u, 0u, 0u, 0u, 1u, 0u}) little(field, 4);  // one loop
  for (const uint32_t field : {7u, 0u, kLoopFirst, kLoopLast, 0u, 0u}) little(field, 4);    // forward, for ever
  bytes += "data";
  little(kFrames * 2, 4);
  for (uint32_t frame = 0; frame < kFrames; ++frame) little(frame + 1, 2);
  run(fmt::format("m = new(#sound)\nm.importFileInto(\"{}\")\nm.name = \"sampler\"\nsound(1).play(m)",
                  folder_.write("sampler.wav", bytes)));
  play(600);
  std::vector<int> expected;
  for (uint32_t frame = 0; frame <= kLoopLast; ++frame) expected.push_back(static_cast<int>(frame + 1));
  while (expected.size() < heard_.size())
    expected.push_back(
        static_cast<int>(kLoopFirst + 1 + (expected.size() - kLoopLast - 1) % (kLoopLast - kLoopFirst + 1)));
  ASSERT_GT(heard_.size(), 5000u);
  EXPECT_TRUE(heard_ == expected) << heard_.size();
}

// The player's own sounds play through the channel's sound object, so that a script reaches them there whether or not
// it had asked for the object before.
TEST_F(SoundObjects, PuppetSoundsPlayThroughTheChannelsObject) {
  EXPECT_EQ(run("put sound(2).status"), "0");
  EXPECT_EQ(run("puppetSound 2, member(\"short\")\nput [sound(2).status, sound(2).member]"), "[3, member(2, 1)]");
  play(3000);
  EXPECT_TRUE(heard_ == frames(0, 500));
  EXPECT_EQ(run("put [sound(2).status, soundBusy(2)]"), "[0, 0]");
  // No script had asked for channel 3: its object reports the sound, and pausing it holds the sound where it is.
  heard_.clear();
  EXPECT_EQ(
      run("puppetSound 3, member(\"short\")\nupdateStage\nput [sound(3).status, sound(3).member, sound(3).endTime]"),
      "[3, member(2, 1), 500.0000]");
  play(500);
  run("sound(3).pause()");
  const size_t heardBeforePause = heard_.size();
  play(1000);
  EXPECT_EQ(run("put [sound(3).status, soundBusy(3)]"), "[4, 1]");
  EXPECT_EQ(heard_.size(), heardBeforePause);
  run("sound(3).play()");
  play(1000);
  EXPECT_TRUE(heard_ == frames(0, 500)) << heard_.size();
  EXPECT_EQ(run("put [sound(3).status, soundBusy(3)]"), "[0, 0]");
}

// A sound that cannot be read is the player's to report, also on a channel that has an object.
TEST_F(SoundObjects, AnUnreadablePuppetSoundIsReported) {
  const std::string path = folder_.write("broken.wav", stereoWave(300));
  run(fmt::format("m = new(#sound)\nm.importFileInto(\"{}\", [#linked: true])\nm.name = \"broken\"", path));
  folder_.write("broken.wav", std::string(2000, 'x'));
  PlayerRecord& player = *session_.engine().player().context->player;
  for (const std::string_view channel : {"3", "2"}) {
    plr_TakeLastError(player);
    run(fmt::format("put sound(2).status\npuppetSound {}, member(\"broken\")", channel));
    EXPECT_EQ(plr_TakeLastError(player).code, PlayerError::CannotPlayLinkedSound) << channel;
  }
}

// The player's own sound commands go to the sound object that plays on the channel.
TEST_F(SoundObjects, HaltingTheMovieSuspendsAndResumesTheSoundObject) {
  MovieContext& movie = *session_.engine().player().context;
  run("sound(1).play(member(\"long\"))");
  play(300);
  ASSERT_TRUE(plr_SetHalted(movie, true));
  EXPECT_EQ(run("put [sound(1).status, sound(1).isPaused()]"), "[5, 1]");
  ASSERT_TRUE(plr_SetHalted(movie, false));
  EXPECT_EQ(run("put [sound(1).status, sound(1).isPaused()]"), "[3, 0]");
}

// A file on a server that a movie has preloaded plays by playFile, as a file on the disk does: the tone is heard whole
// on channel 1, asked by the sound command, by the sound object and from JavaScript. Before, playFile opened files on
// the disk only, and a file from a server, preloaded or not, was not heard, without a word.
TEST(PlayedFiles, APreloadedFileOnAServerPlays) {
  const ScriptedServer server(ScriptedServer::Reply{
      ScriptedServer::ok(waveFile(kRate / 2, 1, kRate / 4, [](int64_t, int) { return int16_t{8000}; }))});
  for (const char* play : {"sound playFile 1, u", "sound(1).playFile(u)", "playFromScript(u)"}) {
    SCOPED_TRACE(play);
    TestBundle bundle;
    authorFrameMovie(
        bundle,
        "m = new(#script)\nm.scriptType = #movie\nm.scriptSyntax = #javascript\n"
        "m.scriptText = \"function playFromScript(u) { sound(1).playFile(u); }\"",
        "",
        {{"kMovie", fmt::format("global u, id\non startMovie\n  u = \"{}\"\n  id = preloadNetThing(u)\nend",
                                server.url("/tone.wav"))},
         {"kFrame", fmt::format("global u, id, played\non exitFrame\n  if netDone(id) and not played then\n"
                                "    played = 1\n    {}\n    put soundBusy(1)\n  end if\n  go the frame\nend",
                                play)}});
    audio_CaptureSink(true);
    HeadlessPlayer player(bundle);
    std::string output;
    playUntilItSays(player, output);
    player.tick(60);
    const std::vector<float> heard = audio_TakeCapture();
    audio_CaptureSink(false);
    EXPECT_EQ(output, "1");
    // The tone's frames at its level: all but the last, which leads into the silence after it.
    int64_t toneFrames = 0;
    for (size_t at = 0; at < heard.size(); at += 2) toneFrames += std::lround(heard[at] * 32768) == 8000;
    EXPECT_EQ(toneFrames, kRate / 2 - 1);
  }
}

// A file that is still coming from its server plays by playFile as it comes: every frame that has come is heard, in
// order, then the rest once the server sends it. Before, the frames that had come by the time the sound was first
// read, read with the answer that more was still to come, were dropped.
TEST(PlayedFiles, AFileStillComingPlaysEveryFrameInOrder) {
  const int64_t frames = kRate / 2;
  const std::string wave = waveFile(kRate, 1, frames, [](int64_t frame, int) { return leftAt(frame); });
  // The header and 2,478 frames come first: the sound is played once they have all come; what has come plays out, and
  // the channel waits for the rest; then the rest comes, and plays.
  ScriptedServer server(replyInPieces(wave, {5000}));
  TestBundle bundle;
  authorPlayingWhenCome(bundle, server.url("/ramp.wav"), 5000);
  std::string output;
  std::vector<float> heard = hearArrivingFile(bundle, server, 1, output);
  EXPECT_EQ(output, "1#come");
  std::vector<int> sounded;
  for (size_t at = 0; at < heard.size(); at += 2) {
    if (const auto value = static_cast<int>(std::lround(heard[at] * 32768)); value != 0) sounded.push_back(value);
  }
  std::vector<int> expected;
  for (int64_t frame = 0; frame < frames; ++frame) expected.push_back(leftAt(frame));
  EXPECT_EQ(sounded.size(), expected.size());
  EXPECT_TRUE(sounded == expected);
}

// A file of `bits`-bit samples of `channels` channels at kRate, as WAVE or as AIFF, each sample given by `sample`.
std::string pcmFile(bool aiff, int bits, int channels, int64_t frames,
                    const std::function<int32_t(int64_t, int)>& sample, int64_t soundOffset = 0) {
  const int width = bits / 8;
  const int64_t dataBytes = frames * channels * width;
  std::string bytes;
  auto put = [&](uint64_t value, int size, bool big) {
    for (int at = 0; at < size; ++at) bytes.push_back(static_cast<char>(value >> (big ? size - 1 - at : at) * 8));
  };
  if (aiff) {
    bytes = "FORM";
    put(4 + 26 + 16 + soundOffset + dataBytes, 4, true);
    bytes += "AIFFCOMM";
    put(18, 4, true), put(channels, 2, true), put(frames, 4, true), put(bits, 2, true);
    put(0x400E, 2, true), put(0xAC44000000000000, 8, true);  // 44100 as an 80-bit extended number
    // The samples begin `soundOffset` bytes into the sound chunk's data, after bytes of no sound.
    bytes += "SSND";
    put(8 + soundOffset + dataBytes, 4, true), put(soundOffset, 4, true), put(0, 4, true);
    bytes.append(static_cast<size_t>(soundOffset), '\x55');
  } else {
    bytes = "RIFF";
    put(36 + dataBytes, 4, false);
    bytes += "WAVEfmt ";
    put(16, 4, false), put(1, 2, false), put(channels, 2, false), put(kRate, 4, false);
    put(int64_t{kRate} * channels * width, 4, false), put(channels * width, 2, false), put(bits, 2, false);
    bytes += "data";
    put(dataBytes, 4, false);
  }
  for (int64_t frame = 0; frame < frames; ++frame) {
    for (int channel = 0; channel < channels; ++channel) {
      const int32_t value = sample(frame, channel);
      // A WAVE file's 8-bit samples are unsigned.
      put(static_cast<uint32_t>(width == 1 && !aiff ? value + 128 : value), width, aiff);
    }
  }
  return bytes;
}

// A file that comes from its server in pieces, each cut inside a frame and, where a sample has more than one byte,
// inside a sample, plays by playFile with every frame heard as the file holds it, whatever its depth and channels, as
// WAVE and as AIFF, from a server that gives its length and from one that does not. Before, the first bytes of a frame
// cut where a piece ended were lost, and every frame after was heard a byte or two out of step, as noise, or with its
// sides crossed; and a file whose length the server did not give could not be played until it had all come.
TEST(PlayedFiles, AFileComingInPiecesCutInsideSamplesPlaysEveryFrame) {
  struct Case {
    bool aiff;
    int bits;
    int channels;
    bool rewind = false;  // the sound is rewound while it waits inside a frame for the second piece
    bool length = true;   // the server gives the file's length
  };
  const int64_t frames = kRate / 4;
  for (const Case& row : {Case{false, 8, 1},
                          Case{false, 8, 2},
                          Case{false, 16, 1},
                          Case{false, 16, 2},
                          Case{false, 24, 1},
                          Case{false, 24, 2},
                          Case{true, 8, 2},
                          Case{true, 16, 1},
                          Case{true, 16, 2},
                          Case{true, 24, 1},
                          Case{true, 24, 2},
                          Case{false, 32, 1},
                          Case{false, 32, 2},
                          Case{true, 32, 2},
                          Case{false, 8, 3},
                          Case{false, 16, 6},
                          Case{false, 24, 6},
                          Case{true, 16, 6},
                          Case{false, 16, 1, true},
                          Case{true, 24, 2, true},
                          Case{false, 16, 2, false, false},
                          Case{true, 24, 1, false, false}}) {
    SCOPED_TRACE(fmt::format("{} {} bits {} channels{}{}", row.aiff ? "AIFF" : "WAVE", row.bits, row.channels,
                             row.rewind ? ", rewound" : "", row.length ? "" : ", no length"));
    const int width = row.bits / 8;
    const int frameBytes = width * row.channels;
    // Values that use every byte of a sample, never 0, and the right side the left's negative.
    const int64_t scale = int64_t{1} << (row.bits - 1);
    const auto left = [&](int64_t frame) {
      // What is heard keeps 24 bits of a 32-bit sample.
      const int64_t low = row.bits == 32 ? 256 : 1;
      return static_cast<int32_t>(row.bits == 8 ? frame % 100 + 1
                                                : (frame % 30000 + 1) * (scale / 32768) + frame % 7 * low);
    };
    // The channels after the front pair, which are not heard, hold values of their own.
    const std::string file = pcmFile(row.aiff, row.bits, row.channels, frames, [&](int64_t frame, int channel) {
      return channel == 0 ? left(frame) : channel == 1 ? -left(frame) : left(frame) / 2 + channel;
    });
    const size_t header = row.aiff ? 54 : 44;
    // Each cut falls that many bytes into a frame: one, the last, and one further on.
    std::vector<size_t> cuts;
    for (const auto& [frame, into] : {std::pair{2000, 1}, std::pair{5000, frameBytes - 1}, std::pair{8000, 2}})
      cuts.push_back(header + static_cast<size_t>(frame * frameBytes + into % frameBytes));
    ScriptedServer server(replyInPieces(file, cuts, row.length));
    TestBundle bundle;
    authorPlayingWhenCome(bundle, server.url(row.aiff ? "/ramp.aif" : "/ramp.wav"), cuts[0],
                          "on mouseDown\n  sound(1).rewind()\nend");
    std::string output;
    // Each piece plays out, and the channel waits inside a frame for the next.
    const std::vector<float> heard =
        hearArrivingFile(bundle, server, cuts.size(), output, [&](auto& player, size_t piece) {
          if (row.rewind && piece == 0) {
            player.click({20, 20});
            player.tick();
          }
        });
    EXPECT_EQ(output, "1#come");
    std::vector<std::pair<int64_t, int64_t>> sounded;
    for (size_t at = 0; at + 1 < heard.size(); at += 2) {
      const auto side = [&](float value) {
        return std::llround(static_cast<double>(value) * static_cast<double>(scale));
      };
      if (side(heard[at]) != 0 || side(heard[at + 1]) != 0) sounded.emplace_back(side(heard[at]), side(heard[at + 1]));
    }
    std::vector<std::pair<int64_t, int64_t>> expected;
    // A sound rewound plays the frames of the first piece, then all of them from the start.
    for (int64_t frame = 0; row.rewind && frame < 2000; ++frame)
      expected.emplace_back(left(frame), row.channels == 1 ? left(frame) : -left(frame));
    for (int64_t frame = 0; frame < frames; ++frame)
      expected.emplace_back(left(frame), row.channels == 1 ? left(frame) : -left(frame));
    EXPECT_EQ(sounded.size(), expected.size());
    const auto differs = std::ranges::mismatch(sounded, expected);
    EXPECT_TRUE(differs.in1 == sounded.end()) << "frame " << differs.in1 - sounded.begin() << " heard as "
                                              << differs.in1->first << ", " << differs.in1->second;
  }
}

// An AIFF file whose samples begin past an offset in their chunk, as writers that align their samples to blocks lay
// them out, plays by playFile from where they begin, every frame heard as the file holds it. Before, the bytes before
// the samples were played as their first frames, and where the offset was no whole number of frames every sample
// after was heard out of step, as noise.
TEST(PlayedFiles, AnAiffFilesSamplesBeginAtTheirOffset) {
  struct Case {
    int bits;
    int channels;
    int64_t offset;
  };
  const int64_t frames = kRate / 4;
  for (const Case& row : {Case{16, 1, 1}, Case{24, 2, 5}, Case{8, 2, 4}, Case{16, 2, 0}}) {
    SCOPED_TRACE(fmt::format("{} bits {} channels, offset {}", row.bits, row.channels, row.offset));
    const int64_t scale = int64_t{1} << (row.bits - 1);
    const auto left = [&](int64_t frame) {
      return static_cast<int32_t>(row.bits == 8 ? frame % 100 + 1 : (frame % 30000 + 1) * (scale / 32768) + frame % 7);
    };
    TestBundle bundle;
    bundle.write("a.aif",
                 pcmFile(
                     true, row.bits, row.channels, frames,
                     [&](int64_t frame, int channel) { return channel ? -left(frame) : left(frame); }, row.offset));
    authorSpriteMovie(bundle, "a.vmov",
                      {{"kMovie", fmt::format("on startMovie\n  sound playFile 1, \"{}\"\nend", bundle / "a.aif")},
                       {"kFrame", "on exitFrame\n  go the frame\nend"}});
    audio_CaptureSink(true);
    HeadlessPlayer player(bundle);
    player.tick(60);
    const std::vector<float> heard = audio_TakeCapture();
    audio_CaptureSink(false);
    std::vector<std::pair<int64_t, int64_t>> sounded, expected;
    for (size_t at = 0; at + 1 < heard.size(); at += 2) {
      const auto side = [&](float value) {
        return std::llround(static_cast<double>(value) * static_cast<double>(scale));
      };
      if (side(heard[at]) != 0 || side(heard[at + 1]) != 0) sounded.emplace_back(side(heard[at]), side(heard[at + 1]));
    }
    for (int64_t frame = 0; frame < frames; ++frame)
      expected.emplace_back(left(frame), row.channels == 1 ? left(frame) : -left(frame));
    EXPECT_EQ(sounded.size(), expected.size());
    EXPECT_TRUE(sounded == expected);
  }
}

// Two movies' sound objects on one channel, a window's and the stage's: the sound that one plays there cuts off the
// other's, and the object whose sound was cut off reads as stopped, its status 0 and its member VOID, while the one
// that took the channel plays on; each takes the channel back the same way, from a sound paused too. Before, the object
// cut off went on reading status 3 and its member, as if its sound were still heard, until the movie closed.
TEST(TwoMoviesSounds, TheSoundCutOffByAnotherMoviesReadsAsStopped) {
  TestBundle bundle;
  const auto tone = [&](const char* name) {
    return bundle.write(name, waveFile(kRate, 1, kRate * 4, [](int64_t, int) { return int16_t{4000}; }));
  };
  const std::string report =
      "on report who\n  m = sound(3).member\n  if not voidP(m) then m = m.name\n"
      "  put who, sound(3).status, m\nend\n";
  bundle.author("a.vmov",
                fmt::format("m = new(#sound)\nm.importFileInto(\"{}\")\nm.name = \"stage tone\"\n"
                            "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovie",
                            tone("stage.wav")),
                {{"kMovie", "global n\non startMovie\n  n = 0\n  window().new(\"w.vmov\").open()\nend\n" + report +
                                "on exitFrame\n  n = n + 1\n"
                                "  if n = 10 then sound(3).play(member(\"stage tone\"))\n"
                                "  if n = 15 then sound(3).pause()\n"
                                "  if n = 20 then tell window(\"w.vmov\") to sound(3).play(member(\"window tone\"))\n"
                                "  if n mod 5 = 4 and n < 25 then\n    report(\"stage\")\n"
                                "    tell window(\"w.vmov\") to report(\"window\")\n  end if\n  go the frame\nend\n"}});
  bundle.author("w.vmov",
                fmt::format("m = new(#sound)\nm.importFileInto(\"{}\")\nm.name = \"window tone\"\n"
                            "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovie",
                            tone("window.wav")),
                {{"kMovie", "on startMovie\n  sound(3).play(member(\"window tone\"))\nend\n" + report +
                                "on exitFrame\n  go the frame\nend\n"}});
  HeadlessPlayer player(bundle);
  player.tick(80);
  EXPECT_EQ(player.output(),
            "\"stage\" 0 VOID\n\"window\" 3 \"window tone\"\n\"stage\" 0 VOID\n\"window\" 3 \"window tone\"\n"
            "\"stage\" 3 \"stage tone\"\n\"window\" 0 VOID\n\"stage\" 4 \"stage tone\"\n\"window\" 0 VOID\n"
            "\"stage\" 0 VOID\n\"window\" 3 \"window tone\"");
}

// A channel's sampleCount is the frames of the sound it plays, also where their length in milliseconds does not come
// out whole (661 frames at 22,050 Hz last 29.977... ms, 7 at 48,000 Hz 0.1458... ms), in a file that sox writes.
TEST_F(SoundObjects, TheSampleCountIsTheFramesOfTheSound) {
  const std::pair<int, int> sounds[] = {{661, 22050}, {661, 11025}, {7, 48000}, {1000, 22050}, {44101, 44100}};
  for (const auto& [count, rate] : sounds) {
    const std::string name = fmt::format("t{}_{}.wav", count, rate);
    ASSERT_TRUE(folder_.run(fmt::format("sox -r {} -n -c 1 -b 16 {} synth {}s sine 2000", rate, name, count)));
    EXPECT_EQ(run(fmt::format("m = new(#sound)\nm.importFileInto(\"{}\")\nsound(1).play(m)\n"
                              "put [sound(1).sampleCount, sound(1).sampleRate]\nsound(1).stop()",
                              folder_ / name)),
              fmt::format("[{}, {}]", count, rate))
        << name;
  }
}

}  // namespace
}  // namespace ruvi
