// Worlds read from files: files damaged where their layout says, read by scripts over a member's world of models
// that scripts made, none of which may load, each saying so and leaving the world as it was; and a linked world whose
// file has gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "3d/base/blocks/block_types.h"
#include "3d/support/laid_triangle.h"
#include "3d/worldfile/hand_laid_world.h"
#include "platform/files/files.h"
#include "support/authored_cases.h"
#include "support/headless_player.h"
#include "support/loopback_servers.h"

namespace ruvi {
namespace {

uint32_t get32(const Bytes& bytes, size_t at) {
  return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
         uint32_t{bytes[at + 3]} << 24;
}

void put32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}

// A block as its frame gives it: where it starts, its type and its payload's size. Blocks start at multiples of 4
// and end by the length at offset 12.
struct Frame {
  size_t at;
  uint32_t type, size;
};

std::vector<Frame> framesOf(const Bytes& file) {
  std::vector<Frame> frames;
  for (size_t at = 0; at + 8 <= get32(file, 12);) {
    frames.push_back({at, get32(file, at), get32(file, at + 4)});
    at = (at + 8 + frames.back().size + 3) & ~size_t{3};
  }
  return frames;
}

// A block's name, with its length before it; the chain index of a resource or a modifier follows it.
Bytes nameOf(const Bytes& file, const Frame& frame) {
  const auto name = file.begin() + long(frame.at + 8);
  return Bytes(name, name + 2 + (name[0] | name[1] << 8));
}

// Appends the block of `file` at `frame`, padded to 4 bytes, and answers where its chain index lands.
size_t appendBlock(Bytes& out, const Bytes& file, const Frame& frame) {
  const size_t place = out.size() + 8 + nameOf(file, frame).size();
  const auto block = file.begin() + long(frame.at);
  out.insert(out.end(), block, block + long(8 + frame.size));
  out.resize((out.size() + 3) & ~size_t{3});
  return place;
}

struct Damaged {
  std::string what;
  Bytes file;
};

// Ways to damage a whole world file that leave no reader a whole world: the file cut short anywhere, even in the
// padding of its last block; a block's size, or the declared length, moved so that a block crosses the file's end;
// the version outside those that are read; a mesh with more texture layers than render meshes keep, or whose face
// names a position it lacks; a modifier, collision or inker, in the place of the resource that heads its chain, whose
// block is gone; the root group "World" given as a model.
std::vector<Damaged> damage(const Bytes& file) {
  std::vector<Damaged> out;
  for (size_t size = 0; size < file.size(); size += size < 64 ? 1 : 5) {
    out.push_back({"cut to " + std::to_string(size), Bytes(file.begin(), file.begin() + size)});
  }
  out.push_back({"one byte short", Bytes(file.begin(), file.end() - 1)});
  const std::vector<Frame> frames = framesOf(file);
  for (const Frame& frame : frames) {
    Damaged grown{"block at " + std::to_string(frame.at) + " past the end", file};
    put32(grown.file, frame.at + 4, uint32_t(file.size() - frame.at));
    out.push_back(grown);
    Damaged ended{"declared length inside the block at " + std::to_string(frame.at), file};
    put32(ended.file, 12, uint32_t(frame.at + 4 + frame.size / 2));
    out.push_back(ended);
  }
  for (const uint32_t version : {0u, 12u, 18u, 0xFFFFFFFFu}) {
    Damaged older{"version " + std::to_string(version), file};
    put32(older.file, 8, version);
    out.push_back(older);
  }
  for (const Frame& frame : frames) {
    if (frame.type != block::kMeshGenerator) continue;
    // The name, the chain index, then the counts of faces, positions, normals, colours and coordinates.
    const size_t counts = frame.at + 8 + 2 + (file[frame.at + 8] | file[frame.at + 9] << 8) + 4;
    const uint32_t positions = get32(file, counts + 4);
    Damaged layered{"mesh of 9 layers", file};
    layered.file[counts + 20] = 9;
    out.push_back(layered);
    Damaged corner{"face beyond the positions", file};
    put32(corner.file, counts + 21, positions);
    out.push_back(corner);
  }
  // The root group's block as a model's: its header, then no resource, its own shader list, visibility 3 and the
  // default shader.
  constexpr uint32_t kGroupBlock = 0xFFFFFF77, kModelBlock = 0xFFFFFF78;
  const Bytes modelBody = {0,   0,   0,   0,   3,   0,   0,   0,   13,  0,   'D', 'e',
                           'f', 'a', 'u', 'l', 't', 'S', 'h', 'a', 'd', 'e', 'r'};
  const Bytes world = {5, 0, 'W', 'o', 'r', 'l', 'd'};
  Damaged rooted{"the World group as a model", {}};
  for (const Frame& frame : frames) {
    const size_t at = rooted.file.size();
    appendBlock(rooted.file, file, frame);
    if (frame.type != kGroupBlock || nameOf(file, frame) != world) continue;
    rooted.file.resize(at + 8 + frame.size);
    rooted.file.insert(rooted.file.end(), modelBody.begin(), modelBody.end());
    rooted.file.resize((rooted.file.size() + 3) & ~size_t{3});
    put32(rooted.file, at, kModelBlock);
    put32(rooted.file, at + 4, uint32_t(frame.size + modelBody.size()));
  }
  put32(rooted.file, 12, uint32_t(rooted.file.size()));
  out.push_back(rooted);
  for (const Frame& modifier : frames) {
    if (modifier.type != block::kPhysicsModifier && modifier.type != block::kInkerModifier) continue;
    Damaged headed{"modifier of type " + std::to_string(modifier.type) + " at the head of its chain", {}};
    for (const Frame& frame : frames) {
      if (frame.type == block::kBoxGenerator && nameOf(file, frame) == nameOf(file, modifier)) continue;
      const size_t place = appendBlock(headed.file, file, frame);
      if (&frame == &modifier) put32(headed.file, place, 0);
    }
    put32(headed.file, 12, uint32_t(headed.file.size()));
    out.push_back(headed);
  }
  return out;
}

// The models the world had, by name, and how many.
constexpr std::string_view kModels =
    "m = member(2)\nput m.modelCount(), m.model(1).name, m.model(4).name, m.model(5).name";
constexpr std::string_view kModelsBefore = "5 \"keep1\" \"keep4\" \"tri\"";

TEST(WorldLoading, DamagedFilesLeaveTheWorldTheyAreReadOverAndSaySo) {
  TempFolder folder;
  const std::string source = folder / "source.w3d", broken = folder / "broken.w3d";
  AuthoringSession session;
  // A world file of every kind of block that scripts make often: boxes, spheres, a built mesh, a light, a shader,
  // modifiers.
  ASSERT_EQ(session.run("b = new(#quellarin3d)\n"
                        "repeat with i = 1 to 2\n"
                        "  b.newModel(\"box\" & i, b.newModelResource(\"r\" & i, #box))\n"
                        "end repeat\n"
                        "b.model(\"box1\").addModifier(#collision)\n"
                        "b.model(\"box2\").addModifier(#inker)\n"
                        "b.newModel(\"ball\", b.newModelResource(\"s\", #sphere))\n"
                        "r = b.newMesh(\"tri\", 1, 3)\n"
                        "r.vertexList = [vector(0, 0, 0), vector(10, 0, 0), vector(0, 10, 0)]\n"
                        "r.face[1].vertices = [1, 2, 3]\n"
                        "r.generateNormals(#flat)\n"
                        "r.build()\n"
                        "b.newModel(\"t\", r)\n"
                        "b.newLight(\"sun\", #directional)\n"
                        "b.newShader(\"gold\", #standard)\n"
                        "b.savew3d(kFile)\n"
                        "b.erase()\n"
                        "m = new(#quellarin3d, member 2)\n"
                        "repeat with i = 1 to 4\n"
                        "  m.newModel(\"keep\" & i, m.newModelResource(\"k\" & i, #box))\n"
                        "end repeat\n"
                        "m.newModel(\"tri\", m.newModelResource(\"tri\", #sphere))\n",
                        {{"kFile", source}}),
            "");
  const std::optional<Bytes> file = file_ReadAll(path_FromText(source));
  ASSERT_TRUE(file);
  ASSERT_EQ(session.run(std::string(kModels)), kModelsBefore);

  const std::vector<Damaged> files = damage(*file);
  ASSERT_GE(files.size(), 500u);
  const ScriptTexts named = {{"kFile", broken}};
  testing::internal::CaptureStderr();
  for (const Damaged& damaged : files) {
    std::ofstream(broken, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(damaged.file.data()), std::streamsize(damaged.file.size()));
    for (const std::string_view load : {"m.loadFile(kFile, 1, 1)", "m.loadFile(kFile, 0)"}) {
      const std::string answer = session.run("m = member(2)\n" + std::string(load) + "\nput \"loaded\"", named);
      EXPECT_TRUE(answer.starts_with("error ")) << damaged.what << ", " << load << ": " << answer;
      EXPECT_EQ(session.run(std::string(kModels)), kModelsBefore) << damaged.what << ", " << load;
    }
    // Imported, the file makes no member: the import answers 0, the log naming it, and leaves its slot empty.
    EXPECT_EQ(session.run("put importFileInto(member(9), kFile)", named), "0") << damaged.what;
    EXPECT_EQ(session.run("put member(9).type"), "#empty") << damaged.what;
  }
  // Each import that failed said why on standard error, naming the file; a load says so in its script error.
  const std::string said = testing::internal::GetCapturedStderr();
  size_t told = 0;
  for (size_t at = 0; (at = said.find("The world file " + broken + " did not load: ", at)) != std::string::npos; ++at) {
    ++told;
  }
  EXPECT_EQ(told, files.size());
  EXPECT_NE(said.find(broken + " did not load: it is no world file, or it is cut short or damaged"), std::string::npos);
  EXPECT_NE(said.find(broken + " did not load: a model resource in it is damaged"), std::string::npos);
  EXPECT_NE(said.find(broken + " did not load: its format version is not one that is read"), std::string::npos);

  // The whole file still loads, over the models or beside them.
  EXPECT_EQ(session.run("m = member(2)\nm.loadFile(kFile, 0, 1)\nput m.modelCount()", {{"kFile", source}}), "9");
}

// Coordinates for the meshes of a resource that the file does not hold: saved coordinates only go unused and the
// file's plane and its model load, where the whole file was refused as damaged; layer coordinates of such a resource
// are refused with the file, as the blocks that a resource's meshes need.
TEST(WorldLoading, CoordinatesOfAResourceTheFileDoesNotHold) {
  constexpr uint32_t kModelBlock = 0xFFFFFF72;
  HandLaidPayload plane, model, coordinates;
  plane.text("p").u32(0).u32(0).f32(10).f32(10).u32(2).u32(2).u32(0).u32(0);
  // name, parent, properties, matrix, resource, shader list, visibility, shader
  model.text("p").text("World").text("").identity().text("p").text("").u32(1).text("");
  coordinates.text("elsewhere").u32(0);  // no meshes
  for (const auto& [type, expected] :
       {std::pair{block::kTexCoords, "1 4"}, std::pair{block::kTexCoordsSecond, "error 97"}}) {
    TestBundle bundle;
    const std::string file = bundle.write("f.w3d", HandLaidWorld()
                                                       .block(block::kPlaneGenerator, plane)
                                                       .block(kModelBlock, model)
                                                       .block(type, coordinates)
                                                       .bytes());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(authored("m = new(#quellarin3d)\nm.loadFile(kFile)\nput m.modelCount(), m.state", {{"kFile", file}}),
              expected)
        << std::hex << type;
    ::testing::internal::GetCapturedStderr();
  }
}

// A file may bring the picture of the default texture, as it may any texture's: the world takes it, whether the
// file replaces the world or joins it. Before, the file was refused as damaged.
TEST(WorldLoading, AFileMayBringTheDefaultTexturesPicture) {
  HandLaidPayload declaration, options;
  // name, kind, width, height, image type; then name, render format, mip mode, magnification, image flag
  declaration.text("DefaultTexture").u8(7).u32(4).u32(4).u8(4);
  options.text("DefaultTexture").u8(6).u8(2).u8(1).u8(1);
  TestBundle bundle;
  const std::string file = bundle.write(
      "f.w3d",
      HandLaidWorld().block(block::kTextureDeclaration, declaration).block(block::kTextureOptions, options).bytes());
  for (const char* load : {"m.loadFile(kFile)", "m.loadFile(kFile, FALSE, TRUE)"}) {
    EXPECT_EQ(
        authored(std::string("m = new(#quellarin3d)\n") + load +
                     "\nt = m.texture(\"DefaultTexture\")\nput m.state, m.texture.count, t.quality, t.renderFormat",
                 {{"kFile", file}}),
        "4 1 #high #rgba4444")
        << load;
  }
}

// A triangle of one texture layer laid out as a progressive mesh of one step, the coordinates of its stream all
// (0.5, 0.5), and the layer's exact coordinates in the block that holds them, written before the stream as writers
// lay it out.
std::string layeredTriangle(const std::vector<float>& exact) {
  CQLXBitStream declaration, sync, stream, layers;
  laid_triangle::declare(declaration, sync, 0x11);  // positions and one texture layer
  layers.WriteString("tri");
  layers.WriteU32(1);  // one mesh, of one layer and three vertices
  layers.WriteU32(1);
  layers.WriteU32(3);
  layers.WriteU8(0);
  for (const float value : exact) layers.WriteF32(value);
  laid_triangle::beginStream(stream);
  laid_triangle::writePlainVertices(stream);
  laid_triangle::endStream(stream);
  return worldFile({{&declaration, block::kModelDeclaration},
                    {&sync, block::kSyncTables},
                    {&layers, block::kTexCoordsSecond},
                    {&stream, block::kResolutionStream}});
}

// The exact coordinates of a texture layer, in the block that another writer puts before the resolution stream, are
// the mesh's, in place of the stream's coarser ones, and a world saved from it keeps them.
TEST(WorldLoading, ALayersExactCoordinatesAreTheMeshsAndAreSaved) {
  TestBundle bundle;
  const std::string file = bundle.write("f.w3d", layeredTriangle({0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f}));
  EXPECT_EQ(authored("m = new(#quellarin3d)\nm.loadFile(kFile)\nk = m.newModel(\"k\", m.modelResource(\"tri\"))\n"
                     "k.addModifier(#meshDeform)\nput m.state, k.meshDeform.mesh[1].textureCoordinateList\n"
                     "m.savew3d(kOut)\nn = new(#quellarin3d)\nn.loadFile(kOut)\n"
                     "j = n.newModel(\"j\", n.modelResource(\"tri\"))\nj.addModifier(#meshDeform)\n"
                     "put j.meshDeform.mesh[1].textureCoordinateList",
                     {{"kFile", file}, {"kOut", bundle / "out.w3d"}}),
            "4 [[0.1250, 0.2500], [0.3750, 0.5000], [0.6250, 0.7500]]\n"
            "[[0.1250, 0.2500], [0.3750, 0.5000], [0.6250, 0.7500]]");
}

// A texture-coordinate generator laid out in a file behind a plane of 20 by 10 maps the plane's positions as it is
// drawn, and the mesh then holds what it wrote. Worked out from the corners (10, -5), (-10, -5), (10, 5), (-10, 5):
// planar spans 0.01 to 0.99 over each axis; a texture transform that doubles u and adds 0.5 is undone, u' = u / 2 -
// 0.25; cylindrical takes u from the corner's angle about z, 1 - (atan2(a, b) / 2 pi + 0.5) with a and b at +-0.5, and
// v at 0.01 over the flat z; spherical takes u = 1 - atan2(a, b) / 2 pi and v = asin(-0.5 / |(a, b, -0.5)|) / 2 pi +
// 0.5.
TEST(WorldLoading, AFilesTextureCoordinateGeneratorMapsTheMeshAsItIsDrawn) {
  constexpr uint32_t kModelBlock = 0xFFFFFF72;
  constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  constexpr float kDoubledAndShifted[16] = {2, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // row by row
  struct Case {
    uint32_t mapper;
    const float* transform;
    const char* coordinates;
  };
  const Case cases[] = {
      {0, kIdentity, "[[0.9900, 0.0100], [0.0100, 0.0100], [0.9900, 0.9900], [0.0100, 0.9900]]"},
      {0, kDoubledAndShifted, "[[0.2450, 0.0100], [-0.2450, 0.0100], [0.2450, 0.9900], [-0.2450, 0.9900]]"},
      {2, kIdentity, "[[0.1250, 0.0100], [0.8750, 0.0100], [0.3750, 0.0100], [0.6250, 0.0100]]"},
      {1, kIdentity, "[[0.6250, 0.4020], [1.3750, 0.4020], [0.8750, 0.4020], [1.1250, 0.4020]]"},
  };
  for (const Case& c : cases) {
    HandLaidPayload plane, model, uv;
    plane.text("p").u32(0).u32(0).f32(10).f32(20).u32(2).u32(2).u32(0).u32(0);
    model.text("p").text("World").text("").identity().text("p").text("").u32(1).text("");
    // Name, place in the chain, positions projected, the mapper, its transform, layer 0.
    uv.text("p").u32(1).u32(0).u32(c.mapper);
    for (int k = 0; k < 16; ++k) uv.f32(c.transform[k]);
    uv.u32(0);
    TestBundle bundle;
    bundle.write("f.w3d", HandLaidWorld()
                              .block(block::kPlaneGenerator, plane)
                              .block(block::kUVModifier, uv)
                              .block(kModelBlock, model)
                              .bytes());
    EXPECT_EQ(authorWorldBehaviour(bundle,
                                   "global gFrames\n"
                                   "on beginSprite me\n"
                                   "  gFrames = 0\n"
                                   "  w = sprite(1).member\n"
                                   "  w.loadFile(the moviePath & \"f.w3d\")\n"
                                   "  w.model(\"p\").addModifier(#meshDeform)\n"
                                   "end\n"
                                   "on exitFrame me\n"
                                   "  gFrames = gFrames + 1\n"
                                   "  k = sprite(1).member.model(\"p\")\n"
                                   "  if gFrames = 3 then put k.modifier, k.meshDeform.mesh[1].textureCoordinateList\n"
                                   "  go the frame\n"
                                   "end\n"),
              "");
    HeadlessPlayer player(bundle);
    player.tick(10);
    EXPECT_EQ(player.output(), std::string("[#uvMapper, #meshDeform] ") + c.coordinates) << c.mapper;
  }
}

// The physics mesh block "hull": one mesh of the 3 vertices (0, 0), (40, 0), (0, 40) without normals and one face,
// concave; then no shader lists over its one mesh.
HandLaidPayload concaveTriangleHull() {
  HandLaidPayload hull;
  hull.text("hull").u32(0).u32(1).u32(3).u32(0).u32(1);
  for (const float v : {0.0f, 0.0f, 0.0f, 40.0f, 0.0f, 0.0f, 0.0f, 40.0f, 0.0f}) hull.f32(v);
  hull.u32(0).u32(1).u32(2).u8(1).u32(0).u32(1);
  return hull;
}

// A collision mesh that a file brings, with a physics modifier behind it, is a model resource like any other: its
// triangle (0, 0), (40, 0), (0, 40) is drawn and picked where it stands, and a save read back keeps the mesh, its
// concave type and the modifier.
TEST(WorldLoading, AFilesCollisionMeshIsDrawnPickedAndSaved) {
  const HandLaidPayload hull = concaveTriangleHull();
  TestBundle bundle;
  bundle.write("hull.w3d", HandLaidWorld()
                               .block(block::kPhysicsMesh, hull)
                               .block(block::kPhysicsModifier, HandLaidPayload().text("hull").u32(1))
                               .bytes());
  ASSERT_EQ(
      authorWorldBehaviour(bundle,
                           "on beginSprite me\n"
                           "  w = sprite(1).member\n"
                           "  w.loadFile(the moviePath & \"hull.w3d\")\n"
                           "  k = w.newModel(\"k\", w.modelResource(\"hull\"))\n"
                           "  s = w.newShader(\"s\", #standard)\n"
                           "  s.emissive = rgb(255, 0, 0)\n"
                           "  s.diffuse = rgb(0, 0, 0)\n"
                           "  s.ambient = rgb(0, 0, 0)\n"
                           "  k.shaderList = s\n"
                           "end\n" +
                               exitFrameAt(3,
                                           "    w = sprite(1).member\n"
                                           "    c = sprite(1).camera\n"
                                           "    put [c.modelUnderLoc(point(110, 70)), c.modelUnderLoc(point(80, 70))]\n"
                                           "    w.savew3d(the moviePath & \"saved.w3d\")\n"
                                           "    w.resetWorld()\n"
                                           "    w.loadFile(the moviePath & \"saved.w3d\")\n"
                                           "    r = w.modelResource(\"hull\")\n"
                                           "    put [w.state, r, r.meshtype, r.modifier, w.model(\"k\").resource]")),
      "");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(12));
  EXPECT_EQ(player.output(),
            "[model(\"k\"), VOID]\n"
            "[4, physicsmesh(\"hull\"), #concave, genPhysics(\"\"), physicsmesh(\"hull\")]");
  // Drawn after the read back: inside the triangle, and beside its long edge.
  EXPECT_EQ(player.pixel(210, 165), 0xFF0000u);
  EXPECT_EQ(player.pixel(235, 140), 0u);
}

// A handle that a behaviour kept of a file's collision mesh goes on after a join of a file that names the mesh, as the
// handles of the other model resources do: it reads the joined file's type, and is the mesh that its model wears.
// Before, the handle was gone.
TEST(WorldLoading, AKeptCollisionMeshGoesOnAfterAJoinThatNamesIt) {
  HandLaidPayload convex;
  convex.text("hull").u32(0).u32(1).u32(3).u32(0).u32(1);
  for (const float v : {0.0f, 0.0f, 0.0f, 40.0f, 0.0f, 0.0f, 0.0f, 40.0f, 0.0f}) convex.f32(v);
  convex.u32(0).u32(1).u32(2).u8(0).u32(0).u32(1);
  TestBundle bundle;
  bundle.write("hull.w3d", HandLaidWorld().block(block::kPhysicsMesh, concaveTriangleHull()).bytes());
  bundle.write("convex.w3d", HandLaidWorld().block(block::kPhysicsMesh, convex).bytes());
  ASSERT_EQ(authorWorldBehaviour(bundle,
                                 "property r\n"
                                 "on beginSprite me\n"
                                 "  w = sprite(1).member\n"
                                 "  w.loadFile(the moviePath & \"hull.w3d\")\n"
                                 "  r = w.modelResource(\"hull\")\n"
                                 "  k = w.newModel(\"k\", r)\n"
                                 "end\n" +
                                     joinedAtSecondExitFrame("convex.w3d",
                                                             "    put [r, r.meshtype, r = w.modelResource(\"hull\"), "
                                                             "w.model(\"k\").resource]")),
            "");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(8));
  EXPECT_EQ(player.output(), "[physicsmesh(\"hull\"), #convex, 1, physicsmesh(\"hull\")]");
}

