// What a world shows on the stage as scripts dress it: overlays and backdrops of their textures' size and blend, the
// size that a saved texture reads, a damaged picture, the sizes a primitive refuses, the shaders that a mesh's faces
// name, a plane turned over, a subdivided mesh, an inker's lines, a progressive mesh coded by hand, a camera's own
// rectangle, a blended model in front of an opaque one, particles coloured by their speed, and texture layers mapped
// from the view and the lights. Each movie's sprite shows its world at (100, 100) to (300, 250) on a black backdrop,
// and the pixels of the played frames are read back.
#include <fmt/core.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "3d/worldfile/hand_coded_stream.h"
#include "3d/worldfile/hand_laid_world.h"
#include "platform/window/window.h"
#include "shell/engine.h"
#include "support/core_world.h"
#include "support/headless_player.h"
#include "support/progressive_mesh.h"
#include "support/script_cases.h"

namespace ruvi {
namespace {

// A behaviour whose beginSprite runs the statements, on the sprite's member `w` and camera `c`, and that holds the
// movie on its frame.
std::string onBeginSprite(const std::string& statements) {
  return "on beginSprite me\n"
         "  w = sprite(1).member\n"
         "  c = sprite(1).camera\n" +
         statements +
         "end\n"
         "on exitFrame me\n"
         "  go the frame\n"
         "end\n";
}

// The screen's pixels after some frames of a movie with the behaviour.
struct PlayedWorld {
  explicit PlayedWorld(const std::string& behaviour, int ticks = 4, const BehaviourSprite& sprite = {}) {
    EXPECT_EQ(authorWorldBehaviour(bundle, behaviour, sprite), "");
    player.emplace(bundle);
    EXPECT_TRUE(player->tick(ticks));
  }
  uint32_t pixel(int x, int y) { return player->pixel(x, y); }

  TestBundle bundle;
  std::optional<HeadlessPlayer> player;
};

// Each channel within a step or two of the one expected, for what blending rounds.
bool near(uint32_t actual, uint32_t expected) {
  for (const int shift : {16, 8, 0}) {
    if (std::abs(int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > 2) return false;
  }
  return true;
}

// Plays the bundle's movie for the ticks given into player and gives what it logged on standard error meanwhile.
std::string playLogged(TestBundle& bundle, std::optional<HeadlessPlayer>& player, int ticks) {
  ::testing::internal::CaptureStderr();
  player.emplace(bundle);
  EXPECT_TRUE(player->tick(ticks));
  return ::testing::internal::GetCapturedStderr();
}

// Plays a movie that shows a texture of 16 pixels as an overlay at its sprite's corner and puts the texture's width:
// the log names nothing damaged and each pixel given is near its colour.
void expectTheOverlayShows(TestBundle& bundle, std::initializer_list<std::tuple<int, int, uint32_t>> pixels) {
  std::optional<HeadlessPlayer> player;
  const std::string errors = playLogged(bundle, player, 4);
  EXPECT_EQ(player->output(), "16");
  EXPECT_EQ(errors.find("is damaged"), std::string::npos) << errors;
  for (const auto& [x, y, colour] : pixels)
    EXPECT_PRED2(near, player->pixel(x, y), colour)
        << std::hex << player->pixel(x, y) << std::dec << " at " << x << ", " << y;
}

struct PixelCase {
  int x, y;
  uint32_t colour;
};

void expectPixels(PlayedWorld& world, std::initializer_list<PixelCase> cases) {
  for (const PixelCase& c : cases) {
    EXPECT_PRED2(near, world.pixel(c.x, c.y), c.colour)
        << std::hex << world.pixel(c.x, c.y) << " at " << std::dec << c.x << ", " << c.y;
  }
}

// The movie printed `output` and shows the pixels.
void expectShown(PlayedWorld& world, std::string_view output, std::initializer_list<PixelCase> pixels) {
  EXPECT_EQ(world.player->output(), output);
  expectPixels(world, pixels);
}

// Script lines that make the plane model "m", `size` units square, whose shader shows only its emissive `colour`.
std::string emissivePlane(int size, std::string_view colour) {
  return fmt::format(
      "  r = w.newModelResource(\"p\", #plane)\n  r.width = {0}\n  r.length = {0}\n"
      "  s = w.newShader(\"s\", #standard)\n  s.texture = VOID\n  s.emissive = {1}\n  s.diffuse = rgb(0, 0, 0)\n"
      "  s.specular = rgb(0, 0, 0)\n  w.newModel(\"m\", r).shaderList = s\n",
      size, colour);
}

constexpr uint32_t kBackdrop = 0x000000, kStage = 0xFFFFFF;

constexpr const char* kLinearFog = "  c.fog.decayMode = #linear\n  c.fog.near = 100\n  c.fog.far = 400\n";

// A behaviour whose world is lit by a white ambient light alone and shows a box, the front face 250 from the camera,
// in the shader `s` that `shader` makes; the camera's fog is blue and, by `fog`, set and on, or off when it is empty.
std::string litBoxUnderFog(const std::string& shader, const std::string& fog) {
  return onBeginSprite(
      "  w.light(\"UIAmbient\").color = rgb(255, 255, 255)\n"
      "  w.light(\"UIDirectional\").color = rgb(0, 0, 0)\n" +
      shader +
      "  m = w.newModel(\"box\", w.newModelResource(\"b\", #box))\n"
      "  m.shaderList = s\n"
      "  m.transform.position = vector(0, 0, -25)\n"
      "  c.fog.color = rgb(0, 0, 255)\n"
      "  c.fog.enabled = " +
      (fog.empty() ? "FALSE" : "TRUE") + "\n" + fog);
}

// Linear fog from 100 to 400 blends a face 250 from the eye half with the fog's blue. What it blends is the lit colour
// clamped to 1 first: emissive (200, 100, 50) and ambient (200, 200, 200) under a white ambient light light the face
// (255, 255, 250), fogged to (127.5, 127.5, 252.5), with a white texture or none.
TEST(WorldDrawing, FogBlendsTheLitColourClampedToOne) {
  for (const std::string texture : {"void", "w.newTexture(\"white\", #fromImageObject, i)"}) {
    SCOPED_TRACE(texture);
    PlayedWorld world(
        litBoxUnderFog("  i = image(8, 8, 32)\n"
                       "  i.fill(i.rect, rgb(255, 255, 255))\n"
                       "  s = w.newShader(\"lit\", #standard)\n"
                       "  s.texture = " +
                           texture +
                           "\n"
                           "  s.emissive = rgb(200, 100, 50)\n"
                           "  s.ambient = rgb(200, 200, 200)\n"
                           "  s.diffuse = rgb(0, 0, 0)\n"
                           "  s.specular = rgb(0, 0, 0)\n",
                       kLinearFog));
    expectShown(world, "", {{200, 175, 0x8080FC}});
  }
}

// Fog switched on with its defaults, exponential to 1000, leaves exp(-ln 100 * 250 / 1000) = 0.3162 of the white
// face 250 from the eye and gives the rest to the fog's blue, (80.6, 80.6, 255), as the camera made and as it reads
// back from a world file. Before, the camera made drew no fog at all until a save and a load gave it its density.
TEST(WorldDrawing, FogOnWithItsDefaultsShowsAsItDoesOnceSaved) {
  const char* kWhite =
      "  s = w.newShader(\"lit\", #standard)\n"
      "  s.texture = void\n"
      "  s.emissive = rgb(255, 255, 255)\n"
      "  s.ambient = rgb(0, 0, 0)\n"
      "  s.diffuse = rgb(0, 0, 0)\n"
      "  s.specular = rgb(0, 0, 0)\n";
  for (const std::string again : {"", "  w.savew3d(f)\n  w.resetWorld()\n  w.loadFile(f)\n"}) {
    SCOPED_TRACE(again);
    PlayedWorld world(litBoxUnderFog(kWhite, "  f = the moviePath & \"fog.w3d\"\n" + again));
    expectShown(world, "", {{200, 175, 0x5151FF}});
  }
}

// Passes drawn over the first under the same fog take the fog once: half of (100, 0, 0) lit plus (128, 128, 128)
// added by the first layer, half of the fog's blue, is (114, 64, 191.5). A highlight's pass, drawn where the shader
// shines, adds no blue where no light gives a highlight, and a white layer that modulates in a pass of its own changes
// nothing.
TEST(WorldDrawing, FogCoversPassesDrawnOverTheFirstOnce) {
  const std::pair<const char*, const char*> cases[] = {
      {"added", ""},
      {"added and a highlight", "  s.specular = rgb(255, 255, 255)\n"},
      {"added and modulated by white",
       "  i.fill(i.rect, rgb(255, 255, 255))\n"
       "  s.textureList[2] = w.newTexture(\"white\", #fromImageObject, i)\n"},
  };
  for (const auto& [name, statements] : cases) {
    SCOPED_TRACE(name);
    PlayedWorld world(litBoxUnderFog(std::string("  i = image(8, 8, 32)\n"
                                                 "  i.fill(i.rect, rgb(128, 128, 128))\n"
                                                 "  s = w.newShader(\"lit\", #standard)\n"
                                                 "  s.textureList[1] = w.newTexture(\"grey\", #fromImageObject, i)\n"
                                                 "  s.blendFunctionList[1] = #add\n"
                                                 "  s.emissive = rgb(100, 0, 0)\n"
                                                 "  s.ambient = rgb(0, 0, 0)\n"
                                                 "  s.diffuse = rgb(0, 0, 0)\n"
                                                 "  s.specular = rgb(0, 0, 0)\n"
                                                 "  s.shininess = 30\n") +
                                         statements +
                                         "  repeat with t in s.textureList\n"
                                         "    if t <> VOID then t.renderFormat = #rgba8888\n"
                                         "  end repeat\n",
                                     kLinearFog));
    expectShown(world, "", {{200, 175, 0x7240C0}});
  }
}

// A red 64 by 64 backdrop at the sprite's corner covers 64 by 64 pixels there; a green overlay of the same size
// across its lower right quarter, at blend 50, shows half over the backdrop and half over the black. Neither is a
// model of the world.
TEST(WorldDrawing, OverlaysAndBackdropsCoverTheirTexturesAtTheirBlend) {
  PlayedWorld world(
      onBeginSprite("  repeat with colour in [rgb(255, 0, 0), rgb(0, 255, 0)]\n"
                    "    i = image(64, 64, 32)\n"
                    "    i.fill(i.rect, colour)\n"
                    "    w.newTexture(\"t\" & w.textureCount(), #fromImageObject, i)\n"
                    "  end repeat\n"
                    "  c.addBackdrop(w.texture(2), point(0, 0), 0)\n"
                    "  c.addOverlay(w.texture(3), point(32, 32), 0)\n"
                    "  c.overlay[1].blend = 50\n"
                    "  put w.modelCount()\n"));
  EXPECT_EQ(world.player->output(), "0");
  constexpr uint32_t kRed = 0xFF0000, kBlack = 0x000000, kHalfGreen = 0x008000, kRedAndGreen = 0x808000;
  expectPixels(world, {
                          {100, 100, kRed},
                          {163, 131, kRed},
                          {164, 120, kBlack},
                          {120, 164, kBlack},
                          {150, 150, kRedAndGreen},
                          {163, 163, kRedAndGreen},
                          {195, 195, kHalfGreen},
                          {196, 180, kBlack},
                          {180, 196, kBlack},
                      });
}

// A 4 by 4 texture, red on its left half and blue on its right, drawn eight times its size as a backdrop at the
// sprite's corner and as an overlay 64 pixels right of it, shows each edge in that edge's own colour, as a picture
// placed once; filtered as a repeating texture, the outer columns took nearly half of the other edge's colour.
TEST(WorldDrawing, AScaledOverlayOrBackdropShowsEachEdgeInItsOwnColour) {
  PlayedWorld world(
      onBeginSprite("  i = image(4, 4, 32)\n"
                    "  i.fill(rect(0, 0, 2, 4), rgb(255, 0, 0))\n"
                    "  i.fill(rect(2, 0, 4, 4), rgb(0, 0, 255))\n"
                    "  t = w.newTexture(\"t\", #fromImageObject, i)\n"
                    "  c.addBackdrop(t, point(0, 0), 0)\n"
                    "  c.backdrop[1].scale = 8\n"
                    "  c.addOverlay(t, point(64, 0), 0)\n"
                    "  c.overlay[1].scale = 8\n"));
  constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;
  for (const int left : {100, 164}) {
    SCOPED_TRACE(left);
    expectPixels(world, {{left, 100, kRed},
                         {left, 131, kRed},
                         {left + 3, 116, kRed},
                         {left + 28, 116, kBlue},
                         {left + 31, 100, kBlue},
                         {left + 31, 131, kBlue},
                         {left + 32, 116, kBackdrop}});
  }
}

// A layer item shows its texture at the texture's own size also when the texture changes under it: a backdrop of a
// 64 by 32 red texture whose image is then replaced by a green one of 16 by 48, and one whose texture is deleted, the
// item changed meanwhile, and made again of the green image, each cover 16 by 48 pixels at the sprite's corner.
// Before, the first stayed 64 by 32, the new picture squeezed into it, and the second kept the size of no picture.
TEST(WorldDrawing, ABackdropShowsItsTexturesNewPictureAtItsOwnSize) {
  const std::string images =
      "  i = image(64, 32, 32)\n"
      "  i.fill(i.rect, rgb(255, 0, 0))\n"
      "  j = image(16, 48, 32)\n"
      "  j.fill(j.rect, rgb(0, 255, 0))\n"
      "  t = w.newTexture(\"t\", #fromImageObject, i)\n"
      "  c.addBackdrop(t, point(0, 0), 0)\n";
  for (const char* change : {"  t.image = j\n",
                             "  w.deleteTexture(\"t\")\n  c.backdrop[1].blend = 100\n"
                             "  w.newTexture(\"t\", #fromImageObject, j)\n"}) {
    SCOPED_TRACE(change);
    PlayedWorld world(onBeginSprite(images + change));
    constexpr uint32_t kGreen = 0x00FF00;
    expectPixels(
        world,
        {{100, 100, kGreen}, {115, 147, kGreen}, {116, 120, kBackdrop}, {140, 116, kBackdrop}, {108, 148, kBackdrop}});
  }
}

// A world file keeps no overlays, so a behaviour adds them as its sprite begins, from textures saved with the world:
// a blue 64 by 64 backdrop at the sprite's corner and a red overlay at (100, 40) cover 64 by 64 pixels each, as does
// a green overlay of a texture made while the movie plays, beside them. The world is the member's own, or one that the
// behaviour loads from a file just before.
TEST(WorldDrawing, LayersOfTexturesSavedWithTheWorldCoverTheirTexturesWhenAddedAsTheSpriteBegins) {
  const std::string textures =
      "repeat with colour in [rgb(0, 0, 255), rgb(255, 0, 0)]\n"
      "  i = image(64, 64, 32)\n"
      "  i.fill(i.rect, colour)\n"
      "  m.newTexture(\"saved\" & m.textureCount(), #fromImageObject, i)\n"
      "end repeat\n";
  for (const bool loaded : {false, true}) {
    SCOPED_TRACE(loaded ? "loaded from a file" : "the member's own");
    const BehaviourSprite saved{.setUp = textures + (loaded ? "m.savew3d(\"layers.w3d\")\n" : "m.saveWorld()\n")};
    PlayedWorld world(onBeginSprite(std::string(loaded ? "  w.loadFile(the moviePath & \"layers.w3d\")\n"
                                                         "  c = sprite(1).camera\n"
                                                       : "") +
                                    "  c.addBackdrop(w.texture(\"saved1\"), point(0, 0), 0)\n"
                                    "  c.addOverlay(w.texture(\"saved2\"), point(100, 40), 0)\n"
                                    "  i = image(64, 64, 32)\n"
                                    "  i.fill(i.rect, rgb(0, 255, 0))\n"
                                    "  c.addOverlay(w.newTexture(\"made\", #fromImageObject, i), point(0, 80), 0)\n"
                                    "  put w.texture(\"saved1\").type, w.textureCount()\n"),
                      4, saved);
    EXPECT_EQ(world.player->output(), "#importedFromFile 4");
    const Frame frame = world.player->engine().window().shown();
    constexpr uint32_t kBlue = 0x0000FF, kRed = 0xFF0000, kGreen = 0x00FF00, kBlack = 0x000000;
    const struct {
      const char* name;
      int left, top;
      uint32_t colour;
    } items[] = {{"backdrop", 100, 100, kBlue}, {"overlay", 200, 140, kRed}, {"made", 100, 180, kGreen}};
    for (const auto& item : items) {
      SCOPED_TRACE(item.name);
      int covered = 0;
      for (int y = item.top - 2; y < item.top + 66; ++y) {
        for (int x = item.left - 2; x < item.left + 66; ++x) {
          if (x >= 100 && y >= 100) covered += near(frame.at(x, y) & 0xFFFFFF, item.colour);
        }
      }
      EXPECT_EQ(covered, 64 * 64);
      expectPixels(world, {{item.left, item.top, item.colour},
                           {item.left + 63, item.top + 63, item.colour},
                           {item.left + 64, item.top + 32, kBlack},
                           {item.left + 32, item.top + 64, kBlack}});
    }
  }
}

// A texture saved with the world reads the size it was saved at, whatever came first: a read before anything drew
// it, an overlay that placed itself from its image, or a draw. Made from 100 by 60 images, the textures read 128 by
// 64, while the overlay covers the image's own 100 by 60 pixels; the world's default texture, a checkerboard of 2 by
// 2, reads its size before it is drawn too.
TEST(WorldDrawing, ATextureSavedWithTheWorldReadsItsSizeAsItWasSaved) {
  const BehaviourSprite saved{.setUp =
                                  "repeat with colour in [rgb(0, 0, 255), rgb(255, 0, 0)]\n"
                                  "  i = image(100, 60, 32)\n"
                                  "  i.fill(i.rect, colour)\n"
                                  "  m.newTexture(\"saved\" & m.textureCount(), #fromImageObject, i)\n"
                                  "end repeat\n"
                                  "m.saveWorld()\n"};
  PlayedWorld world(
      "property frames\n"
      "on beginSprite me\n"
      "  w = sprite(1).member\n"
      "  put w.texture(\"saved1\").height, w.texture(\"saved1\").width\n"
      "  put w.texture(\"DefaultTexture\").width, w.texture(\"DefaultTexture\").height\n"
      "  sprite(1).camera.addOverlay(w.texture(\"saved2\"), point(0, 0), 0)\n"
      "  put w.texture(\"saved2\").width, w.texture(\"saved2\").height\n"
      "  s = w.newShader(\"flat\", #standard)\n"
      "  s.texture = w.texture(\"saved1\")\n"
      "  r = w.newModelResource(\"floor\", #plane)\n"
      "  r.width = 60\n"
      "  r.length = 40\n"
      "  k = w.newModel(\"floor\", r)\n"
      "  k.translate(40, -30, 0)\n"
      "  k.shaderList = s\n"
      "  frames = 0\n"
      "end\n"
      "on exitFrame me\n"
      "  frames = frames + 1\n"
      "  t = sprite(1).member.texture(\"saved1\")\n"
      "  if frames = 2 then put t.width, t.height\n"
      "  go the frame\n"
      "end\n",
      10, saved);
  EXPECT_EQ(world.player->output(), "64 128\n2 2\n128 64\n128 64");
  constexpr uint32_t kRed = 0xFF0000, kBlack = 0x000000;
  expectPixels(world, {{100, 100, kRed}, {199, 159, kRed}, {200, 130, kBlack}, {150, 160, kBlack}});
  // The floor shows its blue texture, lit.
  EXPECT_GT(world.pixel(240, 200) & 0xFF, 0x80u) << std::hex << world.pixel(240, 200);
}

// A texture saved with the world and halved after it was first drawn keeps the size it was halved to, where its next
// upload read its picture again at the picture's size: made of red and blue stripes a pixel wide, 64 by 64, it reads
// 32 frames later and its overlay, still 64 by 64 on the screen, shows each pair of stripes as one purple pixel.
TEST(WorldDrawing, ATextureSavedWithTheWorldAndHalvedAfterItWasDrawnDrawsAtHalfItsSize) {
  const BehaviourSprite saved{.setUp =
                                  "i = image(64, 64, 32)\n"
                                  "i.fill(i.rect, rgb(255, 0, 0))\n"
                                  "repeat with x = 0 to 31\n"
                                  "  i.fill(rect(2 * x, 0, 2 * x + 1, 64), rgb(0, 0, 255))\n"
                                  "end repeat\n"
                                  "m.newTexture(\"stripes\", #fromImageObject, i)\n"
                                  "m.saveWorld()\n"};
  PlayedWorld world(
      "property frames\n"
      "on beginSprite me\n"
      "  t = sprite(1).member.texture(\"stripes\")\n"
      "  sprite(1).camera.addOverlay(t, point(0, 0), 0)\n"
      "  put t.type, t.width\n"
      "  frames = 0\n"
      "end\n"
      "on exitFrame me\n"
      "  frames = frames + 1\n"
      "  t = sprite(1).member.texture(\"stripes\")\n"
      "  if frames = 1 then t.scaleDown()\n"
      "  if frames = 4 then put t.width, t.height\n"
      "  go the frame\n"
      "end\n",
      12, saved);
  EXPECT_EQ(world.player->output(), "#importedFromFile 64\n32 32");
  for (int x = 110; x < 114; ++x) {
    const uint32_t pixel = world.pixel(x, 130);
    EXPECT_TRUE((pixel >> 16) > 0x40 && (pixel & 0xFF) > 0x40) << std::hex << pixel << " at " << std::dec << x;
  }
}

// A texture whose picture in its world file is damaged has none, and the log says so once, naming it, however often
// it is used: its overlay, placed as one pixel at its corner, shows nothing of the texture and its width reads 0,
// while the whole texture beside it shows.
TEST(WorldDrawing, ATextureWhosePictureIsDamagedHasNoneAndTheLogSaysSo) {
  TestBundle bundle;
  const BehaviourSprite sprite{.setUp =
                                   "repeat with colour in [rgb(0, 0, 255), rgb(255, 0, 0)]\n"
                                   "  i = image(64, 64, 32)\n"
                                   "  i.fill(i.rect, colour)\n"
                                   "  m.newTexture(\"saved\" & m.textureCount(), #fromImageObject, i)\n"
                                   "end repeat\n"
                                   "m.savew3d(\"pictures.w3d\")\n"};
  ASSERT_EQ(authorWorldBehaviour(bundle,
                                 onBeginSprite("  w.loadFile(the moviePath & \"pictures.w3d\")\n"
                                               "  c = sprite(1).camera\n"
                                               "  c.addOverlay(w.texture(\"saved1\"), point(0, 0), 0)\n"
                                               "  c.addOverlay(w.texture(\"saved2\"), point(100, 0), 0)\n"
                                               "  put w.texture(\"saved1\").width, w.texture(\"saved2\").width\n"),
                                 sprite),
            "");
  // The picture of saved1 claims to be an image file, which its three bytes a pixel are not.
  std::string file = bundle.read("pictures.w3d");
  const std::string rawPicture("saved1\x04", 7);
  const size_t at = file.find(rawPicture);
  ASSERT_NE(at, std::string::npos);
  file[at + 6] = '\x01';
  bundle.write("pictures.w3d", file);

  std::optional<HeadlessPlayer> player;
  const std::string errors = playLogged(bundle, player, 6);
  EXPECT_EQ(player->output(), "0 64");
  const std::string told = "The picture of texture \"saved1\" in its world file is damaged: the texture has no picture";
  const size_t first = errors.find(told);
  EXPECT_NE(first, std::string::npos) << errors;
  EXPECT_EQ(errors.find(told, first + 1), std::string::npos) << errors;
  constexpr uint32_t kRed = 0xFF0000, kBlack = 0x000000;
  for (const PixelCase& c : std::initializer_list<PixelCase>{
           {101, 101, kBlack}, {132, 132, kBlack}, {163, 163, kBlack}, {200, 100, kRed}, {263, 163, kRed}}) {
    EXPECT_PRED2(near, player->pixel(c.x, c.y), c.colour)
        << std::hex << player->pixel(c.x, c.y) << " at " << std::dec << c.x << ", " << c.y;
  }
}

// A world file of another writer whose texture's picture is a PNG file, as netpbm writes it: its upper left quarter
// red, its upper right blue, its lower half green, shown as an overlay with its top row at the top. The image import
// took no PNG that it was not told was one, so the texture had no picture and the log called it damaged; and the
// picture's rows were then taken from the top down, where a texture's run from the bottom up, so that it showed
// upside down.
TEST(WorldDrawing, ATexturePictureThatIsAPngFileShows) {
  TestBundle bundle;
  std::string pixels = "P6 16 16 255\n";
  for (int i = 0; i < 16 * 16; ++i) {
    pixels += i >= 8 * 16  ? std::string("\0\xFF\0", 3)
              : i % 16 < 8 ? std::string("\xFF\0\0", 3)
                           : std::string("\0\0\xFF", 3);
  }
  bundle.write("quarters.ppm", pixels);
  ASSERT_TRUE(bundle.run("pnmtopng -force quarters.ppm > quarters.png"));
  constexpr uint32_t kDeclaration = 0xFFFFFF20, kPicture = 0xFFFFFF21;
  constexpr uint8_t kDeclared = 7, kImageFile = 1, kRgb = 3;
  HandLaidPayload declaration, picture;
  declaration.text("png").u8(kDeclared).u32(16).u32(16).u8(kRgb);
  picture.text("png").u8(kImageFile);
  for (const char byte : bundle.read("quarters.png")) picture.u8(uint8_t(byte));
  bundle.write("png.w3d", HandLaidWorld().block(kDeclaration, declaration).block(kPicture, picture).bytes());
  ASSERT_EQ(authorWorldBehaviour(bundle,
                                 onBeginSprite("  w.loadFile(the moviePath & \"png.w3d\")\n"
                                               "  put w.texture(\"png\").width\n"
                                               "  sprite(1).camera.addOverlay(w.texture(\"png\"), point(0, 0), 0)\n")),
            "");
  expectTheOverlayShows(bundle,
                        {{103, 103, 0xFF0000u}, {112, 103, 0x0000FFu}, {103, 112, 0x00FF00u}, {112, 112, 0x00FF00u}});
}

// A world file of another writer whose texture's picture is a PNG of a palette, of greys or of one bit a pixel, as
// netpbm writes a picture of few colours, shows as an overlay: the quarters of red, blue and green from a palette of
// two bits, two greys from a palette of one bit, and black over white from a picture of one bit of grey. The image
// import reads such a PNG as an image of 8 bits or fewer, which the texture took for damaged: it had no picture, and
// the log said so.
TEST(WorldDrawing, ATexturePictureThatIsAPngOfAPaletteGreysOrBitsShows) {
  std::string quarters = "P6 16 16 255\n", greys = "P5 16 16 255\n", bits = "P4 16 16\n";
  for (int i = 0; i < 16 * 16; ++i) {
    quarters += i >= 8 * 16  ? std::string("\0\xFF\0", 3)
                : i % 16 < 8 ? std::string("\xFF\0\0", 3)
                             : std::string("\0\0\xFF", 3);
    greys += char(i < 8 * 16 ? 200 : 50);
  }
  for (int row = 0; row < 16; ++row) bits += row < 8 ? std::string("\xFF\xFF", 2) : std::string("\0\0", 2);
  const struct {
    const char* file;
    const std::string& picture;
    uint32_t upperLeft, upperRight, lower;
  } cases[] = {
      {"quarters.ppm", quarters, 0xFF0000, 0x0000FF, 0x00FF00},
      {"greys.pgm", greys, 0xC8C8C8, 0xC8C8C8, 0x323232},
      {"bits.pbm", bits, 0x000000, 0x000000, 0xFFFFFF},
  };
  for (const auto& [file, picture, upperLeft, upperRight, lower] : cases) {
    SCOPED_TRACE(file);
    TestBundle bundle;
    bundle.write(file, picture);
    ASSERT_TRUE(bundle.run(fmt::format("pnmtopng {} > picture.png", file)));
    constexpr uint32_t kDeclaration = 0xFFFFFF20, kPicture = 0xFFFFFF21;
    constexpr uint8_t kDeclared = 7, kImageFile = 1, kRgb = 3;
    HandLaidPayload declaration, image;
    declaration.text("png").u8(kDeclared).u32(16).u32(16).u8(kRgb);
    image.text("png").u8(kImageFile);
    for (const char byte : bundle.read("picture.png")) image.u8(uint8_t(byte));
    bundle.write("png.w3d", HandLaidWorld().block(kDeclaration, declaration).block(kPicture, image).bytes());
    ASSERT_EQ(authorWorldBehaviour(bundle, onBeginSprite("  w.loadFile(the moviePath & \"png.w3d\")\n"
                                                         "  w.bgColor = rgb(0, 0, 80)\n"
                                                         "  t = w.texture(\"png\")\n"
                                                         "  t.renderFormat = #rgba8888\n"
                                                         "  put t.width\n"
                                                         "  sprite(1).camera.addOverlay(t, point(0, 0), 0)\n")),
              "");
    expectTheOverlayShows(bundle, {{103, 103, upperLeft}, {112, 103, upperRight}, {106, 112, lower}});
  }
}

// A world file of another writer whose texture's picture is a JPEG file, as cjpeg writes it, with its alpha beside it
// as zlib data of one byte a pixel, shows the red picture where the alpha is opaque and the background through the
// right half, where it is clear, whatever format the declaration names. Before, a declaration of R, G, B or R, G, B, A
// pixels made the alpha be read as pixels of that format, too few for it, and the texture had no picture at all: the
// log called it damaged.
TEST(WorldDrawing, ATexturePictureThatIsAJpegTakesTheAlphaOfZlibDataBesideIt) {
  std::string red = "P6 16 16 255\n";
  for (int i = 0; i < 16 * 16; ++i) red += std::string("\xFF\0\0", 3);
  std::vector<uint8_t> clearRight(16 * 16);
  for (size_t i = 0; i < clearRight.size(); ++i) clearRight[i] = i % 16 < 8 ? 255 : 0;
  std::vector<uint8_t> alpha(compressBound(static_cast<uLong>(clearRight.size())));
  uLongf alphaSize = static_cast<uLongf>(alpha.size());
  ASSERT_EQ(compress(alpha.data(), &alphaSize, clearRight.data(), static_cast<uLong>(clearRight.size())), Z_OK);
  constexpr uint8_t kRgb = 3, kRgba = 4, kBgr = 6;
  for (const uint8_t declared : {kRgb, kRgba, kBgr}) {
    SCOPED_TRACE(int(declared));
    TestBundle bundle;
    bundle.write("red.ppm", red);
    ASSERT_TRUE(bundle.run("cjpeg -quality 95 red.ppm > red.jpg"));
    constexpr uint32_t kDeclaration = 0xFFFFFF20, kPicture = 0xFFFFFF21;
    constexpr uint8_t kDeclared = 7, kImageFile = 1, kZlib = 3;
    HandLaidPayload declaration, picture, transparency;
    declaration.text("jpg").u8(kDeclared).u32(16).u32(16).u8(declared);
    picture.text("jpg").u8(kImageFile);
    for (const char byte : bundle.read("red.jpg")) picture.u8(uint8_t(byte));
    transparency.text("jpg").u8(kZlib).u32(16).u32(16).u32(static_cast<uint32_t>(clearRight.size()));
    for (uLongf i = 0; i < alphaSize; ++i) transparency.u8(alpha[i]);
    bundle.write("jpg.w3d", HandLaidWorld()
                                .block(kDeclaration, declaration)
                                .block(kPicture, picture)
                                .block(kPicture, transparency)
                                .bytes());
    ASSERT_EQ(authorWorldBehaviour(bundle, onBeginSprite("  w.loadFile(the moviePath & \"jpg.w3d\")\n"
                                                         "  w.bgColor = rgb(0, 0, 80)\n"
                                                         "  t = w.texture(\"jpg\")\n"
                                                         "  t.renderFormat = #rgba8888\n"
                                                         "  put t.width\n"
                                                         "  sprite(1).camera.addOverlay(t, point(0, 0), 0)\n")),
              "");
    expectTheOverlayShows(bundle, {{103, 108, 0xFF0000u}, {112, 108, 0x000050u}});
  }
}

// A compressed PVR file of 32 by 32 pixels at 4 bits, laid by hand: a 52-byte header, then six levels of opaque
// blocks whose two colours are alike and whose modulation is 0, red at 32 by 32, green at 16 and blue below.
std::string sixLevelPvr() {
  std::string file;
  const auto word = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) file.push_back(char(v >> (8 * i)));
  };
  constexpr uint32_t kPvrtc4 = 0x19, kTag = 0x21525650, kLevels = 6;
  constexpr uint32_t kOpaqueA = 0x8000, kOpaqueB = 0x80000000;
  const uint32_t colours[kLevels] = {
      kOpaqueB | 31u << 26 | kOpaqueA | 31u << 10, kOpaqueB | 31u << 21 | kOpaqueA | 31u << 5,
      kOpaqueB | 31u << 16 | kOpaqueA | 15u << 1,  kOpaqueB | 31u << 16 | kOpaqueA | 15u << 1,
      kOpaqueB | 31u << 16 | kOpaqueA | 15u << 1,  kOpaqueB | 31u << 16 | kOpaqueA | 15u << 1};
  // Each level holds at least 2 by 2 blocks of 8 bytes.
  const uint32_t blocks[kLevels] = {64, 16, 4, 4, 4, 4};
  uint32_t data = 0;
  for (uint32_t n : blocks) data += n * 8;
  for (uint32_t v : {52u, 32u, 32u, kLevels - 1, kPvrtc4, data, 4u, 0u, 0u, 0u, 0u, kTag, 1u}) word(v);
  for (uint32_t level = 0; level < kLevels; ++level) {
    for (uint32_t b = 0; b < blocks[level]; ++b) {
      word(0);
      word(colours[level]);
    }
  }
  return file;
}

// A PVR texture samples as its quality says on every frame, though its levels are sent again each frame: a box far
// off, a few pixels wide, shows a small level blue by the default mipmaps and the red of the largest level at #low
// and #lowFiltered, where from the second frame on it showed the blue of its mipmaps at every quality.
TEST(WorldDrawing, APvrTextureSamplesAsItsQualitySaysOnEveryFrame) {
  for (const auto& [quality, colour] :
       {std::pair{"#medium", 0x0000FFu}, {"#low", 0xFF0000u}, {"#lowFiltered", 0xFF0000u}}) {
    SCOPED_TRACE(quality);
    TestBundle bundle;
    bundle.write("levels.pvr", sixLevelPvr());
    ASSERT_EQ(authorWorldBehaviour(bundle, onBeginSprite(std::string("  t = w.newTexture(\"p\", #pvrTexture, the "
                                                                     "moviePath & \"levels.pvr\")\n"
                                                                     "  t.quality = ") +
                                                         quality +
                                                         "\n"
                                                         "  s = w.newShader(\"s\", #standard)\n"
                                                         "  s.emissive = rgb(255, 255, 255)\n"
                                                         "  s.ambient = rgb(0, 0, 0)\n"
                                                         "  s.diffuse = rgb(0, 0, 0)\n"
                                                         "  s.specular = rgb(0, 0, 0)\n"
                                                         "  s.texture = t\n"
                                                         "  m = w.newModel(\"b\", w.newModelResource(\"r\", #box))\n"
                                                         "  m.shaderList = s\n"
                                                         "  m.transform.position = vector(0, 0, -2000)\n")),
              "");
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(4));
    EXPECT_PRED2(near, player.pixel(200, 175), colour) << std::hex << player.pixel(200, 175);
  }
}

