// Saving a 3D member's world, with the movie and to a world file of its own: every kind of shader and texture
// comes back with its models, what a world file cannot hold is left out and named, and a save that cannot be
// finished fails and leaves the old file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "3d/base/blocks/bit_stream.h"
#include "3d/base/blocks/block_types.h"
#include "3d/base/blocks/data_block.h"
#include "3d/mesh/layout/vertex_layout.h"
#include "3d/support/laid_triangle.h"
#include "3d/worldfile/hand_laid_world.h"
#include "3d/worldfile/second_decoder.h"
#include "platform/files/save_faults.h"
#include "support/authored_cases.h"
#include "support/headless_player.h"
#include "support/progressive_mesh.h"

namespace ruvi {
namespace {

// A PVR file of one level of PVRTC at 4 bits a pixel: the 52-byte header, then the level's bytes.
std::string pvrFile(uint32_t side) {
  const uint32_t blocks = std::max<uint32_t>(side / 4, 2);
  const uint32_t levelBytes = blocks * blocks * 8;
  std::string file(52, '\0');
  const auto put = [&](size_t at, uint32_t value) {
    for (int byte = 0; byte < 4; ++byte) file[at + byte] = static_cast<char>(value >> (8 * byte));
  };
  put(0, 52);
  put(4, side);
  put(8, side);
  put(16, 0x19);
  put(20, levelBytes);
  put(44, 0x21525650);
  for (uint32_t i = 0; i < levelBytes; ++i) file += static_cast<char>(i * 37 + 11);
  return file;
}

// A model's name longer than the 65,535 bytes that a world file gives a name: a world that has it cannot be written.
const std::string kUnwritableName(70000, 'n');

// Makes the movie whose member 1 is the world that `statements` make and save with the movie, and whose movie
// script is `report`; answers what the statements put.
std::string authorSavedWorld(TestBundle& bundle, const std::string& statements, const std::string& report,
                             ScriptTexts texts = {}) {
  texts["kReport"] = report;
  return bundle.author("a.vmov", statements + "\nr = new(#script)\nr.scriptType = #movie\nr.scriptText = kReport",
                       texts);
}

// What the saved movie puts as it starts.
std::string reportOfSavedMovie(TestBundle& bundle) {
  HeadlessPlayer player(bundle);
  player.tick(2);
  return player.output();
}

constexpr const char* kReportWorld = R"(
on startMovie
  m = member(1)
  put [m.modelCount(), m.model(1).name, m.model(2).name, m.model("a").shaderList[1].name, m.shader("s").type]
end
)";

// Each world holds a model "a" drawn with the shader "s" and a model "b" beside it; it is saved whole with the
// movie, and to a file of its own, and both come back with both models. A programmable shader is left out of the
// file, its standard shader staying, and the author is told which, as of a render target, a motion, a camera's
// overlays or effects, a texture filtered without mipmaps, a shader that sorts its faces or turns multitexturing
// off, or a layer's repeat in one direction alone, its coordinates made from normals or an opacity map's texture,
// that no block can carry, and of a texture made from a cast member or an image object, which comes back as one
// imported from a file; a PVR texture travels as the picture it shows, and one whose file brought no level, which
// once made its world unwritable, travels without one.
TEST(WorldSaving, EveryKindOfShaderAndTextureComesBackWithItsModels) {
  const struct {
    std::string shader;  // makes `s`
    std::string type;    // of "s" once read back
    std::string leftOut;
  } cases[] = {
      {"s = m.newShader(\"s\", #normalMap)", "#standard", "the normalMap shader of shader \"s\""},
      {"s = m.newShader(\"s\", #parallaxMap)", "#standard", "the parallaxMap shader of shader \"s\""},
      {"s = m.newShader(\"s\", #fresnel)", "#standard", "the fresnel shader of shader \"s\""},
      // The shader behind a programmable one takes its place.
      {"s = m.newShader(\"s\", #fresnel)\ns.nextShader.nextShader = m.newShader(\"p\", #painter).nextShader",
       "#painter", "the fresnel shader of shader \"s\""},
      {"s = m.newShader(\"s\", #standard)\ns.texture = m.newTexture(\"t\", #pvrTexture, kPvr)", "#standard", ""},
      {"s = m.newShader(\"s\", #standard)\ns.texture = m.newTexture(\"e\", #pvrTexture, kNoLevel)", "#standard",
       "the size 8 by 8 of texture \"e\" (it comes back 0 by 0, since its PVR file brought no level)"},
      {"s = m.newShader(\"s\", #engraver)", "#engraver", ""},
      // A render target's frames are drawn where the world plays: the file keeps the texture without them.
      {"s = m.newShader(\"s\", #standard)\ns.texture = m.newTexture(\"rt\", #renderTexture, 64, 32)", "#standard",
       "the render target of texture \"rt\""},
      {"s = m.newShader(\"s\", #standard)\nf = image(8, 8, 32)\n"
       "s.texture = m.newTexture(\"c\", #cubemapTexture, 8, f, f, f, f, f, f)",
       "#standard", "the cube map of texture \"c\""},
      // A texture keeps the picture that a cast member or an image object gave it, not where it came from.
      {"s = m.newShader(\"s\", #standard)\nb = new(#bitmap)\nb.image = image(8, 8, 32)\n"
       "s.texture = m.newTexture(\"c\", #fromCastMember, b)",
       "#standard", "the cast member that texture \"c\" was made from (it comes back #importedFromFile)"},
      {"s = m.newShader(\"s\", #standard)\ns.texture = m.newTexture(\"i\", #fromImageObject, image(8, 8, 32))",
       "#standard", "the image object that texture \"i\" was made from (it comes back #importedFromFile)"},
      // A motion that scripts made to map others into plays no keys of its own for a block to carry.
      {"s = m.newShader(\"s\", #standard)\nm.newMotion(\"mixed\")", "#standard", "the motion \"mixed\""},
      // An emitter's block has no field for how its particles blend.
      {"s = m.newShader(\"s\", #standard)\np = m.newParticle(\"p\")\np.blendFunction = #add", "#standard",
       "the blendFunction #add of particle \"p\" (it comes back #blend)"},
      // A camera's body in the file has no room for the flat items drawn over the scene.
      {"s = m.newShader(\"s\", #standard)\nm.camera(1).addOverlay(m.newTexture(\"o\"), point(1, 1), 0)", "#standard",
       "the overlay list of camera \"DefaultView\""},
      {"s = m.newShader(\"s\", #standard)\nl = m.camera(1).ppEffectList\nl.add(newppeffect(#ppbloom))", "#standard",
       "the ppEffectList of camera \"DefaultView\""},
      // The file names a texture's filter only with its mipmaps.
      {"s = m.newShader(\"s\", #standard)\ns.texture = m.newTexture(\"q\")\ns.texture.quality = #lowFiltered",
       "#standard", "the quality #lowFiltered of texture \"q\" (it comes back #medium)"},
      // Nor has a standard shader's block a field for sorting its faces or for multitexturing.
      {"s = m.newShader(\"s\", #standard)\ns.alphaSort = 1", "#standard",
       "the alphaSort 1 of shader \"s\" (it comes back 0)"},
      {"s = m.newShader(\"s\", #painter)\ns.multiTexturing = 0", "#painter",
       "the multiTexturing 0 of shader \"s\" (it comes back 1)"},
      // An extruder's block keeps the outlines that its vertex list drew, as commands, not the list.
      {"s = m.newShader(\"s\", #standard)\ne = m.newModelResource(\"e\", #extruder)\n"
       "e.vertexList = [[#vertex: [0, 0]], [#vertex: [10, 0]], [#vertex: [10, 10]]]",
       "#standard", "the vertexList of extruder \"e\" (it comes back VOID)"},
      // A layer's record has one repeat flag for both directions and none for making coordinates, and no block
      // names the opacity map's texture.
      {"s = m.newShader(\"s\", #standard)\ns.textureRepeatV = 0", "#standard",
       "the textureRepeatU 1 and textureRepeatV 0 of layer 1 of shader \"s\" (both come back 0)"},
      {"s = m.newShader(\"s\", #standard)\ns.textureList[3] = m.newTexture(\"t\")\n"
       "s.textureCoordGenModeList[3] = #normal",
       "#standard", "the textureCoordGenMode #normal of layer 3 of shader \"s\" (it comes back #reflection)"},
      {"s = m.newShader(\"s\", #standard)\ns.opacityMap = m.newTexture(\"o\")", "#standard",
       "the opacityMap texture \"o\" of shader \"s\" (the world's default texture comes back)"},
      // Nor has a layer that holds no texture any record at all.
      {"s = m.newShader(\"s\", #standard)\ns.blendFunctionList[2] = #add\ns.textureTransformList[2].scale = "
       "vector(2, 2, 1)\ns.textureRepeatList[2] = 0",
       "#standard",
       "the blendFunction, textureTransform, textureRepeat of layer 2 of shader \"s\", which holds no texture (a new "
       "shader's come back)"},
      {"s = m.newShader(\"s\", #standard)\ns.texture = m.newTexture(\"t\")\ns.blendConstant = 25\ns.texture = VOID",
       "#standard", "the blendConstant of layer 1 of shader \"s\", which holds no texture (a new shader's come back)"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.shader);
    TestBundle bundle;
    const std::string file = bundle / "w.w3d";
    testing::internal::CaptureStderr();
    const std::string output = authorSavedWorld(
        bundle,
        "m = new(#quellarin3d)\n" + test.shader +
            "\nm.newModel(\"a\", m.newModelResource(\"ra\", #box)).shaderList = s\n"
            "m.newModel(\"b\", m.newModelResource(\"rb\", #sphere))\n"
            "put m.savew3d(kFile)\nn = new(#quellarin3d)\nn.loadFile(kFile)\n"
            "put [n.modelCount(), n.model(\"a\").shaderList[1].name, n.shader(\"s\").type]\nn.erase()\nm.saveWorld()",
        kReportWorld,
        {{"kPvr", bundle.write("t.pvr", pvrFile(8))},
         {"kNoLevel", bundle.write("short.pvr", pvrFile(8).substr(0, 60))},
         {"kFile", file}});
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(output, "VOID\n[2, \"s\", " + test.type + "]");
    EXPECT_EQ(reportOfSavedMovie(bundle), "[2, \"a\", \"b\", \"s\", " + test.type + "]");
    if (test.leftOut.empty()) {
      EXPECT_EQ(errors, "");
    } else {
      // Once for the file, once for the movie.
      EXPECT_EQ(errors, "Saving " + file + ": " + test.leftOut + " is left out, since a world file cannot hold it\n" +
                            "Saving the world of member 1 of castLib 1: " + test.leftOut +
                            " is left out, since a world file cannot hold it\n");
    }
  }
}

// Children made in one order and put under their group in another keep the group's order: in the movie played after
// the save, and in a copy of the group, which is made through a world file in memory.
TEST(WorldSaving, ChildrenComeBackInTheOrderOfTheirGroup) {
  TestBundle bundle;
  EXPECT_EQ(authorSavedWorld(bundle,
                             "m = new(#quellarin3d)\n"
                             "r = m.newModelResource(\"r\", #box)\n"
                             "g = m.newGroup(\"g\")\n"
                             "repeat with name in [\"c\", \"a\", \"b\"]\n"
                             "  m.newModel(name, r)\n"
                             "end repeat\n"
                             "repeat with name in [\"a\", \"b\", \"c\"]\n"
                             "  g.addChild(m.model(name))\n"
                             "end repeat\n"
                             "m.model(\"b\").addChild(m.newGroup(\"inner\"))\n"
                             "k = g.clone(\"k\")\n"
                             "put [k.child[1], k.child[2], k.child[3], k.child.count]\n"
                             "m.deleteGroup(\"k\")\n"
                             "m.saveWorld()",
                             "on startMovie\n  g = member(1).group(\"g\")\n"
                             "  put [g.child[1], g.child[2], g.child[3], g.child.count], "
                             "member(1).group(\"inner\").parent\nend\n"),
            "[model(\"a-copy1\"), model(\"b-copy2\"), model(\"c-copy3\"), 3]");
  EXPECT_EQ(reportOfSavedMovie(bundle), "[model(\"a\"), model(\"b\"), model(\"c\"), 3] model(\"b\")");
}

// A material read from a file whose block carried its diffuse colour alone keeps what scripts give its other
// fields through a save: the block written carries each field that holds a value other than a new material's, and
// only those beside the file's own. Before, the block carried the file's fields alone, and the emissive colour,
// shininess, ambient colour, blend and elasticity that a script had set read back as a new material's.
TEST(WorldSaving, AMaterialFromAFileKeepsWhatScriptsGaveItsOtherFields) {
  HandLaidPayload material;
  material.text("DefaultMaterial").u32(0x02);
  for (const float channel : {0.0f, 0.0f, 1.0f, 1.0f}) material.f32(channel);
  TestBundle bundle;
  const ScriptTexts texts = {
      {"kFile", bundle.write("m.w3d", HandLaidWorld().block(block::kMaterial, material).bytes())},
      {"kSaved", bundle / "saved.w3d"}};
  const char* readBack = "put [w.state, s.diffuse, s.emissive, s.shininess, s.ambient, s.blend, s.elasticity]\n";
  EXPECT_EQ(authored(std::string("w = new(#quellarin3d)\nw.loadFile(kFile)\ns = w.shader(\"DefaultShader\")\n") +
                         "w.savew3d(kSaved)\nw = new(#quellarin3d)\nw.loadFile(kSaved)\n"
                         "s = w.shader(\"DefaultShader\")\n" +
                         readBack +
                         "s.emissive = rgb(255, 0, 0)\ns.shininess = 80\ns.ambient = rgb(0, 255, 0)\ns.blend = 40\n"
                         "s.elasticity = 0.75\nw.savew3d(kSaved)\nw = new(#quellarin3d)\nw.loadFile(kSaved)\n"
                         "s = w.shader(\"DefaultShader\")\n" +
                         readBack,
                     texts),
            "[4, rgb(0, 0, 255), rgb(0, 0, 0), 30.0000, rgb(63, 63, 63), 100.0000, 0.5000]\n"
            "[4, rgb(0, 0, 255), rgb(255, 0, 0), 80.0000, rgb(0, 255, 0), 40.0000, 0.7500]");
  // The last save's block: ambient, diffuse, emissive, shininess, opacity and the additional value; not specular.
  const std::string saved = bundle.read("saved.w3d");
  const std::string name = "DefaultMaterial";
  std::optional<uint32_t> attributes;
  for (const second::Block& b : second::splitFile(std::vector<uint8_t>(saved.begin(), saved.end()))) {
    const size_t head = 2 + name.size();
    if (b.type != block::kMaterialSecond || b.payload.size() < head + 4 ||
        std::string(b.payload.begin() + 2, b.payload.begin() + long(head)) != name)
      continue;
    attributes = uint32_t(b.payload[head]) | uint32_t(b.payload[head + 1]) << 8 | uint32_t(b.payload[head + 2]) << 16 |
                 uint32_t(b.payload[head + 3]) << 24;
  }
  EXPECT_EQ(attributes, 0xBBu);
}

// A material block says whether the material is transparent only in its second kind, by the opaque bit; the first
// kind leaves the flag as it was, even with that bit set. What a script reads after the load is what a save and a
// load give again: a file's transparent material joined over an opaque one of its name reads transparent, and a
// block of the first kind with the bit read over a new world's transparent material stays so. Before, the join kept
// the world's opaque flag while the word it saved said transparent, and the first kind's bit was saved as opaque.
TEST(WorldSaving, AMaterialsTransparencyIsWhatItsBlockKindSaysAndSavesSo) {
  const auto file = [](uint32_t type, uint32_t attributes) {
    HandLaidPayload material;
    material.text("DefaultMaterial").u32(attributes);
    for (const float channel : {0.0f, 0.0f, 1.0f, 1.0f}) material.f32(channel);
    return HandLaidWorld().block(type, material).bytes();
  };
  TestBundle bundle;
  const ScriptTexts texts = {{"kSecond", bundle.write("second.w3d", file(block::kMaterialSecond, 0x02))},
                             {"kFirst", bundle.write("first.w3d", file(block::kMaterial, 0x102))},
                             {"kSaved", bundle / "saved.w3d"}};
  const char* again =
      "w.savew3d(kSaved)\nw = new(#quellarin3d)\nw.loadFile(kSaved)\nput w.shader(\"DefaultShader\").transparent\n";
  EXPECT_EQ(
      authored(std::string("w = new(#quellarin3d)\nw.shader(\"DefaultShader\").transparent = FALSE\n"
                           "w.loadFile(kSecond, FALSE)\ns = w.shader(\"DefaultShader\")\n"
                           "put [s.diffuse, s.transparent]\n") +
                   again + "w = new(#quellarin3d)\nw.loadFile(kFirst)\nput w.shader(\"DefaultShader\").transparent\n" +
                   again,
               texts),
      "[rgb(0, 0, 255), 1]\n1\n1\n1");
}

// What scripts keep in a node's userData, by addProp or in brackets, comes back with the saved movie, as the text a
// world file keeps of user properties: every value as a string, as `string` shows it. A value or a name that the text
// cannot hold, an empty value or one holding ";", is left out and named, and the entries after it still come back.
TEST(WorldSaving, UserDataThatScriptsKeepComesBackAsText) {
  TestBundle bundle;
  testing::internal::CaptureStderr();
  authorSavedWorld(bundle,
                   "m = new(#quellarin3d)\n"
                   "b = m.newModel(\"b\", m.newModelResource(\"r\", #box))\n"
                   "b.userData.addProp(#score, 5)\n"
                   "b.userData.addProp(#cut, \"x;y\")\n"
                   "b.userData.addProp(#none, EMPTY)\n"
                   "b.userData.addProp(#tags, [1, \"two\"])\n"
                   "m.newGroup(\"g\").userData.addProp(#label, \"a b=c\")\n"
                   "m.group(\"g\").userData[#size] = 3\n"
                   "m.group(\"g\").userData[1] = \"d e\"\n"
                   "m.saveWorld()",
                   "on startMovie\n  put member(1).model(\"b\").userData, member(1).group(\"g\").userData, "
                   "member(1).light(1).userData\nend\n");
  EXPECT_EQ(
      testing::internal::GetCapturedStderr(),
      "Saving the world of member 1 of castLib 1: the userData entry \"cut\" of model \"b\" is left out, since a "
      "world file cannot hold it\n"
      "Saving the world of member 1 of castLib 1: the userData entry \"none\" of model \"b\" is left out, since a "
      "world file cannot hold it\n");
  EXPECT_EQ(reportOfSavedMovie(bundle), "[#score: \"5\", #tags: \"[1, \"two\"]\"] [#label: \"d e\", #size: \"3\"] [:]");
}

// A node's user properties that scripts only read are written again as the file had them, its own spacing and all;
// those that a script changed are written as the script left them. The group comes from a file of another writer.
// A text that reads as entries of our own text could not hold, a name with ";" or none at all, or names in capitals
// that a script reads as symbols, is written as it came and names nothing as left out; before, such a text was
// written again from the entries, without those entries and in the symbols' casing.
TEST(WorldSaving, UserPropertiesThatScriptsOnlyReadAreWrittenAsTheyCame) {
  constexpr uint32_t kGroupBlock = 0xFFFFFF77;
  const auto file = [](const std::string& text) {
    HandLaidPayload group;
    group.text("g").text("World").text(text).identity();
    for (const float f : {0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f}) group.f32(f);
    return HandLaidWorld().block(kGroupBlock, group).bytes();
  };
  const std::pair<const char*, const char*> texts[] = {
      {" a=1;\r\nb=two words;", "[#a: \"1\", #b: \"two words\"]"},
      {"p;q=1;r=2", "[#p;q: \"1\"]"},
      {"=v;w=1;", "[#: \"v\", #w: \"1\"]"},
      {"Name=x;COLOR=y;", "[#name: \"x\", #color: \"y\"]"},
  };
  for (const auto& [text, read] : texts) {
    TempFolder folder;
    folder.write("in.w3d", file(text));
    testing::internal::CaptureStderr();
    EXPECT_EQ(authored("m = new(#quellarin3d)\nm.loadFile(kIn)\nput m.group(\"g\").userData\nm.savew3d(kRead)",
                       {{"kIn", folder / "in.w3d"}, {"kRead", folder / "read.w3d"}}),
              read);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << text;
    EXPECT_NE(folder.read("read.w3d").find(text), std::string::npos) << text;
  }
  // Pairs after an empty value or a pair left unended, which no script reads, follow the changed ones as they came;
  // before, a change lost them.
  struct Change {
    const char* text;
    const char* statement;
    const char* written;
    const char* readBack;
  };
  const Change changes[] = {
      {" a=1;\r\nb=two words;", "g.userData.a = 3", "a=3;b=two words;", "[#a: \"3\", #b: \"two words\"]"},
      {"a=1;flag=;z=9;", "g.userData.a = 3", "a=3;flag=;z=9;", "[#a: \"3\"]"},
      {"a=1;\r\n flag=;z=9;", "g.userData.addProp(#n, 5)", "a=1;n=5;\r\n flag=;z=9;", "[#a: \"1\", #n: \"5\"]"},
      {"a=1;flag=;z=9;", "g.userData.deleteProp(#a)", "flag=;z=9;", "[:]"},
      {"a=1;b=", "g.userData.a = 3", "a=3;b=", "[#a: \"3\"]"},
  };
  for (const Change& change : changes) {
    TempFolder folder;
    folder.write("in.w3d", file(change.text));
    EXPECT_EQ(authored(std::string("m = new(#quellarin3d)\nm.loadFile(kIn)\ng = m.group(\"g\")\n") + change.statement +
                           "\nm.savew3d(kChanged)\nn = new(#quellarin3d)\nn.loadFile(kChanged)\n"
                           "put n.group(\"g\").userData",
                       {{"kIn", folder / "in.w3d"}, {"kChanged", folder / "changed.w3d"}}),
              change.readBack)
        << change.text << " " << change.statement;
    const std::string saved = folder.read("changed.w3d");
    const std::string written(change.written);
    EXPECT_NE(saved.find(std::string(1, char(written.size())) + '\0' + written), std::string::npos)
        << change.text << " " << change.statement;
  }
}

// A model's block has no room for how the model sorts its blended faces or for its debug display: a save names both,
// and the model comes back without them.
TEST(WorldSaving, AModelsAlphaSortAndDebugDisplayAreNamedAsLeftOut) {
  TempFolder folder;
  testing::internal::CaptureStderr();
  EXPECT_EQ(authored("m = new(#quellarin3d)\nb = m.newModel(\"b\", m.newModelResource(\"r\", #box))\n"
                     "b.alphaSort = TRUE\nb.debug = TRUE\nm.newModel(\"plain\")\nm.savew3d(kFile)\n"
                     "n = new(#quellarin3d)\nn.loadFile(kFile)\nput n.model(\"b\").alphaSort, n.model(\"b\").debug",
                     {{"kFile", folder / "w.w3d"}}),
            "0 0");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Saving " + (folder / "w.w3d") +
                ": the alphaSort of model \"b\" is left out, since a world file cannot hold it\nSaving " +
                (folder / "w.w3d") +
                ": the debug display of model \"b\" is left out, since a world file cannot hold it\n");
}