// A physics mesh's type is its world file's: a script reads it, and a setting of it is refused saying so, the type
// left as the file gave it. Before, the refusal said that the property it had just read was not found.
TEST(WorldLoading, APhysicsMeshsTypeIsReadButNotSet) {
  const HandLaidPayload hull = concaveTriangleHull();
  TestBundle bundle;
  const ScriptTexts texts = {
      {"kFile", bundle.write("hull.w3d", HandLaidWorld().block(block::kPhysicsMesh, hull).bytes())}};
  AuthoringSession session;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(session.run("global r\nw = new(#quellarin3d)\nw.loadFile(kFile)\nr = w.modelResource(\"hull\")\n"
                        "put r.meshtype\nr.meshtype = #convex",
                        texts),
            "#concave\nerror 55");
  EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                "Script error 55: The meshtype of the physicsmesh \"hull\" is the one its world file gives it, "
                "#convex or #concave: scripts read it but do not set it"),
            std::string::npos);
  EXPECT_EQ(session.run("global r\nput r.meshtype", texts), "#concave");
}

// A world file as the authoring tool stores it, behind the movie's media header, loads by every door that takes a
// world file: linked to a member, as it is set and as the movie plays, read by loadFile over the world or beside it,
// and imported. A header that says its world file runs past the end of the file is refused by each, with the world
// as it was, as is one that ends within the header or an empty file, and the import names the file cut short as the
// cause.
TEST(WorldLoading, AWorldFileBehindTheMediaHeaderLoadsByEveryDoor) {
  constexpr uint32_t kModelBlock = 0xFFFFFF72;
  HandLaidPayload plane, model;
  plane.text("p").u32(0).u32(0).f32(10).f32(10).u32(2).u32(2).u32(0).u32(0);
  // name, parent, properties, matrix, resource, shader list, visibility, shader
  model.text("p").text("World").text("").identity().text("p").text("").u32(1).text("");
  const std::string world = HandLaidWorld().block(block::kPlaneGenerator, plane).block(kModelBlock, model).bytes();
  const auto wrapped = [&world](uint32_t declared) {
    std::string file = "3DEM";
    for (const uint32_t value : {uint32_t(world.size() + 16), 2u, declared}) {
      for (int shift = 24; shift >= 0; shift -= 8) file += char(value >> shift);
    }
    return file + world;
  };
  TestBundle bundle;
  const std::string whole = bundle.write("whole.w3d", wrapped(uint32_t(world.size())));
  const std::string overrun = bundle.write("overrun.w3d", wrapped(uint32_t(world.size() + 1)));
  const std::string cutInHeader = bundle.write("cut.w3d", wrapped(uint32_t(world.size())).substr(0, 8));
  const std::string empty = bundle.write("empty.w3d", "");
  constexpr std::string_view kDoors =
      "m = new(#quellarin3d)\nm.loadFile(kFile)\nput m.modelCount(), m.model(1).name, m.state\n"
      "m.newModel(\"mine\")\nm.loadFile(kFile, FALSE, TRUE)\nput m.modelCount()\n"
      "put importFileInto(member(9), kFile), member(9).type, member(9).modelCount()\n"
      "l = new(#quellarin3d)\nl.pathName = kFile\nput l.modelCount(), l.state\n"
      "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovieScript";
  const std::string played = "on startMovie\n  member(2).preload()\n  put member(2).modelCount(), member(2).state\nend";
  ASSERT_EQ(bundle.author("a.vmov", kDoors, {{"kFile", whole}, {"kMovieScript", played}}),
            "1 \"p\" 4\n3\n1 #quellarin3d 1\n1 4");
  {
    HeadlessPlayer player(bundle);
    player.tick(2);
    EXPECT_EQ(player.output(), "1 4");
  }
  AuthoringSession session;
  ASSERT_EQ(session.run("m = new(#quellarin3d)\nm.newModel(\"mine\")"), "");
  ::testing::internal::CaptureStderr();
  for (const std::string& damaged : {overrun, cutInHeader, empty}) {
    for (const std::string_view door :
         {"m.loadFile(kFile)", "m.loadFile(kFile, FALSE)", "m.pathName = kFile", "put importFileInto(member(9), kFile)",
          "put importFileInto(member(1), kFile)"}) {
      // A load and a pathName raise the error; an import answers 0 and the script goes on.
      const std::string answer = session.run("m = member(1)\n" + std::string(door), {{"kFile", damaged}});
      EXPECT_TRUE(door.starts_with("put") ? answer == "0" : answer.starts_with("error 97")) << door << " " << damaged;
      EXPECT_EQ(session.run("put member(1).modelCount(), member(1).model(1).name, member(1).state, member(9).type"),
                "1 \"mine\" 4 #empty")
          << door << " " << damaged;
    }
  }
  // The import says why, and the cause is the file's length, not a model resource: the file holds none.
  const std::string said = ::testing::internal::GetCapturedStderr();
  for (const std::string& damaged : {overrun, cutInHeader}) {
    EXPECT_NE(said.find(damaged + " did not load: it is no world file, or it is cut short or damaged"),
              std::string::npos)
        << said;
  }
  EXPECT_EQ(said.find("a model resource"), std::string::npos) << said;
  // An empty file is no world file by every door: linking one was taken for a lack of memory.
  EXPECT_NE(said.find("The file \"" + empty + "\" is no world file, or it is damaged"), std::string::npos) << said;
  EXPECT_EQ(said.find("The operation failed"), std::string::npos) << said;
}

