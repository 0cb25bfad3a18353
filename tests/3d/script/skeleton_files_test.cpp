// Skeletons of world files laid out field by field, as another writer may lay them: a triangle whose vertices hang
// from the bones of a small skeleton, read, posed, given weights and bone links anew by a bones player's pragma
// lines, and saved, the saved file read again by the tests' own reader.
#include <fmt/core.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "3d/support/skinned_world.h"
#include "3d/worldfile/hand_coded_stream.h"
#include "3d/worldfile/second_decoder.h"
#include "support/headless_player.h"
#include "support/script_cases.h"

namespace ruvi {
namespace {

using namespace skinned_world;

constexpr uint32_t kLinkBone = 0x100;
constexpr uint32_t kTurnsFreely = 0x7;  // rotation active about x, y and z, unlimited

// The mesh "tri" of the world that the movie saved to saved.w3d, as the file holds it.
second::ProgressiveMesh savedTriangle(TestBundle& bundle) {
  const std::string saved = bundle.read("saved.w3d");
  return second::ProgressiveMesh::read(second::splitFile(std::vector<uint8_t>(saved.begin(), saved.end())), "tri");
}

// Loads kFile, plays enhance with `arguments` on a bones player of a model of its "tri", and saves the world to kSaved;
// gives what the play said.
std::string enhancedAndSaved(std::string_view arguments, const ScriptTexts& texts) {
  return authored(
      fmt::format("m = new(#quellarin3d)\nm.loadFile(kFile)\nk = m.newModel(\"k\", m.modelResource(\"tri\"))\n"
                  "k.addModifier(#bonesPlayer)\nput k.bonesPlayer.play(\"pragma enhance({})\")\n"
                  "m.savew3d(kSaved)",
                  arguments),
      texts);
}

// The triangle hangs from a pelvis and a right thigh whose name asks for links; its first vertex from the pelvis.
std::vector<LaidBone> legBones() { return {{"Bip Pelvis"}, {"Bip R Thigh", 0, 2}}; }

// The beginning of a behaviour's beginSprite that counts frames in gFrames from 0 and loads tri.w3d and then each of
// the motions' files into the sprite's world, the triangle as the model `k`, 25 times as large and red.
std::string loadsRedTriangle(std::initializer_list<const char*> motions) {
  std::string script =
      "global gFrames\n"
      "on beginSprite me\n"
      "  gFrames = 0\n"
      "  w = sprite(1).member\n"
      "  w.loadFile(the moviePath & \"tri.w3d\")\n";
  for (const char* motion : motions) script += fmt::format("  w.loadFile(the moviePath & \"{}.w3d\", FALSE)\n", motion);
  return script +
         "  k = w.newModel(\"k\", w.modelResource(\"tri\"))\n"
         "  k.scale(25, 25, 25)\n"
         "  s = w.newShader(\"s\", #standard)\n"
         "  s.emissive = rgb(255, 0, 0)\n"
         "  s.diffuse = rgb(0, 0, 0)\n"
         "  s.ambient = rgb(0, 0, 0)\n"
         "  k.shaderList = s\n";
}

// Writes tri.w3d, the triangle whose pelvis rests at (1, 0, 0), and walk.w3d, which holds the pelvis a unit up, turned
// by `turn` at its start, and moves it along x a unit a second.
void writeTriangleAndWalk(TestBundle& bundle, std::array<float, 4> turn = {1, 0, 0, 0}) {
  bundle.write("tri.w3d", skinnedTriangle({{"Bip Pelvis", -1, 1, {1, 0, 0}}, {"Bip R Thigh", 0, 2}}, {0, 1, 1},
                                          {{{0, 1, 0}, {2, 1, 0}, {2, 2, 0}}}));
  bundle.write("walk.w3d",
               keyedMotion("walk", "Bip Pelvis", {0, 1, 0}, {{0, {4, 0, 0}}}, 1, 0.25f, 1.0f / 256, 0.25f, turn));
}

// A bone that a file marks as a link is read with the others: a file names no bone that it is a link of.
TEST(SkeletonFiles, ALinkBoneThatAFileDescribesIsRead) {
  TestBundle bundle;
  std::vector<LaidBone> bones = legBones();
  bones.push_back({"Bip R Thigh Link0", 0, 1, {}, kLinkBone});
  const std::string file = bundle.write("tri.w3d", skinnedTriangle(bones, {0, 1, 2}));
  EXPECT_EQ(authored("m = new(#quellarin3d)\nm.loadFile(kFile)\nr = m.modelResource(\"tri\")\n"
                     "put [m.state, r.bone.count, r.getBoneId(\"Bip R Thigh Link0\")]",
                     {{"kFile", file}}),
            "[4, 3, 3]");
}

// Smoothing by a pragma line, worked out by hand from the rules alone. A square of two triangles hangs its lower edge
// wholly from the root bone "a" and its upper edge from the root bone "b"; beside it, a third triangle whose first
// corner lies on the square's (1, 0) hangs from "c" and, at (2, 1), from "d". No bone has more than two vertices to
// fit its joints to, so each keeps half-axes of 0.1, and a weight moves to a neighbour only by what exceeds their
// distance times the falloff over 0.1. Ten rounds, each one's weights made whole again; the last moves weights only
// between coincident vertices, which end alike. The weights are read back from the saved file, by the vertices'
// places.
TEST(SkeletonFiles, SmoothedWeightsAreWhatTheRulesGiveByHand) {
  using Weights = std::array<float, 4>;  // of "a", "b", "c" and "d"
  struct Case {
    const char* line;
    bool third;
    std::map<std::pair<long, long>, Weights> at;
  };
  const Case cases[] = {
      {"pragma enhance(0,0,1,0,4,0,0.001,100)",
       false,
       {{{0, 0}, {0.50229f, 0.49771f}},
        {{1, 0}, {0.50229f, 0.49771f}},
        {{0, 1}, {0.50229f, 0.49771f}},
        {{1, 1}, {0.50229f, 0.49771f}}}},
      {"pragma enhance(0,0,1,0,4,0.02,0.001,100)",
       false,
       {{{0, 0}, {0.60996f, 0.39004f}},
        {{1, 0}, {0.52398f, 0.47602f}},
        {{0, 1}, {0.43935f, 0.56065f}},
        {{1, 1}, {0.4303f, 0.5697f}}}},
      {"pragma enhance(0,0,1,0,4,0.04,0.001,100)",
       false,
       {{{0, 0}, {0.70022f, 0.29978f}},
        {{1, 0}, {0.65676f, 0.34324f}},
        {{0, 1}, {0.30022f, 0.69978f}},
        {{1, 1}, {0.34175f, 0.65825f}}}},
      {"pragma enhance(0,0,1,0,4,0.02,0.001,100)",
       true,
       {{{0, 0}, {0.48565f, 0.39948f, 0.11487f, 0}},
        {{1, 0}, {0.28399f, 0.25792f, 0.31495f, 0.14314f}},
        {{0, 1}, {0.43703f, 0.53101f, 0.03195f, 0}},
        {{1, 1}, {0.42625f, 0.45889f, 0.11487f, 0}},
        {{2, 0}, {0.09106f, 0.06076f, 0.51669f, 0.33149f}},
        {{2, 1}, {0.00476f, 0, 0.56868f, 0.42656f}}}},
  };
  for (const Case& c : cases) {
    TestBundle bundle;
    std::vector<LaidVertex> vertices = {{{0, 0, 0}, 0}, {{1, 0, 0}, 0}, {{0, 1, 0}, 1}, {{1, 1, 0}, 1}};
    std::vector<std::array<uint32_t, 3>> faces = {{0, 1, 3}, {0, 3, 2}};
    if (c.third) {
      vertices.insert(vertices.end(), {{{1, 0, 0}, 2}, {{2, 0, 0}, 2}, {{2, 1, 0}, 3}});
      faces.push_back({4, 5, 6});
    }
    const ScriptTexts texts = {
        {"kFile", bundle.write("tri.w3d", skinnedMesh({{"a"}, {"b"}, {"c"}, {"d"}}, vertices, faces))},
        {"kLine", c.line},
        {"kSaved", bundle / "saved.w3d"}};
    EXPECT_EQ(authored("m = new(#quellarin3d)\nm.loadFile(kFile)\nk = m.newModel(\"k\", m.modelResource(\"tri\"))\n"
                       "k.addModifier(#bonesPlayer)\nput k.bonesPlayer.play(kLine)\nm.savew3d(kSaved)",
                       texts),
              "0")
        << c.line;
    const second::ProgressiveMesh mesh = savedTriangle(bundle);
    ASSERT_EQ(mesh.meshes.size(), 1u);
    const auto& read = mesh.meshes[0];
    ASSERT_EQ(read.weights.size(), vertices.size());
    for (size_t v = 0; v < vertices.size(); ++v) {
      const std::pair place{std::lround(read.positions[v].x), std::lround(read.positions[v].y)};
      ASSERT_TRUE(c.at.count(place)) << c.line;
      Weights weights{};
      for (const auto& [bone, weight] : read.weights[v]) weights.at(bone) += weight;
      for (size_t bone = 0; bone < 4; ++bone) {
        EXPECT_NEAR(weights[bone], c.at.at(place)[bone], 0.002)
            << c.line << " at " << place.first << ", " << place.second << " bone " << bone;
      }
    }
  }
}

// A save of a world whose skin a pragma line made anew carries every weight the skin keeps, the weights of the new
// link bones among them, and the file loads back: before, it kept the count of weights that the file had given, and
// the save was refused as a file that would not load back.
TEST(SkeletonFiles, WeightsAndLinksThatAPragmaLineMakesAreSaved) {
  struct Case {
    const char* line;
    std::vector<std::string> bones;
  };
  const std::vector<std::string> links = {"Bip Pelvis",        "Bip R Thigh",       "Bip R Thigh Link0",
                                          "Bip R Thigh Link1", "Bip R Thigh Link2", "Bip R Thigh Link3"};
  const Case cases[] = {
      // Weights by the bones' shapes, smoothed across the triangle's edges.
      {"pragma enhance(1,0,1,0)", {"Bip Pelvis", "Bip R Thigh"}},
      // Smoothed weights, and four links on the thigh, which take shares of its weights.
      {"pragma enhance()", links},
  };
  for (const Case& c : cases) {
    TestBundle bundle;
    const ScriptTexts texts = {{"kFile", bundle.write("tri.w3d", skinnedTriangle(legBones(), {0, 1, 1}))},
                               {"kLine", c.line},
                               {"kSaved", bundle / "saved.w3d"}};
    EXPECT_EQ(authored("m = new(#quellarin3d)\nm.loadFile(kFile)\nk = m.newModel(\"k\", m.modelResource(\"tri\"))\n"
                       "k.addModifier(#bonesPlayer)\nput k.bonesPlayer.play(kLine)\nm.savew3d(kSaved)\n"
                       "n = new(#quellarin3d)\nn.loadFile(kSaved)\nput [n.state, n.modelResource(\"tri\").bone.count]",
                       texts),
              "0\n[4, " + std::to_string(c.bones.size()) + "]")
        << c.line;
    const second::ProgressiveMesh mesh = savedTriangle(bundle);
    std::vector<std::string> names;
    for (const second::ProgressiveMesh::Bone& bone : mesh.bones) {
      names.push_back(bone.name);
      EXPECT_EQ((bone.flags & kLinkBone) != 0, bone.name.find("Link") != std::string::npos) << bone.name;
    }
    EXPECT_EQ(names, c.bones) << c.line;
    ASSERT_EQ(mesh.meshes.size(), 1u);
    ASSERT_EQ(mesh.meshes[0].weights.size(), 3u);
    uint32_t count = 0;
    for (const auto& vertex : mesh.meshes[0].weights) {
      float sum = 0;
      for (const auto& [bone, weight] : vertex) {
        EXPECT_LT(bone, c.bones.size());
        sum += weight;
      }
      EXPECT_NEAR(sum, 1, 1e-5) << c.line;
      count += uint32_t(vertex.size());
    }
    EXPECT_GT(count, 3u) << c.line;
    EXPECT_EQ(mesh.boneWeights, std::vector<uint32_t>{count}) << c.line;
  }
}

// A weight that a file counts in steps of its own is saved as the reader takes it, also where the best quality's step
// of 1/16384 cannot count it in 32 bits: the stream then counts the resource's weights at the smallest power of two
// that can. A weight below 0, which a file of negative steps gives and no count of steps holds, is saved as none,
// the vertex wholly its first bone's. Before, the count of a weight of 300,000 wrapped to 37,856 and one of -0.5 to
// 262,143.5.
TEST(SkeletonFiles, WeightsOutsideTheBestStepsReachAreSavedAsTheReaderTakesThem) {
  struct Case {
    uint32_t shares;
    float step;
    float saved;  // the thigh's weight of the last vertex in the saved file
  };
  for (const Case& c : {Case{3, 0.25f, 0.75f}, Case{1200000, 0.25f, 300000}, Case{2, -0.25f, 0}}) {
    SCOPED_TRACE(c.shares);
    TestBundle bundle;
    std::array<std::vector<SharedWeight>, 3> shared;
    shared[2] = {{1, c.shares}};
    const ScriptTexts texts = {
        {"kFile", bundle.write("tri.w3d", skinnedTriangle(legBones(), {0, 1, 0}, {}, shared, c.step))},
        {"kSaved", bundle / "saved.w3d"}};
    EXPECT_EQ(authored("m = new(#quellarin3d)\nm.loadFile(kFile)\nm.savew3d(kSaved)\nput m.state", texts), "4");
    const second::ProgressiveMesh mesh = savedTriangle(bundle);
    ASSERT_EQ(mesh.meshes.size(), 1u);
    ASSERT_EQ(mesh.meshes[0].weights.size(), 3u);
    const auto& last = mesh.meshes[0].weights[2];
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[1], (std::pair<uint32_t, float>{1, c.saved}));
    EXPECT_EQ(last[0], (std::pair<uint32_t, float>{0, 1 - c.saved}));
  }
}

// Weights made anew by the bones' shapes, worked out by hand. Two bones stand apart, neither the other's parent: a
// body of length 4 along x from the origin, and a limb from (0, 3, 0) along x. The nearest bone at first, with no
// regard to shape, takes (1, 0, 0) for the body and (0, 3, 0) and (2, 2, 0) for the limb (2 from the body, 1.80
// from a limb of length 0.5 past its tip at (1.5, -1, 0) from its base). A bone with no more than two vertices of
// its own keeps joints of half-axes 0.1, so thin that no weight is shared out between vertices a unit or more apart,
// and the vertices are weighed again by their distance over the joint's radius, which narrows past a bone's tip to
// a tenth of it at a length beyond: (2, 2, 0) lies 2 / 0.1 = 20 from the body and 1.80 / 0.01 = 180 from the short
// limb, which loses it, but only 1 / 0.1 = 10 from a limb of length 4, which keeps it. Bones whose file keeps their
// joints unfitted weigh by the joints it describes: a body of half-axes 0.2 throughout, and a limb of length 4 that
// narrows from 0.1 at its base to 0.01 at its tip, 0.055 half way, so that (2, 2, 0) lies 2 / 0.2 = 10 from the body
// and 1 / 0.055 = 18.2 from the limb; the joints described are saved as they were read. Every vertex has one weight.
TEST(SkeletonFiles, WeightsMadeByTheBonesShapesGoToTheBoneWhoseJointIsNearest) {
  constexpr uint32_t kUnfitted = 0x80;
  struct Case {
    float limb;
    std::vector<uint32_t> bones;  // of each vertex
    uint32_t flags = 0;
    // Centre and half-axes of the start joint, then of the end joint, when the joints are unfitted.
    std::vector<float> body = {}, limbJoints = {};
  };
  const Case cases[] = {
      {0.5f, {0, 1, 0}},
      {4, {0, 1, 1}},
      {4, {0, 1, 0}, kUnfitted, {0, 0, 0.2f, 0.2f, 0, 0, 0.2f, 0.2f}, {0, 0, 0.1f, 0.1f, 0, 0, 0.01f, 0.01f}},
  };
  for (const Case& c : cases) {
    TestBundle bundle;
    const std::vector<LaidBone> bones = {{"body", -1, 4, {}, c.flags, c.body},
                                         {"limb", -1, c.limb, {0, 3, 0}, c.flags, c.limbJoints}};
    const ScriptTexts texts = {
        {"kFile", bundle.write("tri.w3d", skinnedTriangle(bones, {0, 1, 1}, {{{1, 0, 0}, {0, 3, 0}, {2, 2, 0}}}))},
        {"kSaved", bundle / "saved.w3d"}};
    EXPECT_EQ(enhancedAndSaved("1,0,0,0", texts), "0");
    const second::ProgressiveMesh mesh = savedTriangle(bundle);
    ASSERT_EQ(mesh.meshes.size(), 1u);
    std::vector<uint32_t> found;
    for (const auto& vertex : mesh.meshes[0].weights) {
      ASSERT_EQ(vertex.size(), 1u) << c.limb;
      found.push_back(vertex[0].first);
    }
    EXPECT_EQ(found, c.bones) << c.limb;
    // The joints described are saved as they were read.
    ASSERT_EQ(mesh.bones.size(), 2u);
    EXPECT_EQ(mesh.bones[0].extra, c.body);
    EXPECT_EQ(mesh.bones[1].extra, c.limbJoints);
  }
}

// The triangle scaled by 25 as the default camera sees it, 250 units away with a field of 34.516 degrees across the
// sprite's 150 rows: its corners at rest lie at (200, 151), (248, 151) and (248, 127) of the stage, and every unit
// its last two vertices rise lifts them 24.14 pixels. A skin is drawn as its bones pose it:
// - in the rest pose, the triangle whole, also once a pragma line has shared its weights out onto new bone links.
//   Before, the player's copy of the skeleton had been made without the links, and the two vertices that the links
//   took shares of fell to a third of the way from the origin, leaving a sliver;
// - half a second into a motion that lifts the thigh a unit in a second, its two vertices half a unit up, to
//   (248, 139) and (248, 115);
// - at rest again once a later frame takes the motion back to its start, or takes the player away. The triangle,
//   which has no texture coordinates, is drawn from a copy that has them; before, the copy kept the vertices of the
//   first frame drawn, and the triangle stayed lifted on the screen.
TEST(SkeletonFiles, ASkinDrawsAsItsBonesPoseIt) {
  struct Case {
    const char* statements;
    const char* later;  // on the third frame
    std::vector<std::pair<int, int>> red, clear;
    const char* output = "";
  };
  const std::vector<std::pair<int, int>> rest = {{232, 143}, {245, 135}, {246, 149}};
  const std::vector<std::pair<int, int>> lifted = {{232, 135}, {246, 118}};
  const char* liftedHalfway =
      "  k.bonesPlayer.play(\"lift\", 1)\n  k.bonesPlayer.currentTime = 500\n  k.bonesPlayer.pause()\n";
  const Case cases[] = {
      {"  k.bonesPlayer.play(\"pragma enhance()\")\n", "", rest, {{246, 118}}},
      {liftedHalfway, "", lifted, {{246, 149}}},
      {liftedHalfway, "    k.bonesPlayer.currentTime = 0\n", rest, {{246, 118}}},
      {liftedHalfway, "    put k.removeModifier(#bonesPlayer)\n", rest, {{246, 118}}, "1"},
  };
  for (const Case& c : cases) {
    TestBundle bundle;
    bundle.write("tri.w3d", skinnedTriangle(legBones(), {0, 1, 1}, {{{0, 1, 0}, {2, 1, 0}, {2, 2, 0}}}));
    bundle.write("lift.w3d", liftMotion("Bip R Thigh", 1));
    EXPECT_EQ(
        authorWorldBehaviour(bundle, loadsRedTriangle({"lift"}) + "  k.addModifier(#bonesPlayer)\n" + c.statements +
                                         "end\n"
                                         "on exitFrame me\n"
                                         "  gFrames = gFrames + 1\n"
                                         "  if gFrames = 3 then\n"
                                         "    k = sprite(1).member.model(\"k\")\n" +
                                         c.later +
                                         "  end if\n"
                                         "  go the frame\n"
                                         "end\n"),
        "");
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(24));
    EXPECT_EQ(player.output(), c.output) << c.later;
    for (const auto& [x, y] : c.red) EXPECT_EQ(player.pixel(x, y), 0xFF0000u) << c.statements << x << ", " << y;
    for (const auto& [x, y] : c.clear) EXPECT_EQ(player.pixel(x, y), 0u) << c.statements << x << ", " << y;
  }
}

