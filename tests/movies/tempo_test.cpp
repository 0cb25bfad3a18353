// A movie's frames keep to its tempo however the player's turns fall on the clock, a frame's transition takes its
// time on the headless player's clock however the playhead came to it, and a sound's time follows that clock.
#include <gtest/gtest.h>
#include <png.h>

#include <fmt/core.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

#include "support/headless_player.h"
#include "support/loopback_servers.h"
#include "support/wave_file.h"

namespace ruvi {
namespace {

int lastLine(const std::string& output) { return std::stoi(output.substr(output.rfind('\n') + 1)); }

// The frames that a movie of many frames at `tempo` enters in `seconds`, once it has played for a second.
int framesIn(int tempo, int seconds) {
  TestBundle bundle;
  const std::string made = bundle.author("a.vmov", fmt::format(R"(
    m = new(#script)
    m.scriptType = #movie
    m.scriptText = "on enterFrame" & RETURN & "put the frame" & RETURN & "end"
    beginRecording
    repeat with i = 1 to 400
      _movie.frameTempo = {}
      updateFrame
    end repeat
    endRecording)",
                                                               tempo));
  EXPECT_EQ(made, "");
  HeadlessPlayer player(bundle);
  player.tick(kTicksPerSecond);
  const int first = lastLine(player.output());
  player.tick(seconds * kTicksPerSecond);
  return lastLine(player.output()) - first;
}

// The clock's turns come each 16.67 ms, between the frames' whole milliseconds, and a frame that ends on a later
// turn than its time must not delay the next.
TEST(Tempo, FramesKeepToTheTempoWhereverTheTurnsFall) {
  for (const auto& [tempo, seconds] : {std::pair{15, 4}, {24, 2}, {30, 2}, {45, 2}, {60, 2}}) {
    EXPECT_NEAR(framesIn(tempo, seconds), tempo * seconds, 1) << tempo;
  }
}

// What a headless run of the program printed, and its screenshot in gray.
struct Played {
  std::string output;
  std::vector<uint8_t> gray;
  int width = 0;

  // The tick that the movie printed with the word, or -1.
  int tickOf(const std::string& word) const {
    const size_t at = output.find("#" + word + " ");
    return at == std::string::npos ? -1 : std::stoi(output.substr(at + word.size() + 2));
  }
  // The columns of the stage's middle row that are black.
  int blackColumns() const {
    int count = 0;
    for (int x = 0; x < width; ++x) count += gray[static_cast<size_t>(240 * width + x)] < 0x80;
    return count;
  }
};

Played playHeadless(const TempFolder& bundle, int ticks) {
  const std::string command =
      fmt::format("cd '{}' && '{}' --headless --ticks {} --screenshot shot.png .", bundle.path(), RUVI_PROGRAM, ticks);
  Played run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char block[512];
  for (size_t got; (got = std::fread(block, 1, sizeof block, pipe)) > 0;) run.output.append(block, got);
  pclose(pipe);
  png_image image = {.version = PNG_IMAGE_VERSION};
  if (!png_image_begin_read_from_file(&image, (bundle / "shot.png").c_str())) return run;
  image.format = PNG_FORMAT_GRAY;
  run.gray.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, run.gray.data(), 0, nullptr)) run.width = static_cast<int>(image.width);
  return run;
}