// A standard shader whose chain goes on through another entry's standard shader comes back with its own settings, the
// shaders after that one following it in their order; the standard shader in between is left out, and named when it
// draws a surface of its own. The surface that a standard shader draws below the next shader that a script gave it is
// named too, since no block says that it drew one and the reader draws none there.
TEST(WorldSaving, AShaderChainedThroughAnotherEntryKeepsItsOwnSettings) {
  TempFolder folder;
  testing::internal::CaptureStderr();
  EXPECT_EQ(
      authored("m = new(#quellarin3d)\ns = m.newShader(\"st\", #standard)\ns.texture = m.newTexture(\"t\")\n"
               "s.diffuse = rgb(1, 2, 3)\ns.flat = TRUE\ns.nextShader = m.newShader(\"ink\", #inker)\n"
               "s.nextShader.nextShader.silhouettes = FALSE\n"
               "m.newShader(\"solo\", #standard).nextShader = m.newShader(\"paint\", #painter).nextShader\n"
               "o = m.newShader(\"other\", #standard)\no.diffuse = rgb(9, 9, 9)\no.nextShader = m.shader(\"solo\")\n"
               "m.savew3d(kFile)\nn = new(#quellarin3d)\nn.loadFile(kFile)\ns = n.shader(\"st\")\n"
               "put [s.texture, s.diffuse, s.flat, s.nextShader.type, s.nextShader.silhouettes]\n"
               "put [n.shader(\"other\").diffuse, n.shader(\"other\").nextShader.type]",
               {{"kFile", folder / "w.w3d"}}),
      "[texture(\"t\"), rgb(1, 2, 3), 1, #inker, 0]\n[rgb(9, 9, 9), #painter]");
  const std::string saving = "Saving " + (folder / "w.w3d") + ": ";
  const std::string leftOut = " is left out, since a world file cannot hold it\n";
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            saving + "the surface of shader \"st\" below its next shader" + leftOut + saving +
                "the surface of shader \"solo\" below its next shader" + leftOut + saving +
                "the standard shader \"solo\" in the chain of shader \"other\"" + leftOut + saving +
                "the surface of shader \"other\" below its next shader" + leftOut);
}