// The resource heads its chain whatever places the blocks claim: a modifier whose block claims the resource's place, or
// a place before it, or that comes before the resource's block, stands behind it, and the resource's own block that
// claims another place still heads the chain. The box keeps its geometry and both of its modifiers, and the world
// saves and loads again.
TEST(WorldLoading, AResourceHeadsItsChainWhateverPlacesItsBlocksClaim) {
  TempFolder folder;
  const ScriptTexts files = {{"kFile", folder / "source.w3d"}, {"kAgain", folder / "again.w3d"}};
  AuthoringSession session;
  ASSERT_EQ(session.run("b = new(#quellarin3d)\nb.newModel(\"box\", b.newModelResource(\"r\", #box))\n"
                        "b.model(\"box\").addModifier(#collision)\nb.model(\"box\").addModifier(#inker)\n"
                        "b.savew3d(kFile)\nb.erase()",
                        files),
            "");
  const std::optional<Bytes> file = file_ReadAll(path_FromText(files.at("kFile")));
  ASSERT_TRUE(file);
  const std::vector<Frame> frames = framesOf(*file);
  const auto box = std::ranges::find(frames, block::kBoxGenerator, &Frame::type);
  ASSERT_NE(box, frames.end());
  struct Claim {
    uint32_t type, place;
    bool beforeResource;
  };
  for (const Claim claim : {Claim{block::kPhysicsModifier, 0, false}, Claim{block::kPhysicsModifier, 0, true},
                            Claim{block::kInkerModifier, 0, false}, Claim{block::kPhysicsModifier, 0xFFFFFFFF, false},
                            Claim{block::kPhysicsModifier, 0x80000000, true}, Claim{block::kBoxGenerator, 1, false},
                            Claim{block::kBoxGenerator, 3, false}, Claim{block::kBoxGenerator, 0xFFFFFFFF, false}}) {
    std::vector<Frame> order = frames;
    const auto claimant = std::ranges::find(order, claim.type, &Frame::type);
    ASSERT_NE(claimant, order.end());
    if (claim.beforeResource) std::rotate(order.begin() + (box - frames.begin()), claimant, claimant + 1);
    Bytes claimed;
    for (const Frame& frame : order) {
      const size_t place = appendBlock(claimed, *file, frame);
      if (frame.type == claim.type) put32(claimed, place, claim.place);
    }
    put32(claimed, 12, uint32_t(claimed.size()));
    std::ofstream(files.at("kFile"), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(claimed.data()), std::streamsize(claimed.size()));
    EXPECT_EQ(session.run("m = new(#quellarin3d)\nm.loadFile(kFile)\n"
                          "put m.model(1).resource.type, m.model(1).resource.width, m.model(1).modifier\n"
                          "m.savew3d(kAgain)\nm.erase()\nm = new(#quellarin3d)\nm.loadFile(kAgain)\n"
                          "put m.model(1).resource.type, m.model(1).modifier\nm.erase()",
                          files),
              "#box 50.0000 [#collision, #inker]\n#box [#collision, #inker]")
        << claim.type << " at " << claim.place << (claim.beforeResource ? ", before the resource" : "");
  }
}

// Files of another writer, laid out by hand, that name what a script made in the world they join: a collision block
// for the model "b", a model "c" of the resource "r", a shader "s" whose first layer is the texture "t", and all
// three in one file. Each is also cut at half, which leaves the last file its model block whole.
std::map<std::string, std::string> filesNamingTheWorlds() {
  constexpr uint32_t kEnabledAndResolve = 0x5;
  const auto collision = [](HandLaidWorld& file) {
    file.block(0xFFFFFF95,  // model, switches, mode, matrix
               HandLaidPayload().text("b").u32(kEnabledAndResolve).u32(0).identity());
  };
  const auto model = [](HandLaidWorld& file) {
    file.block(0xFFFFFF72,  // name, parent, properties, matrix, resource, shader list, visibility, shader
               HandLaidPayload().text("c").text("World").text("").identity().text("r").text("").u32(1).text(""));
  };
  const auto shader = [](HandLaidWorld& file) {
    file.block(0xFFFFFF38,  // name, flags (layer 0 follows), layer mask, then the layer
               HandLaidPayload()
                   .text("s")
                   .u32(1u << 16)
                   .u32(0)
                   .text("t")   // texture
                   .f32(1)      // intensity
                   .u8(0)       // blend function
                   .u8(0)       // blend source
                   .f32(0.5f)   // blend constant
                   .u8(0)       // texture mode
                   .identity()  // texture transform
                   .identity()  // wrap transform
                   .u8(1)       // repeat
                   .u8(1));     // second repeat
  };
  const auto laid = [](std::initializer_list<void (*)(HandLaidWorld&)> blocks) {
    HandLaidWorld file;
    for (const auto add : blocks) add(file);
    return file.bytes();
  };
  std::map<std::string, std::string> files = {
      {"collision", laid({collision})},
      {"model", laid({model})},
      {"shader", laid({shader})},
      {"all", laid({model, shader, collision})},
  };
  for (const auto& [name, bytes] : std::map(files)) files[name + "-cut"] = bytes.substr(0, bytes.size() / 2);
  return files;
}

// Each file read by a played movie into a new member of its own, whose world the statements `made` fill, by the
// statement `load` of the member `w` and the file `f`: a line of what the world holds before, "error N" when the read
// is refused, and a line of what it holds after. Standard error is kept in `said`.
struct ReadCase {
  std::string before, error, after;
};
std::map<std::string, ReadCase> readByAPlayedMovie(const std::string& made, const std::string& load,
                                                   std::string& said) {
  TestBundle bundle;
  const auto files = filesNamingTheWorlds();
  std::string names;
  for (const auto& [name, bytes] : files) {
    bundle.write(name + ".w3d", bytes);
    names += (names.empty() ? "\"" : ", \"") + name + "\"";
  }
  const std::string movie = "on setUp\n  w = new(#quellarin3d)\n" + made +
                            "  return w\nend\n"
                            "on show w\n"
                            "  seen = []\n"
                            "  repeat with i = 1 to w.modelCount()\n"
                            "    seen.add([w.model(i).name, w.model(i).resource, w.model(i).modifier])\n"
                            "  end repeat\n"
                            "  repeat with i = 1 to w.shaderCount()\n"
                            "    seen.add([w.shader(i).name, w.shader(i).texture])\n"
                            "  end repeat\n"
                            "  put seen, w.textureCount()\n"
                            "end\n";
  const std::string frame =
      "global gAt, gWorld, gFiles\n"
      "on exitFrame\n"
      "  go the frame\n"
      "  if voidP(gAt) then\n"
      "    gAt = 0\n"
      "    gFiles = [" +
      names +
      "]\n"
      "  else\n"
      "    show(gWorld)\n"
      "  end if\n"
      "  gAt = gAt + 1\n"
      "  if gAt > count(gFiles) then\n"
      "    halt\n"
      "  else\n"
      "    gWorld = setUp()\n"
      "    show(gWorld)\n"
      "    w = gWorld\n"
      "    f = the moviePath & gFiles[gAt] & \".w3d\"\n"
      "    " +
      load +
      "\n"
      "  end if\n"
      "end\n";
  EXPECT_EQ(authorSpriteMovie(bundle, "a.vmov", {{"kMovie", movie}, {"kFrame", frame}}), "");
  testing::internal::CaptureStderr();
  std::istringstream lines;
  {
    HeadlessPlayer player(bundle);
    player.tick(2 * int(files.size()) + 4);
    lines.str(player.output());
  }
  said = testing::internal::GetCapturedStderr();
  std::map<std::string, ReadCase> read;
  for (const auto& [name, bytes] : files) {
    ReadCase& one = read[name];
    std::getline(lines, one.before);
    std::getline(lines, one.after);
    if (one.after.starts_with("error ")) one.error = std::exchange(one.after, {}), std::getline(lines, one.after);
    // Named as the player finds it, from the movie's folder.
    EXPECT_EQ(one.error.empty(), said.find("The file \"" + (bundle / (name + ".w3d")) + "\"") == std::string::npos)
        << name << ": " << said;
  }
  return read;
}

