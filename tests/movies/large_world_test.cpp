// Worlds far larger than a hand-made scene: a chain of groups many thousands deep played in a movie, many models of
// one resource saved, loaded and copied, and a small file that declares huge textures.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/window.h"
#include "shell/engine.h"
#include "support/headless_player.h"
#include "support/peak_memory.h"
#include "support/picture.h"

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

// A script's extruder given 16,200 small squares (64,800 points, about a long text's outlines) saves as a world file
// and loads back whole: the loaded model draws its letter in several meshes. Before, the file's reader counted each of
// its outline commands as a curve of ten points, so the save was refused as "would not load back".
TEST(LargeWorld, AnExtruderOfSixteenThousandSquaresSavesAndLoadsBack) {
  TestBundle bundle;
  EXPECT_EQ(authored("w = new(#quellarin3d)\n"
                     "r = w.newModelResource(\"x\", #extruder)\n"
                     "v = []\n"
                     "repeat with i = 0 to 16199\n"
                     "  x = (i mod 200) * 3\n"
                     "  y = (i / 200) * 3\n"
                     "  v.add(#newCurve)\n"
                     "  v.add([#vertex: [x, y]])\n  v.add([#vertex: [x + 1, y]])\n"
                     "  v.add([#vertex: [x + 1, y + 1]])\n  v.add([#vertex: [x, y + 1]])\n"
                     "end repeat\n"
                     "r.vertexList = v\n"
                     "w.newModel(\"x\", r)\n"
                     "w.savew3d(kFile)\n"
                     "n = new(#quellarin3d)\n"
                     "n.loadFile(kFile)\n"
                     "put [n.model(\"x\").resource, n.model(\"x\").shaderList.count > 1]",
                     {{"kFile", bundle / "squares.w3d"}}),
            "[extruder(\"x\"), 1]");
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

// Shaders of every kind made, worn and deleted, by name and by index, leave their materials only to their names: a
// shader made later under one of their names draws with the colour that its namesake was given, and the world saves
// as large as one that never held them.
TEST(LargeWorld, AWorldThatMadeAndDeletedShadersSavesAsOneThatNeverHeldThem) {
  TestBundle bundle;
  EXPECT_EQ(authored("w = new(#quellarin3d)\n"
                     "b = w.newModel(\"b\", w.newModelResource(\"r\", #box))\n"
                     "w.savew3d(kNever)\n"
                     "kinds = [#standard, #painter, #inker, #engraver, #newsPrint, #normalMap, #fresnel]\n"
                     "repeat with i = 1 to 700\n"
                     "  s = w.newShader(\"s\" & i, kinds[1 + i mod kinds.count])\n"
                     "  s.diffuse = rgb(200, 10, 10)\n"
                     "  b.shaderList[1] = s\n"
                     "  b.shaderList[1] = w.shader(1)\n"
                     "  if i mod 2 then\n"
                     "    w.deleteShader(\"s\" & i)\n"
                     "  else\n"
                     "    w.deleteShader(w.shaderCount())\n"
                     "  end if\n"
                     "end repeat\n"
                     "put w.shaderCount()\n"
                     "put w.newShader(\"s7\", #standard).diffuse\n"
                     "w.deleteShader(\"s7\")\n"
                     "w.savew3d(kHeld)\n"
                     "put file(kHeld).size - file(kNever).size",
                     {{"kNever", bundle / "never.w3d"}, {"kHeld", bundle / "held.w3d"}}),
            "1\nrgb(200, 10, 10)\n0");
}

// A file of 1,552 bytes declares eight textures of 8192 by 8192 pixels and holds no image for them. Each keeps the
// size it declares, and a script that reads it finds that size, but what the player holds follows what the file holds:
// read, drawn on eight models, or saved. Drawn, each shows its placeholder's colour as a texture made from an image of
// that colour does, and beside them a texture made from a picture shows it, as does a declared one given a picture.
// The file's textures are of R, G, B, A pixels, whose alpha of 0x75 a texture's default render format of one bit of
// alpha leaves unseen, so they are drawn at eight bits of alpha; a copy that declares them as R, G, B is drawn in the
// default format.
TEST(LargeWorld, EightHugeTexturesDeclaredWithoutImagesKeepTheirSizeButTakeLittleMemory) {
  constexpr long kMostKilobytes = kSanitizerKilobytes + 256 * 1024;
  constexpr uint8_t kPlaceholder = 0x75;  // every byte of a declared image's pixels
  std::ifstream finding(RUVI_FUZZ_CORPUS "/world_media/eight-huge-textures.w3d", std::ios::binary);
  const std::string declared{std::istreambuf_iterator<char>(finding), {}};
  ASSERT_EQ(declared.size(), 1552u);
  {
    TestBundle bundle;
    bundle.write("huge.w3d", declared);
    bundle.write("read.orm",
                 "on main\n"
                 "  w = new(#quellarin3d)\n"
                 "  w.loadFile(\"huge.w3d\")\n"
                 "  sizes = []\n"
                 "  repeat with i = 2 to w.textureCount()\n"
                 "    sizes.add([w.texture(i).width, w.texture(i).height])\n"
                 "  end repeat\n"
                 "  put sizes\n"
                 "end\n");
    std::string output;
    const long peak = peakKilobytes(bundle, {RUVI_AUTHOR_PROGRAM, "read.orm"}, output);
    EXPECT_EQ(output,
              " -- [[8192, 8192], [8192, 8192], [8192, 8192], [8192, 8192], [8192, 8192], [8192, 8192], "
              "[8192, 8192], [8192, 8192]]\n");
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, kMostKilobytes);
    std::printf("the authoring tool took at most %ld kB to read the widths\n", peak);
  }

  // Each declaration is the name, the kind 7, the width and height as 32-bit numbers and the pixel format.
  const std::string declaration = std::string("\x07\x00\x20\x00\x00\x00\x20\x00\x00", 9);
  std::map<uint8_t, int> greys;  // a channel of the placeholder's colour as shown, by format
  for (const uint8_t format : {4, 3}) {
    SCOPED_TRACE(format);
    std::string file = declared;
    size_t found = 0;
    for (size_t at = file.find(declaration); at != std::string::npos; at = file.find(declaration, at + 1), ++found) {
      ASSERT_EQ(static_cast<uint8_t>(file[at + declaration.size()]), 4);
      file[at + declaration.size()] = static_cast<char>(format);
    }
    ASSERT_EQ(found, 8u);
    TestBundle bundle;
    bundle.write("huge.w3d", file);
    // Ten boxes in two rows of five: t0 to t7, then a texture of the placeholder's colour and a checked picture.
    // At the third frame the widths are read and t7 is given the picture; at the sixth they are read again and the
    // world is saved.
    const std::string behaviour = fmt::format(
        "property frames\n"
        "on beginSprite me\n"
        "  frames = 0\n"
        "  w = sprite(1).member\n"
        "  w.loadFile(\"huge.w3d\")\n"
        "  sprite(1).camera.transform.position = vector(0, 0, 600)\n"
        "  plain = image(64, 64, 32, 8)\n"
        "  plain.fill(plain.rect, rgb({0}, {0}, {0}))\n"
        "  plain.setAlpha({1})\n"
        "  w.newTexture(\"plain\", #fromImageObject, plain)\n"
        "  w.newTexture(\"checked\", #fromImageObject, checked())\n"
        "  if {2} then\n"
        "    repeat with i = 2 to w.textureCount()\n"
        "      w.texture(i).renderFormat = #rgba8888\n"
        "    end repeat\n"
        "  end if\n"
        "  repeat with i = 1 to 10\n"
        "    r = w.newModelResource(\"r\" & i, #box)\n"
        "    r.width = 50\n"
        "    r.height = 50\n"
        "    r.length = 50\n"
        "    s = w.newShader(\"s\" & i, #standard)\n"
        "    if i <= 8 then s.texture = w.texture(\"t\" & (i - 1))\n"
        "    if i = 9 then s.texture = w.texture(\"plain\")\n"
        "    if i = 10 then s.texture = w.texture(\"checked\")\n"
        "    m = w.newModel(\"m\" & i, r)\n"
        "    m.shaderList = s\n"
        "    m.translate(-180 + 90 * ((i - 1) mod 5), 50 - 100 * ((i - 1) / 5), 0)\n"
        "  end repeat\n"
        "end\n"
        "on checked\n"
        "  art = image(64, 64, 32)\n"
        "  art.fill(art.rect, rgb(250, 250, 250))\n"
        "  art.fill(rect(0, 0, 32, 32), rgb(30, 160, 80))\n"
        "  art.fill(rect(32, 32, 64, 64), rgb(30, 160, 80))\n"
        "  return art\n"
        "end\n"
        "on widths w\n"
        "  sizes = []\n"
        "  repeat with i = 2 to w.textureCount()\n"
        "    sizes.add(w.texture(i).width)\n"
        "  end repeat\n"
        "  put sizes\n"
        "end\n"
        "on exitFrame me\n"
        "  frames = frames + 1\n"
        "  w = sprite(1).member\n"
        "  if frames = 3 then\n"
        "    widths(w)\n"
        "    w.texture(\"t7\").image = checked()\n"
        "  end if\n"
        "  if frames = 6 then\n"
        "    widths(w)\n"
        "    w.savew3d(\"saved.w3d\")\n"
        "  end if\n"
        "end\n",
        kPlaceholder, format == 4 ? kPlaceholder : 255, format == 4 ? "TRUE" : "FALSE");
    ASSERT_EQ(authorWorldBehaviour(bundle, behaviour,
                                   {.rect = "rect(0, 0, 640, 480)", .frames = 1, .frameScript = kLoopOnFrame}),
              "");
    std::string output;
    const long peak =
        peakKilobytes(bundle, {RUVI_PROGRAM, "--headless", "--ticks", "40", "--screenshot", "shot.png", "."}, output);
    EXPECT_EQ(output,
              " -- [8192, 8192, 8192, 8192, 8192, 8192, 8192, 8192, 64, 64]\n"
              " -- [8192, 8192, 8192, 8192, 8192, 8192, 8192, 64, 64, 64]\n");
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, kMostKilobytes);
    std::printf("the player took at most %ld kB to draw the textures of format %d\n", peak, format);

    const std::optional<Picture> shot = readPicture(bundle / "shot.png");
    ASSERT_TRUE(shot);
    // The middle of each box's front, as the camera at 600 shows a face at 25 in front of the boxes' middles.
    const auto front = [&](int box, int dx = 0, int dy = 0) {
      constexpr double kScale = 1.416;  // pixels a unit at the faces' depth
      const int x = 320 + static_cast<int>(std::lround((-180 + 90 * (box % 5)) * kScale)) + dx;
      const int y = 240 - static_cast<int>(std::lround((50 - 100 * (box / 5)) * kScale)) + dy;
      return shot->pixel(x, y);
    };
    constexpr uint32_t kBackdrop = 0x000000;
    for (int box = 0; box < 7; ++box) EXPECT_EQ(front(box), front(8)) << "t" << box;
    const uint32_t grey = front(8);
    EXPECT_NE(grey, kBackdrop);
    EXPECT_EQ(grey >> 16, grey & 0xFF);
    EXPECT_EQ(grey >> 16, (grey >> 8) & 0xFF);
    greys[format] = static_cast<int>(grey & 0xFF);
    // The picture's four squares, on the picture's own texture and on t7.
    bool green = false, white = false;
    for (const int dx : {-15, 15}) {
      for (const int dy : {-15, 15}) {
        const uint32_t shown = front(9, dx, dy);
        EXPECT_EQ(front(7, dx, dy), shown);
        green = green || ((shown >> 8) & 0xFF) > (shown >> 16) + 60;
        white = white || (shown >> 16) > 150;
      }
    }
    EXPECT_TRUE(green && white);

    // The save holds the declarations as they came, with the declared size: no pixels of that size.
    EXPECT_LT(std::filesystem::file_size(bundle / "saved.w3d"), 64u * 1024);
    bundle.write("reread.orm",
                 "on main\n"
                 "  w = new(#quellarin3d)\n"
                 "  w.loadFile(\"saved.w3d\")\n"
                 "  sizes = []\n"
                 "  repeat with i = 0 to 7\n"
                 "    sizes.add([w.texture(\"t\" & i).width, w.texture(\"t\" & i).height])\n"
                 "  end repeat\n"
                 "  put sizes\n"
                 "end\n");
    const long reread = peakKilobytes(bundle, {RUVI_AUTHOR_PROGRAM, "reread.orm"}, output);
    EXPECT_EQ(output,
              " -- [[8192, 8192], [8192, 8192], [8192, 8192], [8192, 8192], [8192, 8192], [8192, 8192], "
              "[8192, 8192], [64, 64]]\n");
    EXPECT_GT(reread, 0);
    EXPECT_LT(reread, kMostKilobytes);
  }
  // Unblended, the lit colour; blended over the black backdrop, that colour at the placeholder's alpha.
  EXPECT_NEAR(greys[4], greys[3] * kPlaceholder / 255.0, 1.0);
}

