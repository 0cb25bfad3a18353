// Skinned models of world files on the stage: a movie whose sprite shows a skeleton's skin as a motion poses it.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "3d/support/skinned_world.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

using namespace skinned_world;

// The start of a sprite's beginSprite that shows the world on blue and reads the skin's file and then the motion's
// file into it, leaving the member in `w`.
std::string loadingSkinAndMotion(const std::string& file, const std::string& motion) {
  return fmt::format(
      "on beginSprite me\n  w = sprite(1).member\n  w.bgColor = rgb(0, 0, 255)\n  w.loadFile(\"{}\")\n"
      "  w.loadFile(\"{}\", FALSE)\n",
      file, motion);
}

// The same start for a leg whose pelvis rests at (-40, 0, 0), the thigh's skin the quad from x -30 to -10, 12 high,
// and a motion "still" that keys only the thigh, so it has no track for the root.
std::string loadingTheLeg(TestBundle& bundle) {
  const std::vector<LaidVertex> vertices = {{{-30, -6, 0}, 1}, {{-10, -6, 0}, 1}, {{-10, 6, 0}, 1}, {{-30, 6, 0}, 1}};
  const std::string file = bundle.write(
      "leg.w3d",
      skinnedMesh({{"Bip Pelvis", -1, 10, {-40, 0, 0}}, {"Bip R Thigh", 0, 20}}, vertices, {{0, 1, 2}, {0, 2, 3}}));
  return loadingSkinAndMotion(file, bundle.write("still.w3d", keyedMotion("still", "Bip R Thigh", {0, 0, 0}, {{}}, 1)));
}

// A behaviour that loads the leg and gives it a bones player, which plays "still" from the third frame; `eachFrame`
// follows in its exitFrame, where `frames` counts the frames and `k` is the leg's model.
std::string theLegPlayingStill(TestBundle& bundle, std::string_view eachFrame) {
  return loadingTheLeg(bundle) +
         "  w.newModel(\"k\", w.modelResource(\"tri\")).addModifier(#bonesPlayer)\nend\non exitFrame me\n"
         "  global frames\n  frames = frames + 1\n  k = sprite(1).member.model(\"k\")\n"
         "  if frames = 3 then k.bonesPlayer.play(\"still\")\n" +
         std::string(eachFrame) + "end\n";
}

// A bone that a motion scales draws its skin out to its scaled tip, and its child's skin starts there: the skin is
// drawn with each bone's own matrix, translation, turn and scale, so a child placed anywhere but where that matrix
// puts the parent's tip tears the skin at the joint or folds it over. Pelvis 10 long, thigh and calf 20 each, the
// thigh's skin the quad from x 10 to 30 and the calf's from 30 to 50, 12 high, each wholly its bone's; the sprite
// shows some 0.975 pixels a unit about (200, 175). Scaled by 2 the thigh reaches from 10 to 50 and the calf from 50
// to 90; scaled by 2 along its length from (10, -40, 0) and turned a quarter about z, the thigh stands from y -40 to
// 0 and the calf from 0 to 40. Before, a child started where its parent's scale had been applied twice, after the
// turn: a gap from 50 to 90, and a calf from -20 to 20 over the thigh.
TEST(SkinnedWorld, AScaledBonesSkinMeetsItsChildsSkinAtItsTip) {
  struct Case {
    std::array<float, 3> at;
    std::array<float, 4> turn;
    std::array<float, 3> grow;  // the scale less 1
    std::vector<std::pair<int, int>> covered;
    std::pair<int, int> beyond;
  };
  const Case cases[] = {
      {{0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}, {{220, 175}, {240, 175}, {258, 175}, {280, 175}}, {295, 175}},
      {{0, -40, 0},
       {0.70710678f, 0, 0, 0.70710678f},
       {1, 0, 0},
       {{210, 200}, {210, 180}, {210, 165}, {210, 142}},
       {210, 128}},
  };
  const std::vector<LaidVertex> vertices = {{{10, -6, 0}, 1}, {{30, -6, 0}, 1}, {{30, 6, 0}, 1}, {{10, 6, 0}, 1},
                                            {{30, -6, 0}, 2}, {{50, -6, 0}, 2}, {{50, 6, 0}, 2}, {{30, 6, 0}, 2}};
  for (const Case& c : cases) {
    TestBundle bundle;
    const std::string file =
        bundle.write("leg.w3d", skinnedMesh({{"Bip Pelvis", -1, 10}, {"Bip R Thigh", 0, 20}, {"Bip R Calf", 1, 20}},
                                            vertices, {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}}));
    const std::string motion = bundle.write(
        "grow.w3d", keyedMotion("grow", "Bip R Thigh", c.at, {{}}, 1, 0.25f, 1.0f / 256, 0.25f, c.turn, c.grow));
    const std::string behaviour = fmt::format(
        "{}"
        "  k = w.newModel(\"k\", w.modelResource(\"tri\"))\n"
        "  k.addModifier(#bonesPlayer)\n"
        "  k.bonesPlayer.blendTime = 0\n"
        "  k.bonesPlayer.play(\"grow\")\n"
        "end\n",
        loadingSkinAndMotion(file, motion));
    authorWorldBehaviour(bundle, behaviour, {.frameScript = kLoopOnFrame});
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(6));
    EXPECT_EQ(player.output(), "");
    // The skin draws black under the world's lights, as its vertices carry no normals.
    for (const auto& [x, y] : c.covered) EXPECT_EQ(player.pixel(x, y), 0x000000) << x << ", " << y;
    EXPECT_EQ(player.pixel(c.beyond.first, c.beyond.second), 0x0000FF) << c.beyond.first << ", " << c.beyond.second;
  }
}