// A file that joins a world finds there what it names and does not hold: the collision of the model that the
// script made, the resource of its new model, the texture of its shader, as when they are in the file. Where the
// world does not hold the name either, the file reads as it would alone: the collision of no model is refused, and a
// model's resource or a shader's texture is a name that holds nothing yet. A file cut at half is refused, naming it,
// and leaves the world as it was; so is one whose names the world holds under names that a read with unique names
// renames, and an import, which puts the file's world in place of the member's.
TEST(WorldLoading, AFileThatJoinsAWorldFindsWhatItNamesThere) {
  const std::string holds = "  w.newModel(\"b\", w.newModelResource(\"r\", #sphere))\n  w.newTexture(\"t\")\n";
  const std::string before = "[[\"b\", sphere(\"r\"), []], [\"DefaultShader\", texture(\"DefaultTexture\")]] 2";
  const std::string lacks = "  w.newModel(\"a\", w.newModelResource(\"q\", #box))\n  w.newTexture(\"u\")\n";
  const std::string lacking = "[[\"a\", box(\"q\"), []], [\"DefaultShader\", texture(\"DefaultTexture\")]] 2";
  const struct {
    const char* what;
    std::string made, load, before;
    // What each whole file leaves; empty where the read is refused.
    std::map<std::string, std::string> after;
  } cases[] = {
      {"joining",
       holds,
       "w.loadFile(f, FALSE)",
       before,
       {{"collision", "[[\"b\", sphere(\"r\"), [#collision]], [\"DefaultShader\", texture(\"DefaultTexture\")]] 2"},
        {"all",
         "[[\"b\", sphere(\"r\"), [#collision]], [\"c\", sphere(\"r\"), []], [\"DefaultShader\", "
         "texture(\"DefaultTexture\")], [\"s\", texture(\"t\")]] 2"},
        {"model",
         "[[\"b\", sphere(\"r\"), []], [\"c\", sphere(\"r\"), []], [\"DefaultShader\", texture(\"DefaultTexture\")]] "
         "2"},
        {"shader",
         "[[\"b\", sphere(\"r\"), []], [\"DefaultShader\", texture(\"DefaultTexture\")], [\"s\", texture(\"t\")]] 2"}}},
      {"joining a world without the names",
       lacks,
       "w.loadFile(f, FALSE)",
       lacking,
       {{"collision", ""},
        {"model", "[[\"a\", box(\"q\"), []], [\"c\", VOID, []], [\"DefaultShader\", texture(\"DefaultTexture\")]] 2"},
        {"shader", "[[\"a\", box(\"q\"), []], [\"DefaultShader\", texture(\"DefaultTexture\")], [\"s\", VOID]] 2"}}},
      {"joining with unique names",
       holds,
       "w.loadFile(f, FALSE, TRUE)",
       before,
       {{"collision", ""},
        {"model",
         "[[\"b\", sphere(\"r\"), []], [\"c\", VOID, []], [\"DefaultShader\", texture(\"DefaultTexture\")]] 2"},
        {"shader", "[[\"b\", sphere(\"r\"), []], [\"DefaultShader\", texture(\"DefaultTexture\")], [\"s\", VOID]] 2"}}},
      {"imported",
       holds,
       "importFileInto w, f",
       before,
       {{"collision", ""},
        {"model", "[[\"c\", VOID, []], [\"DefaultShader\", texture(\"DefaultTexture\")]] 1"},
        {"shader", "[[\"DefaultShader\", texture(\"DefaultTexture\")], [\"s\", VOID]] 1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string said;
    for (const auto& [file, read] : readByAPlayedMovie(c.made, c.load, said)) {
      SCOPED_TRACE(file);
      EXPECT_EQ(read.before, c.before);
      const auto whole = c.after.find(file);
      if (whole != c.after.end() && !whole->second.empty()) {
        EXPECT_EQ(read.error, "");
        EXPECT_EQ(read.after, whole->second);
      } else {
        // A load that fails raises its error; an import that fails answers 0 and the movie goes on.
        EXPECT_EQ(read.error.empty(), c.load.starts_with("importFileInto"));
        EXPECT_EQ(read.after, c.before);
      }
    }
  }
}

// A member that a script's loadFile gave its world, given a file by fileName as it plays, takes the file's world in
// place of the one it had, as a linked member does: the old models are gone, and so is a handle kept of them.
// Before, the file was read into the world beside what loadFile had put there, as a join.
TEST(WorldLoading, AFileNamedAfterALoadFileTakesThePlaceOfItsWorld) {
  const auto world = [](const std::string& name) {
    HandLaidPayload plane, model;
    plane.text(name).u32(0).u32(0).f32(10).f32(10).u32(2).u32(2).u32(0).u32(0);
    model.text(name).text("World").text("").identity().text(name).text("").u32(1).text("");
    return HandLaidWorld().block(block::kPlaneGenerator, plane).block(0xFFFFFF72, model).bytes();
  };
  TestBundle bundle;
  bundle.write("p.w3d", world("p"));
  bundle.write("q.w3d", world("q"));
  ASSERT_EQ(authorWorldBehaviour(bundle,
                                 "property k\n"
                                 "on beginSprite me\n"
                                 "  w = sprite(1).member\n"
                                 "  w.loadFile(the moviePath & \"p.w3d\")\n"
                                 "  k = w.model(\"p\")\n"
                                 "end\n" +
                                     exitFrameAt(2,
                                                 "    w = sprite(1).member\n"
                                                 "    w.fileName = the moviePath & \"q.w3d\"\n"
                                                 "    put [w.modelCount(), w.model(\"p\"), w.model(\"q\")]\n"
                                                 "    put k.name")),
            "");
  testing::internal::CaptureStderr();
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(8));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(player.output(), "[1, VOID, model(\"q\")]\nerror 116") << log;
}

// A sprite that shows its world through a camera of its own choosing keeps showing it where it stands after a join of
// a file that names that camera, as it does through "DefaultView": the file brings the camera's place, not the
// rectangle of the sprite. Before, the camera took the rectangle it had where the file was saved, 1 by 1 for one that
// no sprite had shown, and the sprite drew one pixel of its world, the stage showing through the rest.
TEST(WorldLoading, ASpritesCameraThatAJoinedFileNamesKeepsTheSpritesRect) {
  TestBundle bundle;
  bundle.write("ruvi.ini", "[Movies]\n1=world.vmov\n");
  const std::string file = bundle / "level.w3d";
  ASSERT_EQ(bundle.author("make.vmov",
                          "w = new(#quellarin3d)\nw.newModel(\"b\", w.newModelResource(\"r\", #box))\n"
                          "c = w.newCamera(\"c\")\nc.transform.position = vector(0, 0, 300)\nw.savew3d(kFile)",
                          {{"kFile", file}}),
            "");
  ASSERT_EQ(
      authorWorldBehaviour(bundle,
                           "on beginSprite me\n"
                           "  w = sprite(1).member\n"
                           "  w.loadFile(the moviePath & \"level.w3d\")\n"
                           "  sprite(1).camera = w.camera(\"c\")\n"
                           "  put sprite(1).camera.rect\n"
                           "end\n" +
                               joinedAtSecondExitFrame("level.w3d", "    put sprite(1).camera, sprite(1).camera.rect")),
      "");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(8));
  EXPECT_EQ(player.output(), "rect(0, 0, 200, 150)\ncamera(\"c\") rect(0, 0, 200, 150)");
  // The box at the middle of the sprite, and the member's black background at its corner.
  EXPECT_NE(player.pixel(200, 175), 0xFFFFFFu);
  EXPECT_EQ(player.pixel(290, 240), 0u);
}

// A file that gives the world's root group "World" as a model, or its camera "DefaultView" as a group, is damaged,
// joined or loaded in the world's place: the world keeps drawing its box through its own camera. Before, a join gave
// the tree a model for its root, which took the box out of every camera's sight and left a world that could not be
// saved, or put a group in the place of the world's camera.
TEST(WorldLoading, AFileThatMakesTheRootOrTheDefaultCameraANodeOfAnotherKindIsDamaged) {
  constexpr uint32_t kGroupBlock = 0xFFFFFF70, kModelBlock = 0xFFFFFF72;
  HandLaidPayload model, group;
  // name, parent, properties, matrix, then no resource, its own shader list, visibility 3, the default shader
  model.text("World").text("").text("").identity().text("").text("").u32(3).text("DefaultShader");
  group.text("DefaultView").text("World").text("").identity();
  for (const auto& [block, payload] : {std::pair{kModelBlock, model}, {kGroupBlock, group}}) {
    for (const char* load : {"FALSE", "TRUE"}) {
      TestBundle bundle;
      bundle.write("node.w3d", HandLaidWorld().block(block, payload).bytes());
      // The load at the second frame fails; the third reads the world it left.
      ASSERT_EQ(authorWorldBehaviour(bundle,
                                     "on beginSprite me\n"
                                     "  w = sprite(1).member\n"
                                     "  w.newModel(\"b\", w.newModelResource(\"r\", #box))\n"
                                     "end\n"
                                     "on exitFrame me\n"
                                     "  global n\n"
                                     "  n = n + 1\n"
                                     "  w = sprite(1).member\n"
                                     "  if n = 3 then put w.camera(\"DefaultView\"), w.group(1), w.model.count\n"
                                     "  if n = 2 then w.loadFile(the moviePath & \"node.w3d\", " +
                                         std::string(load) +
                                         ")\n"
                                         "  go the frame\n"
                                         "end\n"),
                "");
      ::testing::internal::CaptureStderr();
      HeadlessPlayer player(bundle);
      EXPECT_TRUE(player.tick(8));
      const std::string errors = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(player.output(), "error 97\ncamera(\"DefaultView\") group(\"World\") 1") << load;
      EXPECT_NE(errors.find("node.w3d\" is no world file, or it is damaged"), std::string::npos) << errors;
      EXPECT_NE(player.pixel(200, 175), 0u) << load;
    }
  }
}

// A joined file that makes the camera a sprite shows into a group takes that camera out of the world, as deleting it
// does: the sprite goes on to the next camera of its list, the world's "DefaultView", 250 from the box, and the group
// takes the camera's name. Before, the sprite went on drawing through the camera that was no longer in the world,
// 3000 from the box, which showed it a few pixels wide.
TEST(WorldLoading, AJoinedFileThatMakesTheSpritesCameraAGroupHandsTheSpriteOn) {
  constexpr uint32_t kGroupBlock = 0xFFFFFF70;
  HandLaidPayload group;
  group.text("seen").text("World").text("").identity();  // name, parent, properties, matrix
  TestBundle bundle;
  bundle.write("group.w3d", HandLaidWorld().block(kGroupBlock, group).bytes());
  ASSERT_EQ(authorWorldBehaviour(bundle,
                                 "on beginSprite me\n"
                                 "  w = sprite(1).member\n"
                                 "  w.newModel(\"b\", w.newModelResource(\"r\", #box))\n"
                                 "  c = w.newCamera(\"seen\")\n"
                                 "  c.transform.position = vector(0, 0, 3000)\n"
                                 "  sprite(1).camera = c\n"
                                 "  sprite(1).addCamera(w.camera(\"DefaultView\"))\n"
                                 "end\n" +
                                     joinedAtSecondExitFrame("group.w3d",
                                                             "    put sprite(1).camera, sprite(1).cameraCount(), "
                                                             "w.group(\"seen\"), w.camera.count")),
            "");
  HeadlessPlayer player(bundle);
  EXPECT_TRUE(player.tick(6));
  EXPECT_EQ(player.output(), "camera(\"DefaultView\") 1 group(\"seen\") 1");
  // 15 pixels right of the sprite's middle lies on the box as the near camera shows it.
  EXPECT_NE(player.pixel(215, 175), 0u);
}

// A world file's primitive whose sizes or vertex counts a script's setter refuses is damaged, as one of a sphere of no
// radius is, and the world stays as it was: a plane of one vertex along a side, of no width, of a NaN or a negative
// length, a box of an infinite width or a NaN height, a sphere of a negative radius, a cylinder of a negative height;
// so is a mesh with a NaN vertex or an infinite normal, and a particle system of a negative or NaN size, a NaN blend,
// a NaN path strength or a region point of NaN, which a script cannot give either. Before, each was taken: it read the
// refused value back, drew nothing, and was bounded by nothing or inside out.
TEST(WorldLoading, AFilesPrimitiveOfSizesAScriptCannotSetIsDamaged) {
  constexpr uint32_t kMesh = 0xFFFFFF80, kPlane = 0xFFFFFF81, kBox = 0xFFFFFF82, kSphere = 0xFFFFFF83,
                     kParticles = 0xFFFFFF87, kCylinder = 0xFFFFFF88;
  const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
  const auto plane = [](float length, float width, uint32_t lengthVertices, uint32_t widthVertices) {
    HandLaidPayload p;
    p.text("g").u32(0).u32(0).f32(length).f32(width).u32(lengthVertices).u32(widthVertices).u32(0).u32(0);
    return p;
  };
  const auto box = [](float width, float height) {
    HandLaidPayload p;
    p.text("g").u32(0).u32(0);
    for (int side = 0; side < 6; ++side) p.u8(1);
    p.f32(width).f32(height).f32(10).u32(2).u32(2).u32(2).u32(0).u32(0);
    return p;
  };
  // One face over three vertices, one normal, no colours or layers, built.
  const auto mesh = [](float x, float normalZ) {
    HandLaidPayload p;
    p.text("g").u32(0).u32(1).u32(3).u32(1).u32(0).u32(0).u8(0);
    p.u32(0).u32(1).u32(2).u32(0).u32(0).u32(0).u32(0);  // corners' vertices and normals, the shader slot
    p.f32(0).f32(0).f32(0).f32(x).f32(0).f32(0).f32(0).f32(10).f32(0).f32(0).f32(0).f32(normalZ);
    p.u8(1).u32(0).u32(0);
    return p;
  };
  // A stream of 10 particles: every field in block order, its start size, start blend and path strength given.
  const auto particles = [](float size, float blend, float pathStrength, float regionX = 0) {
    HandLaidPayload p;
    p.text("g").u32(0).f32(0).f32(0).f32(0).f32(0).f32(0).f32(-1).f32(0);  // emission point, gravity
    p.f32(1000).f32(30).f32(0).f32(1).f32(0).f32(1).f32(2).u32(1).u32(0);  // lifetime, angle, direction, speeds
    p.f32(0).f32(0).f32(0).f32(0).f32(0).u8(1).f32(pathStrength).u32(0);   // wind, drag, loop, path
    p.f32(regionX).f32(0).f32(0).f32(size).f32(1);                         // region point, sizes
    p.f32(1).f32(1).f32(1).f32(blend).f32(1).f32(1).f32(1).f32(1);         // colours and blends
    p.u32(0).u32(0).u32(10).u32(0).u8(1).u8(0).f32(0).f32(1).f32(0).u8(0).u32(0).u32(0);
    return p;
  };
  HandLaidPayload sphere, cylinder;
  sphere.text("g").u32(0).u32(0).f32(-5).f32(0).f32(360).u32(10).u32(0).u32(0);
  // caps, radii, height, angles, segments, resolution
  cylinder.text("g").u32(0).u32(0).u8(1).u8(1).f32(5).f32(5).f32(-1).f32(0).f32(360).u32(4).u32(2).u32(0).u32(0);
  // Bad geometry, as of a face past its vertices, is error 97; a refused setting 61.
  const struct {
    uint32_t type;
    HandLaidPayload payload;
    const char* error = "error 61";
  } cases[] = {{kPlane, plane(10, 10, 1, 2)},
               {kPlane, plane(10, 0, 2, 2)},
               {kPlane, plane(nan, 10, 2, 2)},
               {kPlane, plane(-10, 10, 2, 2)},
               {kBox, box(inf, 10)},
               {kBox, box(10, nan)},
               {kSphere, sphere},
               {kCylinder, cylinder},
               {kMesh, mesh(nan, 1), "error 97"},
               {kMesh, mesh(10, inf), "error 97"},
               {kParticles, particles(-5, 1, 0)},
               {kParticles, particles(nan, 1, 0)},
               {kParticles, particles(1, nan, 0)},
               {kParticles, particles(1, 1, nan)},
               {kParticles, particles(1, 1, 0, nan), "error 97"}};
  TempFolder folder;
  const std::string file = folder / "shape.w3d";
  for (const auto& [type, payload, error] : cases) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << HandLaidWorld().block(type, payload).bytes();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(authored("w = new(#quellarin3d)\nw.newModelResource(\"g\", #box).width = 7\nw.loadFile(kFile, FALSE)",
                       {{"kFile", file}}),
              error)
        << std::hex << type;
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("is no world file, or it is damaged"), std::string::npos);
  }
  // Sizes that the setters take still load: a box of no height, a cone, the mesh of finite numbers, particles of no
  // start size.
  cylinder = HandLaidPayload();
  cylinder.text("g").u32(0).u32(0).u8(1).u8(1).f32(0).f32(5).f32(10).f32(0).f32(360).u32(4).u32(2).u32(0).u32(0);
  for (const auto& [type, payload, kind] : {std::tuple{kBox, box(10, 0), "#box"},
                                            {kCylinder, cylinder, "#cylinder"},
                                            {kMesh, mesh(10, 1), "#mesh"},
                                            {kParticles, particles(0, 1, 0.5f), "#particle"}}) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << HandLaidWorld().block(type, payload).bytes();
    EXPECT_EQ(
        authored("w = new(#quellarin3d)\nw.loadFile(kFile, FALSE)\nput w.modelResource(\"g\").type", {{"kFile", file}}),
        kind);
  }
}

