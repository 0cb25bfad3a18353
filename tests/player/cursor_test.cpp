// Cursors that scripts choose, as the desktop is asked to show them.
#include <gtest/gtest.h>

#include "platform/input/cursor.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

// Member 1 is a 1-bit 16 by 16 image with a black top-left corner; member 2 its mask, set on the top two rows.
const std::string kBitmaps = R"(m = new(#bitmap)
img = image(16, 16, 1)
img.setPixel(0, 0, rgb(0, 0, 0))
img.setPixel(1, 0, rgb(0, 0, 0))
m.image = img
m.regPoint = point(3, 4)
k = new(#bitmap)
mask = image(16, 16, 1)
mask.fill(0, 0, 16, 2, rgb(0, 0, 0))
k.image = mask
put [m.depth, k.depth]
)";

TEST(Cursors, BitmapMemberBecomesTheDesktopsCursor) {
  AuthoringSession session;
  ASSERT_EQ(session.run(kBitmaps + "cursor [m, k]"), "[1, 1]");
  const CursorChoice shown = ui_GetCursor();
  ASSERT_EQ(shown.kind, CursorKind::Bitmap);
  ASSERT_TRUE(shown.bitmap);
  EXPECT_EQ(shown.bitmap->width(), 16);
  EXPECT_EQ(shown.bitmap->hotSpot(), (GfxPoint{3, 4}));
  // Black where the image is set, white where only the mask is, clear outside the mask.
  EXPECT_EQ(shown.bitmap->pixel(0, 0), 0xFF000000);
  EXPECT_EQ(shown.bitmap->pixel(5, 1), 0xFFFFFFFF);
  EXPECT_EQ(shown.bitmap->pixel(5, 2), 0u);

  // Without a mask the black pixels are the shape; a registration point far in puts the hot spot in the middle.
  ASSERT_EQ(session.run("member(1).regPoint = point(20, 0)\ncursor [member(1)]"), "");
  EXPECT_EQ(ui_GetCursor().bitmap->hotSpot(), (GfxPoint{8, 8}));
  EXPECT_EQ(ui_GetCursor().bitmap->pixel(1, 0), 0xFF000000);
  EXPECT_EQ(ui_GetCursor().bitmap->pixel(2, 0), 0u);

  ASSERT_EQ(session.run("cursor 4"), "");
  EXPECT_EQ(ui_GetCursor().kind, CursorKind::BuiltIn);
  EXPECT_EQ(ui_GetCursor().id, kCursorWatch);
  EXPECT_FALSE(ui_GetCursor().bitmap);
}

TEST(Cursors, OnlyOneBitBitmapsMakeCursors) {
  AuthoringSession session;
  ASSERT_EQ(session.run(kBitmaps + "c = new(#bitmap)\nc.image = image(16, 16, 32)\ncursor [c]"), "[1, 1]");
  EXPECT_EQ(ui_GetCursor().kind, CursorKind::BuiltIn);
  EXPECT_EQ(ui_GetCursor().id, kCursorArrow);

  const CursorBits image{16, 16, 2, std::vector<uint8_t>(32)};
  const CursorBits smaller{8, 8, 1, std::vector<uint8_t>(8)};
  const CursorBits truncated{16, 16, 2, std::vector<uint8_t>(31)};
  EXPECT_TRUE(ui_MakeBitmapCursor(image, &image, {0, 0}));
  EXPECT_FALSE(ui_MakeBitmapCursor(image, &smaller, {0, 0}));
  EXPECT_FALSE(ui_MakeBitmapCursor(truncated, nullptr, {0, 0}));
}

}  // namespace
}  // namespace ruvi