// A texture's picture travels at its own size: one halved by scaleDown comes back at the picture's, and a save says
// so; one of 100 by 60, which reads 128 by 64, comes back so and is not named for its size.
TEST(WorldSaving, ATexturesSizeOtherThanItsPicturesIsNamedAsLeftOut) {
  TempFolder folder;
  const std::string file = folder / "w.w3d";
  testing::internal::CaptureStderr();
  EXPECT_EQ(authored("m = new(#quellarin3d)\nm.newTexture(\"t\", #fromImageObject, image(64, 64, 32)).scaleDown()\n"
                     "m.newTexture(\"u\", #fromImageObject, image(100, 60, 32))\nm.savew3d(kFile)\n"
                     "n = new(#quellarin3d)\nn.loadFile(kFile)\n"
                     "put n.texture(\"t\").width, n.texture(\"u\").width, n.texture(\"u\").height",
                     {{"kFile", file}}),
            "64 128 64");
  const std::string leftOut = " is left out, since a world file cannot hold it\n";
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Saving " + file + ": the image object that texture \"t\" was made from (it comes back #importedFromFile)" +
                leftOut + "Saving " + file +
                ": the size 32 by 32 of texture \"t\" (it comes back 64 by 64, as its picture)" + leftOut + "Saving " +
                file + ": the image object that texture \"u\" was made from (it comes back " + "#importedFromFile)" +
                leftOut);
}

// The meshes that a mesh-deform modifier changed are built again from their resource when the file is read, so the
// save names the change as left out; a deform modifier that changed nothing is not named.
TEST(WorldSaving, WhatAMeshDeformChangedIsNamedAsLeftOut) {
  TestBundle bundle;
  const std::string file = bundle / "w.w3d";
  testing::internal::CaptureStderr();
  const std::string output =
      bundle.author("a.vmov",
                    "m = new(#quellarin3d)\n"
                    "repeat with name in [\"moved\", \"kept\"]\n"
                    "  m.newModel(name, m.newModelResource(\"r\" & name, #sphere)).addModifier(#meshDeform)\n"
                    "end repeat\n"
                    "put m.model(\"moved\").meshDeform.mesh[1].vertexList[1]\n"
                    "m.model(\"moved\").meshDeform.mesh[1].vertexList[1] = vector(0, 99, 0)\n"
                    "put m.savew3d(kFile)\nn = new(#quellarin3d)\nn.loadFile(kFile)\n"
                    "put n.model(\"moved\").meshDeform.mesh[1].vertexList[1]",
                    {{"kFile", file}});
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(output, "vector(0.0000, 25.0000, -0.0000)\nVOID\nvector(0.0000, 25.0000, -0.0000)");
  // The movie's own save, after it, says that these worlds were not asked to be saved.
  EXPECT_EQ(errors.find("rkept"), std::string::npos);
  EXPECT_EQ(errors.substr(0, errors.find('\n') + 1),
            "Saving " + file +
                ": what the meshDeform modifier changed in the meshes of model resource \"rmoved\" is left "
                "out, since a world file cannot hold it\n");
}