// A mesh whose colour another program gives far beyond one, as a red of 1e9 where the player's own file of the mesh
// holds 0.2, loads and reads that channel at its most; the render mesh takes the low eight bits of the channel times
// 255, none for a number that large. Before, that number was converted to an int it does not fit, which the sanitizer
// build stops at.
TEST(WorldLoading, AMeshColourFarBeyondOneLoads) {
  TempFolder folder;
  const std::string file = folder / "colour.w3d";
  EXPECT_EQ(authored("w = new(#quellarin3d)\nw.resetWorld()\nr = w.newMesh(\"cm\", 1, 3, 0, 1)\n"
                     "r.vertexList = [vector(0, 0, 0), vector(10, 0, 0), vector(0, 10, 0)]\n"
                     "r.colorList = [rgb(51, 102, 153)]\nr.face[1].vertices = [1, 2, 3]\nr.face[1].colors = [1, 1, 1]\n"
                     "r.build()\nw.newModel(\"m\", r)\nw.savew3d(kFile)",
                     {{"kFile", file}}),
            "");
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const auto bits = [](float value) { return std::string(reinterpret_cast<const char*>(&value), sizeof value); };
  const size_t red = bytes.find(bits(0.2f));
  ASSERT_NE(red, std::string::npos);
  ASSERT_EQ(bytes.find(bits(0.2f), red + 1), std::string::npos);
  bytes.replace(red, 4, bits(1e9f));
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  EXPECT_EQ(authored("w = new(#quellarin3d)\nw.loadFile(kFile)\nput w.state, w.modelResource(\"cm\").colorList",
                     {{"kFile", file}}),
            "4 [rgb(255, 102, 153)]");
}

// A light whose colour another program gives beyond one reads each such channel at its most, an infinite one too,
// and a channel below nothing at none. Before, an infinite red read 0, where a red of 1e9 read 255.
TEST(WorldLoading, ALightColourFarBeyondOneReadsAtItsMost) {
  TempFolder folder;
  const std::string file = folder / "light.w3d";
  const float infinity = std::numeric_limits<float>::infinity();
  HandLaidPayload light;  // name, type (spot), attributes, colour, attenuation, spot angle, reserved
  light.text("lr").u8(3).u8(1).f32(infinity).f32(1e9f).f32(-infinity).f32(1).f32(0).f32(0).f32(30).f32(0);
  HandLaidPayload node;  // name, parent, user properties, matrix, light resource
  node.text("L").text("World").text("").identity().text("lr");
  std::ofstream(file, std::ios::binary) << HandLaidWorld().block(0xFFFFFF50, light).block(0xFFFFFF71, node).bytes();
  EXPECT_EQ(
      authored("w = new(#quellarin3d)\nw.loadFile(kFile)\nput w.state, w.light(\"L\").color, w.light(\"L\").color[1]",
               {{"kFile", file}}),
      "4 rgb(255, 255, 0) 255");
}

// A material whose colours another program gives as NaN, and a view whose fog colour it gives so, load and read those
// channels as none. Before, reading them converted NaN to a byte, which the sanitizer build stops at.
TEST(WorldLoading, AMaterialAndFogColourOfNoNumberReadAsNone) {
  TempFolder folder;
  const std::string file = folder / "nan.w3d";
  const float nan = std::numeric_limits<float>::quiet_NaN();
  HandLaidPayload material;  // name, attributes (the four colours), ambient, diffuse, specular, emissive
  material.text("mat").u32(0x0F);
  for (const float red : {nan, nan, 0.0f, 0.0f}) material.f32(red).f32(0).f32(nan).f32(1);
  HandLaidPayload shader;  // name, flags (a material follows), material
  shader.text("hs").u32(1).text("mat");
  HandLaidPayload view;  // the default view's header, flags (fog on), clip, view and clearing settings
  view.text("DefaultView").text("").text("").identity().u32(4).f32(1).f32(5000).f32(45);
  for (const float number : {0.0f, 0.0f, 320.0f, 240.0f}) view.f32(number);
  view.u32(0x4100);
  for (int k = 0; k < 9; ++k) view.f32(k == 3 || k == 8 ? 1 : 0);
  view.u32(0).text("").text("").text("").f32(200).f32(nan).f32(0.5f).f32(1).f32(1).f32(0).f32(1000);
  std::ofstream(file, std::ios::binary)
      << HandLaidWorld().block(0xFFFFFF10, material).block(0xFFFFFF30, shader).block(0xFFFFFF74, view).bytes();
  EXPECT_EQ(authored("w = new(#quellarin3d)\nw.loadFile(kFile)\ns = w.shader(\"hs\")\n"
                     "put w.state, s.ambient, s.diffuse, s.emissive, w.camera(1).fog.color",
                     {{"kFile", file}}),
            "4 rgb(0, 0, 0) rgb(0, 0, 0) rgb(0, 0, 0) rgb(0, 128, 255)");
}

// A file's 3D text of one letter: `bars` bars 8 wide and 16 apart lying across and as many standing up, each as long
// as the grid, so that every long side of one crosses every long side of the others four times over, in a block of
// a few kilobytes. The squares between the bars are holes, the one from (12, 12) to (20, 20) the first.
HandLaidPayload crossingBars(int bars) {
  HandLaidPayload p;
  // Caps and walls, both faces shown; depth 10 in one step, no bevel, smoothness 1.
  p.text("E").u32(0).u32(0xC7).f32(10).u32(1).f32(0).u32(0).u32(0).u32(0).u32(1).u32(uint32_t(bars) * 12 + 4);
  p.u32(0).u32(1);
  const float length = float(bars) * 16;
  for (int i = 0; i < bars; ++i) {
    const float low = float(i) * 16 + 4, high = low + 8;
    p.u32(2).u32(3).f32(0).f32(low).u32(1).u32(4).f32(length).f32(low).u32(4).f32(length).f32(high);
    p.u32(4).f32(0).f32(high).u32(6);
    p.u32(2).u32(3).f32(low).f32(0).u32(1).u32(4).f32(high).f32(0).u32(4).f32(high).f32(length);
    p.u32(4).f32(low).f32(length).u32(6);
  }
  p.u32(7).f32(0).f32(0).u32(8).u32(0).u32(0);
  return p;
}

// A letter whose outlines cross more often than they have segments, by more than a thousand, is drawn as the box
// around its points, as a letter that cannot be filled is: ten bars a side (400 crossings) are drawn as they lie,
// with the holes between them, and twenty (1,600) fill their box. Before, every crossing was a point of the letter's
// caps, so that a file of 360 kilobytes, 3,000 bars a side, asked for 36 million points and ran the player out of
// memory, and one of 1,000 bars a side held it for minutes.
TEST(WorldLoading, AFilesLetterWhoseOutlinesCrossOverAndOverIsDrawnAsItsBox) {
  for (const auto& [bars, hole] : {std::pair{10, "[0, 1]"}, std::pair{20, "[1, 1]"}}) {
    SCOPED_TRACE(bars);
    TestBundle bundle;
    bundle.write("bars.w3d", HandLaidWorld().block(block::kGlyphGenerator, crossingBars(bars)).bytes());
    ASSERT_EQ(
        authorWorldBehaviour(bundle,
                             "on beginSprite me\n"
                             "  w = sprite(1).member\n"
                             "  w.loadFile(the moviePath & \"bars.w3d\")\n"
                             "  s = w.newShader(\"s\", #standard)\n"
                             "  s.emissive = rgb(255, 0, 0)\n"
                             "  s.diffuse = rgb(0, 0, 0)\n"
                             "  s.ambient = rgb(0, 0, 0)\n"
                             "  w.newModel(\"e\", w.modelResource(\"E\")).shaderList = s\n"
                             "end\n" +
                                 exitFrameAt(3,
                                             "    w = sprite(1).member\n"
                                             "    put [w.modelsUnderRay(vector(16, 16, 100), vector(0, 0, -1)).count, "
                                             "w.modelsUnderRay(vector(8, 8, 100), vector(0, 0, -1)).count]")),
        "");
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(8));
    EXPECT_EQ(player.output(), hole);
    // The hole at (16, 16) and the bars' crossing at (8, 8), as the default camera shows them in the sprite.
    EXPECT_EQ(player.pixel(215, 160), bars == 10 ? 0u : 0xFF0000u);
    EXPECT_EQ(player.pixel(208, 167), 0xFF0000u);
  }
}

