// A 3D member's world on the stage: a movie whose sprite shows a world with one model, played headless, and the
// clicks on that sprite reaching the world's mouse handlers.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "3d/render/device/device.h"
#include "3d/render/textures/texture_object.h"
#include "3d/render/textures/texture_residency.h"
#include "3d/scene/schedule/input_manager.h"
#include "3d/scene/schedule/scheduler.h"
#include "3d/script/actor/world_actor.h"
#include "3d/script/engine/world_engine.h"
#include "3d/script/member/world_asset.h"
#include "3d/script/renderer/renderer_services.h"
#include "3d/script/support/results.h"
#include "movie/cast/cast_table.h"
#include "movie/media/plix_asset.h"
#include "movie/member/member_store.h"
#include "movie/modules/notifications.h"
#include "movie/records/movie_context.h"
#include "platform/engine/player_instance.h"
#include "player/members/member_commands.h"
#include "player/records/script_env.h"
#include "shell/engine.h"
#include "stage/stage_context.h"
#include "support/arriving_stream.h"
#include "support/core_world.h"
#include "support/headless_player.h"
#include "support/movie_builder.h"
#include "support/movie_in_sprite.h"
#include "support/world_fixture.h"

namespace ruvi {
namespace {

// A lit plane 120 units wide about the origin, facing the default camera.
Bytes worldWithAPlane() {
  std::vector<uint8_t> file;
  EXPECT_EQ(testing_world::litPlane(120)->Write(&file), qlx::kOk);
  return file;
}

Bytes chunkOf(const Bytes& file) {
  Bytes chunk;
  const auto put = [&](uint32_t value) {
    for (const int shift : {24, 16, 8, 0}) chunk.push_back(static_cast<uint8_t>(value >> shift));
  };
  put(0x3344454D);  // "3DEM"
  put(static_cast<uint32_t>(file.size() + 16));
  put(2);
  put(static_cast<uint32_t>(file.size()));
  chunk.insert(chunk.end(), file.begin(), file.end());
  return chunk;
}

// Puts a world into the media of the first member of the bundle's movie, as a movie file stores it.
void putIntoMedia(TestBundle& bundle, const Bytes& world) {
  std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "world.vmov");
  ASSERT_TRUE(movie);
  BuiltMember& member = movie->cast().members.at(1);
  ASSERT_EQ(member.chunks.size(), 1u) << "the media of an empty world";
  member.chunks[0].second = chunkOf(world);
  movie->write(bundle / "world.vmov");
}

// A behaviour that runs `body` as the sprite's first frame ends, and nothing at later frames.
std::string atFirstExitFrame(const std::string& body) {
  return "on exitFrame me\n  global done\n  if done then exit\n  done = 1\n" + body + "end\n";
}

// Plays the bundle's movie for `ticks` ticks, tells the player's modules that the movie starts playing again, as the
// player does when it restarts it, and plays three ticks more; answers what the movie put before and after.
std::pair<std::string, std::string> outputAroundARestart(const TestBundle& bundle, int ticks) {
  HeadlessPlayer player(bundle);
  EXPECT_TRUE(player.tick(ticks));
  std::string before = player.output();
  MovieContext& context = *player.engine().player().context;
  reg_NotifyPlixByIndex(context, static_cast<int32_t>(NotificationKind::MovieRestarted), nullptr);
  EXPECT_TRUE(player.tick(3));
  return {before, player.output()};
}

// Authors a movie whose sprite 1 shows a new 3D member at (100, 100) to (300, 250) on a white stage, with the
// behaviour given, then puts a world (one with a plane unless given) into that member's media, as a movie file stores
// it. The member adds no directional light of its own: the world's light alone lights the plane.
// With `second`, a rect, sprite 2 shows the member there too; without `directToStage` the member renders apart.
void authorWorldMovie(TestBundle& bundle, const std::string& behaviour = {}, const std::string& second = {},
                      bool directToStage = true, const Bytes& world = worldWithAPlane()) {
  EXPECT_EQ(authorWorldBehaviour(
                bundle, behaviour,
                {.setUp = std::string("m.directionalPreset = #none\n") + (directToStage ? "" : "m.directToStage = 0\n"),
                 .frameScript = kLoopOnFrame,
                 .recorded = second.empty() ? "" : "sprite(2).member = m\nsprite(2).rect = " + second + "\n",
                 .readBack = "put m.type"}),
            "#quellarin3d");
  putIntoMedia(bundle, world);
}

// The plane's edges lie about 58 pixels either side of the view's centre (200, 175): a field of view of 34.516 degrees
// down 150 rows at a distance of 250 makes 60 units about 58 pixels.
TEST(WorldSprite, ShowsTheWorldOfItsMemberThroughTheDefaultView) {
  TestBundle bundle;
  authorWorldMovie(bundle);
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(3));
  const auto lit = [&](int x, int y) { return player.pixel(x, y) | 0xFF000000; };
  testing_world::expectChecked({lit(150, 125), lit(250, 125), lit(250, 225), lit(150, 225)});
  constexpr uint32_t kBackdrop = 0x000000, kStage = 0xFFFFFF;
  const struct {
    GfxPoint at;
    uint32_t colour;
  } kCases[] = {
      {{105, 105}, kBackdrop}, {{125, 175}, kBackdrop}, {{275, 175}, kBackdrop},
      {{200, 103}, kBackdrop}, {{200, 247}, kBackdrop}, {{95, 175}, kStage},
      {{305, 175}, kStage},    {{200, 95}, kStage},     {{200, 255}, kStage},
  };
  for (const auto& [at, colour] : kCases) {
    EXPECT_EQ(player.pixel(at.x, at.y), colour) << at.x << ", " << at.y;
  }
  EXPECT_EQ(player.output(), "");
}

// A member whose registration point and default rectangle a script moved keeps them in the movie, and its sprite
// shows the world that the movie keeps in that rectangle about its loc, (100, 100) to (300, 250), as the member's media
// is read for the sprite's first frame; the member gives them to its world as the read goes on, without having the
// player read the media again from inside that read.
TEST(WorldSprite, ShowsTheWorldReadForItsFirstFrameInTheMembersRectangle) {
  TestBundle bundle;
  EXPECT_EQ(authorWorldBehaviour(bundle, {},
                                 {.setUp = "m.directionalPreset = #none\n"
                                           "m.regPoint = point(0, 0)\n"
                                           "m.defaultRect = rect(0, 0, 200, 150)\n",
                                  .loc = "point(100, 100)",
                                  .readBack = "put m.rect"}),
            "rect(0, 0, 200, 150)");
  putIntoMedia(bundle, worldWithAPlane());
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(3));
  const auto lit = [&](int x, int y) { return player.pixel(x, y) | 0xFF000000; };
  testing_world::expectChecked({lit(150, 125), lit(250, 125), lit(250, 225), lit(150, 225)});
  constexpr uint32_t kBackdrop = 0x000000, kStage = 0xFFFFFF;
  for (const auto& [x, y, colour] : {std::tuple{105, 105, kBackdrop},
                                     {295, 245, kBackdrop},
                                     {95, 105, kStage},
                                     {305, 245, kStage},
                                     {200, 95, kStage},
                                     {200, 255, kStage}}) {
    EXPECT_EQ(player.pixel(x, y), colour) << x << ", " << y;
  }
  EXPECT_EQ(player.output(), "");
}

// A new member's sprite is its default rectangle, 240 by 320, about its loc, and a sphere that a behaviour adds to its
// world shows lit, though no script adds a light: the member's own directional light shines from above the camera,
// 45 degrees down. A point on the sphere's white quarter 20 pixels up and left of its centre turns its normal 0.87 to
// the light, one as far down and right 0.31, with the member's ambient light black.
TEST(WorldSprite, ANewMembersSpriteShowsASphereLitByTheMembersLights) {
  TestBundle bundle;
  const std::string behaviour =
      "on beginSprite me\n"
      "  w = sprite(me.spriteNum).member\n"
      "  w.newModel(\"ball\", w.newModelResource(\"round\", #sphere))\n"
      "end\n";
  EXPECT_EQ(
      authorWorldBehaviour(bundle, behaviour,
                           {.loc = "point(320, 240)", .frameScript = kLoopOnFrame, .readBack = "put m.lightCount()"}),
      "2");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(3));
  constexpr uint32_t kStage = 0xFFFFFF, kBackdrop = 0x000000;
  for (const auto& [x, y, colour] : {std::tuple{195, 240, kStage},
                                     {205, 240, kBackdrop},
                                     {435, 240, kBackdrop},
                                     {445, 240, kStage},
                                     {320, 75, kStage},
                                     {320, 85, kBackdrop},
                                     {320, 395, kBackdrop},
                                     {320, 405, kStage}}) {
    EXPECT_EQ(player.pixel(x, y), colour) << x << ", " << y;
  }
  const uint32_t above = player.pixel(300, 220), below = player.pixel(340, 260);
  const auto level = [](uint32_t pixel, int shift) { return static_cast<int>(pixel >> shift & 0xFF); };
  for (const int shift : {0, 8, 16}) {
    // The highlight may add to the lit side, never take from it.
    EXPECT_GE(level(above, shift), 0.87 * 255 - 20) << std::hex << above;
    EXPECT_NEAR(level(below, shift), 0.31 * 255, 20) << std::hex << below;
  }
  EXPECT_EQ(player.output(), "");
}

// A camera deleted from the world leaves the sprite's chain closed over it: the cameras after it stay, and a sprite
// whose own camera goes shows the next one, here a camera over the whole sprite, which as the sprite's camera clears
// to the sprite's background in place of its own red.
TEST(WorldSprite, ACameraDeletedFromItsChainHandsTheSpriteOnToTheNext) {
  TestBundle bundle;
  const std::string behaviour =
      "on beginSprite me\n"
      "  w = sprite(me.spriteNum).member\n"
      "  last = w.newCamera(\"last\")\n"
      "  last.rect = rect(0, 0, 200, 150)\n"
      "  last.colorBuffer.clearValue = rgb(255, 0, 0)\n"
      "  sprite(me.spriteNum).camera = w.newCamera(\"first\")\n"
      "  sprite(me.spriteNum).addCamera(w.newCamera(\"middle\"))\n"
      "  sprite(me.spriteNum).addCamera(last)\n"
      "end\n"
      "on exitFrame me\n"
      "  global frames\n"
      "  frames = frames + 1\n"
      "  s = sprite(me.spriteNum)\n"
      "  if frames = 2 then\n"
      "    put s.cameraCount()\n"
      "    s.member.deleteCamera(\"middle\")\n"
      "    put s.cameraCount(), s.camera(2)\n"
      "    s.member.deleteCamera(\"first\")\n"
      "    put s.cameraCount(), s.camera\n"
      "  end if\n"
      "  go the frame\n"
      "end\n";
  authorWorldBehaviour(bundle, behaviour, {.setUp = "m.bgColor = rgb(0, 0, 255)\n"});
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(6));
  EXPECT_EQ(player.output(), "3\n2 camera(\"last\")\n1 camera(\"last\")");
  EXPECT_EQ(player.pixel(200, 175), 0x0000FFu);
}

// A sprite's own background colours its camera apart from the member's, until a camera is chosen for the sprite:
// the camera chosen takes the member's blue again, where it kept the sprite's red.
TEST(WorldSprite, ACameraChosenForTheSpriteTakesTheMembersBackground) {
  TestBundle bundle;
  const std::string behaviour =
      "on beginSprite me\n"
      "  s = sprite(me.spriteNum)\n"
      "  s.bgColor = rgb(255, 0, 0)\n"
      "  put s.bgColor, s.camera.colorBuffer.clearValue\n"
      "  s.camera = s.member.newCamera(\"other\")\n"
      "  put s.bgColor, s.camera.colorBuffer.clearValue, s.member.bgColor\n"
      "end\n";
  authorWorldBehaviour(bundle, behaviour, {.setUp = "m.bgColor = rgb(0, 0, 255)\n", .frameScript = kLoopOnFrame});
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(4));
  EXPECT_EQ(player.output(), "rgb(255, 0, 0) rgb(255, 0, 0)\nrgb(0, 0, 255) rgb(0, 0, 255) rgb(0, 0, 255)");
  EXPECT_EQ(player.pixel(200, 175), 0x0000FFu) << std::hex << player.pixel(200, 175);
}

// A camera that a drawn sprite takes, as its camera, by addCamera at the front of its list, or as the next camera once
// the first is deleted, takes the sprite's rectangle at once, as the camera it replaces had it: the handler that put
// it there picks the box at the sprite's middle and finds the world's origin there. Before, the camera kept a
// rectangle of one pixel until the next frame unless it was given as the sprite's camera. A rectangle that a script
// gave the camera is its own.
TEST(WorldSprite, ACameraChosenForADrawnSpritePicksInItsRectangleAtOnce) {
  for (const char* choose :
       {"    s.camera = c\n", "    s.addCamera(c, 1)\n", "    s.addCamera(c)\n    s.deleteCamera(1)\n"}) {
    SCOPED_TRACE(choose);
    TestBundle bundle;
    const std::string behaviour =
        "on beginSprite me\n"
        "  w = sprite(1).member\n"
        "  w.newModel(\"box\", w.newModelResource(\"cube\", #box))\n"
        "end\n" +
        exitFrameAt(2,
                    std::string("    s = sprite(1)\n"
                                "    c = s.member.newCamera(\"near\")\n"
                                "    c.transform.position = vector(0, 0, 125)\n") +
                        choose +
                        "    put c.rect, c.modelUnderLoc(point(100, 75)), c.worldSpaceToSpriteSpace(vector(0, 0, 0))\n"
                        "    k = s.member.newCamera(\"kept\")\n"
                        "    k.rect = rect(0, 0, 50, 40)\n"
                        "    s.camera = k\n"
                        "    put k.rect");
    authorWorldBehaviour(bundle, behaviour);
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(6));
    EXPECT_EQ(player.output(), "rect(0, 0, 200, 150) model(\"box\") point(100, 75)\nrect(0, 0, 50, 40)");
  }
}

// In beginSprite, before the sprite first draws, its camera already has the sprite's rectangle, whether the handler
// reads the sprite's own camera, as its camera or its camera(1), in Ormel or in JavaScript, or through the member, as
// its camera(1) or camera[1], or chooses one, as its camera or by addCamera at the front: it picks the box at the
// sprite's middle, and the world's origin projects there. Before, the camera kept a rectangle of one pixel until the
// first frame, so the handler read rect(0, 0, 1, 1), picked nothing and projected the origin to point(0, 0).
TEST(WorldSprite, ACamerasRectangleIsTheSpritesInBeginSprite) {
  const char* kOrmel = "rect(0, 0, 200, 150) model(\"box\") point(100, 75)";
  // A handler that makes the box, takes its camera by the statements given and reads it.
  const auto ormel = [](const char* takeCamera) {
    return std::string(
               "on beginSprite me\n"
               "  w = sprite(1).member\n"
               "  w.newModel(\"box\", w.newModelResource(\"cube\", #box))\n") +
           takeCamera +
           "  put c.rect, c.modelUnderLoc(point(100, 75)), c.worldSpaceToSpriteSpace(vector(0, 0, 0))\nend\n";
  };
  const struct {
    const char* syntax;
    std::string behaviour;
    const char* output;
  } cases[] = {
      {"", ormel("  c = sprite(1).camera\n"), kOrmel},
      {"",
       ormel("  c = w.newCamera(\"near\")\n"
             "  c.transform.position = vector(0, 0, 125)\n"
             "  sprite(1).camera = c\n"),
       kOrmel},
      {"", ormel("  c = sprite(1).camera(1)\n"), kOrmel},
      {"",
       ormel("  c = w.newCamera(\"near\")\n"
             "  c.transform.position = vector(0, 0, 125)\n"
             "  sprite(1).addCamera(c, 1)\n"),
       kOrmel},
      {"", ormel("  c = w.camera(1)\n"), kOrmel},
      {"", ormel("  c = w.camera[1]\n"), kOrmel},
      {"#javascript",
       "function beginSprite(me) {\n"
       "  var w = sprite(1).member;\n"
       "  w.newModel(\"box\", w.newModelResource(\"cube\", symbol(\"box\")));\n"
       "  var c = sprite(1).camera;\n"
       "  put(c.rect, c.modelUnderLoc(point(100, 75)), c.worldSpaceToSpriteSpace(vector(0, 0, 0)));\n"
       "}\n",
       "// <rect(0, 0, 200, 150)> <model(\"box\")> <point(100, 75)> "},
  };
  for (const auto& [syntax, behaviour, output] : cases) {
    SCOPED_TRACE(behaviour);
    TestBundle bundle;
    EXPECT_EQ(authorWorldBehaviour(bundle, behaviour, {.syntax = syntax}), "");
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(2));
    EXPECT_EQ(player.output(), output);
  }
}