// A triangle "tri" laid out by hand, of one texture layer, its vertices holding `attributes`: a file's mesh brings no
// colour values, only room for them. Its vertices' coordinates lie `uSteps` steps of 1 along u from (0.5, 0.5).
std::string laidTriangle(uint32_t attributes, const std::array<uint32_t, 3>& uSteps = {}) {
  CQLXBitStream declaration, sync, stream;
  laid_triangle::declare(declaration, sync, attributes);
  laid_triangle::beginStream(stream);
  laid_triangle::writePlainVertices(stream, uSteps);
  laid_triangle::endStream(stream);
  return worldFile(
      {{&declaration, block::kModelDeclaration}, {&sync, block::kSyncTables}, {&stream, block::kResolutionStream}});
}

// Texture coordinates farther apart than 32 bits count in the best quality's steps of 1/16384, as a file of coarser
// steps may hold them or a script write them, are saved where they are: the resolution stream codes them at a
// coarser step, as a second reader of the saved file finds, and the player reads them back. Before, the stream's
// count wrapped, and the vertex at u 300000.5 stood at 37856.5 in it.
TEST(WorldSaving, TextureCoordinatesFarApartAreSavedWhereTheyAre) {
  struct Case {
    std::array<uint32_t, 3> uSteps;
    const char* written;
    std::array<second::Vec2, 3> coordinates;
    const char* shown;
  };
  const Case cases[] = {
      {{300000, 0, 0},
       "",
       {{{300000.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}},
       "[[300000.5000, 0.5000], [0.5000, 0.5000], [0.5000, 0.5000]]"},
      {{},
       "k.meshDeform.mesh[1].textureLayer[1].textureCoordinateList = [[300000.5, 0.25], [0.5, 0.5], [-300000, 1]]\n",
       {{{300000.5f, 0.25f}, {0.5f, 0.5f}, {-300000.0f, 1.0f}}},
       "[[300000.5000, 0.2500], [0.5000, 0.5000], [-300000.0000, 1.0000]]"}};
  // A new model of the file's mesh in the world `w`, with a mesh deform that shows its coordinates.
  const auto deformed = [](const std::string& w) {
    return "k = " + w + ".newModel(\"" + w + "\", " + w + ".modelResource(\"tri\"))\nk.addModifier(#meshDeform)\n";
  };
  const std::string shown = "put k.meshDeform.mesh[1].textureLayer[1].textureCoordinateList\n";
  for (const Case& c : cases) {
    TestBundle bundle;
    const std::string file = bundle.write("f.w3d", laidTriangle(vertex::kPositions | 0x10, c.uSteps));
    EXPECT_EQ(authored("w = new(#quellarin3d)\nw.loadFile(kFile)\n" + deformed("w") + c.written +
                           "w.savew3d(kOut)\nn = new(#quellarin3d)\nn.loadFile(kOut)\n" + deformed("n") + shown,
                       {{"kFile", file}, {"kOut", bundle / "out.w3d"}}),
              c.shown)
        << c.written;
    const std::string saved = bundle.read("out.w3d");
    const auto read =
        second::ProgressiveMesh::read(second::splitFile(std::vector<uint8_t>(saved.begin(), saved.end())), "tri");
    ASSERT_EQ(read.meshes.size(), 1u);
    ASSERT_EQ(read.meshes[0].layers.size(), 1u);
    const std::vector<second::Vec2>& stream = read.meshes[0].layers[0];
    ASSERT_EQ(stream.size(), 3u);
    for (size_t v = 0; v < 3; ++v) {
      EXPECT_EQ(stream[v].u, c.coordinates[v].u) << c.written << " vertex " << v;
      EXPECT_EQ(stream[v].v, c.coordinates[v].v) << c.written << " vertex " << v;
    }
  }
}

// A file's mesh is written from its meshes as they stand: a layer that a mesh-deform modifier added, the coordinates
// a script wrote into it and a moved vertex all come back, and the save names as left out only the vertex colours
// that a mesh with room for them loses. A mesh with diffuse and specular colours keeps them through the added layer.
TEST(WorldSaving, WhatAMeshDeformChangedInAFilesMeshIsSaved) {
  struct Case {
    uint32_t attributes;
    const char* leftOut;
  };
  const Case cases[] = {{vertex::kPositions | 0x10, ""},
                        {vertex::kPositions | vertex::kDiffuse | vertex::kSpecular | 0x10,
                         "every vertex colour of model resource \"tri\""}};
  for (const Case& c : cases) {
    TestBundle bundle;
    const std::string file = bundle.write("f.w3d", laidTriangle(c.attributes)), out = bundle / "out.w3d";
    testing::internal::CaptureStderr();
    const std::string output = authored(
        "m = new(#quellarin3d)\nm.loadFile(kFile)\nk = m.newModel(\"k\", m.modelResource(\"tri\"))\n"
        "k.addModifier(#meshDeform)\nd = k.meshDeform.mesh[1]\n"
        "d.colorList = [rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255)]\nd.textureLayer.add()\nput d.colorList\n"
        "d.textureLayer[2].textureCoordinateList = [[0.5, 0.25], [1, 0], [0, 1]]\n"
        "d.vertexList[2] = vector(2, 3, 0)\nm.savew3d(kOut)\n"
        "n = new(#quellarin3d)\nn.loadFile(kOut)\nj = n.newModel(\"j\", n.modelResource(\"tri\"))\n"
        "j.addModifier(#meshDeform)\ne = j.meshDeform.mesh[1]\n"
        "put e.textureLayer.count, e.textureLayer[2].textureCoordinateList, integer(e.vertexList[2].y)",
        {{"kFile", file}, {"kOut", out}});
    const std::string errors = testing::internal::GetCapturedStderr();
    const bool coloured = *c.leftOut != 0;
    EXPECT_EQ(output, std::string(coloured ? "[rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255)]" : "[]") +
                          "\n2 [[0.5000, 0.2500], [1.0000, 0.0000], [0.0000, 1.0000]] 3")
        << c.attributes;
    EXPECT_EQ(errors,
              coloured ? "Saving " + out + ": " + c.leftOut + " is left out, since a world file cannot hold it\n" : "")
        << c.attributes;
  }
}

// The vertex colours of a file's mesh, with room for specular colours beside the diffuse ones or not, still draw after
// a mesh-deform modifier adds a texture layer: a flat red in white ambient light, where the file's own colours, all 0,
// draw black.
TEST(WorldSaving, VertexColoursDrawThroughAddedTextureLayers) {
  const std::string centre = "i = n.image\nput i.getPixel(i.width / 2, i.height / 2)\n";
  for (const uint32_t attributes : {vertex::kPositions | vertex::kDiffuse | 0x10,
                                    vertex::kPositions | vertex::kDiffuse | vertex::kSpecular | 0x10}) {
    TestBundle bundle;
    const std::string file = bundle.write("f.w3d", laidTriangle(attributes));
    EXPECT_EQ(authored("n = new(#quellarin3d)\nn.loadFile(kFile)\nk = n.newModel(\"k\", n.modelResource(\"tri\"))\n"
                       "n.directionalPreset = #none\nn.newLight(\"white\", #ambient)\n"
                       "n.light(\"white\").color = rgb(255, 255, 255)\ns = n.newShader(\"flat\", #standard)\n"
                       "s.ambient = rgb(255, 255, 255)\ns.diffuse = rgb(0, 0, 0)\ns.specular = rgb(0, 0, 0)\n"
                       "k.shaderList = s\nk.addModifier(#meshDeform)\nd = k.meshDeform.mesh[1]\n"
                       "d.vertexList = [vector(-50, -50, 0), vector(50, -50, 0), vector(0, 50, 0)]\n" +
                           centre + "d.colorList = [rgb(255, 0, 0), rgb(255, 0, 0), rgb(255, 0, 0)]\n" + centre +
                           "d.textureLayer.add()\n" + centre,
                       {{"kFile", file}}),
              "rgb(0, 0, 0)\nrgb(255, 0, 0)\nrgb(255, 0, 0)")
        << attributes;
  }
}

// A model keeps each modifier that scripts gave it, with its settings, through a save of the whole world with the
// movie: a toon, whose lines are an inker's, comes back a toon and not an inker.
TEST(WorldSaving, EveryKindOfModifierComesBackWithItsModel) {
  TestBundle bundle;
  ASSERT_EQ(authorSavedWorld(bundle,
                             "m = new(#quellarin3d)\n"
                             "repeat with kind in [#toon, #inker, #sds, #meshDeform, #collision]\n"
                             "  m.newModel(string(kind), m.newModelResource(\"r\" & kind, #box)).addModifier(kind)\n"
                             "end repeat\n"
                             "m.model(\"toon\").toon.style = #blackAndWhite\nm.model(\"inker\").inker.lineColor = "
                             "rgb(0, 0, 255)\nm.saveWorld()",
                             "on startMovie\n  m = member(1)\n  repeat with i = 1 to m.modelCount()\n"
                             "    put m.model(i).name, m.model(i).modifier\n  end repeat\n"
                             "  put m.model(\"toon\").toon.style, m.model(\"inker\").inker.lineColor\nend"),
            "");
  EXPECT_EQ(reportOfSavedMovie(bundle),
            "\"toon\" [#toon]\n\"inker\" [#inker]\n\"sds\" [#sds]\n\"meshDeform\" [#meshDeform]\n"
            "\"collision\" [#collision]\n#blackAndWhite rgb(0, 0, 255)");
}

// A model of a mesh built from lists keeps the shader list that a script gave it, in a world file and in the movie's
// save, beside a model of the same mesh drawn with its faces' shader.
TEST(WorldSaving, AModelOfABuiltMeshKeepsItsOwnShader) {
  TestBundle bundle;
  const std::string file = bundle / "w.w3d";
  constexpr const char* kShaders = "[member(1).model(\"own\").shader.name, member(1).model(\"plain\").shader.name]";
  EXPECT_EQ(authorSavedWorld(bundle,
                             "m = new(#quellarin3d)\n"
                             "r = m.newMesh(\"triangle\", 1, 3)\n"
                             "r.vertexList = [vector(0, 0, 0), vector(10, 0, 0), vector(0, 10, 0)]\n"
                             "r.face[1].vertices = [1, 2, 3]\nr.build()\n"
                             "m.newModel(\"own\", r).shaderList = m.newShader(\"glass\", #standard)\n"
                             "m.newModel(\"plain\", r)\n"
                             "m.savew3d(kFile)\nn = new(#quellarin3d)\nn.loadFile(kFile)\n"
                             "put [n.model(\"own\").shader.name, n.model(\"plain\").shader.name]\nn.erase()\n"
                             "m.saveWorld()",
                             std::string("on startMovie\n  put ") + kShaders + "\nend", {{"kFile", file}}),
            "[\"glass\", \"DefaultShader\"]");
  EXPECT_EQ(reportOfSavedMovie(bundle), "[\"glass\", \"DefaultShader\"]");
}

// A save that cannot be finished fails and leaves the old file as it was, byte for byte: a write, a flush or a
// rename that fails, a world whose file would not load again, and a world that cannot be written, for a model's name
// is longer than a world file holds, fail savew3d. The author is told which of the
// three it was, of which member and which file. The movie's save fails only with the disk: a world that cannot be
// written leaves the movie holding the world as it was last saved.
// A world file has no room for a camera's overlays, so a movie adds its overlay again after each load; the overlay's
// shader is left out with it, and the world holds as many shaders after 200 such round trips as after the first.
TEST(WorldSaving, AnOverlayAddedAgainAtEachLoadLeavesNoShaderBehind) {
  TestBundle bundle;
  testing::internal::CaptureStderr();
  const std::string output = authored(
      "w = new(#quellarin3d)\n"
      "w.newTexture(\"t\")\n"
      "w.savew3d(kFile)\n"
      "counts = []\n"
      "repeat with i = 1 to 200\n"
      "  n = new(#quellarin3d)\n"
      "  n.loadFile(kFile)\n"
      "  n.camera(1).addOverlay(n.texture(\"t\"), point(0, 0), 0)\n"
      "  if i = 1 or i = 200 then counts.add([n.shaderCount(), n.camera(1).overlay.count])\n"
      "  n.savew3d(kFile)\n"
      "  n.erase()\n"
      "end repeat\n"
      "put counts",
      {{"kFile", bundle / "w.w3d"}});
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(output, "[[2, 1], [2, 1]]");
}

// An overlay's shader that a script also gave to a model is the model's as well: the file keeps it for the model,
// though not the overlay. Once the overlay is removed, the shader is the world's like any other, and the file keeps
// it after the model is deleted too.
TEST(WorldSaving, AnOverlaysShaderThatAModelWearsIsSavedWithTheModel) {
  const struct {
    std::string change;  // with the overlay on camera "c" and the box "b" wearing its shader
    std::string output;  // of the world "n" read back
  } cases[] = {
      {"", "[2, shader(\"OverlayShader-copy1\"), [model(\"b\")], 0]"},
      {"w.camera(\"c\").removeOverlay(1)\nw.deleteModel(\"b\")", "[2, shader(\"OverlayShader-copy1\"), [], 0]"},
  };
  for (const auto& test : cases) {
    TestBundle bundle;
    testing::internal::CaptureStderr();
    const std::string output = authored(
        "w = new(#quellarin3d)\n"
        "w.newCamera(\"c\").addOverlay(w.newTexture(\"t\"), point(0, 0), 0)\n"
        "w.newModel(\"b\", w.newModelResource(\"r\", #box)).shaderList = w.shader(2)\n" +
            test.change +
            "\nw.savew3d(kFile)\n"
            "n = new(#quellarin3d)\n"
            "n.loadFile(kFile)\n"
            "wearing = []\n"
            "repeat with i = 1 to n.modelCount()\n"
            "  if n.model(i).shader = n.shader(2) then wearing.add(n.model(i))\n"
            "end repeat\n"
            "put [n.shaderCount(), n.shader(2), wearing, n.camera(\"c\").overlay.count]",
        {{"kFile", bundle / "w.w3d"}});
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(output, test.output) << test.change;
  }
}

TEST(WorldSaving, ASaveThatFailsLeavesTheOldFileAsItWas) {
  TestBundle bundle;
  const ScriptTexts texts = {{"kFile", bundle / "w.w3d"}, {"kLong", kUnwritableName}};
  AuthoringSession session;
  ASSERT_EQ(session.run("m = new(#quellarin3d)\nm.newModel(\"a\")\nm.savew3d(kFile)\nm.saveWorld()", texts), "");
  ASSERT_TRUE(session.save(bundle / "a.vmov"));
  const std::string world = bundle.read("w.w3d"), movie = bundle.read("a.vmov");
  const auto failsAndKeepsTheOldFiles = [&](const std::string& error, const std::string& why, bool inTheMovieToo,
                                            const std::function<void()>& breakNextSave) {
    breakNextSave();
    testing::internal::CaptureStderr();
    EXPECT_EQ(session.run("put member(1).savew3d(kFile)", texts), error);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("The world could not be saved to the file \"" +
                                                          (bundle / "w.w3d") + "\", since " + why),
              std::string::npos);
    EXPECT_EQ(bundle.read("w.w3d"), world);
    EXPECT_EQ(session.run("member(1).saveWorld()"), "");
    breakNextSave();
    testing::internal::CaptureStderr();
    EXPECT_EQ(session.save(bundle / "a.vmov"), inTheMovieToo);
    const bool told = testing::internal::GetCapturedStderr().find(
                          "Saving the world of member 1 of castLib 1 with the movie: it is not saved, since " + why) !=
                      std::string::npos;
    EXPECT_EQ(told, inTheMovieToo);
    if (!inTheMovieToo) {
      EXPECT_EQ(bundle.read("a.vmov"), movie);
    }
  };
  EXPECT_EQ(session.run("member(1).newModel(\"b\")"), "");
  for (const SaveStep step : {SaveStep::Write, SaveStep::Flush, SaveStep::Rename}) {
    SCOPED_TRACE(static_cast<int>(step));
    failsAndKeepsTheOldFiles("error 97", "the file could not be stored on the disk", false,
                             [step] { file_FailNextSave(step); });
  }
  // An extrusion of more vertices than a world file may ask its reader to build, 5,800 bevelled outlines of a curve
  // at the finest smoothness with their caps left out, is taken, but a file holding it would not load: it is not
  // written.
  EXPECT_EQ(session.run("e = member(1).newModelResource(\"e\", #extruder)\ne.tessellatorState = 0\n"
                        "e.bevelType = #miter\ne.smoothness = 10\ne.startCompositePath()\ne.startCompositeElement()\n"
                        "repeat with i = 1 to 5800\n  e.startPath()\n  e.moveTo([i * 3, 0], 1)\n"
                        "  e.curveTo([i * 3 + 2, 0], [i * 3, 2], [i * 3, 0])\n  e.endPath()\nend repeat\n"
                        "e.endCompositeElement([0, 0])\ne.endCompositePath()"),
            "");
  failsAndKeepsTheOldFiles("error 61", "the file written of it would not load back", true, [] {});
  EXPECT_EQ(session.run("put member(1).deleteModelResource(\"e\")"), "1");
  EXPECT_EQ(session.run("member(1).newModel(kLong)", texts), "");
  failsAndKeepsTheOldFiles("error 61", "the world could not be written as a world file", true, [] {});
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(bundle.path())) names.push_back(entry.path().filename());
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"a.vmov", "w.w3d"}));
}

