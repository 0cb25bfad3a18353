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
// angles are whole numbers, so the box comes within a pixel. Never stretched, its width and height are those of the
// box around it, which is not the size that it is fitted from; given a size, they read that size.
TEST(RotatedSprites, ATurnedBitmapFitsTheRectangleThatItIsGiven) {
  std::vector<Ink> drawn;
  for (const auto& [sized, size] :
       {std::pair{"", "44 44"}, {"sprite(1).width = 40\nsprite(1).height = 20\n", "40 20"}}) {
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
              fmt::format("{}\n1", size))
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

// A turned bar takes clicks on its ink only: the corners of the box around it, outside the bar, are the stage's. A
// script's rollOver, as its width and height, goes by that box.
TEST(RotatedSprites, ATurnedBitmapIsClickedOnlyWhereItDraws) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", R"(
      m = new(#script)
      m.scriptType = #score
      m.scriptText = kSprite
      f = new(#script)
      f.scriptType = #score
      f.scriptText = kFrame
      art = image(40, 20, 32)
      art.fill(art.rect, rgb(0, 0, 0))
      new(#bitmap).image = art
      beginRecording
      sprite(1).member = member(3)
      sprite(1).loc = point(200, 150)
      sprite(1).rotation = 45
      sprite(1).scriptNum = 1
      set the frameScript to 2
      updateFrame
      endRecording)",
                          {{"kSprite", "on mouseUp\nput #up, the mouseLoc\nend"},
                           {"kFrame",
                            "on exitFrame\nput rollOver(1), sprite(1).width, sprite(1).height\n"
                            "go the frame\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  ASSERT_EQ(player.pixel(200, 150), 0u);
  // The box reaches from 178 to 222 across and from 128 to 172 down; its corners are bare stage.
  ASSERT_EQ(player.pixel(181, 131), 0xFFFFFFu);
  ASSERT_EQ(player.pixel(219, 169), 0xFFFFFFu);
  const struct {
    GfxPoint point;
    const char* clicked;
    const char* rolled;
  } cases[] = {
      {{200, 150}, "#up point(200, 150)\n", "1 44 44"},
      {{181, 131}, "", "1 44 44"},
      {{219, 169}, "", "1 44 44"},
      {{175, 150}, "", "0 44 44"},
  };
  for (const auto& [point, clicked, rolled] : cases) {
    player.output();
    player.click(point);
    player.tick(3);
    // A line from each frame, after what the click sent.
    std::string frames = player.output();
    SCOPED_TRACE(fmt::format("{},{}: {}", point.x, point.y, frames));
    ASSERT_TRUE(frames.starts_with(clicked));
    frames.erase(0, std::string_view(clicked).size());
    EXPECT_EQ(frames.substr(0, frames.find('\n')), rolled);
    EXPECT_EQ(frames.substr(frames.rfind('\n') + 1), rolled);
  }
}
}  // namespace
}  // namespace ruvi