// A PVR texture reads the render format it was given on the frames after it is first drawn, where the upload had put
// the code of its compressed format there, which no symbol names, so that reading it said the property was not found.
TEST(WorldDrawing, APvrTextureReadsItsRenderFormatAfterItIsDrawn) {
  TestBundle bundle;
  bundle.write("levels.pvr", sixLevelPvr());
  ASSERT_EQ(authorWorldBehaviour(bundle,
                                 "property frames\n"
                                 "on beginSprite me\n"
                                 "  w = sprite(1).member\n"
                                 "  t = w.newTexture(\"p\", #pvrTexture, the moviePath & \"levels.pvr\")\n"
                                 "  w.newModel(\"b\", w.newModelResource(\"r\", #box)).shader.texture = t\n"
                                 "  frames = 0\n"
                                 "end\n"
                                 "on exitFrame me\n"
                                 "  frames = frames + 1\n"
                                 "  t = sprite(1).member.texture(\"p\")\n"
                                 "  if frames = 2 then put t.renderFormat\n"
                                 "  if frames = 2 then t.renderFormat = #rgba4444\n"
                                 "  if frames = 4 then put t.renderFormat\n"
                                 "  go the frame\n"
                                 "end\n"),
            "");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(12));
  EXPECT_EQ(player.output(), "#default\n#rgba4444");
  // The lit box still shows its red level.
  const uint32_t shown = player.pixel(200, 175);
  EXPECT_TRUE((shown & 0xFFFF) == 0 && (shown >> 16) > 0x80) << std::hex << shown;
}

// A PVR file laid by hand of the size and bits given, with its levels in one colour each: every block of a level has
// the modulation 0 and that colour at both ends.
std::string laidPvr(uint32_t width, uint32_t height, bool twoBits, const std::vector<uint32_t>& colours) {
  std::string file;
  const auto word = [&file](uint32_t v) {
    for (int i = 0; i < 4; ++i) file.push_back(char(v >> (8 * i)));
  };
  constexpr uint32_t kPvrtc2 = 0x18, kPvrtc4 = 0x19, kTag = 0x21525650;
  std::vector<uint32_t> blocks;
  for (uint32_t w = width, h = height; blocks.size() < colours.size(); w = std::max(w / 2, 1u), h = std::max(h / 2, 1u))
    blocks.push_back(std::max(w / (twoBits ? 8 : 4), 2u) * std::max(h / 4, 2u));
  uint32_t data = 0;
  for (const uint32_t count : blocks) data += count * 8;
  const uint32_t mipmaps = static_cast<uint32_t>(colours.size()) - 1;
  for (uint32_t v :
       {52u, height, width, mipmaps, twoBits ? kPvrtc2 : kPvrtc4, data, twoBits ? 2u : 4u, 0u, 0u, 0u, 0u, kTag, 1u})
    word(v);
  for (size_t level = 0; level < colours.size(); ++level) {
    for (uint32_t b = 0; b < blocks[level]; ++b) {
      word(0);
      word(colours[level]);
    }
  }
  return file;
}

// Opaque PVRTC colours, the same at both ends of a block.
constexpr uint32_t kOpaqueA = 0x8000, kOpaqueB = 0x80000000;
constexpr uint32_t kPvrRed = kOpaqueB | 31u << 26 | kOpaqueA | 31u << 10;
constexpr uint32_t kPvrGreen = kOpaqueB | 31u << 21 | kOpaqueA | 31u << 5;
constexpr uint32_t kPvrBlue = kOpaqueB | 31u << 16 | kOpaqueA | 15u << 1;
// Red at both ends, at an alpha of 6 in 15.
constexpr uint32_t kPvrSeeThroughRed = 3u << 28 | 15u << 24 | 3u << 12 | 15u << 8;

// A PVR file of 16 by 16 pixels at 4 bits: its largest level red, its second, 8 by 8, green.
std::string twoLevelPvr() { return laidPvr(16, 16, false, {kPvrRed, kPvrGreen}); }

// A PVR texture halved shows the file's next level, as its compressed levels cannot be resampled, and a world saved
// after the halving keeps that picture. Before, the largest level was read as if it had the halved size, so that its
// first blocks, a corner of the picture, filled the plane in red. A world saved with a texture of 2 bits a pixel
// keeps its picture too, where the writer read those levels as 4-bit ones and saved a smear of red and black.
// Halved below the file's smallest level, it keeps showing that level (read back from a saved world, at that level's
// size, which the save names on standard error), where it went back to the largest. A PVR texture draws opaque, as
// its format has no alpha, and a world saved with one whose blocks decode to an alpha below one half draws it opaque
// too, where the saved picture kept that alpha and drew nothing.
TEST(WorldDrawing, AHalvedPvrTextureShowsItsNextLevel) {
  const char* plane =
      "  w.directionalPreset = #none\n"
      "  w.newLight(\"white\", #ambient).color = rgb(255, 255, 255)\n"
      "  s = w.newShader(\"flat\", #standard)\n"
      "  s.ambient = rgb(255, 255, 255)\n"
      "  s.diffuse = rgb(0, 0, 0)\n"
      "  s.specular = rgb(0, 0, 0)\n"
      "  s.texture = w.texture(\"p\")\n"
      "  r = w.newModelResource(\"q\", #plane)\n"
      "  r.width = 100\n"
      "  r.length = 100\n"
      "  w.newModel(\"p\", r).shaderList = s\n";
  const struct {
    const char* name;
    std::string file;
    int halvings;
    const char *made, *saved;  // the size read while playing
    uint32_t shown;
  } kCases[] = {
      {"4 bits", twoLevelPvr(), 1, "8 8", "8 8", 0x00FF00},
      {"2 bits", laidPvr(32, 16, true, {kPvrRed, kPvrGreen}), 0, "32 16", "32 16", 0xFF0000},
      {"2 bits halved", laidPvr(32, 16, true, {kPvrRed, kPvrGreen}), 1, "16 8", "16 8", 0x00FF00},
      {"4 bits halved twice", twoLevelPvr(), 2, "4 4", "8 8", 0x00FF00},
      {"not square, halved", laidPvr(32, 8, false, {kPvrRed, kPvrGreen, kPvrBlue}), 1, "16 4", "16 4", 0x00FF00},
      {"not square, halved thrice", laidPvr(32, 8, false, {kPvrRed, kPvrGreen, kPvrBlue}), 3, "4 1", "8 2", 0x0000FF},
      {"with alpha", laidPvr(16, 16, false, {kPvrSeeThroughRed}), 0, "16 16", "16 16", 0xFF0000},
  };
  for (const auto& c : kCases) {
    for (const bool saved : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (saved ? ", saved" : ", made"));
      TestBundle bundle;
      const std::string file = bundle.write("levels.pvr", c.file);
      const std::string made = "w.newTexture(\"p\", #pvrTexture, \"" + file + "\")\n";
      std::string halve;
      for (int i = 0; i < c.halvings; ++i) halve += "  w.texture(\"p\").scaleDown()\n";
      BehaviourSprite sprite;
      if (saved) sprite.setUp = "w = m\n" + made + halve + "m.saveWorld()\n";
      ::testing::internal::CaptureStderr();
      const std::string authored =
          authorWorldBehaviour(bundle,
                               "property frames\n"
                               "on beginSprite me\n"
                               "  w = sprite(1).member\n" +
                                   (saved ? std::string() : "  " + made) + plane +
                                   "  frames = 0\n"
                                   "end\n"
                                   "on exitFrame me\n"
                                   "  frames = frames + 1\n"
                                   "  w = sprite(1).member\n"
                                   "  t = w.texture(\"p\")\n" +
                                   (saved ? "" : "  if frames = 2 then\n" + halve + "  end if\n") +
                                   "  if frames = 4 then put t.width, t.height\n"
                                   "  go the frame\n"
                                   "end\n",
                               sprite);
      const std::string errors = ::testing::internal::GetCapturedStderr();
      ASSERT_EQ(authored, "");
      const auto by = [](std::string size) { return size.replace(size.find(' '), 1, " by "); };
      const std::string sizeNote =
          fmt::format("the size {} of texture \"p\" (it comes back {}, as its picture)", by(c.made), by(c.saved));
      EXPECT_EQ(errors.find(sizeNote) != std::string::npos, saved && std::string(c.made) != c.saved) << errors;
      HeadlessPlayer player(bundle);
      ASSERT_TRUE(player.tick(12));
      EXPECT_EQ(player.output(), saved ? c.saved : c.made);
      for (const auto& [x, y] : {std::pair{160, 130}, {240, 220}, {200, 175}}) {
        EXPECT_PRED2(near, player.pixel(x, y), c.shown) << std::hex << player.pixel(x, y) << " at " << std::dec << x;
      }
    }
  }
}

// A primitive refuses, as a script sets it, a size or a count from which no shape can be built, with a script error
// that names the value and the property, and the shape is left as it was: the sphere given a radius of 0 keeps showing
// the radius it had.
TEST(WorldDrawing, APrimitiveRefusesASizeItCannotBuildWithAnErrorNamingTheProperty) {
  const struct {
    const char* kind;
    const char* property;
    const char* value;
  } cases[] = {
      {"sphere", "radius", "0"},        {"sphere", "resolution", "0"}, {"cylinder", "numSegments", "0"},
      {"cylinder", "resolution", "0"},  {"plane", "width", "0"},       {"plane", "length", "-1"},
      {"plane", "lengthVertices", "1"}, {"box", "widthVertices", "1"},
  };
  for (const auto& c : cases) {
    const std::string set = std::string(c.property) + " = " + c.value;
    SCOPED_TRACE(std::string(c.kind) + "." + set);
    ::testing::internal::CaptureStderr();
    const std::string body = std::string("  r = w.newModelResource(\"shape\", #") + c.kind +
                             ")\n"
                             "  if r.type = #sphere then r.radius = 50\n"
                             "  w.newModel(\"shape\", r)\n"
                             "  r." +
                             set + "\n  put \"not refused\"\n";
    PlayedWorld world(onBeginSprite(body));
    const std::string errors = ::testing::internal::GetCapturedStderr();
    const std::string refused =
        std::string("Script error 61: The ") + c.kind + " \"shape\" refuses " + c.value + " for its " + c.property;
    EXPECT_NE(errors.find(refused), std::string::npos) << errors;
    EXPECT_EQ(world.player->output(), "error 61");
    if (std::string(c.property) == "radius") {
      // 40 pixels above the middle lies on the lit white of a sphere of radius 50, beyond one of 25.
      EXPECT_GT(world.pixel(190, 135) & 0xFF, 0xC0u) << std::hex << world.pixel(190, 135);
    }
  }
}

// A world file's sphere of no radius is refused as the script's setter refuses it, where the file showed the default
// sphere of radius 25 and read a radius of 0: the world keeps the sphere of radius 50 that it showed.
TEST(WorldDrawing, AFilesSphereOfNoRadiusIsRefusedAndTheWorldStaysAsItWas) {
  constexpr uint32_t kSphereBlock = 0xFFFFFF83, kModelBlock = 0xFFFFFF72;
  HandLaidPayload sphere, model;
  sphere.text("ball").u32(0);                    // name, chain index
  sphere.u32(0).f32(0).f32(0).f32(360).u32(20);  // facing, radius, start and end angles, resolution
  sphere.u32(0).u32(0);                          // no shader lists
  // name, parent, properties, matrix, resource, shader list, visibility, shader
  model.text("ball").text("World").text("").identity().text("ball").text("").u32(1).text("");
  TestBundle bundle;
  bundle.write("flat.w3d", HandLaidWorld().block(kSphereBlock, sphere).block(kModelBlock, model).bytes());
  ASSERT_EQ(authorWorldBehaviour(bundle, onBeginSprite("  r = w.newModelResource(\"shape\", #sphere)\n"
                                                       "  r.radius = 50\n"
                                                       "  w.newModel(\"shape\", r)\n"
                                                       "  w.loadFile(the moviePath & \"flat.w3d\")\n")),
            "");
  std::optional<HeadlessPlayer> player;
  const std::string errors = playLogged(bundle, player, 4);
  EXPECT_EQ(player->output(), "error 61");
  EXPECT_NE(errors.find("flat.w3d\" is no world file, or it is damaged"), std::string::npos) << errors;
  // 40 pixels above the middle lies on the lit white of a sphere of radius 50, beyond one of 25.
  EXPECT_GT(player->pixel(190, 135) & 0xFF, 0xC0u) << std::hex << player->pixel(190, 135);
}

// A file of another writer that names the world's default plane and the box resource "r": no shader lists come with
// either.
std::string fileNamingThePlaneAndTheBox() {
  constexpr uint32_t kPlaneBlock = 0xFFFFFF81, kBoxBlock = 0xFFFFFF82;
  HandLaidPayload plane, box;
  plane.text("DefaultModel").u32(0);         // name, chain index
  plane.u32(2).f32(1).f32(1).u32(2).u32(2);  // facing both ways, length, width, vertices along each
  plane.u32(0).u32(0);                       // no shader lists
  box.text("r").u32(0).u32(0);
  for (int side = 0; side < 6; ++side) box.u8(1);
  box.f32(50).f32(50).f32(50).u32(2).u32(2).u32(2).u32(0).u32(0);
  return HandLaidWorld().block(kPlaneBlock, plane).block(kBoxBlock, box).bytes();
}

// A file that joins the world changes what it names and nothing else: the overlay added as the sprite began still
// covers its 64 by 64 pixels, though the file names the default plane that layers are made of, and the box's model
// keeps the green shader on each of its six meshes, though the file names its resource.
TEST(WorldDrawing, AJoinedFileLeavesTheShadersOfTheModelsOfWhatItNames) {
  TestBundle bundle;
  bundle.write("join.w3d", fileNamingThePlaneAndTheBox());
  ASSERT_EQ(
      authorWorldBehaviour(bundle,
                           "on beginSprite me\n"
                           "  w = sprite(1).member\n"
                           "  i = image(64, 64, 32)\n"
                           "  i.fill(i.rect, rgb(255, 0, 0))\n"
                           "  sprite(1).camera.addOverlay(w.newTexture(\"red\", #fromImageObject, i), "
                           "point(0, 0), 0)\n"
                           "  s = w.newShader(\"green\", #standard)\n"
                           "  s.emissive = rgb(0, 255, 0)\n"
                           "  s.diffuse = rgb(0, 0, 0)\n"
                           "  s.ambient = rgb(0, 0, 0)\n"
                           "  s.texture = VOID\n"
                           "  w.newModel(\"b\", w.newModelResource(\"r\", #box)).shaderList = s\n"
                           "end\n" +
                               joinedAtSecondExitFrame("join.w3d",
                                                       "l = w.model(\"b\").shaderList\n"
                                                       "put l.count, l[1], l[6], sprite(1).camera.overlay.count")),
      "");
  HeadlessPlayer player(bundle);
  EXPECT_TRUE(player.tick(6));
  EXPECT_EQ(player.output(), "6 shader(\"green\") shader(\"green\") 1");
  const Frame frame = player.engine().window().shown();
  int red = 0;
  for (int y = 100; y < 250; ++y) {
    for (int x = 100; x < 300; ++x) red += near(frame.at(x, y) & 0xFFFFFF, 0xFF0000);
  }
  EXPECT_EQ(red, 64 * 64);
  // The box is green, a little lit, where the default shader would show its red and white checks.
  const uint32_t box = player.pixel(200, 175);
  EXPECT_TRUE((box >> 8 & 0xFF) > 0xF0 && (box >> 16) < 0x20) << std::hex << box;
}