// A world that cannot be written costs the movie's save nothing but itself: the movie holds the world as it was
// last saved, the author is told, and the world is still to be saved whole, which the next save does once it can.
TEST(WorldSaving, AWorldThatCannotBeWrittenLeavesTheMovieSavedWithTheWorldAsItWas) {
  TestBundle bundle;
  bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
  const ScriptTexts texts = {
      {"kLong", kUnwritableName},
      {"kReport", "on startMovie\n  m = member(1)\n  put m.modelCount(), m.model(m.modelCount()).name\nend"}};
  AuthoringSession session;
  ASSERT_EQ(session.run("m = new(#quellarin3d)\nm.newModel(\"a\")\nm.saveWorld()\n"
                        "r = new(#script)\nr.scriptType = #movie\nr.scriptText = kReport",
                        texts),
            "");
  ASSERT_TRUE(session.save(bundle / "a.vmov"));
  EXPECT_EQ(reportOfSavedMovie(bundle), "1 \"a\"");

  EXPECT_EQ(session.run("m = member(1)\nm.newModel(\"b\")\nm.newModel(kLong)\nm.saveWorld()", texts), "");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(session.save(bundle / "a.vmov"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "Saving the world of member 1 of castLib 1 with the movie: it is not saved, since the world could not "
                "be written as a world file; the movie keeps the world as it was last read or saved"),
            std::string::npos);
  EXPECT_EQ(reportOfSavedMovie(bundle), "1 \"a\"");
  EXPECT_EQ(session.run("put member(1).FileSaveMode"), "#saveAll");

  EXPECT_EQ(session.run("member(1).deleteModel(kLong)", texts), "");
  EXPECT_TRUE(session.save(bundle / "a.vmov"));
  EXPECT_EQ(reportOfSavedMovie(bundle), "2 \"b\"");
}

