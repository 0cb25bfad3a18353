// A 3D member's world as scripts reach it: its families of objects, their wrappers, what a wrapper answers once its
// object is gone, and the world through a world file and back.
#include <gtest/gtest.h>

#include "3d/script/engine/world_engine.h"
#include "3d/script/member/world_asset.h"
#include "3d/script/support/results.h"
#include "3d/script/world/member_methods.h"
#include "3d/script/world/world_object.h"
#include "support/authored_cases.h"
#include "support/core_world.h"
#include "support/headless_player.h"
#include "support/movie_builder.h"
#include "support/movie_script.h"

namespace ruvi {
namespace {

TEST(WorldFamilies, ScriptsCountFindMakeAndDelete) {
  expectAuthored({
      {"m = new(#quellarin3d);put [m.modelCount(), m.groupCount(), m.cameraCount(), m.lightCount()]", "[0, 1, 1, 2]"},
      {"m = new(#quellarin3d);b = m.newModel(\"box\");put b;put m.modelCount();put [m.model(1), m.model(\"BOX\")]",
       "model(\"box\") | 1 | [model(\"box\"), model(\"box\")]"},
      {"m = new(#quellarin3d);put m.model(\"none\");put m.model(0)", "VOID | error 61"},
      {"m = new(#quellarin3d);put m.modelCount(1)", "error 21"},
      {"m = new(#quellarin3d);put ilk(m.newModel(\"q\"));put m.newModel(\"q\")", "#model | error 115"},
      {"m = new(#quellarin3d);put [m.group(1).name, m.camera(1), m.model(\"DefaultView\")]",
       "[\"World\", camera(\"DefaultView\"), VOID]"},
      // The World, the default camera and the default texture stay, whatever case their names are given in.
      {"m = new(#quellarin3d);put [m.deleteCamera(\"defaultview\"), m.deleteCamera(1), m.deleteGroup(1)]", "[0, 0, 0]"},
      {"m = new(#quellarin3d);l = m.newLight(\"sun\");put l;put m.deleteModel(\"sun\");put m.lightCount()",
       "light(\"sun\") | 0 | 3"},
      // A delete of one family leaves a node of another alone, and the defaults stay with their wrappers alive.
      {"m = new(#quellarin3d);b = m.newModel(\"box\");put m.deleteLight(\"box\");put [m.modelCount(), b.name]",
       "0 | [1, \"box\"]"},
      {"m = new(#quellarin3d);r = m.modelResource(1);s = m.shader(1);o = m.motion(1);"
       "put [m.deleteModelResource(\"DefaultModel\"), m.deleteShader(1), m.deleteMotion(\"defaultmotion\")];"
       "put [r.name, s.name, o.name, m.modelResourceCount(), m.shaderCount(), m.motionCount()]",
       "[0, 0, 0] | [\"DefaultModel\", \"DefaultShader\", \"DefaultMotion\", 1, 1, 1]"},
      {"m = new(#quellarin3d);put m.dbgPropList()",
       "[#modelResource, #model, #light, #shader, #texture, #camera, #motion, #group]"},
      {"m = new(#quellarin3d);m.newGroup(\"g\");m.newCamera(\"c\");put [m.group(2), m.camera(2), m.groupCount()]",
       "[group(\"g\"), camera(\"c\"), 2]"},
      // Thousands of names, every other one deleted, are found in any case; a deleted one is taken again under the
      // name it kept, a held one is refused.
      {"m = new(#quellarin3d);repeat with i = 1 to 3000;m.newGroup(\"Node\" & i);end repeat;"
       "repeat with i = 1 to 1500;m.deleteGroup(\"NODE\" & (i * 2));end repeat;found = 0;"
       "repeat with i = 1 to 3000;if not voidP(m.group(\"node\" & i)) then found = found + 1;end repeat;"
       "put [m.groupCount(), found, m.group(\"nODE2999\").name, m.group(1501).name];put m.newGroup(\"node2\");"
       "put m.newGroup(\"NODE3\")",
       "[1501, 1500, \"Node2999\", \"Node2999\"] | group(\"Node2\") | error 115"},
  });
}

TEST(WorldFamilies, WrappersGoDeadWithTheirObjects) {
  expectAuthored({
      {"m = new(#quellarin3d);b = m.newModel(\"box\");put m.model(1) = b;put [m.deleteModel(\"box\"), "
       "m.deleteModel(\"box\")];put [voidP(b), b = VOID];put b;put b.name",
       "1 | [1, 0] | [1, 1] | VOID | error 116"},
      {"m = new(#quellarin3d);b = m.newModel(\"box\");c = m.newGroup(\"g\");put b = c;m.deleteModel(1);"
       "m.deleteGroup(2);put b = c;put ilk(b, #object);put ilk(b)",
       "0 | 1 | 1 | error 116"},
      // A dead object of every family still says whether it is of a kind, though it no longer tells its own.
      {"m = new(#quellarin3d);l = [m.newModelResource(\"r\", #sphere), m.newModel(\"b\"), m.newLight(\"l\", #point), "
       "m.newCamera(\"c\"), m.newGroup(\"g\"), m.newShader(\"s\", #standard), m.newTexture(\"t\"), "
       "m.newMotion(\"mo\")];"
       "k = [#sphere, #model, #light, #camera, #group, #shader, #texture, #motion];m.resetWorld();a = [];"
       "repeat with i = 1 to 8;a.add([ilk(l[i], k[i]), ilk(l[i], #box)]);end repeat;put a;put ilk(l[2])",
       "[[1, 0], [1, 0], [1, 0], [1, 0], [1, 0], [1, 0], [1, 0], [1, 0]] | error 116"},
      // Not equal answers the other way from equal, of a dead model, shader, resource or texture alike, so that a
      // script's guard skips a deleted object.
      {"m = new(#quellarin3d);b = m.newModel(\"b\");s = m.newShader(\"s\", #standard);"
       "r = m.newModelResource(\"r\", #sphere);t = m.newTexture(\"t\");"
       "put [b <> VOID, s <> VOID, r <> VOID, t <> VOID];m.resetWorld();"
       "put [b <> VOID, s <> VOID, r <> VOID, t <> VOID, VOID <> b, b <> s, b <> 1, m.camera(1) <> b];"
       "if b <> VOID then put b.name;else put \"gone\"",
       "[1, 1, 1, 1] | [0, 0, 0, 0, 0, 0, 1, 1] | \"gone\""},
      // A name freed by a deletion is taken again.
      {"m = new(#quellarin3d);b = m.newModel(\"a\");m.deleteModel(\"a\");put m.model(\"a\");put m.newModel(\"a\")",
       "VOID | model(\"a\")"},
      // A deleted model's name keeps its place among the names made after it, thousands of them, and a model made
      // again under such a name, in any case, takes its place and the name as it was first given.
      {"m = new(#quellarin3d);m.newModel(\"a\");m.newModel(\"b\");m.deleteModel(\"a\");"
       "repeat with i = 1 to 3000;m.newModel(\"x\" & i);m.deleteModel(\"x\" & i);end repeat;m.newModel(\"c\");"
       "put m.model(\"A\");put m.newModel(\"A\");put [m.model(1).name, m.model(2).name, m.model(3).name];"
       "put m.newModel(\"X17\");put [m.model(3).name, m.model(4).name, m.modelCount()]",
       "VOID | model(\"a\") | [\"a\", \"b\", \"c\"] | model(\"x17\") | [\"x17\", \"c\", 4]"},
      {"m = new(#quellarin3d);b = m.newModel(\"a\");m.resetWorld();put b;put m.modelCount();put m.camera(1);"
       "put m.newModel(\"a\")",
       "VOID | 0 | camera(\"DefaultView\") | model(\"a\")"},
      {"m = new(#quellarin3d);b = m.newModel(\"box\");put b.nothing;b.name = \"x\"", "error 55"},
      {"m = new(#quellarin3d);b = m.newModel(\"box\");b.name = \"x\"", "error 108"},
  });
}

TEST(WorldFamilies, ResourcesShadersAndLightsByKind) {
  expectAuthored({
      {"m = new(#quellarin3d);r = m.newModelResource(\"ball\", #sphere);put r;put m.modelResource(\"ball\") = r",
       "sphere(\"ball\") | 1"},
      // The default resource is one a new model can wear, though its place in the palette is the first.
      {"m = new(#quellarin3d);p = m.newModel(\"p\", m.modelResource(\"DefaultModel\"));put p.resource;"
       "put p.boundingSphere[2] > 0",
       "plane(\"DefaultModel\") | 1"},
      {"m = new(#quellarin3d);put m.newModelResource(\"t\", #teapot)", "error 121"},
      {"m = new(#quellarin3d);put m.newModelResource(\"t\", #box, #left)", "error 121"},
      {"m = new(#quellarin3d);put m.newModelResource(\"t\")", "error 25"},
      {"m = new(#quellarin3d);put m.newModelResource(1, #box)", "error 10"},
      {"m = new(#quellarin3d);s = m.newShader(\"gold\", #standard);put s;put m.shader(\"gold\") = s",
       "shader(\"gold\") | 1"},
      {"m = new(#quellarin3d);put m.newShader(\"gold\", #standard, 1)", "error 22"},
      {"m = new(#quellarin3d);m.newShader(\"gold\", #standard);put m.newShader(\"gold\", #standard)", "error 115"},
      {"m = new(#quellarin3d);n = m.textureCount();t = m.newTexture(\"wood\");put [t, m.textureCount() - n];"
       "put m.texture(\"wood\") = t;put m.deleteTexture(\"wood\")",
       "[texture(\"wood\"), 1] | 1 | 1"},
      {"m = new(#quellarin3d);put m.newTexture(\"wood\", 3)", "error 11"},
      // Render targets by kind: a render texture comes with an image of its size, which renderings replace.
      {"m = new(#quellarin3d);t = m.newTexture(\"rt\", #renderTexture, 32, 16);"
       "i = t.image;put [t, t.type, t.width, t.height, i.width, i.height, i.depth]",
       "[texture(\"rt\"), #renderTexture, 32, 16, 32, 16, 32]"},
      // Its sides are the nearest powers of two, ties going up, as a rendering into it fills them.
      {"m = new(#quellarin3d);t = m.newTexture(\"rt\", #renderTexture, 96, 100);put [t.width, t.height];"
       "t = m.newTexture(\"r2\", #renderTexture, 5, 12);put [t.width, t.height]",
       "[128, 128] | [4, 16]"},
      {"m = new(#quellarin3d);t = m.newTexture(\"c\", #cubemapRenderTexture, 64);put [t.type, t.width]",
       "[#cubemapRenderTexture, 64]"},
      {"m = new(#quellarin3d);put m.newTexture(\"rt\", #renderTexture, 32)", "error 25"},
      {"m = new(#quellarin3d);put m.newTexture(\"rt\", #renderTexture, 0, 16);put m.textureCount()", "error 121"},
      {"m = new(#quellarin3d);put m.newTexture(\"x\", #bogus)", "error 11"},
      {"m = new(#quellarin3d);n = m.motionCount();w = m.newMotion(\"walk\");put [w, m.motionCount() - n, "
       "m.motion(\"walk\") = w, m.newMotion(4)]",
       "[motion(\"walk\"), 1, 1, VOID]"},
      {"m = new(#quellarin3d);put m.newLight(\"sun\", #directional);put m.newLight(\"moon\", #dark)",
       "light(\"sun\") | error 121"},
  });
}

constexpr const char* kHandlers = R"(
on hit me
  put "hit" && me
end
on tick me, since
  put "tick"
end
)";

TEST(WorldFamilies, HandlersHearTheEventsThatScriptsSend) {
  const char* movie = "s = new(#script);s.scriptType = #movie;s.scriptText = kHandlers;m = new(#quellarin3d);";
  const ScriptTexts texts = {{"kHandlers", kHandlers}};
  const std::pair<std::string, std::string> cases[] = {
      {"put m.registerForEvent(#bang, #hit, 7);m.sendEvent(#bang);m.sendEvent(#bang)", "1 | \"hit 7\" | \"hit 7\""},
      {"m.registerForEvent(#bang, #hit, 1);m.registerForEvent(#bang, #hit, 2);m.sendEvent(#bang)",
       "\"hit 1\" | \"hit 2\""},
      {"m.registerForEvent(#bang, #hit, 1);m.unregisterAllEvents();m.sendEvent(#bang);put 0", "0"},
      {"m.registerForEvent(#bang, #hit, 1);m.resetWorld();m.sendEvent(#bang)", "error 12"},
      {"put m.registerForEvent(#timeMS, #tick, 0, 10, 10, 0)", "1"},
      {"put m.registerForEvent(#timeMS, #tick, 0)", "error 25"},
      {"put m.registerForEvent(#keyDown, #hit, 0)", "error 97"},
      {"put m.registerForEvent(#mousePick, #hit, 0)", "error 25"},
      {"put m.registerForEvent(#collideWith, #hit, 0, 5)", "error 121"},
      {"m.newModel(\"b\");put m.registerForEvent(#collideWith, #hit, 0, m.model(1))", "1"},
      {"put m.registerForEvent(#mouseUp, #hit, 0)", "1"},
      // Scripts send the mouse and keys of the world's input, the mouse in the default view or a camera's.
      {"m.registerForEvent(#mouseDown, #hit, 5);m.registerForEvent(#rightMouseUp, #hit, 6);"
       "m.sendEvent(#mouseDown, 10, 20);m.sendEvent(#mouseUp, 10, 20);m.sendEvent(#rightMouseUp, 1, 2, m.camera(1))",
       "\"hit 5\" | \"hit 6\""},
      {"put m.sendEvent(#keyDown, 65, 3), m.sendEvent(#keyUp, 65, 3)", "VOID VOID"},
      {"m.sendEvent(#keyDown, 65)", "error 23"},
      {"m.sendEvent(#mouseUp, 10)", "error 23"},
      {"m.sendEvent(#mouseDown, 1, 2, 3)", "error 121"},
      {"m.sendEvent(#mouseDown, 1.5, 2)", "error 7"},
      // The world raises its own collisions, timers and motion events: a script sends none of them, and the
      // handlers registered for them do not run.
      {"m.registerForEvent(#animationEnded, #hit, 3);put m.sendEvent(#animationEnded)", "error 121"},
      {"m.registerForEvent(#animationStarted, #hit, 3);put m.sendEvent(#animationStarted)", "error 121"},
      {"m.sendEvent(#timeMS)", "error 121"},
      {"m.sendEvent(#collideAny)", "error 121"},
      {"m.sendEvent(#bang, 1)", "error 21"},
  };
  for (const auto& [statements, output] : cases) {
    EXPECT_EQ(replacingAll(authored(replacingAll(movie + statements, ";", "\n"), texts), "\n", " | "), output)
        << statements;
  }
}

// A box 50 wide and a sphere of radius 25 at the origin, both meeting the z axis at z = 25, where hits keep the order
// in which the models were made; near a corner of the box the sphere is missed.
constexpr const char* kTwoModels =
    "m = new(#quellarin3d);b = m.newModel(\"b\", m.newModelResource(\"rb\", #box));"
    "s = m.newModel(\"s\", m.newModelResource(\"rs\", #sphere));o = vector(0, 0, 500);d = vector(0, 0, -1);";

TEST(WorldFamilies, RaysMeetModelsNearestFirst) {
  expectAuthored({
      {std::string(kTwoModels) + "put m.modelsUnderRay(o, d)", "[model(\"b\"), model(\"s\")]"},
      {std::string(kTwoModels) + "put m.modelsUnderRay(o, d, 1)", "[model(\"b\")]"},
      {std::string(kTwoModels) + "put m.modelsUnderRay(o, d, 0)", "[]"},
      {std::string(kTwoModels) + "put m.modelsUnderRay(o, d, [#modelList: [s, m.group(1)]])", "[model(\"s\")]"},
      {std::string(kTwoModels) + "put m.modelsUnderRay(vector(0, 0, 500), vector(0, 0, 1))", "[]"},
      {std::string(kTwoModels) + "put m.modelsUnderRay(vector(24, 24, 500), d)", "[model(\"b\")]"},
      {std::string(kTwoModels) + "h = m.modelsUnderRay(o, d, #detailed)[1];put h.model;put h.distance;"
                                 "put [h.meshID, h.isectPosition, h.isectNormal, h.vertices.count]",
       "model(\"b\") | 475.0000 | [3, vector(0.0000, 0.0000, 25.0000), vector(-0.0000, 0.0000, 1.0000), 3]"},
      {std::string(kTwoModels) + "put m.modelsUnderRay(o, d, #sideways)", "error 121"},
      {std::string(kTwoModels) + "put m.modelsUnderRay(o, d, [#modelList: [s, 0]])", "error 19"},
      {std::string(kTwoModels) + "put m.modelsUnderRay(o)", "error 25"},
      // Neither a level, a count nor a list of options.
      {std::string(kTwoModels) + "put m.modelsUnderRay(o, d, [:])", "error 7"},
      {std::string(kTwoModels) + "put m.modelsUnderRay(o, d, \"two\")", "error 7"},
  });
}

// A box 10 wide, turned 45 degrees inside a group that stretches y threefold, is a rhombus whose corners lie 7.07 out
// along x and 21.21 along y: a ray near the top corner meets it, one beyond the edge between the corners does not,
// and its bounding sphere, the box's radius of 8.66 stretched threefold, holds those corners. Before, the sphere
// was stretched by the longest of the sheared matrix's axes, 2.24, and the ray near the corner passed it by.
TEST(WorldFamilies, RaysMeetAModelShearedByItsParent) {
  const std::string sheared =
      "m = new(#quellarin3d);r = m.newModelResource(\"b\", #box);r.width = 10;r.height = 10;r.length = 10;"
      "g = m.newGroup(\"g\");g.transform.scale = vector(1, 3, 1);k = m.newModel(\"k\", r);k.parent = g;"
      "k.transform.rotate(0, 0, 45);d = vector(0, 0, -1);";
  expectAuthored({
      {sheared + "put [m.modelsUnderRay(vector(0, 21, 100), d), m.modelsUnderRay(vector(6.9, 0, 100), d)]",
       "[[model(\"k\")], [model(\"k\")]]"},
      {sheared + "put [m.modelsUnderRay(vector(3.6, 10.8, 100), d), m.modelsUnderRay(vector(0, 21.4, 100), d)]",
       "[[], []]"},
      {sheared + "put k.boundingSphere", "[vector(0.0000, 0.0000, 0.0000), 25.9808]"},
  });
}

TEST(WorldFamilies, MemberPropertiesAndTheirDefaults) {
  expectAuthored({
      {"m = new(#quellarin3d);put [m.loop, m.startAnimation, m.regPoint, m.defaultRect, m.reflectivity]",
       "[1, \"Default\", point(120, 160), rect(0, 0, 240, 320), 0.0000]"},
      {"m = new(#quellarin3d);put [m.bgColor, m.cameraPosition, m.directionalPreset, m.textureType]",
       "[rgb(0, 0, 0), vector(0.0000, 0.0000, 250.0000), #topCenter, #default]"},
      // A new member lights its world: a black ambient light and a white one from the top centre, turned 45 degrees
      // down from the camera.
      {"m = new(#quellarin3d);put [m.light(1), m.light(1).type, m.light(1).color, m.purgePriority];"
       "l = m.light(\"UIDirectional\");put [l.type, l.color, l.transform.rotation, l.parent]",
       "[light(\"UIAmbient\"), #ambient, rgb(0, 0, 0), 0] | "
       "[#directional, rgb(255, 255, 255), vector(-45.0000, -0.0000, 0.0000), group(\"World\")]"},
      // The sprite's rectangle is the default rectangle about its loc, placed by the registration point; the
      // rectangle keeps its corner at the origin.
      {"m = new(#quellarin3d);sprite(1).member = m;sprite(1).loc = point(300, 200);updateStage;put sprite(1).rect;"
       "m.regPoint = point(0, 0);updateStage;put sprite(1).rect;m.defaultRect = rect(10, 10, 110, 60);"
       "updateStage;put [m.defaultRect, m.rect, sprite(1).rect]",
       "rect(180, 40, 420, 360) | rect(300, 200, 540, 520) | "
       "[rect(0, 0, 110, 60), rect(0, 0, 110, 60), rect(300, 200, 410, 260)]"},
      {"m = new(#quellarin3d);m.reflectivity = 150;put m.reflectivity;m.preload = 0;put m.preload", "100.0000 | 1"},
      {"m = new(#quellarin3d);m.reflectivity = 40;m.resetWorld();put m.reflectivity", "0.0000"},
      // An emptied world has no light of the member's until a setting makes one: its settings are back at their
      // defaults, no preset and a black ambient.
      {"m = new(#quellarin3d);m.resetWorld();put [m.directionalPreset, m.ambientColor, m.lightCount()];"
       "m.directionalPreset = #topCenter;put [m.light(1), m.light(1).transform.rotation]",
       "[#none, rgb(0, 0, 0), 0] | [light(\"UIDirectional\"), vector(-45.0000, -0.0000, 0.0000)]"},
      {"m = new(#quellarin3d);put [m.URL, m.fileName, m.pathName]", "[\"\", \"\", \"\"]"},
      {"m = new(#quellarin3d);m.bgColor = 5", "error 19"},
      {"m = new(#quellarin3d);m.noop = #dog", "error 61"},
      {"m = new(#quellarin3d);put m.bufferSize", "error 55"},
      {"m = new(#quellarin3d);put [m.model, m.state];m.duration = 3", "[[], 4] | error 57"},
      {"m = new(#quellarin3d);m.ambientColor = rgb(10, 20, 30);put m.light(\"UIAmbient\");put m.lightCount()",
       "light(\"UIAmbient\") | 2"},
      {"m = new(#quellarin3d);m.directionalPreset = #bottomRight;put m.light(\"UIDirectional\");"
       "m.directionalPreset = #none;put [m.light(\"UIDirectional\"), m.lightCount()]",
       "light(\"UIDirectional\") | [VOID, 1]"},
  });
}

// The member's colours and texture type go to the world's first shader, its root lock to every model's players.
TEST(WorldFamilies, MemberPropertiesReachTheFirstShaderAndThePlayers) {
  const std::string member = "m = new(#quellarin3d);s = m.shader(1);";
  expectAuthored({
      {member + "m.diffuseColor = rgb(10, 20, 30);m.specularColor = rgb(200, 100, 0);put [s.diffuse, s.specular]",
       "[rgb(10, 20, 30), rgb(200, 100, 0)]"},
      {member + "m.textureType = #none;put s.texture;m.textureType = #default;put s.texture",
       "VOID | texture(\"DefaultTexture\")"},
      // revertToWorldDefaults reads the member's settings back from its world and gives them to it again.
      {member + "c = m.camera(1);c.transform.position = vector(1, 2, 3);c.colorBuffer.clearValue = rgb(7, 8, 9);"
                "s.diffuse = rgb(10, 20, 30);m.textureType = #none;m.revertToWorldDefaults();"
                "put [m.cameraPosition, m.diffuseColor, m.bgColor, m.textureType, s.texture]",
       "[vector(1.0000, 2.0000, 3.0000), rgb(10, 20, 30), rgb(7, 8, 9), #default, texture(\"DefaultTexture\")]"},
      // A texture member's text names a member, by name or reference, whose image the shader then shows.
      {"b = new(#bitmap);b.name = \"wood\";b.image = image(8, 8, 32);" + member +
           "m.textureMember = \"wood\";m.textureType = #member;put [s.texture, s.texture.type, s.texture.width];"
           "m.textureMember = \"member(1)\";put [s.texture, m.texture.count]",
       "[texture(\"wood\"), #fromCastMember, 8] | [texture(\"member(1)\"), 3]"},
      // A text that names no member, such as the one a new member has, changes nothing.
      {member + "m.textureType = #member;put [m.textureType, s.texture];m.textureMember = \"gone\";put s.texture",
       "[#member, texture(\"DefaultTexture\")] | texture(\"DefaultTexture\")"},
      {member + "r = m.newModelResource(\"b\", #box);o = m.newModel(\"o\", r);o.addModifier(#keyframePlayer);"
                "m.rootLock = 1;put [m.rootLock, o.keyframePlayer.rootLock];m.rootLock = 0;"
                "put o.keyframePlayer.rootLock",
       "[1, 1] | 0"},
      // A model that shares its resource with one that has a player, and has none of its own, is passed over; before,
      // it found the player's modifier on the resource, which keeps neither, and the setting was refused.
      {member + "r = m.newModelResource(\"b\", #box);p = m.newModel(\"p\", r);o = m.newModel(\"o\", r);"
                "o.addModifier(#keyframePlayer);m.loop = 0;m.rootLock = 1;put [m.loop, m.rootLock, "
                "o.keyframePlayer.rootLock]",
       "[0, 1, 1]"},
  });
}

// Drawn through OpenGL ES, so run apart from the others.
TEST(WorldFamilies, GlesTheImageShowsTheWorld) {
  expectAuthored({
      {"m = new(#quellarin3d);m.bgColor = rgb(255, 0, 0);i = m.image;put [i.width, i.height, i.getPixel(5, 5)]",
       "[240, 320, rgb(255, 0, 0)]"},
      // A box at the origin fills the middle of the default camera's view.
      {"m = new(#quellarin3d);m.bgColor = rgb(255, 0, 0);m.newModel(\"b\", m.newModelResource(\"r\", #box));"
       "i = m.image;put [i.getPixel(120, 160) = rgb(255, 0, 0), i.getPixel(5, 5)]",
       "[0, rgb(255, 0, 0)]"},
  });
}

// The member's own methods: its properties printed to the message window, each value lined up at the 26th column
// and an enumeration's after '#', and numbers, never addresses, that stand for the member and for its callback.
TEST(WorldFamilies, GlesTheMembersOwnMethods) {
  const std::string shown = authored("m = new(#quellarin3d)\nm.reflectivity = 25\nm.showProps()");
  for (const std::string_view line :
       {"pausedAtStart:            0\n", "reflectivity:             25.0000\n",
        "directionalPreset:        #topCenter\n", "state:                    4\n", "\ngroup:                    []"}) {
    EXPECT_NE(shown.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(shown.find("bufferSize"), std::string::npos) << "hidden rows stay hidden";
  expectAuthored({
      {"m = new(#quellarin3d);n = new(#quellarin3d);"
       "put [m.getZunInterface() <> n.getZunInterface(), m.getZunInterface() <> m.getAssetCallback()]",
       "[1, 1]"},
      // A member is empty until a property is set or a method of its table succeeds.
      {"m = new(#quellarin3d);m.getError();put m.isEmpty();m.modelCount();put m.isEmpty()", "1 | 0"},
      {"m = new(#quellarin3d);m.bgColor = rgb(1, 2, 3);put m.isEmpty()", "0"},
  });
}

TEST(WorldFamilies, SaveModesAndOrientationAsSymbols) {
  expectAuthored({
      // A mode that is none of the five is refused, and the mode stays as it was.
      {"m = new(#quellarin3d);put m.FileSaveMode;m.FileSaveMode = #saveAll;put m.FileSaveMode;m.FileSaveMode = #whole",
       "#saveOriginal | #saveAll | error 61"},
      {"m = new(#quellarin3d);m.FileSaveMode = #saveScene;m.FileSaveMode = #x;put m.FileSaveMode", "error 61"},
      {"m = new(#quellarin3d);m.FileSaveMode = #saveScene;m.FileSaveMode = #saveOriginal;put m.FileSaveMode",
       "#saveOriginal"},
      // saveWorld saves the whole world with the movie; a file of its own is savew3d's.
      {"m = new(#quellarin3d);m.saveWorld(\"w.w3d\")", "error 20"},
      {"m = new(#quellarin3d);put m.PrimitiveOrientation;m.PrimitiveOrientation = #PreRelease;"
       "put m.PrimitiveOrientation;m.PrimitiveOrientation = #sideways",
       "#NegZForwardYUp | #PreRelease | error 121"},
      {"m = new(#quellarin3d);m.debugFlags = 6;put m.debugFlags", "6"},
      {"m = new(#quellarin3d);put [m.state, m.duration, m.currentAnimations];m.state = 1", "[4, 0, []] | error 57"},
      {"m = new(#quellarin3d);put m.newPrimitive()", "error 5"},
  });
}

// The callback through which a world makes its wrappers; the worlds here make none.
class NoHost final : public Component<IZunCallback> {
 public:
  ZunResult newObject(const ZunID&, Ref<IZunUnknown>&) override { return kErrNoClass; }
  RegCache& GetRegistry() override { std::abort(); }
};

struct World {
  Ref<CZun3dWorldEngine> engine = makeRef<CZun3dWorldEngine>([] { return 0u; });
  Ref<NoHost> host = makeRef<NoHost>();
  std::unique_ptr<CZun3dWorld> world;

  World() {
    EXPECT_EQ(engine->Initialize(), qlx::kOk);
    world = std::make_unique<CZun3dWorld>(*host, *engine->services());
  }
  Ref<QLXMarker> make(Family3d family, std::string_view name) {
    Ref<QLXMarker> object;
    EXPECT_EQ(world->create(family, name, object), kOk) << name;
    return object;
  }
};

// A new group takes the World's place once a node of the name is known, however long the name.
TEST(WorldFamilies, ReplaceTheWorldGroup) {
  World w;
  const std::string longName(2000, 'g');
  w.make(Family3d::Groups, longName);
  const Ref<QLXNode> before = w.world->worldGroup();
  EXPECT_EQ(w.world->replaceWorldGroup(std::string(1500, 'g')), kErr3dNotFound);
  EXPECT_EQ(w.world->worldGroup(), before);
  EXPECT_EQ(w.world->replaceWorldGroup(longName), kOk);
  const Ref<QLXNode> after = w.world->worldGroup();
  ASSERT_TRUE(after);
  EXPECT_NE(after, before);
  w.world->end();
  EXPECT_EQ(w.world->replaceWorldGroup(longName), kErrBadParam);
}

// These codes have no script error of their own, so they are seen where the member hands them on.
TEST(WorldFamilies, AnswerTheWorldsOwnCodes) {
  World w;
  w.make(Family3d::Lights, "sun");
  Ref<QLXMarker> found;
  EXPECT_EQ(w.world->byName(Family3d::Models, "sun", found), kErr3dNotSupported);
  EXPECT_EQ(w.world->byName(Family3d::Models, "moon", found), kErr3dNotFound);
  EXPECT_EQ(w.world->byName(Family3d::Groups, "sun", found), kErr3dNotFound);
  EXPECT_EQ(w.world->deleteByName(Family3d::Cameras, "DEFAULTVIEW"), kErr3dBadIndex);
  EXPECT_EQ(w.world->deleteByName(Family3d::Groups, "World"), kErr3dNotFound);
  // Defaults stay: those that scripts see by name, and the default material and light resource all the same.
  EXPECT_EQ(w.world->deleteByName(Family3d::Textures, "defaulttexture"), kErr3dBadIndex);
  EXPECT_EQ(w.world->deleteByName(Family3d::Materials, "DefaultMaterial"), kErrInternal);
  EXPECT_EQ(w.world->deleteByName(Family3d::LightResources, "DefaultLight"), kErrInternal);
  EXPECT_EQ(w.world->create(Family3d::Lights, "sun", found), kErr3dNameTaken);
  EXPECT_EQ(w.world->create(Family3d::Models, "", found), kErrBadParam);
  EXPECT_EQ(w.world->byIndex(Family3d::Models, 0, found), kErr3dNotFound);
  EXPECT_EQ(w.world->sendEvent(sym_NameStoreFind("timeMS")), kErr3dNotSupported);
  EXPECT_EQ(w.world->sendEvent(sym_NameStoreFind("neverRegistered")), kErr3dNotFound);
  // Deleting a light takes its own light resource, never the default one.
  const int32_t resources = w.world->count(Family3d::LightResources);
  EXPECT_EQ(w.world->deleteByName(Family3d::Lights, "sun"), kOk);
  EXPECT_EQ(w.world->count(Family3d::LightResources), resources - 1);
  EXPECT_EQ(w.world->byName(Family3d::Lights, "sun", found), kErrInternal);
  EXPECT_EQ(w.world->create(Family3d::Models, "sun", found), kOk);
  w.world->end();
  EXPECT_EQ(w.world->byName(Family3d::Models, "sun", found), kErr3dGone);
  EXPECT_EQ(w.world->count(Family3d::Groups), 0);
  ZunMmCallInfo call{.method = sym_NameStoreFind("modelCount")};
  EXPECT_EQ(CallWorldMethod(*w.world, call), kErr3dGone);
  ScriptValue value;
  EXPECT_EQ(GetWorldProperty(*w.world, sym_NameStoreFind("nothing"), value), kErrNoSuchProperty);
}

TEST(WorldFamilies, ResetWaitsForALoadToEnd) {
  World w;
  w.world->setLoadState([] { return 1; });
  EXPECT_EQ(w.world->reset(), kErr3dNotSupported);
  w.world->setLoadState([] { return -1; });
  EXPECT_EQ(w.world->reset(), kOk);
}

TEST(WorldFamilies, TheSimulationClockRunsAndAdvances) {
  World w;
  uint32_t time = 1;
  EXPECT_EQ(w.world->setSimulationRunning(true), kOk);
  EXPECT_EQ(w.world->advanceSimulationTo(-5), kOk);
  EXPECT_EQ(w.world->simulationTime(time), kOk);
  EXPECT_EQ(time, 0u);
  EXPECT_EQ(w.world->advanceSimulationTo(330), kOk);
  EXPECT_EQ(w.world->simulationTime(time), kOk);
  EXPECT_EQ(time, 330u);
  w.world->end();
  EXPECT_EQ(w.world->stepScheduler(), kErr3dGone);
}

// A wrapper class of a family, as the classes of nodes and resources add theirs.
class CountedWrapper final : public Component<World3dWrapper> {
 public:
  static inline int made = 0, detached = 0;
  explicit CountedWrapper(QLXMarker& object) : object_(&object) { ++made; }
  void detach() override { ++detached, object_.reset(); }
  bool alive() const override { return object_ != nullptr; }
  ZunResult value(ScriptValue& out) override { return out = made, kOk; }
  QLXMarker* object() const override { return object_.get(); }

 private:
  Ref<QLXMarker> object_;
};

TEST(WorldFamilies, EachObjectHasOneWrapperUntilItGoes) {
  CountedWrapper::made = CountedWrapper::detached = 0;
  SetWrapperMaker(Family3d::Groups, [](CZun3dWorld&, Family3d, QLXMarker& object, Ref<World3dWrapper>& out) {
    out = makeRef<CountedWrapper>(object);
    return kOk;
  });
  World w;
  const Ref<QLXMarker> group = w.make(Family3d::Groups, "g");
  ScriptValue first, second;
  EXPECT_EQ(w.world->valueOf(Family3d::Groups, group.get(), first), kOk);
  EXPECT_EQ(w.world->valueOf(Family3d::Groups, group.get(), second), kOk);
  EXPECT_EQ(CountedWrapper::made, 1);
  EXPECT_NE(WrapperOf(*group), nullptr);
  // A wrapper of an object that left goes dead, and the object takes a new one when it is handed out again.
  w.world->detachWrapper(*group);
  EXPECT_EQ(CountedWrapper::detached, 1);
  EXPECT_EQ(WrapperOf(*group), nullptr);
  EXPECT_EQ(w.world->valueOf(Family3d::Groups, group.get(), first), kOk);
  EXPECT_EQ(CountedWrapper::made, 2);
  // Every wrapper the world made goes dead with it, not only those of objects in a palette.
  const Ref<QLXMarker> loose = w.make(Family3d::Groups, "loose");
  EXPECT_EQ(w.world->deleteByName(Family3d::Groups, "loose"), kOk);
  w.world->valueOf(Family3d::Groups, loose.get(), first);
  w.world->end();
  EXPECT_EQ(CountedWrapper::detached, 3);
  SetWrapperMaker(Family3d::Groups, nullptr);
}

// Bytes of a world file, as a load reads them.
Ref<CQLXDataBlock> fileOf(std::span<const uint8_t> bytes) {
  const auto file = makeRef<CQLXDataBlock>();
  file->Write(bytes.data(), 0, uint32_t(bytes.size()));
  return file;
}

TEST(WorldFamilies, AWorldWrittenReadsBackAndClonesUnderFreshNames) {
  World source;
  source.make(Family3d::Models, "box");
  source.make(Family3d::Groups, "rack");
  std::vector<uint8_t> file;
  ASSERT_EQ(source.world->write(file), kOk);

  World copy;
  ASSERT_EQ(copy.world->read(*fileOf(file), false), kOk);
  Ref<QLXMarker> found;
  EXPECT_EQ(copy.world->byName(Family3d::Models, "box", found), kOk);
  EXPECT_EQ(copy.world->byName(Family3d::Groups, "rack", found), kOk);
  EXPECT_EQ(copy.world->count(Family3d::Models), 1);

  // Into a world that has them already: the copies take fresh names, the model the one asked for.
  ASSERT_EQ(copy.world->read(*fileOf(file), true, {.renames = {{Family3d::Models, "box", "box2"}}}), kOk);
  EXPECT_EQ(copy.world->count(Family3d::Models), 2);
  EXPECT_EQ(copy.world->byName(Family3d::Models, "box2", found), kOk);
  EXPECT_EQ(copy.world->byName(Family3d::Models, "box", found), kOk);
  EXPECT_EQ(copy.world->count(Family3d::Groups), 3);

  EXPECT_EQ(copy.world->read(*fileOf({file.data(), 3}), false), kErrUnknownFormat);
  // A file cut short ends its load as no world file, and the world takes the whole file after it.
  World cut;
  EXPECT_EQ(cut.world->read(*fileOf({file.data(), file.size() - 4}), false), kErrUnknownFormat);
  ASSERT_EQ(cut.world->read(*fileOf(file), true, {.renames = {{Family3d::Models, "box", "box2"}}}), kOk);
  EXPECT_EQ(cut.world->byName(Family3d::Models, "box2", found), kOk);
}

TEST(WorldFamilies, ScriptsSaveAndLoadWorldFilesAndCloneFromOtherMembers) {
  TestBundle bundle;
  const ScriptTexts texts = {{"kFile", bundle / "w.w3d"}, {"kFolder", bundle.path()}};
  const std::pair<std::string, std::string> cases[] = {
      {"m = new(#quellarin3d);m.newModel(\"box\", m.newModelResource(\"r\", #box));m.savew3d(kFile);"
       "n = new(#quellarin3d);n.newModel(\"keep\");n.loadFile(kFile, 0);put [n.modelCount(), n.model(2)];"
       "n.loadFile(kFile);put [n.modelCount(), n.model(1)]",
       "[2, model(\"box\")] | [1, model(\"box\")]"},
      // A world file keeps resources that no model uses, and the member's own save mode stays as it was.
      {"m = new(#quellarin3d);m.newModelResource(\"spare\", #sphere);m.FileSaveMode = #saveMarked;"
       "m.savew3d(kFile & \"-spare\");put m.FileSaveMode;n = new(#quellarin3d);n.loadFile(kFile & \"-spare\");"
       "put n.modelResource(\"spare\")",
       "#saveMarked | sphere(\"spare\")"},
      // The blocks that the member reloads stay those of its media: a reset after a write empties what scripts made.
      {"m = new(#quellarin3d);m.newModel(\"box\");m.savew3d(kFile & \"-reset\");m.resetWorld();put m.modelCount()",
       "0"},
      // The file is opened before anything of the world is let go.
      {"n = new(#quellarin3d);n.newModel(\"keep\");n.loadFile(kFile & \"-gone\");put n.modelCount()", "error 122"},
      {"n = new(#quellarin3d);n.newModel(\"keep\");n.loadFile(kFolder);put n.modelCount()", "error 121"},
      {"n = new(#quellarin3d);n.loadFile(kFile, 0, 1);n.loadFile(kFile, 0, 1);put n.modelCount()", "2"},
      {"m = new(#quellarin3d);m.newModel(\"box\", m.newModelResource(\"r\", #box));m.newModel(\"other\");"
       "n = new(#quellarin3d);c = n.cloneModelFromCastmember(\"box2\", \"box\", m);"
       "put [c, n.modelCount(), n.modelResourceCount() > 0, m.modelCount()]",
       "[model(\"box2\"), 1, 1, 2]"},
      {"m = new(#quellarin3d);m.newModel(\"box\");n = new(#quellarin3d);n.newModel(\"box2\");"
       "put n.cloneModelFromCastmember(\"box2\", \"box\", m)",
       "error 115"},
      // A model cloned within its own member stays beside its original.
      {"m = new(#quellarin3d);b = m.newModel(\"box\");b.parent = m.newGroup(\"g\");"
       "c = m.cloneModelFromCastmember(\"box2\", \"box\", m);put [c.parent, m.groupCount(), "
       "m.group(\"g\").child.count]",
       "[group(\"g\"), 2, 2]"},
      {"m = new(#quellarin3d);m.newModel(\"box\");n = new(#quellarin3d);n.newGroup(\"box2\");"
       "put n.cloneModelFromCastmember(\"box2\", \"box\", m)",
       "error 115"},
      {"m = new(#quellarin3d);n = new(#quellarin3d);put n.cloneModelFromCastmember(\"a\", \"b\", 12345)", "error 121"},
      {"m = new(#quellarin3d);put m.loadFile()", "error 22"},
  };
  for (const auto& [statements, output] : cases) {
    EXPECT_EQ(replacingAll(authored(replacingAll(statements, ";", "\n"), texts), "\n", " | "), output) << statements;
  }
}

// Names that a table of names could mistake: a long one, one that differs from another only in case outside ASCII,
// one whose lower case is shorter, a NUL inside, one that looks like a copy's name. Each is made, read back by name
// and by its `name`, found in its other case, deleted, made again at its place, and read back from a world saved
// after thousands of other names came and went. A name too long for the file's length field fails the save.
TEST(WorldFamilies, HostileNamesAreMadeFoundDeletedMadeAgainSavedAndLoaded) {
  TestBundle bundle;
  const ScriptTexts texts = {{"kFile", bundle / "names.w3d"}};
  // Each pair: the name, and the same name in another case.
  const std::string kNames =
      "q = \"\";repeat with i = 1 to 300;q = q & \"Q\";end repeat;"
      "names = [[\"a\", \"A\"], [\"\xC3\x9Cn\xC3\xAF\x63\xC3\xB6\x64\xC3\xA9\", "
      "\"\xC3\xBCN\xC3\x8F\x63\xC3\x96\x64\xC3\xA9\"], "
      "[\"\xC4\xB0stanbul\", \"istanbul\"], [\"\xCE\xA3\xCE\x8A\xCE\xA3\", \"\xCF\x83\xCE\xAF\xCF\x83\"], "
      "[\"a\" & numToChar(0) & \"b\", \"A\" & numToChar(0) & \"B\"], [\"x-copy1\", \"X-COPY1\"], "
      "[q, \"q\" & q.char[2..300]]];";
  EXPECT_EQ(replacingAll(
                authored(replacingAll(kNames + "m = new(#quellarin3d);"
                                               "repeat with p in names;b = m.newModel(p[1]);"
                                               "put [length(b.name), b.name = p[1].char[1..126], m.model(p[1]) = b, "
                                               "m.model(p[2]) = b];end repeat;"
                                               "repeat with i = 1 to 5000;m.newModel(\"gone\" & i);"
                                               "m.deleteModel(\"GONE\" & i);end repeat;"
                                               "repeat with i = 1 to 7;p = names[i];"
                                               "put [m.deleteModel(p[2]), voidP(m.model(p[1])), m.modelCount()];"
                                               "b = m.newModel(p[1]);put [b.name = p[1].char[1..126], m.model(i) = b, "
                                               "m.model(p[2]) = b];end repeat;"
                                               "m.savew3d(kFile);n = new(#quellarin3d);n.loadFile(kFile);"
                                               "put n.modelCount();repeat with i = 1 to 7;p = names[i];"
                                               "put [n.model(i).name = p[1].char[1..126], n.model(p[2]) = n.model(i)];"
                                               "end repeat;put [n.newModel(\"Gone7\"), n.model(\"gone7\"), "
                                               "n.modelCount()]",
                                      ";", "\n"),
                         texts),
                "\n", " | "),
            "[1, 1, 1, 1] | [7, 1, 1, 1] | [8, 1, 1, 1] | [3, 1, 1, 1] | [3, 1, 1, 1] | [7, 1, 1, 1] | "
            "[126, 1, 1, 1] | "
            "[1, 1, 6] | [1, 1, 1] | [1, 1, 6] | [1, 1, 1] | [1, 1, 6] | [1, 1, 1] | [1, 1, 6] | [1, 1, 1] | "
            "[1, 1, 6] | [1, 1, 1] | [1, 1, 6] | [1, 1, 1] | [1, 1, 6] | [1, 1, 1] | "
            "7 | [1, 1] | [1, 1] | [1, 1] | [1, 1] | [1, 1] | [1, 1] | [1, 1] | "
            "[model(\"Gone7\"), model(\"Gone7\"), 8]");
  // A name of 70,000 characters is kept whole while the world lives (its `name` reads its first 126 bytes, as every
  // wrapper's does), but a world file's names hold at most 65,535 bytes: the save fails and says so, where a cut name
  // would come back as another.
  const std::string out = authored(replacingAll("big = \"\";repeat with i = 1 to 700;big = big & \"0123456789\";"
                                                "end repeat;big = big & big & big & big & big & big & big & big & "
                                                "big & big;m = new(#quellarin3d);b = m.newModel(big);"
                                                "put [length(b.name), m.model(big) = b];m.savew3d(kFile & \"2\")",
                                                ";", "\n"),
                                   texts);
  EXPECT_EQ(out.substr(0, out.find('\n')), "[126, 1]");
  EXPECT_NE(out.find("error 61"), std::string::npos) << out.substr(0, 300);
}

// A motion cloned from another member comes with its keys under its new name, beside a motion of the same name that
// the world holds already; one that scripts made empty has no keys to bring. What else a clone brings whose name the
// world holds takes a fresh name that says it came with a clone.
TEST(WorldFamilies, MotionsAndModelsClonedFromOtherMembersTakeTheirNames) {
  TestBundle bundle;
  const testing_core::CoreWorld motions;
  motions.addMotion("walk", 2.0f, {{"key", {4, 0, 0}}});
  motions.saveTo(bundle / "motions.w3d");
  EXPECT_EQ(authored("m = new(#quellarin3d)\n"
                     "m.loadFile(kMotions)\n"
                     "n = new(#quellarin3d)\n"
                     "n.loadFile(kMotions)\n"
                     "c = n.cloneMotionFromCastmember(\"stroll\", \"walk\", m)\n"
                     "put [c, c.duration, n.motionCount(), n.motion(\"walk\").duration]\n"
                     "m.newModel(\"b\", m.newModelResource(\"r\", #box))\n"
                     "n.newModelResource(\"r\", #sphere)\n"
                     "put [n.cloneModelFromCastmember(\"b2\", \"b\", m).resource, n.modelResource(\"r\")]\n"
                     "m.newMotion(\"still\")\n"
                     "put n.cloneMotionFromCastmember(\"s2\", \"still\", m)",
                     {{"kMotions", bundle / "motions.w3d"}}),
            "[motion(\"stroll\"), 2000, 3, 2000]\n[box(\"r-clone1\"), sphere(\"r\")]\nerror 97");
}

// A file that cannot be read or is no world file fails before the world is emptied: the models and the member's
// properties stay as they were.
TEST(WorldFamilies, ALoadFileThatFailsLeavesTheWorldAsItWas) {
  TestBundle bundle;
  const ScriptTexts texts = {{"kText", bundle.write("notes.w3d", "IFY is not how a world file starts")},
                             {"kShort", bundle.write("short.w3d", "IF")},
                             {"kGone", bundle / "gone.w3d"}};
  const std::pair<std::string, std::string> cases[] = {
      {"kText", "error 97"}, {"kShort", "error 97"}, {"kGone", "error 122"}};
  for (const auto& [file, error] : cases) {
    AuthoringSession session;
    EXPECT_EQ(session.run("m = new(#quellarin3d)\nm.newModel(\"keep\")\nm.reflectivity = 42\nm.loadFile(" + file + ")",
                          texts),
              error)
        << file;
    EXPECT_EQ(session.run("put [member(1).modelCount(), member(1).model(1), member(1).reflectivity]"),
              "[1, model(\"keep\"), 42.0000]")
        << file;
  }
}

constexpr const char* kPlayedScript = R"(
on startMovie
  m = member(1)
  put [m.reflectivity, m.directionalPreset, m.loop, m.cameraPosition, m.modelCount(), m.state, m.groupCount()]
end
)";

TEST(WorldFamilies, AMovieKeepsTheMembersPropertiesAndWorld) {
  TestBundle bundle;
  ASSERT_EQ(authorWithMovieScript(bundle,
                                  "m = new(#quellarin3d)\nm.reflectivity = 42\nm.directionalPreset = #topLeft\n"
                                  "m.loop = 0\nm.cameraPosition = vector(1, 2, 3)\nm.newModel(\"box\")\nm.saveWorld()",
                                  kPlayedScript),
            "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  EXPECT_EQ(player.output(), "[42.0000, #topLeft, 0, vector(1.0000, 2.0000, 3.0000), 1, 4, 1]");
}

// The place and turn of the default camera, changed a component at a time, by its name or its place, or by a vector
// method through a chain of names, move the camera and stay with the movie; a vector that a script keeps is its own,
// and a number that no camera can take never reaches the member through it.
TEST(WorldFamilies, AChainOfNamesMovesTheMembersDefaultCamera) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov",
                          "m = new(#quellarin3d)\nm.cameraPosition.x = 7\nm.cameraPosition[2] = 3\n"
                          "m.cameraRotation.y = 30\nm.cameraRotation.normalize()\n"
                          "v = m.cameraPosition\nv.z = sqrt(-1)\n"
                          "put [m.cameraPosition, m.camera(1).transform.position, m.camera(1).transform.rotation]\n"
                          "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovieScript",
                          {{"kMovieScript",
                            "on startMovie\nm = member(1)\nput [m.cameraPosition, m.cameraRotation]\n"
                            "put m.camera(1).transform.position\nend"}}),
            "[vector(7.0000, 3.0000, 250.0000), vector(7.0000, 3.0000, 250.0000), vector(0.0000, 1.0000, 0.0000)]");
  HeadlessPlayer player(bundle);
  player.tick(2);
  EXPECT_EQ(player.output(),
            "[vector(7.0000, 3.0000, 250.0000), vector(0.0000, 1.0000, 0.0000)]\nvector(7.0000, 3.0000, 250.0000)");
}

// The member's camera position moves the default camera from where it stands and its rotation turns it there: a place,
// a turn or a scale that a script gave the camera's transform stays through the other setting.
TEST(WorldFamilies, TheMembersCameraSettingsKeepWhatAScriptGaveTheCamera) {
  expectAuthored("m = new(#quellarin3d);c = m.camera(1);",
                 {
                     {"c.transform.position = vector(1, 2, 3);m.cameraRotation = vector(0, 90, 0);"
                      "put [c.transform.position, c.transform.rotation.y]",
                      "[vector(1.0000, 2.0000, 3.0000), 90.0000]"},
                     {"c.transform.rotation = vector(0, 0, 30);c.transform.scale = vector(2, 2, 2);"
                      "m.cameraPosition = vector(5, 0, 100);"
                      "put [c.transform.position, c.transform.rotation.z, c.transform.scale]",
                      "[vector(5.0000, 0.0000, 100.0000), 30.0000, vector(2.0000, 2.0000, 2.0000)]"},
                 });
}

// Once the world has read the member's media, it takes the member's settings: a world kept as loaded shows the
// texture and colour that a script gave the member.
TEST(WorldFamilies, AMovieGivesItsWorldTheMembersSettings) {
  TestBundle bundle;
  ASSERT_EQ(
      bundle.author("a.vmov",
                    "b = new(#bitmap)\nb.name = \"wood\"\nb.image = image(8, 8, 32)\n"
                    "m = new(#quellarin3d)\nm.textureMember = \"wood\"\nm.textureType = #member\n"
                    "m.diffuseColor = rgb(10, 20, 30)\n"
                    "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovieScript",
                    {{"kMovieScript", "on startMovie\ns = member(2).shader(1)\nput [s.texture, s.diffuse]\nend"}}),
      "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  EXPECT_EQ(player.output(), "[texture(\"wood\"), rgb(10, 20, 30)]");
}

// A member linked to a file takes its settings from the file's world, which keeps its own.
TEST(WorldFamilies, AMemberLinkedToAFileTakesItsSettingsFromIt) {
  TestBundle bundle;
  EXPECT_EQ(authored("b = new(#quellarin3d)\nb.camera(1).transform.position = vector(1, 2, 3)\nb.savew3d(kFile)\n"
                     "m = new(#quellarin3d)\nm.pathName = kFile\n"
                     "put [m.cameraPosition, m.camera(1).transform.position]",
                     {{"kFile", bundle / "w.w3d"}}),
            "[vector(1.0000, 2.0000, 3.0000), vector(1.0000, 2.0000, 3.0000)]");
}

// A save of the whole world takes the member's settings from the world first: the camera moved and the shader
// changed by scripts come back as the member's properties; a save as loaded keeps the properties as they were set.
TEST(WorldFamilies, ASaveOfTheWholeWorldTakesTheMembersSettingsFromIt) {
  for (const bool whole : {true, false}) {
    TestBundle bundle;
    ASSERT_EQ(
        bundle.author("a.vmov",
                      std::string("m = new(#quellarin3d)\nm.camera(1).transform.position = vector(7, 8, 9)\n"
                                  "m.shader[1].diffuse = rgb(10, 20, 30)\n") +
                          (whole ? "m.saveWorld()\n" : "") +
                          "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovieScript",
                      {{"kMovieScript", "on startMovie\nput [member(1).cameraPosition, member(1).diffuseColor]\nend"}}),
        "");
    HeadlessPlayer player(bundle);
    player.tick(2);
    EXPECT_EQ(player.output(), whole ? "[vector(7.0000, 8.0000, 9.0000), rgb(10, 20, 30)]"
                                     : "[vector(0.0000, 0.0000, 250.0000), rgb(255, 255, 255)]");
  }
}

// Choosing a save mode is a change of the member's media: the next save writes the world again, in that mode.
TEST(WorldFamilies, ChoosingASaveModeMakesTheNextSaveWriteTheWorld) {
  TestBundle bundle;
  AuthoringSession session;
  EXPECT_EQ(session.run("m = new(#quellarin3d)\nm.newModel(\"box\")\nm.saveWorld()"), "");
  ASSERT_TRUE(session.save(bundle / "a.vmov"));
  EXPECT_EQ(session.run("x = member(1).model[1]\nx.translate(5, 0, 0)\nmember(1).FileSaveMode = #saveAll"), "");
  ASSERT_TRUE(session.save(bundle / "b.vmov"));
  const std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "b.vmov");
  ASSERT_TRUE(movie);
  const std::optional<ByteSpan> file = worldFileOfChunk(movie->cast().members.at(1).chunks.at(0).second);
  ASSERT_TRUE(file && !file->empty());
  World reloaded;
  ASSERT_EQ(reloaded.world->read(*fileOf(*file), false), kOk);
  Ref<QLXMarker> found;
  ASSERT_EQ(reloaded.world->byName(Family3d::Models, "box", found), kOk);
  QLXSGMatrix at;
  ASSERT_EQ(qlxQuery<QLXNode>(found)->GetLocalMatrix(&at), qlx::kOk);
  float x = 0, y = 0, z = 0;
  at.getTranslation(x, y, z);
  EXPECT_EQ(x, 5.0f);
}

TEST(WorldFamilies, AMovieKeepsTheWorldThatScriptsMade) {
  TestBundle bundle;
  bundle.author("a.vmov", "m = new(#quellarin3d)\nm.newModel(\"box\")\nm.newLight(\"sun\")\nm.saveWorld()");
  const std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "a.vmov");
  ASSERT_TRUE(movie);
  const Bytes& chunk = movie->cast().members.at(1).chunks.at(0).second;
  const std::optional<ByteSpan> file = worldFileOfChunk(chunk);
  ASSERT_TRUE(file && !file->empty());
  World reloaded;
  ASSERT_EQ(reloaded.world->read(*fileOf(*file), false), kOk);
  Ref<QLXMarker> found;
  EXPECT_EQ(reloaded.world->byName(Family3d::Models, "box", found), kOk);
  EXPECT_EQ(reloaded.world->byName(Family3d::Lights, "sun", found), kOk);
}

}  // namespace
}  // namespace ruvi