// Overlays and backdrops are drawn on a plane of their view's own: a joined file whose default model resource is a
// box, as another writer may lay one out, makes the world's "DefaultModel" that box, and a script may size the
// default plane anew, and neither changes the layers. The red overlay made as the sprite begins and the blue
// backdrop added after the change each cover their 32 by 32 pixels. Before, every layer item became a box 50 deep,
// cut away by the layers' narrow depth range, or a plane 7 times as wide, and the squares were gone.
TEST(WorldDrawing, TheLayersKeepTheirPlaneWhenTheWorldsDefaultModelChanges) {
  constexpr uint32_t kBoxBlock = 0xFFFFFF82;
  HandLaidPayload box;
  box.text("DefaultModel").u32(0).u32(0);  // name, chain index, facing
  for (int side = 0; side < 6; ++side) box.u8(1);
  box.f32(50).f32(50).f32(50).u32(2).u32(2).u32(2).u32(0).u32(0);  // sizes, vertices along each, no shader lists
  struct Case {
    const char* change;
    const char* expected;
  };
  for (const Case& row : {Case{"w.loadFile(the moviePath & \"box.w3d\", FALSE)", "#box 1"},
                          Case{"w.modelResource(\"DefaultModel\").width = 7", "#plane 1"}}) {
    TestBundle bundle;
    bundle.write("box.w3d", HandLaidWorld().block(kBoxBlock, box).bytes());
    ASSERT_EQ(authorWorldBehaviour(
                  bundle,
                  "on beginSprite me\n"
                  "  w = sprite(1).member\n"
                  "  i = image(32, 32, 32)\n"
                  "  i.fill(i.rect, rgb(255, 0, 0))\n"
                  "  sprite(1).camera.addOverlay(w.newTexture(\"red\", #fromImageObject, i), point(0, 0), 0)\n"
                  "end\n" +
                      exitFrameAt(2, std::string("    w = sprite(1).member\n    ") + row.change +
                                         "\n"
                                         "    i = image(32, 32, 32)\n"
                                         "    i.fill(i.rect, rgb(0, 0, 255))\n"
                                         "    t = w.newTexture(\"blue\", #fromImageObject, i)\n"
                                         "    sprite(1).camera.addBackdrop(t, point(100, 50), 0)\n"
                                         "    put w.modelResource(\"DefaultModel\").type, "
                                         "sprite(1).camera.overlay.count")),
              "");
    HeadlessPlayer player(bundle);
    EXPECT_TRUE(player.tick(6));
    EXPECT_EQ(player.output(), row.expected);
    const Frame frame = player.engine().window().shown();
    int red = 0, blue = 0;
    for (int y = 100; y < 250; ++y) {
      for (int x = 100; x < 300; ++x) {
        red += near(frame.at(x, y) & 0xFFFFFF, 0xFF0000);
        blue += near(frame.at(x, y) & 0xFFFFFF, 0x0000FF);
      }
    }
    EXPECT_EQ(red, 32 * 32) << row.change;
    EXPECT_EQ(blue, 32 * 32) << row.change;
  }
}
// A shader that a joined file names is the file's, kind and all, and the lines that a model's inker hung after it stay:
// a file of another writer whose standard "y" and "z" use the world's materials of those names makes the engraver "y"
// draw its flat green surface, and "z" keeps its model's inker. A world joined to its own saved file keeps each chain
// as it was, as its next save shows, and what no block can hold stays after the file's chain: the programmable
// shader "n" and the standard "t" that a script linked after "l". Before, "y" stayed an engraver, and each such join
// hung the file's chain after the world's, the engraver and the inker twice.
TEST(WorldDrawing, AJoinedFileGivesTheShadersItNamesTheirKindAndKeepsTheModelsLines) {
  TestBundle bundle;
  HandLaidPayload y, z;
  y.text("y").u32(1).u32(0).text("y");  // a material, no layers
  z.text("z").u32(1).u32(0).text("z");
  bundle.write("standard.w3d", HandLaidWorld().block(block::kLitTexture, y).block(block::kLitTexture, z).bytes());
  const std::string saved = bundle / "saved.w3d", again = bundle / "again.w3d";
  ASSERT_EQ(
      authorWorldBehaviour(bundle,
                           "on beginSprite me\n"
                           "  w = sprite(1).member\n"
                           "  repeat with name in [\"y\", \"z\"]\n"
                           "    s = w.newShader(name, #engraver)\n"
                           "    s.emissive = rgb(0, 255, 0)\n"
                           "    s.diffuse = rgb(0, 0, 0)\n"
                           "    s.ambient = rgb(0, 0, 0)\n"
                           "    s.texture = VOID\n"
                           "  end repeat\n"
                           "  w.newModel(\"b\", w.newModelResource(\"r\", #box)).shaderList = w.shader(\"y\")\n"
                           "  m = w.newModel(\"i\", w.newModelResource(\"s\", #sphere))\n"
                           "  m.transform.position = vector(1000, 0, 0)\n"
                           "  m.shaderList = w.shader(\"z\")\n"
                           "  m.addModifier(#inker)\n"
                           "  w.newShader(\"n\", #normalMap)\n"
                           "  w.newShader(\"l\", #standard).nextShader = w.newShader(\"t\", #standard)\n"
                           "  w.savew3d(\"" +
                               saved +
                               "\")\n"
                               "  w.loadFile(\"" +
                               saved +
                               "\", FALSE)\n"
                               "  w.savew3d(\"" +
                               again +
                               "\")\n"
                               "  put w.shader(\"n\").type, w.shader(\"l\").nextShader\n"
                               "end\n" +
                               joinedAtSecondExitFrame("standard.w3d",
                                                       "    put w.shader(\"y\").type, w.shader(\"y\").nextShader, "
                                                       "w.shader(\"z\").nextShader, w.model(\"i\").modifier")),
      "");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(6));
  EXPECT_EQ(player.output(), "#normalMap shader(\"t\")\n#standard 0 shaderInker(\"\") [#inker]");
  const uint32_t box = player.pixel(200, 175);
  EXPECT_TRUE((box >> 8 & 0xFF) > 0xF0 && (box >> 16) < 0x20 && (box & 0xFF) < 0x20) << std::hex << box;
  // The shader blocks of a file, in file order; each block's frame is its type and its size, padded to 4 bytes.
  const auto chained = [&bundle](std::string_view name) {
    const std::string file = bundle.read(name);
    const auto word = [&file](size_t at) {
      uint32_t value = 0;
      for (size_t byte = 4; byte-- > 0;) value = value << 8 | uint8_t(file[at + byte]);
      return value;
    };
    std::vector<uint32_t> types;
    for (size_t at = 0; at + 8 <= file.size(); at += 8 + (word(at + 4) + 3) / 4 * 4) {
      if (word(at) >= block::kLitTextureFirst && word(at) <= block::kLitTexture) types.push_back(word(at));
    }
    return types;
  };
  EXPECT_EQ(chained("again.w3d"), chained("saved.w3d"));
  // The default shader, y and its engraver, z with its engraver and inker, n, l and t.
  EXPECT_EQ(chained("saved.w3d").size(), 9u);
}

// A model resource that a joined file builds anew in the place of one of its name goes on for a script that kept the
// old one, as a shader's handle does, when the two are of one kind: the kept default plane and box read the file's
// settings, and what is set through them reaches the world's resource of the name, an extruder's too. A sphere in the
// place of the file's box is gone for its handle, as a deleted resource is. Before, every such handle was gone, the
// default plane's after a join of any saved world.
TEST(WorldDrawing, AResourceThatAJoinedFileMakesAnewGoesOnForTheScriptThatKeptItWhenItsKindIsTheSame) {
  TestBundle bundle;
  const ScriptTexts texts = {{"kFile", bundle.write("join.w3d", fileNamingThePlaneAndTheBox())}};
  struct Case {
    std::string kind, after, expected;
  };
  for (const Case& row :
       {Case{"#box", "r.height = 20\nput r.width, r = m.modelResource(\"r\"), b.resource.height, p.width, s.name",
             "50.0000 1 20.0000 1.0000 \"s\""},
        Case{"#sphere",
             "put m.modelResource(\"r\").width, b.resource.width, p = m.modelResource(\"DefaultModel\")\n"
             "put r.radius",
             "50.0000 50.0000 1\nerror 116"}}) {
    EXPECT_EQ(authored("m = new(#quellarin3d)\np = m.modelResource(\"DefaultModel\")\np.width = 7\n"
                       "r = m.newModelResource(\"r\", " +
                           row.kind +
                           ")\nb = m.newModel(\"b\", r)\ns = m.newShader(\"s\", #standard)\n"
                           "m.loadFile(kFile, FALSE)\n" +
                           row.after,
                       texts),
              row.expected)
        << row.kind;
  }
  // An extruder saved and joined again over itself: its handle reads the file's depth, and no vertexList.
  EXPECT_EQ(authored("t = new(#text)\nt.text = \"ab\"\nw = new(#quellarin3d)\nr = t.extrude3D(w)\n"
                     "r.tunnelDepth = 20\nw.savew3d(kSaved)\nr.tunnelDepth = 7\nw.loadFile(kSaved, FALSE)\n"
                     "put r.tunnelDepth, r = w.modelResource(r.name), r.vertexList",
                     {{"kSaved", bundle / "extruder.w3d"}}),
            "20.0000 1 VOID");
}

// A joined file that names a resource to which a script gave modifiers puts its own in the resource's place, the
// modifiers behind it: the model reads the file's width, through its handle too, and lists its two modifiers. Before,
// the script's modifiers, which have no place in the chain of their own, sorted before the file's box, so the world
// kept its box of width 10 and the file's hung behind the modifiers, listed as one more.
TEST(WorldDrawing, AJoinedFileReplacesAResourceThatAScriptGaveModifiers) {
  TestBundle bundle;
  EXPECT_EQ(authored("m = new(#quellarin3d)\nr = m.newModelResource(\"r\", #box)\nr.width = 10\n"
                     "b = m.newModel(\"b\", r)\nb.addModifier(#inker)\nb.addModifier(#meshDeform)\n"
                     "m.loadFile(kFile, FALSE)\nput b.modifier, b.resource.width, r.width, b.meshDeform.mesh.count",
                     {{"kFile", bundle.write("join.w3d", fileNamingThePlaneAndTheBox())}}),
            "[#inker, #meshDeform] 50.0000 50.0000 6");
}

// A model that a joined file names takes its modifiers' settings from the file, and a handle that a script kept of the
// old settings is gone, as a removed modifier's is; a model that the file does not name keeps its own and their
// handles. Before, the kept handle took settings that no model wore: kb.immovable read 1 while b's read 0.
TEST(WorldDrawing, AModifierSettingThatAJoinedFileReplacesIsGoneForTheScriptThatKeptIt) {
  TestBundle bundle;
  EXPECT_EQ(authored("w = new(#quellarin3d)\nb = w.newModel(\"b\", w.newModelResource(\"r\", #box))\n"
                     "b.addModifier(#collision)\nw.savew3d(kSaved)\n"
                     "c = w.newModel(\"c\", w.newModelResource(\"r2\", #sphere))\nc.addModifier(#collision)\n"
                     "kb = b.collision\nkc = c.collision\nkb.immovable = 1\nw.loadFile(kSaved, FALSE)\n"
                     "kc.immovable = 1\nput b.modifier, b.collision.immovable, kc.immovable, c.collision.immovable\n"
                     "put kb.immovable",
                     {{"kSaved", bundle / "saved.w3d"}}),
            "[#collision] 0 1 1\nerror 116");
}

// A world file of a plane "pl" in front of the camera, 60 units square, worn by model "p" in shader "s" of the block
// type and payload given, and, with `red`, the material "red", emissive red alone.
std::string planeWearingShader(uint32_t type, const HandLaidPayload& shader, bool red) {
  constexpr uint32_t kPlaneBlock = 0xFFFFFF81, kMaterialBlock = 0xFFFFFF11, kModelBlock = 0xFFFFFF72;
  HandLaidPayload plane, material, model;
  plane.text("pl").u32(0);                     // name, chain index
  plane.u32(1).f32(60).f32(60).u32(2).u32(2);  // facing the front, length, width, vertices along each
  plane.u32(1).u32(1).text("p").text("s");     // the shader list of model "p": shader "s"
  material.text("red").u32(0x0B);              // ambient, diffuse and emissive follow
  for (const float level : {0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1}) material.f32(level);
  model.text("p").text("World").text("").identity().text("pl").text("").u32(1).text("s");
  HandLaidWorld file;
  file.block(kPlaneBlock, plane).block(type, shader);
  if (red) file.block(kMaterialBlock, material);
  return file.block(kModelBlock, model).bytes();
}

// The standard shader "s" naming the material given, with no texture, in the first block layout and the present one.
std::vector<std::pair<uint32_t, HandLaidPayload>> shaderOfEitherLayout(const std::string& material) {
  HandLaidPayload first, last;
  first.text("s").u32(1).text(material);        // flags: a material and no texture
  last.text("s").u32(1).u32(0).text(material);  // flags, layer mask, material
  return {{block::kLitTextureFirst, first}, {block::kLitTexture, last}};
}

// Plays a movie whose sprite loads the file "red.w3d" as it begins and runs the statements after, on the world `w`
// and the shader `s`; answers the output. The pixels are the player's.
std::string playLoadedPlane(TestBundle& bundle, std::optional<HeadlessPlayer>& player, const std::string& statements) {
  EXPECT_EQ(authorWorldBehaviour(bundle,
                                 onBeginSprite("  w.loadFile(the moviePath & \"red.w3d\")\n"
                                               "  s = w.shader(\"s\")\n" +
                                               statements),
                                 {.setUp = "m.directionalPreset = #none\n"}),
            "");
  player.emplace(bundle);
  EXPECT_TRUE(player->tick(4));
  return player->output();
}

// 60 units at 250 from the camera span 58 of the sprite's 150 rows: the plane is red about the middle.
void expectRedPlane(HeadlessPlayer& player) {
  for (const auto& [x, y, colour] : {std::tuple{200, 175, 0xFF0000u}, {225, 150, 0xFF0000u}, {240, 175, kBackdrop}}) {
    EXPECT_EQ(player.pixel(x, y), colour) << x << ", " << y;
  }
}

// A file's model names the shader that its plane wears, and the shader comes in either layout of the standard shader's
// block: the first, of older writers, or the one written now. The plane shows the red that the shader's material
// gives it, emissive alone. Before, a shader of the first layout was refused as damaged whenever a model named it,
// since the model's block, read first, had taken the name without a shader, so such a file never loaded.
TEST(WorldDrawing, AFilesShaderOfEitherLayoutNamedByItsModelShows) {
  for (const auto& [type, shader] : shaderOfEitherLayout("red")) {
    SCOPED_TRACE(::testing::Message() << std::hex << type);
    TestBundle bundle;
    bundle.write("red.w3d", planeWearingShader(type, shader, true));
    std::optional<HeadlessPlayer> player;
    EXPECT_EQ(playLoadedPlane(bundle, player, "  put w.state, w.model(\"p\").shaderList[1], s.emissive\n"),
              "4 shader(\"s\") rgb(255, 0, 0)");
    expectRedPlane(*player);
  }
}

// A file's shader that names a material the file does not hold has a material of that name all the same, new, which
// scripts read and set: set emissive red, the plane shows red. Before, in the present layout the name stood for no
// material, so reading or setting any of the shader's colours stopped the movie with error 113.
TEST(WorldDrawing, AFilesShaderNamingAMaterialItDoesNotHoldHasANewOne) {
  for (const auto& [type, shader] : shaderOfEitherLayout("absent")) {
    SCOPED_TRACE(::testing::Message() << std::hex << type);
    TestBundle bundle;
    bundle.write("red.w3d", planeWearingShader(type, shader, false));
    std::optional<HeadlessPlayer> player;
    EXPECT_EQ(playLoadedPlane(bundle, player,
                              "  put s.diffuse, s.ambient, s.emissive\n"
                              "  s.diffuse = rgb(0, 0, 0)\n"
                              "  s.ambient = rgb(0, 0, 0)\n"
                              "  s.emissive = rgb(255, 0, 0)\n"
                              "  put s.emissive\n"),
              "rgb(127, 127, 127) rgb(63, 63, 63) rgb(0, 0, 0)\nrgb(255, 0, 0)");
    expectRedPlane(*player);
  }
}

// The faces of a mesh name the shaders they are drawn with, and every model of the mesh shows them: two models of one
// square, whose lower right triangle names a red shader and upper left a green one, side by side, and above them a
// sphere's model moved onto the square, which brings only the default shader with it. The square is made as the
// sprite begins, or saved with the world.
TEST(WorldDrawing, EveryModelOfAMeshShowsTheShadersItsFacesName) {
  const std::string square =
      "  repeat with kind in [[\"red\", rgb(255, 0, 0)], [\"green\", rgb(0, 255, 0)]]\n"
      "    s = W.newShader(kind[1], #standard)\n"
      "    s.texture = void\n"
      "    s.ambient = rgb(0, 0, 0)\n"
      "    s.diffuse = rgb(0, 0, 0)\n"
      "    s.specular = rgb(0, 0, 0)\n"
      "    s.emissive = kind[2]\n"
      "  end repeat\n"
      "  r = W.newMesh(\"square\", 2, 4)\n"
      "  r.vertexList = [vector(-20, -20, 0), vector(20, -20, 0), vector(20, 20, 0), vector(-20, 20, 0)]\n"
      "  r.face[1].vertices = [1, 2, 3]\n"
      "  r.face[2].vertices = [1, 3, 4]\n"
      "  r.face[1].shader = W.shader(\"red\")\n"
      "  r.face[2].shader = W.shader(\"green\")\n"
      "  r.generateNormals(#flat)\n"
      "  r.build()\n";
  for (const bool saved : {false, true}) {
    SCOPED_TRACE(saved ? "saved with the world" : "made as the sprite begins");
    const BehaviourSprite sprite{.setUp = saved ? replacingAll(square, "W.", "m.") + "m.saveWorld()\n" : ""};
    PlayedWorld world(onBeginSprite((saved ? "  r = w.modelResource(\"square\")\n" : replacingAll(square, "W.", "w.")) +
                                    "  w.newModel(\"left\", r).translate(-30, 0, 0)\n"
                                    "  w.newModel(\"right\", r).translate(30, 0, 0)\n"
                                    "  k = w.newModel(\"moved\", w.newModelResource(\"ball\", #sphere))\n"
                                    "  k.translate(0, 45, 0)\n"
                                    "  k.resource = r\n"
                                    "  put w.model(\"right\").shaderList\n"
                                    "  put w.model(\"moved\").shaderList\n"),
                      4, sprite);
    EXPECT_EQ(world.player->output(), "[shader(\"red\"), shader(\"green\")]\n[shader(\"red\"), shader(\"green\")]");
    constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlack = 0x000000;
    // 30 units to either side is about 29 pixels, and 45 up about 44; a triangle's middle lies 7 units off the
    // square's.
    for (const auto& [x, y] : {std::pair{171, 175}, {229, 175}, {200, 131}}) {
      SCOPED_TRACE(testing::Message() << x << ", " << y);
      expectPixels(world, {{x + 7, y + 7, kRed}, {x - 7, y - 7, kGreen}, {x, y - 25, kBlack}});
    }
  }
}

// A plane made by kind alone shows both its sides: turned over, it still shows and rays meet it, where one made to
// show its back side alone shows nothing turned over and lets rays through, and one made to show its front, the side
// away from the camera, shows turned over alone. Each glows red by its emissive colour. The planes are made as the
// sprite begins, or saved with the world, which keeps the sides each shows.
TEST(WorldDrawing, APlaneMadeByKindShowsTurnedOverAndRaysMeetIt) {
  const std::string planes =
      "  s = W.newShader(\"red\", #standard)\n"
      "  s.texture = void\n"
      "  s.ambient = rgb(0, 0, 0)\n"
      "  s.diffuse = rgb(0, 0, 0)\n"
      "  s.specular = rgb(0, 0, 0)\n"
      "  s.emissive = rgb(255, 0, 0)\n"
      "  planes = [[\"upright\", -50, 0, 0, 0], [\"over\", 0, 0, 180, 0], [\"oneSide\", 50, 0, 180, #back]]\n"
      "  planes.add([\"frontUp\", -30, 45, 0, #front])\n"
      "  planes.add([\"frontOver\", 30, 45, 180, #front])\n"
      "  repeat with p in planes\n"
      "    if p[5] = 0 then r = W.newModelResource(p[1], #plane)\n"
      "    else r = W.newModelResource(p[1], #plane, p[5])\n"
      "    r.width = 40\n"
      "    r.length = 40\n"
      "    k = W.newModel(p[1], r)\n"
      "    k.shaderList = s\n"
      "    k.rotate(0, p[4], 0)\n"
      "    k.translate(p[2], p[3], 0, #world)\n"
      "  end repeat\n";
  for (const bool saved : {false, true}) {
    SCOPED_TRACE(saved ? "saved with the world" : "made as the sprite begins");
    const BehaviourSprite sprite{.setUp = saved ? replacingAll(planes, "W.", "m.") + "m.saveWorld()\n" : ""};
    PlayedWorld world(
        onBeginSprite((saved ? "" : replacingAll(planes, "W.", "w.")) +
                      "  repeat with k = 1 to w.modelCount()\n"
                      "    p = w.model(k).worldPosition\n"
                      "    put w.modelsUnderRay(vector(p.x, p.y, 500), vector(0, 0, -1), 5, #detailed).count\n"
                      "  end repeat\n"),
        4, sprite);
    // A ray meets a plane that shows both sides once.
    EXPECT_EQ(world.player->output(), "1\n1\n0\n0\n1");
    constexpr uint32_t kRed = 0xFF0000, kBlack = 0x000000;
    // 50 units to either side is about 48 pixels, 30 about 29 and 45 up about 44.
    expectPixels(world, {{152, 175, kRed},
                         {200, 175, kRed},
                         {248, 175, kBlack},
                         {176, 175, kBlack},
                         {171, 131, kBlack},
                         {229, 131, kRed}});
  }
}

// A mesh subdivided by script keeps its corners and moves each new edge midpoint by the butterfly rule, whose weight
// comes from the tension in percent. Seen from above through an orthographic camera of one unit a pixel, an
// octahedron of radius 50 reaches 50 pixels along x at every tension, and along the diagonal the midpoint of its
// equator's edge, (25, 25) plus 100 w (1, 1) with w = (1 - tension) / 5: 25 pixels at tension 100, 32 at 65 and 45 at
// 0. The same holds for the world saved with its modifier.
const std::string kWhiteOctahedron =
    "  r = W.newMesh(\"oct\", 8, 6)\n"
    "  r.vertexList = [vector(50, 0, 0), vector(0, 50, 0), vector(-50, 0, 0), vector(0, -50, 0), "
    "vector(0, 0, 50), vector(0, 0, -50)]\n"
    "  corners = [[1, 2, 5], [2, 3, 5], [3, 4, 5], [4, 1, 5], [2, 1, 6], [3, 2, 6], [4, 3, 6], [1, 4, 6]]\n"
    "  repeat with i = 1 to 8\n"
    "    r.face[i].vertices = corners[i]\n"
    "  end repeat\n"
    "  r.generateNormals(#smooth)\n"
    "  r.build()\n"
    "  s = W.newShader(\"white\", #standard)\n"
    "  s.emissive = rgb(255, 255, 255)\n"
    "  s.texture = void\n"
    "  k = W.newModel(\"oct\", r)\n"
    "  k.shaderList = s\n";
const std::string kSubdividedOctahedron = kWhiteOctahedron +
                                          "  k.addModifier(#sds)\n"
                                          "  k.sds.subdivision = #uniform\n"
                                          "  k.sds.depth = 1\n"
                                          "  k.sds.tension = kTension\n";

// How far from the middle of the sprite the white reaches, walking by the step given.
int whiteReach(PlayedWorld& world, int dx, int dy) {
  int k = 0;
  while (k < 75 && near(world.pixel(200 + k * dx, 175 + k * dy), 0xFFFFFF)) ++k;
  return k;
}

TEST(WorldDrawing, ASubdividedMeshBulgesByItsTension) {
  const std::string& octahedron = kSubdividedOctahedron;
  struct Case {
    int tension, diagonal;
    bool saved;
  };
  for (const auto& [tension, diagonal, saved] :
       {Case{100, 25, false}, {65, 32, false}, {0, 45, false}, {0, 45, true}}) {
    SCOPED_TRACE(std::to_string(tension) + (saved ? ", saved with the world" : ", made as the sprite begins"));
    const std::string statements = replacingAll(octahedron, "kTension", std::to_string(tension));
    const BehaviourSprite sprite{.setUp = saved ? replacingAll(statements, "W.", "m.") + "m.saveWorld()\n" : ""};
    PlayedWorld world(
        onBeginSprite((saved ? "" : replacingAll(statements, "W.", "w.")) + "  c.projection = #orthographic\n"
                                                                            "  c.orthoHeight = 150\n"),
        6, sprite);
    EXPECT_EQ(world.player->output(), "");
    const auto reach = [&](int dx, int dy) { return whiteReach(world, dx, dy); };
    EXPECT_NEAR(reach(1, 0), 50, 1);
    EXPECT_NEAR(reach(-1, 0), 50, 1);
    EXPECT_NEAR(reach(1, -1), diagonal, 1);
    EXPECT_NEAR(reach(-1, 1), diagonal, 1);
  }
}

// Settings changed while the subdivided octahedron plays take effect as they would have from the start: a new tension
// moves the midpoints again, a lower depth takes the deeper level away (two levels at tension 0 show no white in the
// middle), and a subdivision turned off draws the mesh as it was built.
TEST(WorldDrawing, ASubdividedMeshFollowsSettingsChangedAsItPlays) {
  struct Case {
    const char *atStart, *later;
    int diagonal;
  };
  for (const auto& [atStart, later, diagonal] : {Case{"", "k.sds.tension = 100", 25},
                                                 {"  k.sds.tension = 100\n", "k.sds.tension = 0", 45},
                                                 {"  k.sds.depth = 2\n", "k.sds.depth = 1", 45},
                                                 {"", "k.sds.enabled = 0", 25}}) {
    SCOPED_TRACE(later);
    const std::string start = replacingAll(replacingAll(kSubdividedOctahedron, "W.", "w."), "kTension", "0");
    PlayedWorld world(
        "on beginSprite me\n"
        "  w = sprite(1).member\n"
        "  c = sprite(1).camera\n" +
            start + atStart +
            "  c.projection = #orthographic\n"
            "  c.orthoHeight = 150\n"
            "end\n" +
            exitFrameAt(3, std::string("    k = sprite(1).member.model(\"oct\")\n    ") + later),
        30);
    EXPECT_EQ(world.player->output(), "");
    EXPECT_NEAR(whiteReach(world, 1, 0), 50, 1);
    EXPECT_NEAR(whiteReach(world, -1, 0), 50, 1);
    EXPECT_NEAR(whiteReach(world, 1, -1), diagonal, 1);
    EXPECT_NEAR(whiteReach(world, -1, 1), diagonal, 1);
  }
}

