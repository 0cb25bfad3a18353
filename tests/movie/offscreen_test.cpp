#include <gtest/gtest.h>

#include "graphics/port/port_drawing.h"
#include "movie/offscreen.h"
#include "stage/view/compositor.h"
#include "stage/view/movie_graphics.h"
#include "stage/view/stage_view.h"
#include "support/test_player.h"

namespace ruvi {
namespace {

constexpr ColorRecord kBlue = ColorRecord::fromRgb(0, 0, 255);

uint32_t firstPixel(const GfxPort& port) {
  const PixmapInfo pixels = gfx_GetPortBounds(port);
  return *reinterpret_cast<const uint32_t*>(pixels.base);
}

TEST(Offscreen, OpensResizesAndClosesInTheScreensFormat) {
  TestPlayer engine;
  Ref<GfxPort> buffer;
  EXPECT_FALSE(mov_GetOffscreenInfo(buffer));
  EXPECT_EQ(mov_ResizeOffscreen(engine.player(), buffer, {0, 0, 8, 8}), OffscreenResult::NotOpen);
  EXPECT_EQ(mov_CloseOffscreen(buffer), OffscreenResult::NotOpen);

  ASSERT_EQ(mov_OpenOffscreen(engine.player(), buffer, {100, 50, 140, 80}), OffscreenResult::Done);
  auto info = mov_GetOffscreenInfo(buffer);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->width, 40);
  EXPECT_EQ(info->height, 30);
  EXPECT_EQ(info->format, kFormatRgb32);  // the screens here are all 32 bits deep
  EXPECT_EQ(buffer->bounds(), (GfxRect{0, 0, 40, 30}));

  // The same size elsewhere keeps the pixmap and what it shows; another size makes a new one.
  gfx_FillRectWithColor(*buffer, buffer->bounds(), kBlue);
  const uint32_t blue = firstPixel(*buffer);
  const Pixmap* before = buffer->pixmap();
  EXPECT_EQ(mov_ResizeOffscreen(engine.player(), buffer, {0, 0, 40, 30}), OffscreenResult::Done);
  EXPECT_EQ(buffer->pixmap(), before);
  EXPECT_EQ(firstPixel(*buffer), blue);
  EXPECT_EQ(mov_ResizeOffscreen(engine.player(), buffer, {0, 0, 64, 16}), OffscreenResult::Done);
  info = mov_GetOffscreenInfo(buffer);
  ASSERT_TRUE(info);
  EXPECT_EQ(std::pair(info->width, info->height), std::pair(64, 16));

  const Ref<GfxPort> kept = buffer;
  EXPECT_EQ(mov_CloseOffscreen(buffer), OffscreenResult::Done);
  EXPECT_FALSE(mov_GetOffscreenInfo(buffer));
  EXPECT_EQ(kept->pixmap(), nullptr);  // closing lets the pixels go even while someone holds the port
}

TEST(Offscreen, TheStageImageFollowsTheViewAndGoesWithTheGraphics) {
  Ref<GfxPort> image;
  {
    TestPlayer engine;  // its movie context makes the graphics, and closes them after its movie
    ASSERT_TRUE(engine.context().graphics);
    StageView& view = engine.context().graphics->view;
    ASSERT_TRUE(stage_SetViewRect(view, 320, 240, 0, 0));
    ASSERT_TRUE(stage_ResizeViewPort(view, false));
    const auto info = mov_GetOffscreenInfo(view.updates.port);
    ASSERT_TRUE(info);
    EXPECT_EQ(std::pair(info->width, info->height), std::pair(320, 240));
    image = view.updates.port;
  }
  EXPECT_EQ(image->pixmap(), nullptr);
}

}  // namespace
}  // namespace ruvi
