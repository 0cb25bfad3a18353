// Worlds far larger than a hand-made scene: a chain of groups many thousands deep played in a movie, and many models
// of one resource saved, loaded and copied.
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

// A deep copy of one model of a box that many share takes the copy's own shader list with its copy of the box, as one
// of a box that two share does: the world file grows by the same bytes for both, where the copy took the lists of every
// model of the box. The copy keeps its shader, and the others theirs, through a save and a load.
TEST(LargeWorld, ADeepCopyOfOneOfManyModelsOfOneResourceTakesOnlyItsOwn) {
  TestBundle bundle;
  EXPECT_EQ(authored("grown = []\n"
                     "repeat with count in [2, 300]\n"
                     "  w = new(#quellarin3d)\n"
                     "  r = w.newModelResource(\"r\", #box)\n"
                     "  repeat with i = 1 to count\n"
                     "    w.newModel(\"m\" & i, r)\n"
                     "  end repeat\n"
                     "  w.model(\"m1\").shaderList = w.newShader(\"red\", #standard)\n"
                     "  w.savew3d(kBefore)\n"
                     "  w.model(\"m1\").cloneDeep(\"d\")\n"
                     "  w.savew3d(kAfter)\n"
                     "  grown.add(file(kAfter).size - file(kBefore).size)\n"
                     "  n = new(#quellarin3d)\n"
                     "  n.loadFile(kAfter)\n"
                     "  put [n.model(\"d\").resource, n.model(\"d\").shader, n.model(\"m1\").shader, "
                     "n.model(\"m2\").shader]\n"
                     "end repeat\n"
                     "put grown[1] = grown[2]",
                     {{"kBefore", bundle / "before.w3d"}, {"kAfter", bundle / "after.w3d"}}),
            "[box(\"r-copy1\"), shader(\"red-copy1\"), shader(\"red\"), shader(\"DefaultShader\")]\n"
            "[box(\"r-copy1\"), shader(\"red-copy1\"), shader(\"red\"), shader(\"DefaultShader\")]\n"
            "1");
}

// Five thousand models made, each given a shader, and deleted leave nothing of theirs behind: a model made later under
// one of their names starts with the resource's shaders, and the world saves as large as one that never held them.
TEST(LargeWorld, AWorldThatMadeAndDeletedFiveThousandModelsSavesAsOneThatNeverHeldThem) {
  TestBundle bundle;
  EXPECT_EQ(authored("w = new(#quellarin3d)\n"
                     "r = w.newModelResource(\"r\", #box)\n"
                     "w.newModel(\"b\", r)\n"
                     "gold = w.newShader(\"gold\", #standard)\n"
                     "w.savew3d(kNever)\n"
                     "repeat with i = 1 to 5000\n"
                     "  w.newModel(\"m\" & i, r).shaderList = gold\n"
                     "  w.deleteModel(\"m\" & i)\n"
                     "end repeat\n"
                     "put w.modelCount()\n"
                     "put w.newModel(\"m1\", r).shaderList\n"
                     "w.deleteModel(\"m1\")\n"
                     "w.savew3d(kHeld)\n"
                     "put file(kHeld).size - file(kNever).size",
                     {{"kNever", bundle / "never.w3d"}, {"kHeld", bundle / "held.w3d"}}),
            "1\n"
            "[shader(\"DefaultShader\"), shader(\"DefaultShader\"), shader(\"DefaultShader\"), "
            "shader(\"DefaultShader\"), shader(\"DefaultShader\"), shader(\"DefaultShader\")]\n"
            "0");
}

}  // namespace
}  // namespace ruvi
