// Motions and the players that play them, through scripts: a world file brings a motion whose one track walks
// 4 units along x in 2 seconds, which a model's key-frame player queues, plays and blends, and a skinned resource
// whose bones a bones player poses.
#include <gtest/gtest.h>

#include "movie/modules/notifications.h"
#include "movie/records/movie_context.h"
#include "platform/engine/player_instance.h"
#include "shell/engine.h"
#include "support/authored_cases.h"
#include "support/core_world.h"
#include "support/headless_player.h"
#include "support/progressive_mesh.h"

namespace ruvi {
namespace {

// A world file with the motions "walk" (4 units along x in 2 seconds), "turn" (a key-frame motion of half a second)
// and "lift" (a bone's), the progressive model resource "hull" and the skinned one "body", written by the engine's
// own writer.
void writeMotionFile(const std::string& path) {
  const testing_core::CoreWorld world;
  world.addMotion("walk", 2, {{"key", {4, 0, 0}}});
  world.addMotion("turn", 0.5f, {{"key", {0, 1, 0}}});
  // The arm of the skinned resource "body" slides 3 units up from its parent in 2 seconds.
  world.addMotion("lift", 2, {{"arm", {0, 3, 0}}});
  testing_pmesh::addResource(*world.graph, "hull", testing_pmesh::makeParts({testing_pmesh::MeshPlan{}}));
  const auto body = testing_pmesh::addResource(*world.graph, "body", testing_pmesh::makeParts({{20}}));
  ASSERT_TRUE(testing_pmesh::addSkeleton(*world.graph, *body));
  world.saveTo(path);
}

class MotionPlayers : public ::testing::Test {
 protected:
  void SetUp() override { writeMotionFile(bundle / "motions.w3d"); }
  // Runs the statements after loading the file into a world with a box model "b" that has a key-frame player.
  void expect(std::initializer_list<OutputCase> cases) {
    for (const OutputCase& test : cases) {
      const std::string statements =
          "m = new(#quellarin3d);m.loadFile(kFile);b = m.newModel(\"b\", m.newModelResource(\"r\", #box));"
          "b.addModifier(#keyframePlayer);" +
          replacingAll(test.statements, "P.", "b.keyframePlayer.");
      EXPECT_EQ(
          replacingAll(authored(replacingAll(statements, ";", "\n"), {{"kFile", bundle / "motions.w3d"}}), "\n", " | "),
          test.output)
          << test.statements;
    }
  }
  // A behaviour that counts its frames and on the first loads the motions' file into the sprite's member by `load`,
  // plays "walk" on a new box model `b` and runs `first`; `later` runs on every frame, after that.
  static std::string walker(const std::string& first, const std::string& later,
                            const std::string& load = "m.loadFile(kFile)") {
    return "on exitFrame me\n"
           "  global frames, b\n"
           "  frames = frames + 1\n"
           "  m = sprite(1).member\n"
           "  if frames = 1 then\n"
           "    " +
           load +
           "\n"
           "    b = m.newModel(\"b\", m.newModelResource(\"r\", #box))\n"
           "    b.addModifier(#keyframePlayer)\n"
           "    b.keyframePlayer.play(\"walk\")\n" +
           first + "  end if\n" + later + "  go the frame\nend\n";
  }
  // The output of 40 ticks of a movie whose 3D sprite has the behaviour, in which kFile names the motions' file.
  std::string played(const std::string& behaviour, const std::string& setUp = {}) {
    const std::string file = "\"" + (bundle / "motions.w3d") + "\"";
    EXPECT_EQ(authorWorldBehaviour(bundle, replacingAll(behaviour, "kFile", file),
                                   {.setUp = setUp, .rect = "rect(0, 0, 32, 24)"}),
              "");
    HeadlessPlayer player(bundle);
    player.tick(40);
    return player.output();
  }
  TestBundle bundle;
};

// A key-frame player taken away takes the last step with nothing queued that a bones player takes: the node gives back
// the motion that the player's steps moved it by and stands where it stood before the player played, at the origin.
TEST_F(MotionPlayers, AKeyFramePlayerTakenAwayGivesBackTheMotionItMovedTheModelBy) {
  const std::string output = played(walker("",
                                           "  if frames = 8 then\n"
                                           "    put b.transform.position.x > 0.1\n"
                                           "    put b.removeModifier(#keyframePlayer), b.transform.position\n"
                                           "  end if\n"
                                           "  if frames = 10 then put b.transform.position\n"));
  EXPECT_EQ(output, "1\n1 vector(0.0000, 0.0000, 0.0000)\nvector(0.0000, 0.0000, 0.0000)");
}

TEST_F(MotionPlayers, MotionsDescribeThemselvesAndMapOthersOntoThem) {
  expect({
      {"w = m.motion(\"walk\");put [w, w.name, w.duration, w.type, ilk(w), ilk(w, #motion)];w.duration = 5",
       "[motion(\"walk\"), \"walk\", 2000, #keyFrame, #motion, 1] | error 57"},
      // Its name and type are only read too; a name that a motion lacks is not found.
      {"w = m.motion(\"walk\");w.name = \"run\"", "error 57"},
      {"w = m.motion(\"walk\");w.type = #bones", "error 57"},
      {"w = m.motion(\"walk\");w.speed = 2", "error 55"},
      // Mapping takes the longer duration and the other's type; a name that is none, and the motion itself,
      // change nothing.
      {"e = m.newMotion(\"e\");put [e.type, e.duration];e.Map(\"nope\");e.Map(\"e\");put [e.type, e.duration];"
       "e.Map(\"turn\", \"key\");put [e.type, e.duration];e.Map(\"walk\");put [e.type, e.duration, e.MapIK(1, 2)]",
       "[#none, 0] | [#none, 0] | [#keyFrame, 500] | [#keyFrame, 2000, 0]"},
      {"m.motion(\"walk\").Map()", "error 21"},
      // A name reads back cut to 126 bytes, as every wrapper's does.
      {"n = \"\";repeat with i = 1 to 13;n = n & \"abcdefghij\";end repeat;e = m.newMotion(n);"
       "put [length(e.name), e.name = n.char[1..126], length(string(e)), m.motion(n) = e]",
       "[126, 1, 136, 1]"},
      {"w = m.motion(\"walk\");m.deleteMotion(\"walk\");put [w, voidP(w)];put w.duration", "[VOID, 1] | error 116"},
  });
}

TEST_F(MotionPlayers, APlayListQueuesMotionsWithTheirSettings) {
  const std::string entry = "[#name: \"walk\", #loop: 1, #startTime: 0, #endTime: 2000, #scale: 1.5000]";
  expect({
      // The head plays to its motion's end; one queued behind it learns its end when it comes to the head.
      {"P.queue(\"walk\");P.queue(\"turn\", 1);put P.playList;put [P.playList.count, P.playList[2]];"
       "P.removeLast();put P.playList.count;P.playNext();put P.playList",
       "[[#name: \"walk\", #loop: 0, #startTime: 0, #endTime: 2000, #scale: 1.0000], [#name: \"turn\", #loop: 1, "
       "#startTime: 0, #endTime: -1, #scale: 1.0000]] | [2, [#name: \"turn\", #loop: 1, #startTime: 0, "
       "#endTime: -1, #scale: 1.0000]] | 1 | []"},
      // An empty motion holds the bones where they rest, and is over as soon as it starts.
      {"m.newMotion(\"still\");P.queue(\"still\");put P.playList",
       "[[#name: \"still\", #loop: 0, #startTime: 0, #endTime: 0, #scale: 1.0000]]"},
      // play puts the motion at the head and starts the player; queue goes to the tail.
      {"P.pause();P.queue(\"turn\");P.play(\"walk\", 1, 0, 2000, 1.5, #sync);e = P.playList[2];"
       "put [P.playing, P.playList[1], e.name, P.loop]",
       "[1, " + entry + ", \"turn\", 1]"},
      {"P.play(\"walk\", 1, 0, 2000, 1.5, 500);put P.playList[1]", entry},
      // A motion that is not there is the player's failure, not a method it lacks.
      {"P.play(\"nope\")", "error 113"},
      {"P.play(\"walk\");put P.playList[3]", "error 60"},
      {"P.play(\"walk\", 0, 0, 0, 1, 0, 7)", "error 25"},
      // A start before the motion is its start; times beyond a script integer read back as its limit, and what is
      // no number is refused.
      {"P.play(\"walk\", 0, -1.0e30, 1.0e30);e = P.playList[1];put [e.startTime, e.endTime]", "[0, 2147483647]"},
      {"P.play(\"walk\", 0, 0, sqrt(-1))", "error 61"},
      {"P.play(\"walk\", 0, 0, 2000, sqrt(-1))", "error 61"},
      {"P.play(\"walk\");P.playRate = sqrt(-1)", "error 61"},
      {"P.play(\"walk\");P.currentTime = 1.0e39", "error 61"},
      {"P.blendTime = sqrt(-1)", "error 61"},
  });
}

// Level-of-detail parameters come at the head of a model's parameter chain, before its players, in percent.
TEST_F(MotionPlayers, LevelOfDetailGoesOnProgressiveResources) {
  const std::string hull = "h = m.newModel(\"h\", m.modelResource(\"hull\"));";
  expect({
      {hull + "put [h.addModifier(#lod), h.modifier];h.addModifier(#keyframePlayer);h.addModifier(#bonesPlayer);"
              "put [h.lod.auto, h.lod.bias, h.lod.level];h.lod.level = 50;h.lod.bias = 0;h.lod.auto = 7;"
              "put [h.lod.level, h.lod.bias, h.lod.auto];h.lod.level = 100;h.lod.level = 100.5",
       "[1, [#lod]] | [1, 100.0000, 100.0000] | [50.0000, 0.0000, 1] | error 61"},
      {hull + "h.addModifier(#lod);h.lod.bias = -1", "error 61"},
      {hull + "h.addModifier(#lod);h.lod.level = #high", "error 19"},
      // Progressive geometry that keeps no adjacency for its resolutions cannot be subdivided.
      {hull + "put [h.addModifier(#sds), h.modifier]", "[0, []]"},
      // The name's resource part always succeeds; a bones player taken away keeps its modifier, which shows no
      // more without its parameters.
      {hull + "h.addModifier(#bonesPlayer);h.addModifier(#lod);h.addModifier(#keyframePlayer);put h.modifier;"
              "put [h.addModifier(#lod), h.removeModifier(#bonesPlayer), h.modifier]",
       "[#lod, #bonesPlayer, #keyframePlayer] | [1, 1, [#lod, #keyframePlayer]]"},
  });
}

// The player moves its model by the motion's track: a second into the walk, the model has gone 2 units.
TEST_F(MotionPlayers, AKeyFramePlayerMovesItsModel) {
  expect({
      {"P.play(\"walk\");P.currentTime = 0;b.update();P.currentTime = 1000;b.update();"
       "put [P.currentTime, abs(b.transform.position.x - 2) < 0.05, b.transform.position.y]",
       "[1000, 1, 0.0000]"},
      // A looping walk goes round: half a second past its end it is half a second into the next loop.
      {"P.play(\"walk\", 1);P.currentTime = 0;b.update();P.currentTime = 2500;b.update();"
       "put [P.currentTime, P.loop, P.playList.count]",
       "[500, 1, 1]"},
      // With the root locked the model stays where it is.
      {"P.rootLock = 1;P.play(\"walk\");P.currentTime = 0;b.update();P.currentTime = 1000;b.update();"
       "put b.transform.position",
       "vector(0.0000, 0.0000, 0.0000)"},
  });
}

// A model of a skinned resource from a file plays a motion on its bones by their names: a second into the lift the
// arm has slid half its way up, within what the clock moves between the two steps.
TEST_F(MotionPlayers, ABonesPlayerPosesTheBonesOfASkinnedModelFromAFile) {
  const std::string body = "k = m.newModel(\"k\", m.modelResource(\"body\"));k.addModifier(#bonesPlayer);";
  expect({
      // The skinned resource counts its bones and finds them by name, numbered from 1, before a player is added.
      {"r = m.modelResource(\"body\");put [r.bone.count, r.getBoneId(\"root\"), r.getBoneId(\"arm\"), "
       "r.getBoneId(\"leg\"), m.modelResource(\"hull\").bone.count]",
       "[2, 1, 2, 0, 0]"},
      {replacingAll(body + "put k.modifier;B.play(\"lift\");B.currentTime = 0;k.update();"
                           "B.currentTime = 1000;k.update();p = B.bone[2].transform.position;"
                           "put [B.playList.count, B.currentTime, abs(p.x) < 0.001, abs(p.y - 1.5) < 0.02, "
                           "abs(p.z) < 0.001]",
                    "B.", "k.bonesPlayer."),
       "[#bonesPlayer] | [1, 1000, 1, 1, 1]"},
      // A bone's turn set while a motion plays is the transform's turn, whatever its scale.
      {replacingAll(body + "B.play(\"lift\");B.currentTime = 0;k.update();t = transform();t.scale = vector(3, 3, 3);"
                           "t.rotate(0, 0, 90);B.bone[2].transform = t;put B.bone[2].transform.rotation",
                    "B.", "k.bonesPlayer."),
       "vector(0.0000, -0.0000, 90.0000)"},
  });
}

// A bone's transform takes what a chain sets in it and what a method called on it changes, as the same transform
// set whole does, in Ormel and JavaScript: the arm moves to (0, 5, 0), then to x = 2, and turns from its quarter
// turn about z back to none.
// Before, each such write went to a copy of the transform and was lost without a word.
TEST_F(MotionPlayers, ABonesTransformTakesWhatAChainSetsInIt) {
  const std::string body = "k = m.newModel(\"k\", m.modelResource(\"body\"));k.addModifier(#bonesPlayer);";
  const std::string reads = "put [B.bone[2].transform.position, integer(B.bone[2].transform.rotation.z)]";
  expect({
      {replacingAll(body + "B.bone[2].transform.position = vector(0, 5, 0);" + reads +
                        ";B.bone[2].transform.position.x = 2;B.bone[2].transform.preRotate(0, 0, -90);" + reads,
                    "B.", "k.bonesPlayer."),
       "[vector(0.0000, 5.0000, 0.0000), 90] | [vector(2.0000, 5.0000, 0.0000), 0]"},
      {replacingAll(body +
                        "j = new(#script);j.scriptType = #movie;j.scriptSyntax = #javascript;"
                        "j.scriptText = \"function go(p) { p.bone[2].transform.position = vector(0, 5, 0), "
                        "p.bone[2].transform.position.x = 2, p.bone[2].transform.preRotate(0, 0, -90) }\";"
                        "go(k.bonesPlayer);" +
                        reads,
                    "B.", "k.bonesPlayer."),
       "[vector(2.0000, 5.0000, 0.0000), 0]"},
      // The world transform is read through a chain, and refuses what a chain sets in it, as it refuses being set
      // whole; before, the chain's write was lost without a word.
      {replacingAll(
           body + "put ilk(B.bone[2].worldTransform.inverse());B.bone[2].worldTransform.position = vector(1, 1, 1)",
           "B.", "k.bonesPlayer."),
       "#transform | error 57"},
  });
}

// In a playing movie the world's clock drives the player, also after the world was loaded anew: the model walks at
// the motion's 2 units a second, within the travel of a step.
TEST_F(MotionPlayers, AKeyFramePlayerWalksItsModelInAPlayingMovie) {
  EXPECT_EQ(played(walker("",
                          "  if frames = 19 then\n"
                          "    x = b.transform.position.x\n"
                          "    put x > 1, abs(x - 2 * b.keyframePlayer.currentTime / 1000.0) < 0.02\n"
                          "  end if\n")),
            "1 1");
}

// Rates whose product passes single precision run the motion at the fastest rate a player keeps, and a rate set
// back plays on from there: its time went to infinity, then to no number, and the model stood for good.
TEST_F(MotionPlayers, AKeyFramePlayerOfRatesBeyondSinglePrecisionPlaysOnOnceTheRateIsBack) {
  EXPECT_EQ(played(walker("    b.keyframePlayer.playRate = 1.0e38\n"
                          "    b.keyframePlayer.play(\"walk\", 1, 0, 2000, 10)\n"
                          "    b.keyframePlayer.removeLast()\n",
                          "  global before\n"
                          "  if frames = 6 then b.keyframePlayer.playRate = 0.1\n"
                          "  if frames = 14 then before = [b.keyframePlayer.currentTime, b.transform.position.x]\n"
                          "  if frames = 18 then\n"
                          "    put b.keyframePlayer.currentTime - before[1], b.transform.position.x - before[2]\n"
                          "  end if\n")),
            "133 0.2671");
}

// Handlers of a motion's start and end hear the event, the motion's name and the time within it: the half-second
// "turn" played on a model ends at its end, so that a movie can go on by the motion's name. Its start is heard at the
// end of the step that started it, which covers the frame's 33 ms, whether the file replaced the member's world or
// joined it.
TEST_F(MotionPlayers, HandlersHearWhichMotionStartedAndEnded) {
  for (const char* load : {"m.loadFile(kFile)", "m.loadFile(kFile, FALSE)"}) {
    EXPECT_EQ(played(std::string("on heard me, event, motion, time\n"
                                 "  put [event, motion, time]\n"
                                 "end\n"
                                 "on exitFrame me\n"
                                 "  global b\n"
                                 "  m = sprite(1).member\n"
                                 "  if voidP(b) then\n"
                                 "    ") +
                     load +
                     "\n"
                     "    m.registerForEvent(#animationStarted, #heard, me)\n"
                     "    m.registerForEvent(#animationEnded, #heard, me)\n"
                     "    b = m.newModel(\"b\", m.newModelResource(\"r\", #box))\n"
                     "    b.addModifier(#keyframePlayer)\n"
                     "    b.keyframePlayer.play(\"turn\")\n"
                     "  end if\n"
                     "  go the frame\n"
                     "end\n"),
              "[#animationStarted, \"turn\", 33]\n[#animationEnded, \"turn\", 500]")
        << load;
  }
}

// A motion's name reaches its handlers cut to 127 bytes at a whole character: seventy "ä", two bytes each, arrive as
// the first sixty-three, the last of them whole. Before, the cut fell inside the sixty-fourth and handed the script
// its first byte alone, so the name ended in a broken character.
TEST_F(MotionPlayers, HandlersHearALongMotionNameCutAtAWholeCharacter) {
  std::string name;
  for (int i = 0; i < 70; ++i) name += "\xC3\xA4";
  {
    const testing_core::CoreWorld world;
    world.addMotion(name, 0.5f, {{"key", {0, 1, 0}}});
    world.saveTo(bundle / "motions.w3d");
  }
  EXPECT_EQ(played("on heard me, event, motion, time\n"
                   "  put event, length(motion), charToNum(motion.char[length(motion)])\n"
                   "end\n"
                   "on exitFrame me\n"
                   "  global b\n"
                   "  m = sprite(1).member\n"
                   "  if voidP(b) then\n"
                   "    m.loadFile(kFile)\n"
                   "    m.registerForEvent(#animationStarted, #heard, me)\n"
                   "    b = m.newModel(\"b\", m.newModelResource(\"r\", #box))\n"
                   "    b.addModifier(#keyframePlayer)\n"
                   "    b.keyframePlayer.play(\"" +
                   name +
                   "\")\n"
                   "  end if\n"
                   "  go the frame\n"
                   "end\n"),
            "#animationStarted 63 228");
}

// A node's handlers of motions hear the motions of its own model, and the member's hear every model's: "turn" on b
// and the first 300 ms of "walk" on c each reach b's or c's handler and the member's. Before, a node's handler heard
// every model's.
TEST_F(MotionPlayers, ANodesHandlersHearTheMotionsOfItsOwnModel) {
  EXPECT_EQ(played("on heard me, event, motion, time\n"
                   "  put [#member, event, motion, time]\n"
                   "end\n"
                   "on heardB me, event, motion, time\n"
                   "  put [#b, event, motion, time]\n"
                   "end\n"
                   "on heardC me, event, motion, time\n"
                   "  put [#c, event, motion, time]\n"
                   "end\n"
                   "on exitFrame me\n"
                   "  global b\n"
                   "  m = sprite(1).member\n"
                   "  if voidP(b) then\n"
                   "    m.loadFile(kFile)\n"
                   "    m.registerForEvent(#animationEnded, #heard, me)\n"
                   "    b = m.newModel(\"b\", m.newModelResource(\"r\", #box))\n"
                   "    c = m.newModel(\"c\", m.modelResource(\"r\"))\n"
                   "    b.registerScript(#animationStarted, #heardB, me)\n"
                   "    b.registerScript(#animationEnded, #heardB, me)\n"
                   "    c.registerScript(#animationEnded, #heardC, me)\n"
                   "    b.addModifier(#keyframePlayer)\n"
                   "    c.addModifier(#keyframePlayer)\n"
                   "    b.keyframePlayer.play(\"turn\", 0)\n"
                   "    c.keyframePlayer.play(\"walk\", 0, 0, 300)\n"
                   "  end if\n"
                   "  go the frame\n"
                   "end\n"),
            "[#b, #animationStarted, \"turn\", 33]\n"
            "[#member, #animationEnded, \"walk\", 300]\n[#c, #animationEnded, \"walk\", 300]\n"
            "[#member, #animationEnded, \"turn\", 500]\n[#b, #animationEnded, \"turn\", 500]");
}

// A member whose animation is switched off holds every player of its world where it stands, the clock running on;
// switched on again, the player goes on from there.
TEST_F(MotionPlayers, AMemberWithoutAnimationHoldsItsPlayers) {
  EXPECT_EQ(played(walker("    m.animationEnabled = 0\n",
                          "  if frames = 10 then\n"
                          "    put b.keyframePlayer.currentTime, b.transform.position.x\n"
                          "    m.animationEnabled = 1\n"
                          "  end if\n"
                          "  if frames = 19 then put b.keyframePlayer.currentTime > 0, b.transform.position.x > 0\n")),
            "0 0.0000\n1 1");
}

// A movie keeps the member's animation switch: played, the member's world starts with its players standing.
TEST_F(MotionPlayers, AMovieSavedWithoutAnimationStartsItsPlayersStanding) {
  EXPECT_EQ(played(walker("", "  if frames = 10 then put m.animationEnabled, b.keyframePlayer.currentTime\n",
                          "m.loadFile(kFile, 0)"),
                   "m.animationEnabled = 0\n"),
            "0 0");
}

// A movie that starts playing again hands the member's loop setting to every player anew, whatever a script set on
// the player meanwhile.
TEST_F(MotionPlayers, AMovieStartingOverGivesThePlayersTheMembersLoopAgain) {
  const std::string file = "\"" + (bundle / "motions.w3d") + "\"";
  const std::string behaviour = walker("    b.keyframePlayer.loop = 0\n",
                                       "  global shown\n"
                                       "  looping = b.keyframePlayer.loop\n"
                                       "  if voidP(shown) or looping <> shown then put looping\n"
                                       "  shown = looping\n");
  EXPECT_EQ(authorWorldBehaviour(bundle, replacingAll(behaviour, "kFile", file), {.rect = "rect(0, 0, 32, 24)"}), "");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(4));
  EXPECT_EQ(player.output(), "0");
  reg_NotifyPlixByIndex(*player.engine().player().context, static_cast<int32_t>(NotificationKind::MovieRestarted),
                        nullptr);
  ASSERT_TRUE(player.tick(4));
  EXPECT_EQ(player.output(), "1");
}

}  // namespace
}  // namespace ruvi