// A vertex that hangs a quarter from the pelvis and three quarters from the thigh follows the thigh by three quarters
// of its lift: half a second into the lift, the thigh half a unit up, the last corner rises 0.375 units, 9.05 pixels
// from (248, 127) to (248, 117.95) on the stage; shared half and half it rises 6.04 pixels, and wholly the thigh's
// 12.07. A column to the corner's left meets the triangle's upper edge 0.3 pixels below the corner.
TEST(SkeletonFiles, AVertexSharedByTwoBonesFollowsEachByItsShare) {
  struct Case {
    uint32_t quarters;
    int top;  // the highest row of the triangle at x = 247
  };
  for (const Case& c : {Case{3, 118}, Case{2, 121}, Case{4, 115}}) {
    SCOPED_TRACE(c.quarters);
    TestBundle bundle;
    std::array<std::vector<SharedWeight>, 3> shared;
    shared[2] = {{1, c.quarters}};
    bundle.write("tri.w3d", skinnedTriangle(legBones(), {0, 1, 0}, {{{0, 1, 0}, {2, 1, 0}, {2, 2, 0}}}, shared));
    bundle.write("lift.w3d", liftMotion("Bip R Thigh", 1));
    EXPECT_EQ(authorWorldBehaviour(bundle, loadsRedTriangle({"lift"}) + "  k.addModifier(#bonesPlayer)\n"
                                                                        "  k.bonesPlayer.play(\"lift\", 1)\n"
                                                                        "  k.bonesPlayer.currentTime = 500\n"
                                                                        "  k.bonesPlayer.pause()\n"
                                                                        "end\n"
                                                                        "on exitFrame me\n"
                                                                        "  go the frame\n"
                                                                        "end\n"),
              "");
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(12));
    EXPECT_EQ(player.output(), "");
    EXPECT_EQ(player.pixel(247, c.top), 0xFF0000u);
    EXPECT_EQ(player.pixel(247, c.top - 1), 0u);
  }
}

