// Text and field sprites given a rotation, as the stage shows them.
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

}  // namespace
}  // namespace ruvi