// The octahedron's neighbouring faces meet at an angle whose cosine is 1/3: its edges are creases under a crease
// angle of 0.5 and not under 0.2, and the equator, between the faces turned to the camera and those turned away,
// is its silhouette under either. Tilted so that the lines do not lie edge on, each choice of lines shows in red or
// not at all.
TEST(WorldDrawing, AnInkerDrawsCreasesByItsCreaseAngleAndTheSilhouetteWhetherItsEdgesAreCreasesOrNot) {
  struct Case {
    const char* lines;
    double creaseAngle;
    bool shown;
  };
  for (const auto& [lines, creaseAngle, shown] :
       {Case{"creases", 0.5, true}, {"creases", 0.2, false}, {"silhouettes", 0.2, true}, {"silhouettes", 0.5, true}}) {
    SCOPED_TRACE(fmt::format("{} at {}", lines, creaseAngle));
    PlayedWorld world(
        onBeginSprite(replacingAll(kWhiteOctahedron, "W.", "w.") +
                      "  k.rotate(20, 0, 0)\n"
                      "  k.addModifier(#inker)\n"
                      "  k.inker.lineColor = rgb(255, 0, 0)\n"
                      "  k.inker.boundary = FALSE\n"
                      "  k.inker.silhouettes = FALSE\n"
                      "  k.inker.creases = FALSE\n" +
                      fmt::format("  k.inker.{} = TRUE\n  k.inker.creaseAngle = {}\n", lines, creaseAngle) +
                      "  c.projection = #orthographic\n"
                      "  c.orthoHeight = 150\n"));
    EXPECT_EQ(world.player->output(), "");
    // One read of the frame for all of the sprite's pixels.
    const Frame frame = world.player->engine().window().shown();
    int red = 0;
    for (int y = 100; y < 250; ++y) {
      for (int x = 100; x < 300; ++x) {
        const uint32_t p = frame.at(x, y);
        red += (p >> 16 & 0xFF) > 150 && (p >> 8 & 0xFF) < 100;
      }
    }
    // The silhouette alone runs about 270 pixels around the equator.
    if (shown)
      EXPECT_GT(red, 150);
    else
      EXPECT_EQ(red, 0);
  }
}

// A progressive mesh "S" coded by hand: a square of two faces in three resolution changes, whose sync entries 0, 3 and
// 4 place them among five steps. Positions step by 0.5, texture coordinates by 1/16, normals and their azimuths by
// 1/64. Change 0 makes vertices 0 to 2, predicted from nothing (the origin, the pole, the middle of the texture), and
// face 0 of them; change 1 predicts vertex 3 from corners of face 0, vertex 1's tilted normal among them, and makes
// face 1 of two of those corners and the new vertex; change 2 adds vertex 4 and moves face 0's corner 1 onto it.
// The sync increments and the step count may be given: increments of 0, 10 and 5 of twenty steps place the changes at
// steps 0, 10 and 15 and leave every other step empty. Further blocks about the square may be laid beside it, and the
// sync tables may come after the stream instead of before it.
std::string progressiveSquare(std::array<uint32_t, 3> syncIncrements = {0, 3, 1}, uint32_t steps = 5,
                              const std::vector<std::pair<uint32_t, HandLaidPayload>>& besides = {},
                              bool syncAfterStream = false) {
  constexpr float kNormalStep = 1.0f / 64;
  enum : uint32_t { kDeclaration = 0xFFFFFF45, kSyncTables = 0xFFFFFF44, kStream = 0xFFFFFF46, kGeometryLimit = 256 };
  HandLaidPayload declaration;
  declaration.text("S").u32(0).u32(1);
  // vertices, faces, face updates and changes; volume; positions, normals and one texture layer
  declaration.u32(5).u32(3).u32(1).u32(3).f32(0).u32(0x13);
  declaration.u32(0).f32(0).f32(0).f32(0).f32(100).f32(1);  // no shader lists, bounding sphere, bias
  declaration.f32(0.5f).f32(1.0f / 16).f32(kNormalStep).f32(kNormalStep).f32(0.01f).u32(steps);
  HandCodedStream sync(kGeometryLimit);
  sync.text("S");
  for (const uint32_t increment : syncIncrements) sync.compressed(1, increment);

  HandCodedStream s(kGeometryLimit);
  s.text("S").u32(steps);
  // new vertices, face updates, new faces, then the touched faces: the first in a uniform context of the face count
  const auto change = [&](uint32_t faces, uint32_t v, uint32_t u, uint32_t f, bool touchesFace0) {
    s.compressed(1, v).compressed(3, u).compressed(2, f).compressed(4, touchesFace0 ? 1 : 0);
    if (touchesFace0) s.compressed(1024 + faces, 0);
  };
  // Each part of a vertex: a predictor (4, none; else a corner of touched face 0), sign bits, magnitudes.
  const auto predictor = [&](uint32_t typeContext, uint32_t faceContext, uint32_t corner) {
    s.compressed8(typeContext, uint8_t(corner));
    if (corner != 4) s.compressed(faceContext, 0);
  };
  const auto vertex = [&](std::array<uint32_t, 5> position, std::array<uint32_t, 4> normal,
                          std::array<uint32_t, 4> coordinates) {
    predictor(6, 5, position[0]);
    s.compressed8(7, uint8_t(position[1])).compressed(8, position[2]).compressed(8, position[3]);
    s.compressed(8, position[4]);
    // The azimuth's uniform context holds the quarter ring at the polar value, in steps.
    const auto polar = std::min(1.0, normal[2] * double(kNormalStep));
    const auto ring =
        uint32_t(1 / double(kNormalStep) * 1.5707963267948966 * std::sqrt((1 - polar) * (1 + polar)) + 0.5);
    predictor(10, 9, normal[0]);
    s.compressed8(11, uint8_t(normal[1])).compressed(12, normal[2]).compressed(1025 + ring, normal[3]);
    predictor(14, 15, coordinates[0]);
    s.compressed8(16, uint8_t(coordinates[1])).compressed(17, coordinates[2]).compressed(17, coordinates[3]);
    s.compressed(18, 0);  // no bone weights
  };
  change(0, 3, 0, 1, false);
  vertex({4, 3, 40, 40, 0}, {4, 0, 64, 0}, {4, 3, 8, 8});   // (-20, -20, 0), the pole, (0, 0)
  vertex({4, 2, 40, 40, 0}, {4, 1, 32, 20}, {4, 2, 8, 8});  // (20, -20, 0), tilted, (1, 0)
  vertex({4, 0, 40, 40, 0}, {4, 0, 64, 0}, {4, 0, 8, 8});   // (20, 20, 0), the pole, (1, 1)
  for (uint32_t d = 0; d < 3; ++d) s.compressed8(25, 1).compressed(26, d);
  change(1, 1, 0, 1, true);
  vertex({0, 0, 0, 80, 0}, {1, 0, 60, 5}, {0, 0, 0, 16});    // from corner 0, in the frame of corner 1's normal
  s.compressed8(25, 2).compressed(27, 0).compressed(28, 0);  // face 0's corner 0
  s.compressed8(25, 4).compressed(27, 0).compressed(28, 0);  // its corner 2
  s.compressed8(25, 1).compressed(26, 0);                    // the new vertex
  change(2, 1, 1, 0, true);
  vertex({0, 2, 40, 20, 0}, {4, 0, 64, 0}, {4, 2, 0, 8});  // (0, -30, 0), the pole, (0.5, 0)
  // face 0, corner 1, the first new vertex, in place of the vertex at corner 1
  s.compressed(21, 0).compressed8(22, 1).compressed(23, 1).compressed8(24, 1);
  HandLaidWorld file;
  file.block(kDeclaration, declaration);
  if (!syncAfterStream) file.block(kSyncTables, sync.payload());
  // Where the writer puts them, before the resolution stream.
  for (const auto& [type, payload] : besides) file.block(type, payload);
  file.block(kStream, s.payload());
  if (syncAfterStream) file.block(kSyncTables, sync.payload());
  return file.bytes();
}

// The square read back as the format reconstructs it, and drawn at the resolution its level of detail chooses: the
// level times 0.01 in single precision, of the five steps, rounded down; a change whose sync entry is k shows from
// resolution k + 1 on. Sync tables laid after the stream place the changes all the same: until they come each change
// stands at step 0, so the stream gives one a step, and the tables then put them where they belong. Before, such a
// stream was passed over as steps at which nothing changed, and the square loaded without a face.
TEST(WorldDrawing, AProgressiveMeshCodedByHandShowsWhatItsStepsMake) {
  const std::string loaded =
      "  w.loadFile(the moviePath & \"square.w3d\")\n"
      "  w.newLight(\"sun\", #ambient).color = rgb(255, 255, 255)\n"
      "  m = w.newModel(\"m\", w.modelResource(\"S\"))\n";
  for (const bool syncAfterStream : {false, true}) {
    SCOPED_TRACE(syncAfterStream ? "sync tables after the stream" : "sync tables first");
    TestBundle bundle;
    bundle.write("square.w3d", progressiveSquare({0, 3, 1}, 5, {}, syncAfterStream));
    ASSERT_EQ(authorWorldBehaviour(bundle, onBeginSprite(loaded + "  m.addModifier(#meshDeform)\n"
                                                                  "  k = m.meshDeform.mesh[1]\n"
                                                                  "  put k.vertexList\n"
                                                                  "  put k.normalList\n"
                                                                  "  put k.textureCoordinateList\n"
                                                                  "  put k.face[1], k.face[2]\n")),
              "");
    HeadlessPlayer player(bundle);
    // The tilted normal: polar 32/64, azimuth 20/64 along a ring of radius sqrt(3)/2, its first part negated; the
    // next in that normal's frame, polar 60/64 and azimuth 5/64. Worked out in double precision.
    EXPECT_EQ(player.output(),
              "[vector(-20.0000, -20.0000, 0.0000), vector(20.0000, -20.0000, 0.0000), "
              "vector(20.0000, 20.0000, 0.0000), vector(-20.0000, 20.0000, 0.0000), vector(0.0000, -30.0000, 0.0000)]\n"
              "[vector(0.0000, 0.0000, 1.0000), vector(-0.8103, 0.3058, 0.5000), vector(0.0000, 0.0000, 1.0000), "
              "vector(-0.9457, 0.2741, 0.1749), vector(0.0000, 0.0000, 1.0000)]\n"
              "[[0.0000, 0.0000], [1.0000, 0.0000], [1.0000, 1.0000], [0.0000, 1.0000], [0.5000, 0.0000]]\n"
              "[1, 5, 3] [1, 3, 4]");
  }
  struct Case {
    int level;
    bool lowerRight, upperLeft, movedCorner;
  };
  for (const auto& [level, lowerRight, upperLeft, movedCorner] : {Case{0, false, false, false},
                                                                  {39, true, false, false},
                                                                  {79, true, false, false},
                                                                  {90, true, true, false},
                                                                  {100, false, true, true}}) {
    for (const bool syncAfterStream : {false, true}) {
      SCOPED_TRACE("level " + std::to_string(level) + (syncAfterStream ? ", sync tables after the stream" : ""));
      TestBundle bundle;
      bundle.write("square.w3d", progressiveSquare({0, 3, 1}, 5, {}, syncAfterStream));
      ASSERT_EQ(authorWorldBehaviour(bundle, onBeginSprite(loaded +
                                                           "  m.addModifier(#lod)\n"
                                                           "  m.lod.auto = FALSE\n"
                                                           "  m.lod.level = " +
                                                           std::to_string(level) + "\n")),
                "");
      HeadlessPlayer player(bundle);
      ASSERT_TRUE(player.tick(4));
      // About the sprite's middle, (200, 175), at 1.12 pixels a unit: (14, -15) lies in face 0 until its corner moves
      // to (0, -30), (0, -22) only once it has, and (-10, 10) in face 1.
      EXPECT_EQ(player.pixel(216, 192) != kBackdrop, lowerRight);
      EXPECT_EQ(player.pixel(189, 164) != kBackdrop, upperLeft);
      EXPECT_EQ(player.pixel(200, 200) != kBackdrop, movedCorner);
    }
  }
}

// Beside the square's stream, which codes its texture coordinates with loss, a block of layer coordinates gives the
// exact ones, and a block of saved coordinates those that the mesh had before anything mapped it: the ones a layer
// that a shader adds in the mode #none takes. Under a texture red on its left half and green on its right, the square
// whose exact coordinates lie at u 0.75 shows green through its own layer, and through an added layer red where the
// saved ones lie at u 0.25, green where no coordinates were saved.
TEST(WorldDrawing, TextureCoordinatesLaidBesideAProgressiveMeshAreTheOnesItShows) {
  enum : uint32_t { kSaved = 0xFFFFFF4C, kLayers = 0xFFFFFF4E };
  constexpr uint32_t kVertices = 5;
  // One mesh, of one layer of the five vertices' pairs, with the layer's flag byte.
  const auto layerBlock = [&](const auto& uv) {
    HandLaidPayload payload;
    payload.text("S").u32(1).u32(1).u32(kVertices).u8(0);
    for (uint32_t v = 0; v < kVertices; ++v) payload.f32(uv(v).first).f32(uv(v).second);
    return std::pair(uint32_t(kLayers), payload);
  };
  HandLaidPayload saved;
  saved.text("S").u32(1).u32(kVertices);
  for (uint32_t v = 0; v < kVertices; ++v) saved.f32(0.25f).f32(0.5f);
  const std::string loaded =
      "  w.loadFile(the moviePath & \"square.w3d\")\n"
      "  m = w.newModel(\"m\", w.modelResource(\"S\"))\n"
      "  m.addModifier(#lod)\n"
      "  m.lod.auto = FALSE\n"
      "  m.lod.level = 100\n";
  {
    TestBundle bundle;
    bundle.write(
        "square.w3d",
        progressiveSquare({0, 3, 1}, 5, {layerBlock([](uint32_t v) { return std::pair(0.125f * v, 0.75f); })}));
    ASSERT_EQ(
        authorWorldBehaviour(bundle, onBeginSprite(loaded + "  m.addModifier(#meshDeform)\n"
                                                            "  put m.meshDeform.mesh[1].textureCoordinateList\n")),
        "");
    HeadlessPlayer player(bundle);
    EXPECT_EQ(player.output(),
              "[[0.0000, 0.7500], [0.1250, 0.7500], [0.2500, 0.7500], [0.3750, 0.7500], [0.5000, 0.7500]]");
  }
  const auto green = layerBlock([](uint32_t) { return std::pair(0.75f, 0.5f); });
  const struct {
    std::vector<std::pair<uint32_t, HandLaidPayload>> blocks;
    const char* layers;
    uint32_t shown;
  } cases[] = {
      {{{kSaved, saved}, green}, "  s.texture = t\n", 0x00FF00},
      {{{kSaved, saved}, green},
       "  s.texture = VOID\n  s.textureList[2] = t\n  s.textureModeList[2] = #none\n",
       0xFF0000},
      {{green}, "  s.texture = VOID\n  s.textureList[2] = t\n  s.textureModeList[2] = #none\n", 0x00FF00},
  };
  for (const auto& [blocks, layers, shown] : cases) {
    SCOPED_TRACE(std::string(layers) + (blocks.size() > 1 ? "saved" : "none saved"));
    TestBundle bundle;
    bundle.write("square.w3d", progressiveSquare({0, 3, 1}, 5, blocks));
    ASSERT_EQ(authorWorldBehaviour(bundle, onBeginSprite(loaded +
                                                         "  i = image(8, 8, 32)\n"
                                                         "  i.fill(rect(0, 0, 4, 8), rgb(255, 0, 0))\n"
                                                         "  i.fill(rect(4, 0, 8, 8), rgb(0, 255, 0))\n"
                                                         "  t = w.newTexture(\"rg\", #fromImageObject, i)\n"
                                                         "  s = m.shaderList[1]\n"
                                                         "  s.emissive = rgb(255, 255, 255)\n"
                                                         "  s.diffuse = rgb(0, 0, 0)\n"
                                                         "  s.ambient = rgb(0, 0, 0)\n" +
                                                         layers)),
              "");
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(4));
    // (-10, 10) in face 1 and (0, -22) in face 0 at full detail, at 1.12 pixels a unit about the sprite's middle.
    EXPECT_EQ(player.pixel(189, 164), shown);
    EXPECT_EQ(player.pixel(200, 200), shown);
  }
}

// A progressive square of two faces that carries its adjacency: face 0 at sync entry 0, face 1 at 2, of four steps.
// Each new face brings its flag byte (bits 0-1 the corner at which it collapses, 3 for none), the byte of each edge
// (the linked face's edge, bit 2 for an edge that runs down the vertex numbers) and for each edge the face across it:
// kind 5 a face counted from the faces read so far, kind 4 one numbered in a uniform context. The diagonal links face
// 0's edge 1 with face 1's edge 2; every other edge links its face to itself.
std::string linkedSquare() {
  enum : uint32_t { kDeclaration = 0xFFFFFF45, kSyncTables = 0xFFFFFF44, kStream = 0xFFFFFF46, kGeometryLimit = 256 };
  constexpr uint32_t kNeighbourFlag = 2, kPositionsAndNormals = 0x03;
  HandLaidPayload declaration;
  declaration.text("S").u32(kNeighbourFlag).u32(1);
  declaration.u32(4).u32(2).u32(0).u32(2).f32(0).u32(kPositionsAndNormals).u32(0);
  declaration.f32(0).f32(0).f32(0).f32(100).f32(1);
  declaration.f32(0.5f).f32(1.0f / 16).f32(1.0f / 64).f32(1.0f / 64).f32(0.01f).u32(4);
  HandCodedStream sync(kGeometryLimit);
  sync.text("S").compressed(1, 0).compressed(1, 2);

  HandCodedStream s(kGeometryLimit);
  s.text("S").u32(4);
  // A corner of the square from the origin by 40 half units each way, the signs given; its normal the pole.
  const auto corner = [&](uint8_t signs) {
    s.compressed8(6, 4).compressed8(7, signs).compressed(8, 40).compressed(8, 40).compressed(8, 0);
    s.compressed8(10, 4).compressed8(11, 0).compressed(12, 64).compressed(1025, 0);
    s.compressed(18, 0);
  };
  const auto adjacency = [&](uint8_t flags, std::array<uint8_t, 3> edges) {
    s.compressed8(29, flags);
    for (const uint8_t edge : edges) s.compressed8(30, edge);
  };
  s.compressed(1, 3).compressed(3, 0).compressed(2, 1).compressed(4, 0);
  corner(3), corner(2), corner(0);  // (-20, -20), (20, -20), (20, 20)
  for (uint32_t d = 0; d < 3; ++d) s.compressed8(25, 1).compressed(26, d);
  adjacency(3, {0, 2 | 4, 2});
  for (const uint32_t face : {0u, 1u, 0u}) s.compressed8(31, 5).compressed(32, 0).compressed(33, face);
  s.compressed(1, 1).compressed(3, 0).compressed(2, 1).compressed(4, 0);
  corner(1);  // (-20, 20)
  // face 1: vertices 0 and 2 by number, then the new one
  s.compressed8(25, 0).u32(0).compressed8(25, 0).u32(2).compressed8(25, 1).compressed(26, 0);
  adjacency(1, {0, 1 | 4, 1});
  s.compressed8(31, 5).compressed(32, 0).compressed(33, 0);
  s.compressed8(31, 5).compressed(32, 0).compressed(33, 0);
  s.compressed8(31, 4).compressed(32, 0).compressed(1024 + 1, 0);
  return HandLaidWorld()
      .block(kDeclaration, declaration)
      .block(kSyncTables, sync.payload())
      .block(kStream, s.payload())
      .bytes();
}

// An inker draws a progressive mesh's boundaries from the adjacency that the file gives and the resolution keeps in
// step: at half its detail the square shows face 0 alone, whose diagonal is then a boundary, since face 1 leaves the
// diagonal's ring through its collapse corner; at full detail face 1 is back in the ring and the diagonal is inside.
TEST(WorldDrawing, AProgressiveMeshsAdjacencyFollowsItsLevelOfDetail) {
  const std::string dressed =
      "  w.newLight(\"sun\", #ambient).color = rgb(255, 255, 255)\n"
      "  m = w.newModel(\"m\", w.modelResource(\"S\"))\n"
      "  m.addModifier(#lod)\n"
      "  m.lod.auto = FALSE\n"
      "  m.addModifier(#inker)\n"
      "  m.inker.lineColor = rgb(255, 0, 0)\n"
      "  m.inker.silhouettes = FALSE\n"
      "  m.inker.creases = FALSE\n"
      "  m.inker.useLineOffset = TRUE\n"
      "  m.inker.lineOffset = -100\n"
      "  gFrames = 0\n";
  const std::string levels =
      "on enterFrame me\n"
      "  gFrames = gFrames + 1\n"
      "  sprite(1).member.model(\"m\").lod.level = [50, 100, 50][min(3, 1 + gFrames / 20)]\n"
      "end\n";
  // Read as the sprite begins, or saved with the world, which writes the adjacency anew.
  for (const bool saved : {false, true}) {
    SCOPED_TRACE(saved ? "saved with the world" : "read as the sprite begins");
    TestBundle bundle;
    const std::string file = bundle.write("square.w3d", linkedSquare());
    const BehaviourSprite sprite{.setUp = saved ? "m.loadFile(\"" + file + "\")\nm.saveWorld()\n" : ""};
    const std::string load = saved ? "" : "  w.loadFile(the moviePath & \"square.w3d\")\n";
    ASSERT_EQ(authorWorldBehaviour(bundle, "global gFrames\n" + onBeginSprite(load + dressed) + levels, sprite), "");
    if (saved) std::filesystem::remove(file);
    HeadlessPlayer player(bundle);
    constexpr uint32_t kRed = 0xFF0000;
    // The middle of the sprite, (200, 175), and (211, 164) lie on the diagonal; (189, 164) in face 1. A frame takes
    // two ticks: each look falls in the middle of twenty frames at one level.
    for (const auto& [ticks, half] : {std::pair{20, true}, {40, false}, {40, true}}) {
      SCOPED_TRACE(half ? "at half detail" : "at full detail");
      ASSERT_TRUE(player.tick(ticks));
      EXPECT_EQ(player.output(), "");
      EXPECT_EQ(player.pixel(200, 175) == kRed, half);
      EXPECT_EQ(player.pixel(211, 164) == kRed, half);
      EXPECT_EQ(player.pixel(189, 164) == kBackdrop, half);
    }
  }
}

// Steps at which no mesh changes carry nothing, and a file may declare any number of them: the square's changes at
// steps 0, 10 and 15 of twenty each show from the resolution after their step on, as the file read and as it is saved
// and read again. Level 52 chooses resolution 10, 78 chooses 15 and 82 chooses 16. A file that declares nearly 2^32
// steps loads, saves and loads again as well, its empty steps passed at once, and shows every change at full detail,
// its last step.
TEST(WorldDrawing, AProgressiveMeshsEmptyStepsKeepEachChangeAtItsStep) {
  struct Case {
    int level;
    bool lowerRight, upperLeft, movedCorner;
  };
  const auto played = [](uint32_t steps, const std::string& load, int level) {
    auto bundle = std::make_unique<TestBundle>();
    bundle->write("square.w3d", progressiveSquare({0, 10, 5}, steps));
    EXPECT_EQ(authorWorldBehaviour(*bundle, onBeginSprite(load +
                                                          "  w.newLight(\"sun\", #ambient).color = rgb(255, 255, 255)\n"
                                                          "  m = w.newModel(\"m\", w.modelResource(\"S\"))\n"
                                                          "  m.addModifier(#lod)\n"
                                                          "  m.lod.auto = FALSE\n"
                                                          "  m.lod.level = " +
                                                          std::to_string(level) + "\n")),
              "");
    return bundle;
  };
  const std::string read = "  w.loadFile(the moviePath & \"square.w3d\")\n";
  const std::string readSavedAndReadAgain = read +
                                            "  w.savew3d(the moviePath & \"again.w3d\")\n"
                                            "  w.loadFile(the moviePath & \"again.w3d\")\n";
  for (const bool saved : {false, true}) {
    for (const auto& [level, lowerRight, upperLeft, movedCorner] : {Case{0, false, false, false},
                                                                    {30, true, false, false},
                                                                    {52, true, false, false},
                                                                    {65, true, true, false},
                                                                    {78, true, true, false},
                                                                    {82, false, true, true},
                                                                    {100, false, true, true}}) {
      SCOPED_TRACE((saved ? "saved, level " : "level ") + std::to_string(level));
      const auto bundle = played(20, saved ? readSavedAndReadAgain : read, level);
      HeadlessPlayer player(*bundle);
      ASSERT_TRUE(player.tick(4));
      EXPECT_EQ(player.pixel(216, 192) != kBackdrop, lowerRight);
      EXPECT_EQ(player.pixel(189, 164) != kBackdrop, upperLeft);
      EXPECT_EQ(player.pixel(200, 200) != kBackdrop, movedCorner);
    }
  }
  const auto bundle = played(0xFFFFFFF0, readSavedAndReadAgain, 100);
  HeadlessPlayer player(*bundle);
  ASSERT_TRUE(player.tick(4));
  EXPECT_EQ(player.output(), "");
  EXPECT_EQ(player.pixel(216, 192), kBackdrop);
  EXPECT_NE(player.pixel(189, 164), kBackdrop);
  EXPECT_NE(player.pixel(200, 200), kBackdrop);
}

