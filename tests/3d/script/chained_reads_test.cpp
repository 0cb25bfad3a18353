// A run of property reads from a 3D value, `g.transform.position.x`, may be taken in one call to the module. Under a
// line hook every instruction goes alone, one step at a time: both ways must show a script the same values, the same
// writes through the chain and the same errors, reported on the same line.
#include <gtest/gtest.h>

#include "player/records/script_env.h"
#include "script/core/vm_context.h"
#include "support/core_world.h"
#include "support/headless_player.h"
#include "support/script_cases.h"

namespace ruvi {
namespace {

// Puts each error report's text, which holds the line that failed.
constexpr std::string_view kHookSource = "on alertHook me, title, message, kind\nput message\nreturn 1\nend";
// What a property that a value lacks may fall back on.
constexpr std::string_view kMovieSource = "on missing me\nreturn [#from: me]\nend";

std::string runChains(std::string_view statements, bool stepping) {
  AuthoringSession session;
  if (stepping)
    session.engine().env().vm().lineHook = [](VmContext&, RunState, ScriptBlock&, int, int) {
      return RunState::Running;
    };
  session.run(
      "m = new(#script)\nm.name = \"hook\"\nm.scriptType = #parent\nm.scriptText = kText\n"
      "the alertHook = new(script \"hook\")\n"
      "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kMovie",
      {{"kText", std::string(kHookSource)}, {"kMovie", std::string(kMovieSource)}});
  return session.run(statements);
}

struct ChainCase {
  const char* statements;
  const char* output;
};

void expectChains(std::initializer_list<ChainCase> cases) {
  const std::string setup = "m = new(#quellarin3d)\ng = m.newGroup(\"g\")\ng.translate(3, 4, 0)\n";
  for (const auto& [statements, output] : cases) {
    const std::string script = setup + statements;
    const std::string taken = runChains(script, false);
    EXPECT_EQ(taken, runChains(script, true)) << statements;
    EXPECT_EQ(replacingAll(taken, "\n", " | "), output) << statements;
  }
}

TEST(ChainedReads, AnswerAsStepByStep) {
  expectChains({
      // Chains that end on a number, a vector, a module object and a list.
      {"put g.transform.position.x, g.transform.position.length, g.worldPosition.y, g.transform.xAxis.x",
       "3.0000 5.0000 4.0000 1.0000"},
      {"put g.transform.position, ilk(g.transform), g.parent.transform.position.z, g.parent.name.length",
       "vector(3.0000, 4.0000, 0.0000) #transform 0.0000 5"},
      // The World holds the default camera, the member's two lights and g.
      {"put g.transform.rotation.z, g.parent.child.count, g.userData.count", "0.0000 4 0"},
      // Other spellings of the names, and a transform of its own, bound to no node.
      {"put g.TRANSFORM.Position.Z, g.Transform.POSITION.y\nt = transform()\nt.translate(5, 6, 7)\n"
       "put t.position.x, t.position.z, t.position.magnitude, t.scale.y",
       "0.0000 4.0000 | 5.0000 7.0000 10.4881 1.0000"},
      // Mixed with property lists and script objects, on either side of the module's values.
      {"p = [#n: [#t: g]]\nput p.n.t.transform.position.y\ng.userData.addProp(#k, [#t: g])\n"
       "put g.userData.k.t.transform.position.x, g.userData.k.t.parent.name",
       "4.0000 | 3.0000 \"World\""},
      {"put the x of g.transform.position, the position of the transform of g, getaProp(g.transform, #position)",
       "3.0000 vector(3.0000, 4.0000, 0.0000) vector(3.0000, 4.0000, 0.0000)"},
      {"put g.transform.getProp(#position).y, g.transform.position.getProp(#y)", "4.0000 4.0000"},
      // Writes through a chain, and reads that feed them.
      {"g.transform.position.x = 1\nset g.transform.position.z to 9\nput g.transform.position\n"
       "g.transform.position.y = g.transform.position.y + 2\nput g.transform.position.y",
       "vector(1.0000, 4.0000, 9.0000) | 6.0000"},
      {"put 7 into g.transform.position.y\nput g.transform.position", "vector(3.0000, 4.0000, 0.0000)"},
      // Every kind of node, its own parts and its camera's layers and rectangle.
      {"o = m.newModel(\"o\")\nl = m.newLight(\"l\", #point)\nc = m.camera(1)\n"
       "put o.transform.position.x, l.transform.position.y, c.transform.position.z, l.color.red\n"
       "put c.rect\nc.rect.offset(1, 1)\nput c.rect, c.overlay.count\nput c.overlay[1].scale",
       "0.0000 0.0000 250.0000 191 | rect(0, 0, 1, 1) | rect(0, 0, 1, 1) 0 | "
       "\"Index out of range | put c.overlay[1].scale | 1\""},
      {"l = m.newLight(\"l\", #point)\nm.deleteLight(\"l\")\nput l.transform.position.x",
       "\"The light is gone: it was deleted from its 3D world, or the world was reset | put l.transform.position.x | "
       "\""},
      {"o = m.newModel(\"o\")\nm.deleteModel(\"o\")\nput o.transform.position.x",
       "\"The model is gone: it was deleted from its 3D world, or the world was reset | put o.transform.position.x | "
       "\""},
      // Methods at the end of a chain.
      {"g.transform.rotate(0, 0, 90)\nput g.transform.rotation.z\ng.transform.position.normalize()\n"
       "put g.transform.position",
       "90.0000 | vector(-0.8000, 0.6000, 0.0000)"},
  });
}

TEST(ChainedReads, FailAsStepByStep) {
  expectChains({
      {"m.deleteGroup(\"g\")\nput g.transform.position.x",
       "\"The group is gone: it was deleted from its 3D world, or the world was reset | put g.transform.position.x | "
       "\""},
      // A node takes a name that it lacks as its own next step.
      {"put g.nothing.position.x", "\"Property not found | put g.nothing.position.x | #x\""},
      {"put g.transform.nothing.x", "\"Property not found | put g.transform.nothing.x | #nothing\""},
      {"put g.transform.position.nothing", "\"Property not found | put g.transform.position.nothing | #nothing\""},
      {"put g.transform.position.x.y", "\"Property not found | put g.transform.position.x.y | #y\""},
      {"put g.transform.determinant.x", "\"Property not found | put g.transform.determinant.x | #x\""},
      {"put g.child[3].name", "\"Index out of range | put g.child[3].name | 3\""},
      {"put g.transform[17].x", "\"Index out of range | put g.transform[17].x | 17\""},
      {"put g.transform.position.missing\nput g.missing.transform.position.y\nput g.transform.position.missing.from",
       "[#from: transform(1.00000,0.00000,0.00000,0.00000, 0.00000,1.00000,0.00000,0.00000, 0.00000,0.00000,1.00000,"
       "0.00000, 3.00000,4.00000,0.00000,1.00000)] | 4.0000 | "
       "transform(1.00000,0.00000,0.00000,0.00000, 0.00000,1.00000,0.00000,0.00000, 0.00000,0.00000,1.00000,"
       "0.00000, 3.00000,4.00000,0.00000,1.00000)"},
      {"put g.userData.nothing.x", "\"Property not found | put g.userData.nothing.x | #nothing\""},
      // A write through a name that the object lacks, or to one, names the property not found, of every kind.
      {"o = m.newLight(\"l\", #point)\no.zork.green = 5", "\"Property not found | o.zork.green = 5 | #zork\""},
      {"o = m.newTexture(\"t\")\no.zork.green = 5", "\"Property not found | o.zork.green = 5 | #zork\""},
      {"o = m.newModelResource(\"r\", #box)\no.zork.green = 5", "\"Property not found | o.zork.green = 5 | #zork\""},
      // The model has a toon, which lacks the name.
      {"o = m.newModel(\"o\", m.newModelResource(\"r\", #box))\no.addModifier(#toon)\n"
       "m.model(\"o\").toon.zork.green = 5",
       "\"Property not found | m.model(\"o\").toon.zork.green = 5 | #zork\""},
      {"o = m.newShader(\"s\", #standard)\no.zork.green = 5", "\"Property not found | o.zork.green = 5 | #zork\""},
      {"g.zork.green = 5", "\"Property not found | g.zork.green = 5 | #green\""},
      {"g.green = 5", "\"Property not found | g.green = 5 | #green\""},
      // A write into an item of a mesh's list names the place or the value, as the same list in a variable names
      // them, not the message that the brackets send.
      {"r = m.newMesh(\"r\", 1, 3, 0, 0, 2)\nr.textureCoordinateList[2][3] = 0.5",
       "\"Index out of range | r.textureCoordinateList[2][3] = 0.5 | 3\""},
      {"r = m.newMesh(\"r\", 1, 3, 0, 0, 2)\nr.textureCoordinateList[2].add(5)",
       "\"A value has the wrong type | r.textureCoordinateList[2].add(5) | 5\""},
      {"r = m.newMesh(\"r\", 1, 3, 0, 0, 2)\nr.textureCoordinateList[2][1] = #a",
       "\"Float expected | r.textureCoordinateList[2][1] = #a | #a\""},
      {"r = m.newMesh(\"r\", 1, 3, 0, 0, 2)\nr.textureCoordinateList[2][1] = 0.5\nput r.textureCoordinateList[2]\n"
       "r.face[1].vertices[4] = 1",
       "[0.5000, 0.0000] | \"Index out of range | r.face[1].vertices[4] = 1 | 4\""},
      // A vertex or normal past the list reads as none, and a write into it is refused as setting that item is.
      {"r = m.newMesh(\"r\", 1, 4)\nput r.vertexList[9].x\nr.normalList[1].y = 2\nput r.normalList[1]\n"
       "r.vertexList[9].x = 1",
       "0.0000 | vector(0.0000, 2.0000, 0.0000) | \"The vertexList of the mesh \"r\" has no item 9 | "
       "r.vertexList[9].x = 1 | \""},
  });
}

// A step whose value is void stops the chain there, where the next step went on from the object before it.
TEST(ChainedReads, StopAtAVoidStep) {
  expectChains({
      {"g.removeFromWorld()\nput g.parent\nput g.parent.name",
       "VOID | \"Property not found | put g.parent.name | #parent\""},
      {"put g.parent.name\nput g.parent.parent.name, g.parent.parent.parent.transform.position.x",
       "\"World\" | \"Property not found | put g.parent.parent.name, g.parent.parent.parent.transform.position.x | "
       "#parent\""},
      {"c = m.newCamera(\"c\")\nc.removeFromWorld()\nput c.parent.name.length",
       "\"Property not found | put c.parent.name.length | #parent\""},
      {"l = m.newLight(\"l\", #point)\nl.removeFromWorld()\nput l.parent.transform.position.x",
       "\"Property not found | put l.parent.transform.position.x | #parent\""},
      {"b = m.newModel(\"b\")\nput [b.resource, b.shader, b.shaderList[1]]\nput b.resource.name",
       "[VOID, VOID, VOID] | \"Property not found | put b.resource.name | #resource\""},
      {"b = m.newModel(\"b\")\nput b.shader.name", "\"Property not found | put b.shader.name | #shader\""},
      {"b = m.newModel(\"b\")\nput b.shaderList[1].name",
       "\"Property not found | put b.shaderList[1].name | #shaderList\""},
      {"put m.model[5]\nput m.model[5].name", "VOID | \"Property not found | put m.model[5].name | #model\""},
  });
}

// A chain answers what its reads give one at a time through variables, whatever the module's values take of it
// themselves: the steps after a camera's own property, a plain value's own property after a reference, an element
// by index and a method called on it.
TEST(ChainedReads, AnswerAsReadsThroughVariables) {
  TestBundle bundle;
  const testing_core::CoreWorld motions;
  motions.addMotion("walk", 2.0f, {{"key", {4, 0, 0}}});
  motions.saveTo(bundle / "walk.w3d");
  const std::string setup =
      "m = new(#quellarin3d)\nm.loadFile(kMotions)\nc = m.camera(1)\na = m.newCamera(\"a\")\n"
      "c.nextCamera = a\na.nextCamera = m.newCamera(\"b\")\nc.rect = rect(10, 20, 110, 70)\n"
      "o = m.newModel(\"o\", m.newModelResource(\"r\", #box))\no.addModifier(#keyframePlayer)\n"
      "o.keyframePlayer.queue(\"walk\")\n";
  const struct {
    const char* chained;
    const char* stepwise;
    const char* output;
  } kCases[] = {
      {"put c.rootNode.name, c.rootNode.child.count", "r = c.rootNode\nput r.name, r.child.count", "\"World\" 4"},
      {"put a.nextCamera.name, c.nextCamera.nextCamera.name",
       "n = a.nextCamera\nk = c.nextCamera\nk = k.nextCamera\n"
       "put n.name, k.name",
       "\"b\" \"b\""},
      {"put m.camera(1).rect.width, c.rect.height, c.rect.right",
       "r = m.camera(1).rect\nput r.width, r.height, r.right", "100 50 110"},
      {"put o.keyframePlayer.playList[1].getProp(#name), o.keyframePlayer.playList[1].name",
       "k = o.keyframePlayer\nl = k.playList\ne = l[1]\nput e.getProp(#name), e.name", "\"walk\" \"walk\""},
      {"put o.keyframePlayer.playList.count, o.keyframePlayer.playList[1].startTime",
       "k = o.keyframePlayer\nl = k.playList\ne = l[1]\nput l.count, e.startTime", "1 0"},
      // An entry of a node's user data, by place or by property, a property it lacks reading void.
      {"o.userData.addProp(#k, 5)\no.userData.addProp(#j, [7, 8])\n"
       "put o.userData[1], o.userData[#j][2], o.userData[\"k\"], o.userData[#z]",
       "o.userData.addProp(#k, 5)\no.userData.addProp(#j, [7, 8])\nu = o.userData\nj = u[#j]\n"
       "put u[1], j[2], u[\"k\"], u[#z]",
       "5 8 5 VOID"},
      // An item of the member's own user data, by property or by place, and a step beyond it.
      {"m.userData = [#a: [7, 8], #b: [#c: 9]]\nput m.userData[#a][2], m.userData[#b][#c], m.userData[#a].count, "
       "m.userData[1][1], m.userData[#b].c",
       "m.userData = [#a: [7, 8], #b: [#c: 9]]\nu = m.userData\na = u[#a]\nb = u[#b]\nf = u[1]\n"
       "put a[2], b[#c], a.count, f[1], b.c",
       "8 9 2 7 9"},
      // A chunk or an index after a name, whatever owns it: the index goes to the text, which has no items.
      {"put o.name.char[1], o.resource.name.char[1], m.shader[1].name.word[1], m.texture[1].name.char[2..3], "
       "m.motion(\"walk\").name.char[4], m.shader[1].type[1]",
       "n = o.name\nr = o.resource.name\ns = m.shader[1].name\nt = m.texture[1].name\nw = m.motion(\"walk\").name\n"
       "y = m.shader[1].type\nput n.char[1], r.char[1], s.word[1], t.char[2..3], w.char[4], y[1]",
       "\"o\" \"r\" \"DefaultShader\" \"ef\" \"k\" VOID"},
      // A camera's overlays by place and as a whole.
      {"c.addOverlay(m.texture(1), point(3, 4), 0)\nc.addBackdrop(m.texture(1), point(5, 6), 0)\n"
       "put c.overlay[1].loc, c.overlay.count, count(c.overlay), count(c.backdrop), c.backdrop[1].loc.locV",
       "c.addOverlay(m.texture(1), point(3, 4), 0)\nc.addBackdrop(m.texture(1), point(5, 6), 0)\n"
       "e = c.overlay[1]\nl = c.overlay\nb = c.backdrop\nk = b[1].loc\nput e.loc, l.count, count(l), count(b), k.locV",
       "point(3, 4) 1 1 1 6"},
      // A mesh of a model's deform modifier and a texture layer of the mesh, read, written and counted.
      {"o.addModifier(#meshDeform)\no.meshDeform.mesh[1].vertexList[1] = vector(1, 2, 3)\n"
       "put o.meshDeform.mesh[1].vertexList[1], o.meshDeform.mesh[1].face.count, "
       "o.meshDeform.mesh[1].textureLayer[1].textureCoordinateList.count",
       "o.addModifier(#meshDeform)\nk = o.meshDeform.mesh[1]\nk.vertexList[1] = vector(1, 2, 3)\n"
       "l = k.textureLayer[1]\nput k.vertexList[1], k.face.count, l.textureCoordinateList.count",
       "vector(1.0000, 2.0000, 3.0000) 2 4"},
      // A model's shader list without an index, which sets every slot's shader, takes a list's methods.
      {"s = m.shader[1]\nput o.shaderList.getPos(s), o.shaderList.duplicate().count, o.shaderList.getLast()",
       "s = m.shader[1]\nl = o.shaderList\nput l.getPos(s), l.duplicate().count, l.getLast()",
       "1 6 shader(\"DefaultShader\")"},
      // A model's modifier list takes a list's methods.
      {"o.addModifier(#meshDeform)\nput o.modifier.getPos(#meshDeform), o.modifier.duplicate(), o.modifier.getLast()",
       "o.addModifier(#meshDeform)\nl = o.modifier\nput l.getPos(#meshDeform), l.duplicate(), l.getLast()",
       "2 [#keyframePlayer, #meshDeform] #meshDeform"},
      // A camera's layer as a whole, a light's colour and attenuation and a fog's colour take their values' methods;
      // normalize changes the attenuation in place.
      {"c.addOverlay(m.texture(1), point(3, 4), 0)\nl = m.newLight(\"p\", #point)\nl.attenuation = vector(3, 4, 0)\n"
       "l.attenuation.normalize()\nput c.overlay.getLast(), c.overlay.duplicate(), l.color.hexString(), "
       "c.fog.color.duplicate(), l.attenuation",
       "c.addOverlay(m.texture(1), point(3, 4), 0)\nl = m.newLight(\"p\", #point)\na = vector(3, 4, 0)\na.normalize()\n"
       "l.attenuation = a\no = c.overlay\nk = l.color\nf = c.fog.color\n"
       "put o.getLast(), o.duplicate(), k.hexString(), f.duplicate(), l.attenuation",
       "overlay[1] [overlay[1]] \"#BFBFBF\" rgb(0, 0, 0) vector(0.6000, 0.8000, 0.0000)"},
      {"put o.name[1]", "n = o.name\nput n[1]", "error 5"},
      {"put m.shader[1].name[1]", "n = m.shader[1].name\nput n[1]", "error 5"},
  };
  const ScriptTexts texts = {{"kMotions", bundle / "walk.w3d"}};
  for (const auto& [chained, stepwise, output] : kCases) {
    const std::string taken = authored(setup + chained, texts);
    EXPECT_EQ(taken, authored(setup + stepwise, texts)) << chained;
    EXPECT_EQ(taken, output) << chained;
  }
}

// In a played movie a sprite's behaviour runs within the stage's entry into the player. Its chains follow a model as
// it moves, through the node, through its transform kept in a property and through a vector read from the chain.
TEST(ChainedReads, FollowAMovingModelInAPlayedMovie) {
  TestBundle bundle;
  authorWorldBehaviour(
      bundle,
      "property g, t, n\n"
      "on beginSprite me\n"
      "  w = sprite(1).member\n"
      "  g = w.newModel(\"box\", w.newModelResource(\"r\", #box))\n"
      "  t = g.transform\n"
      "  n = 0\n"
      "end\n"
      "on exitFrame me\n"
      "  n = n + 1\n"
      "  if n > 2 then exit\n"
      "  g.translate(1, 2, -3)\n"
      "  p = g.transform.position\n"
      "  put g.transform.position.x, t.position.y, p.z, g.worldPosition.x, g.parent.transform.position.x\n"
      "end\n",
      {.frameScript = kLoopOnFrame});
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(20));
  EXPECT_EQ(player.output(), "1.0000 2.0000 -3.0000 1.0000 0.0000\n2.0000 4.0000 -6.0000 2.0000 0.0000");
}

}  // namespace
}  // namespace ruvi