// A linked member's world that cannot be written leaves the member's file as it was and the movie is saved; the log
// names the file and why.
TEST(WorldSaving, ALinkedWorldThatCannotBeWrittenLeavesItsFileAndTheMovieIsSaved) {
  TestBundle bundle;
  const ScriptTexts texts = {{"kFile", bundle / "box.w3d"}, {"kLong", kUnwritableName}};
  AuthoringSession session;
  ASSERT_EQ(session.run("b = new(#quellarin3d)\nb.newModel(\"box\")\nb.savew3d(kFile)\nb.erase()\n"
                        "m = new(#quellarin3d)\nm.pathName = kFile\nm.newModel(\"ball\")\n"
                        "m.newModel(kLong)\nm.saveWorld()",
                        texts),
            "");
  const std::string before = bundle.read("box.w3d");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(session.save(bundle / "a.vmov"));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("to its file \"" + (bundle / "box.w3d") +
                     "\": it is not saved, since the world could not be written as a world file; the file keeps the "
                     "world as it was"),
            std::string::npos)
      << log;
  EXPECT_EQ(bundle.read("box.w3d"), before);
  EXPECT_TRUE(std::filesystem::exists(bundle / "a.vmov"));
}

// The largest counts that scripts may give a sphere, a cylinder, a plane and a box are what a world file may ask its
// reader to build: a world of them saves and loads back whole. Larger ones are refused where they are set.
TEST(WorldSaving, TheLargestPrimitivesThatScriptsMakeLoadBack) {
  TempFolder folder;
  EXPECT_EQ(authored("m = new(#quellarin3d)\ns = m.newModelResource(\"s\", #sphere)\ns.resolution = 309\n"
                     "c = m.newModelResource(\"c\", #cylinder)\nc.numSegments = 2000\n"
                     "p = m.newModelResource(\"p\", #plane)\np.lengthVertices = 256\np.widthVertices = 256\n"
                     "k = m.newModelResource(\"k\", #box)\nk.widthVertices = 256\nk.lengthVertices = 256\n"
                     "repeat with r in [s, c, p, k]\n  m.newModel(r.name, r)\nend repeat\nm.savew3d(kFile)\n"
                     "n = new(#quellarin3d)\nn.loadFile(kFile)\nput n.modelCount(), n.modelResource(\"s\").resolution, "
                     "n.modelResource(\"c\").numSegments, n.modelResource(\"p\").widthVertices, "
                     "n.modelResource(\"k\").lengthVertices\ns.resolution = 310",
                     {{"kFile", folder / "w.w3d"}}),
            "4 309 2000 256 256\nerror 61");
}

// A world file of one progressive mesh "tri", written field by field: a triangle at (0, 1, 0), (1, 1, 0) and
// (2, 1, 0), whose declaration gives it the sphere `sphere` (x, y, z, radius), as another writer may.
std::string declaredTriangle(const std::array<float, 4>& sphere) {
  CQLXBitStream declaration, sync, stream;
  declaration.WriteString("tri");
  for (const uint32_t value : {0u, 1u, 3u, 1u, 0u, 1u}) declaration.WriteU32(value);  // one mesh of 3 and 1, 1 change
  declaration.WriteF32(0);
  declaration.WriteU32(vertex::kPositions);
  declaration.WriteU32(0);  // no shader lists
  for (const float value : sphere) declaration.WriteF32(value);
  for (int i = 0; i < 6; ++i) declaration.WriteF32(1);  // level-of-detail bias and the five steps
  declaration.WriteU32(1);
  sync.WriteString("tri");
  sync.WriteCompressedU32(1, 0);
  sync.WriteU32(0);
  stream.WriteString("tri");
  stream.WriteU32(1);
  for (const auto& [context, value] : {std::pair{1u, 3u}, {3u, 0u}, {2u, 1u}, {4u, 0u}}) {
    stream.WriteCompressedU32(context, value);  // new vertices, face updates, new faces, touched faces
  }
  testing_pmesh::writeTriangleVertices(stream);
  stream.WriteU32(0);
  return worldFile(
      {{&declaration, block::kModelDeclaration}, {&sync, block::kSyncTables}, {&stream, block::kResolutionStream}});
}

// A world read from a file saves the sphere that the file declared for its mesh, from which the quantisation steps
// follow, and not the one its vertices give: so that a world saved, read and saved again is the same file, though
// each save moves the vertices onto the steps of its sphere.
TEST(WorldSaving, AWorldReadFromAFileSavesTheSameFileAgain) {
  TestBundle bundle;
  constexpr std::array<float, 4> kSphere = {1, 1.25f, 0.5f, 1.5f};
  const ScriptTexts texts = {{"kFile", bundle.write("tri.w3d", declaredTriangle(kSphere))},
                             {"kFirst", bundle / "first.w3d"},
                             {"kSecond", bundle / "second.w3d"}};
  AuthoringSession session;
  EXPECT_EQ(session.run("m = new(#quellarin3d)\nm.loadFile(kFile)\nm.newModel(\"t\", m.modelResource(\"tri\"))\n"
                        "m.savew3d(kFirst)\nn = new(#quellarin3d)\nn.loadFile(kFirst)\nn.savew3d(kSecond)\n"
                        "put n.model(\"t\").resource.type",
                        texts),
            "#fromFile");
  const std::string first = bundle.read("first.w3d");
  EXPECT_TRUE(bundle.read("second.w3d") == first);
  std::string sphere(16, '\0');
  std::memcpy(sphere.data(), kSphere.data(), sphere.size());
  EXPECT_NE(first.find(sphere), std::string::npos);
}

// How a coded key moves and turns from the one before: the magnitudes of its steps on each axis, all of them positive.
struct KeySteps {
  std::array<uint32_t, 3> moved{}, turned{};
};

// A world file of one motion `name`, written field by field, whose one track "key" has three keys, coded at a time
// step of half a second, a rotation step of 1/256, the position step given and a scale step of 1/32: the first at
// rest in plain values, the middle one `middleSteps` time steps later and the last `after` seconds after that.
std::string threeKeyMotion(const std::string& name, float positionStep, uint32_t middleSteps, KeySteps middle,
                           float after, KeySteps last) {
  CQLXBitStream motion;
  motion.WriteString(name);
  motion.WriteU32(1);
  motion.WriteF32(0.5f);        // time step
  motion.WriteF32(1.0f / 256);  // rotation step
  motion.WriteString("key");
  motion.WriteU32(3);
  motion.WriteF32(positionStep);
  motion.WriteF32(1.0f / 32);
  // The first key in plain values: time, position, the rotation as it stands, scale from one.
  for (const float value : {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}) motion.WriteF32(value);
  const auto codedKey = [&motion](const KeySteps& steps) {
    motion.WriteCompressedU8(3, 0);
    for (const uint32_t m : steps.moved) motion.WriteCompressedU32(4, m);
    motion.WriteCompressedU8(5, 0);
    for (const uint32_t m : steps.turned) motion.WriteCompressedU32(6, m);
    motion.WriteCompressedU8(7, 0);
    for (int axis = 0; axis < 3; ++axis) motion.WriteCompressedU32(8, 0);
  };
  motion.WriteCompressedU8(1, 0);
  motion.WriteCompressedU32(2, middleSteps);
  codedKey(middle);
  motion.WriteF32(after);  // a last key's time in plain
  codedKey(last);
  motion.WriteU32(0);
  return worldFile({{&motion, block::kMotionMixer}});
}

// A motion "far" that moves 12e9 units along x in 2 seconds: keys at 0, 1 and 2 seconds, coded at a position step of
// 4 units, 1.5e9 steps each.
std::string farMotion() {
  const KeySteps far = {.moved = {1500000000, 0, 0}};
  return threeKeyMotion("far", 4, 2, far, 1, far);
}

// A motion that travels billions of units between keys is saved at a position step coarse enough to count them, and
// comes back with its keys where they were. A reader takes the steps of the block: the middle key is read at 1
// second, and the save codes its time at the writer's own step of 1/333.3 second, at 333 steps (0.9991 seconds), so
// that a model it moves stands 6e9 (0.5 / 0.9991) at half a second after the load of the copy.
TEST(WorldSaving, AMotionThatTravelsFarSavesAndLoadsBack) {
  TestBundle bundle;
  const ScriptTexts texts = {{"kFar", bundle.write("far.w3d", farMotion())}, {"kCopy", bundle / "copy.w3d"}};
  // Where a new box of the world `w` stands as the motion plays it, at 0, 0.5, 1 and 1.5 seconds, in billions.
  const auto positions = [](const std::string& w) {
    return "b = " + w + ".newModel(\"" + w + "\", " + w + ".newModelResource(\"" + w +
           "\", #box))\nb.addModifier(#keyframePlayer)\nb.keyframePlayer.play(\"far\")\nout = []\n"
           "repeat with t in [0, 500, 1000, 1500]\n  b.keyframePlayer.currentTime = t\n  b.update()\n"
           "  out.add(b.transform.position.x / 1.0e9)\nend repeat\nput out\n";
  };
  EXPECT_EQ(authored("m = new(#quellarin3d)\nm.loadFile(kFar)\n" + positions("m") +
                         "m.savew3d(kCopy)\nn = new(#quellarin3d)\nn.loadFile(kCopy)\n" + positions("n"),
                     texts),
            "[0.0000, 3.0000, 6.0000, 9.0000]\n[0.0000, 3.0027, 6.0054, 9.0027]");
}