// An inker's boundary lines lie in the plane of the faces they edge. The depth test they pass is the strict one, so
// where a face of the mesh lies under a line (a small square laid on a larger one) the face hides it, and only the
// line offset brings it forward; the outer edge shows either way, along its pixels that no face covers.
TEST(WorldDrawing, AnInkersLineInThePlaneOfAFaceShowsOnlyWithItsLineOffset) {
  const std::string squares =
      "  w.newLight(\"sun\", #ambient).color = rgb(255, 255, 255)\n"
      "  r = w.newMesh(\"squares\", 4, 8)\n"
      "  r.vertexList = [vector(-40, -40, 0), vector(40, -40, 0), vector(40, 40, 0), vector(-40, 40, 0), "
      "vector(-20, -20, 0), vector(20, -20, 0), vector(20, 20, 0), vector(-20, 20, 0)]\n"
      "  corners = [[1, 2, 3], [1, 3, 4], [5, 6, 7], [5, 7, 8]]\n"
      "  repeat with i = 1 to 4\n"
      "    r.face[i].vertices = corners[i]\n"
      "  end repeat\n"
      "  r.build()\n"
      "  k = w.newModel(\"squares\", r)\n"
      "  k.addModifier(#inker)\n"
      "  k.inker.lineColor = rgb(255, 0, 0)\n"
      "  k.inker.silhouettes = FALSE\n"
      "  k.inker.creases = FALSE\n"
      "  k.inker.lineOffset = -100\n"
      "  k.inker.useLineOffset = kOffset\n";
  constexpr uint32_t kRed = 0xFF0000;
  for (const bool offset : {false, true}) {
    SCOPED_TRACE(offset ? "with the line offset" : "without it");
    PlayedWorld world(onBeginSprite(replacingAll(squares, "kOffset", offset ? "TRUE" : "FALSE")));
    EXPECT_EQ(world.player->output(), "");
    // Along the middle row: the outer square's left edge at 160, its face from 161, the inner square's from 180.
    EXPECT_EQ(world.pixel(160, 175), kRed);
    EXPECT_EQ(world.pixel(161, 175) == kRed, offset);
    EXPECT_EQ(world.pixel(180, 175) == kRed, offset);
    EXPECT_EQ(world.pixel(219, 175) == kRed, offset);
    EXPECT_NE(world.pixel(200, 175), kRed);
  }
}

// Statements that make texture t, 2 by 2, blue but for the red texel at its upper right, and shader s, which shows
// the textures of its layers unlit.
constexpr const char* kRedTexelTexture =
    "  i = image(2, 2, 32)\n"
    "  i.fill(i.rect, rgb(0, 0, 255))\n"
    "  i.setPixel(1, 0, rgb(255, 0, 0))\n"
    "  t = w.newTexture(\"t\", #fromImageObject, i)\n"
    "  t.renderFormat = #rgba8888\n";
constexpr const char* kUnlitShader =
    "  s = w.newShader(\"s\", #standard)\n"
    "  s.emissive = rgb(255, 255, 255)\n"
    "  s.ambient = rgb(0, 0, 0)\n"
    "  s.diffuse = rgb(0, 0, 0)\n"
    "  s.specular = rgb(0, 0, 0)\n";

// A texture layer that a mesh deform adds to a mesh already drawn shows the coordinates written into it: with every
// corner of the plane at (0.75, 0.75) in that layer, the red upper right texel of the texture that the shader's second
// layer then takes covers the plane, over the white of its first. The mesh that the layer grew from is gone, and
// nothing that draws the plane reads it again.
TEST(WorldDrawing, ATextureLayerAddedThroughAMeshDeformShowsTheCoordinatesWrittenIntoIt) {
  PlayedWorld world(
      std::string("on beginSprite me\n"
                  "  w = sprite(1).member\n") +
          kRedTexelTexture + kUnlitShader +
          "  i.fill(i.rect, rgb(255, 255, 255))\n"
          "  s.texture = w.newTexture(\"white\", #fromImageObject, i)\n"
          "  r = w.newModelResource(\"r\", #plane, #back)\n"
          "  r.width = 100\n"
          "  r.length = 100\n"
          "  p = w.newModel(\"p\", r)\n"
          "  p.shaderList = s\n"
          "  p.addModifier(#meshDeform)\n"
          "end\n" +
          exitFrameAt(2,
                      "    p = sprite(1).member.model(\"p\")\n"
                      "    p.meshDeform.mesh[1].textureLayer[1].add()\n"
                      "    p.shaderList[1].textureList[2] = sprite(1).member.texture(\"t\")\n"
                      "    p.meshDeform.mesh[1].textureLayer[2].textureCoordinateList = [[0.75, 0.75], [0.75, 0.75], "
                      "[0.75, 0.75], [0.75, 0.75]]\n"
                      "    put p.meshDeform.mesh[1].textureLayer[2].textureCoordinateList\n"
                      "    put p.meshDeform.mesh[1].vertexList"),
      6);
  EXPECT_EQ(world.player->output(),
            "[[0.7500, 0.7500], [0.7500, 0.7500], [0.7500, 0.7500], [0.7500, 0.7500]]\n"
            "[vector(50.0000, -50.0000, 0.0000), vector(-50.0000, -50.0000, 0.0000), vector(50.0000, 50.0000, 0.0000), "
            "vector(-50.0000, 50.0000, 0.0000)]");
  expectPixels(world, {{170, 145, 0xFF0000}, {200, 175, 0xFF0000}, {230, 205, 0xFF0000}});
}

// A script that lays a 100 by 100 plane under a shader of two layers, white in the first and in the second a 2 by 2
// texture unfiltered, blue but for the red texel at its upper right, and then gives the plane `modifiers`.
std::string planeUnderTwoLayers(const std::string& modifiers) {
  return std::string(
             "on beginSprite me\n"
             "  w = sprite(1).member\n") +
         kRedTexelTexture + "  t.nearFiltering = FALSE\n" + kUnlitShader +
         "  i.fill(i.rect, rgb(255, 255, 255))\n"
         "  s.texture = w.newTexture(\"white\", #fromImageObject, i)\n"
         "  s.textureList[2] = t\n"
         "  r = w.newModelResource(\"r\", #plane, #back)\n"
         "  r.width = 100\n"
         "  r.length = 100\n"
         "  p = w.newModel(\"p\", r)\n"
         "  p.shaderList = s\n" +
         modifiers + "end\n";
}

