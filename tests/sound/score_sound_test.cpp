// A looping sound in the score's sound channel, whose cue points reach the movie's scripts as it plays.
#include <gtest/gtest.h>

#include <fmt/core.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/audio/audio_output.h"
#include "platform/base/byte_writer.h"
#include "platform/base/clock.h"
#include "support/headless_player.h"
#include "support/served_sounds.h"
#include "support/wave_file.h"

namespace ruvi {
namespace {

constexpr int kRate = 22050;

// A mono WAVE file of a tone, with cue points at the given milliseconds and their labels.
std::string waveWithCues(int milliseconds, const WaveCues& cues) {
  return waveFile(
      kRate, 1, int64_t{kRate} * milliseconds / 1000,
      [](int64_t frame, int) { return static_cast<int16_t>(frame % 2 ? 8000 : -8000); }, cues);
}

// The levels heard on the left side in turn, each with the output frames that it lasts, without the silence before
// the first and after the last. Where the rate changes, the resampler smooths a sample or two of the seam, which is
// left out.
std::vector<std::pair<int, int>> heardLevels(const std::vector<float>& heard) {
  constexpr size_t kSeam = 32;
  std::vector<std::pair<int, size_t>> runs;
  for (size_t at = 0; at < heard.size(); at += 2) {
    const auto level = static_cast<int>(std::lround(heard[at] * 32768));
    if (runs.empty() || runs.back().first != level) runs.emplace_back(level, 0);
    ++runs.back().second;
  }
  std::vector<std::pair<int, int>> levels;
  for (const auto& [level, frames] : runs) {
    if (frames < kSeam) continue;
    if (levels.empty() || levels.back().first != level) levels.emplace_back(level, 0);
    levels.back().second += static_cast<int>(frames);
  }
  if (!levels.empty() && levels.back().first == 0) levels.pop_back();
  if (!levels.empty() && levels.front().first == 0) levels.erase(levels.begin());
  return levels;
}

TEST(ScoreSound, ALoopingScoreSoundReportsItsCuesOncePerPass) {
  TestBundle bundle;
  const std::string file = bundle.write("cues.wav", waveWithCues(1000, {{200, "first"}, {600, "second"}}));
  ASSERT_EQ(authorFrameMovie(bundle, fmt::format("m = new(#sound)\nm.importFileInto(\"{}\")\nm.loop = 1", file),
                             "the frameSound1 = m",
                             {{"kMovie", "on cuePassed channel, number, name\nput [channel, number, name]\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(60 * 3);
  const std::string heard = player.output();
  const std::string pass = "[#sound1, 1, \"first\"]\n[#sound1, 2, \"second\"]\n";
  // Nearly three passes: the output starts a quarter of a second late.
  EXPECT_TRUE(heard.starts_with(pass + pass)) << heard;
  EXPECT_EQ(player.output(), "");
}

// However a sound is started, it is first heard a quarter of a second later, when the two buffers of silence that the
// output starts with have played: on the score's channel or by a script, looping or not, and also when its loop is
// broken, its place set or it is rewound before any of it is heard, as a wait in the tempo channel for the sound's end
// breaks the loop of the frame's sound at once. What is heard after that is all of the sound that is to play.
TEST(ScoreSound, ASoundIsFirstHeardAQuarterOfASecondAfterItStarts) {
  constexpr int kOutputRate = 44100;
  struct Case {
    const char* name;
    int loop;             // the member's
    const char* score;    // the frame's sound channel, as recorded
    const char* started;  // by the frame script at the first exitFrame
    int heardMs;          // how much of the sound is heard; 0 for a loop that does not end
  };
  const Case kCases[] = {
      {"frame sound", 0, "the frameSound1 = m", "", 1000},
      {"looping frame sound", 1, "the frameSound1 = m", "", 0},
      {"looping frame sound broken", 1, "the frameSound1 = m", "sound(1).breakLoop()", 1000},
      {"puppet sound", 0, "", "puppetSound 1, member(1)", 1000},
      {"looping puppet sound broken", 1, "", "puppetSound 1, member(1)\nsound(1).breakLoop()", 1000},
      {"played, its place set", 0, "", "sound(1).play(member(1))\nsound(1).currentTime = 500", 500},
      {"played with a loop count, rewound", 0, "",
       "sound(1).play([#member: member(1), #loopCount: 2])\nsound(1).rewind()", 2000},
      {"queued with a loop count, broken", 0, "",
       "sound(1).queue([#member: member(1), #loopCount: 3])\nsound(1).play()\nsound(1).breakLoop()", 1000},
  };
  for (const Case& test : kCases) {
    TestBundle bundle;
    const std::string file =
        bundle.write("tone.wav", waveFile(kOutputRate, 1, kOutputRate, [](int64_t, int) { return int16_t{8000}; }));
    ASSERT_EQ(
        authorFrameMovie(bundle, fmt::format("m = new(#sound)\nm.importFileInto(\"{}\")\nm.loop = {}", file, test.loop),
                         test.score,
                         {{"kFrame", fmt::format("global gStarted\non exitFrame\nif voidP(gStarted) then\n{}\n"
                                                 "gStarted = 1\nend if\ngo the frame\nend",
                                                 test.started)}}),
        "");
    // The sink opens as the first sound starts: the frames before the first that is not silent are the wait.
    const auto [output, frames] = playHearing(bundle, 60 * 3);
    EXPECT_EQ(output, "") << test.name;
    int silent = 0, heard = 0;
    for (size_t at = 0; at < frames.size(); at += 2) {
      if (frames[at] == 0 && heard == 0) ++silent;
      heard += frames[at] != 0;
    }
    EXPECT_NEAR(silent, kOutputRate / 4, 2) << test.name;
    if (test.heardMs) {
      EXPECT_EQ(heard, kOutputRate * test.heardMs / 1000) << test.name;
    }
  }
}

// A sound channel that a script takes with puppetSound and gives back with puppetSound 0 plays the score's sound again
// from the next frame, also when that frame names the same sound as the frames before it.
TEST(ScoreSound, TheScoresSoundComesBackAfterPuppetSoundZero) {
  TestBundle bundle;
  const std::string tone = waveWithCues(3000, {});
  const std::string one = bundle.write("one.wav", tone), two = bundle.write("two.wav", tone);
  ASSERT_EQ(bundle.author("a.vmov",
                          fmt::format(R"(
    a = new(#sound)
    a.importFileInto("{}")
    b = new(#sound)
    b.importFileInto("{}")
    b.name = "two"
    m = new(#script)
    m.scriptType = #movie
    m.scriptText = kScript
    beginRecording
    repeat with i = 1 to 6
      the frameTempo = 10
      the frameSound1 = a.number
      updateFrame
    end repeat
    endRecording)",
                                      one, two),
                          {{"kScript", R"(on enterFrame
  put the frame, the frameSound1, sound(1).member, soundBusy(1)
  if the frame = 2 then puppetSound "two"
  if the frame = 3 then puppetSound 0
  if the frame = 5 then halt
end)"}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(120);
  EXPECT_EQ(player.output(),
            "1 1 member(1, 1) 1\n2 1 member(1, 1) 1\n3 2 member(2, 1) 1\n4 1 member(1, 1) 1\n5 1 member(1, 1) 1");
}

TEST(ScoreSound, ASoundObjectsCuesReachTheMovie) {
  TestBundle bundle;
  const std::string file = bundle.write("cues.wav", waveWithCues(1000, {{200, "first"}, {600, "second"}}));
  bundle.author("a.vmov",
                fmt::format(R"(m = new(#sound)
m.importFileInto("{}")
m.name = "cues"
s = new(#script)
s.scriptType = #movie
s.scriptText = movieScript)",
                            file),
                {{"movieScript",
                  "on startMovie\nsound(3).play(member(\"cues\"))\nend\n"
                  "on exitFrame\ngo the frame\nend\n"
                  "on cuePassed channel, number, name\nput [channel, number, name]\nend"}});
  HeadlessPlayer player(bundle);
  player.tick(60 * 2);
  EXPECT_EQ(player.output(), "[#sound3, 1, \"first\"]\n[#sound3, 2, \"second\"]");
}

// A movie script that compares the cue point names of member 1, and the name of each cue as it passes, with the
// texts "café", "naïve" and "a b".
constexpr const char* kComparesEachLabel =
    "global gNames\non startMovie\ngNames = [\"caf\xC3\xA9\", \"na\xC3\xAFve\", \"a b\"]\n"
    "put member(1).cuePointNames = gNames\nsound(1).play(member(1))\nend\n"
    "on cuePassed channel, number, name\nglobal gNames\nput number, name = gNames[number]\nend";

// Labels in the file's own encoding read as text, in the member and as they pass: UTF-8 as it stands, any other bytes
// in the system's Windows Latin, a non-breaking space as a space.
TEST(ScoreSound, ACuesLabelIsReadAsText) {
  TestBundle bundle;
  const WaveCues labels = {{100, "caf\xE9"},
                           {200, "na\xC3\xAFve"},
                           {300,
                            "a\xA0"
                            "b"}};
  const std::string file = bundle.write("cues.wav", waveWithCues(500, labels));
  authorFrameMovie(bundle, fmt::format("m = new(#sound)\nm.importFileInto(\"{}\")", file), "",
                   {{"kMovie", kComparesEachLabel}});
  HeadlessPlayer player(bundle);
  player.tick(60);
  EXPECT_EQ(player.output(), "1\n1 1\n2 1\n3 1");
}

// An AIFF file is a Mac file: its marker names are pascal strings in Mac Roman, where 0x8E is é and 0xCA the
// non-breaking space, unless they are UTF-8. The file is laid out here field by field: 500 ms of 8-bit mono at
// 8000 Hz, with a marker at 100, 200 and 300 ms. The second counts the NUL that ends its name in its length, as some
// writers do; the name is what comes before it, in the member that the import makes and in the movie saved with it.
TEST(ScoreSound, AnAiffMarkersNameIsReadAsMacText) {
  const std::vector<std::pair<uint32_t, std::string>> markers = {{800, "caf\x8E"},
                                                                 {1600, std::string("na\xC3\xAFve\0", 7)},
                                                                 {2400,
                                                                  "a\xCA"
                                                                  "b"}};
  ByteWriter body;
  auto chunk = [&](std::string_view id, const Bytes& data) {
    body.text(id);
    body.u32(static_cast<uint32_t>(data.size()));
    body.bytes(data);
    if (data.size() % 2) body.u8(0);
  };
  constexpr uint32_t kFrames = 4000;
  ByteWriter comm;
  comm.u16(1);
  comm.u32(kFrames);
  comm.u16(8);
  comm.bytes(Bytes{0x40, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0});  // 8000 as an 80-bit extended number
  chunk("COMM", comm.take());
  ByteWriter mark;
  mark.u16(static_cast<uint16_t>(markers.size()));
  for (uint16_t id = 1; const auto& [frame, name] : markers) {
    mark.u16(id++);
    mark.u32(frame);
    mark.u8(static_cast<uint8_t>(name.size()));
    mark.text(name);
    if (name.size() % 2 == 0) mark.u8(0);
  }
  chunk("MARK", mark.take());
  ByteWriter ssnd;
  ssnd.zeros(8);
  for (uint32_t i = 0; i < kFrames; ++i) ssnd.u8(i % 2 ? 0x40 : 0xC0);
  chunk("SSND", ssnd.take());
  ByteWriter aiff;
  aiff.text("FORM");
  aiff.u32(static_cast<uint32_t>(body.size() + 4));
  aiff.text("AIFF");
  aiff.bytes(body.take());
  const Bytes bytes = aiff.take();

  TestBundle bundle;
  const std::string file = bundle.write("cues.aif", {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  EXPECT_EQ(authorFrameMovie(bundle,
                             fmt::format("m = new(#sound)\nm.importFileInto(\"{}\")\nput m.cuePointNames[2] = "
                                         "\"na\xC3\xAFve\"",
                                         file),
                             "", {{"kMovie", kComparesEachLabel}}),
            "1");
  HeadlessPlayer player(bundle);
  player.tick(60);
  EXPECT_EQ(player.output(), "1\n1 1\n2 1\n3 1");
}

// A cue that falls due while the channel reads the last of a sound is reported when it is heard, not at the sound's
// end, whenever in the frame the reading ends.
TEST(ScoreSound, ACueDueAsTheLastDataIsReadIsReportedOnTime) {
  TestBundle bundle;
  WaveCues cues;
  for (int at = 100; at <= 400; at += 10) cues.emplace_back(at, fmt::format("c{}", at));
  const std::string file = bundle.write("cues.wav", waveWithCues(500, cues));
  authorFrameMovie(bundle, fmt::format("m = new(#sound)\nm.importFileInto(\"{}\")", file), "",
                   {{"kMovie",
                     "on startMovie\npuppetSound 1, member(1)\nend\n"
                     "on cuePassed channel, number, name\nput number, the ticks\nend"}});
  // The second player finds the output open, so its sound starts at another moment of the frame.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    HeadlessPlayer player(bundle);
    player.tick(60);
    std::istringstream heard(player.output());
    std::vector<std::pair<int, int>> reported;  // number, tick
    for (int number, tick; heard >> number >> tick;) reported.emplace_back(number, tick);
    ASSERT_EQ(reported.size(), cues.size());
    // Each cue comes in its turn, within a frame or two of the first, ten milliseconds a cue on from it.
    for (size_t i = 0; i < reported.size(); ++i) {
      EXPECT_EQ(reported[i].first, static_cast<int>(i + 1));
      const double expected = reported[0].second + static_cast<double>(i) * 10 * kTicksPerSecond / 1000;
      EXPECT_NEAR(reported[i].second, expected, 2) << "cue " << i + 1;
    }
  }
}

// A queue whose first sound is shorter than what the channel reads ahead still plays the sounds after it, each
// heard whole and in turn, and the channel is idle after the last.
TEST(ScoreSound, SoundsQueuedAfterAShortOneFollowIt) {
  constexpr int kOutputRate = 44100;
  TestBundle bundle;
  std::string made;
  for (const auto& [name, milliseconds] : {std::pair("short", 150), std::pair("long", 400)}) {
    const std::string file = bundle.write(
        name + std::string(".wav"),
        waveFile(kOutputRate, 1, kOutputRate * milliseconds / 1000, [](int64_t, int) { return int16_t{8000}; }));
    made += fmt::format("m = new(#sound)\nm.importFileInto(\"{}\")\nm.name = \"{}\"\n", file, name);
  }
  bundle.author("a.vmov", made + "s = new(#script)\ns.scriptType = #movie\ns.scriptText = movieScript",
                {{"movieScript",
                  "global gLast\non startMovie\nsound(1).queue(member(\"short\"))\nsound(1).queue(member(\"long\"))\n"
                  "sound(1).queue(member(\"short\"))\nsound(1).play()\nend\n"
                  "on exitFrame\nif sound(1).member <> gLast then put sound(1).status, sound(1).member\n"
                  "gLast = sound(1).member\ngo the frame\nend"}});
  const auto [output, heard] = playHearing(bundle, 60 * 3);
  EXPECT_EQ(output, "3 member(1, 1)\n3 member(2, 1)\n3 member(1, 1)\n0 VOID");
  size_t sounding = 0;
  for (size_t at = 0; at < heard.size(); at += 2) sounding += heard[at] != 0;
  EXPECT_EQ(sounding, size_t{kOutputRate} * (150 + 400 + 150) / 1000);
}

// Sounds that are each shorter than what the channel reads ahead, of several rates and channel counts, follow each
// other in the queue with no silence between them, each heard whole and in turn.
TEST(ScoreSound, ShortQueuedSoundsFollowEachOtherWithoutAGap) {
  constexpr int kOutputRate = 44100;
  struct Sound {
    int milliseconds, rate, channels;
  };
  constexpr Sound kSounds[] = {{100, 44100, 1}, {200, 22050, 1}, {100, 44100, 2}, {600, 11025, 2}, {200, 44100, 1}};
  TestBundle bundle;
  std::string made = "s = new(#script)\ns.scriptType = #movie\ns.scriptText = movieScript\n", queued;
  std::vector<std::pair<int, int>> expected;  // each sound's level, and how many milliseconds it lasts
  for (const auto& [milliseconds, rate, channels] : kSounds) {
    const auto level = static_cast<int16_t>(1000 * (expected.size() + 1));
    const std::string file = bundle.write(
        fmt::format("{}.wav", level),
        waveFile(rate, channels, int64_t{rate} * milliseconds / 1000, [level](int64_t, int) { return level; }));
    made += fmt::format("m = new(#sound)\nm.importFileInto(\"{}\")\n", file);
    queued += fmt::format("sound(1).queue(member({}))\n", expected.size() + 2);
    expected.emplace_back(level, milliseconds);
  }
  bundle.author(
      "a.vmov", made,
      {{"movieScript", "on startMovie\n" + queued + "sound(1).play()\nend\non exitFrame\ngo the frame\nend"}});
  const std::vector<float> heard = playHearing(bundle, 60 * 3).heard;
  // The levels of the left side in turn, with their lengths.
  std::vector<std::pair<int, int>> levels = heardLevels(heard);
  for (auto& [level, length] : levels) length = static_cast<int>(std::lround(length * 1000.0 / kOutputRate));
  EXPECT_EQ(levels, expected);
}

// A sound with a head, a loop that repeats for ever and a tail, followed in the queue by another. Broken early, in the
// middle or near the end of a pass, the pass being heard plays to the loop's end, then the tail and the next sound
// follow without a gap; the channel's clock counts the passes heard, and the next sound becomes the channel's when it
// is heard. Loops shorter and longer than what the channel reads ahead, at two rates.
TEST(ScoreSound, ABrokenLoopEndsWithThePassBeingHeard) {
  constexpr int kOutputRate = 44100, kFramesPerTick = kOutputRate / 60;
  constexpr int kHead = 100, kTail = 100, kNext = 150;
  struct Case {
    int rate, loop;
    double breakIn;  // the pass and the part of it after which the movie breaks the loop
  };
  // The second rate gives every length a whole number of frames, as the loop points, rounded to frames, then fall on
  // the seams between the levels.
  constexpr Case kCases[] = {{44100, 60, 1.1},  {44100, 60, 4.5},  {32000, 60, 2.85}, {32000, 250, 1.1},
                             {44100, 250, 1.5}, {44100, 250, 0.9}, {44100, 500, 1.1}, {32000, 500, 1.5},
                             {32000, 500, 1.9}, {44100, 500, 0.87}};
  for (const auto& [rate, loop, breakIn] : kCases) {
    const std::string name = fmt::format("{} Hz, loop {} ms, broken at pass {}", rate, loop, breakIn);
    TestBundle bundle;
    const int64_t head = int64_t{rate} * kHead / 1000, loopEnd = head + int64_t{rate} * loop / 1000;
    const std::string looped = bundle.write(
        "looped.wav", waveFile(rate, 1, loopEnd + int64_t{rate} * kTail / 1000, [head, loopEnd](int64_t frame, int) {
          return static_cast<int16_t>(frame < head ? 1000 : frame < loopEnd ? 2000 : 3000);
        }));
    const std::string next = bundle.write(
        "next.wav", waveFile(rate, 1, int64_t{rate} * kNext / 1000, [](int64_t, int) { return int16_t{4000}; }));
    bundle.author(
        "a.vmov",
        fmt::format("s = new(#script)\ns.scriptType = #movie\ns.scriptText = movieScript\n"
                    "m = new(#sound)\nm.importFileInto(\"{}\")\nm = new(#sound)\nm.importFileInto(\"{}\")\n",
                    looped, next),
        {{"movieScript",
          fmt::format("global gBroken\non startMovie\n"
                      "sound(1).setPlayList([[#member: member(2), #loopCount: 0, #loopStartTime: {}, "
                      "#loopEndTime: {}], member(3)])\n"
                      "sound(1).play()\nend\n"
                      "on exitFrame\ns = sound(1)\n"
                      "if s.member = member(2) and s.elapsedTime > {} and voidP(gBroken) then\n"
                      "s.breakLoop()\ngBroken = 1\nput -1, s.elapsedTime, 0\nend if\n"
                      "if s.status <> 0 then put the ticks, s.member.number, s.currentTime\ngo the frame\nend",
                      kHead, kHead + loop, kHead + breakIn * loop)}});
    const auto [output, heard] = playHearing(bundle, 60 * 3);
    const std::vector<std::pair<int, int>> levels = heardLevels(heard);
    ASSERT_EQ(levels.size(), 4u) << name << "\n" << ::testing::PrintToString(levels);
    double brokenAt = -1;
    int firstNextTick = 0;
    std::istringstream lines(output);
    double tick = 0, member = 0, time = 0;
    while (lines >> tick >> member >> time) {
      if (tick < 0) {
        brokenAt = member;
        continue;
      }
      if (member == 3 && firstNextTick == 0) firstNextTick = static_cast<int>(tick);
      if (member == 2) {
        EXPECT_LE(time, kHead + loop + kTail) << name << "\n" << output;
      }
    }
    ASSERT_GT(brokenAt, 0) << name << "\n" << output;
    // Each level whole, the loop a whole number of passes, the last the one heard when the loop was broken. The
    // channel's clock follows what it plays by a tick or two.
    auto frames = [](int milliseconds) { return milliseconds * kOutputRate / 1000; };
    const double slack = 2 * 1000.0 / 60;
    const int loopFrames = frames(loop);
    const int passes = static_cast<int>(std::lround(static_cast<double>(levels[1].second) / loopFrames));
    // Where the rate differs from the output's, the resampler smooths a frame or two at each seam.
    const int seam = rate == kOutputRate ? 0 : 3;
    EXPECT_EQ(levels[0].first, 1000) << name;
    EXPECT_NEAR(levels[0].second, frames(kHead), seam) << name;
    EXPECT_EQ(levels[1].first, 2000) << name;
    EXPECT_NEAR(levels[1].second, passes * loopFrames, seam) << name;
    EXPECT_GE(kHead + passes * loop, brokenAt - slack) << name << "\n" << ::testing::PrintToString(levels);
    EXPECT_LE(kHead + (passes - 1) * loop, brokenAt + slack) << name;
    EXPECT_EQ(levels[2].first, 3000) << name;
    EXPECT_NEAR(levels[2].second, frames(kTail), seam) << name;
    EXPECT_EQ(levels[3].first, 4000) << name;
    EXPECT_NEAR(levels[3].second, frames(kNext), seam) << name;
    // Nothing silent between the first sample of the first sound and the last of the next.
    size_t first = 0, last = 0;
    for (size_t frame = 0; frame < heard.size() / 2; ++frame) {
      if (heard[frame * 2] == 0) continue;
      if (first == 0) first = frame;
      last = frame;
    }
    size_t silent = 0;
    for (size_t frame = first; frame <= last; ++frame) silent += heard[frame * 2] == 0;
    EXPECT_EQ(silent, 0u) << name;
    const int nextHeardAt = static_cast<int>(last + 1) - frames(kNext);
    EXPECT_NEAR(firstNextTick, nextHeardAt / kFramesPerTick, 4) << name;
  }
}

// A sound rewound as it is heard starts again at once and is heard whole, without a gap: a short one that the channel
// has read whole, and a long one that it has not. Its time goes back when the start is heard, and the channel is busy
// until the end has been heard.
TEST(ScoreSound, ARewoundSoundStartsAgainWithoutAGap) {
  constexpr int kOutputRate = 44100, kFramesPerTick = kOutputRate / 60;
  struct Case {
    int milliseconds, rewindAt;
  };
  for (const auto& [milliseconds, rewindAt] : {Case{150, 80}, Case{700, 300}}) {
    const std::string name = fmt::format("{} ms rewound at {} ms", milliseconds, rewindAt);
    const int length = kOutputRate * milliseconds / 1000;
    TestBundle bundle;
    // Each frame holds its own number, so that the order in which frames are heard shows.
    const std::string file = bundle.write("ramp.wav", waveFile(kOutputRate, 1, length, [](int64_t frame, int) {
                                            return static_cast<int16_t>(frame + 1);
                                          }));
    bundle.author("a.vmov",
                  fmt::format("s = new(#script)\ns.scriptType = #movie\ns.scriptText = movieScript\n"
                              "m = new(#sound)\nm.importFileInto(\"{}\")\n",
                              file),
                  {{"movieScript", fmt::format("global gRewound\non startMovie\nsound(1).play(member(2))\nend\n"
                                               "on exitFrame\ns = sound(1)\n"
                                               "if s.elapsedTime > {} and voidP(gRewound) then\n"
                                               "s.rewind()\ngRewound = 1\nput -1, s.status, s.elapsedTime\nend if\n"
                                               "put the ticks, s.status, s.currentTime\ngo the frame\nend",
                                               rewindAt)}});
    const auto [output, heard] = playHearing(bundle, 60 * 2);
    std::vector<int> left;
    for (size_t at = 0; at < heard.size(); at += 2) left.push_back(static_cast<int>(std::lround(heard[at] * 32768)));
    const auto first = std::ranges::find_if(left, [](int value) { return value != 0; });
    ASSERT_NE(first, left.end()) << name;
    const auto firstFrame = static_cast<int>(first - left.begin());
    // The first pass up to the rewind, then the whole sound.
    const auto restart = std::find(first + 1, left.end(), 1);
    ASSERT_NE(restart, left.end()) << name;
    const auto restartFrame = static_cast<int>(restart - left.begin());
    for (int frame = firstFrame; frame < restartFrame; ++frame)
      ASSERT_EQ(left[frame], frame - firstFrame + 1) << name << " at " << frame;
    ASSERT_LE(restartFrame + length, std::ssize(left)) << name;
    for (int frame = 0; frame < length; ++frame)
      ASSERT_EQ(left[restartFrame + frame], frame + 1) << name << " at " << frame;
    EXPECT_TRUE(std::all_of(left.begin() + restartFrame + length, left.end(), [](int value) { return value == 0; }))
        << name;
    double tick = 0, status = 0, time = 0, previous = -1, rewoundAt = -1;
    int jumpTick = 0, idleTick = 0;
    std::istringstream lines(output);
    const int endTick = (restartFrame + length) / kFramesPerTick;
    while (lines >> tick >> status >> time) {
      if (tick < 0) {
        EXPECT_EQ(status, 3) << name;
        rewoundAt = time;
        continue;
      }
      if (time < previous && jumpTick == 0) jumpTick = static_cast<int>(tick);
      if (status == 0 && idleTick == 0) idleTick = static_cast<int>(tick);
      previous = time;
    }
    // What was heard of the first pass is what the channel's clock said when the script rewound, give or take a tick
    // or two.
    ASSERT_GT(rewoundAt, 0) << name << "\n" << output;
    EXPECT_NEAR(restartFrame - firstFrame, rewoundAt * kOutputRate / 1000, 2 * kFramesPerTick) << name;
    EXPECT_NEAR(jumpTick, restartFrame / kFramesPerTick, 4) << name << "\n" << output;
    EXPECT_GE(idleTick, endTick - 1) << name << "\n" << output;
    EXPECT_LE(idleTick, endTick + 15) << name << "\n" << output;
  }
}

// A sound that loops for ever in a queue, whose loop a script breaks, plays to its end, and the sound queued after it
// becomes the channel's sound when it is heard, whether the break comes early in a pass or when the channel has read
// on into the next.
TEST(ScoreSound, TheSoundAfterABrokenLoopBeginsWhenItIsHeard) {
  constexpr int kOutputRate = 44100, kFramesPerTick = kOutputRate / 60;
  for (const int breakAt : {550, 950}) {
    TestBundle bundle;
    std::string made = "s = new(#script)\ns.scriptType = #movie\ns.scriptText = movieScript\n";
    for (const auto& [level, milliseconds] : {std::pair(1000, 200), std::pair(2000, 500), std::pair(3000, 200)}) {
      const std::string file = bundle.write(
          fmt::format("{}.wav", level),
          waveFile(kOutputRate, 1, kOutputRate * milliseconds / 1000, [level](int64_t, int) { return level; }));
      made += fmt::format("m = new(#sound)\nm.importFileInto(\"{}\")\n", file);
    }
    bundle.author(
        "a.vmov", made,
        {{"movieScript",
          fmt::format("global gBroken, gLast\non startMovie\n"
                      "sound(1).setPlayList([member(2), [#member: member(3), #loopCount: 0], member(4)])\n"
                      "sound(1).play()\nend\n"
                      "on exitFrame\ns = sound(1)\n"
                      "if s.member = member(3) and s.elapsedTime > {} and voidP(gBroken) then\n"
                      "s.breakLoop()\ngBroken = 1\nend if\n"
                      "if s.member <> gLast then put the ticks, s.member\ngLast = s.member\ngo the frame\nend",
                      breakAt)}});
    const auto [output, heard] = playHearing(bundle, 60 * 4);
    size_t firstOfLast = 0, lastSounding = 0;
    for (size_t frame = 0; frame < heard.size() / 2; ++frame) {
      const auto level = std::lround(heard[frame * 2] * 32768);
      if (level == 3000 && firstOfLast == 0) firstOfLast = frame;
      if (level != 0) lastSounding = frame;
    }
    ASSERT_GT(firstOfLast, 0u) << breakAt;
    EXPECT_EQ(lastSounding + 1 - firstOfLast, size_t{kOutputRate} * 200 / 1000) << breakAt;
    // The ticks at which each sound became the channel's. The movie looks at each second tick, and the channel's clock
    // follows what it plays by a tick or two.
    int ticks[4] = {};
    ASSERT_EQ(std::sscanf(output.c_str(), "%d member(2, 1)\n%d member(3, 1)\n%d member(4, 1)\n%d VOID", &ticks[0],
                          &ticks[1], &ticks[2], &ticks[3]),
              4)
        << breakAt << "\n"
        << output;
    EXPECT_NEAR(ticks[2], static_cast<int>(firstOfLast) / kFramesPerTick, 4) << breakAt;
  }
}

// What a movie reads of a queue's sound as it is heard, to the last tick before the channel is idle: the time in the
// sound and the sound's own time lie within what the sound plays, its loop passes included, for sounds shorter and
// longer than what the channel reads ahead.
TEST(ScoreSound, TheTimesOfAQueuedSoundStayWithinItUntilTheChannelIsIdle) {
  struct Case {
    int first, second;  // milliseconds of the two sounds; the second plays twice
  };
  for (const auto& [first, second] : {Case{100, 60}, Case{400, 300}}) {
    TestBundle bundle;
    std::string made = "s = new(#script)\ns.scriptType = #movie\ns.scriptText = movieScript\n";
    for (const int milliseconds : {first, second}) {
      const std::string file = bundle.write(
          fmt::format("{}.wav", milliseconds),
          waveFile(kRate, 1, int64_t{kRate} * milliseconds / 1000, [](int64_t, int) { return int16_t{4000}; }));
      made += fmt::format("m = new(#sound)\nm.importFileInto(\"{}\")\n", file);
    }
    bundle.author("a.vmov", made,
                  {{"movieScript",
                    "on startMovie\nsound(1).setPlayList([member(2), [#member: member(3), #loopCount: 2]])\n"
                    "sound(1).play()\nend\n"
                    "on exitFrame\ns = sound(1)\nif s.status <> 0 then put s.member.number, s.elapsedTime, "
                    "s.currentTime\ngo the frame\nend"}});
    HeadlessPlayer player(bundle);
    player.tick(60 * 2);
    const std::string output = player.output();
    std::istringstream lines(output);
    int member = 0, readings = 0, lastMember = 0;
    double elapsed = 0, current = 0;
    while (lines >> member >> elapsed >> current) {
      const int length = member == 2 ? first : second;
      EXPECT_GE(elapsed, 0) << first << "\n" << output;
      EXPECT_LE(elapsed, member == 2 ? length : 2 * length) << first << "\n" << output;
      EXPECT_GE(current, 0) << first << "\n" << output;
      EXPECT_LE(current, length) << first << "\n" << output;
      ++readings;
      lastMember = member;
    }
    EXPECT_GT(readings, 0) << output;
    EXPECT_EQ(lastMember, 3) << output;
  }
}

}  // namespace
}  // namespace ruvi