// The huge textures as a backdrop and as an overlay are placed at the size that they declare, which their one pixel
// of upload leaves as it is: each, scaled down by 128, covers 64 by 64 pixels of the stage, in the colour that an
// overlay of a 64 by 64 image of the placeholder shows beside them, and nothing past its edge. Scaled by 1, one covers
// the stage from its place on.
TEST(LargeWorld, HugeTexturesDeclaredWithoutImagesLieUnderAndOverTheSceneAtTheirSize) {
  std::ifstream finding(RUVI_FUZZ_CORPUS "/world_media/eight-huge-textures.w3d", std::ios::binary);
  TestBundle bundle;
  bundle.write("huge.w3d", std::string{std::istreambuf_iterator<char>(finding), {}});
  ASSERT_EQ(authorWorldBehaviour(bundle,
                                 "on beginSprite me\n"
                                 "  w = sprite(1).member\n"
                                 "  w.loadFile(the moviePath & \"huge.w3d\")\n"
                                 "  c = sprite(1).camera\n"
                                 "  plain = image(64, 64, 32, 8)\n"
                                 "  plain.fill(plain.rect, rgb(117, 117, 117))\n"
                                 "  plain.setAlpha(117)\n"
                                 "  w.newTexture(\"plain\", #fromImageObject, plain)\n"
                                 "  repeat with i = 2 to w.textureCount()\n"
                                 "    w.texture(i).renderFormat = #rgba8888\n"
                                 "  end repeat\n"
                                 "  c.addBackdrop(w.texture(\"t0\"), point(0, 0), 0)\n"
                                 "  c.backdrop[1].scale = 1.0 / 128\n"
                                 "  c.addOverlay(w.texture(\"t1\"), point(100, 0), 0)\n"
                                 "  c.overlay[1].scale = 1.0 / 128\n"
                                 "  c.addOverlay(w.texture(\"plain\"), point(200, 0), 0)\n"
                                 "  c.addOverlay(w.texture(\"t2\"), point(300, 200), 0)\n"
                                 "  put w.texture(\"t0\").width, w.texture(\"t1\").height\n"
                                 "end\n",
                                 {.rect = "rect(0, 0, 640, 480)", .frames = 1, .frameScript = kLoopOnFrame}),
            "");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(6));
  EXPECT_EQ(player.output(), "8192 8192");
  const Frame frame = player.engine().window().shown();
  const auto pixel = [&](int x, int y) { return frame.at(x, y) & 0xFFFFFF; };
  constexpr uint32_t kBlack = 0x000000;
  const uint32_t placeholder = pixel(232, 32);
  EXPECT_NE(placeholder, kBlack);
  for (const int left : {0, 100}) {
    SCOPED_TRACE(left);
    int covered = 0;
    for (int y = 0; y < 70; ++y) {
      for (int x = left; x < left + 70; ++x) covered += pixel(x, y) == placeholder;
    }
    EXPECT_EQ(covered, 64 * 64);
    EXPECT_EQ(pixel(left + 63, 63), placeholder);
    EXPECT_EQ(pixel(left + 64, 32), kBlack);
    EXPECT_EQ(pixel(left + 32, 64), kBlack);
  }
  EXPECT_EQ(pixel(299, 210), kBlack);
  for (const auto& [x, y] : {std::pair(300, 200), std::pair(639, 479), std::pair(450, 300)}) {
    EXPECT_EQ(pixel(x, y), placeholder) << x << ", " << y;
  }
}

}  // namespace
}  // namespace ruvi