// A plane of one texture layer drawn under a shader of two takes the second layer at its first draw, copied from the
// first: a mesh deform then counts two layers, a list written into the second shows, and a layer added after them
// leaves the second as it was drawn. The second texture, 2 by 2 texels unfiltered, blue but for the red one at the
// upper right, lies over the plane (152, 127) to (248, 223) as the plane's own coordinates lay it, red in its upper
// right quarter; with every corner at (0.75, 0.75) it is red all over.
TEST(WorldDrawing, AMeshUnderAShaderOfMoreLayersTakesThemAtItsFirstDraw) {
  constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;
  const struct {
    const char* statements;
    const char* output;
    // At (176, 151), (224, 151), (176, 199) and (224, 199).
    std::array<uint32_t, 4> colours;
  } cases[] = {
      {"    d.mesh[1].textureLayer[1].add()\n"
       "    put d.mesh[1].textureLayer.count\n"
       "    put d.mesh[1].textureLayer[2].textureCoordinateList\n"
       "    put d.mesh[1].textureLayer[3].textureCoordinateList",
       "2\n3\n"
       "[[0.9999, 0.0001], [0.0001, 0.0001], [0.9999, 0.9999], [0.0001, 0.9999]]\n"
       "[[0.0000, 0.0000], [0.0000, 0.0000], [0.0000, 0.0000], [0.0000, 0.0000]]",
       {kBlue, kRed, kBlue, kBlue}},
      {"    d.mesh[1].textureLayer[2].textureCoordinateList = [[0.75, 0.75], [0.75, 0.75], [0.75, 0.75], "
       "[0.75, 0.75]]\n"
       "    put d.mesh[1].textureLayer[2].textureCoordinateList",
       "2\n[[0.7500, 0.7500], [0.7500, 0.7500], [0.7500, 0.7500], [0.7500, 0.7500]]",
       {kRed, kRed, kRed, kRed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statements);
    PlayedWorld world(planeUnderTwoLayers("  p.addModifier(#meshDeform)\n") +
                          exitFrameAt(3, std::string("    d = sprite(1).member.model(\"p\").meshDeform\n"
                                                     "    put d.mesh[1].textureLayer.count\n") +
                                             c.statements),
                      6);
    EXPECT_EQ(world.player->output(), c.output);
    constexpr std::array<std::pair<int, int>, 4> kPoints{{{176, 151}, {224, 151}, {176, 199}, {224, 199}}};
    for (size_t n = 0; n < kPoints.size(); ++n) {
      const auto [x, y] = kPoints[n];
      EXPECT_EQ(world.pixel(x, y), c.colours[n])
          << std::hex << world.pixel(x, y) << std::dec << " at " << x << ", " << y;
    }
  }
}

// A subdivided plane under the same two layers keeps the second texture where the plane's coordinates lay it, red in
// the upper right quarter, at the depth it starts at and after its refinement changes: deeper, back to the plane's
// own two faces, or adaptive, so that every draw writes its mesh anew.
TEST(WorldDrawing, ASubdividedMeshKeepsTheLayersAShaderAddedAsItsRefinementChanges) {
  for (const char* later : {"", "p.sds.depth = 2", "p.sds.depth = 0", "p.sds.subdivision = #adaptive"}) {
    SCOPED_TRACE(later);
    PlayedWorld world(planeUnderTwoLayers("  p.addModifier(#sds)\n"
                                          "  p.sds.subdivision = #uniform\n"
                                          "  p.sds.depth = 1\n") +
                          exitFrameAt(3, std::string("    p = sprite(1).member.model(\"p\")\n    ") + later),
                      10);
    EXPECT_EQ(world.player->output(), "");
    expectPixels(world, {{176, 151, 0x0000FF}, {224, 151, 0xFF0000}, {176, 199, 0x0000FF}, {224, 199, 0x0000FF}});
  }
}

// An open edge is placed by the boundary rule from the two vertices that continue the boundary either way: on a strip
// of six faces whose lower edge dips from y = -10 to -30 and back, the middle of that edge moves from -30 to
// 0.5625 (-30 - 30) - 0.0625 (-10 - 10) = -32.5, where the average of its ends would leave it.
TEST(WorldDrawing, ASubdividedMeshsOpenEdgeFollowsTheBoundaryRule) {
  const std::string strip =
      "  r = w.newMesh(\"strip\", 6, 8)\n"
      "  r.vertexList = [vector(-45, -10, 0), vector(-15, -30, 0), vector(15, -30, 0), vector(45, -10, 0), "
      "vector(-45, 30, 0), vector(-15, 30, 0), vector(15, 30, 0), vector(45, 30, 0)]\n"
      "  repeat with i = 1 to 3\n"
      "    r.face[2 * i - 1].vertices = [i, i + 1, i + 5]\n"
      "    r.face[2 * i].vertices = [i, i + 5, i + 4]\n"
      "  end repeat\n"
      "  r.build()\n"
      "  s = w.newShader(\"white\", #standard)\n"
      "  s.emissive = rgb(255, 255, 255)\n"
      "  s.texture = void\n"
      "  k = w.newModel(\"strip\", r)\n"
      "  k.shaderList = s\n"
      "  k.addModifier(#sds)\n"
      "  k.sds.subdivision = #uniform\n"
      "  k.sds.depth = kDepth\n"
      "  c.projection = #orthographic\n"
      "  c.orthoHeight = 150\n";
  for (const auto& [depth, below] : {std::pair{0, 30.0}, {1, 32.5}, {2, 32.5}}) {
    SCOPED_TRACE("depth " + std::to_string(depth));
    PlayedWorld world(onBeginSprite(replacingAll(strip, "kDepth", std::to_string(depth))), 6);
    EXPECT_EQ(world.player->output(), "");
    // White pixels from the middle of the sprite down, and up to the straight upper edge.
    const auto reach = [&](int dy) {
      int k = 0;
      while (k < 75 && near(world.pixel(200, 175 + k * dy), 0xFFFFFF)) ++k;
      return k;
    };
    EXPECT_NEAR(reach(1), below, 0.5);
    EXPECT_NEAR(reach(-1), 30, 1);
  }
}

// Two white directional lights and a white ambient one, which together are far brighter than white, and the resource
// `r` of a wall of 400 by 400.
constexpr const char* kLightsAndWall =
    "  repeat with kind in [#directional, #directional, #ambient]\n"
    "    w.newLight(\"l\" & w.lightCount(), kind).color = rgb(255, 255, 255)\n"
    "  end repeat\n"
    "  r = w.newModelResource(\"wall\", #plane)\n"
    "  r.width = 400\n"
    "  r.length = 400\n";

// An extruder's outline of many points, a wavy ring 60 across, whose letter holds more vertices than one mesh can:
// 12,000 points hold 72,000 vertices in their caps and walls, drawn as two meshes; 6,000 points with a bevel hold
// 72,000 in their walls alone, which go into three meshes of one contour's runs of segments. Each ring shows red in
// the middle of the sprite. Before, the letter's meshes were joined into one that could not be made, or the walls of
// the one contour were, and nothing showed.
TEST(WorldDrawing, AnExtrudedOutlineOfMoreVerticesThanAMeshHoldsShows) {
  struct Case {
    int points;
    std::string bevel, meshes;
  };
  for (const auto& [points, bevel, meshes] : {Case{12000, "#none", "2"}, Case{6000, "#miter", "3"}}) {
    SCOPED_TRACE(std::to_string(points) + " points, bevel " + bevel);
    PlayedWorld world(onBeginSprite(
        fmt::format("  r = w.newModelResource(\"ring\", #extruder)\n"
                    "  r.bevelType = {1}\n"
                    "  v = []\n"
                    "  repeat with i = 0 to {0} - 1\n"
                    "    a = i * 2 * PI / {0}\n"
                    "    d = 60 + 4 * sin(a * 7.3)\n"
                    "    v.add([#vertex: [d * cos(a), d * sin(a)]])\n"
                    "  end repeat\n"
                    "  r.vertexList = v\n"
                    "  s = w.newShader(\"s\", #standard)\n  s.texture = VOID\n  s.emissive = rgb(255, 0, 0)\n"
                    "  s.diffuse = rgb(0, 0, 0)\n  s.specular = rgb(0, 0, 0)\n"
                    "  m = w.newModel(\"ring\", r)\n  m.shaderList = s\n"
                    "  put m.shaderList.count\n",
                    points, bevel)));
    expectShown(world, meshes, {{200, 175, 0xFF0000}, {200 + 40, 175, 0xFF0000}, {200 + 75, 175, kBackdrop}});
  }
}

// An extruder's letter of 17,000 outlines whose caps hold 68,000 vertices, more than one mesh can address: a square
// left of the middle comes first, one right of it last, and the tiny squares between lie far below the sprite. Each
// cap goes into meshes of runs of its triangles, and both squares show red with the backdrop between them. Before,
// each cap was to be one mesh that could not be made, and nothing showed.
TEST(WorldDrawing, AnExtrudedLetterWhoseCapsHoldMoreVerticesThanAMeshShows) {
  PlayedWorld world(
      onBeginSprite("  r = w.newModelResource(\"x\", #extruder)\n"
                    "  v = [[#vertex: [-50, -10]], [#vertex: [-20, -10]], [#vertex: [-20, 20]], [#vertex: [-50, 20]]]\n"
                    "  repeat with i = 0 to 16997\n"
                    "    x = (i mod 200) * 3 - 300\n"
                    "    y = (i / 200) * 3 - 3000\n"
                    "    v.add(#newCurve)\n"
                    "    v.add([#vertex: [x, y]])\n    v.add([#vertex: [x + 1, y]])\n"
                    "    v.add([#vertex: [x + 1, y + 1]])\n    v.add([#vertex: [x, y + 1]])\n"
                    "  end repeat\n"
                    "  v.add(#newCurve)\n"
                    "  v.add([#vertex: [20, -10]])\n  v.add([#vertex: [50, -10]])\n"
                    "  v.add([#vertex: [50, 20]])\n  v.add([#vertex: [20, 20]])\n"
                    "  r.vertexList = v\n"
                    "  s = w.newShader(\"s\", #standard)\n  s.texture = VOID\n  s.emissive = rgb(255, 0, 0)\n"
                    "  s.diffuse = rgb(0, 0, 0)\n  s.specular = rgb(0, 0, 0)\n"
                    "  m = w.newModel(\"x\", r)\n  m.shaderList = s\n"
                    "  put m.shaderList.count > 1\n"));
  expectShown(world, "1", {{200 - 30, 175, 0xFF0000}, {200, 175, kBackdrop}, {200 + 30, 175, 0xFF0000}});
}

// Lights that together are far brighter than white light a textured plane no further than white, so it shows its
// texture's own colour, as does an overlay of that texture, which no light darkens either.
TEST(WorldDrawing, ATextureLitBeyondWhiteShowsItsOwnColour) {
  PlayedWorld world(
      onBeginSprite("  i = image(32, 32, 32)\n"
                    "  i.fill(i.rect, rgb(100, 50, 20))\n"
                    "  t = w.newTexture(\"brown\", #fromImageObject, i)\n"
                    "  t.renderFormat = #rgba8888\n" +
                    std::string(kLightsAndWall) +
                    "  w.newModel(\"wall\", r).shader.texture = t\n"
                    "  c.addOverlay(t, point(0, 0), 0)\n"));
  constexpr uint32_t kBrown = 0x643214;
  expectShown(world, "", {{250, 200, kBrown}, {110, 110, kBrown}});
}

// Statements that make the shader `s` of textures 2, brown (100, 50, 20), and 3, of the colour `other`, laid as
// `textures` says, and show it on the wall under the lights of kLightsAndWall.
std::string wallLitBeyondWhite(const std::string& other, const std::string& textures) {
  return "  s = w.newShader(\"s\", #standard)\n"
         "  s.specular = rgb(0, 0, 0)\n"
         "  repeat with colour in [rgb(100, 50, 20), " +
         other +
         "]\n"
         "    i = image(32, 32, 32)\n"
         "    i.fill(i.rect, colour)\n"
         "    t = w.newTexture(\"t\" & w.textureCount(), #fromImageObject, i)\n"
         "    t.renderFormat = #rgba8888\n"
         "  end repeat\n" +
         textures + kLightsAndWall + "  w.newModel(\"wall\", r).shaderList = s\n";
}

// Under the same lights a shader of two layers, or whose first layer blends, combines its textures with white: the
// second texture lands on the unit after the one it was planned for, and a blend drawn as a pass of its own lies over
// a base that the lights made white. The highlight is off, since a pass of its own would add it on top.
TEST(WorldDrawing, LayersOverALightBeyondWhiteCombineWithWhite) {
  const std::string scene = wallLitBeyondWhite("rgb(128, 128, 128)", "  s.textureList[1] = w.texture(2)\n");
  const struct {
    const char* name;
    const char* layers;
    uint32_t colour;
  } cases[] = {
      {"grey modulating brown", "  s.textureList[2] = w.texture(3)\n", 0x32190a},
      {"grey added to brown", "  s.textureList[2] = w.texture(3)\n  s.blendFunctionList[2] = #add\n", 0xe4b294},
      {"grey blended at half over brown",
       "  s.textureList[2] = w.texture(3)\n  s.blendFunctionList[2] = #blend\n  s.blendSourceList[2] = #constant\n",
       0x72594a},
      {"brown blended at half over the lit colour",
       "  s.blendFunctionList[1] = #blend\n  s.blendSourceList[1] = #constant\n", 0xb19889},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayedWorld world(onBeginSprite(scene + c.layers + "  s.blendConstantList = 50\n"));
    expectShown(world, "", {{250, 200, c.colour}});
  }
}

// With a texture on each of the eight layers, so that the first pass fills every texture unit and none is left to
// clamp the lit colour ahead of the first texture, the lights beyond white still light the brown texture no further
// than white: the seven white layers that modulate it change nothing.
TEST(WorldDrawing, EightLayersLitBeyondWhiteShowTheirOwnColour) {
  PlayedWorld world(onBeginSprite(
      wallLitBeyondWhite("rgb(255, 255, 255)", "  s.textureList = w.texture(3)\n  s.textureList[1] = w.texture(2)\n")));
  expectShown(world, "", {{250, 200, 0x643214}});
}

// Layers whose coordinates come from the view and the lights take them as the model is drawn, each vertex's from its
// normal, which the script sets, on a plane of 20 by 10 at the origin seen by the default camera at (0, 0, 250). The
// plane's corners (10, -5), (-10, -5), (10, 5), (-10, 5) take the normals (0.6, 0, 0.8), (0, -0.6, 0.8),
// (0.6, 0, -0.8), (-0.6, 0, -0.8), all at the origin's depth.
// - Reflection: the eye ray e to a corner, reflected about its normal, r = e - 2 (e . n) n, gives
//   u = r.x / (2 |(r, 1)|) + 0.5: at the first corner e = (10, -5, -250) / 250.25 and r = (0.9702, -0.0200, 0.2414).
// - The first light map takes the first light that is not ambient, the world's own directional light turned 45
//   degrees about x. A normal turned into the light's frame, m, facing it (m.z >= 0) gives (m.x, m.y) / 2 + 0.5: the
//   first corner's is (0.6, -0.5657, 0.5657). One turned away is 0 or 1 on each axis as it lies beside the view
//   direction in the light's frame, D = (0, 0.7071, -0.7071).
// - The specular map takes the next light, "l", unturned at the origin: with h the direction to the eye, k =
//   1 / |h + (0, 0, 1)| and s = 5 * 0.5 + 1 for a shininess of 50, u = 0.5 - s (k h.x - m.x) / 2; at the first corner
//   h = (-10, 5, 250) / 250.25.
// - A fourth layer that asks for a light finds none left and keeps the coordinates it had.
TEST(WorldDrawing, LayersMappedFromTheViewAndTheLightsTakeTheirCoordinatesAsTheModelIsDrawn) {
  PlayedWorld world(
      "global gFrames\n"
      "on beginSprite me\n"
      "  gFrames = 0\n"
      "  w = sprite(1).member\n"
      "  r = w.newModelResource(\"r\", #plane)\n"
      "  r.width = 20\n"
      "  r.length = 10\n"
      "  k = w.newModel(\"p\", r)\n"
      "  w.newLight(\"l\", #directional)\n"
      "  s = w.newShader(\"s\", #standard)\n"
      "  s.shininess = 50\n"
      "  t = w.newTexture(\"t\", #fromImageObject, image(4, 4, 32))\n"
      "  modes = [#reflection, #diffuseLight, #specularLight, #diffuseLight]\n"
      "  repeat with i = 1 to 4\n"
      "    s.textureList[i] = t\n"
      "    s.textureModeList[i] = modes[i]\n"
      "  end repeat\n"
      "  k.shaderList = s\n"
      "  k.addModifier(#meshDeform)\n"
      "  k.meshDeform.mesh[1].normalList = [vector(0.6, 0, 0.8), vector(0, -0.6, 0.8), vector(0.6, 0, -0.8), "
      "vector(-0.6, 0, -0.8)]\n"
      "  repeat with i = 2 to 4\n"
      "    k.meshDeform.mesh[1].textureLayer[1].add()\n"
      "  end repeat\n"
      "end\n"
      "on exitFrame me\n"
      "  gFrames = gFrames + 1\n"
      "  k = sprite(1).member.model(\"p\")\n"
      "  if gFrames = 3 then\n"
      "    repeat with i = 1 to 4\n"
      "      put k.meshDeform.mesh[1].textureLayer[i].textureCoordinateList\n"
      "    end repeat\n"
      "  end if\n"
      "  go the frame\n"
      "end\n",
      8);
  EXPECT_EQ(world.player->output(),
            "[[0.8430, 0.4929], [0.4859, 0.1589], [0.1649, 0.5071], [0.8351, 0.5071]]\n"
            "[[0.8000, 0.2172], [0.5000, 0.0050], [1.0000, 0.0000], [0.0000, 0.0000]]\n"
            "[[1.5850, 0.4825], [0.4650, -0.5675], [1.0000, 1.0000], [0.0000, 1.0000]]\n"
            "[[0.0000, 0.0000], [0.0000, 0.0000], [0.0000, 0.0000], [0.0000, 0.0000]]");
}

// Layers projected from the vertices' places take their coordinates as the model is drawn, on the plane of 20 by 10
// whose corners are (10, -5), (-10, -5), (10, 5), (-10, 5). Each axis is taken over its range: a = x / 20 + 0.5,
// b = y / 10 + 0.5, and c = -0.5 where z has no range.
// - Planar, through a wrap transform turned 90 degrees about z, whose inverse brings (x, y) to (y, -x): u and v span
//   0.01 to 0.99 along the turned axes. The texture transform, scaled by (2, 4) and then turned 90 degrees, is undone:
//   (u, v) goes to (v / 2, -u / 4).
// - Cylindrical: u = 1 - (atan2(a - 0.5, b - 0.5) / 2 pi + 0.5), so 0.125 at the first corner; v = 0.01 along z.
// - Spherical: u = 1 - atan2(a - 0.5, b - 0.5) / 2 pi, 0.625 at the first corner, and every corner's
//   v = asin(-0.5 / |(0.5, 0.5, 0.5)|) / 2 pi + 0.5 = 0.4020.
TEST(WorldDrawing, LayersProjectedFromThePlacesOfTheVerticesTakeTheirCoordinatesThroughTheirTransforms) {
  PlayedWorld world(
      "on beginSprite me\n"
      "  w = sprite(1).member\n"
      "  r = w.newModelResource(\"r\", #plane)\n"
      "  r.width = 20\n"
      "  r.length = 10\n"
      "  k = w.newModel(\"p\", r)\n"
      "  s = w.newShader(\"s\", #standard)\n"
      "  t = w.newTexture(\"t\", #fromImageObject, image(4, 4, 32))\n"
      "  modes = [#wrapPlanar, #wrapCylindrical, #wrapSpherical]\n"
      "  repeat with i = 1 to 3\n"
      "    s.textureList[i] = t\n"
      "    s.textureModeList[i] = modes[i]\n"
      "  end repeat\n"
      "  s.wrapTransformList[1] = transform()\n"
      "  s.wrapTransformList[1].rotate(0, 0, 90)\n"
      "  s.textureTransformList[1].scale(2, 4, 1)\n"
      "  s.textureTransformList[1].rotate(0, 0, 90)\n"
      "  k.shaderList = s\n"
      "  k.addModifier(#meshDeform)\n"
      "  repeat with i = 2 to 3\n"
      "    k.meshDeform.mesh[1].textureLayer[1].add()\n"
      "  end repeat\n"
      "end\n" +
          exitFrameAt(3,
                      "    k = sprite(1).member.model(\"p\")\n"
                      "    repeat with i = 1 to 3\n"
                      "      put k.meshDeform.mesh[1].textureLayer[i].textureCoordinateList\n"
                      "    end repeat"),
      8);
  EXPECT_EQ(world.player->output(),
            "[[0.0050, -0.0025], [0.4950, -0.0025], [0.0050, -0.2475], [0.4950, -0.2475]]\n"
            "[[0.1250, 0.0100], [0.8750, 0.0100], [0.3750, 0.0100], [0.6250, 0.0100]]\n"
            "[[0.6250, 0.4020], [1.3750, 0.4020], [0.8750, 0.4020], [1.1250, 0.4020]]");
}

// A texture whose transform halves it is laid twice across each axis of the plane, 100 by 100 at the origin, which
// covers (152, 127) to (248, 223) on the screen. Its 2 by 2 texels, blue but for the red one at the upper right, are
// taken unfiltered: repeating, the red texel comes back in the upper right of each quarter of the plane; clamped,
// coordinates past 1 take the texels at the texture's edge, so that the red one covers all of the plane above and to
// the right of the middle of its lower left quarter.
TEST(WorldDrawing, ATextureRepeatsOrClampsBeyondItsEdgeAsTheShaderSays) {
  constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;
  const struct {
    const char* repeat;
    // At (164, 139), (188, 139), (212, 139), (236, 139), (188, 163), (212, 163), (236, 187), (164, 211).
    std::array<uint32_t, 8> colours;
  } cases[] = {
      {"TRUE", {kBlue, kRed, kBlue, kRed, kBlue, kBlue, kRed, kBlue}},
      {"FALSE", {kBlue, kRed, kRed, kRed, kRed, kRed, kRed, kBlue}},
  };
  constexpr std::array<std::pair<int, int>, 8> kPoints{
      {{164, 139}, {188, 139}, {212, 139}, {236, 139}, {188, 163}, {212, 163}, {236, 187}, {164, 211}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.repeat);
    PlayedWorld world(onBeginSprite(std::string(kRedTexelTexture) + "  t.nearFiltering = FALSE\n" + kUnlitShader +
                                    "  s.texture = t\n"
                                    "  s.textureTransformList[1].scale(0.5, 0.5, 1)\n"
                                    "  s.textureRepeatList[1] = " +
                                    c.repeat +
                                    "\n"
                                    "  r = w.newModelResource(\"r\", #plane, #back)\n"
                                    "  r.width = 100\n"
                                    "  r.length = 100\n"
                                    "  w.newModel(\"p\", r).shaderList = s\n"));
    for (size_t n = 0; n < kPoints.size(); ++n) {
      const auto [x, y] = kPoints[n];
      EXPECT_EQ(world.pixel(x, y), c.colours[n]) << x << ", " << y;
    }
  }
}

// A camera given a rectangle by a script draws there, and the sprite shows the stage around it; played on, it keeps
// that rectangle.
TEST(WorldDrawing, TheSpritesCameraDrawsInTheRectangleAScriptGivesIt) {
  PlayedWorld world(onBeginSprite("  c.rect = rect(20, 10, 120, 60)\n"));
  expectShown(world, "",
              {{120, 110, kBackdrop},
               {219, 159, kBackdrop},
               {119, 130, kStage},
               {170, 109, kStage},
               {220, 130, kStage},
               {170, 160, kStage},
               {105, 240, kStage}});
}

// A model whose debug is on shows inside the grey lines of its bounding sphere: a red plane of 40 units, 38.6 pixels
// at the middle of the view, keeps more than half of its pixels red, and the sphere's lines show grey over it and
// around it, within the 28.3 units of its radius. Before, the sphere was drawn filled and covered the plane.
TEST(WorldDrawing, AModelWhoseDebugIsOnShowsInsideItsBoundingSphere) {
  PlayedWorld world(onBeginSprite(emissivePlane(40, "rgb(255, 0, 0)") + "  w.model(\"m\").debug = TRUE\n"));
  const Frame shown = world.player->engine().window().shown();
  int red = 0, grey = 0, greyOutside = 0;
  for (int y = 100; y < 250; ++y) {
    for (int x = 100; x < 300; ++x) {
      const uint32_t pixel = shown.at(x, y) & 0xFFFFFF;
      const bool onPlane = std::abs(x - 200) < 18 && std::abs(y - 175) < 18;
      if (onPlane && pixel == 0xFF0000) ++red;
      if (near(pixel, 0x808080)) ++(std::hypot(x - 200, y - 175) < 32 ? grey : greyOutside);
    }
  }
  EXPECT_GT(red, 35 * 35 / 2);
  EXPECT_GT(grey, 100);
  EXPECT_EQ(greyOutside, 0);
}

// A camera whose rectangle lies inside its sprite, away from the sprite's corner, draws its whole view in that
// rectangle whether the sprite is drawn straight to the stage or off it and then shown: around it, the stage shows
// through the one and the sprite's background fills the other. Before, off the stage the view was cut to the
// rectangle's size less its offset and laid at the sprite's lower rows.
TEST(WorldDrawing, ACameraKeepsItsRectangleOnTheStageAndOffIt) {
  constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;
  for (const auto& [direct, around] : {std::pair{"TRUE", kStage}, {"FALSE", kBlue}}) {
    SCOPED_TRACE(direct);
    PlayedWorld world(onBeginSprite(std::string("  w.directToStage = ") + direct +
                                    "\n"
                                    "  w.bgColor = rgb(0, 0, 255)\n"
                                    "  c.rect = rect(20, 10, 120, 60)\n" +
                                    emissivePlane(1000, "rgb(255, 0, 0)")));
    expectPixels(world, {{120, 110, kRed},
                         {219, 110, kRed},
                         {120, 159, kRed},
                         {219, 159, kRed},
                         {119, 130, around},
                         {170, 109, around},
                         {220, 130, around},
                         {170, 160, around},
                         {105, 240, around},
                         {299, 249, around}});
  }
}

// A camera that keeps its depth, its colour or both from frame to frame, on the stage and off it, under a red plane
// moved by 60 units (58 pixels) at the third frame. Each frame starts from an empty depth, so the plane shows at its
// new place; off the stage a camera that keeps its colour keeps the plane's old place red, a trail, and the corner that
// the plane never covered its blue background, as the first frame began from it. Straight to the stage the frame is
// drawn over the stage's own picture, which shows where a camera that keeps its colour did not draw. Before, a camera
// that kept its colour off the stage showed black there, what the new frame's memory held, and never its background;
// the old place showed blue, since each frame off the stage cleared both; and straight to the stage a camera that
// kept its depth showed no plane at all, hidden behind the depth that it had drawn before.
TEST(WorldDrawing, ACameraThatKeepsItsDepthOrColourDrawsEachFrameOverAnEmptyDepth) {
  constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;
  const char* kColour = "  c.colorBuffer.clearAtRender = FALSE\n";
  const char* kDepth = "  c.depthBuffer.clearAtRender = FALSE\n";
  const struct {
    const char* directToStage;
    std::string kept;
    uint32_t oldPlace, corner;
  } cases[] = {
      {"FALSE", kDepth, kBlue, kBlue},
      {"FALSE", std::string(kDepth) + kColour, kRed, kBlue},
      {"FALSE", kColour, kRed, kBlue},
      {"TRUE", kDepth, kBlue, kBlue},
      {"TRUE", std::string(kDepth) + kColour, kStage, kStage},
  };
  for (const auto& [directToStage, kept, oldPlace, corner] : cases) {
    SCOPED_TRACE(fmt::format("directToStage {}\n{}", directToStage, kept));
    PlayedWorld world(fmt::format("on beginSprite me\n"
                                  "  w = sprite(1).member\n"
                                  "  c = sprite(1).camera\n"
                                  "  w.directToStage = {}\n"
                                  "  w.bgColor = rgb(0, 0, 255)\n"
                                  "{}"
                                  "  r = w.newModelResource(\"p\", #plane)\n"
                                  "  r.width = 60\n"
                                  "  r.length = 60\n"
                                  "  s = w.newShader(\"s\", #standard)\n"
                                  "  s.texture = VOID\n"
                                  "  s.emissive = rgb(255, 0, 0)\n"
                                  "  s.ambient = rgb(0, 0, 0)\n"
                                  "  s.diffuse = rgb(0, 0, 0)\n"
                                  "  s.specular = rgb(0, 0, 0)\n"
                                  "  w.newModel(\"m\", r).shaderList = s\n"
                                  "end\n",
                                  directToStage, kept) +
                          exitFrameAt(3, "    sprite(1).member.model(\"m\").transform.position = vector(60, 0, 0)"),
                      8);
    expectPixels(world, {{258, 175, kRed}, {200, 175, oldPlace}, {105, 105, corner}, {295, 245, corner}});
  }
}

// A red plane that fills the view of a camera at (20, 10) to (100, 70) of a 3D sprite at (100, 100) to (300, 250),
// with its member's background blue and its directToStage as given, under a green shape that lies under the sprite
// along its lower rows and out below it; the behaviour's exitFrame runs `third` at its third call.
PlayedWorld redViewOverAShape(const char* directToStage, const std::string& third) {
  const BehaviourSprite sprite{
      .setUp = "g = new(#shape)\ng.shapeType = #rect\ng.filled = TRUE\ng.pattern = 1\n",
      .recorded =
          "sprite(2).member = g\nsprite(2).rect = rect(140, 200, 260, 270)\nsprite(2).color = rgb(0, 255, 0)\n"};
  return PlayedWorld(std::string("on beginSprite me\n"
                                 "  w = sprite(1).member\n"
                                 "  c = sprite(1).camera\n"
                                 "  sprite(1).locZ = 5\n"
                                 "  w.directToStage = ") +
                         directToStage +
                         "\n"
                         "  w.bgColor = rgb(0, 0, 255)\n"
                         "  c.rect = rect(20, 10, 100, 70)\n" +
                         emissivePlane(1000, "rgb(255, 0, 0)") + "end\n" + exitFrameAt(3, third),
                     8, sprite);
}

// A sprite switched between drawing straight to the stage and drawing off it while it plays, by its member or by
// itself, with its camera moved in the same frame or not, shows what it would have shown had it begun so: its view at
// the camera's rectangle, and around it the sprite's background off the stage or, on it, the stage and the sprite
// that the 3D sprite lies over. Before, a sprite that came onto the stage kept its last picture from off it, the old
// view and the blue around it, wherever its cameras did not draw.
TEST(WorldDrawing, ASpriteSwitchedOntoTheStageOrOffItShowsTheStageOrItsBackgroundAroundItsView) {
  constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;
  struct Case {
    const char* from;
    const char* switcher;
    bool moved;
  };
  for (const auto& [from, switcher, moved] : {Case{"FALSE", "sprite(1).member", false},
                                              {"FALSE", "sprite(1).member", true},
                                              {"FALSE", "sprite(1)", true},
                                              {"TRUE", "sprite(1).member", true},
                                              {"TRUE", "sprite(1)", false}}) {
    const bool direct = std::string_view(from) == "FALSE";
    SCOPED_TRACE(fmt::format("{} by {}, moved {}", from, switcher, moved));
    PlayedWorld world =
        redViewOverAShape(from, fmt::format("    {}.directToStage = {}\n{}", switcher, direct ? "TRUE" : "FALSE",
                                            moved ? "    sprite(1).camera.rect = rect(100, 0, 200, 40)\n" : ""));
    const uint32_t around = direct ? kStage : kBlue;
    // The camera's place on the stage, and the one it left.
    const int left = moved ? 200 : 120, top = moved ? 100 : 110, right = moved ? 299 : 199, bottom = moved ? 139 : 169;
    expectPixels(world, {{left, top, kRed},
                         {right, bottom, kRed},
                         {moved ? 150 : 250, moved ? 130 : 130, around},
                         {moved ? 199 : 200, 120, around},
                         {105, 240, around},
                         {200, 230, direct ? kGreen : kBlue},
                         {200, 260, kGreen},
                         {310, 200, kStage}});
  }
}

// A sprite drawn straight to the stage whose updates are suspended keeps showing the world as it stood, though a
// script then takes the plane away, and around its view the stage and the shape beneath, as it showed them before.
// Before, it showed its held picture whole, the blue around the view covering the stage and the shape.
TEST(WorldDrawing, ASuspendedSpriteOnTheStageShowsTheStageAroundItsView) {
  constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00;
  PlayedWorld world = redViewOverAShape(
      "TRUE", "    sprite(1).suspendUpdates = TRUE\n    sprite(1).member.model(1).translate(5000, 0, 0)\n");
  expectPixels(world, {{120, 110, kRed},
                       {199, 169, kRed},
                       {250, 130, kStage},
                       {105, 240, kStage},
                       {200, 230, kGreen},
                       {310, 200, kStage}});
}

// Under an ink that keeps the stage where the world draws nothing, or with a camera that clears no colour, a sprite
// drawn straight to the stage whose updates are suspended goes on showing the stage and the shape beneath inside its
// view, where no model is, and around it; the red square it held stays though a script takes it away, and a
// half-clear green square over it lets half of the red, and half of the stage beside it, through. Before, the held
// picture showed the view's blue there. Drawn among the others, in the transparent inks, it shows the same.
TEST(WorldDrawing, ASuspendedSpriteShowsTheStageWhereItsViewKeptIt) {
  for (const auto& [ink, clears, direct] : {std::tuple{36, "TRUE", "TRUE"},
                                            {1, "TRUE", "TRUE"},
                                            {32, "TRUE", "TRUE"},
                                            {0, "FALSE", "TRUE"},
                                            {36, "TRUE", "FALSE"},
                                            {1, "TRUE", "FALSE"}}) {
    SCOPED_TRACE(fmt::format("ink {}, clearAtRender {}, directToStage {}", ink, clears, direct));
    const BehaviourSprite shape{
        .setUp = "g = new(#shape)\ng.shapeType = #rect\ng.filled = TRUE\ng.pattern = 1\n",
        .recorded =
            "sprite(2).member = g\nsprite(2).rect = rect(110, 150, 150, 200)\nsprite(2).color = rgb(0, 255, 0)\n"};
    PlayedWorld world(
        fmt::format("on beginSprite me\n"
                    "  w = sprite(1).member\n"
                    "  sprite(1).locZ = 5\n"
                    "  sprite(1).ink = {}\n"
                    "  w.directToStage = {}\n"
                    "  w.bgColor = rgb(0, 0, 255)\n"
                    "  sprite(1).camera.rect = rect(0, 0, 200, 150)\n"
                    "  sprite(1).camera.projectionAngle = 30\n"
                    "  sprite(1).camera.colorBuffer.clearAtRender = {}\n"
                    "  w.light(1).color = rgb(0, 0, 0)\n"
                    "  r = w.newModelResource(\"p\", #plane)\n"
                    "  r.width = 40\n"
                    "  r.length = 40\n"
                    "  repeat with c in [[\"r\", rgb(255, 0, 0), 100, 0], [\"g\", rgb(0, 255, 0), 50, 30]]\n"
                    "    s = w.newShader(c[1], #standard)\n"
                    "    s.texture = VOID\n"
                    "    s.emissive = c[2]\n"
                    "    s.diffuse = rgb(0, 0, 0)\n"
                    "    s.ambient = rgb(0, 0, 0)\n"
                    "    s.specular = rgb(0, 0, 0)\n"
                    "    s.blend = c[3]\n"
                    "    m = w.newModel(c[1], r)\n"
                    "    m.shaderList = s\n"
                    "    m.translate(c[4], 0, c[4])\n"
                    "  end repeat\n"
                    "end\n",
                    ink, direct, clears) +
            exitFrameAt(3,
                        "    sprite(1).suspendUpdates = TRUE\n"
                        "    sprite(1).member.model(\"r\").translate(5000, 0, 0)\n"),
        8, shape);
    expectPixels(world, {{200, 175, 0xFF0000},
                         {125, 115, kStage},
                         {130, 190, 0x00FF00},
                         {280, 240, kStage},
                         {215, 160, 0x807F00},
                         {230, 160, 0x80FF80}});
  }
}

// A half-clear particle system drawn straight to the stage, whose sprite's updates are suspended, goes on blending,
// adding or multiplying its colour (200, 60, 0) with the stage and the shape (0, 100, 50) beneath it, as it did while
// it played, though a script takes the particle away. Before, the held picture took what the world let through of the
// stage to be alike in every channel: an added particle showed (200, 82, 11) over the shape, where the window had
// shown (200, 160, 50), and a multiplied one black.
TEST(WorldDrawing, ASuspendedParticleSystemKeepsItsBlendFunctionOverTheStage) {
  const struct {
    const char* function;
    uint32_t overShape, overStage;
  } cases[] = {
      {"#blend", 0x645019, 0xE49E80},
      {"#add", 0xC8A032, 0xFFFFFF},
      {"#multiply", 0x001800, 0xC83C00},
  };
  for (const auto& [function, overShape, overStage] : cases) {
    SCOPED_TRACE(function);
    const BehaviourSprite shape{
        .setUp = "g = new(#shape)\ng.shapeType = #rect\ng.filled = TRUE\ng.pattern = 1\n",
        .recorded =
            "sprite(2).member = g\nsprite(2).rect = rect(110, 150, 200, 200)\nsprite(2).color = rgb(0, 100, 50)\n"};
    PlayedWorld world(fmt::format("on beginSprite me\n"
                                  "  w = sprite(1).member\n"
                                  "  sprite(1).locZ = 5\n"
                                  "  sprite(1).ink = 36\n"
                                  "  w.directToStage = TRUE\n"
                                  "  w.bgColor = rgb(0, 0, 255)\n"
                                  "  p = w.newParticle(\"spark\")\n"
                                  "  p.emitter.mode = #burst\n"
                                  "  p.emitter.numParticles = 1\n"
                                  "  p.emitter.minSpeed = 0\n"
                                  "  p.emitter.maxSpeed = 0\n"
                                  "  p.lifetime = 100000\n"
                                  "  p.sizeRange.start = 60\n"
                                  "  p.sizeRange.end = 60\n"
                                  "  p.colorRange.start = rgb(200, 60, 0)\n"
                                  "  p.colorRange.end = rgb(200, 60, 0)\n"
                                  "  p.blendRange.start = 50\n"
                                  "  p.blendRange.end = 50\n"
                                  "  p.blendFunction = {}\n"
                                  "  w.newModel(\"spark\", p)\n"
                                  "end\n",
                                  function) +
                          exitFrameAt(3,
                                      "    sprite(1).suspendUpdates = TRUE\n"
                                      "    sprite(1).member.model(\"spark\").translate(5000, 0, 0)\n"),
                      8, shape);
    expectPixels(world, {{185, 175, overShape}, {215, 175, overStage}, {160, 175, 0x006432}, {250, 175, kStage}});
  }
}

// Under the transparent and the background-transparent ink a sprite lets the green shape beneath it show where its
// world draws nothing, and shows every pixel that the world draws, the white plane's too, whether it is drawn straight
// to the stage or among the others, where it keeps its blend: half of the white plane over the green reads (127, 255,
// 127). Before, among the others the frame was inked as a picture is: background transparent took out the plane's
// white and left the world's blue, and transparent darkened the shape to black with the blue.
TEST(WorldDrawing, TheTransparentInksShowWhatLiesBeneathOnTheStageAndOffIt) {
  constexpr uint32_t kWhite = 0xFFFFFF, kGreen = 0x00FF00;
  const struct {
    int ink;
    const char* direct;
    int blend;
    uint32_t plane;
  } cases[] = {
      {36, "TRUE", 100, kWhite}, {36, "FALSE", 100, kWhite},  {1, "TRUE", 100, kWhite},
      {1, "FALSE", 100, kWhite}, {36, "FALSE", 50, 0x7FFF7F},
  };
  for (const auto& [ink, direct, blend, plane] : cases) {
    SCOPED_TRACE(fmt::format("ink {}, directToStage {}, blend {}", ink, direct, blend));
    const BehaviourSprite shape{
        .setUp = "g = new(#shape)\ng.shapeType = #rect\ng.filled = TRUE\ng.pattern = 1\n",
        .recorded =
            "sprite(2).member = g\nsprite(2).rect = rect(90, 90, 310, 260)\nsprite(2).color = rgb(0, 255, 0)\n"};
    PlayedWorld world(onBeginSprite(fmt::format("  sprite(1).locZ = 5\n  sprite(1).ink = {}\n  sprite(1).blend = {}\n"
                                                "  w.directToStage = {}\n  w.bgColor = rgb(0, 0, 255)\n",
                                                ink, blend, direct) +
                                    emissivePlane(40, "rgb(255, 255, 255)")),
                      4, shape);
    expectPixels(world, {{200, 175, plane}, {110, 110, kGreen}, {290, 240, kGreen}, {95, 95, kGreen}});
  }
}

// On a stage that its drawRect draws at half size, the sprite's camera keeps its rectangle in the movie's own pixels,
// as on a stage drawn at its size: it reads the sprite's 200 by 150, a point at the sprite's middle picks the blue
// plane there, and a click at the sprite's middle in the window is heard there. A camera given the sprite's upper 76
// rows draws only those, in the upper 38 rows of the sprite's place in the window, with the stage below. The plane
// of 100 units, 96.6 pixels of a 150-row camera and 48.9 of a 76-row one, shows at half those sizes. Before, the
// camera took the window's 100 by 75 pixels for its rectangle, read so, picked there, and covered the whole sprite
// whatever rectangle a script gave it.
TEST(WorldDrawing, ACameraKeepsItsRectangleInTheMoviesPixelsOnAScaledStage) {
  const std::string plane = "  _movie.stage.drawRect = rect(0, 0, 320, 240)\n" + emissivePlane(100, "rgb(0, 0, 255)") +
                            "  w.registerForEvent(#mouseDown, #heard, me)\n";
  const std::string readings =
      "on heard me, a, b, c\n"
      "  put [a, b, c]\n"
      "end\n"
      "on exitFrame me\n"
      "  global frames\n"
      "  frames = frames + 1\n"
      "  c = sprite(1).camera\n"
      "  if frames = 2 then put c.rect, c.modelUnderLoc(point(100, 75)), c.modelUnderLoc(point(150, 75))\n"
      "  go the frame\n"
      "end\n";
  constexpr uint32_t kBlue = 0x0000FF;
  {
    PlayedWorld world("on beginSprite me\n  w = sprite(1).member\n" + plane + "end\n" + readings, 6);
    world.player->click({100, 87});
    expectShown(world, "rect(0, 0, 200, 150) model(\"m\") VOID\n[\"#mouseDown\", 100, 74]",
                {{76, 63, kBlue},
                 {123, 111, kBlue},
                 {74, 87, kBackdrop},
                 {125, 87, kBackdrop},
                 {100, 50, kBackdrop},
                 {149, 124, kBackdrop},
                 {100, 126, kStage}});
  }
  {
    PlayedWorld world("on beginSprite me\n  w = sprite(1).member\n" + plane +
                          "  sprite(1).camera.rect = rect(0, 0, 200, 76)\nend\n" + readings,
                      6);
    EXPECT_TRUE(world.player->output().starts_with("rect(0, 0, 200, 76) "));
    expectPixels(world, {{89, 58, kBlue},
                         {110, 79, kBlue},
                         {86, 69, kBackdrop},
                         {100, 86, kBackdrop},
                         {100, 90, kStage},
                         {140, 120, kStage}});
  }
}

// A spot light's cone that a file of another program gives outside what a light draws, more than 90 degrees, NaN or
// below 0, is taken as a script setting it would be: 90 degrees, or the narrowest cone. Two planes, each under a spot
// light of its own, "a" of 20 degrees and "b" whose 45 in a saved file are laid over with the value: "b" lights its
// plane through a cone of 90 degrees, 40 units off its axis too, or through none. Before, the file's value stood and
// the layer, refusing it, drew "b" through the cone that its hardware light last drew, the 20 degrees of "a".
TEST(WorldDrawing, ASpotAngleThatAFileGivesOutOfRangeIsTakenAsAScriptWouldSetIt) {
  TestBundle made;
  const std::string saved = made / "two.w3d";
  ASSERT_EQ(
      authored("w = new(#quellarin3d)\nw.directionalPreset = #none\nw.ambientColor = rgb(0, 0, 0)\n"
               "repeat with k in [[\"a\", -60, 20], [\"b\", 60, 45]]\n"
               "  l = w.newLight(k[1], #spot)\n  l.color = rgb(255, 255, 255)\n  l.spotAngle = k[3]\n"
               "  l.transform.position = vector(k[2], 0, 100)\n"
               "  r = w.newModelResource(\"p\" & k[1], #plane)\n  r.width = 100\n  r.length = 100\n"
               "  r.widthVertices = 101\n  r.lengthVertices = 101\n"
               "  s = w.newShader(\"s\" & k[1], #standard)\n  s.texture = VOID\n  s.ambient = rgb(0, 0, 0)\n"
               "  s.diffuse = rgb(255, 255, 255)\n  s.specular = rgb(0, 0, 0)\n"
               "  m = w.newModel(\"m\" & k[1], r)\n  m.shaderList = s\n  m.transform.position = vector(k[2], 0, 0)\n"
               "end repeat\nw.savew3d(kFile)",
               {{"kFile", saved}}),
      "");
  const std::string file = made.read("two.w3d");
  // The light block of "b": its name, then its type, attributes, colour and attenuation, then the angle.
  const std::string named = std::string("\x01\x00", 2) + "b";
  size_t angleAt = std::string::npos;
  for (size_t at = 16; at + 8 <= file.size();) {
    uint32_t type = 0, size = 0;
    std::memcpy(&type, file.data() + at, 4);
    std::memcpy(&size, file.data() + at + 4, 4);
    if (type == 0xFFFFFF50 && file.compare(at + 8, named.size(), named) == 0) angleAt = at + 8 + named.size() + 2 + 24;
    at = (at + 8 + size + 3) / 4 * 4;
  }
  ASSERT_NE(angleAt, std::string::npos);
  BehaviourSprite stage;
  stage.rect = "rect(0, 0, 640, 480)";
  const struct {
    float angle;
    const char* read;
    bool lit;  // 40 units off the axis of "b", 21.8 degrees
  } cases[] = {{120, "90.0000", true}, {std::nanf(""), "90.0000", true}, {-10, "0.0000", false}};
  for (const auto& [angle, read, lit] : cases) {
    SCOPED_TRACE(angle);
    std::string patched = file;
    std::memcpy(patched.data() + angleAt, &angle, 4);
    const std::string path = made.write("patched.w3d", patched);
    PlayedWorld world(onBeginSprite("  w.loadFile(\"" + path +
                                    "\", TRUE)\n"
                                    "  w.directionalPreset = #none\n"
                                    "  put w.light(\"b\").spotAngle\n"),
                      4, stage);
    // 1 unit is 3.09 pixels: the plane of "a" at x 135, 40 units beside the axis of "b" at x 629.
    expectShown(world, read, {{135, 240, 0xFFFFFF}, {629, 240, lit ? 0xEDEDEDu : 0x000000u}});
  }
}

// Each model takes the hardware lights in its own order, nearest first, so one light's slot holds a spot for one
// model and a point light for the next, and a light changed between frames is drawn as it now is. Two planes 60
// wide, 40 units either side of the axis, lit only by a red spot of 10 degrees 50 units above the left one and a green
// point light 50 above the right one: a light at distance d beside its foot gives 200 × 50 / √(2500 + d²), the spot
// nothing beyond 8.8 units, and with its decay cos¹²⁸ of the angle more. At 0.9657 pixels a unit, x 150, 156, 161, 220
// and 238 lie 11.3, 5.0 and 0.1 units left of the spot's foot and 18.8 and 0.1 units left of the point light's.
TEST(WorldDrawing, EachModelAndFrameProgramsTheLightsAsTheyAre) {
  const struct {
    const char* first;
    const char* later;
    std::initializer_list<PixelCase> pixels;
  } cases[] = {
      {"", "", {{161, 175, 0xC86A00}, {150, 175, 0x006000}, {220, 175, 0x00BB00}, {238, 175, 0x00C800}}},
      {"", "la.type = #point", {{150, 175, 0xC36000}, {220, 175, 0x7EBB00}, {238, 175, 0x6AC800}}},
      {"la.type = #point", "la.type = #spot", {{150, 175, 0x006000}, {161, 175, 0xC86A00}, {220, 175, 0x00BB00}}},
      {"", "w.deleteLight(\"spot\")", {{161, 175, 0x006A00}, {238, 175, 0x00C800}}},
      {"", "la.spotDecay = TRUE", {{156, 175, 0x686500}, {150, 175, 0x006000}}},
  };
  for (const auto& [first, later, pixels] : cases) {
    SCOPED_TRACE(later);
    PlayedWorld world(
        "on beginSprite me\n"
        "  w = sprite(1).member\n"
        "  w.light(\"UIAmbient\").color = rgb(0, 0, 0)\n"
        "  w.deleteLight(\"UIDirectional\")\n"
        "  r = w.newModelResource(\"p\", #plane)\n"
        "  r.width = 60\n  r.length = 60\n  r.widthVertices = 61\n  r.lengthVertices = 61\n"
        "  s = w.newShader(\"s\", #standard)\n  s.texture = VOID\n  s.diffuse = rgb(255, 255, 255)\n"
        "  s.ambient = rgb(0, 0, 0)\n  s.specular = rgb(0, 0, 0)\n"
        "  repeat with k in [[\"left\", -40], [\"right\", 40]]\n"
        "    m = w.newModel(k[1], r)\n    m.shaderList = s\n    m.transform.position = vector(k[2], 0, 0)\n"
        "  end repeat\n"
        "  la = w.newLight(\"spot\", #spot)\n  la.spotAngle = 10\n  la.color = rgb(200, 0, 0)\n"
        "  la.transform.position = vector(-40, 0, 50)\n"
        "  lb = w.newLight(\"point\", #point)\n  lb.color = rgb(0, 200, 0)\n"
        "  lb.transform.position = vector(40, 0, 50)\n  " +
            std::string(first) + "\nend\n" +
            exitFrameAt(2, std::string("    w = sprite(1).member\n    la = w.light(\"spot\")\n    ") + later),
        20);
    expectShown(world, "", pixels);
  }
}

// A sprite wider than the largest render target, 8,640 pixels with its middle at the stage's, draws its whole view
// over all of its rectangle, smaller and stretched: the plane of 100 units, 96.6 pixels of its 150 rows, shows at the
// sprite's middle, the backdrop on both sides of it to the stage's edges. Before, the frame was cut to the target's
// 4,096 pixels and laid from the sprite's left edge, so the stage's middle showed the stage.
TEST(WorldDrawing, ASpriteWiderThanTheLargestTargetShowsItsWholeView) {
  BehaviourSprite wide;
  wide.rect = "rect(-4000, 100, 4640, 250)";
  PlayedWorld world(onBeginSprite("  w.directToStage = FALSE\n" + emissivePlane(100, "rgb(0, 0, 255)")), 4, wide);
  constexpr uint32_t kBlue = 0x0000FF;
  expectPixels(world, {{320, 175, kBlue},
                       {276, 135, kBlue},
                       {364, 215, kBlue},
                       {266, 175, kBackdrop},
                       {374, 175, kBackdrop},
                       {320, 119, kBackdrop},
                       {0, 175, kBackdrop},
                       {639, 175, kBackdrop}});
}

// Reading the member's image draws the world at the member's size through the camera that the sprite shows, and
// leaves that camera its rectangle: the 320 by 240 sprite keeps drawing the world over all of its rectangle, the
// stage showing nowhere through it.
TEST(WorldDrawing, ReadingTheMembersImageLeavesTheSpritesCameraAsItWas) {
  PlayedWorld world(
      "property frames\n"
      "on beginSprite me\n"
      "  frames = 0\n"
      "end\n"
      "on exitFrame me\n"
      "  frames = frames + 1\n"
      "  if frames = 2 then\n"
      "    i = sprite(1).member.image\n"
      "    put i.width, i.height, sprite(1).camera.rect\n"
      "  end if\n"
      "  if frames = 3 then put sprite(1).camera.rect\n"
      "  go the frame\n"
      "end\n",
      8, {.rect = "rect(100, 100, 420, 340)"});
  expectShown(world, "240 320 rect(0, 0, 320, 240)\nrect(0, 0, 320, 240)",
              {{100, 100, kBackdrop},
               {419, 100, kBackdrop},
               {419, 339, kBackdrop},
               {100, 339, kBackdrop},
               {420, 200, kStage},
               {200, 340, kStage}});
}

// A camera rendered into a texture as the sprite begins, before the sprite has drawn, shows the world there already:
// a green sphere at the middle on the black backdrop.
TEST(WorldDrawing, ACameraRendersIntoATextureBeforeTheSpriteFirstDraws) {
  PlayedWorld world(
      onBeginSprite("  s = w.newShader(\"green\", #standard)\n"
                    "  s.texture = void\n"
                    "  s.emissive = rgb(0, 255, 0)\n"
                    "  w.newModel(\"ball\", w.newModelResource(\"ball\", #sphere)).shaderList = s\n"
                    "  t = w.newTexture(\"target\", #renderTexture, 64, 64)\n"
                    "  sprite(1).renderToTexture(c, t)\n"
                    "  put t.image.getPixel(32, 32).green, t.image.getPixel(1, 1)\n"));
  EXPECT_EQ(world.player->output(), "255 rgb(0, 0, 0)");
}

// A texture shows on the screen in the pixels of its render format, each channel cut to its bits and widened again:
// 136, 40 and 10 keep 16 of 31 steps, 9 of 63 or 4 of 31, and 1 of 31 in 5:6:5 and 5:5:5:1, and 8, 2 and 0 of 15 in
// 4:4:4:4. Its lower half is white at alphas of 155 and 55 over the black backdrop: 5:5:5:1 keeps the alpha of at
// least half as opaque and the rest as clear, 4:4:4:4 keeps 9 and 3 of 15 steps, and 5:6:5 and 8:8:8 have no alpha.
TEST(WorldDrawing, ATextureShowsInThePixelsOfItsRenderFormat) {
  const struct {
    const char* format;
    uint32_t colour, moreOpaque, lessOpaque;
  } kCases[] = {
      {"#rgba8888", 0x88280A, 0x9B9B9B, 0x373737}, {"#rgba8880", 0x88280A, 0xFFFFFF, 0xFFFFFF},
      {"#rgba5650", 0x842408, 0xFFFFFF, 0xFFFFFF}, {"#rgba5551", 0x842108, 0xFFFFFF, 0x000000},
      {"#rgba5550", 0x842108, 0xFFFFFF, 0x000000}, {"#rgba4444", 0x882200, 0x999999, 0x333333},
  };
  for (const auto& [format, colour, moreOpaque, lessOpaque] : kCases) {
    SCOPED_TRACE(format);
    PlayedWorld world(
        onBeginSprite("  w.directionalPreset = #none\n"
                      "  w.newLight(\"white\", #ambient).color = rgb(255, 255, 255)\n"
                      "  i = image(32, 32, 32)\n"
                      "  i.useAlpha = TRUE\n"
                      "  i.fill(rect(0, 0, 32, 16), rgb(136, 40, 10))\n"
                      "  i.fill(rect(0, 16, 32, 32), rgb(255, 255, 255))\n"
                      "  a = image(32, 32, 8, #grayscale)\n"
                      "  a.fill(rect(0, 0, 32, 16), paletteIndex(255))\n"
                      "  a.fill(rect(0, 16, 16, 32), paletteIndex(155))\n"
                      "  a.fill(rect(16, 16, 32, 32), paletteIndex(55))\n"
                      "  i.setAlpha(a)\n"
                      "  t = w.newTexture(\"t\", #fromImageObject, i)\n"
                      "  t.renderFormat = " +
                      std::string(format) +
                      "\n"
                      "  s = w.newShader(\"flat\", #standard)\n"
                      "  s.ambient = rgb(255, 255, 255)\n"
                      "  s.diffuse = rgb(0, 0, 0)\n"
                      "  s.specular = rgb(0, 0, 0)\n"
                      "  s.texture = t\n"
                      "  r = w.newModelResource(\"q\", #plane)\n"
                      "  r.width = 100\n"
                      "  r.length = 100\n"
                      "  w.newModel(\"p\", r).shaderList = s\n"));
    expectShown(world, "", {{200, 150, colour}, {175, 200, moreOpaque}, {225, 200, lessOpaque}, {110, 110, 0x000000}});
  }
}

// A blue texture whose alpha is a, shown flat over the world's red background, blends in once from the world's
// first picture on: (255 - a, 0, a), on a plane and on a sphere, whose first mesh drawn is the one in sight; over a
// green box made after it, (0, 255 - a, a). Before, the first draw asked whether the shader was transparent before it
// had looked at its texture: the mesh went into both passes, so that the first picture showed it blended over itself,
// (64, 0, 191) for an alpha of 127; and the plane was drawn among the opaque models, so that the box behind it, drawn
// after it, covered it.
TEST(WorldDrawing, ATextureWithAlphaBlendsOnceInTheFirstPicture) {
  constexpr const char* kPlane = "r = w.newModelResource(\"q\", #plane, #back)\nr.width = 80\nr.length = 80";
  const struct {
    const char* resource;
    int alpha;
    const char* behind;
    const char* shown;
  } cases[] = {
      {kPlane, 127, "", "rgb(128, 0, 127)"},
      {kPlane, 191, "", "rgb(64, 0, 191)"},
      {"r = w.newModelResource(\"q\", #sphere)", 127, "", "rgb(128, 0, 127)"},
      {kPlane, 127,
       "k = w.newShader(\"k\", #standard)\nk.emissive = rgb(0, 255, 0)\nk.texture = VOID\nk.diffuse = rgb(0, 0, 0)\n"
       "k.ambient = rgb(0, 0, 0)\nk.specular = rgb(0, 0, 0)\nb = w.newModel(\"b\", w.newModelResource(\"b\", #box))\n"
       "b.transform.position = vector(0, 0, -60)\nb.shaderList = k",
       "rgb(0, 128, 127)"},
  };
  for (const auto& [resource, alpha, behind, shown] : cases) {
    SCOPED_TRACE(fmt::format("{} {}", resource, alpha));
    const std::string statements = fmt::format(
        "w = new(#quellarin3d)\n"
        "w.directionalPreset = #none\n"
        "w.bgColor = rgb(255, 0, 0)\n"
        "i = image(2, 2, 32)\n"
        "i.useAlpha = TRUE\n"
        "i.fill(i.rect, rgb(0, 0, 255))\n"
        "a = image(2, 2, 8, #grayscale)\n"
        "a.fill(a.rect, paletteIndex({}))\n"
        "i.setAlpha(a)\n"
        "t = w.newTexture(\"t\", #fromImageObject, i)\n"
        "t.renderFormat = #rgba8888\n"
        "s = w.newShader(\"s\", #standard)\n"
        "s.emissive = rgb(255, 255, 255)\n"
        "s.ambient = rgb(0, 0, 0)\n"
        "s.diffuse = rgb(0, 0, 0)\n"
        "s.specular = rgb(0, 0, 0)\n"
        "s.texture = t\n"
        "{}\n"
        "w.newModel(\"p\", r).shaderList = s\n"
        "{}\n"
        "repeat with n = 1 to 2\n"
        "  put w.image.getPixel(120, 160)\n"
        "end repeat",
        alpha, resource, behind);
    EXPECT_EQ(authored(statements), fmt::format("{}\n{}", shown, shown));
  }
}

// A camera drawn off the screen as the sprite begins, before the sprite has fitted it, into a texture, a cube face or
// an image, is still fitted to the sprite: the sprite's 200 by 150 pixels show the backdrop at their corners and the
// sphere at their middle. The drawing gave the camera a size of its own, as a script's rectangle would, so that the
// sprite left it at its first size of one pixel and drew the world there.
TEST(WorldDrawing, ACameraDrawnOffTheScreenAsTheSpriteBeginsIsStillFittedToIt) {
  for (const char* drawn : {"  sprite(1).renderToTexture(c, w.newTexture(\"target\", #renderTexture, 64, 64))\n",
                            "  sprite(1).renderToCubeMap(c, 2, w.newTexture(\"cube\", #cubemapRenderTexture, 32))\n",
                            "  sprite(1).getRenderedImage(c, 16, 16)\n"}) {
    SCOPED_TRACE(drawn);
    PlayedWorld world(
        onBeginSprite("  w.bgColor = rgb(0, 0, 255)\n"
                      "  s = w.newShader(\"green\", #standard)\n"
                      "  s.texture = void\n"
                      "  s.ambient = rgb(0, 0, 0)\n"
                      "  s.diffuse = rgb(0, 0, 0)\n"
                      "  s.specular = rgb(0, 0, 0)\n"
                      "  s.emissive = rgb(0, 255, 0)\n"
                      "  w.newModel(\"ball\", w.newModelResource(\"ball\", #sphere)).shaderList = s\n" +
                      std::string(drawn)));
    expectShown(world, "", {{200, 175, 0x00FF00}, {101, 101, 0x0000FF}, {298, 248, 0x0000FF}, {298, 101, 0x0000FF}});
  }
}

// A world whose backdrop is given as colour 35 of the movie's palette as the sprite begins, before the movie has
// started, shows that colour, red, over the whole sprite, as it would given from any later handler.
TEST(WorldDrawing, ABackdropGivenByPaletteIndexAsTheSpriteBeginsShowsThatColour) {
  PlayedWorld world(onBeginSprite("  w.bgColor = paletteIndex(35)\n  put w.bgColor.hexString()\n"));
  expectShown(world, "\"#FF0000\"", {{101, 101, 0xFF0000}, {200, 175, 0xFF0000}, {298, 248, 0xFF0000}});
}

// Spheres that glow by their emissive colour alone: a red one at 40 per cent, made first, in front of a larger blue
// one made after it. The red one shows blended over the blue; around it the blue shows whole.
TEST(WorldDrawing, ABlendedModelMadeFirstShowsInFrontOfAnOpaqueOne) {
  PlayedWorld world(
      onBeginSprite("  repeat with kind in [[\"glass\", rgb(255, 0, 0), 20, 100], [\"solid\", rgb(0, 0, 255), 60, 0]]\n"
                    "    s = w.newShader(kind[1], #standard)\n"
                    "    s.texture = void\n"
                    "    s.ambient = rgb(0, 0, 0)\n"
                    "    s.diffuse = rgb(0, 0, 0)\n"
                    "    s.specular = rgb(0, 0, 0)\n"
                    "    s.emissive = kind[2]\n"
                    "    r = w.newModelResource(kind[1], #sphere)\n"
                    "    r.radius = kind[3]\n"
                    "    b = w.newModel(kind[1], r)\n"
                    "    b.shaderList = s\n"
                    "    b.translate(0, 0, kind[4])\n"
                    "  end repeat\n"
                    "  w.shader(\"glass\").blend = 40\n"));
  expectShown(world, "", {{200, 175, 0x660099}, {248, 175, 0x0000FF}, {200, 223, 0x0000FF}, {290, 175, 0x000000}});
}

// Particles sent off at one speed in every direction, half a second before, are all of the start colour when they
// are coloured by speed, however rounding leaves their speeds.
TEST(WorldDrawing, ParticlesOfOneSpeedAreAllOfTheStartColour) {
  PlayedWorld world(onBeginSprite("  p = w.newParticle(\"spray\")\n"
                                  "  p.emitter.mode = #burst\n"
                                  "  p.emitter.numParticles = 400\n"
                                  "  p.emitter.minSpeed = 30\n"
                                  "  p.emitter.maxSpeed = 30\n"
                                  "  p.lifetime = 100000\n"
                                  "  p.sizeRange.start = 3\n"
                                  "  p.sizeRange.end = 3\n"
                                  "  p.colorRange.start = rgb(255, 0, 0)\n"
                                  "  p.colorRange.end = rgb(0, 0, 255)\n"
                                  "  p.tweenMode = #velocity\n"
                                  "  w.newModel(\"spray\", p)\n"),
                    30);
  EXPECT_EQ(world.player->output(), "");
  const Frame frame = world.player->engine().window().shown();
  int lit = 0, blue = 0;
  for (int y = 100; y < 250; ++y) {
    for (int x = 100; x < 300; ++x) {
      const uint32_t pixel = frame.at(x, y) & 0xFFFFFF;
      lit += pixel != 0;
      blue += (pixel & 0xFF) > 8;
    }
  }
  EXPECT_GT(lit, 100);
  EXPECT_EQ(blue, 0);
}

// A particle that adds its colour, under a fog that covers half of it, adds half of its red and none of the fog's
// blue, which what lies behind it has taken already.
TEST(WorldDrawing, AParticleThatAddsItsColourUnderFogAddsNoFog) {
  PlayedWorld world(onBeginSprite("  p = w.newParticle(\"spark\")\n"
                                  "  p.emitter.mode = #burst\n"
                                  "  p.emitter.numParticles = 1\n"
                                  "  p.emitter.minSpeed = 0\n"
                                  "  p.emitter.maxSpeed = 0\n"
                                  "  p.lifetime = 100000\n"
                                  "  p.sizeRange.start = 40\n"
                                  "  p.sizeRange.end = 40\n"
                                  "  p.colorRange.start = rgb(255, 0, 0)\n"
                                  "  p.colorRange.end = rgb(255, 0, 0)\n"
                                  "  p.blendFunction = #add\n"
                                  "  w.newModel(\"spark\", p)\n"
                                  "  c.fog.enabled = TRUE\n"
                                  "  c.fog.color = rgb(0, 0, 255)\n" +
                                  std::string(kLinearFog)),
                    6);
  expectShown(world, "", {{200, 175, 0x800000}});
}

// A model of a progressive resource whose level of detail is automatic, drawn by a sprite that paces itself, takes its
// level from how the measured frame rate stands to the rate aimed for, which is the sprite's target but never above
// the movie's tempo: a target of 1000 frames a second paces as a target of the tempo itself, frame by frame, at the
// movie's own 30 and at a tempo of 10 that a script sets, where a lower target paces otherwise.
TEST(WorldDrawing, PacingAimsNoHigherThanTheMoviesTempo) {
  const auto levels = [](const std::string& tempo, int target) {
    TestBundle bundle;
    {
      const testing_core::CoreWorld world;
      testing_pmesh::addResource(*world.graph, "hull", testing_pmesh::makeParts({testing_pmesh::MeshPlan{}}));
      world.saveTo(bundle / "hull.w3d");
    }
    EXPECT_EQ(authorWorldBehaviour(bundle,
                                   "on beginSprite me\n"
                                   "  w = sprite(1).member\n"
                                   "  w.loadFile(the moviePath & \"hull.w3d\")\n"
                                   "  m = w.newModel(\"m\", w.modelResource(\"hull\"))\n"
                                   "  m.addModifier(#lod)\n"
                                   "  m.transform.position = vector(0, 0, -400)\n"
                                   "  sprite(1).useTargetFramerate = 1\n"
                                   "  sprite(1).targetFramerate = " +
                                       std::to_string(target) + "\n" + tempo +
                                       "end\n"
                                       "on exitFrame me\n"
                                       "  put sprite(1).member.model(\"m\").lod.level\n"
                                       "  go the frame\n"
                                       "end\n"),
              "");
    HeadlessPlayer player(bundle);
    EXPECT_TRUE(player.tick(40));
    return player.output();
  };
  for (const auto& [tempo, rate] : {std::pair<std::string, int>{"", 30}, {"  puppetTempo 10\n", 10}}) {
    SCOPED_TRACE(rate);
    EXPECT_EQ(levels(tempo, 1000), levels(tempo, rate));
  }
  EXPECT_NE(levels("", 15), levels("", 30));
}

// A texture drawn into as the sprite begins, before its first frame, shows what was drawn in the frames, drawn
// straight to the stage or not: an overlay of it shows the green ball of its top left corner as the texture's image
// holds it, the ball itself hidden since. The texture was drawn in a layer that the first frame let go of.
TEST(WorldDrawing, ATextureDrawnAsTheSpriteBeginsShowsWhatWasDrawn) {
  for (const char* direct : {"0", "1"}) {
    SCOPED_TRACE(direct);
    PlayedWorld world(onBeginSprite(std::string("  w.directToStage = ") + direct +
                                    "\n"
                                    "  s = w.newShader(\"green\", #standard)\n"
                                    "  s.texture = void\n"
                                    "  s.emissive = rgb(0, 255, 0)\n"
                                    "  b = w.newModel(\"ball\", w.newModelResource(\"ball\", #sphere))\n"
                                    "  b.shaderList = s\n"
                                    "  b.transform.position = vector(-40, 40, 0)\n"
                                    "  t = w.newTexture(\"target\", #renderTexture, 64, 64)\n"
                                    "  sprite(1).renderToTexture(c, t)\n"
                                    "  b.visibility = #none\n"
                                    "  c.addOverlay(t, point(0, 0), 0)\n"
                                    "  p = t.image.getPixel(12, 20)\n"
                                    "  put p.red * 65536 + p.green * 256 + p.blue, t.image.getPixel(40, 40)\n"));
    const std::string output = world.player->output();
    const uint32_t ball = static_cast<uint32_t>(std::stoul(output));
    EXPECT_EQ(ball & 0xFF00, 0xFF00u) << output;
    EXPECT_EQ(output.substr(output.find(' ')), " rgb(0, 0, 0)");
    expectPixels(world, {{112, 120, ball}, {140, 140, 0x000000}, {200, 200, 0x000000}});
  }
}

// A texture drawn into on a later frame shows what was drawn there in the frames after, when the sprite goes on
// drawing in the same way and when it starts or stops drawing straight to the stage, which draws in another layer.
TEST(WorldDrawing, ATextureDrawnOnALaterFrameShowsWhatWasDrawn) {
  for (const auto& [first, then] : {std::pair{"0", "0"}, {"1", "1"}, {"0", "1"}, {"1", "0"}}) {
    SCOPED_TRACE(std::string(first) + " then " + then);
    PlayedWorld world(std::string("property frames, ball, target\n"
                                  "on beginSprite me\n"
                                  "  frames = 0\n"
                                  "  w = sprite(1).member\n"
                                  "  w.directToStage = ") +
                          first +
                          "\n"
                          "  s = w.newShader(\"green\", #standard)\n"
                          "  s.texture = void\n"
                          "  s.emissive = rgb(0, 255, 0)\n"
                          "  ball = w.newModel(\"ball\", w.newModelResource(\"ball\", #sphere))\n"
                          "  ball.shaderList = s\n"
                          "  ball.transform.position = vector(-40, 40, 0)\n"
                          "  target = w.newTexture(\"target\", #renderTexture, 64, 64)\n"
                          "end\n"
                          "on exitFrame me\n"
                          "  frames = frames + 1\n"
                          "  if frames = 2 then\n"
                          "    sprite(1).renderToTexture(sprite(1).camera, target)\n"
                          "    ball.visibility = #none\n"
                          "    sprite(1).camera.addOverlay(target, point(0, 0), 0)\n"
                          "  end if\n"
                          "  if frames = 4 then sprite(1).member.directToStage = " +
                          then +
                          "\n"
                          "  go the frame\n"
                          "end\n",
                      8);
    EXPECT_EQ(world.player->output(), "");
    EXPECT_EQ(world.pixel(112, 120) & 0xFF00, 0xFF00u) << std::hex << world.pixel(112, 120);
    expectPixels(world, {{140, 140, 0x000000}, {200, 200, 0x000000}});
  }
}

// An overlay whose texture is deleted while it shows it draws nothing, where its plane showed the layer material's
// white at the size of no picture, a pixel scaled by the overlay's own scale.
TEST(WorldDrawing, AnOverlayWhoseTextureIsDeletedShowsNothing) {
  PlayedWorld world(
      "on beginSprite me\n"
      "  w = sprite(1).member\n"
      "  i = image(4, 4, 32)\n"
      "  i.fill(i.rect, rgb(255, 0, 0))\n"
      "  sprite(1).camera.addOverlay(w.newTexture(\"t\", #fromImageObject, i), point(20, 20), 0)\n"
      "  sprite(1).camera.overlay[1].scale = 8\n"
      "end\n"
      "on exitFrame me\n"
      "  global frames\n"
      "  frames = frames + 1\n"
      "  if frames = 2 then\n"
      "    sprite(1).member.deleteTexture(\"t\")\n"
      "    put sprite(1).camera.overlay.count\n"
      "  end if\n"
      "  go the frame\n"
      "end\n",
      8);
  EXPECT_EQ(world.player->output(), "1");
  expectPixels(world, {{120, 120, kBackdrop}, {127, 127, kBackdrop}, {140, 140, kBackdrop}});
}

// A texture deleted while an overlay shows it leaves the overlay where it was, showing nothing, and a texture made
// after it under its name takes its place there, which the overlay then shows and names as its source.
TEST(WorldDrawing, ATextureMadeUnderADeletedOnesNameShowsInItsOverlay) {
  PlayedWorld world(
      "on beginSprite me\n"
      "  w = sprite(1).member\n"
      "  i = image(64, 64, 32)\n"
      "  i.fill(i.rect, rgb(255, 0, 0))\n"
      "  sprite(1).camera.addOverlay(w.newTexture(\"t\", #fromImageObject, i), point(0, 0), 0)\n"
      "end\n"
      "on exitFrame me\n"
      "  global frames\n"
      "  frames = frames + 1\n"
      "  w = sprite(1).member\n"
      "  if frames = 2 then\n"
      "    w.deleteTexture(\"t\")\n"
      "    i = image(64, 64, 32)\n"
      "    i.fill(i.rect, rgb(0, 0, 255))\n"
      "    put w.newTexture(\"t\", #fromImageObject, i) = sprite(1).camera.overlay[1].source\n"
      "  end if\n"
      "  go the frame\n"
      "end\n",
      8);
  expectShown(world, "1", {{100, 100, 0x0000FF}, {163, 163, 0x0000FF}, {164, 164, 0x000000}});
}

// A world file's chained shaders take their places in their entry's chain by the place each block names, whatever
// order the blocks come in: an engraver at 3, an inker at 1 and a painter at 2 of "toon" hang in the order inker,
// painter, engraver. The standard shader that a chain makes for its entry draws nothing of its own: a plane that
// wears "ink", whose inker has no lines to draw without its modifier, shows the blue backdrop, where a plane beside
// it in the default shader shows black, unlit.
TEST(WorldDrawing, AFilesChainedShadersHangInThePlacesTheyName) {
  constexpr uint32_t kPainterBlock = 0xFFFFFF32, kEngraverBlock = 0xFFFFFF33, kInkerBlock = 0xFFFFFF37;
  HandLaidPayload engraver, inker, painter, ink;
  // Name, place, tag, then brightness, density and rotation.
  engraver.text("toon").u32(3).u32(0).f32(100).f32(20).f32(30);
  // Colour steps, shadow and highlight strength, style, shadow and highlight percentages.
  painter.text("toon").u32(2).u32(0).u32(4).f32(0.5f).f32(2).u32(1).u32(30).u32(30);
  // Line flags (boundary), offset, offset factor, line size and the line's colour, red.
  for (auto [payload, name] : {std::pair{&inker, "toon"}, std::pair{&ink, "ink"}}) {
    payload->text(name).u32(1).u32(0).u8(0x20).f32(0).f32(0).f32(3).f32(1).f32(0).f32(0).f32(1);
  }
  TestBundle bundle;
  bundle.write("chain.w3d", HandLaidWorld()
                                .block(kEngraverBlock, engraver)
                                .block(kInkerBlock, inker)
                                .block(kPainterBlock, painter)
                                .block(kInkerBlock, ink)
                                .bytes());
  ASSERT_EQ(
      authorWorldBehaviour(bundle, onBeginSprite("  w.loadFile(the moviePath & \"chain.w3d\")\n"
                                                 "  w.bgColor = rgb(0, 0, 255)\n"
                                                 "  s = w.shader(\"toon\").nextShader\n"
                                                 "  put s.type, s.nextShader.type, s.nextShader.nextShader.type\n"
                                                 "  put s.nextShader.nextShader.nextShader\n"
                                                 "  r = w.newModelResource(\"p\", #plane)\n"
                                                 "  r.width = 100\n"
                                                 "  r.length = 100\n"
                                                 "  w.newModel(\"inked\", r).shaderList = w.shader(\"ink\")\n"
                                                 "  w.newModel(\"plain\", r).transform.position = vector(60, 0, 0)\n")),
      "");
  std::optional<HeadlessPlayer> player;
  const std::string errors = playLogged(bundle, player, 4);
  EXPECT_EQ(player->output(), "#inker #painter #engraver\n0");
  EXPECT_EQ(errors.find("damaged"), std::string::npos) << errors;
  EXPECT_EQ(player->pixel(180, 175), 0x0000FFu) << std::hex << player->pixel(180, 175);
  EXPECT_EQ(player->pixel(280, 175), 0x000000u) << std::hex << player->pixel(280, 175);
}

// A model that wears the render texture that it is drawn into is drawn there without it, as it is drawn wearing no
// texture: the green ball at the middle of the texture's image reads alike both ways, where the texture's own empty
// pixels made it black.
TEST(WorldDrawing, AModelDrawnIntoTheTextureItWearsIsDrawnThereWithoutIt) {
  PlayedWorld world(
      onBeginSprite("  s = w.newShader(\"green\", #standard)\n"
                    "  s.emissive = rgb(0, 255, 0)\n"
                    "  w.newModel(\"ball\", w.newModelResource(\"ball\", #sphere)).shaderList = s\n"
                    "  plain = w.newTexture(\"plain\", #renderTexture, 64, 64)\n"
                    "  worn = w.newTexture(\"worn\", #renderTexture, 64, 64)\n"
                    "  s.texture = void\n"
                    "  sprite(1).renderToTexture(c, plain)\n"
                    "  s.texture = worn\n"
                    "  sprite(1).renderToTexture(c, worn)\n"
                    "  put plain.image.getPixel(32, 32), worn.image.getPixel(32, 32)\n"
                    "  put plain.image.getPixel(32, 32) = worn.image.getPixel(32, 32)\n"));
  const std::string output = world.player->output();
  EXPECT_NE(output.find("\n1"), std::string::npos) << output;
  EXPECT_EQ(output.find("rgb(0, 0, 0)"), std::string::npos) << output;
}

// A layer that adds to the lowest unit is drawn in a pass over a pass of the lit colour alone, and what it adds
// saturates before the fog fades it, as in one pass: (200, 100, 50) lit plus (128, 128, 128) is (255, 228, 178),
// faded towards the fog's blue by 1/2 linear from 100 to 400, 1/10 exponential and 0.3162 exponentially squared
// out to 500 at the face 250 from the eye.
TEST(WorldDrawing, FogFadesWhatAnAddedPassSaturatesAsOnePass) {
  const struct {
    const char* fog;
    uint32_t colour;
  } cases[] = {
      {"", 0xFFE4B2},
      {kLinearFog, 0x8072D8},
      {"  c.fog.decayMode = #exponential\n  c.fog.far = 500\n", 0x1A17F7},
      {"  c.fog.decayMode = #exponential2\n  c.fog.far = 500\n", 0x5148E7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fog);
    PlayedWorld world(
        litBoxUnderFog("  i = image(8, 8, 32)\n"
                       "  i.fill(i.rect, rgb(128, 128, 128))\n"
                       "  s = w.newShader(\"lit\", #standard)\n"
                       "  s.textureList[1] = w.newTexture(\"grey\", #fromImageObject, i)\n"
                       "  s.textureList[1].renderFormat = #rgba8888\n"
                       "  s.blendFunctionList[1] = #add\n"
                       "  s.emissive = rgb(200, 100, 50)\n"
                       "  s.ambient = rgb(0, 0, 0)\n"
                       "  s.diffuse = rgb(0, 0, 0)\n"
                       "  s.specular = rgb(0, 0, 0)\n",
                       c.fog));
    expectShown(world, "", {{200, 175, c.colour}});
  }
}

// A blended model whose layers take several passes lays the fog over what they make as one pass would: the passes'
// light scaled by the fog's factor f, and the fog's blue weighed by the alpha that lays the model over what shows
// through, which a pass that multiplies scales no further. Lit (100, 50, 150) at blend 50 over a black clear, a grey
// (64, 64, 64) layer that adds and an orange (255, 128, 0) one that multiplies, in three passes, make
// ((0.5 * lit + grey) * orange) = (114, 45, 0) unfogged, and f of that plus (1 - f) / 2 of blue under fog: f is 1/2
// linear from 100 to 400, 1/10 exponential and 0.3162 exponentially squared out to 500 at the face 250 from the eye.
// Over a green (0, 200, 0) clear, half of the green shows through, times the orange's green. A white layer of alpha
// 128 that multiplies, the grey blended in at a constant half and the orange multiplied take three passes, the first
// of alpha 1/2: (57, 22, 0) unfogged, half that and a quarter of blue under half fog. Where nothing multiplies, the
// fog's colour is weighed by all that the passes hide: the lit base pass at blend 50 over the green clear, then the
// grey blended in at half, make (57, 94, 69) unfogged, and under half fog (28, 72, 130), whose blue is (1 - f) of
// the 3/4 that the two passes cover.
TEST(WorldDrawing, FogFadesABlendedModelOfSeveralPassesAsOnePass) {
  const std::string addThenMultiply =
      "  s.blend = 50\n"
      "  s.textureList[1] = grey\n"
      "  s.blendFunctionList[1] = #add\n"
      "  s.textureList[2] = orange\n"
      "  s.blendFunctionList[2] = #multiply\n";
  const std::string seeThroughFirst =
      "  s.textureList[1] = w.newTexture(\"half\", #fromImageObject, half)\n"
      "  s.textureList[1].renderFormat = #rgba8888\n"
      "  s.textureList[2] = grey\n"
      "  s.blendFunctionList[2] = #blend\n"
      "  s.blendSourceList[2] = #constant\n"
      "  s.blendConstantList[2] = 50\n"
      "  s.textureList[3] = orange\n"
      "  s.blendFunctionList[3] = #multiply\n";
  // Nothing multiplies: a base pass and a grey layer blended in at half, which hides half of what lies under it.
  const std::string blendedOverBase =
      "  s.blend = 50\n"
      "  s.textureList[1] = grey\n"
      "  s.blendFunctionList[1] = #blend\n"
      "  s.blendSourceList[1] = #constant\n"
      "  s.blendConstantList[1] = 50\n";
  const std::string linear = "  c.fog.decayMode = #linear\n  c.fog.near = 100\n  c.fog.far = 400\n";
  const struct {
    const std::string& layers;
    std::string fog;
    const char* clear;
    uint32_t colour;
  } cases[] = {
      {addThenMultiply, "", "rgb(0, 0, 0)", 0x722D00},
      {addThenMultiply, linear, "rgb(0, 0, 0)", 0x391640},
      {addThenMultiply, "  c.fog.decayMode = #exponential\n  c.fog.far = 500\n", "rgb(0, 0, 0)", 0x0B0473},
      {addThenMultiply, "  c.fog.decayMode = #exponential2\n  c.fog.far = 500\n", "rgb(0, 0, 0)", 0x240E57},
      {addThenMultiply, "", "rgb(0, 200, 0)", 0x725F00},
      {addThenMultiply, linear, "rgb(0, 200, 0)", 0x394840},
      {seeThroughFirst, "", "rgb(0, 0, 0)", 0x391600},
      {seeThroughFirst, linear, "rgb(0, 0, 0)", 0x1C0B40},
      {blendedOverBase, "", "rgb(0, 200, 0)", 0x395E45},
      {blendedOverBase, linear, "rgb(0, 200, 0)", 0x1C4882},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layers + c.fog + c.clear);
    PlayedWorld world(
        onBeginSprite("  w.light(\"UIAmbient\").color = rgb(255, 255, 255)\n"
                      "  w.light(\"UIDirectional\").color = rgb(0, 0, 0)\n"
                      "  i = image(8, 8, 32)\n"
                      "  i.fill(i.rect, rgb(64, 64, 64))\n"
                      "  grey = w.newTexture(\"grey\", #fromImageObject, i)\n"
                      "  grey.renderFormat = #rgba8888\n"
                      "  i.fill(i.rect, rgb(255, 128, 0))\n"
                      "  orange = w.newTexture(\"orange\", #fromImageObject, i)\n"
                      "  orange.renderFormat = #rgba8888\n"
                      "  half = image(8, 8, 32)\n"
                      "  half.fill(half.rect, rgb(255, 255, 255))\n"
                      "  half.setAlpha(128)\n"
                      "  half.useAlpha = TRUE\n"
                      "  s = w.newShader(\"lit\", #standard)\n"
                      "  s.emissive = rgb(100, 50, 150)\n"
                      "  s.ambient = rgb(0, 0, 0)\n"
                      "  s.diffuse = rgb(0, 0, 0)\n"
                      "  s.specular = rgb(0, 0, 0)\n" +
                      c.layers +
                      "  m = w.newModel(\"box\", w.newModelResource(\"b\", #box))\n"
                      "  m.shaderList = s\n"
                      "  m.transform.position = vector(0, 0, -25)\n"
                      "  c.colorBuffer.clearValue = " +
                      c.clear +
                      "\n"
                      "  c.fog.color = rgb(0, 0, 255)\n"
                      "  c.fog.enabled = " +
                      (c.fog.empty() ? "FALSE" : "TRUE") + "\n" + c.fog));
    EXPECT_EQ(world.player->output(), "");
    expectPixels(world, {{200, 175, c.colour}});
  }
}

