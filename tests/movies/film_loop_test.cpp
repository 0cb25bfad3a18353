// Film loops made from a recorded score, played in sprites of a movie.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/headless_player.h"
#include "support/recorded_frames.h"

namespace ruvi {
namespace {

// Three frames in which a black square of 10 moves 15 pixels a frame from the left: the movie "b.vmov", which a
// movie member `m` of a.vmov shows without its scripts (placed about (420, 340), its stage of 640 by 480 puts the
// square's first place at (100, 100)), and the first frames that the loops below are made from.
const std::string kFrames = squareFrames();

// Member `a` is a loop of those three frames, 40 by 10; member `c` is a loop of three frames that shows `a` in one
// span.
const std::string kLoops = kFrames + R"(a = new(#filmLoop)
a.media = the score
a.rect = rect(0, 0, 40, 10)
go 1
beginRecording
repeat with i = 1 to 3
  sprite(1).member = a
  sprite(1).loc = point(20, 5)
  updateFrame
end repeat
endRecording
c = new(#filmLoop)
c.media = the score
c.rect = rect(0, 0, 40, 10)
go 1
beginRecording
repeat with i = 1 to 3
  deleteFrame
end repeat
endRecording
)";

// Where the square is in each of the first frames that the movie plays: its left edge, or -1 when it is not shown.
std::vector<int> squareEachFrame(TestBundle& bundle, int frames) {
  HeadlessPlayer player(bundle);
  std::vector<int> lefts;
  constexpr int kTicksPerFrame = 6;  // at 10 frames a second
  player.tick(kTicksPerFrame / 2);
  for (int frame = 1; frame <= frames; ++frame) {
    int left = -1;
    for (int x = 60; x < 140 && left < 0; ++x)
      if (player.pixel(x, 100) == 0) left = x;
    lefts.push_back(left);
    player.tick(kTicksPerFrame);
  }
  return lefts;
}

// A loop shows its first frame in the frame where its sprite appears, and then one frame for each frame of the
// movie, also when it appears after the movie's first frame and when it plays inside another loop; so does a movie
// in a sprite, `m` without its scripts and `s` with them, also when the movie's startMovie goes to the frame again.
TEST(FilmLoops, StartAtTheirFirstFrameWhereverTheyAppear) {
  const struct {
    const char* name;
    const char* member;
    int firstFrame;
    std::vector<int> lefts;
    const char* startMovie = "";
  } cases[] = {
      {"from the first frame", "a", 1, {80, 95, 110, 80, 95}},
      {"from the second frame", "a", 2, {-1, 80, 95, 110, 80}},
      {"inside another loop", "c", 1, {80, 95, 110, 80, 95}},
      {"a movie from the first frame", "m", 1, {100, 115, 130, 100, 115}},
      {"a movie from the second frame", "m", 2, {-1, 100, 115, 130, 100}},
      {"a movie with scripts from the first frame", "s", 1, {100, 115, 130, 100, 115}},
      {"a movie with scripts from the second frame", "s", 2, {-1, 100, 115, 130, 100}},
      {"a movie with scripts gone to from startMovie", "s", 1, {100, 115, 130, 100, 115}, "go 1"},
  };
  for (const auto& each : cases) {
    TestBundle bundle;
    ASSERT_EQ(bundle.author("b.vmov", kFrames), "");
    const bool isMovie = each.member == std::string("m") || each.member == std::string("s");
    const std::string loc = isMovie ? "point(420, 340)" : "point(100, 100)";
    const std::string movieScript =
        "h = new(#script)\nh.scriptType = #movie\nh.scriptText = \"on startMovie\" & RETURN & \"" +
        std::string(each.startMovie) + "\" & RETURN & \"end\"\n";
    ASSERT_EQ(bundle.author("a.vmov", std::string(kLoops) + movieScript +
                                          "m = new(#movie)\nm.fileName = \"b.vmov\"\nm.scriptsEnabled = 0\n"
                                          "s = new(#movie)\ns.fileName = \"b.vmov\"\ns.scriptsEnabled = 1\n"
                                          "go 1\nbeginRecording\nthe frameTempo = 10\nrepeat with i = 1 to 5\n"
                                          "  if i >= " +
                                          std::to_string(each.firstFrame) + " then sprite(1).member = " + each.member +
                                          "\n  sprite(1).loc = " + loc + "\n  updateFrame\nend repeat\nendRecording"),
              "")
        << each.name;
    bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
    EXPECT_EQ(squareEachFrame(bundle, 5), each.lefts) << each.name;
  }
}

}  // namespace
}  // namespace ruvi
