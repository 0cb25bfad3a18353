#include <fmt/core.h>
#include <gtest/gtest.h>

#include <array>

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

// A bitmap of four coloured quarters, 40 by 20 about its centre at (200, 150), turned by each pose: flips add half
// turns (flipH to the rotation and the skew, flipV to the skew), and a point (x, y) from the centre goes to
// (cos a * x - sin b * y, sin a * x + cos b * y) for a = the rotation and b = the rotation plus the skew. Each
// quarter's centre, (-10, -5), (10, -5), (-10, 5) and (10, 5) from the registration point, is looked for there.
TEST(SpriteQuad, FlipsRotationAndSkewTurnABitmapTogether) {
  struct Pose {
    const char* statements;
    std::array<GfxPoint, 4> quarters;  // red, blue, green and yellow, as worked out by hand
  };
  const Pose poses[] = {
      // a = 0, b = 180: (x, y) becomes (-x, y).
      {"sprite(1).flipH = 1", {{{210, 145}, {190, 145}, {210, 155}, {190, 155}}}},
      // a = 0, b = 45: (-10, -5) becomes (-6.5, -3.5).
      {"sprite(1).skew = 45", {{{193, 146}, {213, 146}, {186, 153}, {206, 153}}}},
      // a = 30 + 180 = 210 and b = a + 20 + 360: (-10, -5) becomes (4.8, 8.2) and (10, -5) becomes (-12.5, -1.8).
      {"sprite(1).flipH = 1\nsprite(1).flipV = 1\nsprite(1).rotation = 30\nsprite(1).skew = 20",
       {{{204, 158}, {187, 148}, {212, 151}, {195, 141}}}},
  };
  for (const Pose& pose : poses) {
    SCOPED_TRACE(pose.statements);
    TestBundle bundle;
    ASSERT_EQ(
        authorFrameMovie(bundle,
                         "art = image(40, 20, 32)\n"
                         "art.fill(rect(0, 0, 20, 10), rgb(255, 0, 0))\n"
                         "art.fill(rect(20, 0, 40, 10), rgb(0, 0, 255))\n"
                         "art.fill(rect(0, 10, 20, 20), rgb(0, 255, 0))\n"
                         "art.fill(rect(20, 10, 40, 20), rgb(255, 255, 0))\n"
                         "b = new(#bitmap)\nb.image = art",
                         std::string("sprite(1).member = b\nsprite(1).loc = point(200, 150)\n") + pose.statements),
        "");
    HeadlessPlayer player(bundle);
    player.tick(2);
    const uint32_t colours[] = {0xFF0000, 0x0000FF, 0x00FF00, 0xFFFF00};
    for (size_t i = 0; i < pose.quarters.size(); ++i) {
      EXPECT_EQ(player.pixel(pose.quarters[i].x, pose.quarters[i].y), colours[i]) << i;
    }
  }
}

// A turned sprite lies within itself and within any sprite that covers the same square, as an upright one does:
// sprite 1 is a 40 by 40 square turned by the angle and sprite 2 the same square upright at the same place. A
// quarter turn covers the same square; an eighth of a turn reaches past it at its corners and leaves the square's
// corners out.
TEST(SpriteQuad, ATurnedSpriteLiesWithinItselfAndTheSquareItCovers) {
  const std::pair<int, const char*> cases[] = {{0, "1 1 1 1"}, {90, "1 1 1 1"}, {180, "1 1 1 1"}, {45, "1 0 0 1"}};
  for (const auto& [angle, within] : cases) {
    SCOPED_TRACE(angle);
    TestBundle bundle;
    ASSERT_EQ(authorFrameMovie(
                  bundle, "art = image(40, 40, 32)\nart.fill(art.rect, rgb(0, 0, 0))\nb = new(#bitmap)\nb.image = art",
                  fmt::format("sprite(1).member = b\nsprite(1).loc = point(100, 100)\n"
                              "sprite(1).rotation = {}\n"
                              "sprite(2).member = b\nsprite(2).loc = point(100, 100)",
                              angle),
                  {{"kFrame",
                    "on exitFrame\nput sprite 1 within 1, sprite 1 within 2, sprite 2 within 1, "
                    "sprite 1 intersects 2\nhalt\nend"}}),
              "");
    HeadlessPlayer player(bundle);
    player.tick(3);
    EXPECT_EQ(player.output(), within);
  }
}

