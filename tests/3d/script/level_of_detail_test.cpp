// The level of detail at which a model of a progressive resource is drawn, in a playing movie: chosen from the
// model's size on the screen, through a perspective or an orthographic camera, scaled by its bias, no finer than the
// resource has; or set by a script. The resource comes from a world file coded by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "3d/worldfile/hand_coded_payload.h"
#include "3d/worldfile/hand_laid_world.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

// Contexts of the resolution stream's values, as the format numbers them.
enum Context : uint32_t {
  kSyncIncrement = 1,
  kNewVertices = 1,
  kNewFaces = 2,
  kFaceUpdates = 3,
  kTouched = 4,
  kPositionKind = 6,
  kPositionSigns = 7,
  kPositionMagnitude = 8,
  kNormalKind = 10,
  kNormalSigns = 11,
  kNormalPolar = 12,
  kWeightCount = 18,
  kCornerKind = 25,
  kCornerNew = 26,
  kStaticOfOne = 1025,
};
constexpr uint8_t kNoPredictor = 4, kAbsoluteCorner = 0, kNewCorner = 1;

// A square of side 20 about (x, 0) in the plane z = 0, facing +z, that comes in two halves: its mesh's first change
// adds three corners and the lower right triangle, its second the fourth corner and the upper left one. `sync` gives
// the two changes' increments in the mesh's sync table.
struct ProgressiveHalves {
  int x = 0;
  uint32_t sync[2] = {0, 1};
};

// "pm", a resource of eight steps whose meshes are the squares given, each one mesh, within a sphere of `radius` about
// the origin, the steps no mesh's sync table names changing nothing. The level of detail is the fraction of those
// eight steps shown. `flags` are the declaration's: 4 has the resource's mirrored models drawn corrected.
std::string progressiveSquares(const std::vector<ProgressiveHalves>& squares, float radius, uint32_t flags = 0) {
  constexpr uint32_t kSteps = 8;
  HandLaidPayload declaration;
  declaration.text("pm").u32(flags).u32(uint32_t(squares.size()));  // name, no neighbour mesh, the meshes
  for (size_t m = 0; m < squares.size(); ++m) {
    declaration.u32(4).u32(2).u32(0).u32(2).f32(0);  // 4 vertices, 2 faces, no face updates, 2 changes, volume
    declaration.u32(0x03);                           // positions and normals
  }
  declaration.u32(0);                                       // no shader lists
  declaration.f32(0).f32(0).f32(0).f32(radius);             // bounding sphere
  declaration.f32(1);                                       // bias
  for (int step = 0; step < 5; ++step) declaration.f32(1);  // every quantisation step 1
  declaration.u32(kSteps);

  HandCodedPayload sync;
  sync.text("pm");
  for (const ProgressiveHalves& square : squares)
    sync.coded(kSyncIncrement, square.sync[0]).coded(kSyncIncrement, square.sync[1]);

  HandCodedPayload stream;
  stream.text("pm").u32(kSteps);
  const auto corner = [&](int x, int y) {
    const uint8_t signs = uint8_t((x < 0 ? 1 : 0) | (y < 0 ? 2 : 0));
    stream.coded(kPositionKind, kNoPredictor, 1).coded(kPositionSigns, signs, 1);
    stream.coded(kPositionMagnitude, uint32_t(std::abs(x))).coded(kPositionMagnitude, uint32_t(std::abs(y)));
    stream.coded(kPositionMagnitude, 0);
    // The normal (0, 0, 1) as predicted, with no turn about it.
    stream.coded(kNormalKind, kNoPredictor, 1).coded(kNormalSigns, 0, 1).coded(kNormalPolar, 1);
    stream.coded(kStaticOfOne, 0).coded(kWeightCount, 0);
  };
  // A mesh's change k comes in the first step n from its last change on with n + 1 at least its sync entry k.
  std::vector<uint32_t> next(squares.size(), 0), entry(squares.size(), 0);
  for (uint32_t n = 0; n < kSteps; ++n) {
    for (size_t m = 0; m < squares.size(); ++m) {
      const ProgressiveHalves& square = squares[m];
      if (next[m] == 2 || n + 1 < entry[m] + square.sync[next[m]]) continue;
      entry[m] += square.sync[next[m]];
      const int x = square.x;
      stream.coded(kNewVertices, next[m] == 0 ? 3 : 1).coded(kFaceUpdates, 0).coded(kNewFaces, 1).coded(kTouched, 0);
      if (next[m]++ == 0) {
        corner(x - 10, -10), corner(x + 10, -10), corner(x + 10, 10);
        for (uint32_t d = 0; d < 3; ++d) stream.coded(kCornerKind, kNewCorner, 1).coded(kCornerNew, d);
      } else {
        corner(x - 10, 10);
        stream.coded(kCornerKind, kAbsoluteCorner, 1).u32(0);
        stream.coded(kCornerKind, kAbsoluteCorner, 1).u32(2);
        stream.coded(kCornerKind, kNewCorner, 1).coded(kCornerNew, 0);
      }
    }
  }

  return HandLaidWorld()
      .block(0xFFFFFF45, declaration)
      .block(0xFFFFFF47, sync.finished())
      .block(0xFFFFFF49, stream.finished())
      .bytes();
}

