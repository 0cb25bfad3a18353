// Shape sprites draw their outlines over whole pixels inside their rectangles.
#include <gtest/gtest.h>

#include <fmt/core.h>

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

}  // namespace
}  // namespace ruvi
