#include <gtest/gtest.h>

#include "support/headless_player.h"

namespace ruvi {
namespace {

// Sprite 1 is the black 40 by 40 square at (10, 10); its first click gives it a quad that lies away from that square,
// and a later move of its loc carries the quad along.
TEST(SpriteQuad, TheRectIsTheQuadsBoundsFromTheMomentItIsSet) {
  TestBundle bundle;
  ASSERT_EQ(
      authorSpriteMovie(bundle, "a.vmov",
                        {{"kFrame", "on exitFrame\nput #frame, sprite(1).rect\ngo the frame\nend\n"},
                         {"kSprite",
                          "global clicks\n"
                          "on mouseUp me\n"
                          "clicks = clicks + 1\n"
                          "put #hit, the clickLoc\n"
                          "if clicks = 1 then\n"
                          "sprite(1).quad = [point(100, 100), point(200, 110), point(190, 150), point(100, 150)]\n"
                          "put #quad, sprite(1).rect\n"
                          "sprite(1).loc = point(40, 50)\n"
                          "put #moved, sprite(1).rect\n"
                          "end if\n"
                          "end\n"}}),
      "");
  HeadlessPlayer player(bundle);
  player.tick(3);
  EXPECT_EQ(player.output(), "#frame rect(10, 10, 50, 50)");
  player.click({30, 30});
  // The loc moved from (30, 30) to (40, 50): the quad goes 10 right and 20 down.
  EXPECT_EQ(player.output(),
            "#hit point(30, 30)\n#quad rect(100, 100, 200, 150)\n#moved rect(110, 120, 210, 170)\n"
            "#frame rect(110, 120, 210, 170)");
  // The old square no longer takes clicks; the quad does, where the square never was.
  player.click({30, 30});
  player.click({150, 160});
  player.tick(3);
  const std::string output = player.output();
  EXPECT_EQ(output.find("#hit point(30, 30)"), std::string::npos) << output;
  EXPECT_NE(output.find("#hit point(150, 160)"), std::string::npos) << output;
  EXPECT_EQ(player.pixel(150, 160), 0x000000u);
  EXPECT_EQ(player.pixel(30, 30), 0xFFFFFFu);
}

// A puppet given its member, its loc and its quad in one handler, before the stage has shown it, is drawn in the quad.
TEST(SpriteQuad, HoldsOnASpriteGivenItsMemberJustBefore) {
  TestBundle bundle;
  ASSERT_EQ(
      authorSpriteMovie(bundle, "a.vmov",
                        {{"kMovie",
                          "on startMovie\n"
                          "sprite(5).puppet = 1\n"
                          "sprite(5).member = member(4)\n"
                          "sprite(5).loc = point(300, 50)\n"
                          "sprite(5).quad = [point(100, 100), point(200, 110), point(190, 150), point(100, 150)]\n"
                          "end\n"},
                         {"kFrame", "on exitFrame\nput sprite(5).rect\ngo the frame\nend\n"}}),
      "");
  HeadlessPlayer player(bundle);
  player.tick(3);
  EXPECT_EQ(player.output(), "rect(100, 100, 200, 150)");
  EXPECT_EQ(player.pixel(150, 130), 0x000000u);
  EXPECT_EQ(player.pixel(300, 50), 0xFFFFFFu);
}

}  // namespace
}  // namespace ruvi