// A world emptied as its sprite plays, by a reset, by a file read over it or by a file it is linked to, hands the
// sprite its new "DefaultView" at once, in the sprite's rectangle: the handler that emptied it picks the red ball that
// it then made at the sprite's middle, and the white that it gave the camera to clear with stays. Before, the camera
// kept a rectangle of one pixel until the next frame, when the sprite put its own background over the white; a link
// also read the file a second time, after the member's sprites had let their actors go.
TEST(WorldSprite, AWorldEmptiedAsItsSpritePlaysShowsThroughItsNewCameraAtOnce) {
  for (const char* emptying :
       {"w.resetWorld()", "w.loadFile(the moviePath & \"empty.w3d\", TRUE)",
        "w.pathName = the moviePath & \"empty.w3d\"", "w.fileName = the moviePath & \"empty.w3d\""}) {
    SCOPED_TRACE(emptying);
    TestBundle bundle;
    const std::string behaviour =
        std::string(
            "on beginSprite me\n"
            "  w = sprite(1).member\n"
            "  w.deleteLight(\"UIAmbient\")\n"
            "  w.deleteLight(\"UIDirectional\")\n"
            "  w.savew3d(the moviePath & \"empty.w3d\")\n"
            "  w.newModel(\"box\", w.newModelResource(\"cube\", #box))\n"
            "end\n") +
        exitFrameAt(2, std::string("    w = sprite(1).member\n    ") + emptying +
                           "\n"
                           "    ball = w.newModel(\"ball\", w.newModelResource(\"round\", #sphere))\n"
                           "    s = w.newShader(\"red\", #standard)\n"
                           "    s.emissive = rgb(255, 0, 0)\n"
                           "    ball.shaderList = s\n"
                           "    w.camera(1).colorBuffer.clearValue = rgb(255, 255, 255)\n"
                           "    c = sprite(1).camera\n"
                           "    put c.rect, c.modelUnderLoc(point(100, 75))");
    authorWorldBehaviour(bundle, behaviour,
                         {.recorded = "sprite(2).member = m\nsprite(2).rect = rect(350, 250, 550, 400)\n"});
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(8));
    EXPECT_EQ(player.output(), "rect(0, 0, 200, 150) model(\"ball\")");
    for (const auto& [middle, corner] : {std::pair{GfxPoint{200, 175}, GfxPoint{105, 105}}, {{450, 325}, {355, 255}}}) {
      EXPECT_EQ(player.pixel(middle.x, middle.y), 0xFF0000u) << std::hex << player.pixel(middle.x, middle.y);
      EXPECT_EQ(player.pixel(corner.x, corner.y), 0xFFFFFFu) << std::hex << player.pixel(corner.x, corner.y);
    }
  }
}

// A sprite given another 3D member by a script answers through the new member's world at once, in the same handler:
// its camera, as a property and by place, picks the ball of the new world at the sprite's middle, and a field of
// view given to it is the new camera's. Before, until the next frame the sprite's camera was still the old member's:
// it picked that world's box, and the field of view went to the old camera.
TEST(WorldSprite, ASpriteGivenAnotherMemberAnswersThroughTheNewWorldAtOnce) {
  TestBundle bundle;
  const std::string behaviour =
      "on beginSprite me\n"
      "  w = sprite(1).member\n"
      "  w.newModel(\"box\", w.newModelResource(\"cube\", #box))\n"
      "  w.camera(1).fieldOfView = 40\n"
      "  o = member(\"other\")\n"
      "  o.newModel(\"ball\", o.newModelResource(\"round\", #sphere))\n"
      "end\n" +
      exitFrameAt(
          2,
          "    sprite(1).member = member(\"other\")\n"
          "    sprite(1).camera.fieldOfView = 50\n"
          "    put sprite(1).camera.modelUnderLoc(point(100, 75)), sprite(1).camera(1).modelUnderLoc(point(100, 75))\n"
          "    put member(\"other\").camera(1).fieldOfView, member(1).camera(1).fieldOfView");
  authorWorldBehaviour(bundle, behaviour, {.setUp = "o = new(#quellarin3d)\no.name = \"other\"\n"});
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(8));
  EXPECT_EQ(player.output(), "model(\"ball\") model(\"ball\")\n50.0000 40.0000");
}

// A sprite made smaller as it plays shows its world at the new size, and its camera picks and projects in that size:
// the box drawn at the middle of the 100 by 75 sprite is found there, and the world's origin projects there, where
// the camera went on taking points in the 200 by 150 of its first frame.
TEST(WorldSprite, AResizedSpritesCameraPicksAndProjectsInTheNewSize) {
  TestBundle bundle;
  const std::string behaviour =
      "on beginSprite me\n"
      "  w = sprite(1).member\n"
      "  w.newModel(\"box\", w.newModelResource(\"cube\", #box))\n"
      "end\n"
      "on exitFrame me\n"
      "  global frames\n"
      "  frames = frames + 1\n"
      "  c = sprite(1).camera\n"
      "  if frames = 2 then sprite(1).rect = rect(100, 100, 200, 175)\n"
      "  if frames = 4 then put c.rect, c.modelUnderLoc(point(50, 37)), c.worldSpaceToSpriteSpace(vector(0, 0, 0))\n"
      "  go the frame\n"
      "end\n";
  authorWorldBehaviour(bundle, behaviour);
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(10));
  EXPECT_EQ(player.output(), "rect(0, 0, 100, 75) model(\"box\") point(50, 37)");
  EXPECT_EQ(player.pixel(150, 137), 0xC15D5Du) << std::hex << player.pixel(150, 137);
}

// A camera whose rectangle begins inside its sprite picks and projects in the sprite's pixels, where it draws: a click
// on the box at the middle of the camera's quarter of the sprite finds it, and the world's origin projects there; a
// click where the quarter's middle would lie if it began at the sprite's corner finds nothing. Before, the camera took
// points as if its rectangle began at the sprite's corner.
TEST(WorldSprite, ACameraInsideItsSpritePicksAndProjectsWhereItDraws) {
  for (const std::string syntax : {"", "#javascript"}) {
    SCOPED_TRACE(syntax);
    TestBundle bundle;
    const std::string behaviour =
        syntax.empty()
            ? "on beginSprite me\n"
              "  w = sprite(1).member\n"
              "  w.newModel(\"box\", w.newModelResource(\"cube\", #box))\n"
              "  sprite(1).camera.rect = rect(100, 50, 200, 150)\n"
              "end\n"
              "on mouseDown me\n"
              "  s = sprite(1)\n"
              "  c = s.camera\n"
              "  p = the mouseLoc - point(s.left, s.top)\n"
              "  put p, c.modelUnderLoc(p), c.modelsUnderLoc(p).count, c.worldSpaceToSpriteSpace(vector(0, 0, 0))\n"
              "  put c.spriteSpaceToWorldSpace(p)\n"
              "end\n"
              "on exitFrame me\n"
              "  go the frame\n"
              "end\n"
            : "function beginSprite() {\n"
              "  var w = sprite(1).member;\n"
              "  w.newModel(\"box\", w.newModelResource(\"cube\", symbol(\"box\")));\n"
              "  sprite(1).camera.rect = rect(100, 50, 200, 150);\n"
              "}\n"
              "function mouseDown() {\n"
              "  var s = sprite(1);\n"
              "  var c = s.camera;\n"
              "  var p = point(_mouse.mouseLoc.locH - s.left, _mouse.mouseLoc.locV - s.top);\n"
              "  put(p, c.modelUnderLoc(p), c.modelsUnderLoc(p).count, c.worldSpaceToSpriteSpace(vector(0, 0, 0)));\n"
              "  put(c.spriteSpaceToWorldSpace(p));\n"
              "}\n"
              "function exitFrame() {\n"
              "  _movie.go(_movie.frame);\n"
              "}\n";
    authorWorldBehaviour(bundle, behaviour, {.syntax = syntax});
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(4));
    EXPECT_NE(player.pixel(250, 200), 0x000000u) << "the box at the middle of the camera's rectangle";
    EXPECT_EQ(player.pixel(150, 150), 0xFFFFFFu) << std::hex << player.pixel(150, 150) << ": the stage beside it";
    player.click({250, 200});
    player.click({150, 150});
    // 50 rows over the tangent of half the field of view of 34.516 degrees put the picture plane 160.947 before the
    // camera.
    EXPECT_EQ(player.output(),
              syntax.empty() ? "point(150, 100) model(\"box\") 1 point(150, 100)\nvector(0.5000, -0.5000, 89.0530)\n"
                               "point(50, 50) VOID 0 point(150, 100)\nvector(-99.5000, 49.5000, 89.0530)"
                             : "// <point(150, 100)> <model(\"box\")> 1 <point(150, 100)> \n"
                               "// <vector(0.5000, -0.5000, 89.0530)> \n"
                               "// <point(50, 50)> undefined 0 <point(150, 100)> \n"
                               "// <vector(-99.5000, 49.5000, 89.0530)> ");
  }
}

// Two sprites of one member, of two sizes, share its camera: a click on either picks through it in the sprite that
// was clicked, whichever of them drew last, so each finds the box at its middle; before, the camera kept the size of
// the sprite drawn last, and the larger sprite's middle lay outside it.
TEST(WorldSprite, EachOfTwoSpritesOfOneMemberPicksInItsOwnSizeWhenClicked) {
  TestBundle bundle;
  const std::string behaviour =
      "on beginSprite me\n"
      "  w = sprite(me.spriteNum).member\n"
      "  if w.model.count = 0 then w.newModel(\"box\", w.newModelResource(\"cube\", #box))\n"
      "end\n"
      "on mouseDown me\n"
      "  s = sprite(me.spriteNum)\n"
      "  put me.spriteNum, s.camera.modelUnderLoc(the mouseLoc - point(s.left, s.top))\n"
      "end\n"
      "on exitFrame me\n"
      "  go the frame\n"
      "end\n";
  authorWorldBehaviour(bundle, behaviour,
                       {.recorded = "sprite(2).member = m\nsprite(2).rect = rect(350, 100, 450, 175)\n"
                                    "sprite(2).scriptNum = b.number\n"});
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(4));
  player.click({200, 175});
  player.click({400, 137});
  player.click({200, 175});
  EXPECT_EQ(player.output(), "1 model(\"box\")\n2 model(\"box\")\n1 model(\"box\")");
}

// A sprite's camera is a camera of its world: a light, or a number, is refused as of the wrong type, as the sprite's
// module refuses it, and the sprite keeps the camera it had.
TEST(WorldSprite, ASpritesCameraRefusesWhatIsNoCamera) {
  TestBundle bundle;
  const std::string behaviour =
      "on beginSprite me\n"
      "  s = sprite(me.spriteNum)\n"
      "  s.camera = s.member.light(1)\n"
      "end\n"
      "on exitFrame me\n"
      "  put sprite(me.spriteNum).camera\n"
      "  sprite(me.spriteNum).camera = 5\n"
      "end\n";
  authorWorldBehaviour(bundle, behaviour, {.frameScript = kLoopOnFrame});
  testing::internal::CaptureStderr();
  HeadlessPlayer player(bundle);
  player.tick(2);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(player.output(), "error 19\ncamera(\"DefaultView\")\nerror 19");
  EXPECT_NE(log.find("Script error 19: A value has the wrong type: light(\"UIAmbient\")"), log.npos) << log;
}

// A camera shows a part of its own world: a group of another member's world is refused as its root, and the camera
// goes on showing its world, whose box covers the sprite's middle.
TEST(WorldSprite, ACamerasRootIsANodeOfItsOwnWorld) {
  TestBundle bundle;
  const std::string behaviour =
      "on beginSprite me\n"
      "  w = sprite(1).member\n"
      "  w.newModel(\"box\", w.newModelResource(\"cube\", #box))\n"
      "  sprite(1).camera.rootNode = member(\"other\").newGroup(\"elsewhere\")\n"
      "end\n" +
      exitFrameAt(2, "    c = sprite(1).camera\n    put c.rootNode, c.modelUnderLoc(point(100, 75))");
  authorWorldBehaviour(bundle, behaviour, {.setUp = "o = new(#quellarin3d)\no.name = \"other\"\n"});
  testing::internal::CaptureStderr();
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(6));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(player.output(), "error 19\ngroup(\"World\") model(\"box\")");
  EXPECT_NE(log.find("Script error 19: The camera \"DefaultView\" refuses that value for its rootNode"), log.npos)
      << log;
  EXPECT_EQ(player.pixel(200, 175), 0xC15D5Du) << std::hex << player.pixel(200, 175);
}

// A value of no module leaves the sprite's camera as it was; the camera list's methods say what they refused.
TEST(WorldSprite, ASpritesCameraListSaysWhatItRefused) {
  const std::pair<std::string, std::string> cases[] = {
      {"s.camera = \"DefaultView\"\n  s.camera = [1, 2]\n  s.camera = 2.5\n  put s.camera, s.cameraCount()",
       "camera(\"DefaultView\") 1"},
      {"s.addCamera(s.member.light(1))",
       "Script error 113: addCamera takes a camera of the sprite's 3D world, and a place in its list of cameras"},
      {"s.deleteCamera(s.member.newCamera(\"c\"))",
       "Script error 21: deleteCamera was given a camera that the sprite does not show"},
      {"s.camera = VOID\n  s.getActorCamera()",
       "Script error 116: getActorCamera finds no camera: the sprite shows none"},
  };
  for (const auto& [statements, words] : cases) {
    TestBundle bundle;
    authorWorldBehaviour(bundle, "on beginSprite me\n  s = sprite(me.spriteNum)\n  " + statements + "\nend\n");
    testing::internal::CaptureStderr();
    HeadlessPlayer player(bundle);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE((player.output() + log).find(words), std::string::npos) << statements << "\n" << log;
  }
}

// A world of a blue background and a square of 40 that shows green whatever lights it.
const std::string kGreenSquare =
    "m.bgColor = rgb(0, 0, 255)\n"
    "r = m.newModelResource(\"square\", #plane)\n"
    "r.length = 40\n"
    "r.width = 40\n"
    "s = m.newShader(\"lamp\", #standard)\n"
    "s.diffuse = rgb(0, 0, 0)\n"
    "s.ambient = rgb(0, 0, 0)\n"
    "s.specular = rgb(0, 0, 0)\n"
    "s.emissive = rgb(0, 255, 0)\n"
    "s.texture = VOID\n"
    "m.newModel(\"square\", r).shaderList = s\n"
    "m.saveWorld()\n";