// A file's 3D text of one letter: a comb of `teeth` teeth 1,000 high, each 1 wide at its top and 3 apart at its foot,
// in one outline that goes back along the foot to a point beside its start, closing there or `apart` from it.
HandLaidPayload comb(int teeth, float apart) {
  HandLaidPayload p;
  p.text("E").u32(0).u32(0xC7).f32(10).u32(1).f32(0).u32(0).u32(0).u32(0).u32(1).u32(uint32_t(teeth) * 3 + 8);
  p.u32(0).u32(1).u32(2).u32(3).f32(0).f32(0).u32(1);
  for (int i = 0; i < teeth; ++i) {
    const float foot = float(i) * 3;
    p.u32(4).f32(foot + 1).f32(1000).u32(4).f32(foot + 2).f32(1000).u32(4).f32(foot + 3).f32(0);
  }
  p.u32(4).f32(apart).f32(0).u32(6).u32(7).f32(0).f32(0).u32(8).u32(0).u32(0);
  return p;
}

// A letter whose filling would test each of its triangles against too many of its outline's segments, more than half
// a billion tests, is drawn as the box around its points: 2,000 long teeth in an outline that closes are drawn as they
// stand, with the room between them, while 4,000 in an outline left open by 0.00005, every one of whose 12,000
// triangles sums the angles of all 12,001 segments, fill their box. Before, the filling went on for as long as the
// square of the teeth: an open outline of 12,000 teeth held the development build for a minute, and one of the 58,000
// that a world file may hold for nearly half an hour.
TEST(WorldLoading, AFilesLetterThatWouldTakeTooLongToFillIsDrawnAsItsBox) {
  struct Case {
    int teeth;
    float apart;
    const char* between;
  };
  for (const Case& c : {Case{2000, 0, "[0, 1]"}, Case{4000, 0.00005f, "[1, 1]"}}) {
    SCOPED_TRACE(c.teeth);
    TestBundle bundle;
    bundle.write("comb.w3d", HandLaidWorld().block(block::kGlyphGenerator, comb(c.teeth, c.apart)).bytes());
    ASSERT_EQ(authorWorldBehaviour(bundle,
                                   "on beginSprite me\n"
                                   "  w = sprite(1).member\n"
                                   "  w.loadFile(the moviePath & \"comb.w3d\")\n"
                                   "  w.newModel(\"e\", w.modelResource(\"E\"))\n"
                                   "end\n" +
                                       exitFrameAt(3,
                                                   "    w = sprite(1).member\n"
                                                   "    put [w.modelsUnderRay(vector(18, 900, 100), vector(0, "
                                                   "0, -1)).count, w.modelsUnderRay(vector(16.5, 900, 100), "
                                                   "vector(0, 0, -1)).count]")),
              "");
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(8));
    // Between the sixth tooth and the seventh, and within the sixth.
    EXPECT_EQ(player.output(), c.between);
  }
}

// A saved 3D text whose tunnel or bevel depth another program gives as NaN is damaged, as the script's setters refuse
// the value, and so is one whose outline moves to a point of NaN; the world stays as it was, and the file as saved
// loads. Before, the text loaded and read NAN back, or drew its letters as one filled box.
TEST(WorldLoading, AFilesTextOfADepthOrAPointThatIsNoNumberIsDamaged) {
  TempFolder folder;
  const std::string saved = folder / "text.w3d";
  ASSERT_EQ(authored("t = new(#text)\nt.text = \"ab\"\nw = new(#quellarin3d)\nr = t.extrude3D(w)\nw.savew3d(kFile)",
                     {{"kFile", saved}}),
            "");
  std::ifstream in(saved, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The text block: its name, chain index and switches, then the tunnel depth, the tunnel steps, the bevel depth.
  size_t tunnelAt = std::string::npos;
  for (size_t at = 16; at + 8 <= file.size();) {
    uint32_t type = 0, size = 0, nameBytes = 0;
    std::memcpy(&type, file.data() + at, 4);
    std::memcpy(&size, file.data() + at + 4, 4);
    std::memcpy(&nameBytes, file.data() + at + 8, 2);
    if (type == 0xFFFFFF86) tunnelAt = at + 8 + 2 + (nameBytes & 0xFFFF) + 8;
    at = (at + 8 + size + 3) / 4 * 4;
  }
  ASSERT_NE(tunnelAt, std::string::npos);
  // After the depths, the steps and four settings, the outline's commands: the first move's x.
  size_t moveAt = tunnelAt + 8 * 4;
  for (uint32_t opcode = 0; std::memcpy(&opcode, file.data() + moveAt, 4), opcode != 3;) {
    moveAt += 4 + (opcode == 4 || opcode == 7 ? 8 : opcode == 5 ? 24 : 0);
    ASSERT_LT(moveAt, file.size());
  }
  const std::string script = "w = new(#quellarin3d)\nw.loadFile(kFile, FALSE)\nput w.modelResource(2).tunnelDepth";
  EXPECT_EQ(authored(script, {{"kFile", saved}}), "50.0000");
  for (const size_t at : {tunnelAt, tunnelAt + 8, moveAt + 4}) {
    std::string patched = file;
    const float nan = std::nanf("");
    std::memcpy(patched.data() + at, &nan, 4);
    const std::string path = folder / "patched.w3d";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << patched;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(authored(script, {{"kFile", path}}), at > moveAt ? "error 97" : "error 61") << at - tunnelAt;
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("is no world file, or it is damaged"), std::string::npos);
  }
}

// A joined file's blocks of one shader fill it whatever the case they name it in, as the palette finds it: the
// engravers at places 1 and 2, the second named "Y", both hang after the world's "y". Before, the block that named
// "Y" began the chain anew, and the first engraver was lost.
TEST(WorldLoading, AJoinedFilesBlocksFillOneShaderWhateverTheCaseOfItsName) {
  TempFolder folder;
  HandLaidPayload standard, first, second;
  standard.text("y").u32(0).u32(0);                       // no material, no layers
  first.text("y").u32(1).u32(0).f32(10).f32(20).f32(30);  // place, chain tag, brightness, density, rotation
  second.text("Y").u32(2).u32(0).f32(40).f32(50).f32(60);
  const std::string file = folder / "case.w3d";
  std::ofstream(file, std::ios::binary) << HandLaidWorld()
                                               .block(block::kLitTexture, standard)
                                               .block(block::kEngraver, first)
                                               .block(block::kEngraver, second)
                                               .bytes();
  EXPECT_EQ(authored("w = new(#quellarin3d)\ns = w.newShader(\"y\", #standard)\nw.loadFile(kFile, FALSE)\n"
                     "a = s.nextShader\nput [s.type, a.brightness, a.nextShader.brightness]",
                     {{"kFile", file}}),
            "[#engraver, 10.0000, 40.0000]");
}

// The cameras that addCamera put in a sprite's list stay in it after a join, whether the file names them or not: the
// list is the sprite's, and a saved world's "DefaultView" names none after it. The red camera draws its corner of the
// sprite. Before, every join left the sprite its first camera alone, and the others stopped drawing.
TEST(WorldLoading, TheCamerasAddedToASpriteStayInItsListAfterAJoin) {
  TestBundle bundle;
  bundle.write("ruvi.ini", "[Movies]\n1=world.vmov\n");
  ASSERT_EQ(bundle.author("make.vmov",
                          "w = new(#quellarin3d)\nw.newModel(\"b\", w.newModelResource(\"r\", #box))\n"
                          "w.newCamera(\"named\").transform.position = vector(0, 0, 300)\nw.savew3d(kFile)",
                          {{"kFile", bundle / "level.w3d"}}),
            "");
  ASSERT_EQ(authorWorldBehaviour(bundle,
                                 "on beginSprite me\n"
                                 "  w = sprite(1).member\n"
                                 "  c = w.newCamera(\"red\")\n"
                                 "  c.rect = rect(0, 0, 50, 50)\n"
                                 "  c.colorBuffer.clearValue = rgb(255, 0, 0)\n"
                                 "  sprite(1).addCamera(c)\n"
                                 "  sprite(1).addCamera(w.newCamera(\"named\"))\n"
                                 "end\n" +
                                     joinedAtSecondExitFrame("level.w3d",
                                                             "    s = sprite(1)\n"
                                                             "    put s.cameraCount(), s.camera(2), s.camera(3)")),
            "");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(8));
  EXPECT_EQ(player.output(), "3 camera(\"red\") camera(\"named\")");
  EXPECT_EQ(player.pixel(125, 125), 0xFF0000u);
}
// A linked member's world that a reset empties is made again from its file, and reads as loaded, as it did before the
// reset, whatever scripts added in between. Before, it read state 0, nothing loaded, with the file's box back in it.
TEST(WorldLoading, ALinkedWorldMadeAgainByAResetStaysLoaded) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov",
                          "b = new(#quellarin3d)\nb.newModel(\"box\", b.newModelResource(\"b\", #box))\n"
                          "b.savew3d(kFile)\nb.erase()\nm = new(#quellarin3d)\nm.pathName = kFile\n"
                          "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovieScript",
                          {{"kFile", bundle / "box.w3d"},
                           {"kMovieScript",
                            "on startMovie\n  w = member(1)\n  w.preload()\n  put w.state, w.model.count\n"
                            "  w.resetWorld()\n  put w.state, w.model.count, w.model(1)\n  w.newModel(\"extra\")\n"
                            "  w.resetWorld()\n  put w.state, w.model.count\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  EXPECT_EQ(player.output(), "4 1\n4 1 model(\"box\")\n4 1");
}

// A linked world unlinked by a played movie keeps what the movie changed in it and is kept with the movie from then
// on; its sprite picks through it in the handler that unlinked it. Before, unlinking read the file again, which took
// back the model the movie had added, and left the new camera at one pixel until the sprite was drawn again, so a
// pick there found nothing.
TEST(WorldLoading, AnUnlinkedWorldKeepsWhatTheMovieChangedAndIsPickedAtOnce) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov",
                          "b = new(#quellarin3d)\nb.newModel(\"box\", b.newModelResource(\"b\", #box))\n"
                          "b.savew3d(kFile)\nb.erase()\nm = new(#quellarin3d)\nm.pathName = kFile\n"
                          "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovieScript\n"
                          "beginRecording\nsprite(1).member = m\nsprite(1).rect = rect(0, 0, 320, 240)\nupdateFrame\n"
                          "endRecording",
                          {{"kFile", bundle / "box.w3d"},
                           {"kMovieScript",
                            "on exitFrame\n  w = member(1)\n  if w.linked then\n"
                            "    w.newModel(\"extra\", w.newModelResource(\"ball\", #sphere)).translate(0, 1000, 0)\n"
                            "    w.linked = FALSE\n"
                            "    put w.linked, w.modelCount(), sprite(1).camera.modelUnderLoc(point(160, 120))\n"
                            "    w.saveWorld()\n    saveMovie(the moviePath & \"saved.vmov\")\n"
                            "  else\n    put w.linked, w.modelCount(), w.model(2).name\n    halt\n  end if\n"
                            "  go the frame\nend"}}),
            "");
  {
    HeadlessPlayer player(bundle);
    player.tick(6);
    EXPECT_EQ(player.output(), "0 2 model(\"box\")\n0 2 \"extra\"");
  }
  bundle.write("ruvi.ini", "[Movies]\n1=saved.vmov\n");
  HeadlessPlayer replay(bundle);
  replay.tick(4);
  EXPECT_EQ(replay.output(), "0 2 \"extra\"");
}

