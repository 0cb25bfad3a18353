// Worlds far larger than a hand-made scene, played in a movie: a chain of groups many thousands deep, and clones made
// and deleted frame after frame.
#include <gtest/gtest.h>

#include <string>

#include "support/headless_player.h"

namespace ruvi {
namespace {

// A box at the end of a chain of 10,000 groups, each the child of the one before, lit by a white ambient light and
// drawn through the default camera at the centre of the sprite, picked by a ray down the camera's axis, and copied
// whole with its chain.
TEST(LargeWorld, AChainOfTenThousandGroupsDrawsPicksAndCopiesItsDeepestModel) {
  TestBundle bundle;
  authorWorldBehaviour(bundle,
                       "on beginSprite me\n"
                       "  w = sprite(1).member\n"
                       "  w.newLight(\"sun\", #ambient).color = rgb(255, 255, 255)\n"
                       "  g = w.newGroup(\"g1\")\n"
                       "  repeat with i = 2 to 10000\n"
                       "    h = w.newGroup(\"g\" & i)\n"
                       "    h.parent = g\n"
                       "    g = h\n"
                       "  end repeat\n"
                       "  d = w.newModel(\"deep\", w.newModelResource(\"r\", #box))\n"
                       "  d.parent = g\n"
                       "  put w.modelsUnderRay(vector(0, 0, 500), vector(0, 0, -1))\n"
                       "  put [w.modelCount(), w.groupCount()]\n"
                       "  c = w.group(\"g1\").clone(\"k1\")\n"
                       "  put [w.modelCount(), w.groupCount()]\n"
                       "  c.translate(1000, 0, 0)\n"
                       "end\n");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(3));
  EXPECT_EQ(player.output(), "[model(\"deep\")]\n[1, 10001]\n[2, 20001]");
  constexpr uint32_t kBackdrop = 0x000000;
  EXPECT_NE(player.pixel(200, 175), kBackdrop);
  EXPECT_EQ(player.pixel(110, 110), kBackdrop);
}

}  // namespace
}  // namespace ruvi
