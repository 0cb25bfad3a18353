// Worlds far larger than a hand-made scene: a chain of groups many thousands deep played in a movie, many models of
// one resource saved, loaded and copied, and a small file that declares huge textures.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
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

// Runs the authoring tool on a script file in `folder`, its output kept beside it; answers the most memory that it
// took, in kilobytes, or -1 when it did not end well. A child's peak counts the memory of the process that started it,
// in whose copy it ran until it took up its program, and this test's process is large: a small one in between starts
// the tool and reads its peak.
long authoringPeakKilobytes(const TempFolder& folder, const std::string& script, std::string& output) {
  const std::string scriptPath = folder / script, outputPath = folder / "output.txt", peakPath = folder / "peak.txt";
  static const char kStarter[] =
      "import os, sys\n"
      "child = os.posix_spawn(sys.argv[2], sys.argv[2:], os.environ)\n"
      "_, status, usage = os.wait4(child, 0)\n"
      "open(sys.argv[1], 'w').write(str(usage.ru_maxrss))\n"
      "sys.exit(os.waitstatus_to_exitcode(status))\n";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  char* const arguments[] = {const_cast<char*>("python3"),
                             const_cast<char*>("-c"),
                             const_cast<char*>(kStarter),
                             const_cast<char*>(peakPath.c_str()),
                             const_cast<char*>(RUVI_AUTHOR_PROGRAM),
                             const_cast<char*>(scriptPath.c_str()),
                             nullptr};
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, "python3", &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  std::ostringstream text;
  text << std::ifstream(outputPath).rdbuf();
  output = text.str();
  long peak = -1;
  std::ifstream(peakPath) >> peak;
  return peak;
}

// A file of 1,552 bytes declares eight textures of 8192 by 8192 pixels and holds no image for them. Each keeps the
// size it declares, and a script that reads it finds that size, but what the player holds follows what the file holds.
TEST(LargeWorld, EightHugeTexturesDeclaredWithoutImagesKeepTheirSizeButTakeLittleMemory) {
  TestBundle bundle;
  bundle.write("read.orm",
               "on main\n"
               "  w = new(#quellarin3d)\n"
               "  w.loadFile(\"" RUVI_FUZZ_CORPUS
               "/world_media/eight-huge-textures.w3d\")\n"
               "  sizes = []\n"
               "  repeat with i = 2 to w.textureCount()\n"
               "    sizes.add([w.texture(i).width, w.texture(i).height])\n"
               "  end repeat\n"
               "  put sizes\n"
               "end\n");
  std::string output;
  const long peak = authoringPeakKilobytes(bundle, "read.orm", output);
  EXPECT_EQ(output,
            " -- [[8192, 8192], [8192, 8192], [8192, 8192], [8192, 8192], [8192, 8192], [8192, 8192], "
            "[8192, 8192], [8192, 8192]]\n");
  constexpr long kMostKilobytes = 256 * 1024;
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, kMostKilobytes);
  std::printf("the authoring tool took at most %ld kB\n", peak);
}

}  // namespace
}  // namespace ruvi