// Each camera of a sprite clears its own rectangle and then draws over it, from the first frame on, whose first clears
// are of the black that the layer starts with: the sprite's camera to the world's blue, an inset to its red. A camera
// that clears depth only keeps the blue under it and draws its square over it.
TEST(WorldSprite, EachCameraClearsItsOwnRectangleBeforeItDraws) {
  TestBundle bundle;
  const std::string behaviour =
      "on beginSprite me\n"
      "  w = sprite(me.spriteNum).member\n"
      "  inset = w.newCamera(\"inset\")\n"
      "  inset.rect = rect(0, 0, 80, 60)\n"
      "  inset.transform.position = vector(0, 0, 250)\n"
      "  inset.colorBuffer.clearValue = rgb(255, 0, 0)\n"
      "  over = w.newCamera(\"over\")\n"
      "  over.rect = rect(140, 0, 200, 40)\n"
      "  over.transform.position = vector(0, 0, 250)\n"
      "  over.colorBuffer.clearAtRender = FALSE\n"
      "  sprite(me.spriteNum).addCamera(inset)\n"
      "  sprite(me.spriteNum).addCamera(over)\n"
      "end\n";
  authorWorldBehaviour(bundle, behaviour, {.setUp = kGreenSquare, .frames = 1, .frameScript = kLoopOnFrame});
  HeadlessPlayer player(bundle);
  for (const int ticks : {0, 2}) {
    ASSERT_TRUE(player.tick(ticks));
    SCOPED_TRACE(ticks);
    EXPECT_EQ(player.pixel(200, 175), 0x00FF00u) << std::hex << "the square in the sprite's camera";
    EXPECT_EQ(player.pixel(150, 240), 0x0000FFu) << std::hex << "the sprite's background";
    EXPECT_EQ(player.pixel(102, 102), 0xFF0000u) << std::hex << "the inset's background";
    EXPECT_EQ(player.pixel(140, 130), 0x00FF00u) << std::hex << "the square in the inset";
    EXPECT_EQ(player.pixel(243, 103), 0x0000FFu) << std::hex << "the depth camera's corner";
    EXPECT_EQ(player.pixel(270, 120), 0x00FF00u) << std::hex << "the square in the depth camera";
  }
  EXPECT_EQ(player.output(), "");
}

// A frame whose clear nothing is drawn over still shows the clear, straight to the stage or not: the square goes once
// its model leaves the world, the background turns red when the camera's clear value does, and the member's image
// reads the red back.
TEST(WorldSprite, AFrameWithNothingDrawnShowsItsClear) {
  for (const char* direct : {"TRUE", "FALSE"}) {
    SCOPED_TRACE(direct);
    TestBundle bundle;
    const std::string behaviour =
        std::string("property n\non beginSprite me\n  n = 0\n") + "  sprite(me.spriteNum).directToStage = " + direct +
        "\nend\n"
        "on exitFrame me\n"
        "  n = n + 1\n"
        "  w = sprite(me.spriteNum).member\n"
        "  if n = 3 then w.model(\"square\").removeFromWorld()\n"
        "  if n = 6 then sprite(me.spriteNum).camera.colorBuffer.clearValue = rgb(255, 0, 0)\n"
        "  if n = 3 or n = 6 then put n\n"
        "  if n = 9 then put w.image.getPixel(100, 75)\n"
        "end\n";
    authorWorldBehaviour(bundle, behaviour, {.setUp = kGreenSquare, .frames = 1, .frameScript = kLoopOnFrame});
    HeadlessPlayer player(bundle);
    std::string output;
    // Ticks until the output has the text, and one more for the frame after it.
    const auto tickPast = [&](std::string_view text) {
      for (int i = 0; i < 200 && output.find(text) == std::string::npos; ++i) {
        ASSERT_TRUE(player.tick());
        output += player.output();
      }
      ASSERT_TRUE(player.tick());
      output += player.output();
    };
    ASSERT_TRUE(player.tick());
    EXPECT_EQ(player.pixel(200, 175), 0x00FF00u) << std::hex << "the square";
    tickPast("3");
    EXPECT_EQ(player.pixel(200, 175), 0x0000FFu) << std::hex << "the square gone";
    tickPast("6");
    EXPECT_EQ(player.pixel(200, 175), 0xFF0000u) << std::hex << "the new clear";
    EXPECT_EQ(player.pixel(150, 240), 0xFF0000u) << std::hex << "the new clear";
    tickPast("rgb");
    EXPECT_EQ(output, "36rgb(255, 0, 0)");
  }
}

// A model whose placement is not a number, as a world file from elsewhere may bring, draws nothing and hides none of
// the others: the planes either side of it show their checks. A script that tries to move one of those by a number
// that is not one gets an error naming the method, and the plane stays where it was.
TEST(WorldSprite, AModelPlacedByNoNumberHidesNoOtherModel) {
  Ref<CZun3dWorldEngine> world = testing_world::litPlane(40, 0);
  const auto place = [&](CQLXModel& model, float x, float scale) {
    QLXSGMatrix placed;
    placed.postScaleUnchecked(scale, scale, scale);
    placed.setTranslation(x, 0, 0);
    EXPECT_EQ(model.SetLocalMatrix(&placed), qlx::kOk);
  };
  const Ref<CQLXModel> lost = testing_world::addPlane(*world, 40, 0, "Lost");
  place(*lost, std::numeric_limits<float>::quiet_NaN(), 40);
  place(*testing_world::addPlane(*world, 40, 0, "Right"), 40, 40);
  Bytes file;
  ASSERT_EQ(world->Write(&file), qlx::kOk);
  TestBundle bundle;
  authorWorldMovie(bundle,
                   "on beginSprite me\n"
                   "  w = sprite(1).member\n"
                   "  put w.model(\"Right\").worldPosition\n"
                   "  w.model(\"Right\").translate(sqrt(-1), 0, 0)\n"
                   "end\n",
                   {}, true, file);
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(3));
  EXPECT_EQ(player.output(), "vector(40.0000, 0.0000, 0.0000)\nerror 61");
  // 0.97 pixels a unit: the planes about x = 0 and x = 40 have their quarters' middles 10 pixels either side of
  // 200 and of 239, and 10 above and below 175.
  const auto lit = [&](int x, int y) { return player.pixel(x, y) | 0xFF000000; };
  for (const int centre : {200, 239}) {
    testing_world::expectChecked(
        {lit(centre - 10, 165), lit(centre + 10, 165), lit(centre + 10, 185), lit(centre - 10, 185)});
  }
}

// A mesh built of no faces draws nothing and leaves the models after it drawn: a copy of the plane made after it, 40
// units to the right, shows its check beside the plane's.
TEST(WorldSprite, AMeshBuiltOfNoFacesHidesNoModelAfterIt) {
  TestBundle bundle;
  authorWorldMovie(bundle,
                   "on beginSprite me\n"
                   "  w = sprite(1).member\n"
                   "  r = w.newMesh(\"none\", 1, 3)\n"
                   "  r.allocate(0, 3)\n"
                   "  r.build()\n"
                   "  w.newModel(\"empty\", r)\n"
                   "  w.model(\"Plane\").clone(\"after\").translate(40, 0, 0, #world)\n"
                   "  w.model(\"Plane\").scale(1 / 3.0)\n"
                   "  w.model(\"after\").scale(1 / 3.0)\n"
                   "end\n");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(3));
  EXPECT_EQ(player.output(), "");
  const auto lit = [&](int x, int y) { return player.pixel(x, y) | 0xFF000000; };
  for (const int centre : {200, 239}) {
    testing_world::expectChecked(
        {lit(centre - 10, 165), lit(centre + 10, 165), lit(centre + 10, 185), lit(centre - 10, 185)});
  }
}

// Authors a movie whose sprite 2 shows a 3D member at (100, 100) to (300, 250) with the ink given, between a red
// square under its top left corner and a green one over its bottom right, then gives the member a world with a plane.
// The frame script sets the sprite's directToStage to `playedDirect` as it leaves each frame, or with `preparedFrame`
// as that frame is prepared, saying so.
void authorLayeredWorldMovie(TestBundle& bundle, bool directToStage, int ink, bool playedDirect,
                             const std::string& rect = "rect(100, 100, 300, 250)", int preparedFrame = 0) {
  const std::string script = fmt::format(
      "m = new(#quellarin3d)\n"
      "m.directionalPreset = #none\n"
      "m.directToStage = {}\n"
      "repeat with colour in [rgb(255, 0, 0), rgb(0, 255, 0)]\n"
      "  art = image(60, 60, 32)\n"
      "  art.fill(art.rect, colour)\n"
      "  new(#bitmap).image = art\n"
      "end repeat\n"
      "s = new(#script)\n"
      "s.scriptType = #score\n"
      "s.scriptText = kFrame\n"
      "beginRecording\n"
      "set the frameScript to s.number\n"
      "sprite(1).member = member(2)\n"
      "sprite(1).rect = rect(70, 70, 130, 130)\n"
      "sprite(2).member = m\n"
      "sprite(2).rect = {}\n"
      "sprite(2).ink = {}\n"
      "sprite(3).member = member(3)\n"
      "sprite(3).rect = rect(270, 220, 330, 280)\n"
      "updateFrame\n"
      "endRecording\n"
      "put m.directToStage",
      int{directToStage}, rect, ink);
  const std::string frame = preparedFrame == 0 ? fmt::format(
                                                     "on exitFrame\n"
                                                     "  sprite(2).directToStage = {}\n"
                                                     "  go the frame\n"
                                                     "end\n",
                                                     int{playedDirect})
                                               : fmt::format(
                                                     "on prepareFrame\n"
                                                     "  global n\n"
                                                     "  n = n + 1\n"
                                                     "  if n = {} then\n"
                                                     "    sprite(2).directToStage = {}\n"
                                                     "    put #switched\n"
                                                     "  end if\n"
                                                     "end\n"
                                                     "on exitFrame\n"
                                                     "  go the frame\n"
                                                     "end\n",
                                                     preparedFrame, int{playedDirect});
  EXPECT_EQ(bundle.author("world.vmov", script, {{"kFrame", frame}}), std::to_string(int{directToStage}));
  std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "world.vmov");
  ASSERT_TRUE(movie);
  BuiltMember& member = movie->cast().members.at(1);
  ASSERT_EQ(member.chunks.size(), 1u);
  member.chunks[0].second = chunkOf(worldWithAPlane());
  movie->write(bundle / "world.vmov");
}

// Straight to the stage the world is drawn into the window over the stage's picture, above every sprite; otherwise
// its pixels take the sprite's place among the others. Under the transparent inks the world drawn straight leaves
// the stage's picture where it draws nothing. A script that switches the sprite over while the movie plays has it
// drawn the other way from then on. Either way the plane shows in the middle.
TEST(WorldSprite, DrawsStraightToTheStageOverEverySpriteOrInItsPlaceAmongThem) {
  constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlack = 0x000000, kWhite = 0xFFFFFF;
  constexpr int kCopy = 0, kBackgroundTransparent = 36;
  const struct {
    bool direct, playedDirect;
    int ink;
    uint32_t underCorner, overCorner, backdrop;
  } kCases[] = {
      {true, true, kCopy, kBlack, kBlack, kBlack},
      {false, false, kCopy, kBlack, kGreen, kBlack},
      {true, true, kBackgroundTransparent, kRed, kGreen, kWhite},
      {true, false, kCopy, kBlack, kGreen, kBlack},
      {false, true, kCopy, kBlack, kBlack, kBlack},
  };
  for (const auto& [direct, playedDirect, ink, underCorner, overCorner, backdrop] : kCases) {
    SCOPED_TRACE(testing::Message() << "direct " << direct << " then " << playedDirect << ", ink " << ink);
    TestBundle bundle;
    authorLayeredWorldMovie(bundle, direct, ink, playedDirect);
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(4));
    const auto lit = [&](int x, int y) { return player.pixel(x, y) | 0xFF000000; };
    testing_world::expectChecked({lit(150, 125), lit(250, 125), lit(250, 225), lit(150, 225)});
    EXPECT_EQ(player.pixel(115, 115), underCorner);
    EXPECT_EQ(player.pixel(285, 235), overCorner);
    EXPECT_EQ(player.pixel(110, 175), backdrop);
    EXPECT_EQ(player.pixel(80, 80), kRed);
    EXPECT_EQ(player.pixel(320, 270), kGreen);
    EXPECT_EQ(player.pixel(90, 200), kWhite);
    EXPECT_EQ(player.output(), "");
  }
}

// A sprite taken off the stage or put on it as a frame is prepared is drawn the new way in that very frame: where
// the green square lies over the world's corner, taken off the square shows, put on the world does.
TEST(WorldSprite, SwitchedAsAFrameIsPreparedDrawsTheNewWayInThatFrame) {
  for (const bool direct : {true, false}) {
    SCOPED_TRACE(direct);
    TestBundle bundle;
    authorLayeredWorldMovie(bundle, direct, 0, !direct, "rect(100, 100, 300, 250)", 3);
    HeadlessPlayer player(bundle);
    for (int tick = 0; tick < 60 && player.output().empty(); ++tick) ASSERT_TRUE(player.tick());
    EXPECT_EQ(player.pixel(285, 235), direct ? 0x00FF00u : 0u);
  }
}

// The world drawn straight into the window shows the very pixels that its read-back frame gives, also where the
// sprite reaches past the window's edges and the viewport is cut and counted from the window's foot.
TEST(WorldSprite, DrawsTheSamePixelsStraightToTheStageAsThroughItsReadBackFrame) {
  for (const std::string rect : {"rect(-50, 100, 150, 250)", "rect(500, -30, 700, 120)"}) {
    SCOPED_TRACE(rect);
    std::vector<Frame> frames;
    for (const bool direct : {true, false}) {
      TestBundle bundle;
      authorLayeredWorldMovie(bundle, direct, 0, direct, rect);
      HeadlessPlayer player(bundle);
      ASSERT_TRUE(player.tick(3));
      frames.push_back(player.engine().window().shown());
    }
    ASSERT_EQ(frames[0].bounds(), frames[1].bounds());
    EXPECT_TRUE(frames[0].pixels == frames[1].pixels);
    // The plane, about the view's centre, shows whole on the stage's side of the edge.
    const GfxPoint centre = rect.starts_with("rect(-50") ? GfxPoint{50, 175} : GfxPoint{600, 45};
    const auto at = [&](int dx, int dy) { return frames[0].at(centre.x + dx, centre.y + dy) | 0xFF000000; };
    testing_world::expectChecked({at(-25, -25), at(25, -25), at(25, 25), at(-25, 25)});
  }
}

// A behaviour that puts the number of each frame, as FrameCounter reads it, and then runs the given lines.
std::string frameCountingBehaviour(const std::string& then) {
  return "on exitFrame me\n"
         "  global n\n"
         "  n = n + 1\n"
         "  put n\n" +
         then + "end\n";
}

// Plays a movie whose behaviour puts the number of each frame, up to a frame and one tick beyond, so that the
// frame is shown.
class FrameCounter {
 public:
  explicit FrameCounter(HeadlessPlayer& player) : player_(player) {}
  void playTo(int frames) {
    for (int ticks = 0; ticks < 100 && !counted_.ends_with(std::to_string(frames)); ++ticks) {
      ASSERT_TRUE(player_.tick(1));
      counted_ += player_.output();
    }
    ASSERT_TRUE(player_.tick(1));
  }

