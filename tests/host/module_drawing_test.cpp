// What a module's sprite draws reaches the stage through the sprite's ink and blend, as any sprite's does.
#include <gtest/gtest.h>

#include "support/headless_player.h"

namespace ruvi {
namespace {

// A world that renders apart from the stage, cleared to red, shown by sprites 1 to 4 side by side on a white stage,
// each 100 pixels square, with the ink and blend that `sprites` records for them.
std::string redWorldMovie(const std::string& sprites) {
  return R"(
m = new(#quellarin3d)
m.directToStage = 0
s = new(#script)
s.scriptType = #movie
s.scriptText = kMovieScript
beginRecording
repeat with i = 1 to 4
  sprite(i).member = m
  sprite(i).rect = rect(i * 100 - 100, 0, i * 100, 100)
end repeat
)" + sprites +
         "updateFrame\nendRecording\n";
}

constexpr const char* kRedWorld = R"(
on startMovie
  member(1).camera[1].colorBuffer.clearValue = rgb(255, 0, 0)
end
on exitFrame
  go the frame
end
)";

// Red over white: blended halfway, added and subtracted with a pin, and the lighter of the two; background transparent
// lets the stage through wherever the world draws nothing, here all of the world's red background, as straight to the
// stage. The blend of 50 is stored as 127 of 255, which leaves 128 of 256 of the red.
TEST(ModuleDrawing, AWorldRenderedApartTakesItsSpritesInkAndBlend) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", redWorldMovie(R"(
sprite(1).blend = 50
sprite(2).ink = 36
sprite(2).blend = 50
sprite(3).ink = 35
sprite(4).ink = 37
)"),
                          {{"kMovieScript", kRedWorld}}),
            "");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(10));
  const uint32_t halfway = 0xFF8080;
  EXPECT_EQ(player.pixel(50, 50), halfway) << std::hex << player.pixel(50, 50);
  EXPECT_EQ(player.pixel(150, 50), 0xFFFFFFu) << std::hex << player.pixel(150, 50);
  EXPECT_EQ(player.pixel(250, 50), 0x00FFFFu) << std::hex << player.pixel(250, 50);
  EXPECT_EQ(player.pixel(350, 50), 0xFFFFFFu) << std::hex << player.pixel(350, 50);
  EXPECT_EQ(player.pixel(450, 50), 0xFFFFFFu) << "the stage beside the sprites";
}

}  // namespace

}  // namespace ruvi