// Eight layers fill every texture unit of a lit draw, so that the last goes in a pass of its own behind the unit
// that clamps the lit colour. A face lit white, 250 from the eye, shows (100, 50, 20) by six white layers that
// modulate it, and a grey (128, 128, 128) last layer of each blend kind: multiplied (50.2, 25.1, 10), added
// (228, 178, 148), replacing, or blended in at half. Fog fades that towards its blue by its factor at the face, as a
// single pass would: 1/2 linear from 100 to 400, 1/10 exponential and 0.3162 exponentially squared out to 500.
TEST(WorldDrawing, EightLayersComposeAndFogAsOnePass) {
  constexpr const char* kAdd = "  s.blendFunctionList[8] = #add\n";
  constexpr const char* kReplace = "  s.blendFunctionList[8] = #replace\n";
  constexpr const char* kHalf =
      "  s.blendFunctionList[8] = #blend\n"
      "  s.blendSourceList[8] = #constant\n"
      "  s.blendConstantList[8] = 50\n";
  constexpr const char* kNoFog = "";
  constexpr const char* kExponential = "  c.fog.decayMode = #exponential\n  c.fog.far = 500\n";
  constexpr const char* kSquared = "  c.fog.decayMode = #exponential2\n  c.fog.far = 500\n";
  const struct {
    const char* last;
    const char* fog;
    uint32_t colour;
  } cases[] = {
      {"", kNoFog, 0x32190A},           {"", kLinearFog, 0x190D85}, {"", kExponential, 0x0503E6},
      {"", kSquared, 0x1008B2},         {kAdd, kNoFog, 0xE4B294},   {kAdd, kLinearFog, 0x7259C9},
      {kAdd, kExponential, 0x1712F4},   {kAdd, kSquared, 0x4838DD}, {kReplace, kNoFog, 0x808080},
      {kReplace, kLinearFog, 0x4040C0}, {kHalf, kNoFog, 0x72594A},  {kHalf, kLinearFog, 0x392CA4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.last) + c.fog);
    PlayedWorld world(litBoxUnderFog(
        std::string("  s = w.newShader(\"lit\", #standard)\n"
                    "  repeat with colour in [rgb(100, 50, 20), rgb(255, 255, 255), rgb(128, 128, 128)]\n"
                    "    i = image(8, 8, 32)\n"
                    "    i.fill(i.rect, colour)\n"
                    "    w.newTexture(\"t\" & w.textureCount(), #fromImageObject, i).renderFormat = #rgba8888\n"
                    "  end repeat\n"
                    "  s.textureList = w.texture(3)\n"
                    "  s.textureList[1] = w.texture(2)\n"
                    "  s.textureList[8] = w.texture(4)\n"
                    "  s.emissive = rgb(255, 255, 255)\n"
                    "  s.ambient = rgb(0, 0, 0)\n"
                    "  s.diffuse = rgb(0, 0, 0)\n"
                    "  s.specular = rgb(0, 0, 0)\n") +
            c.last,
        c.fog));
    expectShown(world, "", {{200, 175, c.colour}});
  }
}
// A lit mesh with a colour at each corner and no texture coordinates, under the default shader, shows its colours as
// it does with no texture: the shader's texture layer gives the mesh coordinates of its own, all at the texture's white
// corner, and the mesh they are added to keeps the colours. The mesh is made as the sprite begins, or saved with the
// world.
TEST(WorldDrawing, AColouredMeshWithoutTextureCoordinatesShowsItsColoursUnderATexture) {
  const std::string triangle =
      "  r = W.newMesh(\"tri\", 1, 3, 0, 3)\n"
      "  r.vertexList = [vector(-60, -60, 0), vector(60, -60, 0), vector(0, 60, 0)]\n"
      "  r.face[1].vertices = [1, 2, 3]\n"
      "  r.colorList = [rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255)]\n"
      "  r.face[1].colors = [1, 2, 3]\n"
      "  r.generateNormals(#flat)\n"
      "  r.build()\n";
  // Near the red, green and blue corners, and in the middle.
  constexpr std::array<std::pair<int, int>, 4> kPoints{{{150, 220}, {250, 220}, {200, 130}, {200, 190}}};
  for (const bool saved : {false, true}) {
    SCOPED_TRACE(saved ? "saved with the world" : "made as the sprite begins");
    std::array<uint32_t, kPoints.size()> untextured{};
    for (const bool textured : {false, true}) {
      const BehaviourSprite sprite{.setUp = saved ? replacingAll(triangle, "W.", "m.") + "m.saveWorld()\n" : ""};
      PlayedWorld world(
          onBeginSprite((saved ? "  r = w.modelResource(\"tri\")\n" : replacingAll(triangle, "W.", "w.")) +
                        "  k = w.newModel(\"tri\", r)\n" +
                        (textured ? "  put k.shaderList[1].texture\n" : "  k.shaderList[1].texture = VOID\n")),
          4, sprite);
      EXPECT_EQ(world.player->output(), textured ? "texture(\"DefaultTexture\")" : "");
      for (size_t n = 0; n < kPoints.size(); ++n) {
        const uint32_t pixel = world.pixel(kPoints[n].first, kPoints[n].second) & 0xFFFFFF;
        if (!textured) {
          untextured[n] = pixel;
          continue;
        }
        EXPECT_TRUE(near(pixel, untextured[n])) << std::hex << pixel << " where untextured " << untextured[n];
      }
    }
    // Each corner is lit in its own colour, and the middle mixes all three.
    for (size_t corner = 0; corner < 3; ++corner) {
      const int shift = 16 - 8 * int(corner);
      for (int other = 16; other >= 0; other -= 8) {
        const uint32_t level = (untextured[corner] >> other) & 0xFF;
        if (other == shift)
          EXPECT_GT(level, 0x90U) << std::hex << untextured[corner];
        else
          EXPECT_LT(level, 0x30U) << std::hex << untextured[corner];
      }
    }
    for (const int shift : {16, 8, 0}) EXPECT_GT((untextured[3] >> shift) & 0xFF, 0x30U) << std::hex << untextured[3];
  }
}