 private:
  HeadlessPlayer& player_;
  std::string counted_;
};

// While its updates are suspended a sprite keeps showing the world as it stood, though a script moves the plane away,
// straight to the stage or drawn among the others; once they go on, the world shows as it is. Before, a sprite drawn
// among the others drew the world anew at each change a script made to it, as if its updates went on.
TEST(WorldSprite, KeepsShowingItsWorldWhileUpdatesAreSuspended) {
  for (const bool directToStage : {true, false}) {
    SCOPED_TRACE(directToStage);
    TestBundle bundle;
    authorWorldMovie(bundle,
                     frameCountingBehaviour("  if n = 3 then sprite(1).suspendUpdates = 1\n"
                                            "  if n = 3 or n = 5 then sprite(1).member.model(1).translate(500, 0, 0)\n"
                                            "  if n = 8 then sprite(1).suspendUpdates = 0\n"),
                     {}, directToStage);
    HeadlessPlayer player(bundle);
    const auto lit = [&](int x, int y) { return player.pixel(x, y) | 0xFF000000; };
    FrameCounter counter(player);
    for (const int frames : {2, 4, 7}) {
      SCOPED_TRACE(frames);
      counter.playTo(frames);
      testing_world::expectChecked({lit(150, 125), lit(250, 125), lit(250, 225), lit(150, 225)});
    }
    counter.playTo(10);
    for (const GfxPoint at : {GfxPoint{150, 125}, GfxPoint{250, 225}}) {
      EXPECT_EQ(player.pixel(at.x, at.y), 0x000000u) << at.x << ", " << at.y;
    }
  }
}

// A sprite resized while its updates are suspended shows its world whole at its new size, where it went on showing
// the picture it held at the old one.
TEST(WorldSprite, ShowsItsWorldAtItsNewSizeWhenResizedWhileUpdatesAreSuspended) {
  for (const bool directToStage : {true, false}) {
    SCOPED_TRACE(directToStage);
    TestBundle bundle;
    authorWorldMovie(bundle,
                     frameCountingBehaviour("  if n = 3 then sprite(1).suspendUpdates = 1\n"
                                            "  if n = 5 then sprite(1).rect = rect(100, 100, 400, 300)\n"),
                     {}, directToStage);
    HeadlessPlayer player(bundle);
    FrameCounter(player).playTo(8);
    // 200 rows make the plane about 89 pixels either side of the new centre (250, 200).
    const auto lit = [&](int x, int y) { return player.pixel(x, y) | 0xFF000000; };
    testing_world::expectChecked({lit(190, 140), lit(310, 140), lit(310, 260), lit(190, 260)});
    for (const GfxPoint at : {GfxPoint{110, 110}, GfxPoint{390, 290}, GfxPoint{390, 110}}) {
      EXPECT_EQ(player.pixel(at.x, at.y), 0x000000u) << at.x << ", " << at.y;
    }
  }
}

// Two sprites of one member each draw its world straight to the stage, each through its own render layer in the
// window's context; when one leaves the score the other still draws, and the first's layer draws no more.
TEST(WorldSprite, TwoSpritesOfOneMemberDrawItsWorldStraightToTheStage) {
  TestBundle bundle;
  authorWorldMovie(bundle, frameCountingBehaviour("  if n = 5 then sprite(2).member = 0\n"),
                   "rect(400, 100, 600, 250)");
  HeadlessPlayer player(bundle);
  FrameCounter counter(player);
  const auto lit = [&](int x, int y) { return player.pixel(x, y) | 0xFF000000; };
  counter.playTo(2);
  for (const int left : {100, 400}) {
    SCOPED_TRACE(left);
    testing_world::expectChecked(
        {lit(left + 50, 125), lit(left + 150, 125), lit(left + 150, 225), lit(left + 50, 225)});
  }
  counter.playTo(8);
  testing_world::expectChecked({lit(150, 125), lit(250, 125), lit(250, 225), lit(150, 225)});
  EXPECT_EQ(player.pixel(500, 175), 0xFFFFFFu);
}

// Two sprites of one member that render apart draw its world through two render layers in contexts of their own:
// each layer keeps a copy of every texture, uploaded in the first frame and not again, and one sprite growing past
// its layer's size keeps its layer, whose frame target grows, so that every copy stays where it was.
TEST(WorldSprite, TwoSpritesRenderingApartKeepACopyOfEachTextureInTheirOwnLayers) {
  TestBundle bundle;
  authorWorldMovie(bundle, frameCountingBehaviour("  if n = 5 then sprite(1).rect = rect(20, 20, 320, 420)\n"),
                   "rect(400, 100, 600, 250)", false);
  HeadlessPlayer player(bundle);
  FrameCounter counter(player);
  const auto showsBoth = [&](GfxPoint first) {
    const auto lit = [&](int x, int y) { return player.pixel(x, y) | 0xFF000000; };
    for (const GfxPoint centre : {first, GfxPoint{500, 175}}) {
      SCOPED_TRACE(testing::Message() << centre.x << ", " << centre.y);
      const int x = centre.x, y = centre.y;
      testing_world::expectChecked(
          {lit(x - 50, y - 50), lit(x + 50, y - 50), lit(x + 50, y + 50), lit(x - 50, y + 50)});
    }
  };
  using Copies = std::vector<std::pair<uint64_t, uint32_t>>;
  const auto copies = [] {
    std::vector<Copies> all;
    for (QLXTexturePriority* resident : texture_residency::Resident()) {
      const auto* texture = dynamic_cast<CQLXTextureObject*>(resident);
      EXPECT_TRUE(texture);
      if (!texture) continue;
      Copies held;
      for (const auto& copy : texture->copies()) held.emplace_back(copy.layer, copy.id);
      std::sort(held.begin(), held.end());
      all.push_back(held);
    }
    return all;
  };

  counter.playTo(2);
  showsBoth({200, 175});
  const std::vector<Copies> first = copies();
  ASSERT_FALSE(first.empty());
  for (const Copies& held : first) {
    ASSERT_EQ(held.size(), 2u);
    EXPECT_NE(held[0].first, held[1].first);
  }
  counter.playTo(4);
  showsBoth({200, 175});
  EXPECT_EQ(copies(), first);

  counter.playTo(8);
  showsBoth({170, 220});
  EXPECT_EQ(copies(), first);
  EXPECT_EQ(player.pixel(10, 10), 0xFFFFFFu);
}

// A movie that goes to another while its world draws straight to the stage leaves the window to the new movie: the
// world's layer draws no more.
TEST(WorldSprite, LeavesTheWindowToTheNextMovie) {
  TestBundle bundle;
  authorWorldMovie(bundle, "on exitFrame me\n  global n\n  n = n + 1\n  if n = 3 then go movie \"b\"\nend\n");
  ASSERT_EQ(bundle.author("b.vmov", "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kText",
                          {{"kText", "on startMovie\nput #b\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(2));
  EXPECT_NE(player.pixel(200, 175), 0xFFFFFFu);
  for (int ticks = 0; ticks < 100 && player.output().empty(); ++ticks) ASSERT_TRUE(player.tick(1));
  ASSERT_TRUE(player.tick(2));
  EXPECT_EQ(player.pixel(200, 175), 0xFFFFFFu);
}

// A programmable shader needs GPU programs, which an OpenGL ES 1.1 layer does not run: a plane given a Fresnel shader
// draws nothing, and the backdrop shows where it stood.
TEST(WorldSprite, ProgrammableShadersDrawNothingOnTheGlesLayer) {
  TestBundle bundle;
  authorWorldMovie(bundle,
                   "on beginSprite me\n"
                   "  w = sprite(1).member\n"
                   "  w.model(1).shaderList = w.newShader(\"glass\", #fresnel)\n"
                   "  put [w.model(1).shaderList.count, w.model(1).shader.type]\n"
                   "end\n");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(3));
  for (const GfxPoint at : {GfxPoint{150, 125}, GfxPoint{250, 125}, GfxPoint{200, 175}, GfxPoint{150, 225}}) {
    EXPECT_EQ(player.pixel(at.x, at.y), 0x000000u) << at.x << ", " << at.y;
  }
  EXPECT_EQ(player.output(), "[2, #fresnel]");
}

// Notes the mouse events that the world's input manager hands it.
class MouseLog final : public QLXTask {
 public:
  QLXRESULT Execute(QLXTaskData* data, QLXUnknown*, uint64_t, QLXScheduler*) override {
    if (data && data->kind == taskkind::kMouse) {
      const auto& event = *static_cast<MouseEventRecord*>(data);
      heard.push_back(fmt::format("{:#x} {} {}", event.events, event.x, event.y));
    }
    return qlx::kOk;
  }
  std::vector<std::string> heard;
};

// The 3D member that the movie's sprite shows.
CZun3dAsset* worldMember(HeadlessPlayer& player) {
  MovieContext& movie = *player.engine().player().context;
  MemberRecord* member = mbr_FindMember(*movie.player, plr_CastLibPosToId(*movie.movie, {1, 1}));
  return member ? dynamic_cast<CZun3dAsset*>(member->data<PlixData>().asset.get()) : nullptr;
}

TEST(WorldSprite, ClicksReachTheMouseHandlersOfTheWorld) {
  TestBundle bundle;
  authorWorldMovie(bundle);
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(2));
  CZun3dAsset* asset = worldMember(player);
  ASSERT_TRUE(asset && asset->World());
  Ref<QLXInputManager> input;
  ASSERT_EQ(asset->World()->scheduler()->GetInputManager(&input), qlx::kOk);
  const auto log = makeRef<MouseLog>();
  constexpr uint32_t kButtons = mouse::kLeftDown | mouse::kLeftDouble | mouse::kLeftUp | mouse::kRightDown |
                                mouse::kRightDouble | mouse::kRightUp;
  uint32_t id = 0;
  ASSERT_EQ(input->RegisterMouseHandler(kButtons, nullptr, nullptr, 0, log.get(), nullptr, 0, &id), qlx::kOk);

  player.click({130, 140});
  player.click({20, 20});  // beside the sprite
  player.post({.type = EventType::RightMouseDown, .point = {299, 249}});
  player.post({.type = EventType::RightMouseUp, .point = {299, 249}});
  EXPECT_EQ(log->heard, (std::vector<std::string>{"0x1 30 40", "0x4 30 40", "0x10 199 149", "0x40 199 149"}));
}

// A world read anew is not drawn while it loads, the stage showing in the sprite's place, as the member preloads like
// every member kept in the movie; once whole it is drawn again.
TEST(WorldSprite, DrawsNothingWhileItsWorldLoads) {
  TestBundle bundle;
  authorWorldMovie(bundle);
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(3));
  CZun3dAsset* asset = worldMember(player);
  ASSERT_TRUE(asset);
  const Bytes world = worldWithAPlane();
  const auto stream = makeRef<ArrivingStream>(world);
  stream->arrived = world.size() / 2;
  ASSERT_EQ(asset->ImportFromStream(*stream), kOk);
  ASSERT_TRUE(player.tick(3));
  ScriptValue state;
  ASSERT_EQ(asset->GetProp(sym_NameStoreFind("state"), state), kOk);
  EXPECT_EQ(state.integer(), 1);
  constexpr uint32_t kBackdrop = 0x000000, kStage = 0xFFFFFF;
  EXPECT_EQ(player.pixel(105, 105), kStage);
  stream->arrived = world.size();
  ASSERT_TRUE(player.tick(3));
  const auto lit = [&](int x, int y) { return player.pixel(x, y) | 0xFF000000; };
  testing_world::expectChecked({lit(150, 125), lit(250, 125), lit(250, 225), lit(150, 225)});
  EXPECT_EQ(player.pixel(105, 105), kBackdrop);
}

// A sprite sets its render device up at its first draw and keeps it while the renderer's settings stay as they are:
// a device made again at every frame would make OpenGL start afresh each time.
TEST(WorldSprite, KeepsItsRenderDeviceFromFrameToFrame) {
  TestBundle bundle;
  authorWorldMovie(bundle);
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(3));
  StageContext& stage = player.engine().env().stage();
  const auto* actor = dynamic_cast<const CZun3dActor*>(stage.sprites[0].media.actor.get());
  ASSERT_TRUE(actor);
  const Ref<CQLXDevice> first(&actor->device().frame().device());
  ASSERT_TRUE(player.tick(5));
  EXPECT_EQ(&actor->device().frame().device(), first.get());
}

// Fails the steps of render devices that `fails` picks, with the code it answers, and notes every step as "set-up"
// or "frame" and the renderer; puts the process's renderer settings back after.
class DeviceFaults {
 public:
  using Picker = std::function<ZunResult(CZun3dDevice::Step, uint32_t renderer)>;
  explicit DeviceFaults(Picker fails) : fails_(std::move(fails)), kept_(rendererSettings()) {
    CZun3dDevice::SetFaultForTesting([this](CZun3dDevice::Step step, uint32_t renderer) {
      steps.push_back(fmt::format("{} {}", step == CZun3dDevice::Step::SetUp ? "set-up" : "frame", renderer));
      return fails_ ? fails_(step, renderer) : kOk;
    });
  }
  ~DeviceFaults() {
    CZun3dDevice::SetFaultForTesting({});
    rendererSettings() = kept_;
  }
  DeviceFaults(const DeviceFaults&) = delete;
  DeviceFaults& operator=(const DeviceFaults&) = delete;

  void failNothing() { fails_ = {}; }
  std::vector<std::string> steps;

 private:
  Picker fails_;
  RendererSettings kept_;
};

constexpr uint32_t kOpenGL = 1, kSoftware = 4;

// A behaviour that draws its sprite through the read-back frame or straight to the stage, and after two frames tells
// which renderer draws and which the machine has.
std::string rendererReport(bool direct) {
  return fmt::format(
      "on beginSprite me\n"
      "  sprite(1).directToStage = {}\n"
      "end\n"
      "on exitFrame me\n"
      "  global n\n"
      "  n = n + 1\n"
      "  r = getRendererServices()\n"
      "  if n = 2 then put r.renderer, r.rendererDeviceList, sprite(1).renderer, the active3dRenderer\n"
      "end\n",
      int{direct});
}

using Step = CZun3dDevice::Step;

// The steps after the first on the software renderer name no other.
void expectSoftwareFromThenOn(const std::vector<std::string>& steps) {
  const auto first = std::ranges::find(steps, std::string("set-up 4"));
  ASSERT_NE(first, steps.end());
  EXPECT_TRUE(std::all_of(first, steps.end(), [](const std::string& step) { return step.ends_with(" 4"); }));
}

