// Worlds far larger than a hand-made scene: a chain of groups many thousands deep played in a movie, and many models
// of one resource saved and loaded.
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

// Two thousand models of one box side by side and a chain of three hundred models, each the child of the one before,
// saved as a world file and loaded into a new member: every model comes back, in its place, with the resource.
TEST(LargeWorld, ManyModelsOfOneResourceAndALongChainOfModelsSaveAndLoadWhole) {
  TestBundle bundle;
  EXPECT_EQ(authored("m = new(#quellarin3d)\n"
                     "r = m.newModelResource(\"r\", #box)\n"
                     "repeat with i = 1 to 2000\n"
                     "  m.newModel(\"m\" & i, r).translate(i, 0, 0)\n"
                     "end repeat\n"
                     "p = m.group(\"World\")\n"
                     "repeat with i = 1 to 300\n"
                     "  c = m.newModel(\"c\" & i, r)\n"
                     "  c.parent = p\n"
                     "  c.translate(0, 1, 0)\n"
                     "  p = c\n"
                     "end repeat\n"
                     "m.savew3d(kFile)\n"
                     "n = new(#quellarin3d)\n"
                     "n.loadFile(kFile)\n"
                     "put [n.modelCount(), n.model(\"m2000\").worldPosition, n.model(\"c300\").worldPosition]\n"
                     "put [n.model(\"m1\").resource, n.model(\"c300\").resource, n.model(\"c300\").parent]",
                     {{"kFile", bundle / "many.w3d"}}),
            "[2300, vector(2000.0000, 0.0000, 0.0000), vector(0.0000, 300.0000, 0.0000)]\n"
            "[box(\"r\"), box(\"r\"), model(\"c299\")]");
}

}  // namespace
}  // namespace ruvi