namespace ruvi {
namespace {

TEST(WorldFamilies, TheMembersIndexedPropertiesReachTheWorldsObjectsByPlace) {
  expectAuthored({
      {"m = new(#quellarin3d);m.newModel(\"a\");m.newModel(\"b\");m.newModel(\"c\");"
       "put [m.model.count, m.model[3], m.model[4], m.camera[1], m.group.count]",
       "[3, model(\"c\"), VOID, camera(\"DefaultView\"), 1]"},
      {"m = new(#quellarin3d);put m.model[0]", "error 60"},
      {"m = new(#quellarin3d);m.newLight(\"l\");m.light[1] = 5", "error 57"},
      {"m = new(#quellarin3d);m.newLight(\"l\");put m.getProp(#light, 1, 2)", "error 108"},
      // Without an index, a family reads as a new empty list, which count() counts as nothing; .count counts the
      // world's objects, which a list kept from the family does not follow.
      {"m = new(#quellarin3d);m.newModel(\"a\", m.newModelResource(\"r\", #box));m.newModel(\"b\");"
       "put [count(m.model), count(m.camera), count(m.light), count(m.group), count(m.shader), count(m.texture), "
       "count(m.modelResource), count(m.motion)];"
       "put [m.model.count, m.camera.count, m.light.count, m.group.count, m.shader.count, m.texture.count, "
       "m.modelResource.count, m.motion.count];put m.model, m.light, m.modelResource",
       "[0, 0, 0, 0, 0, 0, 0, 0] | [2, 1, 2, 1, 1, 1, 2, 1] | [] [] []"},
      {"m = new(#quellarin3d);l = m.light;l.add(5);m.deleteLight(\"UIAmbient\");"
       "put [count(l), count(m.light), m.light[1]]",
       "[1, 0, light(\"UIDirectional\")]"},
  });
}

}  // namespace
}  // namespace ruvi