// A mesh and a motion read from files come back from a save as they were, to a few millionths, since a 3D member
// saves at the best quality. The triangle's vertices lie on a sphere of radius 1, from which its position step
// follows: 1 / 262144, where the writers' default quality gave about 1 / 96.68 and moved the vertex at x 1 to
// 1.0033. The motion's last key stands at (1, 2, 0), turned twice by 2 asin(90/256) about z, 82.3317 degrees; the
// default quality gave (0.9949, 1.9898, 0) and 82.3375.
TEST(WorldSaving, AMeshAndAMotionFromFilesComeBackFromASaveAsTheyWere) {
  TestBundle bundle;
  const KeySteps move = {.moved = {4, 0, 0}, .turned = {0, 0, 90}}, rise = {.moved = {0, 8, 0}, .turned = {0, 0, 90}};
  const ScriptTexts texts = {{"kMesh", bundle.write("tri.w3d", declaredTriangle({1, 1, 0, 1}))},
                             {"kWalk", bundle.write("walk.w3d", threeKeyMotion("walk", 0.25f, 2, move, 1, rise))},
                             {"kCopy", bundle / "copy.w3d"}};
  // The triangle's vertices, and where the motion's end puts a new box.
  const auto shown = [](const std::string& w) {
    return "k = " + w + ".newModel(\"k\", " + w + ".modelResource(\"tri\"))\nk.addModifier(#meshDeform)\n" +
           "put k.meshDeform.mesh[1].vertexList\nb = " + w + ".newModel(\"b\", " + w +
           ".newModelResource(\"r\", #box))\nb.addModifier(#keyframePlayer)\nb.keyframePlayer.play(\"walk\")\n" +
           "b.keyframePlayer.currentTime = 2500\nb.update()\nput b.transform.position, b.transform.rotation\n";
  };
  const std::string read = "m.loadFile(kMesh)\nm.loadFile(kWalk, FALSE)\n";
  const std::string asRead =
      "[vector(0.0000, 1.0000, 0.0000), vector(1.0000, 1.0000, 0.0000), "
      "vector(2.0000, 1.0000, 0.0000)]\nvector(1.0000, 2.0000, 0.0000) "
      "vector(0.0000, -0.0000, 82.3317)";
  EXPECT_EQ(authored("m = new(#quellarin3d)\n" + read + shown("m") + "m = new(#quellarin3d)\n" + read +
                         "m.savew3d(kCopy)\nn = new(#quellarin3d)\nn.loadFile(kCopy)\n" + shown("n"),
                     texts),
            asRead + "\n" + asRead);
}

// A model cloned deep, a model cloned from another member and a motion cloned from another member are copied through
// a save of what they hold, at the same best quality: the clones of the triangle and the motion above stand where the
// originals stood, where the writers' default quality gave (0, 1.0033), (1.0033, 1.0033) and (1.9962, 1.0033), and
// the motion's end (0.9949, 1.9898, 0) at 82.3375 degrees.
TEST(WorldSaving, MeshesAndMotionsClonedFromFilesStandWhereTheOriginalsStood) {
  TestBundle bundle;
  const KeySteps move = {.moved = {4, 0, 0}, .turned = {0, 0, 90}}, rise = {.moved = {0, 8, 0}, .turned = {0, 0, 90}};
  const ScriptTexts texts = {{"kMesh", bundle.write("tri.w3d", declaredTriangle({1, 1, 0, 1}))},
                             {"kWalk", bundle.write("walk.w3d", threeKeyMotion("walk", 0.25f, 2, move, 1, rise))}};
  const std::string vertices =
      "[vector(0.0000, 1.0000, 0.0000), vector(1.0000, 1.0000, 0.0000), "
      "vector(2.0000, 1.0000, 0.0000)]";
  EXPECT_EQ(authored("m = new(#quellarin3d)\nm.loadFile(kMesh)\nm.loadFile(kWalk, FALSE)\n"
                     "k = m.newModel(\"k\", m.modelResource(\"tri\"))\n"
                     "c = k.cloneDeep(\"c\")\nc.addModifier(#meshDeform)\nput c.meshDeform.mesh[1].vertexList\n"
                     "n = new(#quellarin3d)\nd = n.cloneModelFromCastmember(\"d\", \"k\", m)\n"
                     "d.addModifier(#meshDeform)\nput d.meshDeform.mesh[1].vertexList\n"
                     "n.cloneMotionFromCastmember(\"w\", \"walk\", m)\n"
                     "b = n.newModel(\"b\", n.newModelResource(\"r\", #box))\nb.addModifier(#keyframePlayer)\n"
                     "b.keyframePlayer.play(\"w\")\nb.keyframePlayer.currentTime = 2500\nb.update()\n"
                     "put b.transform.position, b.transform.rotation",
                     texts),
            vertices + "\n" + vertices + "\nvector(1.0000, 2.0000, 0.0000) vector(0.0000, -0.0000, 82.3317)");
}

// A queued motion's end and offset, for which the player's block has no field, travel in a block of their own after
// it, which the second reader reads whole by its layout: the entries come back with their ends and offsets from a
// save, and in every copy of the model, each made through a save. The head starts 300 ms into its motion, and the
// looping entry after it 200 ms in once it is played next. An entry without an end is written without one and reads
// the motion's whole length, 2000, once a copy has taken the motion, as it did before. Before, the saved world and
// every copy read 2000 for each entry and started each entry at its start.
TEST(WorldSaving, AQueuedMotionsEndAndOffsetComeBackFromASaveAndInEveryCopy) {
  TestBundle bundle;
  const KeySteps move = {.moved = {4, 0, 0}, .turned = {0, 0, 90}}, rise = {.moved = {0, 8, 0}, .turned = {0, 0, 90}};
  const ScriptTexts texts = {{"kWalk", bundle.write("walk.w3d", threeKeyMotion("walk", 0.25f, 2, move, 1, rise))},
                             {"kCopy", bundle / "copy.w3d"}};
  EXPECT_EQ(authored("m = new(#quellarin3d)\nm.loadFile(kWalk)\n"
                     "b = m.newModel(\"b\", m.newModelResource(\"r\", #box))\nb.addModifier(#keyframePlayer)\n"
                     "b.keyframePlayer.queue(\"walk\", FALSE, 100, 500, 2, 300)\n"
                     "b.keyframePlayer.queue(\"walk\", TRUE, 0, 700, 1, 200)\nb.keyframePlayer.queue(\"walk\")\n"
                     "m.savew3d(kCopy)\nn = new(#quellarin3d)\nn.loadFile(kCopy)\no = new(#quellarin3d)\n"
                     "repeat with c in [b, b.clone(\"c\"), b.cloneDeep(\"d\"), n.model(\"b\"), "
                     "o.cloneModelFromCastmember(\"e\", \"b\", m)]\n"
                     "  ends = []\n  repeat with e in c.keyframePlayer.playList\n    ends.add(e.endTime)\n"
                     "  end repeat\n  t = c.keyframePlayer.currentTime\n  c.keyframePlayer.playNext()\n"
                     "  put ends, t, c.keyframePlayer.currentTime\nend repeat",
                     texts),
            "[500, 700, -1] 300 200\n[500, 700, 2000] 300 200\n[500, 700, 2000] 300 200\n[500, 700, 2000] 300 200\n"
            "[500, 700, 2000] 300 200");
  const std::string saved = bundle.read("copy.w3d");
  std::vector<std::vector<second::PlainValue>> times;
  for (const second::Block& b : second::splitFile(std::vector<uint8_t>(saved.begin(), saved.end()))) {
    if (b.type == block::kPlayerParam) {
      EXPECT_NO_THROW(second::readPlain(b));
    }
    if (b.type == block::kPlayListTimes) times.push_back(second::readPlain(b));
  }
  ASSERT_EQ(times.size(), 1u);
  ASSERT_EQ(times[0].size(), 13u);
  EXPECT_EQ(times[0][0].s, "b");
  EXPECT_EQ(times[0][1].u, 4u);  // the key-frame player
  EXPECT_EQ(times[0][2].u, 3u);
  EXPECT_EQ((std::array{times[0][3].f, times[0][4].f, times[0][5].f}), (std::array{0.5f, 0.7f, -1.0f}));
  EXPECT_EQ(times[0][6].u, 3u);
  // Each entry's offset is minus the local time at which it starts.
  EXPECT_EQ((std::array{times[0][7].u, times[0][9].u, times[0][11].u}), (std::array{1u, 1u, 0u}));
  EXPECT_EQ((std::array{times[0][8].f, times[0][10].f, times[0][12].f}), (std::array{-0.3f, -0.2f, 0.0f}));
}

// The block of a queue's ends and offsets has a type that the format leaves to every writer and tells readers to
// skip: a file of another writer that holds a block of that type of its own, whatever it holds, loads as it does
// without it, here a world of a group "g" and a model "b". Before, such a block was taken for one of ours, and one
// that named no model of the world, or was cut short, made the whole file unreadable (error 12).
TEST(WorldSaving, ABlockOfTheQueuesTimesTypeFromAnotherWriterIsSkipped) {
  const auto world = [](const HandLaidPayload* foreign) {
    HandLaidWorld file;
    file.block(0xFFFFFF70, HandLaidPayload().text("g").text("").text("").identity());
    file.block(0xFFFFFF72, HandLaidPayload().text("b").text("g").text("").identity().text("").text("").u32(3).text(""));
    if (foreign) file.block(block::kPlayListTimes, *foreign);
    return file.bytes();
  };
  const HandLaidPayload foreign[] = {
      HandLaidPayload().text("zzz").u8(0).u32(0),             // names no node
      HandLaidPayload().text("g").u8(4).u32(0),               // names a group
      HandLaidPayload().u8(9).u8(0).u8(1),                    // cut short in its first string
      HandLaidPayload().text("b").u8(0).u32(1000).f32(0.5f),  // counts more ends than it holds
      HandLaidPayload().text("b").u8(0).u32(0).u32(7).u8(1),  // counts more offsets than it holds
  };
  const std::string report =
      "m = new(#quellarin3d)\nm.loadFile(kWorld)\nput m.state, m.model(\"b\").parent, "
      "m.model(\"b\").modifier, m.group.count";
  TestBundle bundle;
  const std::string plain = authored(report, {{"kWorld", bundle.write("plain.w3d", world(nullptr))}});
  ASSERT_EQ(plain, "4 group(\"g\") [] 2");
  for (const HandLaidPayload& payload : foreign) {
    EXPECT_EQ(authored(report, {{"kWorld", bundle.write("foreign.w3d", world(&payload))}}), plain);
  }
}