// A bones player taken away stands its model at rest where the model stood before it played. The walk holds the
// pelvis a unit up, at (0, 1, 0) from the (1, 0, 0) where it rests, and moves it along x a unit a second; as it
// plays, the node carries that move, so that the triangle is drawn a pelvis's height up and travelling. Taken away
// after a tenth of a second, the player takes one last step with nothing queued: the node goes back by the root's
// motion and the skin comes to rest, drawn as the model that never played. Before, the node kept the root's height
// and travel, and the skin at rest added its own place again, so that the model hung a pelvis's height up.
TEST(SkeletonFiles, ABonesPlayerTakenAwayLeavesItsModelAtRestWhereItStood) {
  const auto drawn = [](const char* play) {
    TestBundle bundle;
    writeTriangleAndWalk(bundle);
    EXPECT_EQ(authorWorldBehaviour(bundle, loadsRedTriangle({"walk"}) + "  k.addModifier(#bonesPlayer)\n" + play +
                                               "end\n"
                                               "on exitFrame me\n"
                                               "  gFrames = gFrames + 1\n"
                                               "  k = sprite(1).member.model(\"k\")\n"
                                               "  if gFrames = 4 then put k.transform.position\n"
                                               "  if gFrames = 6 then\n"
                                               "    k.removeModifier(#bonesPlayer)\n"
                                               "    put k.transform.position\n"
                                               "  end if\n"
                                               "  go the frame\n"
                                               "end\n"),
              "");
    HeadlessPlayer player(bundle);
    std::vector<std::string> pictures;
    for (const int ticks : {8, 16}) {
      EXPECT_TRUE(player.tick(ticks));
      // Where the triangle stands at rest, and a pelvis's height above that.
      std::string picture;
      for (int y = 100; y < 160; y += 6)
        for (int x = 180; x < 260; x += 6) picture += player.pixel(x, y) == 0xFF0000u ? '#' : '.';
      pictures.push_back(picture);
    }
    return std::pair{pictures, player.output()};
  };
  const auto [still, stillSaid] = drawn("");
  const auto [walked, walkedSaid] = drawn("  k.bonesPlayer.play(\"walk\", 0)\n");
  // At rest the node carries the first bone's place, where the skin no longer does, and gives it back.
  EXPECT_EQ(stillSaid, "vector(25.0000, 0.0000, 0.0000)\nvector(0.0000, 0.0000, 0.0000)");
  EXPECT_EQ(walkedSaid, "vector(2.5000, 25.0000, 0.0000)\nvector(0.0000, 0.0000, 0.0000)");
  EXPECT_NE(std::ranges::count(still[0], '#'), 0);
  EXPECT_EQ(still[1], still[0]);
  EXPECT_NE(walked[0], still[0]);
  EXPECT_EQ(walked[1], still[0]);
}

