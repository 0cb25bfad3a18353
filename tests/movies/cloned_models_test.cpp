// Models that a played movie copies into its world from another 3D member of its cast.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/core_world.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

// The member's world keeps a group "g1" of its own; the other member's "a" lies in its own "g1", which its world moves
// far up, "b" in a group inside that group, "c" there with a child "d" 40 units above it, and "e" outside its world.
// Each copy joins the world under "World" at its own place, with its children, and the world makes no group for the
// parents it does not hold: the copies are drawn and picked there, and a save and a load of the world keep them so.
TEST(ClonedModels, AModelFromAGroupOfAnotherMemberJoinsTheWorldWithItsChildren) {
  TestBundle bundle;
  const std::string source =
      "s = new(#quellarin3d)\n"
      "r = s.newModelResource(\"r\", #box)\n"
      "r.width = 20\n"
      "r.height = 20\n"
      "r.length = 20\n"
      "g = s.newGroup(\"g1\")\n"
      "g.translate(0, 1000, 0)\n"
      "h = s.newGroup(\"g2\")\n"
      "h.parent = g\n"
      "places = [[\"a\", g, -60, 0], [\"b\", h, 0, 0], [\"c\", g, 60, 0], [\"d\", 0, 0, 40], [\"e\", 0, -60, 40]]\n"
      "repeat with place in places\n"
      "  k = s.newModel(place[1], r)\n"
      "  k.parent = place[2]\n"
      "  k.transform.position = vector(place[3], place[4], 0)\n"
      "end repeat\n"
      "s.model(\"c\").addChild(s.model(\"d\"), #preserveParent)\n"
      "s.saveWorld()\n"
      "m.newGroup(\"g1\").translate(0, -1000, 0)\n"
      "m.saveWorld()\n";
  const std::string file = bundle / "cloned.w3d";
  const std::string readBack =
      "  parents = []\n"
      "  repeat with name in [\"a2\", \"b2\", \"c2\", \"d\", \"e2\"]\n"
      "    parents.add(w.model(name).parent)\n"
      "  end repeat\n"
      "  put parents\n"
      "  put [w.groupCount(), w.modelCount(), w.group(2), w.group(2).child.count]\n"
      "  put [w.model(\"a2\").worldPosition, w.model(\"d\").worldPosition]\n";
  const std::string behaviour = fmt::format(
      "on beginSprite me\n"
      "  w = sprite(1).member\n"
      "  repeat with name in [\"a\", \"b\", \"c\", \"e\"]\n"
      "    w.cloneModelFromCastmember(name & \"2\", name, member(2))\n"
      "  end repeat\n"
      "{0}"
      "  picked = []\n"
      "  repeat with at in [vector(-60, 0, 500), vector(0, 0, 500), vector(60, 0, 500), vector(60, 40, 500), "
      "vector(-60, 40, 500)]\n"
      "    picked.add(w.modelsUnderRay(at, vector(0, 0, -1)))\n"
      "  end repeat\n"
      "  put picked\n"
      "end\n"
      "on exitFrame me\n"
      "  global frames\n"
      "  frames = frames + 1\n"
      "  if frames <> 3 then exit\n"
      "  w = sprite(1).member\n"
      "  w.savew3d(\"{1}\")\n"
      "  w.loadFile(\"{1}\")\n"
      "{0}"
      "end\n",
      readBack, file);
  authorWorldBehaviour(bundle, behaviour, {.setUp = source, .frameScript = kLoopOnFrame});
  const std::string state =
      "[group(\"World\"), group(\"World\"), group(\"World\"), model(\"c2\"), group(\"World\")]\n"
      "[2, 5, group(\"g1\"), 0]\n"
      "[vector(-60.0000, 0.0000, 0.0000), vector(60.0000, 40.0000, 0.0000)]";
  HeadlessPlayer player(bundle);
  // 0.97 pixels a unit about the view's centre (200, 175): the boxes' middles, and the backdrop between two of them.
  const auto expectDrawn = [&] {
    constexpr uint32_t kBackdrop = 0x000000;
    for (const auto& [x, y] : {std::pair{142, 175}, {200, 175}, {258, 175}, {258, 136}, {142, 136}}) {
      EXPECT_NE(player.pixel(x, y), kBackdrop) << x << ", " << y;
    }
    EXPECT_EQ(player.pixel(171, 175), kBackdrop);
  };
  ASSERT_TRUE(player.tick(2));
  EXPECT_EQ(player.output(),
            state + "\n[[model(\"a2\")], [model(\"b2\")], [model(\"c2\")], [model(\"d\")], [model(\"e2\")]]");
  expectDrawn();
  ASSERT_TRUE(player.tick(4));
  EXPECT_EQ(player.output(), state);
  expectDrawn();
}

// A model whose key-frame player plays a motion brings the motion along when it is cloned from another member, so
// that the copy plays it here too: under a fresh name, as this world has a motion of that name already, which takes
// the model another way.
TEST(ClonedModels, AModelFromAnotherMemberBringsTheMotionThatItPlays) {
  TestBundle bundle;
  for (const auto& [file, travel] : {std::pair("up.w3d", QLXVector3{0, 40, 0}), {"across.w3d", {40, 0, 0}}}) {
    const testing_core::CoreWorld motions;
    motions.addMotion("walk", 1, {{"walker", travel}});
    motions.saveTo(bundle / file);
  }
  const std::string source = fmt::format(
      "m.loadFile(\"{}\")\n"
      "s = new(#quellarin3d)\n"
      "s.loadFile(\"{}\")\n"
      "b = s.newModel(\"walker\", s.newModelResource(\"round\", #sphere))\n"
      "b.addModifier(#keyframePlayer)\n"
      "b.keyframePlayer.play(\"walk\")\n"
      "s.saveWorld()\n"
      "m.saveWorld()\n",
      bundle / "across.w3d", bundle / "up.w3d");
  const std::string behaviour =
      "on beginSprite me\n"
      "  w = sprite(1).member\n"
      "  c = w.cloneModelFromCastmember(\"copy\", \"walker\", member(2))\n"
      "  put c.keyframePlayer.playList[1].name, w.motion(\"walk-clone1\").duration\n"
      "end\n"
      "on exitFrame me\n"
      "  global frames\n"
      "  frames = frames + 1\n"
      "  if frames = 20 then put sprite(1).member.model(\"copy\").transform.position\n"
      "end\n";
  authorWorldBehaviour(bundle, behaviour, {.setUp = source, .frameScript = kLoopOnFrame});
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(60));
  const std::string output = player.output();
  ASSERT_TRUE(output.starts_with("\"walk-clone1\" 1000\n")) << output;
  float x = 0, y = 0, z = 0;
  ASSERT_EQ(std::sscanf(output.c_str() + output.find("vector"), "vector(%f, %f, %f)", &x, &y, &z), 3) << output;
  EXPECT_EQ(x, 0) << output;
  EXPECT_GT(y, 5) << output;
}

}  // namespace
}  // namespace ruvi
