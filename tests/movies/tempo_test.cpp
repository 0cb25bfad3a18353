// A movie's frames keep to its tempo however the player's turns fall on the clock, and a frame's transition takes its
// time on the headless player's clock however the playhead came to it.
#include <gtest/gtest.h>
#include <png.h>

#include <fmt/core.h>

#include <cstdio>

#include "support/headless_player.h"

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

  struct Run {
    std::string output;
    std::vector<uint8_t> gray;  // of the screenshot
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

  Run play(int ticks) const {
    const std::string command =
        fmt::format("cd '{}' && '{}' --headless --ticks {} --screenshot shot.png .", path(), RUVI_PROGRAM, ticks);
    Run run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char block[512];
    for (size_t got; (got = std::fread(block, 1, sizeof block, pipe)) > 0;) run.output.append(block, got);
    pclose(pipe);
    png_image image = {.version = PNG_IMAGE_VERSION};
    if (!png_image_begin_read_from_file(&image, (*this / "shot.png").c_str())) return run;
    image.format = PNG_FORMAT_GRAY;
    run.gray.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, run.gray.data(), 0, nullptr)) run.width = static_cast<int>(image.width);
    return run;
  }
};

// The wipe's steps come every whole 16 ms, so that it takes a little under its second; one that the playhead reached
// begins and ends on a turn of the main loop.
TEST(Tempo, ATransitionTakesItsTimeHeadlessWhoeverMovedThePlayhead) {
  std::vector<int> lengths;
  for (const std::string leaving : {"timeout", "go", "moving on"}) {
    SCOPED_TRACE(leaving);
    const WipeMovie movie(leaving);
    const WipeMovie::Run whole = movie.play(150);
    const int left = whole.tickOf("leave");
    const int arrived = whole.tickOf("arrive");
    ASSERT_GE(left, 0) << whole.output;
    lengths.push_back(arrived - left);
    EXPECT_NEAR(lengths.back(), kTicksPerSecond - 3, 3) << whole.output;
    EXPECT_NEAR(lengths.back(), lengths.front(), 2) << whole.output;
    EXPECT_EQ(whole.blackColumns(), 640);

    // Halfway the run ends in the middle of the wipe, which has not arrived.
    const WipeMovie::Run halfway = movie.play(left + kTicksPerSecond / 2);
    EXPECT_EQ(halfway.tickOf("arrive"), -1) << halfway.output;
    EXPECT_NEAR(halfway.blackColumns(), 320, 40);
    EXPECT_LT(halfway.gray[240 * 640 + 10], 0x80);
    EXPECT_GT(halfway.gray[240 * 640 + 630], 0x80);
  }
}

}  // namespace
}  // namespace ruvi