// A texture render format that a script chooses reaches the textures a sprite has drawn already, through its read-back
// frame and straight to the stage: in eight bits the default texture's 127 stays 127, lit to 32 where 5:5:5:1 gave 31.
TEST(WorldSprite, DrawsItsTexturesInTheTextureRenderFormatThatAScriptChooses) {
  const uint32_t kept = rendererSettings().textureRenderFormat;
  for (const bool direct : {false, true}) {
    SCOPED_TRACE(direct);
    TestBundle bundle;
    authorWorldMovie(bundle, fmt::format("on beginSprite me\n"
                                         "  sprite(1).directToStage = {}\n"
                                         "end\n"
                                         "on exitFrame me\n"
                                         "  global n\n"
                                         "  n = n + 1\n"
                                         "  put n\n"
                                         "  if n = 5 then getRendererServices().textureRenderFormat = #rgba8888\n"
                                         "end\n",
                                         int{direct}));
    HeadlessPlayer player(bundle);
    const auto lit = [&](int x, int y) { return player.pixel(x, y) | 0xFF000000; };
    FrameCounter counter(player);
    counter.playTo(2);
    testing_world::expectChecked({lit(150, 125), lit(250, 125), lit(250, 225), lit(150, 225)});
    counter.playTo(8);
    const std::array<uint32_t, 2> quarters{lit(150, 125), lit(250, 125)};
    EXPECT_TRUE((quarters[0] == testing_world::kLitWhite && quarters[1] == 0xFF402020) ||
                (quarters[0] == 0xFF402020 && quarters[1] == testing_world::kLitWhite))
        << std::hex << quarters[0] << " " << quarters[1];
    rendererSettings().textureRenderFormat = kept;
  }
}

// A PVR file of 8 by 8 pixels at 4 bits a pixel, four blocks of one colour each: the upper two red and the lower two
// green, for `levels` levels, the smaller ones repeating the four blocks.
std::string redOverGreenPvrFile(uint32_t levels) {
  std::string file;
  const auto word = [&](uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) file += static_cast<char>(value >> shift & 0xFF);
  };
  // Both colours of a block the same and opaque: A is red, green of 5 bits and blue of 4 from bit 1, B all of 5.
  const uint32_t red = 0x80000000 | 31u << 26 | 0x8000 | 31u << 10;
  const uint32_t green = 0x80000000 | 31u << 21 | 0x8000 | 31u << 5;
  const uint32_t levelBytes = 32;
  for (const uint32_t value :
       {52u, 8u, 8u, levels - 1, 0x19u, levels * levelBytes, 4u, 0u, 0u, 0u, 0u, 0x21525650u, 1u}) {
    word(value);
  }
  // Blocks in the order of their bits interleaved, y lowest: (0, 0), (0, 1), (1, 0), (1, 1).
  for (uint32_t level = 0; level < levels; ++level) {
    for (const uint32_t colour : {red, green, red, green}) word(0), word(colour);
  }
  return file;
}

// An overlay of a PVR texture shows its pixels, the file's first row at the top, whether the file holds level 0 alone
// or every level down to 1 by 1, and whatever mipmapping the texture's quality asks for. The overlay's top-left lies
// at (110, 110); the colours of the blocks blend between their centres, rows 2 and 6 of the texture.
TEST(WorldSprite, ShowsAPvrTexturesPixelsWithOrWithoutItsSmallerLevels) {
  const struct {
    uint32_t levels;
    const char* quality;
  } cases[] = {{1, "#medium"}, {1, "#high"}, {1, "#low"}, {4, "#medium"}};
  for (const auto& [levels, quality] : cases) {
    SCOPED_TRACE(fmt::format("{} levels, {}", levels, quality));
    TestBundle bundle;
    bundle.write("a.pvr", redOverGreenPvrFile(levels));
    authorWorldMovie(bundle, fmt::format("on beginSprite me\n"
                                         "  t = sprite(1).member.newTexture(\"t\", #pvrTexture, \"a.pvr\")\n"
                                         "  t.quality = {}\n"
                                         "  sprite(1).camera.addOverlay(t, point(10, 10), 0)\n"
                                         "end\n",
                                         quality));
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(3));
    EXPECT_EQ(player.pixel(113, 112), 0xFF0000u);
    EXPECT_EQ(player.pixel(113, 116), 0x00FF00u);
    EXPECT_EQ(player.pixel(113, 114), 0x808000u);
    EXPECT_EQ(player.output(), "");
  }
}

// A world saved with a PVR texture keeps the picture that the texture showed, its top row still at the top.
TEST(WorldSprite, AWorldSavedWithAPvrTextureShowsItsPictureTheRightWayUp) {
  TestBundle bundle;
  bundle.write("a.pvr", redOverGreenPvrFile(1));
  EXPECT_EQ(authorWorldBehaviour(bundle,
                                 "on beginSprite me\n"
                                 "  t = sprite(1).member.texture(\"t\")\n"
                                 "  put t.type\n"
                                 "  sprite(1).camera.addOverlay(t, point(10, 10), 0)\n"
                                 "end\n",
                                 {.setUp = "m.newTexture(\"t\", #pvrTexture, \"a.pvr\")\nm.saveWorld()\n"}),
            "");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(3));
  EXPECT_EQ(player.pixel(113, 112), 0xFF0000u);
  EXPECT_EQ(player.pixel(113, 116), 0x00FF00u);
  EXPECT_EQ(player.output(), "#importedFromFile");
}

// A draw whose frame or set-up fails on OpenGL gives OpenGL up for the software renderer and draws once more. Through
// the read-back frame, and on a set-up failing, the world shows on the first frame; a frame drawn straight into the
// window fails when the window shows it, and the next draw falls back. A set-up that fails with the device's own code
// counts as one that cannot go on. OpenGL is not tried again, though the machine still has it.
TEST(WorldSprite, FallsBackToTheSoftwareRendererWhenOpenGLCannotDraw) {
  const struct {
    bool direct;
    Step step;
    ZunResult code;
  } kCases[] = {
      {false, Step::Frame, kErr3dTimeout},   {false, Step::Frame, kErr3dCancelled},
      {false, Step::Frame, kErrOutOfMemory}, {false, Step::SetUp, kErr3dNotSupported},
      {true, Step::Frame, kErr3dTimeout},    {true, Step::SetUp, kErr3dNotSupported},
  };
  for (const auto& [direct, failing, code] : kCases) {
    SCOPED_TRACE(testing::Message() << "direct " << direct << ", set-up " << (failing == Step::SetUp) << ", "
                                    << std::hex << code);
    DeviceFaults faults(
        [&](Step step, uint32_t renderer) { return step == failing && renderer == kOpenGL ? code : kOk; });
    TestBundle bundle;
    authorWorldMovie(bundle, rendererReport(direct));
    HeadlessPlayer player(bundle);
    const auto lit = [&](int x, int y) { return player.pixel(x, y) | 0xFF000000; };
    for (int ticks = 0; ticks < 100 && faults.steps.empty(); ++ticks) ASSERT_TRUE(player.tick(1));
    if (!direct || failing == Step::SetUp) {
      testing_world::expectChecked({lit(150, 125), lit(250, 125), lit(250, 225), lit(150, 225)});
    }
    std::string report;
    for (int ticks = 0; ticks < 100 && report.empty(); ++ticks) {
      ASSERT_TRUE(player.tick(1));
      report = player.output();
    }
    testing_world::expectChecked({lit(150, 125), lit(250, 125), lit(250, 225), lit(150, 225)});
    EXPECT_EQ(report, "#software [#openGL] #software #unknown");
    EXPECT_EQ(faults.steps.front(), "set-up 1");
    // OpenGL is set up once, and not again for the draw that gives it up.
    EXPECT_EQ(std::ranges::count(faults.steps, std::string("set-up 1")), 1);
    EXPECT_EQ(std::ranges::count(faults.steps, std::string("frame 1")), failing == Step::Frame ? 1 : 0);
    expectSoftwareFromThenOn(faults.steps);
  }
}

// Two sprites of one member whose frames fail on OpenGL both show the world on the software renderer, each set up on
// it once: the sprite that finds the software renderer already in use sets its device up for it, and not again.
TEST(WorldSprite, TwoSpritesOfOneMemberFallBackTogether) {
  for (const bool direct : {false, true}) {
    SCOPED_TRACE(direct);
    DeviceFaults faults(
        [&](Step step, uint32_t renderer) { return step == Step::Frame && renderer == kOpenGL ? kErr3dTimeout : kOk; });
    TestBundle bundle;
    authorWorldMovie(bundle,
                     fmt::format("on beginSprite me\n"
                                 "  sprite(1).directToStage = {0}\n"
                                 "  sprite(2).directToStage = {0}\n"
                                 "end\n",
                                 int{direct}),
                     "rect(400, 100, 600, 250)");
    HeadlessPlayer player(bundle);
    FrameCounter(player).playTo(6);
    const auto lit = [&](int x, int y) { return player.pixel(x, y) | 0xFF000000; };
    for (const int left : {100, 400}) {
      SCOPED_TRACE(left);
      testing_world::expectChecked(
          {lit(left + 50, 125), lit(left + 150, 125), lit(left + 150, 225), lit(left + 50, 225)});
    }
    EXPECT_EQ(std::ranges::count(faults.steps, std::string("set-up 4")), 2);
    expectSoftwareFromThenOn(faults.steps);
  }
}

// A stage window that comes has the renderers probed again while the software renderer, having taken over from
// OpenGL, goes on drawing: the sprite that drew sets its device up again, and one that starts drawing after that sets
// its own up for the software renderer once, not at every frame.
TEST(WorldSprite, ASpriteShownAfterTheRenderersWereProbedAgainSetsItsDeviceUpOnce) {
  DeviceFaults faults(
      [](Step step, uint32_t renderer) { return step == Step::Frame && renderer == kOpenGL ? kErr3dTimeout : kOk; });
  TestBundle bundle;
  authorWorldMovie(bundle,
                   "on beginSprite me\n"
                   "  sprite(2).visible = 0\n"
                   "end\n"
                   "on exitFrame me\n"
                   "  global n\n"
                   "  n = n + 1\n"
                   "  put n\n"
                   "  if n = 5 then sprite(2).visible = 1\n"
                   "end\n",
                   "rect(400, 100, 600, 250)");
  HeadlessPlayer player(bundle);
  FrameCounter counter(player);
  counter.playTo(3);
  auto* actor = dynamic_cast<CZun3dActor*>(player.engine().env().stage().sprites[0].media.actor.get());
  ASSERT_TRUE(actor);
  bool handled = false;
  EXPECT_EQ(actor->Event({.code = ActorEvent::StageRectChanged}, {}, handled), kOk);
  faults.steps.clear();
  counter.playTo(10);
  EXPECT_EQ(std::ranges::count_if(faults.steps, [](const std::string& step) { return step.starts_with("set-up"); }), 2);
  expectSoftwareFromThenOn(faults.steps);
  const auto lit = [&](int x, int y) { return player.pixel(x, y) | 0xFF000000; };
  testing_world::expectChecked({lit(450, 125), lit(550, 125), lit(550, 225), lit(450, 225)});
}

// The authoring program keeps OpenGL usable when it gave it up for the software renderer, so that it can be chosen
// again; a projector does not.
TEST(WorldSprite, KeepsOpenGLUsableInTheAuthoringProgramWhenItFallsBack) {
  for (const std::string mode : {"Author", "Projector"}) {
    SCOPED_TRACE(mode);
    DeviceFaults faults(
        [](Step step, uint32_t renderer) { return step == Step::Frame && renderer == kOpenGL ? kErr3dTimeout : kOk; });
    TestBundle bundle;
    authorWorldMovie(bundle);
    HeadlessPlayer player(bundle);
    player.engine().record().callbacks.runMode = [mode] { return mode; };
    for (int ticks = 0; ticks < 100 && GetRenderer() != kSoftware; ++ticks) ASSERT_TRUE(player.tick(1));
    ASSERT_EQ(SetRenderer(kOpenGL), qlx::kOk);
    EXPECT_EQ(GetRenderer(), mode == "Author" ? kOpenGL : kSoftware);
  }
}

// When the software renderer cannot draw either, each draw tries once, and sets the device up again first.
TEST(WorldSprite, DrawsOnceADrawWhenTheSoftwareRendererFailsToo) {
  const struct {
    Step step;
    std::vector<std::string> steps;
  } kCases[] = {
      {Step::Frame, {"set-up 1", "frame 1", "set-up 4", "frame 4", "set-up 4", "frame 4", "set-up 4", "frame 4"}},
      {Step::SetUp, {"set-up 1", "set-up 4", "set-up 4", "set-up 4"}},
  };
  for (const auto& [failing, expected] : kCases) {
    SCOPED_TRACE(failing == Step::SetUp ? "set-up" : "frame");
    DeviceFaults faults([&](Step step, uint32_t) { return step == failing ? kErr3dTimeout : kOk; });
    TestBundle bundle;
    authorWorldMovie(bundle, rendererReport(false));
    HeadlessPlayer player(bundle);
    for (int ticks = 0; ticks < 100 && faults.steps.size() < expected.size(); ++ticks) ASSERT_TRUE(player.tick(1));
    faults.steps.resize(expected.size());
    EXPECT_EQ(faults.steps, expected);
    EXPECT_EQ(GetRenderer(), kSoftware);
  }
}

// The movie's window events set the device up on its surface again at the next draw. A stage window besides has the
// renderers probed again: OpenGL, given up when it failed, can be chosen once more, while the software renderer
// that took over stays until then.
TEST(WorldSprite, SetsItsDeviceUpAgainAfterWindowEvents) {
  bool failing = true;
  DeviceFaults faults([&](Step step, uint32_t renderer) {
    return failing && step == Step::Frame && renderer == kOpenGL ? kErr3dTimeout : kOk;
  });
  TestBundle bundle;
  authorWorldMovie(bundle, rendererReport(false));
  HeadlessPlayer player(bundle);
  for (int ticks = 0; ticks < 100 && faults.steps.size() < 4; ++ticks) ASSERT_TRUE(player.tick(1));
  failing = false;
  ASSERT_EQ(SetRenderer(kOpenGL), qlx::kOk);
  EXPECT_EQ(GetRenderer(), kSoftware);
  StageContext& stage = player.engine().env().stage();
  auto* actor = dynamic_cast<CZun3dActor*>(stage.sprites[0].media.actor.get());
  ASSERT_TRUE(actor);
  // Plays on until the sprite has drawn a frame.
  const auto drawOnce = [&] {
    for (int ticks = 0;
         ticks < 100 &&
         std::ranges::count_if(faults.steps, [](const std::string& step) { return step.starts_with("frame"); }) == 0;
         ++ticks) {
      ASSERT_TRUE(player.tick(1));
    }
  };
  for (const ActorEvent event : {ActorEvent::FirstWindow, ActorEvent::LastWindow, ActorEvent::StageRectChanged}) {
    SCOPED_TRACE(static_cast<int>(event));
    faults.steps.clear();
    drawOnce();
    faults.steps.clear();
    bool handled = false;
    EXPECT_EQ(actor->Event({.code = event}, {}, handled), kOk);
    drawOnce();
    EXPECT_EQ(faults.steps, (std::vector<std::string>{"set-up 4", "frame 4"}));
  }
  EXPECT_EQ(GetRenderer(), kSoftware);
  ASSERT_EQ(SetRenderer(kOpenGL), qlx::kOk);
  EXPECT_EQ(GetRenderer(), kOpenGL);
  faults.steps.clear();
  drawOnce();
  EXPECT_EQ(faults.steps, (std::vector<std::string>{"set-up 1", "frame 1"}));
}

