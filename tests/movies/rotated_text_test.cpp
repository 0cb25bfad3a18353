// Sprites given a rotation, as the stage shows them.
#include <fmt/core.h>
#include <gtest/gtest.h>

#include "platform/window/window.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

struct Ink {
  GfxRect bounds;
  int pixels = 0;
};

Ink inkOnStage(AuthoringSession& session) {
  const Frame shown = session.engine().window().contents();
  Ink ink;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      if ((shown.at(x, y) & 0xFFFFFF) == 0xFFFFFF) continue;
      ++ink.pixels;
      ink.bounds = ink.bounds.united({x, y, x + 1, y + 1});
    }
  }
  return ink;
}

// A text member's sprite turns about its registration point, whole; a field keeps to its rectangle, as fields do.
TEST(RotatedText, TextSpritesTurnAndFieldsStayLevel) {
  for (const auto& [type, turns] : {std::pair{"#text", true}, {"#field", false}}) {
    SCOPED_TRACE(type);
    AuthoringSession session;
    ASSERT_EQ(session.run(fmt::format("m = new({})\nm.text = \"WWWWWWWWWWWW\"\nsprite(1).member = m\n"
                                      "sprite(1).loc = point(300, 200)\nupdateStage",
                                      type)),
              "");
    const Ink level = inkOnStage(session);
    ASSERT_GT(level.bounds.width(), 3 * level.bounds.height());
    ASSERT_GE(level.bounds.left, 300);

    ASSERT_EQ(session.run("sprite(1).rotation = 90\nupdateStage"), "");
    const Ink turned = inkOnStage(session);
    if (!turns) {
      EXPECT_EQ(turned.bounds, level.bounds);
      continue;
    }
    // Clockwise: the text runs down from the registration point, and its tops face right.
    EXPECT_GT(turned.bounds.height(), 3 * turned.bounds.width());
    EXPECT_LE(turned.bounds.right, 300);
    EXPECT_GE(turned.bounds.top, 200);
    EXPECT_NEAR(turned.bounds.height(), level.bounds.width(), 2);
    EXPECT_NEAR(turned.bounds.width(), level.bounds.height(), 2);
    EXPECT_NEAR(turned.pixels, level.pixels, level.pixels / 10);
  }
}

// A quad that a script gives a text turns it too: here a quarter turn clockwise into a box 40 wide and 200 high.
TEST(RotatedText, TextSpritesFollowTheQuadThatAScriptGivesThem) {
  AuthoringSession session;
  ASSERT_EQ(session.run("m = new(#text)\nm.text = \"WWWWWWWWWWWW\"\nsprite(1).member = m\n"
                        "sprite(1).loc = point(300, 200)\nupdateStage\n"
                        "sprite(1).quad = [point(300, 200), point(300, 400), point(260, 400), point(260, 200)]\n"
                        "updateStage"),
            "");
  const Ink turned = inkOnStage(session);
  EXPECT_GT(turned.bounds.height(), 2 * turned.bounds.width());
  EXPECT_TRUE(GfxRect(260, 200, 300, 400).contains(turned.bounds));
}

// A rectangle given to a turned bitmap is the box that it draws in, whether or not its size was ever set: a 40 by 20
// bar at 45 degrees fitted to a box 80 wide and 40 high fills it corner to corner, as a sheared bar. Its new size and
// angles are whole numbers, so the box comes within a pixel.
TEST(RotatedSprites, ATurnedBitmapFitsTheRectangleThatItIsGiven) {
  std::vector<Ink> drawn;
  for (const char* sized : {"", "sprite(1).width = 40\nsprite(1).height = 20\n"}) {
    AuthoringSession session;
    ASSERT_EQ(session.run(
                  fmt::format("art = image(40, 20, 32)\nart.fill(art.rect, rgb(0, 0, 0))\n"
                              "sprite(1).member = new(#bitmap)\nsprite(1).member.image = art\n"
                              "sprite(1).loc = point(300, 200)\n{}sprite(1).rotation = 45\nupdateStage\n"
                              "put sprite(1).width, sprite(1).height\n"
                              "sprite(1).rect = rect(100, 100, 180, 140)\nupdateStage\n"
                              "r = sprite(1).rect\n"
                              "put max([abs(r.left - 100), abs(r.top - 100), abs(r.right - 180), abs(r.bottom - 140)])",
                              sized)),
              "40 20\n1")
        << sized;
    drawn.push_back(inkOnStage(session));
    // The sharp corners cover too little of their last pixels to ink them.
    const GfxRect& bounds = drawn.back().bounds;
    EXPECT_TRUE(GfxRect(100, 100, 180, 140).contains(bounds)) << sized;
    EXPECT_LE(bounds.left, 102);
    EXPECT_LE(bounds.top, 102);
    EXPECT_GE(bounds.right, 178);
    EXPECT_GE(bounds.bottom, 138);
    // A sheared bar of about the corners' width, far from filling the box.
    EXPECT_NEAR(drawn.back().pixels, 80 * 40 / 2, 80 * 40 / 8) << sized;
  }
  EXPECT_EQ(drawn[0].pixels, drawn[1].pixels);
}

}  // namespace
}  // namespace ruvi