// Frame 2 has a wipe from the left over a second, which turns the white stage black. The playhead leaves frame 1 by
// a timeout's `go`, by exitFrame's `go`, or by moving on, and the movie prints the ticks when it leaves and when it
// arrives, once the wipe is done. The scripts are members 1 to 3, the box 4 and the transition 5.
class WipeMovie : public TestBundle {
 public:
  explicit WipeMovie(const std::string& leaving) {
    const std::string movie =
        fmt::format("on startMovie\n{}\nend\n", leaving == "timeout" ? "timeout().new(\"t\", 100, #jump)" : "") +
        "on jump\ntimeout(\"t\").forget()\nput #leave, the ticks\ngo 2\nend\n"
        "on enterFrame\nif the frame = 2 then put #arrive, the ticks\nend";
    const std::string frame1 = leaving == "timeout" ? "on exitFrame\ngo the frame\nend"
                               : leaving == "go"    ? "on exitFrame\nput #leave, the ticks\ngo 2\nend"
                                                    : "on exitFrame\nput #leave, the ticks\nend";
    EXPECT_EQ(author("a.vmov", R"(
      repeat with text in [kMovie, kFrame1, "on exitFrame" & RETURN & "go the frame" & RETURN & "end"]
        m = new(#script)
        m.scriptType = #score
        if text = kMovie then m.scriptType = #movie
        m.scriptText = text
      end repeat
      box = new(#shape)
      box.shapeType = #rect
      box.filled = 1
      box.pattern = 1
      t = new(#transition)
      t.transitionType = 1
      t.duration = 1000
      t.changeArea = 0
      beginRecording
      set the frameScript to 2
      updateFrame
      sprite(1).member = box
      sprite(1).rect = rect(0, 0, 640, 480)
      set the frameTransition to 5
      set the frameScript to 3
      updateFrame
      endRecording)",
                     {{"kMovie", movie}, {"kFrame1", frame1}}),
              "");
  }
};

// A puppeted tempo and transition serve the next frame alone; the frames after it play what the score gives them,
// also a tempo that differs from the frame before only in its rate and a transition that the frame before also had.
// Frame 3 (tempo 30, transition 1) takes the puppets that frame 2 sets, frame 4 (tempo 12, transition 1) its own.
TEST(Tempo, TheFramesAfterAPuppetedTempoAndTransitionPlayTheirOwn) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", R"(
    t = new(#transition)
    t.transitionType = 7
    t.duration = 250
    p = new(#transition)
    p.transitionType = 7
    p.duration = 250
    m = new(#script)
    m.scriptType = #movie
    m.scriptText = kScript
    beginRecording
    repeat with i = 1 to 6
      if i = 1 then the frameTempo = 10
      if i = 3 then the frameTempo = 30
      if i = 4 then the frameTempo = 12
      if i = 3 or i = 4 then the frameTransition = t.number
      updateFrame
    end repeat
    endRecording)",
                          {{"kScript", R"(on enterFrame
  put the frame, the frameTempo, the frameTransition
  if the frame = 2 then
    puppetTempo 20
    puppetTransition member 2
  end if
  if the frame = 6 then halt
end)"}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(300);
  EXPECT_EQ(player.output(), "1 10 0\n2 10 0\n3 20 0\n4 12 1\n5 12 0\n6 12 0");
}

// A backwards `go` plays the tempo in force at the frame it reaches, as the frame played the first time: the movie's
// own where no frame before it names one, and in a score long enough that the frame is reached from a frame kept part
// way through, the tempo named before that (frame 90 of 110 runs at frame 1's 60 after frame 100's 50 was passed).
TEST(Tempo, ABackwardsGoPlaysTheTempoOfTheFrameItReaches) {
  struct Case {
    int frames, firstAt, first, secondAt, second, seen;
    const char* played;
  };
  // A new movie's own tempo is 30.
  for (const Case& c : {Case{110, 1, 60, 100, 50, 90, "90 60\n100 50\n90 60\n100 50"},
                        Case{5, 0, 0, 3, 5, 2, "2 30\n3 5\n2 30\n3 5"}}) {
    TestBundle bundle;
    ASSERT_EQ(bundle.author("a.vmov",
                            fmt::format(R"(
      m = new(#script)
      m.scriptType = #movie
      m.scriptText = kScript
      beginRecording
      repeat with i = 1 to {}
        if i = {} then the frameTempo = {}
        if i = {} then the frameTempo = {}
        updateFrame
      end repeat
      endRecording)",
                                        c.frames, c.firstAt, c.first, c.secondAt, c.second),
                            {{"kScript", fmt::format(R"(on enterFrame
  global gone
  if the frame = {} or the frame = {} then put the frame, the frameTempo
  if the frame = {} then
    if gone then halt
    gone = 1
    go {}
  end if
end)",
                                                     c.seen, c.secondAt, c.frames, c.seen)}}),
              "");
    HeadlessPlayer player(bundle);
    player.tick(1200);
    EXPECT_EQ(player.output(), c.played) << c.frames;
  }
}

// The wipe's steps come every whole 16 ms, so that it takes a little under its second; one that the playhead reached
// begins and ends on a turn of the main loop.
TEST(Tempo, ATransitionTakesItsTimeHeadlessWhoeverMovedThePlayhead) {
  std::vector<int> lengths;
  for (const std::string leaving : {"timeout", "go", "moving on"}) {
    SCOPED_TRACE(leaving);
    const WipeMovie movie(leaving);
    const Played whole = playHeadless(movie, 150);
    const int left = whole.tickOf("leave");
    const int arrived = whole.tickOf("arrive");
    ASSERT_GE(left, 0) << whole.output;
    lengths.push_back(arrived - left);
    EXPECT_NEAR(lengths.back(), kTicksPerSecond - 3, 3) << whole.output;
    EXPECT_NEAR(lengths.back(), lengths.front(), 2) << whole.output;
    EXPECT_EQ(whole.blackColumns(), 640);

    // Halfway the run ends in the middle of the wipe, which has not arrived.
    const Played halfway = playHeadless(movie, left + kTicksPerSecond / 2);
    EXPECT_EQ(halfway.tickOf("arrive"), -1) << halfway.output;
    EXPECT_NEAR(halfway.blackColumns(), 320, 40);
    EXPECT_LT(halfway.gray[240 * 640 + 10], 0x80);
    EXPECT_GT(halfway.gray[240 * 640 + 630], 0x80);
  }
}

// Twelve frames at one tempo, each of which prints the ticks as it is entered. On frame 3 a `go 6` comes from one
// place, or the playhead moves on by itself; a timeout's comes on the first turn after frame 3 is entered, and a click
// comes then too.
class GoMovie : public TestBundle {
 public:
  GoMovie(int tempo, const std::string& from) {
    const auto on = [&](const std::string& event, const std::string& extra = "") {
      const std::string go = from == event ? "if the frame = 3 then go 6\n" : "";
      return fmt::format("on {}\n{}{}end\n", event, extra, go);
    };
    const std::string movie =
        on("enterFrame",
           "put #enter, the frame, the ticks\n" +
               std::string(from == "timeout" ? "if the frame = 3 then timeout().new(\"t\", 1, #jump)\n" : "")) +
        on("prepareFrame") + on("exitFrame") + on("mouseDown") + "on jump\ntimeout(\"t\").forget()\ngo 6\nend";
    EXPECT_EQ(author("a.vmov",
                     fmt::format(R"(
      m = new(#script)
      m.scriptType = #movie
      m.scriptText = kMovie
      box = new(#shape)
      beginRecording
      repeat with i = 1 to 12
        _movie.frameTempo = {}
        sprite(1).member = box
        updateFrame
      end repeat
      endRecording)",
                                 tempo),
                     {{"kMovie", movie}}),
              "");
  }
};

// The tick at which each frame was first entered, by the lines "#enter frame tick".
std::map<int, int> entries(const std::string& output) {
  std::map<int, int> ticks;
  std::istringstream lines(output);
  std::string word;
  for (int frame = 0, tick = 0; lines >> word;) {
    if (word == "#enter" && lines >> frame >> tick) ticks.try_emplace(frame, tick);
  }
  return ticks;
}

// Frames last as long as the tempo asks on the movie's clock, in the ticks that it reads and that --ticks counts,
// whoever entered them. A frame of a whole number of ticks lasts just that; where the ticks do not divide the
// frame's milliseconds a frame may end on the turn after its time, and the next then ends that much sooner.
TEST(Tempo, FramesAfterAGoLastAsTheTempoAsksWhereverTheGoCameFrom) {
  for (const int tempo : {60, 30, 15, 12, 10, 7, 1}) {
    const double asked = static_cast<double>(kTicksPerSecond) / tempo;
    const bool whole = kTicksPerSecond % tempo == 0 && 1000 % tempo == 0;
    const int ticks = static_cast<int>(13 * asked) + 10;
    for (const std::string from : {"moving on", "exitFrame", "enterFrame", "prepareFrame", "timeout", "mouseDown"}) {
      SCOPED_TRACE(fmt::format("{} at {}", from, tempo));
      const GoMovie movie(tempo, from);
      std::string output;
      if (from == "mouseDown") {
        HeadlessPlayer player(movie);
        while (output.find("#enter 3 ") == std::string::npos && player.tick()) output += player.output() + "\n";
        player.click({10, 10});
        player.tick(ticks);
        output += player.output();
      } else {
        output = playHeadless(movie, ticks).output;
      }
      const std::map<int, int> entered = entries(output);
      if (!entered.contains(12) || entered.contains(4) != (from == "moving on")) {
        ADD_FAILURE() << "frame 12 not reached, or the go did not come\n" << output;
        continue;
      }
      int total = 0;
      for (int frame = 6; frame < 12; ++frame) {
        const int length = entered.at(frame + 1) - entered.at(frame);
        total += length;
        if (whole) {
          EXPECT_EQ(length, asked) << frame << "\n" << output;
        } else {
          EXPECT_NEAR(length, asked, 1) << frame << "\n" << output;
        }
      }
      EXPECT_NEAR(total, 6 * asked, whole ? 0 : 1) << output;
      if (from == "mouseDown") continue;
      // A run stops after its ticks: one that ends on the tick at which frame 9 is entered has not entered it.
      const std::map<int, int> cut = entries(playHeadless(movie, entered.at(9)).output);
      EXPECT_EQ(cut.rbegin()->first, 8);
    }
  }
}

// An updateStage in exitFrame enters the frame again and keeps its time running; a go beside it, before or after, still
// moves the playhead on to a frame of its own time. The frames are at tempo 10, six ticks each, and the exitFrame of
// every one prints the ticks.
TEST(Tempo, AnUpdateStageBesideAGoInExitFrameKeepsTheTempo) {
  for (const char* statements : {"updateStage\ngo the frame", "go the frame\nupdateStage"}) {
    SCOPED_TRACE(statements);
    TestBundle bundle;
    ASSERT_EQ(bundle.author(
                  "a.vmov", R"(
      f = new(#script)
      f.scriptType = #score
      f.scriptText = kFrame
      box = new(#shape)
      beginRecording
      _movie.frameTempo = 10
      sprite(1).member = box
      set the frameScript to f.number
      updateFrame
      endRecording)",
                  {{"kFrame", std::string("on exitFrame\nput #enter, the frame, the ticks\n") + statements + "\nend"}}),
              "");
    std::vector<int> ticks;
    std::istringstream lines(playHeadless(bundle, 70).output);
    for (std::string word; lines >> word;) {
      int frame = 0, tick = 0;
      if (word == "#enter" && lines >> frame >> tick) ticks.push_back(tick);
    }
    ASSERT_GE(ticks.size(), 10u) << ticks.size();
    for (size_t i = 2; i < 10; ++i) EXPECT_EQ(ticks[i] - ticks[i - 1], 6) << i;
  }
}

// Frame 2 waits a second in its enterFrame, in a loop that reads the ticks, with its box black over the white stage;
// frame 1 shows nothing. The frames are at tempo 10, and each prints the ticks as it is entered.
class BusyWaitMovie : public TestBundle {
 public:
  explicit BusyWaitMovie(const std::string& wait = "t = the ticks\nrepeat while the ticks < t + 60\nend repeat") {
    EXPECT_EQ(author("a.vmov", R"(
      m = new(#script)
      m.scriptType = #movie
      m.scriptText = kMovie
      new(#text, member 9)
      new(#bitmap, member 10)
      box = new(#shape)
      box.shapeType = #rect
      box.filled = 1
      box.pattern = 1
      beginRecording
      repeat with i = 1 to 40
        _movie.frameTempo = 10
        if i > 1 then
          sprite(1).member = box
          sprite(1).rect = rect(0, 0, 640, 480)
        end if
        updateFrame
      end repeat
      endRecording)",
                     {{"kMovie",
                       "on enterFrame\nput #enter, the frame, the ticks\nif the frame = 2 then\n"
                       "put #waiting, the ticks\n" +
                           wait + "\nput #waited, the ticks\nend if\nend"}}),
              "");
  }
};

// The time that such a wait passes is the movie's like any other: it counts toward --ticks, which may end the run in
// the middle of it with the frame shown then, and the frames after it come at the ticks that the movie reads.
TEST(Tempo, ALoopThatWaitsOnTheTicksCountsTowardTheRunsTicks) {
  const BusyWaitMovie movie;
  const Played halfway = playHeadless(movie, 40);
  const int waiting = halfway.tickOf("waiting");
  ASSERT_GE(waiting, 0) << halfway.output;
  EXPECT_LT(waiting, 40 - 1);
  EXPECT_EQ(halfway.tickOf("waited"), -1) << halfway.output;
  EXPECT_EQ(halfway.blackColumns(), 640);
  // Exactly again.
  const Played again = playHeadless(movie, 40);
  EXPECT_EQ(again.output, halfway.output);
  EXPECT_EQ(again.gray, halfway.gray);

  const Played whole = playHeadless(movie, 150);
  EXPECT_EQ(whole.tickOf("waited"), waiting + kTicksPerSecond) << whole.output;
  const std::map<int, int> entered = entries(whole.output);
  const int last = entered.rbegin()->second;
  EXPECT_LT(last, 150) << whole.output;
  EXPECT_GE(last + kTicksPerSecond / 10, 150) << whole.output;
  EXPECT_EQ(entered.at(3), whole.tickOf("waited") + 1) << whole.output;
  EXPECT_EQ(entered.at(4), entered.at(3) + kTicksPerSecond / 10) << whole.output;
}

// Eight frames at tempo 10, white but for frame 4, which a black box covers. Each frame prints its prepareFrame,
// enterFrame and exitFrame with the ticks, and frame 3's exitFrame asks for a `delay` of a second, or does what it is
// given.
class DelayMovie : public TestBundle {
 public:
  explicit DelayMovie(const std::string& atFrame3 = "delay 60") {
    EXPECT_EQ(author("a.vmov", R"(
      m = new(#script)
      m.scriptType = #movie
      m.scriptText = kMovie
      box = new(#shape)
      box.shapeType = #rect
      box.filled = 1
      box.pattern = 1
      beginRecording
      repeat with i = 1 to 8
        _movie.frameTempo = 10
        if i = 4 then
          sprite(1).member = box
          sprite(1).rect = rect(0, 0, 640, 480)
        else
          sprite(1).member = 0
        end if
        updateFrame
      end repeat
      endRecording)",
                     {{"kMovie",
                       "on prepareFrame\nput #prepare, the frame, the ticks\nend\n"
                       "on enterFrame\nput #enter, the frame, the ticks\nend\n"
                       "on exitFrame\nput #exit, the frame, the ticks\nif the frame = 3 then\n" +
                           atFrame3 + "\nend if\nend"}}),
              "");
  }
};

// A `delay` from exitFrame holds the frame that it leaves on the stage: the next begins, is drawn and hears its
// prepareFrame and enterFrame once the hold is over, and is shown for a turn of its own, although its time ran out
// in the hold. Every frame hears its three events once, in order.
TEST(Tempo, ADelayFromExitFrameHoldsTheFrameItLeavesAndTheNextIsShownAfterIt) {
  const DelayMovie movie;
  const Played whole = playHeadless(movie, 120);
  std::istringstream lines(whole.output);
  std::string events;
  std::map<std::string, int> ticks;
  std::string word;
  for (int frame = 0, tick = 0; lines >> word >> word >> frame >> tick;) {
    const std::string event = fmt::format("{}{}", word == "#exit" ? 'x' : word[1], frame);
    events += event + " ";
    ticks.try_emplace(event, tick);
  }
  EXPECT_EQ(events.substr(0, 72), "p1 e1 x1 p2 e2 x2 p3 e3 x3 p4 e4 x4 p5 e5 x5 p6 e6 x6 p7 e7 x7 p8 e8 x8 ")
      << whole.output;
  ASSERT_TRUE(ticks.contains("x3") && ticks.contains("p5")) << whole.output;
  EXPECT_EQ(ticks["p4"], ticks["x3"] + kTicksPerSecond) << whole.output;
  EXPECT_EQ(ticks["e4"], ticks["p4"]);
  EXPECT_GT(ticks["p5"], ticks["p4"]) << whole.output;

  // In the hold the stage shows frame 3, white; after it frame 4, black, for the turn on which it began.
  const Played held = playHeadless(movie, ticks["x3"] + kTicksPerSecond / 2);
  EXPECT_EQ(held.tickOf("enter 4"), -1) << held.output;
  EXPECT_EQ(held.blackColumns(), 0);
  const Played shown = playHeadless(movie, ticks["p4"] + 1);
  EXPECT_EQ(shown.tickOf("prepare 5"), -1) << shown.output;
  EXPECT_EQ(shown.blackColumns(), 640);
}

// A go enters its frame at once, so a delay asked for after it holds the frame that the go entered, here frame 4,
// black, and a delay asked for before it is ended by the go.
TEST(Tempo, ADelayAfterAGoHoldsTheFrameTheGoEntered) {
  const DelayMovie after("go 4\ndelay 60");
  const Played whole = playHeadless(after, 120);
  const int left = whole.tickOf("exit 3");
  ASSERT_NE(left, -1) << whole.output;
  EXPECT_EQ(whole.tickOf("exit 4"), left + kTicksPerSecond) << whole.output;
  const Played held = playHeadless(after, left + kTicksPerSecond / 2);
  EXPECT_EQ(held.tickOf("exit 4"), -1) << held.output;
  EXPECT_EQ(held.blackColumns(), 640);

  const Played before = playHeadless(DelayMovie("delay 60\ngo 4"), 120);
  EXPECT_LT(before.tickOf("exit 4"), before.tickOf("exit 3") + kTicksPerSecond / 2) << before.output;
}

// A frame that the playhead moves on to after a pause lasts as the tempo asks from then, however long the pause was:
// frame 3's exitFrame pauses at tempo 10, and a timeout half a second later lets the movie go on.
TEST(Tempo, TheFrameAfterAPauseLastsAsTheTempoAsks) {
  TestBundle movie;
  ASSERT_EQ(movie.author("a.vmov", R"(
      m = new(#script)
      m.scriptType = #movie
      m.scriptText = kMovie
      beginRecording
      repeat with i = 1 to 8
        _movie.frameTempo = 10
        updateFrame
      end repeat
      endRecording)",
                         {{"kMovie",
                           "on enterFrame\nput #enter, the frame, the ticks\nend\n"
                           "on exitFrame\nif the frame = 3 and the ticks < 30 then\npause\n"
                           "timeout().new(\"t\", 500, #goOn)\nend if\nend\n"
                           "on goOn\ntimeout(\"t\").forget()\ncontinue\nend"}}),
            "");
  const std::map<int, int> entered = entries(playHeadless(movie, 120).output);
  ASSERT_TRUE(entered.contains(6)) << entered.size();
  EXPECT_GE(entered.at(4) - entered.at(3), kTicksPerSecond / 2);
  for (const int frame : {4, 5}) EXPECT_EQ(entered.at(frame + 1) - entered.at(frame), kTicksPerSecond / 10) << frame;
}

// A tone of two seconds at 22,050 frames a second with cues, started on frame 1 of a movie at tempo 30 or 10: by a
// sound object's play, by its queue and play, by puppetSound, or by the score's sound channel. Each frame prints the
// milliseconds, the sound's currentTime, elapsedTime and isBusy(); each turn of the clock, its idle prints the
// milliseconds and the sound's currentTime; a cue prints its number once it is passed, on the turn that passes it.
class SoundStartMovie : public TestBundle {
 public:
  SoundStartMovie(const std::string& start, int tempo) {
    WaveCues cues;
    for (const int milliseconds : kCueMilliseconds) cues.emplace_back(milliseconds, "cue");
    write("tone.wav", waveFile(
                          kRate, 1, kRate * 2,
                          [](int64_t frame, int) { return static_cast<int16_t>(frame % 2 ? 8000 : -8000); }, cues));
    // The object is made once the sound has started, so that the player's own sounds do not go through it.
    const std::string movie =
        "global gS\non enterFrame\nif the frame = 1 then\n" + start +
        "\nend if\ngS = sound(1)\nput #frame, the milliseconds, gS.currentTime, gS.elapsedTime, gS.isBusy()\nend\n"
        "on idle\nif objectP(gS) then put #turn, the milliseconds, gS.currentTime\nend\n"
        "on cuePassed channel, number\nput #cue, number\nend";
    EXPECT_EQ(author("a.vmov",
                     fmt::format(R"(
      m = new(#sound)
      m.importFileInto("tone.wav")
      s = new(#script)
      s.scriptType = #movie
      s.scriptText = kMovie
      beginRecording
      repeat with i = 1 to 40
        _movie.frameTempo = {}
        if {} then the frameSound1 = m
        updateFrame
      end repeat
      endRecording)",
                                 tempo, start.empty() ? 1 : 0),
                     {{"kMovie", movie}}),
              "");
  }

  static constexpr int kRate = 22050;
  // Heard from a turn of the clock on, the sound reaches these right at a turn, two thirds of a millisecond before
  // one, halfway between two, and a third of a millisecond before one.
  static constexpr int kCueMilliseconds[] = {200, 216, 225, 233};
};

// What is heard starts once the output has played the two buffers of an eighth of a second that it was primed with;
// from then on the sound's time is the movie's clock less that moment, on every frame, as a device's would be. Each
// cue is passed on the first turn of the clock at which the sound's time has reached it: never before, and not a
// turn after. The player's sounds are not in the sound object's queue: it has no sound of its own, which would have
// begun at some moment of the channel's, and its elapsedTime is the channel's time, as its currentTime is.
TEST(Tempo, ASoundsTimeFollowsTheMoviesClockOnceItIsHeard) {
  constexpr double kHeardAfter = 2 * (SoundStartMovie::kRate / 8) * 1000.0 / SoundStartMovie::kRate;
  constexpr double kTurn = 1000.0 / kTicksPerSecond;
  constexpr double kWhole = 2;  // the milliseconds and the sound's time are each cut to whole milliseconds
  struct Case {
    std::string how, start;
  };
  const Case cases[] = {{"play", "sound(1).play(member(1))"},
                        {"queue", "sound(1).queue(member(1))\nsound(1).play()"},
                        {"puppetSound", "puppetSound 1, member(1)"},
                        {"score", ""}};
  for (const auto& [how, start] : cases) {
    for (const int tempo : {30, 10}) {
      const SoundStartMovie movie(start, tempo);
      const std::string output = playHeadless(movie, tempo == 30 ? 40 : 70).output;
      const std::string context = fmt::format("{} at tempo {}\n{}", how, tempo, output);
      struct Reading {
        double milliseconds, current, elapsed;
        int busy;
      };
      struct Turn {
        double milliseconds, current;
      };
      std::vector<Reading> readings;
      std::vector<Turn> turns;
      std::map<int, std::vector<Turn>> passed;  // each cue's number, and the turns before and at its passing
      std::istringstream lines(output);
      for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line.substr(std::min(line.find('#'), line.size())));
        std::string word;
        words >> word;
        if (Reading reading;
            word == "#frame" && words >> reading.milliseconds >> reading.current >> reading.elapsed >> reading.busy)
          readings.push_back(reading);
        if (Turn turn; word == "#turn" && words >> turn.milliseconds >> turn.current) turns.push_back(turn);
        if (int number = 0; word == "#cue" && words >> number && turns.size() >= 2)
          passed[number].assign(turns.end() - 2, turns.end());
      }
      ASSERT_GE(readings.size(), 10u) << context;
      // The moment at which the sound began to be heard, on the movie's clock.
      const auto heard = std::ranges::find_if(readings, [](const Reading& reading) { return reading.current > 0; });
      ASSERT_NE(heard, readings.end()) << context;
      const double began = heard->milliseconds - heard->current;
      // A script's sound starts as frame 1 is entered, the score's as the playhead reaches it, before that.
      if (!start.empty()) {
        EXPECT_NEAR(began, readings.front().milliseconds + kHeardAfter, kWhole) << context;
      } else {
        EXPECT_GE(began, kHeardAfter - kWhole) << context;
        EXPECT_LE(began, readings.front().milliseconds + kHeardAfter + kWhole) << context;
      }
      for (const Reading& reading : readings) {
        EXPECT_NEAR(reading.current, std::max(reading.milliseconds - began, 0.0), kWhole)
            << reading.milliseconds << " " << context;
        EXPECT_EQ(reading.busy, 1) << reading.milliseconds << " " << context;
        EXPECT_EQ(reading.elapsed, reading.current) << reading.milliseconds << " " << context;
      }
      // The sound's time, read on the turn that passes a cue and on the turn before, cut to whole milliseconds as
      // the cue's own time is.
      ASSERT_EQ(passed.size(), std::size(SoundStartMovie::kCueMilliseconds)) << context;
      for (const auto& [number, around] : passed) {
        const int cue = SoundStartMovie::kCueMilliseconds[number - 1];
        const Turn &before = around[0], &at = around[1];
        EXPECT_NEAR(at.milliseconds - before.milliseconds, kTurn, 1) << number << " " << context;
        EXPECT_GE(at.current, cue) << number << " " << context;
        EXPECT_LT(before.current, cue) << number << " " << context;
      }
    }
  }
}

// A text import or a preload from a server that sends a part of its file and stalls waits as the player waits for
// a transfer, which counts toward --ticks too: the run ends after its ticks with the frame shown then, as a busy
// loop's does, and the wait is given up as the user's key would give it up.
TEST(Tempo, AWaitForAStalledTransferCountsTowardTheRunsTicks) {
  ScriptedServer server({.first = "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n{\\rtf1 ", .afterRelease = ""});
  for (const std::string& wait :
       {fmt::format("member(9).importFileInto(\"{}\", [#linked: 1])", server.url("/a.rtf")),
        fmt::format("member(10).fileName = \"{}\"\nmember(10).preload()", server.url("/a.bmp"))}) {
    SCOPED_TRACE(wait);
    const BusyWaitMovie movie(wait);
    const Played run = playHeadless(movie, 40);
    const std::map<int, int> entered = entries(run.output);
    ASSERT_GE(run.tickOf("waiting"), 0) << run.output;
    EXPECT_EQ(entered.size(), 2u) << run.output;
    EXPECT_EQ(run.blackColumns(), 640);
  }
  server.release();
}

}  // namespace
}  // namespace ruvi