// The sprite's own 3D properties and its chain of cameras, as a behaviour on the sprite reads and changes them. The
// sprite starts from its member's settings and takes on each that a script changes.
TEST(WorldSprite, KeepsItsPropertiesAndItsCameras) {
  TestBundle bundle;
  const std::string script = atFirstExitFrame(
      "  s = sprite(1)\n"
      "  m = s.member\n"
      "  put s.directToStage, s.bgColor, s.cameraPosition, s.renderer\n"
      "  s.renderer = #anything\n"
      "  put s.renderer\n"
      "  m.bgColor = rgb(1, 2, 3)\n"
      "  put s.bgColor, s.camera.colorBuffer.clearValue\n"
      "  put s.camera, s.cameraCount()\n"
      "  c = m.newCamera(\"second\")\n"
      "  put s.addCamera(c), s.cameraCount(), s.camera(2)\n"
      "  put s.addCamera(c, 1), s.addCamera(s.camera, 3)\n"
      "  s.deleteCamera(1)\n"
      "  put s.camera, s.cameraCount()\n"
      "  s.camera = void\n"
      "  put s.cameraCount()\n"
      "  s.camera = m.camera(\"DefaultView\")\n"
      "  s.targetFramerate = 25\n"
      "  put s.camera, s.targetFramerate\n");
  EXPECT_EQ(authorWorldBehaviour(bundle, script, {.setUp = "m.bgColor = rgb(10, 20, 30)\nm.directToStage = FALSE\n"}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(3);
  // A camera already in the chain is not added again, wherever it would go.
  EXPECT_EQ(player.output(),
            "0 rgb(10, 20, 30) vector(0.0000, 0.0000, 250.0000) #openGL\n"
            "#openGL\n"
            "rgb(1, 2, 3) rgb(1, 2, 3)\n"
            "camera(\"DefaultView\") 1\n"
            "1 2 camera(\"second\")\n"
            "0 0\n"
            "camera(\"second\") 1\n"
            "0\n"
            "camera(\"DefaultView\") 25.0000");
}

// What the sprite's render device keeps and answers, and its methods beside the camera list. The texture rendered into
// shows the sprite's red backdrop at its corners and the plane at its middle.
TEST(WorldSprite, AnswersThroughItsRenderDevice) {
  TestBundle bundle;
  const std::string script = atFirstExitFrame(
      "  s = sprite(1)\n"
      "  put s.targetFramerate, s.useTargetFramerate, s.antiAliasingMode\n"
      "  s.useTargetFramerate = 5\n"
      "  s.antiAliasingEnabled = 1\n"
      "  put s.useTargetFramerate, s.antiAliasingEnabled = s.antiAliasingSupported\n"
      "  s.antiAliasingMode = #multiSample4x\n"
      "  put s.antiAliasingMode\n"
      "  put s.getRenderedImage(s.camera, 16, 16), s.camera.rect\n"
      "  put s.getActorCamera(), s.getZunInterface() > 0\n"
      "  rt = s.member.newTexture(\"rt\", #renderTexture, 64, 64)\n"
      "  s.showProps()\n"
      "  i = rt.image\n"
      "  put i.width\n"
      "  s.bgColor = rgb(255, 0, 0)\n"
      "  s.renderToTexture(s.camera, rt)\n"
      "  i = rt.image\n"
      "  put i.width, i.getPixel(0, 0), i.getPixel(63, 63), i.getPixel(32, 32) = rgb(255, 0, 0)\n"
      "  c = s.member.newTexture(\"cube\", #cubemapRenderTexture, 32)\n"
      "  s.renderToCubeMap(s.camera, 2, c)\n"
      "  s.renderToCubeMap(c, s.camera, s.camera, s.camera, s.camera, s.camera, s.camera)\n"
      "  put \"faces\"\n"
      "  s.camera = void\n"
      "  s.getActorCamera()\n");
  authorWorldMovie(bundle, script);
  HeadlessPlayer player(bundle);
  player.tick(3);
  // There is no off-screen target on OpenGL ES: the rendered image is void, and the camera keeps its rectangle.
  EXPECT_EQ(player.output(),
            "30.0000 0 #default\n"
            "1 1\n"
            "#multiSample4x\n"
            "VOID rect(0, 0, 200, 150)\n"
            "1 1\n"
            "directToStage:            1\n"
            "cameraPosition:           vector(0.0000, 0.0000, 250.0000)\n"
            "cameraRotation:           vector(0.0000, 0.0000, 0.0000)\n"
            "bgColor:                  rgb(0, 0, 0)\n"
            "renderer:                 openGL\n"
            "camera:                   camera(\"DefaultView\")\n"
            "targetFramerate:          30.0000\n"
            "useTargetFramerate:       1\n"
            "antiAliasingSupported:    0\n"
            "antiAliasingEnabled:      0\n"
            "antiAliasingMode:         multiSample4x\n"
            "suspendUpdates:           0\n"
            "64\n"
            "64 rgb(255, 0, 0) rgb(255, 0, 0) 0\n"
            "\"faces\"\n"
            "error 116");
}

// A behaviour whose `beginSprite` runs `beginSprite` (which registers its `tick` with the world), whose `tick` counts
// in the global `ticks`, and whose `exitFrame` runs `exitFrame`.
std::string tickCounting(const std::string& beginSprite, const std::string& exitFrame) {
  return "on beginSprite me\n" + beginSprite +
         "end\n"
         "on tick me\n"
         "  global ticks\n"
         "  ticks = ticks + 1\n"
         "end\n"
         "on exitFrame me\n" +
         exitFrame + "end\n";
}

// What a two-frame movie of the counting behaviour puts out in the ticks given.
std::string playedTickCounting(const std::string& beginSprite, const std::string& exitFrame, int ticks) {
  TestBundle bundle;
  authorWorldBehaviour(bundle, tickCounting(beginSprite, exitFrame), {.frames = 2});
  HeadlessPlayer player(bundle);
  player.tick(ticks);
  return player.output();
}

// The world's time runs while the movie plays: a timer of the world fires every 100 ms of it.
TEST(WorldSprite, RunsTheWorldsTimeWhileTheMoviePlays) {
  EXPECT_EQ(playedTickCounting("  sprite(1).member.registerForEvent(#timeMS, #tick, me, 0, 100, 0)\n",
                               "  global ticks\n"
                               "  if the frame = 1 and ticks > 0 then put \"ticking\"\n"
                               "  if ticks > 0 then go 2\n"
                               "  else go the frame\n",
                               30),
            "\"ticking\"");
}

// A timer due at once that fires a single time, with no period between firings, fires once as the world's time runs.
TEST(WorldSprite, FiresAOnceOnlyTimerWithoutAPeriod) {
  EXPECT_EQ(playedTickCounting("  sprite(1).member.registerForEvent(#timeMS, #tick, me, 0, 0, 1)\n",
                               "  global ticks, seen\n"
                               "  seen = seen + 1\n"
                               "  if seen = 19 then put ticks\n"
                               "  go the frame\n",
                               40),
            "1");
}

// What scripts make in a stored member's world while the movie plays stays there through the member's later methods,
// and the world's time goes on running.
TEST(WorldSprite, KeepsWhatScriptsMakeInItsWorld) {
  EXPECT_EQ(playedTickCounting("  w = sprite(1).member\n"
                               "  r = w.newModelResource(\"r\", #sphere)\n"
                               "  put w.newModel(\"a\", r)\n"
                               "  w.registerForEvent(#timeMS, #tick, me, 0, 100, 0)\n",
                               "  global ticks\n"
                               "  if ticks > 0 then\n"
                               "    put [sprite(1).member.modelCount(), sprite(1).member.model(1).resource]\n"
                               "    go 2\n"
                               "  else\n"
                               "    go the frame\n"
                               "  end if\n",
                               30),
            "model(\"a\")\n[1, sphere(\"r\")]");
}

// A model that the movie's world brings, moved by a script and read again by place, is where the script moved it.
TEST(WorldSprite, KeepsWhatScriptsDoToTheModelsItBrings) {
  TestBundle bundle;
  const std::string script =
      "on beginSprite me\n"
      "  w = sprite(1).member\n"
      "  w.model[1].translate(5, 0, 0)\n"
      "  put [w.model[1], w.model[1].worldPosition]\n"
      "end\n";
  authorWorldBehaviour(bundle, script,
                       {.setUp = "m.newModel(\"a\", m.newModelResource(\"r\", #sphere))\nm.saveWorld()\n"});
  HeadlessPlayer player(bundle);
  player.tick(3);
  EXPECT_EQ(player.output(), "[model(\"a\"), vector(5.0000, 0.0000, 0.0000)]");
}

// A plane given a texture made from an image object shows the image as it stands: its top left quarter red, top
// right green and lower half blue, at the plane's corners on the screen.
TEST(WorldSprite, ShowsATextureMadeFromAnImageObject) {
  TestBundle bundle;
  authorWorldMovie(bundle,
                   "on beginSprite me\n"
                   "  w = sprite(1).member\n"
                   "  i = image(8, 8, 32)\n"
                   "  i.fill(rect(0, 0, 4, 4), rgb(255, 0, 0))\n"
                   "  i.fill(rect(4, 0, 8, 4), rgb(0, 255, 0))\n"
                   "  i.fill(rect(0, 4, 8, 8), rgb(0, 0, 255))\n"
                   "  w.model(1).shader.texture = w.newTexture(\"quarters\", #fromImageObject, i)\n"
                   "end\n");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(3));
  // Lit, each colour is darker than full but keeps its hue.
  const auto hue = [](uint32_t pixel) {
    const uint32_t red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
    if (red > 2 * std::max(green, blue)) return 'r';
    if (green > 2 * std::max(red, blue)) return 'g';
    if (blue > 2 * std::max(red, green)) return 'b';
    return '?';
  };
  EXPECT_EQ(hue(player.pixel(150, 125)), 'r') << std::hex << player.pixel(150, 125);
  EXPECT_EQ(hue(player.pixel(250, 125)), 'g') << std::hex << player.pixel(250, 125);
  EXPECT_EQ(hue(player.pixel(150, 225)), 'b') << std::hex << player.pixel(150, 225);
  EXPECT_EQ(hue(player.pixel(250, 225)), 'b') << std::hex << player.pixel(250, 225);
  EXPECT_EQ(player.output(), "");
}

// A sprite drawing its world apart shows in its first frame, as in every later one, the models made as it begins,
// each drawn in its pass: a blue plane at blend 50 whose middle lies far to the right, over a plane behind it whose
// texture is opaque, a green image's or the world's default squares of white and pink (drawn (255, 123, 123)), shows
// blue and the texture half and half (alpha 128): (0, 127, 128) over green, (127, 127, 255) over white and
// (127, 61, 189) over pink. Before, a texture that had not been drawn yet counted as having alpha, so the plane behind
// was drawn with the blended models, after the blue one, which is nearer by its middle, and covered it: the first
// frame showed the texture bare.
TEST(WorldSprite, AnOpaqueTextureBehindABlendedModelIsCoveredInTheFirstFrame) {
  const struct {
    const char* texture;
    std::map<std::pair<int, int>, uint32_t> shown;
  } cases[] = {
      {"  i = image(2, 2, 24)\n  i.fill(i.rect, rgb(0, 255, 0))\n  t = w.newTexture(\"t\", #fromImageObject, i)\n",
       {{{191, 166}, 0x007F80}, {{209, 184}, 0x007F80}}},
      {"  t = w.texture(\"DefaultTexture\")\n", {{{191, 166}, 0x7F3DBD}, {{209, 166}, 0x7F7FFF}}},
  };
  for (const auto& [texture, shown] : cases) {
    SCOPED_TRACE(texture);
    TestBundle bundle;
    const std::string behaviour = std::string(
                                      "on beginSprite me\n"
                                      "  w = sprite(1).member\n"
                                      "  w.bgColor = rgb(0, 0, 0)\n"
                                      "  s = w.newShader(\"blue\", #standard)\n"
                                      "  s.emissive = rgb(0, 0, 255)\n"
                                      "  s.diffuse = rgb(0, 0, 0)\n"
                                      "  s.specular = rgb(0, 0, 0)\n"
                                      "  s.texture = VOID\n"
                                      "  s.blend = 50\n"
                                      "  r = w.newModelResource(\"wide\", #plane, #back)\n"
                                      "  r.width = 400\n"
                                      "  r.length = 40\n"
                                      "  p = w.newModel(\"blue\", r)\n"
                                      "  p.transform.position = vector(180, 0, 0)\n"
                                      "  p.shaderList = s\n") +
                                  texture +
                                  "  s = w.newShader(\"behind\", #standard)\n"
                                  "  s.emissive = rgb(255, 255, 255)\n"
                                  "  s.diffuse = rgb(0, 0, 0)\n"
                                  "  s.specular = rgb(0, 0, 0)\n"
                                  "  s.texture = t\n"
                                  "  r = w.newModelResource(\"square\", #plane, #back)\n"
                                  "  r.width = 40\n"
                                  "  r.length = 40\n"
                                  "  p = w.newModel(\"behind\", r)\n"
                                  "  p.transform.position = vector(0, 0, -20)\n"
                                  "  p.shaderList = s\n"
                                  "end\n";
    EXPECT_EQ(authorWorldBehaviour(
                  bundle, behaviour,
                  {.setUp = "m.directionalPreset = #none\nm.directToStage = 0\n", .frameScript = kLoopOnFrame}),
              "");
    HeadlessPlayer player(bundle);
    for (int frame = 1; frame <= 2; ++frame) {
      SCOPED_TRACE(frame);
      for (const auto& [at, colour] : shown) {
        EXPECT_EQ(player.pixel(at.first, at.second), colour) << std::hex << player.pixel(at.first, at.second);
      }
      ASSERT_TRUE(player.tick(4));
    }
    EXPECT_EQ(player.output(), "");
  }
}

// Every number that the movie printed, in order.
std::vector<int> printedNumbers(const std::string& output) {
  std::vector<int> numbers;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) numbers.push_back(std::stoi(line));
  }
  return numbers;
}

// A timer of the world that fires at every step of its scheduler, counted in `ticks`; each frame prints the count.
const std::string kCountingSteps = tickCounting("  sprite(1).member.registerForEvent(#timeFrame, #tick, me, 0, 1, 0)\n",
                                                "  global ticks\n"
                                                "  put integer(ticks)\n");

// The world moves on once in each frame cycle of the movie, and each jump of its frame, however many sprites show it.
TEST(WorldSprite, StepsItsWorldOnceInEachFrameCycleHoweverManySpritesShowIt) {
  std::vector<int> steps;
  for (const std::string second : {"", "rect(20, 20, 80, 80)"}) {
    TestBundle bundle;
    authorWorldMovie(bundle, kCountingSteps, second);
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(20));
    const std::vector<int> counts = printedNumbers(player.output());
    ASSERT_GE(counts.size(), 5u);
    steps.push_back(counts.back() - counts[counts.size() - 2]);
  }
  // The frame script jumps to its own frame: the frame that the go enters is one cycle, and the world steps once.
  EXPECT_EQ(steps, (std::vector{1, 1}));
}

// The movie world.vmov: its world a plane, shown in sprite 1 with the behaviour for `frames` frames, the score
// recorded after the statements given.
void authorPlaneWorldMovie(TestBundle& bundle, int frames, const std::string& behaviour, const char* first = "") {
  bundle.author("world.vmov",
                fmt::format("m = new(#quellarin3d)\n"
                            "b = new(#script)\nb.scriptType = #score\nb.scriptText = kBehaviour\n"
                            "beginRecording\n{}"
                            "repeat with frame = 1 to {}\n"
                            "  sprite(1).member = m\n"
                            "  sprite(1).rect = rect(100, 100, 300, 250)\n"
                            "  sprite(1).scriptNum = b.number\n"
                            "  updateFrame\n"
                            "end repeat\n"
                            "endRecording\n",
                            first, frames),
                {{"kBehaviour", behaviour}});
  putIntoMedia(bundle, worldWithAPlane());
}

