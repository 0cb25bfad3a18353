// A movie's frames keep to its tempo however the player's turns fall on the clock.
#include <gtest/gtest.h>

#include <fmt/core.h>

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

}  // namespace
}  // namespace ruvi