// A world linked to an address on a server, whose whole world a script asked to save, is left out of the movie's save
// with a line in the log, as a world that cannot be written as a world file is: the movie is saved, keeping the link.
// Before, the save tried to write the world to the address as a file on the disk and failed, so the movie was not
// saved at all, at this save or any after it.
TEST(WorldLoading, AWorldLinkedToAnAddressLeavesTheMovieToBeSaved) {
  TestBundle bundle;
  AuthoringSession session;
  session.run("b = new(#quellarin3d)\nb.newModel(\"box\", b.newModelResource(\"b\", #box))\nb.savew3d(kFile)",
              {{"kFile", bundle / "box.w3d"}});
  const ScriptedServer server(ScriptedServer::Reply{ScriptedServer::ok(bundle.read("box.w3d"))});
  ASSERT_EQ(
      bundle.author("a.vmov", "m = new(#quellarin3d)\ns = new(#script)\ns.scriptType = #movie\ns.scriptText = kText",
                    {{"kText", "on startMovie\n  member(1).importFileInto(\"" + server.url("/box.w3d") +
                                   "\", [#linked: 1])\n  member(1).preload()\nend\non exitFrame\n  w = member(1)\n"
                                   "  if w.state = 4 then\n    w.newModel(\"x\", w.newModelResource(\"s\", #sphere))\n"
                                   "    w.saveWorld()\n    put saveMovie(the moviePath & \"saved.vmov\"), w.linked\n"
                                   "    halt\n  end if\n  go the frame\nend"}}),
      "");
  testing::internal::CaptureStderr();
  std::string output;
  {
    HeadlessPlayer player(bundle);
    EXPECT_TRUE(eventually([&] {
      player.tick();
      output += player.output();
      return !output.empty();
    }));
  }
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(output, "1 1");
  EXPECT_NE(log.find(server.url("/box.w3d") + "\": it is not saved, since the file is on a server"), log.npos) << log;
  EXPECT_EQ(log.find("The movie was not saved"), log.npos) << log;
  EXPECT_FALSE(bundle.read("saved.vmov").empty());
}

// A movie's member linked to a world file that has gone since plays no world, reports a failed load and names the
// file it misses.
TEST(WorldLoading, ALinkedWorldWhoseFileIsMissingSaysWhichFile) {
  TestBundle bundle;
  std::filesystem::create_directory(bundle / "worlds");
  const std::string file = (std::filesystem::path(bundle / "worlds") / "box.w3d").string();
  ASSERT_EQ(bundle.author(
                "a.vmov",
                "b = new(#quellarin3d)\nb.newModel(\"box\", b.newModelResource(\"b\", #box))\n"
                "b.savew3d(kFile)\nb.erase()\nk = new(#quellarin3d)\nr = k.newMesh(\"tri\", 1, 3)\n"
                "r.vertexList = [vector(0, 0, 0), vector(1, 0, 0), vector(0, 1, 0)]\nr.face[1].vertices = [1, 2, 3]\n"
                "r.build()\nk.newModel(\"tri\", r)\nk.savew3d(kMesh)\nk.erase()\nm = new(#quellarin3d)\n"
                "m.pathName = kFile\ns = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovieScript",
                {{"kFile", file},
                 {"kMesh", bundle / "mesh.w3d"},
                 {"kMovieScript", "on startMovie\nmember(1).preload()\nput member(1).state\nend"}}),
            "");
  {
    HeadlessPlayer player(bundle);
    player.tick(2);
    EXPECT_EQ(player.output(), "4");
  }
  // A file of the same name in the working folder of the player is no file that the movie's search reaches.
  std::filesystem::create_directory(bundle / "elsewhere");
  std::filesystem::rename(file, std::filesystem::path(bundle / "elsewhere") / "box.w3d");
  const std::filesystem::path workingFolder = std::filesystem::current_path();
  std::filesystem::current_path(bundle / "elsewhere");
  testing::internal::CaptureStderr();
  std::string state;
  {
    HeadlessPlayer player(bundle);
    player.tick(2);
    state = player.output();
  }
  std::filesystem::current_path(workingFolder);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(state, "-1");
  EXPECT_NE(said.find("The linked world file " + file + " is missing"), std::string::npos) << said;

  // A file of that name that is cut short loads no world either, and is named as the one that did not load.
  constexpr uint8_t kCutShort[] = {0x49, 0x46, 0x58, 0x00, 0x08, 0x00, 0x00, 0x00,
                                   0x11, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00};
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(kCutShort), sizeof kCutShort);
  testing::internal::CaptureStderr();
  {
    HeadlessPlayer player(bundle);
    player.tick(2);
    state = player.output();
  }
  const std::string cut = testing::internal::GetCapturedStderr();
  EXPECT_EQ(state, "-1");
  EXPECT_NE(cut.find("The linked world file " + file + " did not load"), std::string::npos) << cut;

  // A whole file whose mesh names a corner past its vertices is damaged too: the file is named, once, and the movie,
  // which is whole, is not.
  Bytes mesh = *file_ReadAll(path_FromText(bundle / "mesh.w3d"));
  const std::vector<Frame> frames = framesOf(mesh);
  const auto block = std::ranges::find(frames, block::kMeshGenerator, &Frame::type);
  ASSERT_NE(block, frames.end());
  // The resource's name, its chain index and the five counts and the layer count of the mesh come before the face's
  // first corner.
  const size_t corner = block->at + 8 + 2 + (mesh[block->at + 8] | mesh[block->at + 9] << 8) + 4 + 5 * 4 + 1;
  ASSERT_EQ(get32(mesh, corner), 0u);
  put32(mesh, corner, 3);
  ASSERT_TRUE(file_Save(path_FromText(file), mesh));
  testing::internal::CaptureStderr();
  {
    HeadlessPlayer player(bundle);
    player.tick(2);
    state = player.output();
  }
  EXPECT_EQ(state, "-1");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "The linked world file " + file + " did not load: it is cut short or damaged, or it did not arrive\n");
}

// A movie of worlds linked to a file: `kept` makes what the movie keeps; a world of the one model `model` of the
// resource `resource` of `kind` is saved to each file named, in the bundle, and erased; `linked` new members are
// linked to the first file; and `movieScript` is the movie script. Answers the authoring's output.
struct LinkedWorldMovie {
  std::string kept;
  std::string model = "box", resource = "b", kind = "#box";
  std::vector<std::string> files;
  int linked = 1;
  std::string movieScript;
};
std::string authorLinkedWorlds(TestBundle& bundle, const LinkedWorldMovie& movie) {
  std::string statements = movie.kept + "b = new(#quellarin3d)\nb.newModel(\"" + movie.model +
                           "\", b.newModelResource(\"" + movie.resource + "\", " + movie.kind + "))\n";
  ScriptTexts texts = {{"kMovieScript", movie.movieScript}};
  for (size_t i = 0; i < movie.files.size(); ++i) {
    const std::string name = "kFile" + std::to_string(i);
    statements += "b.savew3d(" + name + ")\n";
    texts.emplace(name, bundle / movie.files[i]);
  }
  statements += "b.erase()\n";
  for (int i = 0; i < movie.linked; ++i) statements += "m = new(#quellarin3d)\nm.pathName = kFile0\n";
  return bundle.author("a.vmov", statements + "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovieScript",
                       texts);
}

// A linked member whose file is gone, cut short or of another kind tells its first script why through getError, until
// clearError; its world's own methods say that its media is not ready, and a file that a script loads is the way out.
// Before, the first call raised "The operation failed" with a raw number, getError answered 0 whatever had happened,
// and loadFile could not replace the world that never came.
TEST(WorldLoading, ALinkedWorldThatDidNotLoadSaysWhyToScripts) {
  const struct {
    std::string_view name;
    std::optional<std::string> bytes;  // none: the file is gone
    std::string_view error;
  } cases[] = {
      {"gone", std::nullopt, "#fileNotFound"},
      {"cut short", std::string("IFX\0\x08\0\0\0\x11\0\0\0\xff\0\0\0", 16), "#fileFormat"},
      {"a picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16), "#fileFormat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBundle bundle;
    const std::string file = bundle / "box.w3d";
    ASSERT_EQ(
        authorLinkedWorlds(
            bundle, {.files = {"box.w3d", "good.w3d"},
                     .linked = 2,
                     .movieScript = "on startMovie\n  w = member(1)\n  put w.getError(), w.state\n  w.clearError()\n"
                                    "  put w.getError()\n  w.loadFile(\"good.w3d\")\n  put w.state, w.modelCount()\n"
                                    "  put member(2).modelCount()\nend"}),
        "");
    if (c.bytes) {
      std::ofstream(file, std::ios::binary | std::ios::trunc).write(c.bytes->data(), std::streamsize(c.bytes->size()));
    } else {
      std::filesystem::remove(file);
    }
    const auto [output, said] = playWithLog(bundle, 2);
    EXPECT_EQ(output, std::string(c.error) + " -1\n0\n4 1\nerror 123");
    EXPECT_NE(said.find("Script error 123: The member's media is not ready: #modelCount"), std::string::npos) << said;
  }
}

// A movie's file search takes a file's name in the movie's own folder, where the path it was given leads nowhere,
// while searchCurrentFolder is on; off, it looks only where the path leads, along the search path and in the bundle,
// and the import that finds nothing answers 0 and names the file in the log, as any member's import of a missing file.
TEST(WorldLoading, TheMoviesFolderIsSearchedWhileSearchCurrentFolderIsOn) {
  TestBundle bundle;
  std::filesystem::create_directory(bundle / "movies");
  bundle.write("ruvi.ini", "[Movies]\n1=movies/a.vmov\n");
  ASSERT_EQ(bundle.author("movies/a.vmov",
                          "b = new(#quellarin3d)\nb.newModel(\"box\")\nb.savew3d(kFile)\nb.erase()\n"
                          "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovieScript",
                          {{"kFile", (std::filesystem::path(bundle / "movies") / "box.w3d").string()},
                           {"kMovieScript",
                            "on startMovie\n  put importFileInto(member(5), \"gone/box.w3d\")\n"
                            "  the searchCurrentFolder = 0\n  put importFileInto(member(6), \"gone/box.w3d\")\n"
                            "  the searchCurrentFolder = 1\nend"}}),
            "");
  testing::internal::CaptureStderr();
  HeadlessPlayer player(bundle);
  player.tick(1);
  EXPECT_EQ(player.output(), "1\n0");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "gone/box.w3d: the file for member 6 of castLib 1 was not found, and the member is as it was\n");
}

// A copy of a world file whose one mesh, of one face and one texture layer, carries `layers` of them as the format
// lays them out, and says `count` in its layer field: per face the three coordinate indices of each layer in turn, and
// after the colours the coordinates of each layer in turn. The added layer l has the coordinates (l, i); no layers
// leave out the one the mesh had. The block's size and the file's length follow.
Bytes withTextureLayers(const Bytes& file, uint8_t layers, uint8_t count) {
  Bytes out = file;
  for (const Frame& frame : framesOf(file)) {
    if (frame.type != block::kMeshGenerator) continue;
    const size_t counts = frame.at + 8 + 2 + (file[frame.at + 8] | file[frame.at + 9] << 8) + 4;
    const uint32_t faces = get32(file, counts), positions = get32(file, counts + 4), normals = get32(file, counts + 8);
    const uint32_t colors = get32(file, counts + 12), texCoords = get32(file, counts + 16);
    EXPECT_EQ(faces, 1u);
    EXPECT_EQ(file[counts + 20], 1);
    const size_t indicesEnd = counts + 21 + 4 * (3 + 3 + (colors ? 3 : 0) + 3);
    const size_t coordinatesEnd = indicesEnd + 4 * (1 + 3 * (positions + normals + colors) + 2 * texCoords);
    Bytes coordinates, indices;
    for (uint32_t layer = 1; layer < layers; ++layer) {
      for (uint32_t i = 0; i < texCoords; ++i) {
        for (const float value : {float(layer), float(i)}) {
          const auto bits = std::bit_cast<uint32_t>(value);
          for (int b = 0; b < 4; ++b) coordinates.push_back(uint8_t(bits >> (8 * b)));
        }
      }
      indices.insert(indices.end(), file.begin() + long(indicesEnd) - 12, file.begin() + long(indicesEnd));
    }
    out.insert(out.begin() + long(coordinatesEnd), coordinates.begin(), coordinates.end());
    out.insert(out.begin() + long(indicesEnd), indices.begin(), indices.end());
    auto added = uint32_t(coordinates.size() + indices.size());
    if (layers == 0) {
      out.erase(out.begin() + long(coordinatesEnd - 8 * texCoords), out.begin() + long(coordinatesEnd));
      out.erase(out.begin() + long(indicesEnd) - 12, out.begin() + long(indicesEnd));
      added = -uint32_t(8 * texCoords + 12);
    }
    out[counts + 20] = count;
    put32(out, frame.at + 4, frame.size + added);
    put32(out, 12, get32(file, 12) + added);
  }
  return out;
}