namespace ruvi {
namespace {

// Which of the models "loaded" (from the member's media) and "added" (by a script since) a save in each mode writes.
TEST(WorldFamilies, ASaveWritesWhatItsModeSays) {
  World source;
  source.make(Family3d::Models, "loaded");
  ASSERT_EQ(source.world->setSaveMode(4), kOk);
  std::vector<uint8_t> media;
  ASSERT_EQ(source.world->encode(media), kOk);

  const auto saved = [&](int32_t mode, bool markAdded) {
    World w;
    EXPECT_EQ(w.engine->Load(media.data(), media.size()), qlx::kOk);
    const Ref<QLXMarker> added = w.make(Family3d::Models, "added");
    EXPECT_EQ(w.world->setSaveMode(mode), kOk);
    if (markAdded) added->Mark();
    std::vector<uint8_t> file;
    EXPECT_EQ(w.world->encode(file), kOk);
    World reloaded;
    EXPECT_EQ(reloaded.engine->Load(file.data(), file.size()), qlx::kOk);
    std::string found;
    for (const char* name : {"loaded", "added"}) {
      Ref<QLXMarker> model;
      if (!failed(reloaded.world->byName(Family3d::Models, name, model)))
        found += std::string(found.empty() ? "" : " ") + name;
    }
    return found;
  };
  EXPECT_EQ(saved(0, false), "loaded");
  EXPECT_EQ(saved(7, false), "loaded");
  // Mode 1 saves what a script marked after choosing it, and nothing else.
  EXPECT_EQ(saved(1, false), "");
  EXPECT_EQ(saved(1, true), "added");
  EXPECT_EQ(saved(2, false), "loaded added");
  EXPECT_EQ(saved(3, false), "loaded added");
  EXPECT_EQ(saved(4, false), "loaded added");

  // A world that loaded nothing has only the header of a world file to write as it was loaded, and keeps the blocks
  // it loaded through a save.
  World empty;
  empty.make(Family3d::Models, "added");
  std::vector<uint8_t> header;
  ASSERT_EQ(empty.world->encode(header), kOk);
  EXPECT_EQ(header.size(), 16u);
  World twice;
  ASSERT_EQ(twice.engine->Load(media.data(), media.size()), qlx::kOk);
  std::vector<uint8_t> first, second;
  ASSERT_EQ(twice.world->encode(first), kOk);
  ASSERT_EQ(twice.world->encode(second), kOk);
  EXPECT_EQ(first, second);
  EXPECT_GT(first.size(), 16u);
}

}  // namespace
}  // namespace ruvi