// A model whose level of detail is automatic takes the share of its resource's twenty steps that its apparent size
// reaches: viewport height 150 times its radius (32.0156, the square with its moved corner) times the bias times 2000,
// over its distance times the field of view (34.516 degrees); or, seen orthographically, times 500 over the height the
// view takes in. Its resource chooses for itself in the same way when no modifier of the model chooses for it.
TEST(WorldDrawing, AnAutomaticLevelOfDetailFollowsTheModelsApparentSize) {
  struct Case {
    std::string settings;
    const char* level;
  };
  const Case cases[] = {
      // 150 * 32.0156 * 0.005 * 2000 / (250 * 34.516) = 5.5654 steps of 20.
      {"  m.addModifier(#lod)\n  m.lod.bias = 0.5\n  gRead = #model\n", "27.8268"},
      {"  m.addModifier(#lod)\n  m.lod.bias = 0.5\n  m.translate(0, 0, -250)\n  gRead = #model\n", "13.9134"},
      // 150 * 32.0156 * 0.001 * 500 / 200 = 12.006 steps.
      {"  m.addModifier(#lod)\n  m.lod.bias = 0.1\n  c.projection = #orthographic\n  c.orthoHeight = 200\n"
       "  gRead = #model\n",
       "60.0293"},
      {"  m.addModifier(#lod)\n  m.lod.bias = 100\n  gRead = #model\n", "100.0000"},
      {"  m.resource.lod.auto = TRUE\n  m.resource.lod.bias = 0.5\n  gRead = #resource\n", "27.8268"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    TestBundle bundle;
    bundle.write("square.w3d", progressiveSquare({0, 10, 5}, 20));
    ASSERT_EQ(authorWorldBehaviour(bundle,
                                   "global gRead, gFrames\n"
                                   "on beginSprite me\n"
                                   "  w = sprite(1).member\n"
                                   "  w.loadFile(the moviePath & \"square.w3d\")\n"
                                   "  c = sprite(1).camera\n"
                                   "  m = w.newModel(\"m\", w.modelResource(\"S\"))\n" +
                                       c.settings +
                                       "  gFrames = 0\n"
                                       "end\n"
                                       "on exitFrame me\n"
                                       "  gFrames = gFrames + 1\n"
                                       "  m = sprite(1).member.model(\"m\")\n"
                                       "  if gFrames = 2 and gRead = #model then put m.lod.level\n"
                                       "  if gFrames = 2 and gRead = #resource then put m.resource.lod.level\n"
                                       "  go the frame\n"
                                       "end\n"),
              "");
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(8));
    EXPECT_EQ(player.output(), c.level);
  }
}

// A texture's picture laid by hand as zlib data, which holds pixels of the declared format, compressed by another
// program: of a colour format it is the picture itself, its first rows at the bottom; of the alpha format it is the
// alpha that the raw colour beside it takes. Overlays of 16 by 16 pixels, red in their lower half and blue above, show
// the colour where the alpha is 255 and the backdrop, cyan, where it is 0. Before, zlib colour was taken for an alpha
// image that a colour picture takes no alpha from, so the texture showed the declaration's grey placeholder.
TEST(WorldDrawing, ATexturePictureOfZlibDataShows) {
  constexpr uint32_t kDeclaration = 0xFFFFFF20, kPicture = 0xFFFFFF21;
  constexpr uint8_t kDeclared = 7, kRawColour = 4, kZlib = 3, kAlpha = 1, kRgb = 3;
  constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kCyan = 0x00FFFF;
  std::string colour, alpha;
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 16; ++column) {
      colour += row < 8 ? std::string("\xFF\0\0", 3) : std::string("\0\0\xFF", 3);
      alpha += column < 8 ? '\xFF' : '\0';
    }
  }
  TestBundle bundle;
  bundle.write("colour.raw", colour);
  bundle.write("alpha.raw", alpha);
  for (const char* half : {"colour", "alpha"}) {
    ASSERT_TRUE(
        bundle.run(fmt::format("python3 -c \"import sys, zlib; sys.stdout.buffer.write(zlib.compress("
                               "open('{0}.raw', 'rb').read()))\" > {0}.z",
                               half)));
  }
  struct Part {
    uint8_t kind;
    std::string data;
  };
  struct Case {
    const char* name;
    uint8_t declared;
    std::vector<Part> parts;
    std::array<uint32_t, 4> shown;  // upper left, upper right, lower left, lower right
  };
  const Case cases[] = {
      {"colour", kRgb, {{kZlib, bundle.read("colour.z")}}, {kBlue, kBlue, kRed, kRed}},
      {"alpha", kAlpha, {{kRawColour, colour}, {kZlib, bundle.read("alpha.z")}}, {kBlue, kCyan, kRed, kCyan}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandLaidWorld world;
    HandLaidPayload declaration;
    declaration.text("p").u8(kDeclared).u32(16).u32(16).u8(c.declared);
    world.block(kDeclaration, declaration);
    for (const Part& part : c.parts) {
      HandLaidPayload picture;
      picture.text("p").u8(part.kind).u32(16).u32(16);
      if (part.kind == kZlib) picture.u32(uint32_t(part.data.size()));
      for (const char byte : part.data) picture.u8(uint8_t(byte));
      world.block(kPicture, picture);
    }
    bundle.write("zlib.w3d", world.bytes());
    ASSERT_EQ(authorWorldBehaviour(bundle, onBeginSprite("  w.bgColor = rgb(0, 255, 255)\n"
                                                         "  w.loadFile(the moviePath & \"zlib.w3d\")\n"
                                                         "  sprite(1).camera.addOverlay(w.texture(\"p\"), point(0, "
                                                         "0), 0)\n")),
              "");
    std::optional<HeadlessPlayer> player;
    const std::string errors = playLogged(bundle, player, 4);
    EXPECT_EQ(errors.find("is damaged"), std::string::npos) << errors;
    const std::pair<int, int> at[] = {{103, 103}, {112, 103}, {103, 112}, {112, 112}};
    for (size_t k = 0; k < 4; ++k) {
      EXPECT_PRED2(near, player->pixel(at[k].first, at[k].second), c.shown[k])
          << std::hex << player->pixel(at[k].first, at[k].second) << " at " << std::dec << at[k].first << ", "
          << at[k].second;
    }
  }
}

}  // namespace
}  // namespace ruvi