// A bones player taken away in the middle of what it does still leaves its model at rest where it stood before it
// played, at the origin, drawn as the model that never played: during a cross-fade into a walk that holds the pelvis
// two units up, while paused, in the frame it was added and played, with its root locked so that the node never
// travelled, and while its model is out of the world. The model's place is read at once and two frames later.
TEST(SkeletonFiles, ABonesPlayerTakenAwayMidwayLeavesItsModelAtRestWhereItStood) {
  const struct {
    const char* name;
    std::string begin, later;
  } cases[] = {
      {"cross-fading", "  k.addModifier(#bonesPlayer)\n  B.play(\"walk\", 1)\n",
       "  if gFrames = 3 then B.play(\"climb\", 1)\n"},
      {"paused", "  k.addModifier(#bonesPlayer)\n  B.play(\"walk\", 1)\n", "  if gFrames = 3 then B.pause()\n"},
      {"added in the frame", "",
       "  if gFrames = 5 then\n    k.addModifier(#bonesPlayer)\n    B.play(\"walk\", 1)\n  end if\n"},
      {"root locked", "  k.addModifier(#bonesPlayer)\n  B.rootLock = 1\n  B.play(\"walk\", 1)\n", ""},
      {"out of the world", "  k.addModifier(#bonesPlayer)\n  B.play(\"walk\", 1)\n",
       "  if gFrames = 3 then k.removeFromWorld()\n  if gFrames = 7 then k.addToWorld()\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBundle bundle;
    writeTriangleAndWalk(bundle);
    bundle.write("climb.w3d", keyedMotion("climb", "Bip Pelvis", {0, 2, 0}, {{0, {0, 4, 0}}}, 1));
    ASSERT_EQ(authorWorldBehaviour(bundle, replacingAll(loadsRedTriangle({"walk", "climb"}) + c.begin +
                                                            "end\n"
                                                            "on exitFrame me\n"
                                                            "  gFrames = gFrames + 1\n"
                                                            "  k = sprite(1).member.model(\"k\")\n" +
                                                            c.later +
                                                            "  if gFrames = 5 then\n"
                                                            "    k.removeModifier(#bonesPlayer)\n"
                                                            "    put k.transform.position\n"
                                                            "  end if\n"
                                                            "  if gFrames = 7 then put k.transform.position\n"
                                                            "  go the frame\n"
                                                            "end\n",
                                                        "B.", "k.bonesPlayer.")),
              "");
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(20));
    EXPECT_EQ(replacingAll(player.output(), "-0.0000", "0.0000"),
              "vector(0.0000, 0.0000, 0.0000)\nvector(0.0000, 0.0000, 0.0000)");
    // On the triangle at rest, and where it stood while it walked.
    EXPECT_EQ(player.pixel(228, 148), 0xFF0000u);
    EXPECT_EQ(player.pixel(204, 124), 0u);
  }
}