// Sprites intersect where their insides overlap, turned or not: sprite 1 is a 40 by 40 square upright about
// (100, 100), so it covers 80 to 120 on each axis, and sprite 2 the same square at each place and angle. A quarter turn
// covers the same square, so sharing an edge or a corner gives 0 as it does upright, and a pixel's overlap gives 1.
TEST(SpriteQuad, SquaresThatOnlyTouchDoNotIntersectTurnedOrNot) {
  struct Case {
    const char* placing;
    const char* answer;  // sprite 1 intersects 2, then 2 intersects 1
  };
  const Case cases[] = {
      {"sprite(2).loc = point(140, 100)", "0 0"},
      {"sprite(2).loc = point(140, 100)\nsprite(2).rotation = 90", "0 0"},
      {"sprite(2).loc = point(140, 100)\nsprite(2).rotation = 90\nsprite(1).rotation = 270", "0 0"},
      {"sprite(2).loc = point(140, 140)\nsprite(2).rotation = 90", "0 0"},
      {"sprite(2).loc = point(100, 60)\nsprite(2).rotation = 180", "0 0"},
      {"sprite(2).loc = point(139, 100)\nsprite(2).rotation = 90", "1 1"},
      {"sprite(2).loc = point(100, 100)\nsprite(2).rotation = 90", "1 1"},
      {"sprite(2).loc = point(128, 100)\nsprite(2).rotation = 45", "1 1"},
      {"sprite(2).loc = point(149, 100)\nsprite(2).rotation = 45", "0 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.placing);
    TestBundle bundle;
    ASSERT_EQ(
        authorFrameMovie(
            bundle, "art = image(40, 40, 32)\nart.fill(art.rect, rgb(0, 0, 0))\nb = new(#bitmap)\nb.image = art",
            std::string("sprite(1).member = b\nsprite(1).loc = point(100, 100)\nsprite(2).member = b\n") + c.placing,
            {{"kFrame", "on exitFrame\nput sprite 1 intersects 2, sprite 2 intersects 1\nhalt\nend"}}),
        "");
    HeadlessPlayer player(bundle);
    player.tick(3);
    EXPECT_EQ(player.output(), c.answer);
  }
}

// Sprite 1 is a 10 by 10 white bitmap with a black block from (2, 3) to (6, 7), drawn matte from (100, 100); sprite 2
// is "d1" or "d4", a blue square of 1 or 4 pixels, or "m1", a black pixel drawn matte. The frame script runs
// `placing` once and halts; the output is what it put.
std::string answersBesideAScaledMatte(const std::string& placing) {
  TestBundle bundle;
  const std::string authored = authorFrameMovie(
      bundle,
      "art = image(10, 10, 32)\nart.fill(art.rect, rgb(255, 255, 255))\n"
      "art.fill(rect(2, 3, 6, 7), rgb(0, 0, 0))\nb = new(#bitmap)\nb.image = art\nb.regPoint = point(0, 0)\n"
      "repeat with n in [1, 4]\n  dot = image(n, n, 32)\n  dot.fill(dot.rect, rgb(0, 0, 255))\n"
      "  d = new(#bitmap)\n  d.name = \"d\" & n\n  d.image = dot\n  d.regPoint = point(0, 0)\n"
      "end repeat\n"
      "dot = image(1, 1, 32)\ndot.fill(dot.rect, rgb(0, 0, 0))\nd = new(#bitmap)\n"
      "d.name = \"m1\"\nd.image = dot\nd.regPoint = point(0, 0)",
      "sprite(1).member = b\nsprite(1).loc = point(100, 100)\nsprite(1).ink = 8\nsprite(2).member = member(\"d1\")",
      {{"kFrame", "on exitFrame\n" + placing + "halt\nend"}});
  if (!authored.empty()) return authored;
  HeadlessPlayer player(bundle);
  player.tick(3);
  return player.output();
}

// A sprite meets a scaled upright matte sprite wherever it lies on the pixels that show. Sprite 1 is drawn at a size;
// each stage pixel shows the bitmap pixel at its offset times 10 over the size, rounded down. At 30 by 30 the block
// shows from (106, 109) to (118, 121), at 27 by 27 from (106, 109) to (117, 119), at 7 by 7 from (102, 103) to (105,
// 105). A 1 by 1 sprite, drawn with copy ink or itself matte, on the block's first and last pixels intersects it and
// lies within it; one beside them on white does neither; a 4 by 4 sprite whose corner alone lies on the block
// intersects it but is not within it.
TEST(SpriteQuad, ASpriteOnAScaledMatteMeetsThePixelsThatShow) {
  const struct {
    int size;
    const char* dot;  // "m1" is drawn matte
    GfxPoint loc;
    const char* answer;  // sprite 2 intersects 1, sprite 2 within 1
  } cases[] = {
      {30, "d1", {106, 109}, "1 1"}, {30, "d1", {117, 120}, "1 1"}, {30, "d1", {107, 110}, "1 1"},
      {30, "d1", {118, 120}, "0 0"}, {30, "d1", {105, 109}, "0 0"}, {30, "d4", {103, 106}, "1 0"},
      {30, "m1", {106, 109}, "1 1"}, {30, "m1", {118, 121}, "0 0"}, {27, "m1", {106, 109}, "1 1"},
      {27, "m1", {116, 118}, "1 1"}, {27, "m1", {105, 108}, "0 0"}, {27, "m1", {117, 118}, "0 0"},
      {27, "m1", {116, 119}, "0 0"}, {7, "m1", {102, 103}, "1 1"},  {7, "m1", {104, 104}, "1 1"},
      {7, "m1", {104, 103}, "1 1"},  {7, "m1", {101, 102}, "0 0"},  {7, "m1", {102, 105}, "0 0"},
  };
  std::string placed;
  std::string wanted;
  for (const auto& c : cases) {
    placed += fmt::format(
        "sprite(1).width = {0}\nsprite(1).height = {0}\nsprite(2).member = member(\"{1}\")\nsprite(2).ink = {2}\n"
        "sprite(2).loc = point({3}, {4})\nupdateStage\nput sprite 2 intersects 1, sprite 2 within 1\n",
        c.size, c.dot, c.dot[0] == 'm' ? 8 : 0, c.loc.x, c.loc.y);
    wanted += std::string(wanted.empty() ? "" : "\n") + c.answer;
  }
  EXPECT_EQ(answersBesideAScaledMatte(placed), wanted);
}

// A sprite placed by its quad, and so drawn as a turned sprite is, meets the scaled upright matte sprite on the same
// pixels that show: the block shows at 27 by 27 over x 106 to 116 and y 109 to 118, and at 7 by 7 over x 102 to 104
// and y 103 to 104. Sprite 2 covers the one pixel named, drawn with copy ink or matte.
TEST(SpriteQuad, ASpriteGivenAQuadMeetsTheScaledMatteWhereItsPixelsShow) {
  const struct {
    int size;
    const char* dot;
    GfxPoint pixel;
    const char* answer;  // sprite 2 intersects 1, sprite 2 within 1
  } cases[] = {
      {27, "d1", {105, 109}, "0 0"}, {27, "d1", {116, 118}, "1 1"}, {27, "m1", {106, 108}, "0 0"},
      {27, "m1", {106, 109}, "1 1"}, {27, "m1", {116, 118}, "1 1"}, {27, "m1", {117, 118}, "0 0"},
      {7, "m1", {101, 103}, "0 0"},  {7, "m1", {104, 104}, "1 1"},  {7, "d1", {101, 104}, "0 0"},
  };
  std::string placed;
  std::string wanted;
  for (const auto& c : cases) {
    const int x = c.pixel.x, y = c.pixel.y;
    placed += fmt::format(
        "sprite(1).width = {0}\nsprite(1).height = {0}\nsprite(2).member = member(\"{1}\")\nsprite(2).ink = {2}\n"
        "sprite(2).quad = [point({3}, {4}), point({5}, {4}), point({5}, {6}), point({3}, {6})]\nupdateStage\n"
        "put sprite 2 intersects 1, sprite 2 within 1\n",
        c.size, c.dot, c.dot[0] == 'm' ? 8 : 0, x, y, x + 1, y + 1);
    wanted += std::string(wanted.empty() ? "" : "\n") + c.answer;
  }
  EXPECT_EQ(answersBesideAScaledMatte(placed), wanted);
}

// A turned matte sprite holds another within it only where its own pixels show: sprite 1 is a 20 by 20 black square in
// a white 40 by 40 bitmap, drawn matte and turned 45 degrees about (100, 100), so its black diamond reaches 14 pixels
// from there along each axis and its whole bitmap 28. A 4 by 4 sprite over its middle lies within it; one at the
// corner of its bounds lies outside even the turned bitmap; one 22 pixels above the middle lies on its clear white.
TEST(SpriteQuad, ATurnedMatteSpriteHoldsOnlyWhatLiesOnItsPixels) {
  TestBundle bundle;
  ASSERT_EQ(
      authorFrameMovie(bundle,
                       "art = image(40, 40, 32)\nart.fill(art.rect, rgb(255, 255, 255))\n"
                       "art.fill(rect(10, 10, 30, 30), rgb(0, 0, 0))\nb = new(#bitmap)\nb.image = art\n"
                       "dot = image(4, 4, 32)\ndot.fill(dot.rect, rgb(0, 0, 255))\nd = new(#bitmap)\nd.image = dot",
                       "sprite(1).member = b\nsprite(1).loc = point(100, 100)\nsprite(1).ink = 8\n"
                       "sprite(1).rotation = 45\nsprite(2).member = d",
                       {{"kFrame",
                         "on exitFrame\nrepeat with p in [point(100, 100), point(84, 84), point(100, 78)]\n"
                         "sprite(2).loc = p\nupdateStage\nput sprite 2 within 1, sprite 2 intersects 1\n"
                         "end repeat\nhalt\nend"}}),
      "");
  HeadlessPlayer player(bundle);
  player.tick(3);
  EXPECT_EQ(player.output(), "1 1\n0 0\n0 0");
}

// A quad reads its source halfway down each row that it draws, as it does halfway along it: a 10 by 10 bitmap whose
// top left pixel alone is red, turned and made three times its size about its top left corner, shows that pixel as a
// 3 by 3 block where the turn puts it, and an image copied into a quad that is a rectangle three or five times its
// size is the image copied into that rectangle.
TEST(SpriteQuad, AnEnlargedQuadGivesEachSourcePixelItsShare) {
  const struct {
    int rotation;
    GfxRect red;  // from the sprite's loc, worked out by hand
  } turns[] = {{90, {-3, 0, 0, 3}}, {180, {-3, -3, 0, 0}}, {270, {0, -3, 3, 0}}};
  std::string sprites;
  for (size_t i = 0; i < std::size(turns); ++i) {
    sprites += fmt::format(
        "sprite({0}).member = b\nsprite({0}).loc = point({1}, 50)\nsprite({0}).width = 30\n"
        "sprite({0}).height = 30\nsprite({0}).rotation = {2}\n",
        i + 1, 60 + 60 * i, turns[i].rotation);
  }
  TestBundle bundle;
  ASSERT_EQ(authorFrameMovie(bundle,
                             "art = image(10, 10, 32)\nart.fill(art.rect, rgb(0, 0, 255))\n"
                             "art.setPixel(0, 0, rgb(255, 0, 0))\nb = new(#bitmap)\nb.image = art\n"
                             "b.regPoint = point(0, 0)",
                             sprites, {{"kFrame", R"(on exitFrame
  art = member(1).image
  repeat with n in [30, 50]
    q = image(n, n, 32)
    q.copyPixels(art, [point(0, 0), point(n, 0), point(n, n), point(0, n)], art.rect)
    r = image(n, n, 32)
    r.copyPixels(art, r.rect, art.rect)
    differ = 0
    repeat with y = 0 to n - 1
      repeat with x = 0 to n - 1
        if q.getPixel(x, y) <> r.getPixel(x, y) then differ = differ + 1
      end repeat
    end repeat
    put n, differ
  end repeat
  halt
end)"}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(3);
  EXPECT_EQ(player.output(), "30 0\n50 0");
  const Frame shown = player.engine().window().shown();
  for (size_t i = 0; i < std::size(turns); ++i) {
    SCOPED_TRACE(turns[i].rotation);
    const GfxPoint loc{60 + 60 * static_cast<int>(i), 50};
    GfxRect red{};
    int count = 0;
    for (int y = loc.y - 40; y < loc.y + 40; ++y) {
      for (int x = loc.x - 40; x < loc.x + 40; ++x) {
        if ((shown.at(x, y) & 0xFFFFFF) != 0xFF0000) continue;
        red = red.united({x - loc.x, y - loc.y, x - loc.x + 1, y - loc.y + 1});
        ++count;
      }
    }
    const GfxRect& wanted = turns[i].red;
    EXPECT_EQ(fmt::format("{} {} {} {}, {}", red.left, red.top, red.right, red.bottom, count),
              fmt::format("{} {} {} {}, 9", wanted.left, wanted.top, wanted.right, wanted.bottom));
  }
}

}  // namespace
}  // namespace ruvi