// A motion of two keys, as another writer may lay it out, whose first key's rotation has components of 3e38: every
// number in it is finite, but the second key, which turns from it by a whole unit about each axis, is carried past
// every number. Each of the second key's coded magnitudes is 65535 or more, which every context escapes at no cost
// to the coder, so that the block is plain bytes. Position and scale move by steps of 0.
std::string hugeTurn() {
  HandLaidPayload motion;
  motion.text("wave").u32(1).f32(0.0030003001f).f32(1.0f / 65536);        // name, tracks, time and rotation steps
  motion.text("arm").u32(2).f32(0).f32(0);                                // track name, keys, position and scale steps
  motion.f32(0).f32(0).f32(0).f32(0);                                     // first key: time, position
  for (int component = 0; component < 4; ++component) motion.f32(3e38f);  // rotation w, x, y, z
  motion.f32(0).f32(0).f32(0);                                            // scale
  motion.f32(1);                                                          // the last key's time
  for (const uint32_t steps : {70000u, 65536u, 70000u}) {  // position, rotation, scale: signs, then magnitudes
    motion.u8(0).u32(steps).u32(steps).u32(steps);
  }
  motion.u32(0);
  return HandLaidWorld().block(block::kMotionMixer, motion).bytes();
}

// Such a motion is refused where it is read, as a damaged file, and the world and the movie around it stay as they
// were; it loaded and could never be saved, so that the movie holding its world was not written at all.
TEST(WorldSaving, AMotionThatTurnsPastEveryNumberIsRefusedAndTheMovieSaves) {
  TestBundle bundle;
  const ScriptTexts texts = {{"kFile", bundle.write("turn.w3d", hugeTurn())}};
  AuthoringSession session;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(session.run("m = new(#quellarin3d)\nm.newModel(\"b\", m.newModelResource(\"r\", #box))\n"
                        "m.loadFile(kFile, FALSE)",
                        texts),
            "error 97");
  EXPECT_EQ(session.run("m = member(1)\nm.saveWorld()\nput m.state, m.modelCount(), m.motionCount()"), "4 1 1");
  EXPECT_TRUE(session.save(bundle / "saved.vmov"));
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("turn.w3d\" is no world file, or it is damaged"), std::string::npos) << errors;
}

// A motion "turn" that turns at its middle key, 1.5 seconds in, by 400 steps about each axis, which a reader takes as
// a whole unit each: a rotation far from unit length, which the last key, `after` seconds later, turns on from by
// `last` steps about x. A save codes the middle key's time at 500 steps of 1/333.3 second, 1.50015 seconds, and a
// last key within 0.01 second of it takes its place when the save is read.
std::string turningMotion(uint32_t last, float after) {
  return threeKeyMotion("turn", 1, 3, {.turned = {400, 400, 400}}, after, {.turned = {last, 0, 0}});
}

// A key that follows one far from unit length turns from it by its inverse, and a turn that a reader could not take
// whole, as the last key's from the first once it has taken the middle one's place, is saved as what it reads back:
// saved, read and saved again, such a motion gives the same file each time after the first.
TEST(WorldSaving, AMotionTurnedPastAUnitSavesTheSameFileAgain) {
  const struct {
    uint32_t last;
    float after;
    const char* duration;
  } cases[] = {{40, 1, "2500"}, {300, 0.0101f, "1510"}};
  for (const auto& c : cases) {
    TestBundle bundle;
    const ScriptTexts texts = {{"kFile", bundle.write("turn.w3d", turningMotion(c.last, c.after))},
                               {"kFirst", bundle / "first.w3d"},
                               {"kSecond", bundle / "second.w3d"},
                               {"kThird", bundle / "third.w3d"}};
    EXPECT_EQ(authored("m = new(#quellarin3d)\nm.loadFile(kFile)\nput m.motion(\"turn\").duration\nm.savew3d(kFirst)\n"
                       "n = new(#quellarin3d)\nn.loadFile(kFirst)\nn.savew3d(kSecond)\n"
                       "o = new(#quellarin3d)\no.loadFile(kSecond)\no.savew3d(kThird)",
                       texts),
              c.duration)
        << c.last << " " << c.after;
    EXPECT_TRUE(bundle.read("third.w3d") == bundle.read("second.w3d")) << c.last << " " << c.after;
  }
}

// A sphere's and a cylinder's sweeps are kept in radians and read back in degrees, the cylinder's by a factor of
// its own: each save writes the degrees that load back as the same sweep, so that saving a read world again gives
// the same file, and a script reads the angles it set.
TEST(WorldSaving, SweepAnglesLoadBackAsTheyWereSet) {
  TestBundle bundle;
  const ScriptTexts texts = {{"kFirst", bundle / "first.w3d"}, {"kSecond", bundle / "second.w3d"}};
  AuthoringSession session;
  EXPECT_EQ(session.run("m = new(#quellarin3d)\nc = m.newModelResource(\"c\", #cylinder)\nc.startAngle = 13.7\n"
                        "c.endAngle = 201\ns = m.newModelResource(\"s\", #sphere)\ns.endAngle = 201\n"
                        "s.startAngle = 0.3\nm.savew3d(kFirst)\nn = new(#quellarin3d)\nn.loadFile(kFirst)\n"
                        "n.savew3d(kSecond)\nd = n.modelResource(\"c\")\nt = n.modelResource(\"s\")\n"
                        "put d.startAngle = c.startAngle, d.endAngle = c.endAngle, t.startAngle = s.startAngle, "
                        "t.endAngle = s.endAngle",
                        texts),
            "1 1 1 1");
  EXPECT_TRUE(bundle.read("second.w3d") == bundle.read("first.w3d"));
}

// A primitive is built in the axes of the world that made it, and a world of other axes saves it in those: a half
// sphere, a box, a cylinder of 200 degrees and a plane come back with every vertex where it was, in a world of the
// engine's own axes. Before, they were built again in the loading world's axes, the half sphere covering the other
// half.
TEST(WorldSaving, PrimitivesComeBackInTheAxesTheyWereMadeIn) {
  for (const char* axes : {"#ZForwardYup", "#PreRelease", "#NegZForwardYUp"}) {
    TempFolder folder;
    EXPECT_EQ(authored(std::string("m = new(#quellarin3d)\nm.PrimitiveOrientation = ") + axes +
                           "\ns = m.newModelResource(\"s\", #sphere)\ns.endAngle = 180\n"
                           "c = m.newModelResource(\"c\", #cylinder)\nc.endAngle = 200\n"
                           "kinds = [s, m.newModelResource(\"b\", #box), c, m.newModelResource(\"p\", #plane)]\n"
                           "repeat with r in kinds\nm.newModel(r.name, r).addModifier(#meshDeform)\nend repeat\n"
                           "m.savew3d(kFile)\nn = new(#quellarin3d)\nn.loadFile(kFile)\nsame = []\n"
                           "repeat with r in kinds\nk = n.model(r.name)\nk.addModifier(#meshDeform)\n"
                           "same.add(m.model(r.name).meshDeform.mesh[1].vertexList = k.meshDeform.mesh[1].vertexList)\n"
                           "end repeat\nput same",
                       {{"kFile", folder / "axes.w3d"}}),
              "[1, 1, 1, 1]")
        << axes;
  }
}

// The axes travel above the facing in the field that begins a primitive's body, plus one, under a mark in the top
// three bytes; other bits there, as another writer may leave them, build in the loading world's axes as a field of the
// facing alone does. The 25th vertex of a half sphere of radius 25 (a 20 by 23 grid) lies on the second meridian, at
// pi / 23, and the fourth parallel, 27 degrees from the pole: (-1.5455, -11.2441, 22.2752) as it is swept, turned by
// the engine's axes to (x, z, -y) and by those of z forward and y up to (-x, z, y).
TEST(WorldSaving, AFilesPrimitiveBuildsInTheAxesItsFacingFieldKeeps) {
  const char* engines = "vector(-1.5455, 22.2752, 11.2441)";
  const std::pair<uint32_t, const char*> cases[] = {{0, engines},
                                                    {(2 + 1) << 2, engines},
                                                    {0xFFFFFFFC, engines},
                                                    {0x52A7E500 | (1 + 1) << 2, engines},
                                                    {0x52A7E500 | (2 + 1) << 2, "vector(1.5455, 22.2752, -11.2441)"}};
  for (const auto& [field, vertex] : cases) {
    HandLaidPayload sphere;
    // name, chain place, facing field, radius, start and end angles, resolution, no shader lists
    sphere.text("r").u32(0).u32(field).f32(25).f32(0).f32(180).u32(20).u32(0).u32(0);
    TempFolder folder;
    const std::string file = folder.write("half.w3d", HandLaidWorld().block(block::kSphereGenerator, sphere).bytes());
    EXPECT_EQ(authored("n = new(#quellarin3d)\nn.loadFile(kFile)\nk = n.newModel(\"k\", n.modelResource(\"r\"))\n"
                       "k.addModifier(#meshDeform)\nput k.meshDeform.mesh[1].vertexList[25]",
                       {{"kFile", file}}),
              vertex)
        << field;
  }
}

}  // namespace
}  // namespace ruvi