// A skinned model is picked where it is drawn, at rest and walking. The pick reads the model's bounding sphere, for
// which the skeleton's extent is measured by skinning the meshes anew; before, that left the meshes in their rest
// pose, which the node's first bone's place moves a further 25 along x, so that the pick hit the empty stage right of
// the triangle and missed the triangle itself.
TEST(SkeletonFiles, ASkinnedModelIsPickedWhereItIsDrawn) {
  const struct {
    const char* name;
    const char* begin;
    std::pair<int, int> drawn, beside;  // in the sprite
  } cases[] = {
      {"at rest", "", {125, 45}, {150, 45}},
      {"walking", "  k.bonesPlayer.play(\"walk\", 1)\n", {110, 20}, {135, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBundle bundle;
    writeTriangleAndWalk(bundle);
    const auto at = [](std::pair<int, int> p) {
      return "point(" + std::to_string(p.first) + ", " + std::to_string(p.second) + ")";
    };
    ASSERT_EQ(authorWorldBehaviour(
                  bundle, loadsRedTriangle({"walk"}) + "  k.addModifier(#bonesPlayer)\n" + c.begin + "end\n" +
                              exitFrameAt(4, "    c = sprite(1).camera\n    put [c.modelUnderLoc(" + at(c.drawn) +
                                                 "), c.modelUnderLoc(" + at(c.beside) + ")]")),
              "");
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(12));
    EXPECT_EQ(player.output(), "[model(\"k\"), VOID]");
    // The sprite's rectangle begins at (100, 100) of the stage.
    EXPECT_EQ(player.pixel(c.drawn.first + 100, c.drawn.second + 100), 0xFF0000u);
    EXPECT_EQ(player.pixel(c.beside.first + 100, c.beside.second + 100), 0u);
  }
}

// A model under a bones player stands where it stood through a save read back, and through a save of that: the node
// carries the first bone's place, which the player that the reader makes gives it again on its first step. At rest
// before a motion, that is the pelvis's place at rest, (1, 0, 0) scaled by 25; after a walk that ended with the pelvis
// at (1, 1, 0), the walk's end; while walking, where the walk begins, with the pelvis a unit up. Before, each save kept
// that place in the node, so that the model stood another 25 along x, or another 25 up, after every save read back,
// and was drawn there.
TEST(SkeletonFiles, AModelUnderABonesPlayerStandsWhereItStoodThroughSavesReadBack) {
  const struct {
    const char* name;
    std::string begin;
    int firstSave;
    const char* said;
    std::pair<int, int> red, clear;
    bool turned = false;  // the walk turns the pelvis a quarter about z from its start
  } cases[] = {
      {"before a motion",
       "",
       3,
       "vector(25.0000, 0.0000, 0.0000)\nvector(25.0000, 0.0000, 0.0000)\nvector(25.0000, 0.0000, 0.0000)",
       {228, 148},
       {228, 124}},
      // A player that holds the root on an axis keeps the node there at the root's place plus an offset, which a file
      // does not keep: the reader's player takes it from where its first step puts the node.
      {"before a motion, held along y",
       "  k.bonesPlayer.lockTranslation = #y\n",
       3,
       "vector(25.0000, 0.0000, 0.0000)\nvector(25.0000, 0.0000, 0.0000)\nvector(25.0000, 0.0000, 0.0000)",
       {228, 148},
       {228, 124}},
      {"after a walk",
       "  k.bonesPlayer.play(\"walk\", 0)\n",
       40,
       "vector(25.0000, 25.0000, 0.0000)\nvector(25.0000, 25.0000, 0.0000)\nvector(25.0000, 25.0000, 0.0000)",
       {228, 124},
       {228, 148}},
      // A player that keeps the root's place across motions moves the node by none of it as a motion begins.
      {"walking, keeping its place",
       "  k.bonesPlayer.positionReset = 0\n  k.bonesPlayer.play(\"walk\", 1)\n",
       3,
       "vector(2.0750, 0.0000, 0.0000)\nvector(4.5749, 0.0000, 0.0000)\nvector(7.0749, 0.0000, 0.0000)",
       {228, 148},
       {228, 124}},
      // Held along x, the node follows the root there from where it stood when read back; before, it went back to
      // the root's place, 0 along x at the walk's beginning.
      {"walking, keeping its place, held along x",
       "  k.bonesPlayer.positionReset = 0\n  k.bonesPlayer.lockTranslation = #x\n  k.bonesPlayer.play(\"walk\", 1)\n",
       3,
       "vector(2.0750, 0.0000, 0.0000)\nvector(4.5749, 0.0000, 0.0000)\nvector(7.0749, 0.0000, 0.0000)",
       {228, 148},
       {228, 124}},
      // The walk plays again from its beginning, 2.5 along x every three frames from where the model stood.
      {"walking",
       "  k.bonesPlayer.play(\"walk\", 1)\n",
       3,
       "vector(2.0750, 25.0000, 0.0000)\nvector(4.5749, 25.0000, 0.0000)\nvector(7.0749, 25.0000, 0.0000)",
       {228, 124},
       {228, 148}},
      // The node takes the pelvis's turn at the walk's start with its place; before, it was written with it, and
      // each save read back turned the model a further quarter.
      {"walking, turned",
       "  k.bonesPlayer.play(\"walk\", 1)\n",
       3,
       "vector(2.0750, 25.0000, 0.0000)\nvector(4.5749, 25.0000, 0.0000)\nvector(7.0749, 25.0000, 0.0000)",
       {178, 136},
       {228, 124},
       true},
      // A player that keeps the root's turn across motions turns the node by none of it, but takes the pelvis's
      // place at the start through that turn.
      {"walking, turned, keeping its turn",
       "  k.bonesPlayer.rotationReset = #none\n  k.bonesPlayer.play(\"walk\", 1)\n",
       3,
       "vector(25.0000, -2.0750, 0.0000)\nvector(25.0000, -4.5749, 0.0000)\nvector(25.0000, -7.0749, 0.0000)",
       {228, 148},
       {178, 136},
       true},
      // Root locked, the node turns with the pelvis but never travels: it is written without the pelvis's turn at
      // the walk's start, as its place is kept. Before, it was written with that turn, and each save read back
      // turned it a further quarter.
      {"walking, turned, root locked",
       "  k.bonesPlayer.rootLock = 1\n  k.bonesPlayer.play(\"walk\", 1)\n",
       3,
       "vector(0.0000, 0.0000, 0.0000)\nvector(0.0000, 0.0000, 0.0000)\nvector(0.0000, 0.0000, 0.0000)",
       {168, 168},
       {232, 186},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBundle bundle;
    constexpr std::array<float, 4> kQuarterAboutZ = {0.70710678f, 0, 0, 0.70710678f};
    writeTriangleAndWalk(bundle, c.turned ? kQuarterAboutZ : std::array<float, 4>{1, 0, 0, 0});
    const std::string saves = std::to_string(c.firstSave) + " or gFrames = " + std::to_string(c.firstSave + 3);
    ASSERT_EQ(authorWorldBehaviour(bundle, loadsRedTriangle({"walk"}) + "  k.addModifier(#bonesPlayer)\n" + c.begin +
                                               "end\n"
                                               "on exitFrame me\n"
                                               "  gFrames = gFrames + 1\n"
                                               "  w = sprite(1).member\n"
                                               "  if gFrames = " +
                                               saves +
                                               " then\n"
                                               "    put w.model(\"k\").transform.position\n"
                                               "    w.savew3d(the moviePath & \"saved\" & gFrames & \".w3d\")\n"
                                               "    w.resetWorld()\n"
                                               "    w.loadFile(the moviePath & \"saved\" & gFrames & \".w3d\")\n"
                                               "  end if\n"
                                               "  if gFrames = " +
                                               std::to_string(c.firstSave + 6) +
                                               " then put w.model(\"k\").transform.position\n"
                                               "  go the frame\n"
                                               "end\n"),
              "");
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(2 * (c.firstSave + 6) + 6));
    EXPECT_EQ(player.output(), c.said);
    EXPECT_EQ(player.pixel(c.red.first, c.red.second), 0xFF0000u);
    EXPECT_EQ(player.pixel(c.clear.first, c.clear.second), 0u);
  }
}

// A chain that a pragma line makes from the pelvis to the thigh turns the thigh's tip towards the place that its
// track gives, (0, 0.5, 0) half a second into the lift, from the thigh's base at the pelvis's tip (1, 0, 0): along
// (-1, 0.5, 0) / 1.118. Its turn about x, which the first solve at the lift's start left at a half turn, is then
// limited by a pragma line to at most 0.5 radians, the other axes held at rest.
TEST(SkeletonFiles, APragmaChainTurnsABoneTowardsItsTracksPlaceWithinItsLimits) {
  TestBundle bundle;
  const ScriptTexts texts = {
      {"kFile",
       bundle.write("tri.w3d", skinnedTriangle({{"Bip Pelvis"}, {"Bip R Thigh", 0, 2, {}, kTurnsFreely}}, {0, 1, 1}))},
      {"kLift", bundle.write("lift.w3d", liftMotion("Bip R Thigh", 1))}};
  EXPECT_EQ(authored("m = new(#quellarin3d)\nm.loadFile(kFile)\nm.loadFile(kLift, FALSE)\n"
                     "k = m.newModel(\"k\", m.modelResource(\"tri\"))\nk.addModifier(#bonesPlayer)\nB = k.bonesPlayer\n"
                     "B.play(\"lift\")\nput B.play(\"pragma ikchain(Bip Pelvis,Bip R Thigh)\")\n"
                     "B.currentTime = 0\nk.update()\nB.currentTime = 500\nk.update()\n"
                     "put [B.playList.count, B.bone[2].transform.xAxis, B.bone[2].worldTransform.position]\n"
                     "B.play(\"pragma constraints(1,1,0,0,1,0,0,-0.5,0,0,0.5,0,0)\")\nk.update()\n"
                     "put B.bone[2].transform.rotation",
                     texts),
            "0\n[1, vector(-0.8944, 0.4472, -0.0000), vector(1.0000, 0.0000, 0.0000)]\n"
            "vector(28.6479, -0.0000, 0.0000)");
}

// An effector that a pragma chain puts into goal mode stays at its parent's tip, where it rests, and turns its tip
// towards the place that its track gives, which the motion, already posing it once as it began, had taken for its
// displacement. Thigh 2 long from (1, 0, 0), calf and foot 1 long from its tip, the foot a unit above; the calf
// reaches for (1, 3, 0), the foot for (3, 1, 5). With the chain from the thigh, only the calf turns: along
// (-2, 3, 0) / 3.606. From the pelvis, the thigh then turns too, the 60.07 degrees about z from the calf's turned
// tip to the goal; serving both, it takes half of that and then half of the 41.81 degrees about (1, -2, 0) / 2.236
// from the foot's turned tip (3, 1, 1) to its goal. Before, each effector stood off its parent's tip by its goal,
// taken for its displacement, so that the calf of the first chain started from (4, 3, 0).
TEST(SkeletonFiles, AnEffectorInGoalModeReachesFromItsParentsTip) {
  TestBundle bundle;
  const ScriptTexts texts = {
      {"kFile", bundle.write("tri.w3d", skinnedTriangle({{"Bip Pelvis"},
                                                         {"Bip R Thigh", 0, 2, {}, kTurnsFreely},
                                                         {"Bip R Calf", 1, 1, {}, kTurnsFreely},
                                                         {"Bip R Foot", 1, 1, {0, 1, 0}, kTurnsFreely}},
                                                        {0, 1, 2}))},
      {"kReach",
       bundle.write("reach.w3d", heldMotion("reach", {{"Bip R Calf", {1, 3, 0}}, {"Bip R Foot", {3, 1, 5}}}))}};
  struct Case {
    const char* chains;
    const char* bones;
  };
  const Case cases[] = {
      {"B.play(\"pragma ikchain(Bip R Thigh,Bip R Calf)\")\n",
       "[vector(1.0000, 0.0000, 0.0000), vector(3.0000, 0.0000, 0.0000), vector(-0.5547, 0.8321, 0.0000)]"},
      {"B.play(\"pragma ikchain(Bip Pelvis,Bip R Calf)\")\n",
       "[vector(0.4989, 0.8666, 0.0000), vector(1.9978, 1.7333, 0.0000), vector(-0.9978, -0.0656, 0.0000)]"},
      {"B.play(\"pragma ikchain(Bip Pelvis,Bip R Calf)\")\nB.play(\"pragma ikchain(Bip Pelvis,Bip R Foot)\")\n",
       "[vector(0.8333, 0.4514, 0.3192), vector(2.6666, 0.9028, 0.6383), vector(-0.8922, 0.4495, -0.0443), "
       "vector(2.1499, 1.7439, 0.7979), vector(-0.1964, -0.2979, 0.9342)]"},
  };
  for (const Case& c : cases) {
    const bool both = std::string_view(c.chains).find("Foot") != std::string_view::npos;
    EXPECT_EQ(
        authored(std::string("m = new(#quellarin3d)\nm.loadFile(kFile)\nm.loadFile(kReach, FALSE)\n"
                             "k = m.newModel(\"k\", m.modelResource(\"tri\"))\nk.addModifier(#bonesPlayer)\n"
                             "B = k.bonesPlayer\nB.play(\"reach\")\n") +
                     c.chains +
                     "B.currentTime = 0\nk.update()\nT = B.bone[3].worldTransform\n"
                     "out = [B.bone[2].worldTransform.xAxis, T.position, T.xAxis]\n" +
                     (both ? "F = B.bone[4].worldTransform\nout.add(F.position)\nout.add(F.xAxis)\n" : "") + "put out",
                 texts),
        c.bones)
        << c.chains;
  }
}

// A player that blends by its own factor, not by the time since the change, holds the thigh where the factor puts
// it between the outgoing lift, held where it was at half a second (0, 0.5, 0), and the slide that follows, which
// moves it along z a unit a second from its start: at a factor of 50, 0.25 and 0.75 seconds into the slide, half
// of each; at 25, a quarter of the slide's; a blend of no time gives the slide alone.
TEST(SkeletonFiles, ABonesPlayerCrossFadesByItsBlendFactor) {
  TestBundle bundle;
  const ScriptTexts texts = {{"kFile", bundle.write("tri.w3d", skinnedTriangle(legBones(), {0, 1, 1}))},
                             {"kLift", bundle.write("lift.w3d", liftMotion("Bip R Thigh", 1))},
                             {"kSlide", bundle.write("slide.w3d", liftMotion("Bip R Thigh", 1, "slide", 2))}};
  struct Case {
    const char* settings;
    const char* positions;
  };
  const Case cases[] = {
      {"B.autoBlend = 0\nB.blendFactor = 50\n", "[vector(0.0000, 0.2500, 0.1250), vector(0.0000, 0.2500, 0.3750)]"},
      {"B.autoBlend = 0\nB.blendFactor = 25\n", "[vector(0.0000, 0.3750, 0.0625), vector(0.0000, 0.3750, 0.1875)]"},
      {"B.blendTime = 0\n", "[vector(0.0000, 0.0000, 0.2500), vector(0.0000, 0.0000, 0.7500)]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(authored(std::string("m = new(#quellarin3d)\nm.loadFile(kFile)\nm.loadFile(kLift, FALSE)\n"
                                   "m.loadFile(kSlide, FALSE)\nk = m.newModel(\"k\", m.modelResource(\"tri\"))\n"
                                   "k.addModifier(#bonesPlayer)\nB = k.bonesPlayer\n") +
                           c.settings +
                           "B.play(\"lift\", 1)\nB.currentTime = 0\nk.update()\nB.currentTime = 500\nk.update()\n"
                           "B.play(\"slide\", 1)\nout = []\nrepeat with t in [250, 750]\n  B.currentTime = t\n"
                           "  k.update()\n  out.add(B.bone[2].transform.position)\nend repeat\nput out",
                       texts),
              c.positions)
        << c.settings;
  }
}