// A motion that has no track for the skeleton's root leaves the root where it rests: the model, which the player
// moves by its root, keeps standing at the pelvis's resting place (-40, 0, 0), before the motion and while it plays,
// and so does the skin, the thigh's from x -30 to -10. Before, the model went back to the origin two frames into the
// motion and the skin with it, 40 units over.
TEST(SkinnedWorld, AMotionWithoutARootTrackLeavesTheModelWhereItRests) {
  TestBundle bundle;
  const std::string behaviour =
      theLegPlayingStill(bundle, "  if frames = 2 or frames = 6 then put k.transform.position\n");
  authorWorldBehaviour(bundle, behaviour, {.frameScript = kLoopOnFrame});
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(16));
  EXPECT_EQ(player.output(), "vector(-40.0000, 0.0000, 0.0000)\nvector(-40.0000, 0.0000, 0.0000)");
  // Some 0.975 pixels a unit about (200, 175): the thigh's skin from 171 to 190.
  for (const int x : {175, 185}) EXPECT_EQ(player.pixel(x, 175), 0x000000) << x;
  for (const int x : {165, 200, 220}) EXPECT_EQ(player.pixel(x, 175), 0x0000FF) << x;
}

// A root that the motion has no track for, posed by a script, stands where it was posed from then on, and the model
// with it; before, the next frame stood it at its resting place again and the pose was lost.
TEST(SkinnedWorld, ARootPosedByAScriptStaysWhereItWasPosed) {
  TestBundle bundle;
  const std::string behaviour = theLegPlayingStill(
      bundle,
      "  if frames = 5 then\n"
      "    t = transform()\n"
      "    t.position = vector(-40, 30, 0)\n"
      "    k.bonesPlayer.bone[1].transform = t\n"
      "  end if\n"
      "  if frames = 6 or frames = 7 then put k.transform.position, k.bonesPlayer.bone[1].worldTransform.position\n");
  authorWorldBehaviour(bundle, behaviour, {.frameScript = kLoopOnFrame});
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(16));
  const std::string raised = "vector(-40.0000, 30.0000, 0.0000) vector(-40.0000, 30.0000, 0.0000)";
  EXPECT_EQ(player.output(), raised + "\n" + raised);
  // 30 units, some 29 pixels, above the thigh's resting place.
  for (const int x : {175, 185}) {
    EXPECT_EQ(player.pixel(x, 146), 0x000000) << x;
    EXPECT_EQ(player.pixel(x, 175), 0x0000FF) << x;
  }
}

// A root that the locks move out to the model reads where it stands in its motion, as it is posed: a script that reads
// the pelvis's transform, turns it in place and gives it back in two frames running turns the model by 20 degrees where
// it stood at
// (-40, 0, 0), and the skin with it about the pelvis. Before, the root read position 0 and rotation 0, so each round
// trip stood the model at the origin and the turns did not add up.
TEST(SkinnedWorld, ALockedRootReadTurnedAndGivenBackKeepsTheModelWhereItStood) {
  TestBundle bundle;
  const std::string behaviour =
      theLegPlayingStill(bundle,
                         "  if frames = 5 or frames = 6 then\n"
                         "    t = k.bonesPlayer.bone[1].transform\n"
                         "    t.preRotate(0, 0, 10)\n"
                         "    k.bonesPlayer.bone[1].transform = t\n"
                         "  end if\n"
                         "  if frames = 5 or frames = 7 then\n"
                         "    t = k.bonesPlayer.bone[1].transform\n"
                         "    put k.transform.position, k.transform.rotation, t.position, t.rotation\n"
                         "  end if\n");
  authorWorldBehaviour(bundle, behaviour, {.frameScript = kLoopOnFrame});
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(16));
  EXPECT_EQ(player.output(),
            "vector(-40.0000, 0.0000, 0.0000) vector(0.0000, -0.0000, 0.0000) vector(-40.0000, 0.0000, 0.0000) "
            "vector(0.0000, -0.0000, 10.0000)\n"
            "vector(-40.0000, 0.0000, 0.0000) vector(0.0000, -0.0000, 20.0000) vector(-40.0000, 0.0000, 0.0000) "
            "vector(0.0000, -0.0000, 20.0000)");
  // The thigh's skin turned 20 degrees up about the pelvis: its far end covers (187, 166) and leaves (187, 178).
  EXPECT_EQ(player.pixel(187, 166), 0x000000);
  EXPECT_EQ(player.pixel(187, 178), 0x0000FF);
}