// A mesh may carry up to 16 texture layers in a file, and keeps the first eight, those that its render meshes draw,
// with every field after them read in line. A count past 16 is not taken: a new mesh keeps its none, and no layer's
// fields are in the block, so the positions and the rest that follow read as they stand.
TEST(WorldLoading, AMeshOfUpToSixteenTextureLayersKeepsTheFirstEight) {
  TestBundle bundle;
  const std::string one = bundle / "one.w3d";
  const std::string vertices =
      "[vector(0.0000, 0.0000, 0.0000), vector(10.0000, 0.0000, 0.0000), vector(0.0000, 10.0000, 0.0000)]";
  ASSERT_EQ(bundle.author("a.vmov",
                          "b = new(#quellarin3d)\nr = b.newMesh(\"tri\", 1, 3, 0, 0, 3)\n"
                          "r.vertexList = [vector(0, 0, 0), vector(10, 0, 0), vector(0, 10, 0)]\n"
                          "r.textureCoordinateList = [[0.5, 0.5], [1, 0.5], [0.5, 1]]\n"
                          "r.face[1].vertices = [1, 2, 3]\nr.face[1].textureCoordinates = [1, 2, 3]\n"
                          "r.generateNormals(#flat)\nr.build()\nb.newModel(\"t\", r)\nb.savew3d(kFile)\nb.erase()\n"
                          "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovieScript",
                          {{"kFile", one},
                           {"kMovieScript",
                            "on startMovie\n  repeat with n in [9, 16, 17]\n"
                            "    put n, importFileInto(member(5 + n), \"l\" & n & \".w3d\")\n"
                            "    r = member(5 + n).modelResource(\"tri\")\n"
                            "    put r.textureLayer.count, r.vertexList, member(5 + n).model(\"t\").resource.name\n"
                            "    if n < 17 then put r.textureLayer[8].textureCoordinateList, "
                            "r.face[1].textureLayer[8].textureCoordinates\n"
                            "  end repeat\nend"}}),
            "");
  const std::optional<Bytes> file = file_ReadAll(path_FromText(one));
  ASSERT_TRUE(file);
  const std::pair<uint8_t, uint8_t> files[] = {{9, 9}, {16, 16}, {0, 17}};
  for (const auto& [layers, count] : files) {
    const Bytes layered = withTextureLayers(*file, layers, count);
    std::ofstream(bundle / ("l" + std::to_string(count) + ".w3d"), std::ios::binary)
        .write(reinterpret_cast<const char*>(layered.data()), std::streamsize(layered.size()));
  }
  HeadlessPlayer player(bundle);
  player.tick(1);
  const std::string kept =
      " 1\n8 " + vertices + " \"tri\"\n[[7.0000, 0.0000], [7.0000, 1.0000], [7.0000, 2.0000]] [1, 2, 3]\n";
  EXPECT_EQ(player.output(), "9" + kept + "16" + kept + "17 1\n0 " + vertices + " \"tri\"");
}

// A member linked to a file has its world still to load until its media is read: it shows state 0 and nothing
// streamed, and once read 4 with all of it. A member whose world the movie keeps reads it when asked how far it has
// loaded, so that a movie's preloader ends, and a member with nothing to load shows 4 at once, as does one whose world
// a script's loadFile read whole, with the file's size as all that it streamed, whether the file replaced the world or
// joined it.
TEST(WorldLoading, AMembersStateShowsHowFarItsWorldHasLoaded) {
  TestBundle bundle;
  const std::string file = bundle / "ball.w3d";
  ASSERT_EQ(authorLinkedWorlds(
                bundle,
                {.kept = "k = new(#quellarin3d)\nk.newModel(\"box\", k.newModelResource(\"b\", #box))\nk.saveWorld()\n",
                 .model = "ball",
                 .resource = "s",
                 .kind = "#sphere",
                 .files = {"ball.w3d"},
                 .movieScript = "on startMovie\n  n = new(#quellarin3d)\n  repeat with m in [member(1), member(2), n]\n"
                                "    put m.state, m.percentStreamed, m.bytesStreamed = m.streamSize, m.streamSize > 0\n"
                                "    put m.model.count, m.state, m.percentStreamed, m.bytesStreamed = m.streamSize, "
                                "m.streamSize > 0\n  end repeat\n  put member(2).streamSize\n"
                                "  k = new(#quellarin3d)\n  k.loadFile(member(2).pathName)\n"
                                "  put k.model.count, k.state, k.percentStreamed, k.bytesStreamed, k.streamSize\n"
                                "  j = new(#quellarin3d)\n  j.newModel(\"mine\", j.newModelResource(\"p\", #plane))\n"
                                "  j.loadFile(member(2).pathName, 0)\n"
                                "  put j.model.count, j.state, j.percentStreamed, j.bytesStreamed, j.streamSize\nend"}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(1);
  const std::string size = std::to_string(std::filesystem::file_size(file));
  EXPECT_EQ(player.output(), "4 100 1 1\n1 4 100 1 1\n0 0 1 0\n1 4 100 1 1\n4 100 1 0\n0 4 100 1 0\n" + size +
                                 "\n1 4 100 " + size + " " + size + "\n2 4 100 " + size + " " + size);
}

// A member whose world the movie keeps, with no sprite to show it, pictures that world in its image the first time a
// script asks: its background and its green ball, where it pictured the empty world in black.
TEST(WorldLoading, AMembersImageShowsTheWorldThatTheMovieKeeps) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov",
                          "w = new(#quellarin3d)\nw.bgColor = rgb(200, 30, 60)\ns = w.newShader(\"green\", #standard)\n"
                          "s.texture = void\ns.emissive = rgb(0, 255, 0)\n"
                          "w.newModel(\"ball\", w.newModelResource(\"ball\", #sphere)).shaderList = s\nw.saveWorld()\n"
                          "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kMovieScript",
                          {{"kMovieScript",
                            "on startMovie\n  i = member(1).image\n"
                            "  put i.getPixel(1, 1), i.getPixel(i.width / 2, i.height / 2).green\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(1);
  EXPECT_EQ(player.output(), "rgb(200, 30, 60) 255");
}

// Names that a file brings beside a world's own are folded as the world's palettes fold them, accented capitals too:
// the plane "ÉCRAN" and its model "ÉTÉ" come into an empty world as "écran" and "été", and into a world that holds
// an "écran" and an "été" of its own as numbered copies, the world's box kept. Before, only the ASCII letters were
// lowered, and the names came out as "Écran" and "ÉtÉ".
TEST(WorldLoading, NamesLoadedBesideAWorldsOwnFoldAccentedCapitals) {
  constexpr uint32_t kModelBlock = 0xFFFFFF72;
  HandLaidPayload plane, model;
  plane.text("ÉCRAN").u32(0).u32(0).f32(10).f32(10).u32(2).u32(2).u32(0).u32(0);
  // name, parent, properties, matrix, resource, shader list, visibility, shader
  model.text("ÉTÉ").text("World").text("").identity().text("ÉCRAN").text("").u32(1).text("");
  TestBundle bundle;
  // The names are UTF-8, as the file declares.
  const std::string file = bundle.write("f.w3d", HandLaidWorld()
                                                     .block(block::kTextEncoding, HandLaidPayload().u8(2).u8(0).u8(0))
                                                     .block(block::kPlaneGenerator, plane)
                                                     .block(kModelBlock, model)
                                                     .bytes());
  EXPECT_EQ(authored("m = new(#quellarin3d)\nm.loadFile(kFile, FALSE, TRUE)\n"
                     "put m.model(1).name, m.model(1).resource.name\n"
                     "n = new(#quellarin3d)\nn.newModel(\"été\", n.newModelResource(\"écran\", #box))\n"
                     "n.loadFile(kFile, FALSE, TRUE)\n"
                     "put n.modelCount(), n.model(\"ÉTÉ\").resource.type, n.model(2).name, n.model(2).resource.name, "
                     "n.model(2).resource.type",
                     {{"kFile", file}}),
            "\"été\" \"écran\"\n2 #box \"été-copy1\" \"écran-copy1\" #plane");
}

// A file of another writer that holds the group of the name's bytes, behind the encoding block given, if any.
std::string groupFile(std::optional<std::pair<uint8_t, uint16_t>> encoding, const std::string& name) {
  HandLaidPayload group;
  group.text(name).text("").text(" ").identity();
  HandLaidWorld world;
  if (encoding)
    world.block(block::kTextEncoding,
                HandLaidPayload().u8(encoding->first).u8(uint8_t(encoding->second)).u8(uint8_t(encoding->second >> 8)));
  return world.block(0xFFFFFF70, group).bytes();
}

// The names of a file of another writer are read in the encoding that it declares, and a script finds them by the
// names it writes: a group "café" of a file that declares nothing, in the system's Windows Latin, of a Mac file, in
// Mac Roman, and of a file that declares UTF-8; a group "日本" of a file that declares Japanese, in Shift-JIS. A file
// that declares UTF-8 over a name in Windows Latin, as the player once saved the names of a file that declared none,
// is read in Windows Latin. Saved, each comes back by its name. Before, the bytes of every file but the UTF-8 one
// stayed as the file had them, no script's name met them, and the name read back was no text.
TEST(WorldLoading, NamesOfAFileAreReadInTheEncodingItDeclares) {
  const struct {
    const char* label;
    std::optional<std::pair<uint8_t, uint16_t>> encoding;
    std::string bytes;
    const char* name;
  } cases[] = {
      {"no encoding", std::nullopt, "caf\xE9", "café"},
      {"Mac Roman", std::pair<uint8_t, uint16_t>{1, 0}, "caf\x8E", "café"},
      {"UTF-8", std::pair<uint8_t, uint16_t>{2, 0}, "caf\xC3\xA9", "café"},
      {"UTF-8 declared over Windows Latin", std::pair<uint8_t, uint16_t>{2, 0}, "caf\xE9", "café"},
      {"Japanese", std::pair<uint8_t, uint16_t>{0, 1041}, "\x93\xFA\x96\x7B", "日本"},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    folder.write("in.w3d", groupFile(c.encoding, c.bytes));
    EXPECT_EQ(authored("m = new(#quellarin3d)\nm.loadFile(kIn)\nput m.group(kName).name = kName\nm.savew3d(kSaved)\n"
                       "n = new(#quellarin3d)\nn.loadFile(kSaved)\nput n.group(kName).name = kName",
                       {{"kIn", folder / "in.w3d"}, {"kSaved", folder / "saved.w3d"}, {"kName", c.name}}),
              "1\n1")
        << c.label;
  }
}

// A file joined to a world is read in the encoding that it declares, whatever the file before it declared: the group
// "café" of a file that declares nothing, joined after a file in UTF-8 or in Japanese, is found by its name. Before,
// the first file's encoding held for the second, whose name was then no text or the wrong letters.
TEST(WorldLoading, AJoinedFileIsReadInItsOwnEncoding) {
  const struct {
    const char* label;
    std::pair<uint8_t, uint16_t> encoding;
    std::string bytes;
    const char* name;
  } firsts[] = {
      {"UTF-8", {2, 0}, "\xC3\xBC", "ü"},
      {"Japanese", {0, 1041}, "\x93\xFA\x96\x7B", "日本"},
  };
  for (const auto& first : firsts) {
    TempFolder folder;
    folder.write("first.w3d", groupFile(first.encoding, first.bytes));
    folder.write("plain.w3d", groupFile(std::nullopt, "caf\xE9"));
    EXPECT_EQ(authored("m = new(#quellarin3d)\nm.loadFile(kFirst)\nm.loadFile(kPlain, FALSE)\n"
                       "put m.group(kName).name = kName, m.group(\"café\").name = \"café\"",
                       {{"kFirst", folder / "first.w3d"}, {"kPlain", folder / "plain.w3d"}, {"kName", first.name}}),
              "1 1")
        << first.label;
  }
}

// A world file that a script joins whole to a linked world whose own file was damaged ends the failed load: the
// member reads 4, as it does once a file has loaded, where before it went on reading -1 with the joined models there.
TEST(WorldLoading, AFileJoinedToAWorldWhoseLoadFailedLeavesItLoaded) {
  TestBundle bundle;
  ASSERT_EQ(authorLinkedWorlds(bundle, {.files = {"box.w3d", "whole.w3d"},
                                        .movieScript = "on startMovie\n  m = member(1)\n  m.preload()\n  put m.state\n"
                                                       "  m.loadFile(the moviePath & \"whole.w3d\", FALSE)\n"
                                                       "  put m.state, m.modelCount()\nend"}),
            "");
  const std::string bytes = bundle.read("box.w3d");
  bundle.write("box.w3d", bytes.substr(0, bytes.size() - 30));
  HeadlessPlayer player(bundle);
  player.tick(3);
  EXPECT_EQ(player.output(), "-1\n4 1");
}

}  // namespace
}  // namespace ruvi