// A player that blends by the time since the change fades from the outgoing motion to the new one over its blend
// time, the outgoing one playing on meanwhile: t into the slide, the slide's share is t over the blend time, the
// thigh at (1 - w) times the lift's place t after where it stood at the change, (0, s + t, 0), plus w times the
// slide's (0, 0, t), and once the blend time has passed the slide's alone. Frames fall where the clock puts them,
// so s, the lift's time at the change, is taken from the first frame after it, and the player reads its time to
// the whole millisecond below.
TEST(SkeletonFiles, ABonesPlayerCrossFadesOverItsBlendTime) {
  for (const int blend : {1000, 400}) {
    SCOPED_TRACE(blend);
    TestBundle bundle;
    bundle.write("tri.w3d", skinnedTriangle(legBones(), {0, 1, 1}));
    bundle.write("lift.w3d", liftMotion("Bip R Thigh", 1));
    bundle.write("slide.w3d", liftMotion("Bip R Thigh", 1, "slide", 2));
    EXPECT_EQ(authorWorldBehaviour(bundle, loadsRedTriangle({"lift", "slide"}) +
                                               "  k.addModifier(#bonesPlayer)\n"
                                               "  k.bonesPlayer.blendTime = " +
                                               std::to_string(blend) +
                                               "\n"
                                               "  k.bonesPlayer.play(\"lift\", 1)\n"
                                               "end\n"
                                               "on exitFrame me\n"
                                               "  gFrames = gFrames + 1\n"
                                               "  B = sprite(1).member.model(\"k\").bonesPlayer\n"
                                               "  if gFrames > 10 then\n"
                                               "    p = B.bone[2].transform.position\n"
                                               "    put B.currentTime, p.y, p.z\n"
                                               "  end if\n"
                                               "  if gFrames = 10 then B.play(\"slide\", 1)\n"
                                               "  go the frame\n"
                                               "end\n"),
              "");
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(60));
    std::istringstream lines(player.output());
    std::optional<double> liftAtChange;
    int frames = 0;
    for (double t, y, z; lines >> t >> y >> z; ++frames) {
      const double w = std::min(t / blend, 1.0);
      if (!liftAtChange) liftAtChange = y / (1 - w) - t / 1000;
      const double lift = std::fmod(*liftAtChange + t / 1000, 1.0);
      EXPECT_NEAR(y, (1 - w) * lift, 0.003) << t;
      EXPECT_NEAR(z, w * t / 1000, 0.003) << t;
    }
    EXPECT_GE(frames, 15);
  }
}

// Motions of three and four keys sampled between their keys: the place goes straight from key to key and the turn
// along the shorter arc, each by the share of the time between the two keys that has passed, and past the last key
// the bone holds it. Each key after the first moves the thigh by a unit and turns it a further 60 degrees about z,
// the last of the four keys turning it back. A cross-fade by a factor of 25 from the four keys' motion, held at
// 0.75 seconds, to the three keys' at 0.25 takes a quarter of the way from the one's place and turn to the other's.
TEST(SkeletonFiles, MotionsOfManyKeysPlayBetweenTheirKeys) {
  TestBundle bundle;
  const CodedKey right{2, {4, 0, 0}, {0, 0, 128}}, up{2, {0, 4, 0}, {0, 0, 128}}, back{0, {-4, 0, 0}, {0, 0, -128}};
  const ScriptTexts texts = {
      {"kFile", bundle.write("tri.w3d", skinnedTriangle(legBones(), {0, 1, 1}))},
      // Keys at 0, 0.5, 1 and 2 seconds: (0, 0, 0) at 0 degrees, (1, 0, 0) at 60, (1, 1, 0) at 120, (0, 1, 0) at 60.
      {"kFour", bundle.write("four.w3d", keyedMotion("four", "Bip R Thigh", {0, 0, 0}, {right, up, back}, 1))},
      // Keys at 0, 0.5 and 1.5 seconds: (0, 0, 0) at 0 degrees, (1, 0, 0) at 60, (1, 1, 0) at 120.
      {"kThree", bundle.write("three.w3d", keyedMotion("three", "Bip R Thigh", {0, 0, 0}, {right, up}, 1))}};
  const std::string setUp =
      "m = new(#quellarin3d)\nm.loadFile(kFile)\nm.loadFile(kFour, FALSE)\nm.loadFile(kThree, FALSE)\n"
      "k = m.newModel(\"k\", m.modelResource(\"tri\"))\nk.addModifier(#bonesPlayer)\nB = k.bonesPlayer\n";
  const std::string sample =
      "repeat with t in times\n  B.currentTime = t\n  k.update()\n"
      "  put B.bone[2].transform.position, B.bone[2].transform.rotation\nend repeat";
  struct Case {
    const char* motion;
    const char* times;
    const char* poses;
  };
  const Case cases[] = {
      {"four", "[250, 750, 1250, 1500, 2500]",
       "vector(0.5000, 0.0000, 0.0000) vector(0.0000, -0.0000, 30.0000)\n"
       "vector(1.0000, 0.5000, 0.0000) vector(0.0000, -0.0000, 90.0000)\n"
       "vector(0.7500, 1.0000, 0.0000) vector(0.0000, -0.0000, 105.0000)\n"
       "vector(0.5000, 1.0000, 0.0000) vector(0.0000, -0.0000, 90.0000)\n"
       "vector(0.0000, 1.0000, 0.0000) vector(0.0000, -0.0000, 60.0000)"},
      {"three", "[250, 1000, 1250]",
       "vector(0.5000, 0.0000, 0.0000) vector(0.0000, -0.0000, 30.0000)\n"
       "vector(1.0000, 0.5000, 0.0000) vector(0.0000, -0.0000, 90.0000)\n"
       "vector(1.0000, 0.7500, 0.0000) vector(0.0000, -0.0000, 105.0000)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(authored(setUp + "B.play(\"" + c.motion + "\", 0)\nB.pause()\ntimes = " + c.times + "\n" + sample, texts),
              c.poses)
        << c.motion;
  }
  EXPECT_EQ(
      authored(setUp + "B.autoBlend = 0\nB.blendFactor = 25\nB.play(\"four\", 0)\nB.currentTime = 750\nk.update()\n"
                       "B.play(\"three\", 0)\nB.currentTime = 250\nk.update()\n"
                       "put B.bone[2].transform.position, B.bone[2].transform.rotation",
               texts),
      "vector(0.8750, 0.3750, 0.0000) vector(0.0000, -0.0000, 75.0000)");
}