// "pm" as one square about its origin, its halves above group resolutions 0 and 1.
std::string progressiveSquare(uint32_t flags = 0) {
  return progressiveSquares({ProgressiveHalves{}}, 14.142136f, flags);
}

// The sprite shows its world at (100, 100) to (300, 250), 150 pixels high, through the default camera at (0, 0, 250)
// with its field of view of 34.516 degrees; the model "m" of "pm", of radius 10 * sqrt(2), stands at `z` with the level
// of detail modifier added, set up by `lod`. Answers what the frame script puts after the model has been drawn.
std::string drawnLevel(float z, const std::string& lod, const std::string& report = "m.lod.level") {
  TestBundle bundle;
  bundle.write("pm.w3d", progressiveSquare());
  const std::string behaviour =
      "on beginSprite me\n"
      "  w = sprite(1).member\n"
      "  w.loadFile(the moviePath & \"pm.w3d\")\n"
      "  m = w.newModel(\"m\", w.modelResource(\"pm\"))\n"
      "  m.addModifier(#lod)\n"
      "  m.transform.position = vector(0, 0, " +
      std::to_string(z) + ")\n" + lod + "end\n" + exitFrameAt(3, "m = sprite(1).member.model(\"m\")\nput " + report);
  EXPECT_EQ(authorWorldBehaviour(bundle, behaviour), "");
  HeadlessPlayer player(bundle);
  EXPECT_TRUE(player.tick(6));
  return player.output();
}

// On screen the model measures s = radius * height * bias * 2000 / (distance * field of view) through a perspective
// camera and radius * height * bias * 500 / orthoHeight through an orthographic one: the level is s of the eight
// steps, at most all of them.
TEST(LevelOfDetail, AutomaticLevelFollowsTheModelsSizeOnTheScreen) {
  const std::string orthographic = "  sprite(1).camera.projection = #orthographic\n";
  const struct {
    float z;
    std::string lod;
    const char* level;
  } cases[] = {
      // 14.142136 * 150 * 0.05 * 2000 / (1000 * 34.516) = 6.1459 of 8; at twice the distance, half that.
      {-750, "  m.lod.bias = 5\n", "76.8238"},
      {-1750, "  m.lod.bias = 5\n", "38.4119"},
      // At the full bias s passes the steps the resource has.
      {-750, "", "100.0000"},
      // 14.142136 * 150 * 0.001 * 500 / 200 = 5.3033 of 8, at any distance, and half that at twice the height.
      {-750, "  m.lod.bias = 0.1\n" + orthographic, "66.2913"},
      {-1750, "  m.lod.bias = 0.1\n" + orthographic, "66.2913"},
      {-750, "  m.lod.bias = 0.1\n" + orthographic + "  sprite(1).camera.orthoHeight = 400\n", "33.1456"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lod + " at " + std::to_string(c.z));
    EXPECT_EQ(drawnLevel(c.z, c.lod), c.level);
  }
}

// A model's own level, set by a script, shows that fraction of the steps for that model alone: a fifth of eight steps
// is the first, the lower right triangle of the square, while a model of the same resource beside it shows both
// halves, and the resource keeps its own level. The file brings no lights: the shader shines by itself.
TEST(LevelOfDetail, AModelsOwnLevelDrawsThatModelAtItsSteps) {
  TestBundle bundle;
  bundle.write("pm.w3d", progressiveSquare());
  ASSERT_EQ(authorWorldBehaviour(bundle,
                                 "on beginSprite me\n"
                                 "  w = sprite(1).member\n"
                                 "  w.loadFile(the moviePath & \"pm.w3d\")\n"
                                 "  w.shader(1).emissive = rgb(255, 255, 255)\n"

                                 "  w.modelResource(\"pm\").lod.auto = 0\n"
                                 "  w.modelResource(\"pm\").lod.level = 100\n"
                                 "  a = w.newModel(\"a\", w.modelResource(\"pm\"))\n"
                                 "  a.addModifier(#lod)\n"
                                 "  a.lod.auto = 0\n"
                                 "  a.lod.level = 20\n"
                                 "  a.transform.position = vector(-40, 0, 0)\n"

                                 "  w.newModel(\"b\", w.modelResource(\"pm\")).transform.position = vector(40, 0, 0)\n"
                                 "end\n" +
                                     exitFrameAt(3, "put sprite(1).member.modelResource(\"pm\").lod.level")),
            "");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(6));
  EXPECT_EQ(player.output(), "100.0000");
  // At 250 from the camera a unit is 150 / (2 * 250 * tan(17.258 degrees)) = 0.966 pixels: the squares stand about
  // (161, 175) and (239, 175), 19 pixels across.
  const auto lit = [&](int x, int y) { return (player.pixel(x, y) & 0xFFFFFF) != 0; };
  EXPECT_TRUE(lit(166, 180));
  EXPECT_FALSE(lit(156, 170));
  EXPECT_TRUE(lit(244, 180));
  EXPECT_TRUE(lit(234, 170));
}

