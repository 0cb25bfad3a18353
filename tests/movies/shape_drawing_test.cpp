// Shape sprites draw their outlines over whole pixels inside their rectangles, and script images draw shapes at every
// depth.
#include <gtest/gtest.h>

#include <fmt/ranges.h>

#include "support/headless_player.h"

namespace ruvi {
namespace {

// The grey levels across the left edge of an unfilled black rectangle from (10, 20) to (30, 40), and across the top
// edge of a filled one from (50, 20) to (70, 40).
struct Across {
  std::vector<uint32_t> outline, filled;
};

Across drawn(int lineSize) {
  TestBundle bundle;
  const std::string made = bundle.author("a.vmov", fmt::format(R"(
    f = new(#shape)
    f.shapeType = #rect
    f.filled = 1
    f.pattern = 1
    f.lineSize = {0}
    r = new(#shape)
    r.shapeType = #rect
    r.filled = 0
    r.lineSize = {0}
    beginRecording
    sprite(1).member = f
    sprite(1).rect = rect(50, 20, 70, 40)
    sprite(1).color = rgb(0, 0, 0)
    sprite(1).lineSize = {0}
    sprite(2).member = r
    sprite(2).rect = rect(10, 20, 30, 40)
    sprite(2).color = rgb(0, 0, 0)
    sprite(2).lineSize = {0}
    updateFrame
    endRecording)",
                                                               lineSize));
  EXPECT_EQ(made, "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  Across across;
  for (int x = 8; x <= 13; ++x) across.outline.push_back(player.pixel(x, 30) & 0xFF);
  for (int y = 18; y <= 23; ++y) across.filled.push_back(player.pixel(60, y) & 0xFF);
  return across;
}

TEST(ShapeSprites, OutlinesCoverWholePixelsInsideTheRect) {
  const struct {
    int lineSize;
    std::vector<uint32_t> outline, filled;
  } cases[] = {
      {1, {255, 255, 0, 255, 255, 255}, {255, 255, 0, 0, 0, 0}},
      {2, {255, 255, 0, 0, 255, 255}, {255, 255, 0, 0, 0, 0}},
  };
  for (const auto& [lineSize, outline, filled] : cases) {
    const Across across = drawn(lineSize);
    EXPECT_EQ(across.outline, outline) << lineSize;
    EXPECT_EQ(across.filled, filled) << lineSize;
  }
}

// Each shape is drawn into a 20 by 20 image of each depth when the movie starts, and its pixels read back: 1 where a
// probe finds ink, 0 where it finds the image's white.
constexpr const char* kShapesAtEachDepth = R"(on startMovie
  repeat with d in [1, 2, 4, 8, 16, 32]
    white = image(1, 1, d).getPixel(0, 0)
    drawn = [:]
    a = image(20, 20, d)
    a.fill(rect(2, 2, 18, 18), [#shapeType: #oval, #color: rgb(0, 0, 0)])
    drawn[#oval] = [a, point(10, 10), point(3, 3)]
    a = image(20, 20, d)
    a.fill(rect(2, 2, 18, 18), [#shapeType: #roundRect, #color: rgb(0, 0, 0)])
    drawn[#roundRect] = [a, point(10, 2), point(2, 2)]
    a = image(20, 20, d)
    a.fill(rect(2, 2, 18, 18), [#shapeType: #rect, #lineSize: 2, #color: rgb(255, 255, 255), #bgColor: rgb(0, 0, 0)])
    drawn[#frame] = [a, point(3, 10), point(4, 10)]
    a = image(20, 20, d)
    a.draw(rect(0, 10, 20, 10), [#shapeType: #line, #lineSize: 1, #color: rgb(0, 0, 0)])
    drawn[#line] = [a, point(10, 10), point(10, 12)]
    a = image(20, 20, d)
    a.fill(rect(2, 2, 18, 18), rgb(0, 0, 0))
    drawn[#rect] = [a, point(2, 17), point(1, 17)]
    said = string(d) & ":"
    repeat with i = 1 to drawn.count
      probe = drawn[i]
      inked = []
      repeat with p in [probe[2], probe[3]]
        inked.add(probe[1].getPixel(p) <> white)
      end repeat
      put " " & drawn.getPropAt(i) & " " & inked[1] & inked[2] after said
    end repeat
    put said
  end repeat
end
)";

TEST(ImageShapes, DrawAtEveryDepth) {
  TestBundle bundle;
  // Ovals drawn while authoring into images of 1, 2 and 4 bits, shown on the stage side by side.
  const std::string made = bundle.author("a.vmov", R"(
    m = new(#script)
    m.scriptType = #movie
    m.scriptText = kMovie
    beginRecording
    repeat with i = 1 to 3
      a = image(20, 20, [1, 2, 4][i])
      a.fill(rect(2, 2, 18, 18), [#shapeType: #oval, #color: rgb(0, 0, 0)])
      b = new(#bitmap)
      b.image = a
      sprite(i).member = b
      sprite(i).rect = rect(30 * i, 10, 30 * i + 20, 30)
    end repeat
    updateFrame
    endRecording)",
                                         {{"kMovie", kShapesAtEachDepth}});
  ASSERT_EQ(made, "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  std::vector<std::string> lines;
  for (const int depth : {1, 2, 4, 8, 16, 32}) {
    lines.push_back(fmt::format(R"("{}: oval 10 roundRect 10 frame 10 line 10 rect 10")", depth));
  }
  EXPECT_EQ(player.output(), fmt::format("{}", fmt::join(lines, "\n")));
  for (const int left : {30, 60, 90}) {
    EXPECT_EQ(player.pixel(left + 10, 20), 0x000000u) << left;
    EXPECT_EQ(player.pixel(left + 1, 11), 0xFFFFFFu) << left;
  }
}

}  // namespace
}  // namespace ruvi