// The block of a motion "m" whose one track "k" is coded by the tests' own coder: a first key in plain values, and
// each later key's time (plain for the last), move, turn and scale as signs and counts of steps.
struct LaidKey {
  std::optional<float> plainTime;
  uint32_t timeSteps = 0;
  uint8_t moveSigns = 0;
  std::array<uint32_t, 3> move = {0, 0, 0};
  uint8_t turnSigns = 0;
  std::array<uint32_t, 3> turn = {0, 0, 0};
  std::array<uint32_t, 3> grow = {0, 0, 0};
};
HandLaidPayload codedMotion(uint32_t limit, float timeStep, float positionStep, std::array<float, 3> first,
                            const std::vector<LaidKey>& later) {
  HandCodedStream m(limit);
  m.text("m").u32(1).f32(timeStep).f32(1.0f / 256);
  m.text("k").u32(uint32_t(later.size() + 1)).f32(positionStep).f32(1.0f / 32);
  for (const float value : {0.0f, first[0], first[1], first[2], 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}) m.f32(value);
  for (const LaidKey& key : later) {
    if (key.plainTime) {
      m.f32(*key.plainTime);
    } else {
      m.compressed8(1, 0).compressed(2, key.timeSteps);
    }
    m.compressed8(3, key.moveSigns);
    for (const uint32_t d : key.move) m.compressed(4, d);
    m.compressed8(5, key.turnSigns);
    for (const uint32_t d : key.turn) m.compressed(6, d);
    m.compressed8(7, 0);
    for (const uint32_t d : key.grow) m.compressed(8, d);
  }
  m.u32(0);
  return m.payload();
}

// A key-frame player plays a motion of another writer's coding between its keys. Four keys at 0, 0.5, 1.5 and 2
// seconds (steps of 1/4 second, 1/4 unit, 1/256 of a turn's half sine and 1/32 of scale): from (1, 2, 3), by
// (1, -2, 0), (-1, 0, 1) and (0, 1, 0); turned 60 degrees about x, then -60 about y from there, then not; scaled by
// a quarter along x at the third key. Halfway between keys the place is halfway, the turn half of its own, the
// scale halfway: at 1 second the axes are those of 60 degrees about x after -30 about y. A track of 600 keys, whose
// tables are halved many times over at the 256 of the first block kind and not at all at the 8191 of the second,
// ends where its moves add up to, 3595/64 and 400/64, at 20.98 seconds.
TEST(SkeletonFiles, AMotionCodedByAnotherWriterPlaysBetweenItsKeys) {
  constexpr uint32_t kMotionRead = 0xFFFFFF65, kMotionWritten = 0xFFFFFF67;
  TestBundle bundle;
  const std::vector<LaidKey> four = {
      {.timeSteps = 2, .moveSigns = 2, .move = {4, 8, 0}, .turn = {128, 0, 0}},
      {.timeSteps = 4, .moveSigns = 1, .move = {4, 0, 4}, .turnSigns = 4, .turn = {0, 128, 0}, .grow = {8, 0, 0}},
      {.plainTime = 0.5f, .move = {0, 4, 0}}};
  std::vector<LaidKey> many;
  for (uint32_t k = 1; k < 600; ++k) {
    many.push_back(
        {.timeSteps = 2 + k % 4, .moveSigns = uint8_t(k % 3 == 0 ? 2 : 0), .move = {k * 7 % 13, k * k % 5, 0}});
  }
  many.back() = LaidKey{.plainTime = 0.05f, .move = many.back().move};
  const auto manyFile = [&](uint32_t type, uint32_t limit) {
    return HandLaidWorld().block(type, codedMotion(limit, 0.01f, 1.0f / 64, {0, 0, 0}, many)).bytes();
  };
  const ScriptTexts texts = {
      {"kFour",
       bundle.write("four.w3d",
                    HandLaidWorld().block(kMotionRead, codedMotion(256, 0.25f, 0.25f, {1, 2, 3}, four)).bytes())},
      {"kRead", bundle.write("read.w3d", manyFile(kMotionRead, 256))},
      {"kWritten", bundle.write("written.w3d", manyFile(kMotionWritten, 8191))}};
  const std::string played =
      "b = w.newModel(\"k\", w.newModelResource(\"r\", #box))\nb.addModifier(#keyframePlayer)\n"
      "b.keyframePlayer.play(\"m\", 0)\nb.keyframePlayer.pause()\nrepeat with t in times\n"
      "  b.keyframePlayer.currentTime = t\n  b.update()\n  put b.transform.position, b.transform.xAxis, "
      "b.transform.yAxis, b.transform.scale\nend repeat\n";
  EXPECT_EQ(authored("w = new(#quellarin3d)\nw.loadFile(kFour)\ntimes = [250, 1000, 1750, 2500]\n" + played, texts),
            "vector(1.5000, 1.0000, 3.0000) vector(1.0000, 0.0000, 0.0000) vector(0.0000, 0.8660, 0.5000) "
            "vector(1.0000, 1.0000, 1.0000)\n"
            "vector(1.5000, -0.0000, 3.5000) vector(0.8660, -0.4330, 0.2500) vector(-0.0000, 0.5000, 0.8660) "
            "vector(1.1250, 1.0000, 1.0000)\n"
            "vector(1.0000, 0.5000, 4.0000) vector(0.5000, -0.7500, 0.4330) vector(-0.0000, 0.5000, 0.8660) "
            "vector(1.2500, 1.0000, 1.0000)\n"
            "vector(1.0000, 1.0000, 4.0000) vector(0.5000, -0.7500, 0.4330) vector(-0.0000, 0.5000, 0.8660) "
            "vector(1.2500, 1.0000, 1.0000)");
  for (const char* file : {"kRead", "kWritten"}) {
    EXPECT_EQ(authored(std::string("w = new(#quellarin3d)\nw.loadFile(") + file +
                           ")\nput w.motion(\"m\").duration\ntimes = [100000]\n" + played,
                       texts),
              "20980\nvector(56.1719, 6.2500, 0.0000) vector(1.0000, 0.0000, 0.0000) vector(0.0000, 1.0000, 0.0000) "
              "vector(1.0000, 1.0000, 1.0000)")
        << file;
  }
}

// A bone that a motion scales carries its children at its scaled tip, where its skin reaches: the thigh, 2 long from
// the pelvis's tip at (1, 0, 0) and scaled by 2, ends at (5, 0, 0); scaled by 2 along its length only and turned a
// quarter about z, it ends at (1, 4, 0). The calf below it starts there. Before, the skeleton scaled a bone's length
// by its scale twice over, after the turn, so that the calf started at (9, 0, 0) and at (1, 2, 0).
TEST(SkeletonFiles, ABoneThatAMotionScalesCarriesItsChildrenAtItsTip) {
  struct Case {
    std::array<float, 4> turn;
    std::array<float, 3> grow;  // the scale less 1
    const char* tip;
  };
  const Case cases[] = {
      {{1, 0, 0, 0}, {1, 1, 1}, "vector(5.0000, 0.0000, 0.0000)"},
      {{0.70710678f, 0, 0, 0.70710678f}, {1, 0, 0}, "vector(1.0000, 4.0000, 0.0000)"},
  };
  for (const Case& c : cases) {
    TestBundle bundle;
    const ScriptTexts texts = {
        {"kFile", bundle.write("tri.w3d", skinnedTriangle({{"Bip Pelvis"}, {"Bip R Thigh", 0, 2}, {"Bip R Calf", 1, 1}},
                                                          {0, 1, 2}))},
        {"kGrow", bundle.write("grow.w3d", keyedMotion("grow", "Bip R Thigh", {0, 0, 0}, {{}}, 1, 0.25f, 1.0f / 256,
                                                       0.25f, c.turn, c.grow))}};
    EXPECT_EQ(authored("m = new(#quellarin3d)\nm.loadFile(kFile)\nm.loadFile(kGrow, FALSE)\n"
                       "k = m.newModel(\"k\", m.modelResource(\"tri\"))\nk.addModifier(#bonesPlayer)\n"
                       "B = k.bonesPlayer\nB.blendTime = 0\nB.play(\"grow\")\nB.currentTime = 500\nk.update()\n"
                       "put B.bone[2].worldTransform * vector(2, 0, 0), B.bone[3].worldTransform.position",
                       texts),
              std::string(c.tip) + " " + c.tip)
        << c.tip;
  }
}

