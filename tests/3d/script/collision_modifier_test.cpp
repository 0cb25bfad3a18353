// Collision detection as scripts add and set it: the switches and bounding mode of model.collision, the modifier on
// the resource's chain, the handler of a model's collisions, and the collision data a handler receives when two
// models meet as the world's time runs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "3d/geometry/physics/physics_modifier.h"
#include "3d/scene/models/model.h"
#include "3d/script/modifiers/attachment.h"
#include "3d/script/modifiers/collision_wrappers.h"
#include "3d/script/support/results.h"
#include "3d/script/world/world_object.h"
#include "3d/worldfile/hand_laid_world.h"
#include "interfaces/host/values.h"
#include "support/authored_cases.h"
#include "support/world_fixture.h"

namespace ruvi {

namespace {

// Script lines that make `var` the built mesh `name`, an octahedron whose corners stand `radius` from (x, y, z) along
// each axis.
std::string octahedron(const std::string& var, const std::string& name, int x, int y, int z, int radius) {
  const auto at = [&](int dx, int dy, int dz) {
    return "vector(" + std::to_string(x + dx) + ", " + std::to_string(y + dy) + ", " + std::to_string(z + dz) + ")";
  };
  return "  " + var + " = w.newMesh(\"" + name + "\", 8, 6, 0, 0)\r  " + var + ".vertexList = [" + at(radius, 0, 0) +
         ", " + at(-radius, 0, 0) + ", " + at(0, radius, 0) + ", " + at(0, -radius, 0) + ", " + at(0, 0, radius) +
         ", " + at(0, 0, -radius) +
         "]\r  faces = [[1, 3, 5], [3, 2, 5], [2, 4, 5], [4, 1, 5], [3, 1, 6], [2, 3, 6], [4, 2, 6], [1, 4, 6]]\r"
         "  repeat with i = 1 to 8\r    " +
         var + ".face[i].vertices = faces[i]\r  end repeat\r  " + var + ".build()\r";
}

const std::string kBall =
    "m = new(#quellarin3d);b = m.newModel(\"b\", m.newModelResource(\"r\", #sphere));b.addModifier(#collision);";

TEST(CollisionModifier, SwitchesAndMode) {
  expectAuthored(
      kBall,
      {
          {"put [b.collision.mode, b.collision.enabled, b.collision.resolve, b.collision.immovable, b.modifier]",
           "[#sphere, 1, 1, 0, [#collision]]"},
          {"put b.collision.name", "error 108"},
          // The modifier's name reads as the modifier, alone as in a chain.
          {"x = b.collision;put x.enabled, x = b.collision, b.nothing", "error 55"},
          {"x = b.collision;put x.enabled, x.mode", "1 #sphere"},
          // Another symbol leaves the mode; flags count by their low 8 bits.
          {"b.collision.mode = #cylinder;put b.collision.mode;b.collision.mode = #box;put "
           "b.collision.mode;b.collision.mode = #mesh;put b.collision.mode;b.collision.mode = 2",
           "#sphere | #box | #mesh | error 19"},
          {"b.collision.enabled = 256;b.collision.immovable = 3;b.collision.resolve = 0;put [b.collision.enabled, "
           "b.collision.immovable, b.collision.resolve];b.collision.enabled = 1.5",
           "[0, 1, 0] | error 19"},
          {"put b.collision.teapot", "error 55"},
          {"b.collision.voidP()", "error 5"},
          {"b.collision.setCollisionCallback(#onHit)", "error 22"},
          {"b.collision.setCollisionCallback(\"onHit\", 0)", "error 19"},
          {"put b.collision.setCollisionCallback(#onHit, 0)", "0"},
          // The modifier on the resource's chain keeps its own name and a number that reads as nothing.
          {"g = b.resource.modifier;put [g, g.type, ilk(g)];g.ModelResource = 3;put g.ModelResource",
           "[genPhysics(\"\"), #collision, #collision] | VOID"},
          {"g = b.resource.modifier;put g.teapot", "error 55"},
          {"put b.removeModifier(#collision);put b.modifier;put b.collision.mode", "1 | [] | error 55"},
      });
}

// Statements of a movie script's handler that make two spheres 200 units apart in the world `w`, "a" at the origin
// and the one in the global gBall, "b", each with a collision modifier.
const std::string kTwoBalls =
    "  r = w.newModelResource(\"r\", #sphere)\r"
    "  a = w.newModel(\"a\", r)\r"
    "  gBall = w.newModel(\"b\", r)\r"
    "  gBall.translate(200, 0, 0)\r"
    "  a.addModifier(#collision)\r"
    "  gBall.addModifier(#collision)\r";

// The movie script of the two balls, whose first ball's handler onHit counts each hit in gHits and goes on with
// the lines given.
std::string twoBallsHitting(const std::string& onHit) {
  return "global gHits, gBall\r"
         "on setUp w\r" +
         kTwoBalls +
         "  a.collision.setCollisionCallback(#onHit, 0)\r"
         "  gHits = 0\r"
         "end\r"
         "on onHit me, data\r"
         "  gHits = gHits + 1\r" +
         onHit + "end";
}

// The frame script that sets the two balls up on the first frame and on each later one moves the second ball
// towards the first, then runs the lines given.
std::string twoBallsStepping(const std::string& lines) {
  return "global gHits, gBall\r"
         "on exitFrame\r"
         "  if voidP(gHits) then setUp(member(1))\r"
         "  else gBall.translate(-30, 0, 0)\r" +
         lines +
         "  go the frame\r"
         "end";
}

// Authors a movie whose sprite shows a new 3D member, with the movie script kMovie and the frame script kFrame in
// the texts.
void authorCollisionMovie(TestBundle& bundle, const ScriptTexts& texts) {
  EXPECT_EQ(bundle.author("hits.vmov",
                          "w = new(#quellarin3d)\n"
                          "s = new(#script)\n"
                          "s.scriptType = #movie\n"
                          "s.scriptText = kMovie\n"
                          "f = new(#script)\n"
                          "f.scriptType = #score\n"
                          "f.scriptText = kFrame\n"
                          "beginRecording\n"
                          "set the frameScript to f.number\n"
                          "sprite(1).member = w\n"
                          "sprite(1).rect = rect(0, 0, 200, 150)\n"
                          "updateFrame\n"
                          "endRecording",
                          texts),
            "");
}

// A ball moved onto another meets it as the world's time runs on the stage; the handler of the first ball hears of it
// with the collision data, which names the models and where they met, and lets either side be resolved. The world is
// made by the first frame's script, on the member that the sprite shows.
TEST(CollisionModifier, HandlersReceiveTheCollisionData) {
  TestBundle bundle;
  const ScriptTexts texts = {
      {"kMovie", twoBallsHitting(
                     "  if gHits > 1 then exit\r"
                     "  put [ilk(data), data.modelA, data.modelB, ilk(data.pointOfContact), ilk(data.collisionNormal), "
                     "string(data)]\r"
                     "  put data.dbgPropList()\r"
                     "  put [data.ResolveA(\"yes\"), data.ResolveB(1)]\r")},
      {"kFrame", twoBallsStepping("  put [gBall.worldPosition, gHits]\r")},
  };
  authorCollisionMovie(bundle, texts);
  HeadlessPlayer player(bundle);
  player.tick(20);
  const std::string output = player.output();
  EXPECT_NE(output.find("[#collisionData, model(\"a\"), model(\"b\"), #vector, #vector, \"collisionData\"]\n"
                        "[#modelA, #modelB, #pointOfContact, #collisionNormal]\n"
                        "[0, 0]\n"),
            std::string::npos)
      << output;
  // Resolved, the moving ball stops at the other instead of passing through it.
  EXPECT_EQ(output.find("[vector(-"), std::string::npos) << output;
}

// A handler that moves a model away from what it met moves it, whether or not the collision is resolved: the step
// neither puts the model back where it found it nor where the resolution would have stopped it, so that the two
// balls part and meet again only when the frame script has brought them together once more.
TEST(CollisionModifier, AHandlersMoveStands) {
  for (const char* resolve : {"1", "0"}) {
    TestBundle bundle;
    authorCollisionMovie(bundle, {{"kMovie", std::string("global gHits, gBall\r"
                                                         "on setUp w\r") +
                                                 kTwoBalls + "  a.collision.resolve = " + resolve + "\r" +
                                                 "  gBall.collision.resolve = " + resolve + "\r" +
                                                 "  gBall.collision.setCollisionCallback(#onHit, 0)\r"
                                                 "  gHits = 0\r"
                                                 "end\r"
                                                 "on onHit me, data\r"
                                                 "  gHits = gHits + 1\r"
                                                 "  gBall.translate(100, 0, 0)\r"
                                                 "end"},
                                  {"kFrame",
                                   "global gHits, gBall\r"
                                   "on exitFrame\r"
                                   "  if voidP(gHits) then setUp(member(1))\r"
                                   "  else gBall.translate(-30, 0, 0)\r"
                                   "  put [integer(gBall.worldPosition.x), gHits]\r"
                                   "  go the frame\r"
                                   "end"}});
    HeadlessPlayer player(bundle);
    player.tick(20);
    EXPECT_EQ(player.output(), "[200, 0]\n[170, 0]\n[140, 0]\n[110, 0]\n[80, 0]\n[50, 0]\n[120, 1]\n[90, 1]\n[60, 1]")
        << resolve;
  }
}

// The step meets each model where the frame's scripts left it, not where it was last drawn. Two octahedra of radius 25,
// whose bounds are a sphere of 25 about their centres: "a" at the origin, bounded by its box, and "b" a sphere 200
// away. Moved by 32 a frame, "b" reaches the box at 40, which puts the point of contact at its sphere's near side, 40 -
// 25; it was taken at 72 - 25, where the ball stood the frame before. Scaled three times at 90, "b" reaches "a" in the
// step after the script scaled it; it was met a frame late, at the size its last drawing left.
TEST(CollisionModifier, TheStepMeetsModelsWhereTheFramesScriptsLeftThem) {
  const struct {
    const char* mode;
    const char* start;
    const char* move;
    const char* hit;
  } cases[] = {
      {"#box", "200", "gBall.translate(-32, 0, 0)", "[5, vector(15.0000, 0.0000, 0.0000)]"},
      // Spheres that did not move meet halfway between their centres.
      {"#sphere", "90", "if gFrame = 3 then gBall.scale(3)", "[3, vector(45.0000, 0.0000, 0.0000)]"},
  };
  for (const auto& [mode, start, move, hit] : cases) {
    TestBundle bundle;
    authorCollisionMovie(bundle, {{"kMovie",
                                   "global gFrame, gBall, gHit\r"
                                   "on setUp w\r"
                                   "  r = w.newModelResource(\"r\", #sphere)\r"
                                   "  r.resolution = 1\r"
                                   "  a = w.newModel(\"a\", r)\r"
                                   "  gBall = w.newModel(\"b\", r)\r"
                                   "  gBall.translate(" +
                                       std::string(start) +
                                       ", 0, 0)\r"
                                       "  a.addModifier(#collision)\r"
                                       "  gBall.addModifier(#collision)\r"
                                       "  a.collision.mode = " +
                                       std::string(mode) +
                                       "\r"
                                       "  a.collision.setCollisionCallback(#onHit, 0)\r"
                                       "  gFrame = 0\r"
                                       "end\r"
                                       "on onHit me, data\r"
                                       "  if voidP(gHit) then gHit = [gFrame, data.pointOfContact]\r"
                                       "end"},
                                  {"kFrame", std::string("global gFrame, gBall, gHit\r"
                                                         "on exitFrame\r"
                                                         "  if voidP(gFrame) then setUp(member(1))\r"
                                                         "  gFrame = gFrame + 1\r  ") +
                                                 move +
                                                 "\r"
                                                 "  if gFrame = 7 then put gHit\r"
                                                 "  go the frame\r"
                                                 "end"}});
    HeadlessPlayer player(bundle);
    player.tick(20);
    EXPECT_EQ(player.output(), hit) << move;
  }
}

// A world saved and read back by loadFile as the balls close in meets as the world that was never read: in the frame
// they meet, the frame before or two before, replacing the world or reading into it, the collision comes in the same
// frame and at the same place. A ball of radius 25 is a tessellated sphere whose bounds reach a little further, so the
// two meet where their centres are 50 apart; resolved, the moving ball stops where it was at 0.8 of the way, at 56.
TEST(CollisionModifier, AWorldReadBackAsTheModelsCloseInMeetsAsItWould) {
  const struct {
    int loadFrame;  // 0: no load
    bool replacing;
    bool resolve;
  } cases[] = {{0, true, true}, {4, true, true}, {5, true, true}, {6, true, true}, {6, true, false}, {6, false, true}};
  for (const auto& c : cases) {
    TestBundle bundle;
    const std::string resolve = c.resolve ? "1" : "0";
    authorCollisionMovie(
        bundle,
        {{"kMovie",
          "global gHits, gBall, gFrame\r"
          "on setUp w\r" +
              kTwoBalls + "  a.collision.resolve = " + resolve + "\r" + "  gBall.collision.resolve = " + resolve +
              "\r"
              "  listen w\r"
              "  gHits = 0\r"
              "end\r"
              "on listen w\r"
              "  w.registerForEvent(#collideAny, #onHit, 0)\r"
              "end\r"
              "on onHit me, data\r"
              "  gHits = gHits + 1\r"
              "  if gFrame <= 7 then put [#hit, gFrame, integer(gBall.worldPosition.x)]\r"
              "end\r"
              "on readBack w, replacing\r"
              "  f = the moviePath & \"closing.w3d\"\r"
              "  w.savew3d(f)\r"
              "  w.loadFile(f, replacing)\r"
              "  gBall = w.model(\"b\")\r"
              // A world that replaces the member's comes without the handlers that scripts registered.
              "  if replacing then listen w\r"
              "end"},
         {"kFrame",
          "global gHits, gBall, gFrame\r"
          "on exitFrame\r"
          "  if voidP(gHits) then\r"
          "    setUp(member(1))\r"
          "    gFrame = 1\r"
          "  else\r"
          "    gFrame = gFrame + 1\r"
          "    gBall.translate(-30, 0, 0)\r"
          "    if gFrame = " +
              std::to_string(c.loadFrame) + " then readBack(member(1), " + (c.replacing ? "TRUE" : "FALSE") +
              ")\r"
              "  end if\r"
              "  if gFrame <= 7 then put [gFrame, integer(gBall.worldPosition.x), gHits]\r"
              "  go the frame\r"
              "end"}});
    HeadlessPlayer player(bundle);
    player.tick(20);
    EXPECT_EQ(player.output(), std::string("[1, 200, 0]\n[2, 170, 0]\n[3, 140, 0]\n[4, 110, 0]\n[5, 80, 0]\n"
                                           "[6, 50, 0]\n[#hit, 6, 50]\n") +
                                   (c.resolve ? "[7, 26, 1]\n[#hit, 7, 26]" : "[7, 20, 1]\n[#hit, 7, 20]"))
        << "loaded in frame " << c.loadFrame << (c.replacing ? ", replacing" : ", joining")
        << (c.resolve ? "" : ", not resolved");
  }
}

// A world read back by loadFile from a timer's handler, part way through a frame's step, keeps the time that the step
// had yet to cover: the timer that the script sets again on a world that replaced the member's, or on the world that
// resetWorld emptied, goes on as the one it set before, every 10 ms, and is heard as often in every frame as in a
// world that was never read back.
TEST(CollisionModifier, ALoadFromATimersHandlerKeepsTheRestOfItsStep) {
  const auto played = [](const std::string& load) {
    TestBundle bundle;
    authorCollisionMovie(bundle, {{"kMovie",
                                   "global gTicks, gBall, gFrame, gLoaded\r"
                                   "on setUp w\r" +
                                       kTwoBalls +
                                       "  listen w\r"
                                       "  gTicks = 0\r"
                                       "end\r"
                                       "on listen w\r"
                                       "  w.registerForEvent(#timeMS, #onTick, 0, 10, 10, 0)\r"
                                       "end\r"
                                       "on onTick me\r"
                                       "  gTicks = gTicks + 1\r"
                                       "  if gFrame = 4 and voidP(gLoaded) then\r"
                                       "    gLoaded = 1\r"
                                       "    readBack(member(1))\r"
                                       "  end if\r"
                                       "end\r"
                                       "on readBack w\r"
                                       "  f = the moviePath & \"ticking.w3d\"\r"
                                       "  w.savew3d(f)\r" +
                                       load + "end"},
                                  {"kFrame",
                                   "global gTicks, gFrame\r"
                                   "on exitFrame\r"
                                   "  if voidP(gTicks) then\r"
                                   "    setUp(member(1))\r"
                                   "    gFrame = 1\r"
                                   "  else\r"
                                   "    gFrame = gFrame + 1\r"
                                   "  end if\r"
                                   "  if gFrame <= 12 then put [gFrame, gTicks]\r"
                                   "  go the frame\r"
                                   "end"}});
    HeadlessPlayer player(bundle);
    player.tick(30);
    return player.output();
  };
  const std::string unread = played("");
  // Twelve frames at 30 a second, 10 ms a tick from the first 10: the clock has run some 360 ms by the twelfth.
  ASSERT_NE(unread.find("[12, 3"), std::string::npos) << unread;
  EXPECT_EQ(played("  w.loadFile(f)\r  listen w\r"), unread) << "replacing";
  EXPECT_EQ(played("  w.loadFile(f, FALSE)\r"), unread) << "joining";
  EXPECT_EQ(played("  w.resetWorld()\r  listen w\r"), unread) << "reset";
}

// A world file of another writer, laid out here byte by byte: its header, a model "b" of the resource "r" in the
// World, and the model's collision block, whose switches hold, from bit 0, enabled, immovable, resolve and the
// bounds worked out.
std::string collisionFile(uint32_t switches) {
  return HandLaidWorld()
      .block(0xFFFFFF72,  // a model: name, parent, user properties, matrix, resource, shader list, visibility, shader
             HandLaidPayload().text("b").text("World").text("").identity().text("r").text("").u32(3).text(""))
      .block(0xFFFFFF95,  // its collision: model, switches, mode, matrix
             HandLaidPayload().text("b").u32(switches).u32(0).identity())
      .bytes();
}

// A model read from another writer's file takes its collision switches by their bits: immovable alone, resolve alone,
// both and neither each read back so by script, whether the file replaces the member's world or joins it.
TEST(CollisionModifier, SwitchesReadFromAnotherWritersFileByTheirBits) {
  const struct {
    uint32_t switches;
    const char* read;  // enabled, immovable, resolve
  } cases[] = {{0x3, "[1, 1, 0]"}, {0x5, "[1, 0, 1]"}, {0x7, "[1, 1, 1]"}, {0x8, "[0, 0, 0]"}};
  for (const auto& c : cases) {
    for (const char* replacing : {"TRUE", "FALSE"}) {
      TestBundle bundle;
      bundle.write("switches.w3d", collisionFile(c.switches));
      authorCollisionMovie(bundle, {{"kMovie", ""},
                                    {"kFrame", std::string("on exitFrame\r"
                                                           "  w = member(1)\r"
                                                           "  w.loadFile(the moviePath & \"switches.w3d\", ") +
                                                   replacing +
                                                   ")\r"
                                                   "  b = w.model(\"b\")\r"
                                                   "  put [b.collision.enabled, b.collision.immovable, "
                                                   "b.collision.resolve]\r"
                                                   "  halt\r"
                                                   "end"}});
      HeadlessPlayer player(bundle);
      player.tick(4);
      EXPECT_EQ(player.output(), c.read) << std::hex << c.switches << (replacing[0] == 'T' ? " replacing" : " joining");
    }
  }
}

// A file that joins the world and gives a model that has its collision already another one, by the model's collision
// block alone or with the model's block, leaves the model one collision, the file's: its switches read back by script
// are those by which the model meets the other ball, whichever way the script had set them.
TEST(CollisionModifier, ACollisionThatAJoiningFileGivesAModelTakesThePlaceOfItsOwn) {
  const std::string alone =
      HandLaidWorld().block(0xFFFFFF95, HandLaidPayload().text("b").u32(0x5).u32(0).identity()).bytes();
  const struct {
    const char* what;
    std::string file;
    const char* scripted;  // b's collision.enabled before the join
    const char* read;      // b's modifiers, its collision's enabled and resolve, and whether a heard of a hit
  } cases[] = {
      {"collision block, enabled", alone, "FALSE", "[[#collision], 1, 1, 1]"},
      {"collision block, disabled",
       HandLaidWorld().block(0xFFFFFF95, HandLaidPayload().text("b").u32(0x8).u32(0).identity()).bytes(), "TRUE",
       "[[#collision], 0, 0, 0]"},
      {"model and collision blocks, enabled", collisionFile(0x5), "FALSE", "[[#collision], 1, 1, 1]"},
      {"model and collision blocks, disabled", collisionFile(0x8), "TRUE", "[[#collision], 0, 0, 0]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBundle bundle;
    bundle.write("joins.w3d", c.file);
    authorCollisionMovie(bundle, {{"kMovie",
                                   "global gHits, gBall, gFrames\r"
                                   "on setUp w\r" +
                                       kTwoBalls +
                                       "  a.collision.setCollisionCallback(#onHit, 0)\r"
                                       "  gBall.collision.enabled = " +
                                       c.scripted +
                                       "\r"
                                       "  gBall.collision.resolve = FALSE\r"
                                       "  gHits = 0\r"
                                       "  gFrames = 0\r"
                                       "  w.loadFile(the moviePath & \"joins.w3d\", FALSE)\r"
                                       "end\r"
                                       "on onHit me, data\r"
                                       "  gHits = gHits + 1\r"
                                       "end"},
                                  {"kFrame",
                                   "global gHits, gBall, gFrames\r"
                                   "on exitFrame\r"
                                   "  if voidP(gHits) then setUp(member(1))\r"
                                   "  else gBall.translate(-30, 0, 0)\r"
                                   "  gFrames = gFrames + 1\r"
                                   "  if gFrames = 12 then\r"
                                   "    c = gBall.collision\r"
                                   "    put [gBall.modifier, c.enabled, c.resolve, gHits > 0]\r"
                                   "    halt\r"
                                   "  end if\r"
                                   "  go the frame\r"
                                   "end"}});
    HeadlessPlayer player(bundle);
    player.tick(80);
    EXPECT_EQ(player.output(), c.read);
  }
}

// Boxes that meet by their bounding boxes say which way they met: a box moved onto another along -x is met face on.
TEST(CollisionModifier, BoxesMeetAlongTheFaceBetweenThem) {
  TestBundle bundle;
  const ScriptTexts texts = {
      {"kMovie",
       "global gHits, gBox\r"
       "on setUp w\r"
       "  r = w.newModelResource(\"r\", #box)\r"
       "  a = w.newModel(\"a\", r)\r"
       "  gBox = w.newModel(\"b\", r)\r"
       "  gBox.translate(200, 0, 0)\r"
       "  a.addModifier(#collision)\r"
       "  gBox.addModifier(#collision)\r"
       "  a.collision.mode = #box\r"
       "  gBox.collision.mode = #box\r"
       "  a.collision.setCollisionCallback(#onHit, 0)\r"
       "  gHits = 0\r"
       "end\r"
       "on onHit me, data\r"
       "  gHits = gHits + 1\r"
       "  if gHits = 1 then put [data.modelA, data.collisionNormal]\r"
       "end"},
      {"kFrame",
       "global gHits, gBox\r"
       "on exitFrame\r"
       "  if voidP(gHits) then setUp(member(1))\r"
       "  else gBox.translate(-30, 0, 0)\r"
       "  go the frame\r"
       "end"},
  };
  authorCollisionMovie(bundle, texts);
  HeadlessPlayer player(bundle);
  player.tick(20);
  EXPECT_EQ(player.output().substr(0, player.output().find('\n')), "[model(\"a\"), vector(-1.0000, 0.0000, 0.0000)]")
      << player.output();
}

// A box scaled three times, 150 across, meets a cube of side 50 by their boxes as soon as they overlap, whichever of
// the two is scaled, and a ball of radius 25.1153 meets the scaled box as soon as it comes within its radius of the
// box: coming 10 a frame along x from 300, each first touches with its centre at x = 100 and is backed off to 102, a
// box's corner 2 from the other's face, the ball's centre 27 from the scaled box's face at 75, its contact one radius
// ahead of where it touched. Before, the test on the moving box's own axes measured it three times too small, so the
// scaled box went on to x = 30, two thirds of the way into the cube, before the two met, and was left inside it at 34
// with a corner at x = -41, beyond the cube's far side; and the ball's distance from the scaled box was taken in the
// box's own units, a third of the world's, so that the ball was met at x = 150, 50 short of the box's face.
TEST(CollisionModifier, AScaledBoxMeetsAModelWhereItsFacesReachIt) {
  struct Case {
    const char* scaled;
    const char* kind;
    const char* seen;
  };
  const Case cases[] = {
      {"gBox", "#box",
       "[vector(27.0000, 75.0000, -75.0000), vector(-1.0000, 0.0000, 0.0000)] | vector(102.0000, 0.0000, 0.0000)"},
      {"a", "#box",
       "[vector(77.0000, 25.0000, -25.0000), vector(-1.0000, 0.0000, 0.0000)] | vector(102.0000, 0.0000, 0.0000)"},
      {"a", "#sphere",
       "[vector(74.8847, 0.0000, 0.1164), vector(-1.0000, 0.0000, 0.0000)] | vector(102.0000, 0.0000, 0.0000)"},
  };
  for (const Case& c : cases) {
    TestBundle bundle;
    authorCollisionMovie(bundle, {{"kMovie", std::string("global gHits, gBox\r"
                                                         "on setUp w, kind\r"
                                                         "  a = w.newModel(\"a\", w.newModelResource(\"r\", #box))\r"
                                                         "  gBox = w.newModel(\"b\", w.newModelResource(\"s\", kind))\r"
                                                         "  ") +
                                                 c.scaled +
                                                 ".scale(3, 3, 3)\r"
                                                 "  gBox.translate(300, 0, 0, #world)\r"
                                                 "  a.addModifier(#collision)\r"
                                                 "  gBox.addModifier(#collision)\r"
                                                 "  a.collision.mode = #box\r"
                                                 "  gBox.collision.mode = kind\r"
                                                 "  a.collision.setCollisionCallback(#onHit, 0)\r"
                                                 "  gHits = 0\r"
                                                 "end\r"
                                                 "on onHit me, data\r"
                                                 "  gHits = gHits + 1\r"
                                                 "  if gHits = 1 then put [data.pointOfContact, data.collisionNormal]\r"
                                                 "end"},
                                  {"kFrame", std::string("global gHits, gBox, gSaid\r"
                                                         "on exitFrame\r"
                                                         "  if voidP(gHits) then setUp(member(1), ") +
                                                 c.kind +
                                                 ")\r"
                                                 "  else if gHits = 0 then gBox.translate(-10, 0, 0, #world)\r"
                                                 "  else if voidP(gSaid) then\r"
                                                 "    put gBox.transform.position\r"
                                                 "    gSaid = 1\r"
                                                 "  end if\r"
                                                 "  go the frame\r"
                                                 "end"}});
    HeadlessPlayer player(bundle);
    player.tick(90);
    EXPECT_EQ(replacingAll(player.output(), "\n", " | "), c.seen) << c.scaled << " " << c.kind;
  }
}

// A box 60 high coming 60 a frame along x at a cube of side 50 meets it on the cube's face towards it, at its own
// corner nearest that face, however it is turned about y: unturned or turned half round it is backed off from 20 to
// x = 56, 6 from the face; turned -120 degrees it reaches 34.1506 towards the cube and is apart only at 68, its near
// edge 8.8494 from the face. Before, the corner nearest beyond any face of the cube was taken: the box's top stands 5
// above the cube's, so the contact was a top corner and the normal pointed down, from the corner on the far side at
// x = 102.1506 when turned -120; turned half round, a corner standing a rounding's width off the cube's side gave the
// normal (0, 0, 1).
// With the cube turned 45 degrees about y, its edge standing 35.3553 towards the box, the two part along the box's own
// axis, beyond no face of the cube: backed off from 20 to 68, the box's near face 7.6447 from that edge, they meet
// across the box's near face at the cube's corner nearest it, (35.3553, 25, 0), the normal (-1, 0, 0). Before, the
// box's top corner, 5 above the cube's top, was taken with the normal (0, -1, 0). The cube mirrored along x, as a
// scale of -1 makes it, meets the box as the same cube unmirrored does; before, the faces of a mirrored box were taken
// facing into it, and the box met the cube across a face on the cube's far side, at the box's top corner (43, 30).
TEST(CollisionModifier, ATallerOrTurnedBoxMeetsABoxOnTheFaceItCameAt) {
  struct Case {
    const char* cubeScale;
    const char* cubeTurn;
    const char* turn;
    const char* seen;
  };
  const Case cases[] = {
      {"1", "0", "0", "[31.0000, 30.0000, vector(-1.0000, 0.0000, 0.0000)]"},
      {"1", "0", "-120", "[33.8494, 30.0000, vector(-1.0000, 0.0000, 0.0000)]"},
      {"1", "0", "180", "[31.0000, 30.0000, vector(-1.0000, 0.0000, 0.0000)]"},
      {"1", "45", "0", "[35.3553, 25.0000, vector(-1.0000, 0.0000, 0.0000)]"},
      {"-1", "45", "0", "[35.3553, 25.0000, vector(-1.0000, 0.0000, 0.0000)]"},
  };
  for (const auto& [cubeScale, cubeTurn, turn, seen] : cases) {
    TestBundle bundle;
    authorCollisionMovie(bundle, {{"kMovie",
                                   "global gHits, gBox\r"
                                   "on setUp w, cubeScale, cubeTurn, turn\r"
                                   "  a = w.newModel(\"a\", w.newModelResource(\"r\", #box))\r"
                                   "  a.scale(cubeScale, 1, 1)\r"
                                   "  a.rotate(0, cubeTurn, 0)\r"
                                   "  q = w.newModelResource(\"q\", #box)\r"
                                   "  q.height = 60\r"
                                   "  gBox = w.newModel(\"b\", q)\r"
                                   "  gBox.rotate(0, turn, 0)\r"
                                   "  gBox.translate(200, 0, 0, #world)\r"
                                   "  a.addModifier(#collision)\r"
                                   "  gBox.addModifier(#collision)\r"
                                   "  a.collision.mode = #box\r"
                                   "  gBox.collision.mode = #box\r"
                                   "  a.collision.setCollisionCallback(#onHit, 0)\r"
                                   "  gHits = 0\r"
                                   "end\r"
                                   "on onHit me, data\r"
                                   "  gHits = gHits + 1\r"
                                   "  p = data.pointOfContact\r"
                                   "  if gHits = 1 then put [p.x, p.y, data.collisionNormal]\r"
                                   "end"},
                                  {"kFrame", std::string("global gHits, gBox\r"
                                                         "on exitFrame\r"
                                                         "  if voidP(gHits) then setUp(member(1), ") +
                                                 cubeScale + ", " + cubeTurn + ", " + turn +
                                                 ")\r"
                                                 "  else gBox.translate(-60, 0, 0, #world)\r"
                                                 "  go the frame\r"
                                                 "end"}});
    HeadlessPlayer player(bundle);
    player.tick(12);
    EXPECT_EQ(player.output().substr(0, player.output().find('\n')), seen)
        << cubeScale << " " << cubeTurn << " " << turn;
  }
}

// A cube turned 45 degrees about z in a group scaled three times along x is a rhombus whose corners stand 106.0660
// along x and 35.3553 along y, and a ball of radius 25.1153 coming down the diagonal a unit a frame from (150, 150)
// meets it by its sphere once its centre (t, t) comes within its radius of the rhombus's upper right side, whose
// normal is (1, 3) / sqrt(10): 1.2649 t - 33.5410 is 25.1153 at t = 46.3720, so the two are first met with the ball
// at (46, 46), the contact one radius from it down the diagonal. Before, the way out of the box was the point clamped
// to it in the box's own axes, which a placement that shears makes longer than the way to the nearest side: the ball
// went on to (38, 38), 9 units into the rhombus, before the two met.
TEST(CollisionModifier, ABallMeetsABoxTurnedInAnUnevenlyScaledGroupWhereItsSideIs) {
  TestBundle bundle;
  authorCollisionMovie(bundle, {{"kMovie",
                                 "global gHits, gBall\r"
                                 "on setUp w\r"
                                 "  g = w.newGroup(\"g\")\r"
                                 "  g.scale(3, 1, 1)\r"
                                 "  a = w.newModel(\"a\", w.newModelResource(\"r\", #box))\r"
                                 "  a.rotate(0, 0, 45)\r"
                                 "  g.addChild(a, #preserveParent)\r"
                                 "  gBall = w.newModel(\"b\", w.newModelResource(\"s\", #sphere))\r"
                                 "  gBall.translate(150, 150, 0, #world)\r"
                                 "  a.addModifier(#collision)\r"
                                 "  gBall.addModifier(#collision)\r"
                                 "  a.collision.mode = #box\r"
                                 "  a.collision.setCollisionCallback(#onHit, 0)\r"
                                 "  gHits = 0\r"
                                 "end\r"
                                 "on onHit me, data\r"
                                 "  gHits = gHits + 1\r"
                                 "  if gHits = 1 then put [data.pointOfContact, data.collisionNormal]\r"
                                 "end"},
                                {"kFrame",
                                 "global gHits, gBall\r"
                                 "on exitFrame\r"
                                 "  if voidP(gHits) then setUp(member(1))\r"
                                 "  else if gHits = 0 then gBall.translate(-1, -1, 0, #world)\r"
                                 "  go the frame\r"
                                 "end"}});
  HeadlessPlayer player(bundle);
  player.tick(400);
  EXPECT_EQ(player.output(), "[vector(28.2408, 28.2408, 0.1164), vector(-0.7071, -0.7071, 0.0000)]");
}

// A ball that meets a box by its bounding sphere touches it where the sweep found the two touching: the ball's
// sphere, of radius 25.1153 about a centre 0.1164 off its origin in z, touches the box of half-side 25 first with its
// origin at x = 50, whether it stepped there 30 units a frame or crossed the whole box in one step, cut into 64
// sub-steps of 6.25 units (the square of 400 over the sphere's diameter, rounded up). The contact lies one radius
// ahead of the centre along the ball's way, on the box's face. Before, the one-step crossing placed it ahead of
// where the script had put the ball, beyond the box at x = -225.1153.
TEST(CollisionModifier, ABallMeetsABoxOnItsFaceHoweverFarItMovedInAStep) {
  for (const char* move : {"    gBall.translate(-30, 0, 0)\r", "    if gHits = 0 then gBall.translate(-400, 0, 0)\r"}) {
    TestBundle bundle;
    authorCollisionMovie(bundle, {{"kMovie", twoBallsHitting("  if gHits = 1 then put data.pointOfContact\r")},
                                  {"kFrame", std::string("global gHits, gBall\r"
                                                         "on exitFrame\r"
                                                         "  if voidP(gHits) then\r"
                                                         "    setUp(member(1))\r"
                                                         "    member(1).model(\"a\").collision.mode = #box\r"
                                                         "  else\r") +
                                                 move + "  end if\r  go the frame\rend"}});
    HeadlessPlayer player(bundle);
    player.tick(20);
    EXPECT_EQ(player.output().substr(0, player.output().find('\n')), "vector(24.8847, 0.0000, 0.1164)") << move;
  }
}

// A ball whose mesh stands off its model's origin meets another model where its mesh is: the mesh of radius 10 about
// (0, 0, 40) on a model at (200, 0, -40) has its centre at (200, 0, 0). Moved 400 to the left in one step, 64
// sub-steps of 6.25 (capped), it first comes within 10 + 25.1153 of the other's centre, (0, 0, 0.1164), at sub-step
// 27, centre x 31.25. Against a box of half-side 25 it touches there, 6.25 from the face, the contact one radius
// ahead at x 21.25. Against the other's sphere the sweep backs off towards sub-step 26 and is apart at 36.25, and the
// contact is half way between the spheres' near sides, ((25.1153, 0, 0.1164) + (26.25, 0, 0)) / 2. Turned 90
// degrees about y in the same step, the centre at f of the way is (200 - 400 f + 40 sin 90f, 0, -40 + 40 cos 90f):
// 35.62 from the other's centre at 31/64 and 30.66 at 32/64, so that its way in that sub-step, n = (-5.5473, 0,
// -0.6856) / 5.5895, leans off the line of its origin's. The box is met at 32/64, (28.2843, 0, -11.7157), 3.28 from
// the face, the contact one radius along n; the sphere is still touched at every back-off but the last, which leaves
// the centre at 31/64, (33.8316, 0, -11.0301), and the contact is half way between that centre + 10 n and the
// other's centre - 25.1153 n. Before, the box's contact kept the model's turn at the step's end, at (30, 0, -40), and
// the spheres' contacts took each model's origin for its sphere's centre, 20 units below where they met.
TEST(CollisionModifier, ABallOffItsOriginThatTurnsAsItMovesMeetsWhereItsMeshIs) {
  const std::string setUp =
      "global gHits, gBall, gMode\r"
      "on setUp w\r"
      "  a = w.newModel(\"a\", w.newModelResource(\"r\", #sphere))\r" +
      octahedron("m", "off", 0, 0, 40, 10) +
      "  gBall = w.newModel(\"b\", m)\r"
      "  gBall.translate(200, 0, -40)\r"
      "  a.addModifier(#collision)\r"
      "  gBall.addModifier(#collision)\r"
      "  a.collision.mode = gMode\r"
      "  a.collision.setCollisionCallback(#onHit, 0)\r"
      "  gHits = 0\r"
      "end\r"
      "on onHit me, data\r"
      "  gHits = gHits + 1\r"
      "  if gHits = 1 then put data.pointOfContact\r"
      "end";
  struct Case {
    const char* mode;
    int turn;
    const char* contact;
  };
  const Case cases[] = {{"#box", 0, "vector(21.2500, 0.0000, 0.0000)"},
                        {"#box", 90, "vector(18.3598, 0.0000, -12.9423)"},
                        {"#sphere", 0, "vector(25.6827, 0.0000, 0.0582)"},
                        {"#sphere", 90, "vector(24.4164, 0.0000, -4.5298)"}};
  for (const auto& [mode, turn, contact] : cases) {
    TestBundle bundle;
    authorCollisionMovie(bundle, {{"kMovie", setUp},
                                  {"kFrame",
                                   "global gHits, gBall, gMode\r"
                                   "on exitFrame\r"
                                   "  if voidP(gHits) then\r"
                                   "    gMode = " +
                                       std::string(mode) +
                                       "\r"
                                       "    setUp(member(1))\r"
                                       "  else if gHits = 0 then\r"
                                       "    gBall.translate(-400, 0, 0)\r"
                                       "    gBall.rotate(0, " +
                                       std::to_string(turn) +
                                       ", 0)\r"
                                       "  end if\r"
                                       "  go the frame\r"
                                       "end"}});
    HeadlessPlayer player(bundle);
    player.tick(10);
    EXPECT_EQ(player.output(), contact) << mode << " " << turn;
  }
}

// A paddle that only turns meets a ball along the way its mesh swings: a mesh of radius 10 about (50, 0, 0) on a
// model at (0, 0, 70), turned 90 degrees about y in one step, swings its centre from (50, 0, 70) to (0, 0, 20), a way
// of (-50, 0, -50), onto the still ball of radius 25.1153 about (0, 0, 0.1164), and the normal is the paddle's way.
// Met by the paddle's box, the contact is one of the ball's radii towards the paddle, (0.7071, 0, 0.7071) from the
// ball's centre; the ball met by its box touches the paddle's sphere one of the paddle's radii along its way from
// (0, 0, 20). Before, the paddle's origin did not move, so its way was none: the first gave the ball's centre and
// no normal at all, the second the paddle's centre. Sphere against sphere, the swing is backed off to 54 degrees,
// where the paddle's centre, (29.3893, 0, 29.5492), stands 41.59 from the ball's, beyond the 35.1153 at which they
// touch, and the contact lies half way between the ball's side and the paddle's; before, the two counted as models
// that had not moved, met half way between their origins, at (0, 0, 35), and the paddle swung on into the ball.
TEST(CollisionModifier, APaddleThatOnlyTurnsMeetsABallAlongTheWayItsMeshSwings) {
  const std::string setUp =
      "global gHits, gPad, gModes\r"
      "on setUp w\r"
      "  a = w.newModel(\"a\", w.newModelResource(\"r\", #sphere))\r" +
      octahedron("m", "pad", 50, 0, 0, 10) +
      "  gPad = w.newModel(\"p\", m)\r"
      "  gPad.translate(0, 0, 70)\r"
      "  a.addModifier(#collision)\r"
      "  gPad.addModifier(#collision)\r"
      "  a.collision.mode = gModes[1]\r"
      "  gPad.collision.mode = gModes[2]\r"
      "  a.collision.setCollisionCallback(#onHit, 0)\r"
      "  gHits = 0\r"
      "end\r"
      "on onHit me, data\r"
      "  gHits = gHits + 1\r"
      "  if gHits = 1 then put [data.modelB, data.pointOfContact, data.collisionNormal]\r"
      "end";
  const std::pair<const char*, const char*> cases[] = {
      {"#sphere, #box", "[model(\"p\"), vector(17.7592, 0.0000, 17.8757), vector(-0.7071, 0.0000, -0.7071)]"},
      {"#box, #sphere", "[model(\"p\"), vector(-7.0711, 0.0000, 12.9289), vector(-0.7071, 0.0000, -0.7071)]"},
      {"#sphere, #sphere", "[model(\"p\"), vector(20.0387, 0.0000, 20.1769), vector(-0.7071, 0.0000, -0.7071)]"}};
  for (const auto& [modes, seen] : cases) {
    TestBundle bundle;
    authorCollisionMovie(bundle, {{"kMovie", setUp},
                                  {"kFrame",
                                   "global gHits, gPad, gModes\r"
                                   "on exitFrame\r"
                                   "  if voidP(gHits) then\r"
                                   "    gModes = [" +
                                       std::string(modes) +
                                       "]\r"
                                       "    setUp(member(1))\r"
                                       "  else if gHits = 0 then\r"
                                       "    gPad.rotate(0, 90, 0)\r"
                                       "  end if\r"
                                       "  go the frame\r"
                                       "end"}});
    HeadlessPlayer player(bundle);
    player.tick(8);
    EXPECT_EQ(player.output(), seen) << modes;
  }
}

// A ball spun where it stands against another, their spheres overlapping, keeps turning: its sphere, 0.1164 off its
// origin, swings a little with each turn, but balls whose origins stay are met as they stand.
TEST(CollisionModifier, ABallSpunWhereItStandsAgainstAnotherKeepsItsSpin) {
  TestBundle bundle;
  authorCollisionMovie(bundle, {{"kMovie", twoBallsHitting("")},
                                {"kFrame",
                                 "global gHits, gBall\r"
                                 "on exitFrame\r"
                                 "  if voidP(gHits) then\r"
                                 "    setUp(member(1))\r"
                                 "    gBall.translate(-160, 0, 0)\r"
                                 "  else\r"
                                 "    gBall.rotate(0, 10, 0)\r"
                                 "  end if\r"
                                 "  if gHits = 3 then put [gBall.transform.rotation, gBall.worldPosition]\r"
                                 "  go the frame\r"
                                 "end"}});
  HeadlessPlayer player(bundle);
  player.tick(20);
  EXPECT_EQ(player.output().substr(0, player.output().find('\n')),
            "[vector(0.0000, 40.0000, 0.0000), vector(40.0000, 0.0000, 0.0000)]");
}

// A ball spun where it stands meets a ball coming at it head on, whichever way it spins: the mover, moved 30 to the
// left a frame from x 200, meets it along its travel, the normal on its side (1, 0, 0). The spun ball's sphere, 0.1164
// off its origin, turns with it. By its sphere at the 48 degrees the back-off leaves it (0.8 of the way from 40 to
// 50), the contact is half way between (25.1153 + 0.1164 sin 48, 0, 0.1164 cos 48) and the mover's near side at
// (30.8847, 0, 0.1164); met by the mover's box, it is 25.1153 along x from the spun sphere's centre, which at -60
// degrees (the sphere a frame later within reach) stands at (-0.1008, 0, 0.0582). Before, the spun ball's normal was
// the little swing of its sphere, so the contact lay round the ball as it spun, on its far side when spun the other
// way.
TEST(CollisionModifier, ABallSpunWhereItStandsMeetsABallComingAtItHeadOn) {
  const std::string movie =
      "global gHits, gBall, gA, gModes\r"
      "on setUp w\r"
      "  r = w.newModelResource(\"r\", #sphere)\r"
      "  gA = w.newModel(\"a\", r)\r"
      "  gBall = w.newModel(\"b\", r)\r"
      "  gBall.translate(200, 0, 0)\r"
      "  gA.addModifier(#collision)\r"
      "  gBall.addModifier(#collision)\r"
      "  gA.collision.mode = gModes[1]\r"
      "  gBall.collision.mode = gModes[2]\r"
      "  gBall.collision.setCollisionCallback(#onHit, 0)\r"
      "  gHits = 0\r"
      "end\r"
      "on onHit me, data\r"
      "  gHits = gHits + 1\r"
      "  if gHits = 1 then put [data.pointOfContact, data.collisionNormal]\r"
      "end";
  struct Case {
    const char* modes;
    int spin;
    const char* seen;
  };
  const Case cases[] = {
      {"#sphere, #sphere", 10, "[vector(28.0433, 0.0000, 0.0972), vector(1.0000, -0.0000, -0.0000)]"},
      {"#sphere, #sphere", -10, "[vector(27.9567, 0.0000, 0.0972), vector(1.0000, -0.0000, -0.0000)]"},
      {"#sphere, #box", -10, "[vector(25.0145, 0.0000, 0.0582), vector(1.0000, -0.0000, -0.0000)]"}};
  for (const auto& [modes, spin, seen] : cases) {
    TestBundle bundle;
    authorCollisionMovie(bundle, {{"kMovie", movie},
                                  {"kFrame",
                                   "global gHits, gBall, gA, gModes\r"
                                   "on exitFrame\r"
                                   "  if voidP(gHits) then\r"
                                   "    gModes = [" +
                                       std::string(modes) +
                                       "]\r"
                                       "    setUp(member(1))\r"
                                       "  else\r"
                                       "    gBall.translate(-30, 0, 0)\r"
                                       "    gA.rotate(0, " +
                                       std::to_string(spin) +
                                       ", 0)\r"
                                       "  end if\r"
                                       "  go the frame\r"
                                       "end"}});
    HeadlessPlayer player(bundle);
    player.tick(20);
    EXPECT_EQ(player.output(), seen) << modes << " " << spin;
  }
}

// A ball spun where it stands against a still box, or a box spun against a still ball, meets it as two balls standing
// do, whichever way it spins: half way between their origins, the normals (0, 0, 1) and (0, 0, -1), and it keeps its
// spin. Before, the contact lay round the spun primitive ball as its sphere, 0.1164 off its origin, swung, on its far
// side when spun the other way, a ball centred on its origin read a normal of length 0 and its own centre as the
// contact, and each step backed the spun model off to where it stood before its turn, so it never turned.
TEST(CollisionModifier, AModelSpunWhereItStandsAgainstAStillOneMeetsItAsItStands) {
  const std::string movie =
      "global gHits, gA, gSpun\r"
      "on setUp w, modes, centred\r"
      "  r = w.newModelResource(\"r\", #sphere)\r"
      "  if centred then\r" +
      octahedron("r", "c", 0, 0, 0, 25) +
      "  end if\r"
      "  gA = w.newModel(\"a\", r)\r"
      "  b = w.newModel(\"b\", w.newModelResource(\"s\", #sphere))\r"
      "  b.translate(45, 0, 0)\r"
      "  gA.addModifier(#collision)\r"
      "  b.addModifier(#collision)\r"
      "  gA.collision.mode = modes[1]\r"
      "  b.collision.mode = modes[2]\r"
      "  b.collision.setCollisionCallback(#onHit, 0)\r"
      "  gHits = 0\r"
      "  gSpun = 0\r"
      "end\r"
      "on onHit me, data\r"
      "  gHits = gHits + 1\r"
      "  if gHits = 1 then put [data.modelB, data.pointOfContact, data.collisionNormal]\r"
      "end";
  struct Case {
    const char* modes;
    bool centred;
    int spin;
  };
  const Case cases[] = {{"#sphere, #box", false, 10},
                        {"#sphere, #box", false, -10},
                        {"#box, #sphere", false, -10},
                        {"#sphere, #box", true, 10},
                        {"#box, #sphere", true, 10}};
  for (const auto& [modes, centred, spin] : cases) {
    TestBundle bundle;
    authorCollisionMovie(bundle, {{"kMovie", movie},
                                  {"kFrame",
                                   "global gHits, gA, gSpun\r"
                                   "on exitFrame\r"
                                   "  if voidP(gHits) then\r"
                                   "    setUp(member(1), [" +
                                       std::string(modes) + "], " + (centred ? "1" : "0") +
                                       ")\r"
                                       "  else if gSpun < 4 then\r"
                                       "    gA.rotate(0, " +
                                       std::to_string(spin) +
                                       ", 0)\r"
                                       "    gSpun = gSpun + 1\r"
                                       "  else if gSpun = 4 then\r"
                                       "    put gA.transform.rotation\r"
                                       "    gSpun = 5\r"
                                       "  end if\r"
                                       "  go the frame\r"
                                       "end"}});
    HeadlessPlayer player(bundle);
    player.tick(20);
    EXPECT_EQ(player.output(),
              "[model(\"a\"), vector(22.5000, 0.0000, 0.0000), vector(0.0000, 0.0000, 1.0000)]\n"
              "vector(0.0000, " +
                  std::string(spin > 0 ? "40" : "-40") + ".0000, 0.0000)")
        << modes << " " << centred << " " << spin;
  }
}

// A bar swung about its middle onto a ball meets it on the ball's side towards the bar, whichever model was made
// first: the bar, 120 long, turned 10 degrees a frame in box mode, reaches the ball at z 45 in its fifth turn and is
// backed off to 48 degrees, and the contact lies one radius (25.1153) from the ball's centre (0, 0, 45.1164) towards
// the bar's, the bar's normal (0, 0, 1). Before, neither the bar's nor the ball's centre moved, so the normal had no
// length and the contact was the ball's centre.
TEST(CollisionModifier, ABarSwungAboutItsMiddleOntoABallMeetsItOnItsNearSide) {
  const std::string movie =
      "global gHits, gBar\r"
      "on setUp w, barFirst\r"
      "  r = w.newModelResource(\"bar\", #box)\r"
      "  r.width = 120\r"
      "  r.height = 10\r"
      "  r.length = 10\r"
      "  if barFirst then\r"
      "    gBar = w.newModel(\"bar\", r)\r"
      "    b = w.newModel(\"ball\", w.newModelResource(\"s\", #sphere))\r"
      "  else\r"
      "    b = w.newModel(\"ball\", w.newModelResource(\"s\", #sphere))\r"
      "    gBar = w.newModel(\"bar\", r)\r"
      "  end if\r"
      "  b.translate(0, 0, 45)\r"
      "  gBar.addModifier(#collision)\r"
      "  b.addModifier(#collision)\r"
      "  gBar.collision.mode = #box\r"
      "  b.collision.setCollisionCallback(#onHit, 0)\r"
      "  gHits = 0\r"
      "end\r"
      "on onHit me, data\r"
      "  gHits = gHits + 1\r"
      "  p = data.pointOfContact\r"
      "  n = data.collisionNormal\r"
      "  if gHits = 1 then put [data.modelB, p.z, n.z, abs(p.x) + abs(p.y) + abs(n.x) + abs(n.y) < 0.0001]\r"
      "end";
  for (const char* barFirst : {"1", "0"}) {
    TestBundle bundle;
    authorCollisionMovie(bundle, {{"kMovie", movie},
                                  {"kFrame",
                                   "global gHits, gBar\r"
                                   "on exitFrame\r"
                                   "  if voidP(gHits) then\r"
                                   "    setUp(member(1), " +
                                       std::string(barFirst) +
                                       ")\r"
                                       "  else if gHits = 0 then\r"
                                       "    gBar.rotate(0, 10, 0)\r"
                                       "  end if\r"
                                       "  go the frame\r"
                                       "end"}});
    HeadlessPlayer player(bundle);
    player.tick(25);
    EXPECT_EQ(player.output(), "[model(\"bar\"), 20.0011, 1.0000, 1]") << barFirst;
  }
}

// Balls meet along the line of the moving one's travel, and what the handler is given cannot be written: writing a
// property it has is refused as read-only, not as one it lacks.
TEST(CollisionModifier, BallsMeetAlongTheLineOfTravel) {
  TestBundle bundle;
  const ScriptTexts texts = {
      {"kMovie", twoBallsHitting("  if gHits > 2 then exit\r"
                                 "  put [data.modelA, data.collisionNormal]\r"
                                 "  if gHits = 1 then data.modelA = 0\r"
                                 "  else data.teapot = 0\r")},
      {"kFrame", twoBallsStepping("")},
  };
  authorCollisionMovie(bundle, texts);
  HeadlessPlayer player(bundle);
  player.tick(20);
  EXPECT_EQ(player.output(),
            "[model(\"a\"), vector(-1.0000, 0.0000, 0.0000)]\nerror 57\n"
            "[model(\"a\"), vector(-1.0000, 0.0000, 0.0000)]\nerror 55");
}

// Two balls meet, the second with a handler that keeps the collision data: once the handler has returned, what it
// kept still shows the pair from its side.
TEST(CollisionModifier, KeptCollisionDataShowsThePairFromItsHandlersSide) {
  TestBundle bundle;
  authorCollisionMovie(bundle, {{"kMovie",
                                 "global gKept, gBall\r"
                                 "on setUp w\r" +
                                     kTwoBalls +
                                     "  gBall.collision.setCollisionCallback(#onB, 0)\r"
                                     "end\r"
                                     "on onB me, data\r"
                                     "  put [\"b\", data.modelA, data.modelB]\r"
                                     "  gKept = data\r"
                                     "end"},
                                {"kFrame",
                                 "global gKept, gBall\r"
                                 "on exitFrame\r"
                                 "  if voidP(gBall) then setUp(member(1))\r"
                                 "  else if voidP(gKept) then gBall.translate(-30, 0, 0)\r"
                                 "  else put [\"kept\", gKept.modelA, gKept.modelB]\r"
                                 "  go the frame\r"
                                 "end"}});
  HeadlessPlayer player(bundle);
  player.tick(20);
  const std::string expected = "[\"b\", model(\"b\"), model(\"a\")]\n[\"kept\", model(\"b\"), model(\"a\")]";
  const std::string output = player.output();
  EXPECT_EQ(output.substr(0, expected.size()), expected) << output;
}

// Three balls that overlap from the start make three pairs in one step. A handler of any collision that deletes two
// of them hears of the first pair alone: the pairs whose models left the world are not handed on.
TEST(CollisionModifier, AHandlerThatDeletesTheModelsHearsNoMoreOfThem) {
  TestBundle bundle;
  authorCollisionMovie(bundle, {{"kMovie",
                                 "on setUp w\r"
                                 "  r = w.newModelResource(\"r\", #sphere)\r"
                                 "  repeat with place in [0, 5, -5]\r"
                                 "    b = w.newModel(\"b\" & w.modelCount(), r)\r"
                                 "    b.translate(place, 0, 0)\r"
                                 "    b.addModifier(#collision)\r"
                                 "  end repeat\r"
                                 "  w.registerForEvent(#collideAny, #onAny, 0)\r"
                                 "end\r"
                                 "on onAny me, data\r"
                                 "  put [data.modelA, data.modelB]\r"
                                 "  member(1).deleteModel(\"b0\")\r"
                                 "  member(1).deleteModel(\"b1\")\r"
                                 "end"},
                                {"kFrame",
                                 "global gMade\r"
                                 "on exitFrame\r"
                                 "  if voidP(gMade) then setUp(member(1))\r"
                                 "  gMade = 1\r"
                                 "  go the frame\r"
                                 "end"}});
  HeadlessPlayer player(bundle);
  player.tick(20);
  EXPECT_EQ(player.output(), "[model(\"b0\"), model(\"b1\")]");
}

// Forty balls of radius 25 in a row 45 apart, made in an order that is not the row's, touch their neighbours and no
// other: the sweep that finds the pairs must hand on exactly the 39 pairs of neighbours, each named by both balls.
TEST(CollisionModifier, ARowOfBallsMeetsOnlyItsNeighbours) {
  TestBundle bundle;
  const ScriptTexts texts = {
      {"kMovie",
       "global gPairs\r"
       "on setUp w\r"
       "  gPairs = [:]\r"
       "  r = w.newModelResource(\"r\", #sphere)\r"
       "  r.radius = 25\r"
       "  repeat with i = 0 to 39\r"
       "    place = (i * 7) mod 40\r"
       "    b = w.newModel(\"b\" & place, r)\r"
       "    b.translate(place * 45 - 900, 0, -2000)\r"
       "    b.addModifier(#collision)\r"
       "    b.collision.resolve = 0\r"
       "    b.collision.setCollisionCallback(#onHit, 0)\r"
       "  end repeat\r"
       "end\r"
       "on onHit me, data\r"
       "  a = integer(data.modelA.name.char[2..3])\r"
       "  b = integer(data.modelB.name.char[2..3])\r"
       "  setaProp(gPairs, min(a, b) * 100 + max(a, b), 1)\r"
       "end"},
      {"kFrame",
       "global gPairs\r"
       "on exitFrame\r"
       "  if voidP(gPairs) then setUp(member(1))\r"
       "  else\r"
       "    far = 0\r"
       "    repeat with i = 1 to gPairs.count\r"
       "      p = getPropAt(gPairs, i)\r"
       "      if p mod 100 - p / 100 <> 1 then far = far + 1\r"
       "    end repeat\r"
       "    put [gPairs.count, far]\r"
       "  end if\r"
       "  go the frame\r"
       "end"},
  };
  authorCollisionMovie(bundle, texts);
  HeadlessPlayer player(bundle);
  player.tick(6);
  const std::string output = player.output();
  EXPECT_NE(output.find("[39, 0]"), std::string::npos) << output;
  EXPECT_EQ(output.find("[40,"), std::string::npos) << output;
}

// A ball made a hundred thousand times smaller meets a ball of radius 25 as a ball of its own size, and keeps that
// size where the collision stops it. It moves 2 a frame from 26 to 24, taking 64 sub-steps of 1/32: the centres of
// the two tessellated spheres, whose bounds reach 25.1153 and sit 0.1164 up z, come within reach at the 29th, at
// 25.09375, and the back-off from the 28th, at 25.125, finds them apart at 0.2 of the way, at 25.11875. Before, the
// stopped ball came back at scale 1, as the edit that put the scale back refused factors below 1e-4.
TEST(CollisionModifier, AVerySmallBallKeepsItsSizeWhereItStops) {
  TestBundle bundle;
  authorCollisionMovie(bundle, {{"kMovie",
                                 "global gBall\r"
                                 "on setUp w\r"
                                 "  r = w.newModelResource(\"r\", #sphere)\r"
                                 "  a = w.newModel(\"a\", r)\r"
                                 "  gBall = w.newModel(\"b\", r)\r"
                                 "  repeat with factor in [0.01, 0.01, 0.1]\r"
                                 "    gBall.scale(factor, factor, factor)\r"
                                 "  end repeat\r"
                                 "  gBall.translate(26, 0, 0)\r"
                                 "  a.addModifier(#collision)\r"
                                 "  gBall.addModifier(#collision)\r"
                                 "end"},
                                {"kFrame",
                                 "global gBall, gFrames\r"
                                 "on exitFrame\r"
                                 "  if voidP(gBall) then setUp(member(1))\r"
                                 "  else\r"
                                 "    gFrames = gFrames + 1\r"
                                 "    if gFrames = 1 then gBall.translate(-2, 0, 0)\r"
                                 "    if gFrames = 3 then put [integer(gBall.transform.scale.x * 100000), "
                                 "integer(gBall.boundingSphere[2] * 1000000), integer(gBall.worldPosition.x * 1000)]\r"
                                 "  end if\r"
                                 "  go the frame\r"
                                 "end"}});
  HeadlessPlayer player(bundle);
  player.tick(12);
  EXPECT_EQ(player.output(), "[1, 251, 25119]");
}

// The collision parameters of two models, linked through their `param,` property: a link that would lead back to the
// first is refused, so that no walk along the chain goes on for ever.
TEST(CollisionModifier, AParameterChainThatLeadsBackIsRefused) {
  AuthoringSession session;
  session.run(replacingAll(
      kBall + "c = m.newModel(\"c\", m.newModelResource(\"s\", #sphere));c.addModifier(#collision)", ";", "\n"));
  CZun3dAsset* asset = testing_world::memberAsset(session);
  ASSERT_TRUE(asset && asset->ScriptWorld());
  CZun3dWorld& world = *asset->ScriptWorld();
  const auto services = query<IZunMmXValueServices>(asset->callback());
  ASSERT_TRUE(services);
  const Symbol next = sym_NameStoreFind("param,");
  ScriptValue values[2];
  Ref<IZunMmXValue> objects[2];
  for (int at = 0; at < 2; ++at) {
    Ref<QLXMarker> found;
    ASSERT_EQ(world.byName(Family3d::Models, at == 0 ? "b" : "c", found), kOk);
    const Ref<QLXMarker> param = FindModifierObject(world, *qlxQuery<QLXModel>(found), sym_NameStoreFind("collision"));
    ASSERT_TRUE(param);
    ASSERT_EQ(world.valueOf(Family3d::ModelResources, param.get(), values[at]), kOk);
    ASSERT_EQ(services->ValueToXValue(values[at], objects[at]), kOk);
  }
  EXPECT_EQ(objects[0]->SetProp(next, {}, values[1]), kOk);
  EXPECT_EQ(objects[1]->SetProp(next, {}, values[0]), kErrBadParam);
  EXPECT_EQ(objects[0]->SetProp(next, {}, values[0]), kErrBadParam);
  ScriptValue after;
  ASSERT_EQ(objects[1]->GetProp(values[1], next, {}, after), kOk);
  EXPECT_EQ(after.integer(), 0);
  ASSERT_EQ(objects[0]->GetProp(values[0], next, {}, after), kOk);
  EXPECT_TRUE(after.isObject());
  // Cut again, so that the chains let go of each other.
  EXPECT_EQ(objects[0]->SetProp(next, {}, ScriptValue(0)), kOk);
}

// Other components read and set the physics modifier's factors on a percent scale, clamped to 0..100, through the
// modifier's wrapper; once the world is reset the wrapper refuses them.
TEST(CollisionModifier, PhysicsFactorsAreSetAsPercentages) {
  AuthoringSession session;
  session.run(replacingAll(kBall, ";", "\n"));
  CZun3dAsset* asset = testing_world::memberAsset(session);
  ASSERT_TRUE(asset && asset->ScriptWorld());
  CZun3dWorld& world = *asset->ScriptWorld();
  Ref<QLXMarker> found;
  ASSERT_EQ(world.byName(Family3d::Models, "b", found), kOk);
  Ref<QLXModifier> modifier = ModelResourceOf(world, *qlxQuery<QLXModel>(found));
  while (modifier && !dynamic_cast<CQLXPhysicsModifier*>(modifier.get())) modifier = modifier->GetNextModifier();
  ASSERT_TRUE(modifier);
  auto* engine = dynamic_cast<CQLXPhysicsModifier*>(modifier.get());
  ScriptValue value;
  ASSERT_EQ(world.valueOf(Family3d::ModelResources, modifier.get(), value), kOk);
  const auto physics = query<IZun3dGenPhysics>(*WrapperOf(*modifier));
  ASSERT_TRUE(physics);

  float a = -1, b = -1, stored = 0;
  EXPECT_EQ(physics->getFactorA(a), kOk);
  EXPECT_EQ(physics->getFactorB(b), kOk);
  EXPECT_FLOAT_EQ(a, 4);
  EXPECT_FLOAT_EQ(b, 8);
  const struct {
    float set, read, engine;
  } cases[] = {{150, 100, -1}, {-5, 0, 0}, {25, 25, -0.25f}, {std::nanf(""), 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(physics->setFactorA(c.set), kOk);
    EXPECT_EQ(physics->getFactorA(a), kOk);
    EXPECT_FLOAT_EQ(a, c.read) << c.set;
    engine->GetCoefficient1(&stored);
    EXPECT_FLOAT_EQ(stored, c.engine) << c.set;
  }
  EXPECT_EQ(physics->setFactorB(50), kOk);
  EXPECT_EQ(physics->getFactorB(b), kOk);
  EXPECT_FLOAT_EQ(b, 50);
  EXPECT_EQ(physics->setModelResourceNumber(3), kOk);

  world.detachWrappers();
  EXPECT_EQ(physics->getFactorA(a), kErr3dGone);
  EXPECT_EQ(physics->setFactorB(1), kErr3dGone);
  EXPECT_EQ(physics->setModelResourceNumber(1), kErr3dGone);
}

}  // namespace
}  // namespace ruvi
