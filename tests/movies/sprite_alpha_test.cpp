#include <fmt/core.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/window/window.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

constexpr int kAlphas[] = {0, 1, 127, 128, 254, 255};

// A pixel of alpha a over the stage shows (colour x a + under x (255 - a)) / 255, rounded, worked out here by hand for
// the alphas above: so white over white and grey over grey stay as they are, and one step of alpha moves black by
// one step. A sprite blended at 50 first blends its black half way to the white under it, (255 x 129) >> 8 = 128 at
// the level 127 of 256 that a blend of 50 gives, and that grey goes over the white by its alpha; a sprite that a
// filter draws goes over by its alpha as the plain one, and so does an opaque one through an 8-bit mask. Before, the
// mix was divided by 256 and cut: black at alpha 1 over white showed fd, at 254 showed 00, and white at any alpha
// between over white fe. An image's copyPixels mixes the same way, and with #blendLevel 128, the level 129 of 256,
// black becomes (255 x 127) >> 8 = 126 before its alpha.
TEST(SpriteAlpha, APartlyClearPixelShowsTheExactMixWithWhatIsUnderIt) {
  struct Row {
    int under, color;
    std::string sprite;  // a statement about sprite(c), or none
    std::vector<int> shown;
  };
  // An opaque sprite in the mask ink, whose next member is an 8-bit mask of the alpha's level.
  const std::string kMasked = "sprite(c).ink = 9";
  const Row rows[] = {
      {0, 0, "", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {0, 255, "", {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF}},
      {0, 128, "", {0x00, 0x01, 0x40, 0x40, 0x7F, 0x80}},
      {255, 0, "", {0xFF, 0xFE, 0x80, 0x7F, 0x01, 0x00}},
      {255, 255, "", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {255, 128, "", {0xFF, 0xFF, 0xC0, 0xBF, 0x80, 0x80}},
      {128, 0, "", {0x80, 0x7F, 0x40, 0x40, 0x01, 0x00}},
      {128, 255, "", {0x80, 0x80, 0xBF, 0xC0, 0xFF, 0xFF}},
      {128, 128, "", {0x80, 0x80, 0x80, 0x80, 0x80, 0x80}},
      {255, 0, "sprite(c).blend = 50", {0xFF, 0xFF, 0xC0, 0xBF, 0x80, 0x80}},
      {255, 0, "sprite(c).filterList.add(filter(#AdjustColorFilter))", {0xFF, 0xFE, 0x80, 0x7F, 0x01, 0x00}},
      {255, 0, kMasked, {0xFF, 0xFE, 0x80, 0x7F, 0x01, 0x00}},
  };
  std::string made = "alphas = [0, 1, 127, 128, 254, 255]\nbeginRecording\n";
  std::string started;
  for (size_t r = 0; r < std::size(rows); ++r) {
    const auto& row = rows[r];
    const int y = 4 * static_cast<int>(r);
    // A backdrop of the colour under, then a 2 by 2 sprite for each alpha.
    made += fmt::format(
        "c = {0} * 7 + 1\nb = new(#bitmap)\nim = image(20, 4, 32)\nim.fill(im.rect, rgb({1}, {1}, {1}))\n"
        "b.image = im\nsprite(c).member = b\nsprite(c).loc = point(10, {2} + 2)\n"
        "repeat with k = 1 to 6\n  c = {0} * 7 + 1 + k\n  b = new(#bitmap)\n  im = image(2, 2, 32, 8)\n"
        "  im.fill(im.rect, rgb({3}, {3}, {3}))\n  b.image = im\n"
        "  sprite(c).member = b\n  sprite(c).loc = point(3 * k, {2} + 1)\n",
        r, row.under, y, row.color);
    if (row.sprite == kMasked) {
      made +=
          "  mask = image(2, 2, 8, #grayscale)\n  mask.fill(mask.rect, paletteIndex(alphas[k]))\n"
          "  new(#bitmap).image = mask\n";
    } else {
      made += "  im.setAlpha(alphas[k])\n  b.image = im\n";
    }
    if (row.sprite.find("filter") == std::string::npos) made += "  " + row.sprite + "\n";
    made += "end repeat\n";
    if (row.sprite.find("filter") != std::string::npos) {
      started += fmt::format("repeat with c = {} to {}\n  {}\nend repeat\n", r * 7 + 2, r * 7 + 7, row.sprite);
    }
  }
  made += R"(updateFrame
endRecording
m = new(#script)
m.scriptType = #movie
m.scriptText = kMovie
repeat with level in [255, 128]
  shown = []
  repeat with a in alphas
    src = image(1, 1, 32, 8)
    src.fill(src.rect, rgb(0, 0, 0))
    src.setAlpha(a)
    dst = image(1, 1, 32)
    dst.fill(dst.rect, rgb(255, 255, 255))
    dst.copyPixels(src, dst.rect, src.rect, [#blendLevel: level])
    shown.add(dst.getPixel(0, 0).red)
  end repeat
  put shown
end repeat)";
  TestBundle bundle;
  EXPECT_EQ(bundle.author("a.vmov", made,
                          {{"kMovie", "on startMovie\n" + started + "end\non exitFrame\n  go the frame\nend"}}),
            "[255, 254, 128, 127, 1, 0]\n[255, 254, 191, 190, 127, 126]");
  HeadlessPlayer player(bundle);
  player.tick(3);
  EXPECT_EQ(player.output(), "");
  for (size_t r = 0; r < std::size(rows); ++r) {
    std::vector<int> shown;
    for (int k = 1; k <= std::ssize(kAlphas); ++k) {
      const uint32_t pixel = player.pixel(3 * k, 4 * static_cast<int>(r) + 1);
      EXPECT_EQ(pixel, (pixel & 0xFF) * 0x010101u) << r << " " << k;
      shown.push_back(static_cast<int>(pixel & 0xFF));
    }
    EXPECT_EQ(shown, rows[r].shown) << "under " << rows[r].under << ", colour " << rows[r].color << " "
                                    << rows[r].sprite;
  }
}

// A shape that a filter draws shows its smoothed edges as the same shape without a filter does: blue ovals over red,
// one given a filter that changes nothing, match pixel for pixel within a level. Before, the filtered oval's edges came
// to the stage still premultiplied by their coverage, which the copy applied again, up to 50 levels of blue too dark.
TEST(SpriteAlpha, AShapeThatAFilterDrawsKeepsItsEdges) {
  TestBundle bundle;
  ASSERT_EQ(
      bundle.author("a.vmov", R"(oval = new(#shape)
oval.shapeType = #oval
oval.filled = 1
oval.pattern = 1
m = new(#script)
m.scriptType = #movie
m.scriptText = kMovie
beginRecording
repeat with c = 1 to 2
  sprite(c).member = oval
  sprite(c).rect = rect(10 + (c - 1) * 100, 10, 90 + (c - 1) * 100, 57)
  sprite(c).color = rgb(0, 0, 200)
end repeat
updateFrame
endRecording)",
                    {{"kMovie",
                      "on startMovie\n  the stageColor = 35\n  sprite(2).filterList.add(filter(#AdjustColorFilter))\n"
                      "end\non exitFrame\n  go the frame\nend"}}),
      "");
  HeadlessPlayer player(bundle);
  player.tick(3);
  EXPECT_EQ(player.output(), "");
  const Frame shown = player.engine().window().shown();
  int edges = 0, worst = 0;
  for (int y = 5; y < 62; ++y) {
    for (int x = 5; x < 95; ++x) {
      const uint32_t plain = shown.at(x, y) & 0xFFFFFF;
      const uint32_t filtered = shown.at(x + 100, y) & 0xFFFFFF;
      if ((plain & 0xFF) != 0 && (plain & 0xFF) != 200) ++edges;
      for (const int shift : {0, 8, 16}) {
        worst = std::max(
            worst, std::abs(static_cast<int>((plain >> shift) & 0xFF) - static_cast<int>((filtered >> shift) & 0xFF)));
      }
    }
  }
  EXPECT_GT(edges, 20);
  EXPECT_LE(worst, 1);
}

// A glow lies under what it surrounds, which goes over it by its alpha as it goes over the stage: at each smoothed
// edge of a blue oval of 200, or a pixel of a blue bitmap of 200 that is partly clear, over red with a green glow, the
// blue is 200 times the alpha and the red and the green share 255 times what is left, (red + green) x 200 / 255 + blue
// = 200. So for a shape sprite, and for film loops of the oval and of the bitmap, whose sprites are drawn together for
// the filter. Before, the shape's edges reached the glow still multiplied by their coverage, which the glow applied
// again (blue 41 where 91), and so did the loop's oval, drawn over clear pixels.
TEST(SpriteAlpha, WhatAGlowSurroundsGoesOverItByItsAlpha) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", R"(oval = new(#shape)
oval.shapeType = #oval
oval.filled = 1
oval.pattern = 1
im = image(80, 48, 32, 8)
im.fill(im.rect, rgb(0, 0, 200))
ramp = image(80, 48, 8, #grayscale)
repeat with x = 0 to 79
  ramp.fill(x, 0, x + 1, 48, paletteIndex(x * 3))
end repeat
im.setAlpha(ramp)
clear = new(#bitmap)
clear.image = im
clear.regPoint = point(0, 0)
loops = []
repeat with one in [oval, clear]
  beginRecording
  sprite(1).member = one
  sprite(1).rect = rect(0, 0, 80, 48)
  sprite(1).color = rgb(0, 0, 200)
  updateFrame
  endRecording
  loop = new(#filmLoop)
  loop.media = the score
  loop.rect = rect(0, 0, 80, 48)
  loops.add(loop)
  go 1
  beginRecording
  deleteFrame
  endRecording
end repeat
m = new(#script)
m.scriptType = #movie
m.scriptText = kMovie
beginRecording
sprite(1).member = oval
sprite(1).rect = rect(20, 20, 100, 68)
sprite(1).color = rgb(0, 0, 200)
repeat with c = 2 to 3
  sprite(c).member = loops[c - 1]
  sprite(c).loc = point(c * 120 - 60, 44)
end repeat
updateFrame
endRecording)",
                          {{"kMovie",
                            "on startMovie\n  the stageColor = 35\n  repeat with c = 1 to 3\n"
                            "    sprite(c).filterList.add(filter(#glowFilter, [#color: rgb(0, 255, 0), #blurX: 8, "
                            "#blurY: 8]))\n  end repeat\nend\non exitFrame\n  go the frame\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(3);
  EXPECT_EQ(player.output(), "");
  const Frame shown = player.engine().window().shown();
  for (int sprite = 0; sprite < 3; ++sprite) {
    int edges = 0;
    double worst = 0;
    for (int y = 0; y < 90; ++y) {
      for (int x = sprite * 120; x < sprite * 120 + 120; ++x) {
        const uint32_t pixel = shown.at(x, y);
        const int red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
        if (blue == 0 || blue == 200) continue;
        ++edges;
        worst = std::max(worst, std::abs((red + green) * 200.0 / 255 + blue - 200));
      }
    }
    EXPECT_GT(edges, 20) << "sprite " << sprite + 1;
    EXPECT_LE(worst, 2) << "sprite " << sprite + 1;
  }
}

}  // namespace
}  // namespace ruvi