// A motion made of others by Map plays each on the part of the skeleton below the bone it names and below the bones
// that enclose it: the right thigh's lift mapped at the right thigh lifts it, half a unit at half a second, and so
// does a motion that maps the lift at the pelvis, above, when it is itself mapped at the right thigh; mapped at the
// left thigh, another branch, the lift is left out and nothing moves. A lift mapped at the pelvis, whose subtree
// holds bones that the lift has no track for, cannot be played, nor one mapped onto a bone that the skeleton lacks,
// and the error names the cause; before, it said only that the module could not do this.
TEST(SkeletonFiles, AMotionMappedOntoABonePlaysBelowIt) {
  TestBundle bundle;
  const ScriptTexts texts = {
      {"kFile", bundle.write("tri.w3d", skinnedTriangle({{"Bip Pelvis"}, {"Bip R Thigh", 0, 2}, {"Bip L Thigh", 0, 2}},
                                                        {0, 1, 2}))},
      {"kLift", bundle.write("lift.w3d", liftMotion("Bip R Thigh", 1))}};
  struct Case {
    const char* maps;
    const char* output;
    const char* error = "";
  };
  const Case cases[] = {
      {"e.Map(\"lift\", \"Bip R Thigh\")", "[vector(0.0000, 0.5000, 0.0000), vector(0.0000, 0.0000, 0.0000)]"},
      {"f.Map(\"lift\", \"Bip Pelvis\")\ne.Map(\"f\", \"Bip R Thigh\")",
       "[vector(0.0000, 0.5000, 0.0000), vector(0.0000, 0.0000, 0.0000)]"},
      {"f.Map(\"lift\", \"Bip R Thigh\")\ne.Map(\"f\", \"Bip L Thigh\")",
       "[vector(0.0000, 0.0000, 0.0000), vector(0.0000, 0.0000, 0.0000)]"},
      {"e.Map(\"lift\", \"Bip Pelvis\")", "error 113",
       "Script error 113: The motion \"e\" cannot play on this model: \"lift\", played on the bones from \"Bip "
       "Pelvis\" down, has no track for \"Bip Pelvis\""},
      {"e.Map(\"lift\", \"Bip R Knee\")", "error 113",
       "Script error 113: The motion \"e\" cannot play on this model: \"lift\" is mapped onto \"Bip R Knee\", which "
       "is no bone of the model"},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(authored(std::string("m = new(#quellarin3d)\nm.loadFile(kFile)\nm.loadFile(kLift, FALSE)\n"
                                   "k = m.newModel(\"k\", m.modelResource(\"tri\"))\nk.addModifier(#bonesPlayer)\n"
                                   "B = k.bonesPlayer\ne = m.newMotion(\"e\")\nf = m.newMotion(\"f\")\n") +
                           c.maps +
                           "\nB.play(\"e\")\nB.currentTime = 0\nk.update()\nB.currentTime = 500\nk.update()\n"
                           "put [B.bone[2].transform.position, B.bone[3].transform.position]",
                       texts),
              c.output)
        << c.maps;
    const std::string errors = ::testing::internal::GetCapturedStderr();
    if (*c.error) {
      EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
    }
  }
}

// A track finds its bone by its name without regard to case, in any alphabet, and by the first 255 characters of
// it, however many bytes they take. The file's names are in the system's code page: a bone "ÄRM" is lifted by the track
// "ärm" as "ARM" is by "arm"; a bone and its track named with 128 "ä" (256 bytes once read) lift it, and a track
// named with 300 lifts the bone named with the first 255 of them but not one named with 256. Before, only ASCII
// letters were matched without regard to case, and the track's name was cut at 255 bytes, inside its 128th
// character, so that no bone of a name so long found its track.
TEST(SkeletonFiles, ATrackFindsItsBoneByItsNameInAnyCaseAndByItsFirst255Characters) {
  struct Case {
    std::string bone, track;
    bool lifted;
  };
  const Case cases[] = {
      {"ARM", "arm", true},
      {"\xC4RM", "\xE4rm", true},
      {std::string(128, '\xE4'), std::string(128, '\xE4'), true},
      {std::string(255, '\xE4'), std::string(300, '\xE4'), true},
      {std::string(256, '\xE4'), std::string(300, '\xE4'), false},
  };
  for (const Case& c : cases) {
    TestBundle bundle;
    const ScriptTexts texts = {
        {"kFile", bundle.write("tri.w3d", skinnedTriangle({{"Bip Pelvis"}, {c.bone, 0, 2}}, {0, 1, 1}))},
        {"kLift", bundle.write("lift.w3d", liftMotion(c.track, 1))}};
    EXPECT_EQ(authored("m = new(#quellarin3d)\nm.loadFile(kFile)\nm.loadFile(kLift, FALSE)\n"
                       "k = m.newModel(\"k\", m.modelResource(\"tri\"))\nk.addModifier(#bonesPlayer)\n"
                       "B = k.bonesPlayer\nB.blendTime = 0\nB.play(\"lift\")\nB.currentTime = 0\nk.update()\n"
                       "B.currentTime = 500\nk.update()\nput B.bone[2].transform.position",
                       texts),
              c.lifted ? "vector(0.0000, 0.5000, 0.0000)" : "vector(0.0000, 0.0000, 0.0000)")
        << c.bone.size() << " " << c.track;
  }
}

// The four links that a pragma line gives the thigh are placed by the player each frame once its links are switched
// on: half a second into the lift, the thigh's base half a unit up, link i's base stands (i + 1) / 5 of the way
// from the thigh's rest to where it is, the third link's at 0.3 and the fourth's at 0.4; the third, at the middle
// of the chain, starts at the pelvis's tip. Before, the player placed the links of the skeleton it was copied
// from, which it does not draw, and its own links stayed where they were made.
TEST(SkeletonFiles, ABonesPlayerPlacesItsLinksAlongTheBoneTheyLink) {
  TestBundle bundle;
  const ScriptTexts texts = {
      {"kFile", bundle.write("tri.w3d", skinnedTriangle(legBones(), {0, 1, 1}, {{{0, 1, 0}, {2, 1, 0}, {2, 2, 0}}}))},
      {"kLift", bundle.write("lift.w3d", liftMotion("Bip R Thigh", 1))}};
  EXPECT_EQ(authored("m = new(#quellarin3d)\nm.loadFile(kFile)\nm.loadFile(kLift, FALSE)\n"
                     "k = m.newModel(\"k\", m.modelResource(\"tri\"))\nk.addModifier(#bonesPlayer)\n"
                     "B = k.bonesPlayer\nB.play(\"pragma enhance()\")\nB.play(\"pragma setbool(37,1)\")\n"
                     "B.play(\"lift\")\nB.currentTime = 0\nk.update()\nB.currentTime = 500\nk.update()\n"
                     "third = B.bone[5].worldTransform.position\nfourth = B.bone[6].worldTransform.position\n"
                     "put [B.bone[2].worldTransform.position.y, third.y, fourth.y, third.x]",
                     texts),
            "[0.5000, 0.3000, 0.4000, 1.0000]");
}

// Weights that cannot be reached from their bone are handed on by a pragma line that removes rogue weights, and no
// vertex is left without one. Three triangles: one beside the root bone "a" and hanging from it, one beside "b" and
// hanging from it, and a third far above "b", cut off from both, whose corners hang from "a", "b" and "a". Each bone's
// nearest vertex lies in its own triangle, whose weights stay; the island is handed whole to the nearest bone that
// its weights name, "b", 22 units below it where "a" is 52 below. Before, the island's first corner alone was handed
// on: its other two were left with no weight, and the island was drawn stretched.
TEST(SkeletonFiles, RogueWeightsHandACutOffIslandWholeToTheNearestBone) {
  TestBundle bundle;
  const std::vector<LaidVertex> vertices = {{{1, 13, 0}, 0}, {{6, 13, 0}, 0}, {{1, 18, 0}, 0},
                                            {{1, 43, 0}, 1}, {{6, 43, 0}, 1}, {{1, 48, 0}, 1},
                                            {{1, 70, 0}, 0}, {{6, 70, 0}, 1}, {{1, 75, 0}, 0}};
  const ScriptTexts texts = {
      {"kFile", bundle.write("tri.w3d", skinnedMesh({{"a", -1, 10, {0, 10, 0}}, {"b", -1, 10, {0, 40, 0}}}, vertices,
                                                    {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}))},
      {"kSaved", bundle / "saved.w3d"}};
  EXPECT_EQ(enhancedAndSaved("0,1,0,0", texts), "0");
  const second::ProgressiveMesh mesh = savedTriangle(bundle);
  ASSERT_EQ(mesh.meshes.size(), 1u);
  const auto& read = mesh.meshes[0];
  ASSERT_EQ(read.weights.size(), vertices.size());
  for (size_t v = 0; v < vertices.size(); ++v) {
    ASSERT_EQ(read.weights[v].size(), 1u) << "vertex " << v;
    EXPECT_EQ(read.weights[v][0].first, v < 3 ? 0u : 1u) << "vertex " << v;
    EXPECT_NEAR(read.weights[v][0].second, 1, 0.002) << "vertex " << v;
  }
}

}  // namespace
}  // namespace ruvi