// A motion played over one whose root a script posed fades from that pose: the model, raised 30 units by the pose,
// comes down to the new motion's resting place over the blend, a step each frame. Before, the fade started from the
// resting place, so the model dropped the 30 units in one frame.
TEST(SkinnedWorld, AMotionPlayedOverARootPosedByAScriptFadesFromThePose) {
  TestBundle bundle;
  const std::string other = bundle.write("other.w3d", keyedMotion("other", "Bip R Thigh", {0, 0, 0}, {{}}, 1));
  const std::string behaviour = fmt::format(
      "{}"
      "  w.loadFile(\"{}\", FALSE)\n"
      "  w.newModel(\"k\", w.modelResource(\"tri\")).addModifier(#bonesPlayer)\n"
      "end\n"
      "on exitFrame me\n"
      "  global frames, shown\n"
      "  frames = frames + 1\n"
      "  k = sprite(1).member.model(\"k\")\n"
      "  if frames = 3 then k.bonesPlayer.play(\"still\")\n"
      "  if frames = 5 then\n"
      "    t = transform()\n"
      "    t.position = vector(-40, 30, 0)\n"
      "    k.bonesPlayer.bone[1].transform = t\n"
      "  end if\n"
      "  if frames = 6 then k.bonesPlayer.play(\"other\")\n"
      "  if [6, 7, 14, 21].getPos(frames) then put k.transform.position.y\n"
      "end\n",
      loadingTheLeg(bundle), other);
  authorWorldBehaviour(bundle, behaviour, {.frameScript = kLoopOnFrame});
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(60));
  EXPECT_EQ(player.output(), "30.0000\n28.0200\n13.9800\n0.0000");
}

// A movie that loads world files plays them as the files give them: the vertices of a mesh and the keys of a motion
// keep their values, whichever file came first, until a save rounds them to its steps. A save would code the mesh of
// reach 10 at steps of 10 / 96.68, taking its vertex (7, 3, 0) to (7.0333, 2.9995, 0), and the motion that walks 4
// units in 2 seconds at steps of 4 / 78.66, taking its 4 to 4.0172. Before, the player wrote the first file's world
// once it had loaded, to tell later whether scripts had changed it, and that writing rounded the world as a save
// does. A deep clone, copied through a world file as a save writes it, rounds its source with it, so that the two
// keep one shape.
TEST(SkinnedWorld, ALoadedWorldKeepsTheValuesOfItsFiles) {
  TestBundle bundle;
  const std::string mesh = bundle.write(
      "mesh.w3d", skinnedMesh({{"root"}}, {{{7, 3, 0}, 0}, {{-5, 2, 0}, 0}, {{1, -6, 0}, 0}}, {{0, 1, 2}}));
  const std::string motion =
      bundle.write("walk.w3d", keyedMotion("walk", "key", {0, 0, 0}, {{.move = {4, 0, 0}}}, 2, 0.25f, 1.0f / 256, 1));
  for (const auto& [first, joined] : {std::pair{mesh, motion}, std::pair{motion, mesh}}) {
    const std::string behaviour = fmt::format(
        "on exitFrame me\n"
        "  global frames\n"
        "  frames = frames + 1\n"
        "  w = sprite(1).member\n"
        "  if frames = 1 then\n"
        "    w.loadFile(\"{}\")\n"
        "    w.loadFile(\"{}\", FALSE)\n"
        "    w.newModel(\"m\", w.modelResource(\"tri\")).addModifier(#meshDeform)\n"
        "    w.newModel(\"b\", w.newModelResource(\"r\", #box)).addModifier(#keyframePlayer)\n"
        "    w.model(\"b\").keyframePlayer.play(\"walk\")\n"
        "  end if\n"
        "  if frames = 3 then\n"
        "    w.model(\"b\").keyframePlayer.playRate = 0\n"
        "    w.model(\"b\").keyframePlayer.currentTime = 1000\n"
        "  end if\n"
        "  if frames = 5 then put w.model(\"m\").meshDeform.mesh[1].vertexList, w.model(\"b\").transform.position\n"
        "  if frames = 6 then\n"
        "    n = w.model(\"m\").cloneDeep(\"n\")\n"
        "    put n.meshDeform.mesh[1].vertexList = w.model(\"m\").meshDeform.mesh[1].vertexList\n"
        "  end if\n"
        "end\n",
        first, joined);
    authorWorldBehaviour(bundle, behaviour, {.rect = "rect(0, 0, 32, 24)", .frameScript = kLoopOnFrame});
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(20));
    EXPECT_EQ(player.output(),
              "[vector(7.0000, 3.0000, 0.0000), vector(-5.0000, 2.0000, 0.0000), vector(1.0000, -6.0000, 0.0000)] "
              "vector(2.0000, 0.0000, 0.0000)\n1")
        << first;
  }
}