// A resource of two meshes changes each at the group resolutions its own sync table gives: the left square's halves
// come above resolutions 0 and 1 of eight, the right square's above 4 and 5. A model's level of 20 (1.6 of eight
// steps, so 1) shows the left square's lower right half, 60 (4.8, so 4) the whole left square, 65 (5.2) the right
// square's lower right half too, and 75 (6) both squares whole; a level set later raises or lowers each mesh to it.
TEST(LevelOfDetail, EachMeshOfAResourceChangesAtItsOwnResolutions) {
  const struct {
    const char* levels;  // the first set as the sprite begins, the second, if any, in the third frame
    bool leftLower, leftUpper, rightLower, rightUpper;
  } cases[] = {
      {"20", true, false, false, false},    {"60", true, true, false, false},   {"65", true, true, true, false},
      {"75", true, true, true, true},       {"20 65", true, true, true, false}, {"100 65", true, true, true, false},
      {"75 20", true, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.levels);
    const std::string levels = c.levels, first = levels.substr(0, levels.find(' '));
    const std::string second = levels.size() > first.size() ? levels.substr(first.size() + 1) : first;
    TestBundle bundle;
    bundle.write("pm.w3d", progressiveSquares({{.x = -30, .sync = {0, 1}}, {.x = 30, .sync = {4, 1}}}, 41.231056f));
    ASSERT_EQ(authorWorldBehaviour(bundle,
                                   "on beginSprite me\n"
                                   "  w = sprite(1).member\n"
                                   "  w.loadFile(the moviePath & \"pm.w3d\")\n"
                                   "  w.shader(1).emissive = rgb(255, 255, 255)\n"
                                   "  m = w.newModel(\"m\", w.modelResource(\"pm\"))\n"
                                   "  m.addModifier(#lod)\n"
                                   "  m.lod.auto = 0\n"
                                   "  m.lod.level = " +
                                       first + "\nend\n" +
                                       exitFrameAt(3, "sprite(1).member.model(\"m\").lod.level = " + second)),
              "");
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(8));
    // At 250 from the camera a unit is 0.966 pixels: the squares stand about (171, 175) and (229, 175), each half
    // looked at 5 units from the diagonal.
    const auto lit = [&](int x, int y) { return (player.pixel(x, y) & 0xFFFFFF) != 0; };
    EXPECT_EQ(lit(176, 180), c.leftLower);
    EXPECT_EQ(lit(166, 170), c.leftUpper);
    EXPECT_EQ(lit(234, 180), c.rightLower);
    EXPECT_EQ(lit(224, 170), c.rightUpper);
  }
}

// A model is picked on the sides of its faces that it draws: the square, facing the camera, scaled by 5 or mirrored by
// -5 along x, and seen from the front by a ray along -z, is met where it shows its front, or its back when its
// visibility is #both, the hit's normal towards the ray; a mirrored model whose file asks for mirrors to be drawn
// corrected shows its front; one showing only its back from behind, or the side turned away, is neither drawn nor met.
// Before, the ray met only the sides facing it as the triangles' corners turn in the world, so the corrected mirror
// and the two-sided square seen from behind were drawn but not met, and a square drawing its back only was met from
// the front, where nothing showed.
TEST(LevelOfDetail, AModelIsPickedOnTheSidesOfItsFacesThatItDraws) {
  struct Case {
    uint32_t flags;
    int scale;
    const char* visibility;
    bool met;
  };
  const Case cases[] = {
      {4, -5, "#front", true}, {0, -5, "#front", false}, {0, -5, "#both", true},
      {0, 5, "#back", false},  {4, -5, "#back", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + " " + std::to_string(c.scale) + " " + c.visibility);
    TestBundle bundle;
    bundle.write("pm.w3d", progressiveSquare(c.flags));
    ASSERT_EQ(authorWorldBehaviour(bundle,
                                   "on beginSprite me\n"
                                   "  w = sprite(1).member\n"
                                   "  w.loadFile(the moviePath & \"pm.w3d\")\n"
                                   "  w.shader(1).emissive = rgb(255, 255, 255)\n"
                                   "  a = w.newModel(\"a\", w.modelResource(\"pm\"))\n"
                                   "  a.scale(" +
                                       std::to_string(c.scale) +
                                       ", 5, 5)\n"
                                       "  a.visibility = " +
                                       c.visibility +
                                       "\n"
                                       "end\n" +
                                       exitFrameAt(3,
                                                   "l = sprite(1).member.modelsUnderRay(vector(0, 0, 200), "
                                                   "vector(0, 0, -1), #detailed)\n"
                                                   "if l.count > 0 then put [l[1].isectNormal, l[1].distance]\n"
                                                   "else put l\n"
                                                   "put sprite(1).camera.modelUnderLoc(point(100, 75))")),
              "");
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(6));
    EXPECT_EQ(player.output(), c.met ? "[vector(0.0000, 0.0000, 1.0000), 200.0000]\nmodel(\"a\")" : "[]\nVOID");
    EXPECT_EQ((player.pixel(200, 175) & 0xFFFFFF) != 0, c.met);
  }
}

}  // namespace
}  // namespace ruvi