// However a frame is entered, the world steps once for it: a timer of the world that fires at each step fires once a
// frame, whether the playhead moved on or a go, from whichever handler, took it there, or a delay or a pause held it
// first. The sprite, on every frame, prints the count as each frame is entered. An updateStage steps the world once
// more, for the stage that it draws, before or after a go. A paused movie runs no frame cycle, and its world waits.
TEST(WorldSprite, StepsItsWorldOnceForEachFrameHoweverTheFrameIsEntered) {
  const auto counting = [](std::string_view begin, std::string_view enter) {
    return fmt::format(
        "on beginSprite me\n"
        "  global counted\n"
        "  if counted then exit\n"
        "  counted = 1\n"
        "  sprite(1).member.registerForEvent(#timeFrame, #tick, me, 0, 1, 0)\n{}"
        "end\n"
        "on tick me\n"
        "  global ticks\n"
        "  ticks = ticks + 1\n"
        "end\n"
        "on enterFrame me\n"
        "  global ticks\n"
        "  put integer(ticks)\n{}"
        "end\n",
        begin, enter);
  };
  const struct {
    const char* way;
    int frames;
    std::string behaviour;
    std::function<void(HeadlessPlayer&)> play;
    int stepsAFrame = 1;
  } cases[] = {
      {"go the frame", 1, counting("", "") + "on exitFrame me\n  go the frame\nend\n"},
      {"go to the other frame", 2,
       counting("", "") + "on exitFrame me\n  if the frame = 1 then go 2\n  else go 1\nend\n"},
      {"the playhead moving on", 4, counting("", "") + "on exitFrame me\n  if the frame = 4 then go 1\nend\n"},
      {"go from enterFrame", 3,
       counting("", "  if the frame = 1 then go 3\n") + "on exitFrame me\n  if the frame = 3 then go 1\nend\n"},
      {"go to a label", 2,
       counting("", "") + "on exitFrame me\n  if the frame = 2 then go \"start\"\n  else go 2\nend\n"},
      {"play and play done", 2,
       counting("", "") +
           "on exitFrame me\n  if the frame = 1 then play frame 2\n  else\n    play done\n    go 1\n  end if\nend\n"},
      {"go from a timeout", 3,
       counting("  timeout().new(\"t\", 100, #jump, me)\n", "") +
           "on exitFrame me\n  if the frame = 3 then go 2\nend\non jump me\n  go 1\nend\n"},
      {"go from a click", 3,
       counting("", "") + "on exitFrame me\n  if the frame = 3 then go 2\nend\non mouseUp me\n  go 1\nend\n",
       [](HeadlessPlayer& player) {
         for (int click = 0; click < 8; ++click) {
           player.click({200, 175});
           player.tick(7);
         }
       }},
      {"go from a handler that the world calls", 2,
       counting("  sprite(1).member.registerForEvent(#timeMS, #jump, me, 100, 100, 0)\n", "") +
           "on exitFrame me\n  go the frame\nend\non jump me\n  if the frame = 1 then go 2\n  else go 1\nend\n"},
      {"delay from exitFrame", 3, counting("", "") + "on exitFrame me\n  delay 10\n  if the frame = 3 then go 1\nend\n",
       [](HeadlessPlayer& player) { player.tick(150); }},
      {"pause and continue", 3,
       counting("", "") + "on exitFrame me\n"
                          "  global paused\n"
                          "  if the frame = 2 and not paused then\n"
                          "    paused = 1\n"
                          "    pause\n"
                          "    timeout().new(\"held\", 100, #resume, me)\n"
                          "  end if\n"
                          "  if the frame = 3 then go 1\n"
                          "end\n"
                          "on resume me\n"
                          "  timeout(\"held\").forget()\n"
                          "  continue\n"
                          "end\n"},
      {"score recording", 3,
       counting("", "") + "on exitFrame me\n"
                          "  if the frame = 3 then\n"
                          "    beginRecording\n    updateFrame\n    endRecording\n"
                          "    go 1\n"
                          "  end if\n"
                          "end\n"},
      {"updateStage and go the frame",
       1,
       counting("", "") + "on exitFrame me\n  updateStage\n  go the frame\nend\n",
       {},
       2},
      {"go the frame and updateStage",
       1,
       counting("", "") + "on exitFrame me\n  go the frame\n  updateStage\nend\n",
       {},
       2},
  };
  for (const auto& [way, frames, behaviour, play, stepsAFrame] : cases) {
    SCOPED_TRACE(way);
    TestBundle bundle;
    authorPlaneWorldMovie(bundle, frames, behaviour, "the frameLabel = \"start\"\n");
    HeadlessPlayer player(bundle);
    play ? play(player) : (void)player.tick(60);
    const std::string output = player.output();
    const std::vector<int> counts = printedNumbers(output);
    EXPECT_GE(counts.size(), 12u) << output;
    std::vector<int> steps;
    for (size_t each = 2; each < counts.size(); ++each) steps.push_back(counts[each] - counts[each - 1]);
    EXPECT_EQ(steps, std::vector<int>(steps.size(), stepsAFrame)) << ::testing::PrintToString(counts);
  }
}

// A world in a movie that plays in a sprite steps once for each frame of the movie around it, within which its movie
// enters its own, whether the playhead moved on or a go took it there. Before, each go of that movie told the world
// of a frame again, and a #timeFrame timer fired twice a frame.
TEST(WorldSprite, StepsItsWorldOnceAFrameInAMovieInASprite) {
  const std::string counting =
      "on beginSprite me\n"
      "  sprite(1).member.registerForEvent(#timeFrame, #tick, me, 0, 1, 0)\n"
      "end\n"
      "on tick me\n"
      "  global ticks\n"
      "  ticks = ticks + 1\n"
      "end\n"
      "on enterFrame me\n"
      "  global ticks\n"
      "  put integer(ticks)\n"
      "end\n";
  const std::pair<int, std::string> cases[] = {
      {1, counting + "on exitFrame me\n  go the frame\nend\n"},
      {2, counting + "on exitFrame me\n  if the frame = 1 then go 2\n  else go 1\nend\n"},
      {4, counting},
  };
  for (const auto& [frames, behaviour] : cases) {
    SCOPED_TRACE(behaviour);
    TestBundle bundle;
    authorPlaneWorldMovie(bundle, frames, behaviour);
    ASSERT_EQ(authorMovieInASprite(bundle, "", {{"kPath", bundle / "world.vmov"}}), "");
    HeadlessPlayer player(bundle);
    player.tick(60);
    const std::string output = player.output();
    const std::vector<int> counts = printedNumbers(output);
    EXPECT_GE(counts.size(), 12u) << output;
    std::vector<int> steps;
    for (size_t each = 2; each < counts.size(); ++each) steps.push_back(counts[each] - counts[each - 1]);
    EXPECT_EQ(steps, std::vector<int>(steps.size(), 1)) << ::testing::PrintToString(counts);
  }
}

// Out of sight the movie holds still and so does its world's time: once the window is back the world's timers go on
// from where they were, rather than catching up on the time that the window was away.
TEST(WorldSprite, HoldsItsWorldsTimeWhileTheStageIsOutOfSight) {
  TestBundle bundle;
  authorWorldMovie(bundle, tickCounting("  sprite(1).member.registerForEvent(#timeMS, #tick, me, 0, 100, 0)\n",
                                        "  global ticks\n"
                                        "  put integer(ticks)\n"));
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(30));
  const std::vector<int> before = printedNumbers(player.output());
  ASSERT_FALSE(before.empty());
  player.post({.type = EventType::WindowCollapse});
  ASSERT_TRUE(player.tick(600));  // ten seconds away
  EXPECT_EQ(player.output(), "");
  player.post({.type = EventType::WindowReveal});
  ASSERT_TRUE(player.tick(60));  // one second back
  const std::vector<int> after = printedNumbers(player.output());
  ASSERT_FALSE(after.empty());
  EXPECT_GE(after.back() - before.back(), 3);
  EXPECT_LE(after.back() - before.back(), 20);
}

// A movie that starts playing again puts its world's clock back to its start, and with it the world's timers.
TEST(WorldSprite, StartsItsWorldsClockOverWithTheMovie) {
  TestBundle bundle;
  authorWorldMovie(bundle,
                   "on beginSprite me\n"
                   "  sprite(1).member.registerForEvent(#timeMS, #tick, me, 100000, 100000, 0)\n"
                   "end\n"
                   "on tick me\n"
                   "  put #tick\n"
                   "end\n");
  EXPECT_EQ(outputAroundARestart(bundle, 5), (std::pair<std::string, std::string>{"", "#tick"}));
}

// A movie that starts playing again gives its world's players back the motions that its member's load left queued on
// them: a half-second motion played through, once as the member does not loop, is queued again.
TEST(WorldSprite, StartsItsWorldsMotionsOverWithTheMovie) {
  TestBundle bundle;
  const testing_core::CoreWorld motions;
  motions.addMotion("hop", 0.5f, {{"key", {4, 0, 0}}});
  motions.saveTo(bundle / "hop.w3d");
  const std::string frame =
      "on exitFrame\n"
      "  global queued\n"
      "  n = sprite(1).member.model(\"ball\").keyframePlayer.playList.count\n"
      "  if n <> queued then put n\n"
      "  queued = n\n"
      "  go the frame\n"
      "end\n";
  EXPECT_EQ(authorWorldBehaviour(bundle, {},
                                 {.setUp = "m.loadFile(\"" + bundle / "hop.w3d" +
                                           "\")\n"
                                           "m.loop = 0\n"
                                           "b = m.newModel(\"ball\", m.newModelResource(\"round\", #sphere))\n"
                                           "b.addModifier(#keyframePlayer)\n"
                                           "b.keyframePlayer.queue(\"hop\")\n"
                                           "m.saveWorld()\n",
                                  .frameScript = frame,
                                  .readBack = "put b.keyframePlayer.playList.count"}),
            "1");
  EXPECT_EQ(outputAroundARestart(bundle, 60), (std::pair<std::string, std::string>{"1\n0", "1"}));
}

// A world stepped at every frame cycle and again at every jump of a movie looping on its own frame keeps to the real
// clock: its timer of 100 ms fires ten times a second, neither more often nor less.
TEST(WorldSprite, ATimerOfTheWorldKeepsToTheClockWhileTheMovieLoopsOnItsFrame) {
  TestBundle bundle;
  authorWorldMovie(bundle, tickCounting("  global start\n"
                                        "  start = the milliseconds\n"
                                        "  sprite(1).member.registerForEvent(#timeMS, #tick, me, 100, 100, 0)\n",
                                        "  global start, ticks\n"
                                        "  put the milliseconds - start - integer(ticks) * 100\n"));
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(180));
  const std::vector<int> lag = printedNumbers(player.output());
  ASSERT_GE(lag.size(), 60u);
  // Never ahead of the clock, and never behind it by more than the timer's period and a frame.
  for (const int each : lag) EXPECT_TRUE(each >= 0 && each <= 150) << each;
}

// Makes the movie `name` whose movie script, member 2 after a world or else member 1, has the handlers given and
// keeps the movie on its frame.
void authorLoopingMovie(TestBundle& bundle, const std::string& name, bool world, const std::string& handlers) {
  bundle.author(name,
                std::string(world ? "w = new(#quellarin3d)\n" : "") +
                    "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kScript",
                {{"kScript", handlers + "on exitFrame\n  go the frame\nend\n"}});
}

// A movie script's handlers that open child.vmov in a window as the movie starts, and put #stage at each tick.
const std::string kOpensTheChild =
    "on startMovie\n"
    "  global w\n"
    "  w = window().new(\"child.vmov\")\n"
    "  w.open()\n"
    "end\n"
    "on tick\n"
    "  put #stage\n"
    "end\n";

// A startMovie that starts the timer of the world in member 1, to call tick every 100 milliseconds, `times` times or
// for ever when 0.
std::string startsWorldTimer(int times) {
  return "on startMovie\n"
         "  member(1).resetWorld()\n"
         "  member(1).registerForEvent(#timeMS, #tick, 0, 0, 100, " +
         std::to_string(times) + ")\nend\n";
}

// A movie that starts in a window of its own leaves the clock of the stage's world alone: a timer due two seconds
// into the world's time fires then, although the window opened half a second in.
TEST(WorldSprite, AMovieStartingInAWindowLeavesTheStagesWorldClockAlone) {
  TestBundle bundle;
  authorWorldMovie(bundle,
                   "on enterFrame me\n"
                   "  global frames\n"
                   "  frames = frames + 1\n"
                   "  if frames <> 10 then exit\n"
                   "  sprite(1).member.registerForEvent(#timeMS, #openWindow, me, 500, 500, 1)\n"
                   "  sprite(1).member.registerForEvent(#timeMS, #due, me, 2000, 2000, 1)\n"
                   "end\n"
                   "on openWindow me\n"
                   "  global w\n"
                   "  w = window().new(\"child.vmov\")\n"
                   "end\n"
                   "on due me\n"
                   "  put #due\n"
                   "end\n"
                   "on exitFrame me\n"
                   "  global w, opened\n"
                   "  if voidP(w) or opened then exit\n"
                   "  w.open()\n"
                   "  opened = 1\n"
                   "  put #opened\n"
                   "end\n");
  authorLoopingMovie(bundle, "child.vmov", false, "");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(170));
  EXPECT_EQ(player.output(), "#opened\n#due");
}

// A movie in a window that registers a movie handler for its own world's timer hears every firing in its own movie,
// though the stage's movie steps that world too and has a handler of the same name.
TEST(WorldSprite, AMovieInAWindowHearsItsWorldsEventsInItsOwnHandlers) {
  TestBundle bundle;
  authorLoopingMovie(bundle, "stage.vmov", false, kOpensTheChild);
  authorLoopingMovie(bundle, "child.vmov", true, startsWorldTimer(5) + "on tick\n  put #child\nend\n");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(120));
  EXPECT_EQ(player.output(), "#child\n#child\n#child\n#child\n#child");
}

// A world steps with the frames of the movie whose cast holds its member: the stage's movie and one in a window, each
// looping on its frame, see each of their worlds step once a frame, in Ormel and in JavaScript. Before, every movie's
// frame cycle told every world that a frame began, and a #timeFrame timer fired twice a frame while a window played.
TEST(WorldSprite, EachMoviesFrameCycleStepsOnlyItsOwnWorld) {
  const auto ormel = [](const std::string& movie, const std::string& start) {
    return "on startMovie\n"
           "  member(1).resetWorld()\n"
           "  member(1).registerForEvent(#timeFrame, #tick" +
           movie + ", 0, 0, 1, 0)\n" + start +
           "end\n"
           "on tick" +
           movie + "\n  global ticks" + movie + "\n  ticks" + movie + " = ticks" + movie + " + 1\nend\n" +
           "on enterFrame\n  global ticks" + movie + "\n  put \"" + movie + "\" && integer(ticks" + movie +
           ")\nend\n"
           "on exitFrame\n  go the frame\nend\n";
  };
  const auto javaScript = [](const std::string& movie, const std::string& start) {
    return "//\nfunction startMovie() {\n  member(1).resetWorld();\n  _global.ticks" + movie +
           " = 0;\n  member(1).registerForEvent(symbol('timeFrame'), symbol('tick" + movie + "'), 0, 0, 1, 0);\n" +
           start + "}\nfunction tick" + movie + "() { _global.ticks" + movie + " += 1; }\n" +
           "function enterFrame() { put('" + movie + " ' + _global.ticks" + movie + "); }\n" +
           "function exitFrame() { _movie.go(_movie.frame); }\n";
  };
  const struct {
    std::function<std::string(const std::string&, const std::string&)> counting;
    std::string opening;
  } languages[] = {
      {ormel, "  global w\n  w = window().new(\"child.vmov\")\n  w.open()\n"},
      {javaScript, "  _global.w = window().new('child.vmov');\n  _global.w.open();\n"},
  };
  for (const auto& [counting, opening] : languages) {
    SCOPED_TRACE(opening);
    TestBundle bundle;
    const std::string world =
        "w = new(#quellarin3d)\nm = new(#script)\nm.scriptType = #movie\n"
        "if kScript starts \"//\" then m.scriptSyntax = #javascript\nm.scriptText = kScript";
    bundle.author("stage.vmov", world, {{"kScript", counting("stage", opening)}});
    bundle.author("child.vmov", world, {{"kScript", counting("child", "")}});
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(40));
    std::map<std::string, std::vector<int>> counts;
    std::istringstream lines(player.output());
    // Each line is "movie count", quoted by Ormel and marked "// " by JavaScript; the window's first may be empty.
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line.substr(line.starts_with("// ") ? 3 : line.starts_with('"') ? 1 : 0));
      std::string movie;
      if (int count = 0; words >> movie >> count) counts[movie].push_back(count);
    }
    for (const auto& [movie, each] : counts) {
      SCOPED_TRACE(movie);
      ASSERT_GE(each.size(), 12u);
      std::vector<int> steps;
      for (size_t at = 2; at < each.size(); ++at) steps.push_back(each[at] - each[at - 1]);
      EXPECT_EQ(steps, std::vector<int>(steps.size(), 1)) << ::testing::PrintToString(each);
    }
    EXPECT_EQ(counts.size(), 2u) << player.output();
  }
}