// Two models of one skinned resource, each shown in the pose of its own player, are met by rays and clicks where each
// shows, whichever is drawn last: "a", 30 above, grows its thigh to twice its length, so that its calf reaches from
// x 50 to 90, while "b", 30 below, stands still, its calf ending at 50; and a bone that a script moves is met where it
// now stands by a ray in the same handler. Before, a ray met every model of the resource in the pose in which the
// last one was drawn, or a script's pose only once it had been drawn.
TEST(SkinnedWorld, EachModelOfASharedSkinIsMetInItsOwnPose) {
  const std::vector<LaidVertex> vertices = {{{10, -6, 0}, 1}, {{30, -6, 0}, 1}, {{30, 6, 0}, 1}, {{10, 6, 0}, 1},
                                            {{30, -6, 0}, 2}, {{50, -6, 0}, 2}, {{50, 6, 0}, 2}, {{30, 6, 0}, 2}};
  for (const std::string first : {"a", "b"}) {
    SCOPED_TRACE(first + " made first");
    TestBundle bundle;
    const std::string file =
        bundle.write("leg.w3d", skinnedMesh({{"Bip Pelvis", -1, 10}, {"Bip R Thigh", 0, 20}, {"Bip R Calf", 1, 20}},
                                            vertices, {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}}));
    const std::string grow = bundle.write("grow.w3d", keyedMotion("grow", "Bip R Thigh", {0, 0, 0}, {{}}, 1, 0.25f,
                                                                  1.0f / 256, 0.25f, {1, 0, 0, 0}, {1, 1, 1}));
    const std::string still = bundle.write("still.w3d", keyedMotion("still", "Bip R Thigh", {0, 0, 0}, {{}}, 1));
    std::string models;
    for (const std::string& name : {first, std::string(first == "a" ? "b" : "a")}) {
      models += fmt::format("  w.newModel(\"{0}\", w.modelResource(\"tri\")).addModifier(#bonesPlayer)\n", name);
    }
    const std::string behaviour =
        loadingSkinAndMotion(file, grow) + "  w.loadFile(\"" + still + "\", FALSE)\n" + models +
        "  w.model(\"a\").transform.position = vector(0, 30, 0)\n"
        "  w.model(\"b\").transform.position = vector(0, -30, 0)\n"
        "  w.model(\"a\").bonesPlayer.play(\"grow\")\n"
        "  w.model(\"b\").bonesPlayer.play(\"still\")\n"
        "end\n" +
        exitFrameAt(3,
                    "  w = sprite(1).member\n"
                    "  d = vector(0, 0, -1)\n"
                    "  put w.modelsUnderRay(vector(70, 30, 200), d), w.modelsUnderRay(vector(70, -30, 200), d), "
                    "w.modelsUnderRay(vector(20, -30, 200), d), sprite(1).camera.modelUnderLoc(point(168, 46))\n"
                    "  p = w.model(\"b\").bonesPlayer\n"
                    "  t = p.bone[2].transform\n"
                    "  t.position = t.position + vector(0, 30, 0)\n"
                    "  p.bone[2].transform = t\n"
                    "  put w.modelsUnderRay(vector(20, 0, 200), d), w.modelsUnderRay(vector(20, -30, 200), d)");
    ASSERT_EQ(authorWorldBehaviour(bundle, behaviour, {.frameScript = kLoopOnFrame}), "");
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(12));
    EXPECT_EQ(player.output(), "[model(\"a\")] [] [model(\"b\")] model(\"a\")\n[model(\"b\")] []");
    // Some 0.975 pixels a unit about (200, 175): a's calf at x 70 is drawn, and b, which the moved thigh has lifted to
    // y 0, shows its calf at x 40 and nothing at x 70.
    EXPECT_EQ(player.pixel(268, 146), 0x000000);
    EXPECT_EQ(player.pixel(239, 175), 0x000000);
    EXPECT_EQ(player.pixel(268, 175), 0x0000FF);
  }
}

}  // namespace
}  // namespace ruvi