// A handler that a world calls as it steps may move the playhead, by go or by play, in Ormel and in JavaScript: the
// movie goes there once the step that called the handler is done, though the frame it was on loops on itself.
TEST(WorldSprite, AHandlerOfAWorldsEventMovesThePlayhead) {
  const struct {
    std::string movieScript;
    std::string output;
  } cases[] = {
      {"on startMovie\n  member(3).resetWorld()\n  member(3).registerForEvent(#timeMS, #jump, 0, 100, 100, 1)\nend\n"
       "on jump\n  go 3\n  put #asked, the frame\nend\n",
       "#asked 1\n#arrived 3"},
      {"on startMovie\n  member(3).resetWorld()\n  member(3).registerForEvent(#timeMS, #jump, 0, 100, 100, 1)\nend\n"
       "on jump\n  play frame 3\nend\n",
       "#arrived 3"},
      {"on startMovie\n  member(3).resetWorld()\n  member(3).registerForEvent(#timeMS, #jump, 0, 100, 100, 1)\nend\n"
       "on jump\n  go \"missing\"\nend\n",
       "error 41"},
      {"//\nfunction startMovie() {\n  member(3).resetWorld();\n"
       "  member(3).registerForEvent(symbol('timeMS'), symbol('jump'), 0, 100, 100, 1);\n}\n"
       "function jump() { _movie.go(3); }\n",
       "#arrived 3"},
  };
  for (const auto& [movieScript, output] : cases) {
    TestBundle bundle;
    bundle.author(
        "world.vmov",
        "m = new(#script)\nm.scriptType = #movie\n"
        "if kMovie starts \"//\" then m.scriptSyntax = #javascript\nm.scriptText = kMovie\n"
        "f = new(#script)\nf.scriptType = #score\nf.scriptText = kFrame\n"
        "new(#quellarin3d)\n"
        "beginRecording\nrepeat with frame = 1 to 4\n  set the frameScript to 2\n  updateFrame\nend repeat\n"
        "endRecording\n",
        {{"kMovie", movieScript},
         {"kFrame",
          "on exitFrame\n  global arrived\n"
          "  if the frame = 3 and voidP(arrived) then\n    arrived = 1\n    put #arrived, the frame\n  end if\n"
          "  go the frame\nend\n"}});
    HeadlessPlayer player(bundle);
    player.tick(40);
    EXPECT_EQ(player.output(), output) << movieScript;
  }
}

// A window closed while its movie's world has a timer running ends the timer with the movie: the stage's movie plays
// on and hears nothing of it.
TEST(WorldSprite, AClosedWindowsWorldCallsNoHandlerMore) {
  TestBundle bundle;
  bundle.author(
      "stage.vmov", "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kScript",
      {{"kScript", kOpensTheChild +
                       "on exitFrame\n"
                       "  global w, n\n"
                       "  n = n + 1\n"
                       "  if n = 20 then\n    put #closing\n    w.close()\n    w.forget()\n    w = 0\n  end if\n"
                       "  go the frame\n"
                       "end"}});
  authorLoopingMovie(bundle, "child.vmov", true, startsWorldTimer(0) + "on tick\n  put #child\nend\n");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(120));
  const std::string output = player.output();
  EXPECT_TRUE(output.starts_with("#child\n#child\n") && output.ends_with("\n#closing")) << output;
}

// A timer's handler that goes to another movie leaves its world behind: the new movie plays, and the old world's
// timer calls no handler of the new movie's.
TEST(WorldSprite, AHandlerOfAWorldsEventGoesToAnotherMovie) {
  TestBundle bundle;
  authorLoopingMovie(bundle, "a.vmov", true,
                     startsWorldTimer(0) +
                         "on tick\n"
                         "  global n\n  n = n + 1\n  put #a, n\n"
                         "  if n = 2 then go to movie \"b.vmov\"\n"
                         "end\n");
  authorLoopingMovie(bundle, "b.vmov", false, "on startMovie\n  put #b\nend\non tick\n  put #wrong\nend\n");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(120));
  EXPECT_EQ(player.output(), "#a 1\n#a 2\n#b");
}

// A world read anew while the stage is out of sight, and arriving still as the movie plays on, runs its clock once it
// has loaded: a timer registered then fires.
TEST(WorldSprite, RunsTheClockOfAWorldOnceItHasLoaded) {
  TestBundle bundle;
  authorWorldMovie(bundle,
                   "on enterFrame me\n"
                   "  global sawLoading\n"
                   "  if sprite(1).member.state = 1 then sawLoading = 1\n"
                   "end\n"
                   "on exitFrame me\n"
                   "  global sawLoading, registered, ticks, said\n"
                   "  if ticks > 0 and not said then put #ticking\n"
                   "  if ticks > 0 then said = 1\n"
                   "  w = sprite(1).member\n"
                   "  if registered or not sawLoading or w.state <> 4 then exit\n"
                   "  w.registerForEvent(#timeMS, #tick, me, 0, 100, 0)\n"
                   "  registered = 1\n"
                   "end\n"
                   "on tick me\n"
                   "  global ticks\n"
                   "  ticks = ticks + 1\n"
                   "end\n");
  std::vector<uint8_t> file;
  ASSERT_EQ(testing_world::litPlane(60)->Write(&file), qlx::kOk);
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(3));
  MovieContext& movie = *player.engine().player().context;
  MemberRecord* member = mbr_FindMember(*movie.player, plr_CastLibPosToId(*movie.movie, {1, 1}));
  ASSERT_TRUE(member);
  auto* asset = dynamic_cast<CZun3dAsset*>(member->data<PlixData>().asset.get());
  ASSERT_TRUE(asset);
  player.post({.type = EventType::WindowCollapse});
  const auto stream = makeRef<ArrivingStream>(Bytes(file.begin(), file.end()));
  stream->arrived = file.size() / 2;
  ASSERT_EQ(asset->ImportFromStream(*stream), kOk);
  player.post({.type = EventType::WindowReveal});
  ASSERT_TRUE(player.tick(5));
  stream->arrived = file.size();
  ASSERT_TRUE(player.tick(30));
  EXPECT_EQ(player.output(), "#ticking");
}

// Plays a movie with a 3D member that no sprite shows, whose frame script resets the member's world once and then
// registers a timer of 100 ms; the timer's handler runs `fired`, and the frame after it runs `report` and halts.
std::string playResetWorldWithTimer(const std::string& fired, const std::string& report) {
  TestBundle bundle;
  EXPECT_EQ(bundle.author("world.vmov",
                          "m = new(#quellarin3d)\n"
                          "s = new(#script)\n"
                          "s.scriptType = #score\n"
                          "s.scriptText = kFrame\n"
                          "beginRecording\n"
                          "set the frameScript to s.number\n"
                          "updateFrame\n"
                          "endRecording\n",
                          {{"kFrame",
                            "on exitFrame me\n"
                            "  global reset, fired\n"
                            "  if fired then\n" +
                                report +
                                "\n"
                                "    halt\n"
                                "  end if\n"
                                "  if not reset then\n"
                                "    member(1).resetWorld()\n"
                                "    member(1).registerForEvent(#timeMS, #fire, me, 0, 100, 0)\n"
                                "    reset = 1\n"
                                "  end if\n"
                                "  go the frame\n"
                                "end\n"
                                "on fire me\n"
                                "  global fired\n" +
                                fired +
                                "\n"
                                "  fired = 1\n"
                                "end\n"}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(60);
  return player.output();
}

// A world reset by a script runs its clock at once, even one that no sprite shows: a timer registered then fires as
// the movie plays.
TEST(WorldSprite, AResetWorldRunsItsClockThoughNoSpriteShowsIt) {
  EXPECT_EQ(playResetWorldWithTimer("", "put #ticking"), "#ticking");
}

// A timer of the world whose handler erases the member ends the member's life only once the world's step is done:
// the movie plays on.
TEST(WorldSprite, AMemberErasedByItsWorldsTimerGoesOnceTheStepIsDone) {
  EXPECT_EQ(playResetWorldWithTimer("  member(1).erase()", "put member(1).type"), "#empty");
}

// A member that a sprite shows, erased by its world's timer, goes with its sprite's picture once the step is done.
TEST(WorldSprite, AMemberShownAndErasedByItsWorldsTimerGoesOnceTheStepIsDone) {
  TestBundle bundle;
  authorWorldMovie(bundle,
                   "on beginSprite me\n"
                   "  sprite(1).member.registerForEvent(#timeMS, #erase, me, 100, 100, 1)\n"
                   "end\n"
                   "on erase me\n"
                   "  member(1).erase()\n"
                   "  put #erased\n"
                   "end\n");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(30));
  EXPECT_EQ(player.output(), "#erased");
  EXPECT_EQ(player.pixel(200, 175), 0xFFFFFFu);
}

// A world made anew twice between two frames shows through its own new camera: the plane read again from the member's
// media is drawn where it was.
TEST(WorldSprite, ShowsAWorldMadeAnewTwiceThroughItsNewCamera) {
  TestBundle bundle;
  authorWorldMovie(bundle, atFirstExitFrame("  sprite(1).member.resetWorld()\n"
                                            "  sprite(1).member.resetWorld()\n"
                                            "  put sprite(1).member.model.count\n"));
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(5));
  const auto lit = [&](int x, int y) { return player.pixel(x, y) | 0xFF000000; };
  testing_world::expectChecked({lit(150, 125), lit(250, 125), lit(250, 225), lit(150, 225)});
  EXPECT_EQ(player.output(), "1");
}

// Other modules hear once of each world a script resets, and the reset world is the one they are handed.
TEST(WorldSprite, TellsOtherModulesOfAWorldResetByScript) {
  TestBundle bundle;
  authorWorldMovie(bundle, atFirstExitFrame("  sprite(1).member.resetWorld()\n"
                                            "  sprite(1).member.resetWorld(1)\n"));
  HeadlessPlayer player(bundle);
  struct Heard final : Component<IZunNotificationClient> {
    ZunResult Notify(const ZunID& id, void* data, void*) override {
      if (id == kWorldResetNotification) worlds.push_back(static_cast<CZun3dWorld*>(data));
      return kOk;
    }
    std::vector<CZun3dWorld*> worlds;
  };
  const auto heard = makeRef<Heard>();
  PlayerRecord& record = *player.engine().player().context->player;
  ASSERT_EQ(reg_RegisterNotificationClient(record, *heard, kWorldResetNotification), kOk);
  ASSERT_TRUE(player.tick(5));
  reg_UnregisterNotificationClient(record, *heard, nullptr);
  ASSERT_EQ(heard->worlds.size(), 1u) << player.output();
  CZun3dAsset* asset = worldMember(player);
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(heard->worlds[0], asset->ScriptWorld());
}

// A module that hears of the reset and erases the member there leaves a movie that plays on without it.
TEST(WorldSprite, AMemberErasedByAModuleThatHearsOfItsResetGoes) {
  TestBundle bundle;
  authorWorldMovie(bundle,
                   "on exitFrame me\n"
                   "  global done\n"
                   "  if done then put member(1).type\n"
                   "  if done then halt\n"
                   "  done = 1\n"
                   "  member(1).resetWorld()\n"
                   "end\n");
  HeadlessPlayer player(bundle);
  struct Eraser final : Component<IZunNotificationClient> {
    ZunResult Notify(const ZunID& id, void*, void*) override {
      if (id != kWorldResetNotification) return kOk;
      ++heard;
      erased = plr_EraseMember(player->engine().env().vm(), MovieMemberRef{1, 1});
      return kOk;
    }
    HeadlessPlayer* player = nullptr;
    int heard = 0, erased = 1;
  };
  const auto eraser = makeRef<Eraser>();
  eraser->player = &player;
  PlayerRecord& record = *player.engine().player().context->player;
  ASSERT_EQ(reg_RegisterNotificationClient(record, *eraser, kWorldResetNotification), kOk);
  player.tick(10);
  reg_UnregisterNotificationClient(record, *eraser, nullptr);
  EXPECT_EQ(eraser->heard, 1);
  EXPECT_EQ(eraser->erased, 0);
  EXPECT_EQ(player.output(), "#empty");
}

// A movie that goes to another, here to itself afresh, stops its world: the world takes one last step as its clock
// stops, which fires its frame timer once more, and the new movie's world steps once as its first frame begins, before
// startMovie, and once a frame from then on.
TEST(WorldSprite, AMovieGoingToAnotherLetsItsWorldStepOnceAsItStops) {
  TestBundle bundle;
  bundle.author("world.vmov",
                "m = new(#quellarin3d)\n"
                "b = new(#script)\nb.scriptType = #score\nb.scriptText = kBehaviour\n"
                "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovie\n"
                "beginRecording\n"
                "sprite(1).member = m\n"
                "sprite(1).rect = rect(100, 100, 300, 250)\n"
                "sprite(1).scriptNum = b.number\n"
                "updateFrame\n"
                "endRecording\n",
                {{"kBehaviour",
                  "on beginSprite me\n"
                  "  sprite(1).member.registerForEvent(#timeFrame, #tick, me, 0, 1, 0)\n"
                  "end\n"
                  "on tick me\n  put #step\nend\n"
                  "on enterFrame me\n  put #enter\nend\n"
                  "on exitFrame me\n"
                  "  global frames\n"
                  "  frames = frames + 1\n"
                  "  if frames mod 3 = 0 then go to movie \"world.vmov\"\n"
                  "  else go the frame\n"
                  "end\n"},
                 {"kMovie", "on stopMovie\n  put #stop\nend\non startMovie\n  put #start\nend\n"}});
  putIntoMedia(bundle, worldWithAPlane());
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(14));
  const std::string entered = "#step\n#start\n#enter\n#step\n#enter\n#step\n#enter\n";
  const std::string leaving = "#stop\n#step\n";
  EXPECT_EQ(player.output(), entered + leaving + entered + leaving + "#step\n#start\n#enter");
}

}  // namespace
}  // namespace ruvi
