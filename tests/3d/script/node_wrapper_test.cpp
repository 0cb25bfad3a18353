// Nodes of a 3D member's world as scripts reach them: names, parents and children, membership of the world,
// clones, moves in each frame, aiming and user data.
#include <gtest/gtest.h>

#include "support/authored_cases.h"

namespace ruvi {
namespace {

TEST(NodeWrapper, NamesParentsAndChildren) {
  expectAuthored({
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");put [g.name, g.parent, g.isInWorld()];g.removeFromWorld();"
       "put [g.parent, g.isInWorld()];g.addToWorld();put [g.parent, g.isInWorld()]",
       "[\"g\", group(\"World\"), 1] | [VOID, 0] | [group(\"World\"), 1]"},
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");h = m.newGroup(\"h\");k = m.newGroup(\"k\");h.parent = g;"
       "k.parent = g;put [g.child(1), g.child(2), g.child(99), g.child(\"k\"), g.child[2], g.child[3], g.child]",
       "[group(\"h\"), group(\"k\"), VOID, group(\"k\"), group(\"k\"), VOID, []]"},
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");h = m.newGroup(\"h\");h.parent = g;h.parent = 0;put h.parent;"
       "h.parent = g;h.parent = VOID;put h.parent;h.parent = \"x\";put h.parent",
       "VOID | VOID | VOID"},
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");g.parent = 5", "error 19"},
      // A parent below the node is ignored: the tree stays as it was.
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");h = m.newGroup(\"h\");h.parent = g;g.parent = h;"
       "put [g.parent, h.parent, g.child.count, h.child.count]",
       "[group(\"World\"), group(\"g\"), 1, 0]"},
      // Nor is one further down, past a sibling's tree; a node beside the tree, or above it, is taken.
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");a = m.newGroup(\"a\");b = m.newGroup(\"b\");"
       "c = m.newGroup(\"c\");d = m.newGroup(\"d\");a.parent = g;b.parent = g;c.parent = b;d.parent = c;"
       "g.parent = d;b.parent = d;a.parent = d;c.parent = a;b.parent = a;d.parent = g;"
       "put [g.parent, a.parent, b.parent, c.parent, d.parent, g.child.count, b.child.count, c.child.count]",
       "[group(\"World\"), group(\"d\"), group(\"g\"), group(\"b\"), group(\"g\"), 2, 1, 0]"},
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");g.name = \"x\"", "error 108"},
      // A name of 131 bytes reads back cut to 126, in the string form too, and still finds its node.
      {"m = new(#quellarin3d);n = \"\";repeat with i = 1 to 13;n = n & \"abcdefghij\";end repeat;"
       "repeat with x in [m.newGroup(\"g\" & n), m.newModel(\"m\" & n), m.newLight(\"l\" & n, #point), "
       "m.newCamera(\"c\" & n)];put [length(x.name), x.name = (x.name.char[1] & n).char[1..126], length(string(x))];"
       "end repeat;put m.model(\"m\" & n) = m.model[1]",
       "[126, 1, 135] | [126, 1, 135] | [126, 1, 135] | [126, 1, 136] | 1"},
      // Cut, a name ends at a whole character: 62 of the 70 two-byte letters after the first, 125 bytes, for every
      // kind of wrapper.
      {"m = new(#quellarin3d);n = \"a\";repeat with i = 1 to 70;n = n & \"\xC3\xA9\";end repeat;"
       "repeat with x in [m.newGroup(n), m.newShader(n, #standard), m.newTexture(n), m.newModelResource(n, #box)];"
       "put [length(x.name), x.name = n.char[1..63], string(x) contains x.name];end repeat",
       "[63, 1, 1] | [63, 1, 1] | [63, 1, 1] | [63, 1, 1]"},
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");put g.isInWorld(1)", "error 21"},
  });
}

TEST(NodeWrapper, TransformsAndWorldPositions) {
  expectAuthored({
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");t = g.transform;t.position = vector(1, 2, 3);"
       "put [g.transform.position, g.transform[13], g.worldPosition]",
       "[vector(1.0000, 2.0000, 3.0000), 1.0000, vector(1.0000, 2.0000, 3.0000)]"},
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");put g.transform[17]", "error 60"},
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");g.transform.position.x = 4;put g.transform.position",
       "vector(4.0000, 0.0000, 0.0000)"},
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");t = transform();t.translate(0, 5, 0);g.transform = t;"
       "put g.worldPosition;g.transform = 3",
       "vector(0.0000, 5.0000, 0.0000) | error 121"},
      // A child's world position goes through its parent's placement, both ways.
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");h = m.newGroup(\"h\");h.parent = g;g.translate(10, 0, 0);"
       "h.translate(1, 0, 0);put h.worldPosition;h.worldPosition = vector(0, 0, 0);put h.transform.position;"
       "h.worldPosition.y = 2;put h.worldPosition",
       "vector(11.0000, 0.0000, 0.0000) | vector(-10.0000, 0.0000, 0.0000) | vector(0.0000, 2.0000, 0.0000)"},
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");g.translate(1, 2, 3);put g.getWorldTransform().position",
       "vector(1.0000, 2.0000, 3.0000)"},
      // A vector's methods run on the world position, which stays the node's.
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");g.translate(3, 4, 0);"
       "put [g.worldPosition.dot(vector(1, 0, 0)), g.worldPosition.getNormalized(), g.worldPosition.length];"
       "g.worldPosition.normalize();put g.worldPosition;put g.worldPosition.nothing(1)",
       "[3.0000, vector(0.6000, 0.8000, 0.0000), 5.0000] | vector(3.0000, 4.0000, 0.0000) | error 5"},
      // A scale within a ten-thousandth of 1 counts as 1 below a parent, as a box of side 50 shows by its sphere,
      // which grows by the largest factor: 25 * sqrt(3) is 43.3013, where 1.00005 kept would give 43.3034; 1.001 is
      // kept, 43.3446.
      {"m = new(#quellarin3d);b = m.newModel(\"b\", m.newModelResource(\"r\", #box));"
       "b.transform.scale = vector(1.00005, 1, 1);put b.boundingSphere[2];"
       "b.transform.scale = vector(1.00005, 1, 1);put b.boundingSphere[2];"
       "b.transform.scale = vector(1.001, 1, 1);put b.boundingSphere[2]",
       "43.3013 | 43.3013 | 43.3446"},
  });
}

// A chain of reads from a node is taken in one go where it can be, and must answer, and fail, as step by step.
TEST(NodeWrapper, ChainedReadsAnswerAsSingleSteps) {
  const std::string group = "m = new(#quellarin3d);g = m.newGroup(\"g\");g.translate(3, 4, 0);";
  expectAuthored(
      group, {
                 {"g.rotate(0, 0, 90);put [g.transform.position.x, g.transform.position.length, "
                  "g.transform.rotation.z, g.transform.xAxis.y, g.transform.scale.z, g.worldPosition.y]",
                  "[3.0000, 5.0000, 90.0000, 1.0000, 1.0000, 4.0000]"},
                 {"x = 0;repeat with i = 1 to 3\nx = x + g.transform.position.x + g.transform.position.y\nend repeat;"
                  "put x",
                  "21.0000"},
                 {"put g.transform.position.nothing", "error 55"},
                 {"put g.transform.position.x.y", "error 55"},
                 {"put g.transform.determinant.x", "error 55"},
                 {"put g.transform.axisAngle.x", "error 55"},
                 {"put g.transform.nothing.x", "error 55"},
                 {"put g.nothing.x.y", "error 55"},
                 {"put g.parent.transform.position.x, g.parent.name.length", "0.0000 5"},
                 // A child past the last is an index out of range, not the node itself.
                 {"h = m.newGroup(\"h\");h.parent = g;put g.child[1].name;put g.child[2].name", "\"h\" | error 60"},
                 {"put g.child[0].transform.position.x", "error 60"},
                 {"m.deleteGroup(\"g\");put g.transform.position.x", "error 116"},
             });
}

TEST(NodeWrapper, MovesInFourFrames) {
  expectAuthored({
      // Scaled by 2 and turned a quarter about z: in its own axes the node moves one unit along its own x.
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");g.scale(2);g.rotate(0, 0, 90);g.translate(1, 0, 0);"
       "put g.worldPosition;g.translate(1, 0, 0, #parent);put g.worldPosition",
       "vector(-0.0000, 1.0000, 0.0000) | vector(1.0000, 1.0000, 0.0000)"},
      {"m = new(#quellarin3d);p = m.newGroup(\"p\");g = m.newGroup(\"g\");g.parent = p;p.rotate(0, 0, 90);"
       "g.translate(1, 0, 0, #parent);put g.worldPosition;g.translate(1, 0, 0, #world);put g.worldPosition",
       "vector(-0.0000, 1.0000, 0.0000) | vector(1.0000, 1.0000, 0.0000)"},
      // Relative to another node: along that node's axes.
      {"m = new(#quellarin3d);r = m.newGroup(\"r\");r.rotate(0, 0, 90);g = m.newGroup(\"g\");"
       "g.translate(1, 0, 0, r);put g.worldPosition",
       "vector(-0.0000, 1.0000, 0.0000)"},
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");g.translate(1, 0, 0);"
       "g.rotate(vector(0, 0, 0), vector(0, 0, 1), 90, #parent);put g.worldPosition",
       "vector(-0.0000, 1.0000, 0.0000)"},
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");g.translate(1, 0, 0, #sideways)", "error 121"},
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");g.translate(1, 0)", "error 121"},
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");g.translate()", "error 25"},
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");g.scale(0.00001)", "error 61"},
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");g.scale(1, 2, 3);put g.transform.scale",
       "vector(1.0000, 2.0000, 3.0000)"},
      // Below parents that scale it 1e20 times, whose square single precision cannot hold, a node's world scale
      // reads as it is, and a move in the world's axes moves it one unit of the world; they read INF, and the move
      // was refused.
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");h = m.newGroup(\"h\");h.parent = g;b = m.newModel(\"b\");"
       "b.parent = h;g.scale(1.0e10);h.scale(1.0e10);put integer(b.getWorldTransform().scale.y / 1.0e19);"
       "b.translate(0, 2, 0, #world);put [b.worldPosition, integer(b.transform.position.y * 1.0e20)]",
       "10 | [vector(0.0000, 2.0000, 0.0000), 2]"},
  });
}

TEST(NodeWrapper, AimingAddingChildrenAndCloning) {
  expectAuthored({
      // -z of the node faces the target; straight up, the default up is parallel and (1, 0, 0) serves.
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");g.pointAt(vector(10, 0, 0));put g.transform.zaxis;"
       "g.pointAt(0, 10, 0);put g.transform.zaxis",
       "vector(-1.0000, 0.0000, 0.0000) | vector(0.0000, -1.0000, 0.0000)"},
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");g.pointAt(vector(0, 0, 0))", "error 117"},
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");put g.pointAtOrientation",
       "[vector(0.0000, 0.0000, -1.0000), vector(0.0000, 1.0000, 0.0000)]"},
      {"m = new(#quellarin3d);p = m.newGroup(\"p\");p.translate(5, 0, 0);c = m.newGroup(\"c\");c.translate(1, 0, 0);"
       "p.addChild(c);put [c.parent, c.worldPosition];d = m.newGroup(\"d\");d.translate(1, 0, 0);"
       "p.addChild(d, #preserveParent);put d.worldPosition",
       "[group(\"p\"), vector(1.0000, 0.0000, 0.0000)] | vector(6.0000, 0.0000, 0.0000)"},
      {"m = new(#quellarin3d);p = m.newGroup(\"p\");p.addChild(5)", "error 121"},
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");g.addToWorld();g.translate(1, 2, 3);c = g.clone(\"c\");"
       "put [c, c.worldPosition, c.parent, m.groupCount()];put g.clone(\"c\")",
       "[group(\"c\"), vector(1.0000, 2.0000, 3.0000), group(\"World\"), 3] | error 115"},
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");put g.cloneDeep()", "error 21"},
      // Nor does a copy take the name of a node of another kind, whose place it would take.
      {"m = new(#quellarin3d);m.newModel(\"b\");put m.newGroup(\"g\").clone(\"b\")", "error 115"},
      {"m = new(#quellarin3d);m.newGroup(\"g\");put m.newModel(\"b\").cloneDeep(\"g\")", "error 115"},
      // A clone shares the model resource; a deep clone takes a copy along.
      {"m = new(#quellarin3d);b = m.newModel(\"b\", m.newModelResource(\"r\", #box));n = m.modelResourceCount();"
       "c = b.clone(\"c\");put [c, m.modelResourceCount() - n];d = b.cloneDeep(\"d\");"
       "put [d, m.modelResourceCount() - n, m.modelCount()]",
       "[model(\"c\"), 0] | [model(\"d\"), 1, 3]"},
      // Each deep copy's resource takes the first numbered name that the world holds in no case, a deleted
      // resource's name staying in the world.
      {"m = new(#quellarin3d);b = m.newModel(\"b\", m.newModelResource(\"r\", #box));"
       "repeat with i = 1 to 3;m.deleteModel(b.cloneDeep(\"c\" & i).name);end repeat;"
       "m.deleteModelResource(\"r-copy2\");m.newModelResource(\"R-Copy5\", #box);"
       "repeat with i = 4 to 6;put b.cloneDeep(\"c\" & i).resource;end repeat",
       "box(\"r-copy4\") | box(\"r-copy6\") | box(\"r-copy7\")"},
      // A clone of a model with a key-frame player keeps its player, on the resource it shares; no resource is made.
      {"m = new(#quellarin3d);b = m.newModel(\"b\", m.newModelResource(\"r\", #box));b.addModifier(#keyframePlayer);"
       "c = b.clone(\"c\");d = b.clone(\"d\");put [c.modifier, d.modifier, c.resource, m.modelResourceCount()]",
       "[[#keyframePlayer], [#keyframePlayer], box(\"r\"), 2]"},
      // A copy stays under its original's parent, which it only names: no copy of the parent is made. A copy of a
      // group takes its children along, the copies made before among them.
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");b = m.newModel(\"b\", m.newModelResource(\"r\", #box));"
       "b.parent = g;put [b.clone(\"c\").parent, b.cloneDeep(\"d\").parent, m.groupCount(), g.child.count];"
       "h = g.cloneDeep(\"h\");put [h.parent, h.child.count, h.child[1], h.child[1].resource, m.groupCount()];"
       "k = g.clone(\"k\");put [k.child.count, k.child[3], k.child[3].resource, m.groupCount(), g.child.count]",
       "[group(\"g\"), group(\"g\"), 2, 3] | [group(\"World\"), 3, model(\"b-copy1\"), box(\"r-copy2\"), 3] | "
       "[3, model(\"d-copy4\"), box(\"r-copy1\"), 4, 3]"},
      // The copy goes through the world's own file: emitters and explicit meshes arrive with their settings.
      {"m = new(#quellarin3d);p = m.newParticle(\"p\");p.emitter.numParticles = 77;n = m.newModel(\"n\", p);"
       "c = n.cloneDeep(\"c\");put [c.resource, c.resource.emitter.numParticles]",
       "[particle(\"p-copy1\"), 77]"},
      {"m = new(#quellarin3d);r = m.newMesh(\"tri\", 1, 3);"
       "r.vertexList = [vector(1, 2, 3), vector(4, 5, 6), vector(7, 8, 9)];n = m.newModel(\"n\", r);"
       "c = n.cloneDeep(\"c\");put [c.resource, c.resource.vertexList[3]]",
       "[mesh(\"tri-copy1\"), vector(7.0000, 8.0000, 9.0000)]"},
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");put g.userData;d = g.userData;d[#a] = 1;put g.userData",
       "[:] | [#a: 1]"},
      // An entry set in brackets as in a list that a script holds: a property added or changed, a place changed, and
      // a place the list lacks refused.
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");g.userData[#k] = 1;g.userData[\"s\"] = 2;g.userData[1] = 7;"
       "put g.userData;g.userData[#k] = 4;g.userData.k = g.userData.k + 1;put g.userData;g.userData[3] = 0",
       "[#k: 7, \"s\": 2] | [#k: 5, \"s\": 2] | error 60"},
      // A fraction is a place as a script's list takes it, the nearest one: 1.6 and 2.5 are the second place, 1.4 the
      // first, in reading and in setting.
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");g.userData[#a] = 1;g.userData[#b] = 2;g.userData[#c] = 3;"
       "put [g.userData[1.6], g.userData[1.4], g.userData[2.5], g.userData[2.6]];g.userData[1.6] = 9;"
       "g.userData[0.4] = 0",
       "[2, 1, 3, 3] | error 60"},
      // So is a child, an element of a transform and a slot of a model's shader list.
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");g.addChild(m.newGroup(\"c\"));g.addChild(m.newGroup(\"d\"));"
       "g.transform.position = vector(7, 8, 9);b = m.newModel(\"b\", m.newModelResource(\"r\", #box));"
       "b.shaderList[1.6] = m.newShader(\"s\", #standard);"
       "put [g.child[1.6], g.child(1.6), g.child[1.4], g.transform[13.6], g.transform[13.4], b.shaderList[2.4]]",
       "[group(\"d\"), group(\"d\"), group(\"c\"), 8.0000, 7.0000, shader(\"s\")]"},
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");m.deleteGroup(\"g\");put g.worldPosition", "error 116"},
      // Of many models' values, those of the models deleted go dead and the others live on until the world is reset.
      {"m = new(#quellarin3d);r = m.newModelResource(\"r\", #box);l = [];"
       "repeat with i = 1 to 100;l.add(m.newModel(\"m\" & i, r));end repeat;"
       "repeat with i = 1 to 60;m.deleteModel(\"m\" & i);end repeat;l.add(m.newModel(\"n\", r));"
       "put [voidP(l[1]), voidP(l[60]), l[61], l[100].name, l[101], m.modelCount()];"
       "m.resetWorld();put [voidP(l[61]), voidP(l[101])]",
       "[1, 1, model(\"m61\"), \"m100\", model(\"n\"), 41] | [1, 1]"},
      {"m = new(#quellarin3d);b = m.newModel(\"b\", m.newModelResource(\"r\", #box));b.translate(5, 0, 0);"
       "s = b.boundingSphere;put [s[1], s[2] > 0, b.boundingSphere[1]];put b.boundingSphere[3]",
       "[vector(5.0000, 0.0000, 0.0000), 1, vector(5.0000, 0.0000, 0.0000)] | error 60"},
      {"m = new(#quellarin3d);put m.group(1).dbgPropList()",
       "[#name, #transform, #parent, #userData, #child, #worldPosition, #pointAtOrientation, #boundingSphere, "
       "#blurmotion]"},
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");put g.registerScript(#timeMS, #tick, 0, 0, 10, 1);"
       "put g.registerScript(#timeMS, #tick, 0)",
       "1 | error 25"},
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");put g.registerScript(#mouseDown, #click, 0)", "error 113"},
  });
}

// Groups, models and cameras keep a whole amount of motion blur for scripts; a light keeps none and answers as a
// node that is gone, once the amount is a number. The engine keeps the amount as a float: one that rounds past the
// largest integer reads as that integer, not as one wrapped round to the most negative.
TEST(NodeWrapper, BlurMotionIsAWholeAmountOfNodesOtherThanLights) {
  expectAuthored({
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");b = m.newModel(\"b\");c = m.camera(1);"
       "put [g.blurmotion, b.blurmotion, c.blurmotion];g.blurmotion = 3;b.blurmotion = -2;c.blurmotion = 7;"
       "put [g.blurmotion, b.blurmotion, c.blurmotion, m.group(\"g\").blurmotion]",
       "[0, 0, 0] | [3, -2, 7, 3]"},
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");a = 1518500249 * 2 + 1;g.blurmotion = a * a;put g.blurmotion;"
       "g.blurmotion = -(a * a);put g.blurmotion",
       "9223372036854775807 | -9223372036854775808"},
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");g.blurmotion = #fast", "error 19"},
      {"m = new(#quellarin3d);l = m.newLight(\"l\", #point);put l.blurmotion", "error 116"},
      {"m = new(#quellarin3d);l = m.newLight(\"l\", #point);l.blurmotion = 2", "error 116"},
      {"m = new(#quellarin3d);l = m.newLight(\"l\", #point);l.blurmotion = #fast", "error 19"},
  });
}

// Numbers past any index that a script can give answer as a place that does not exist.
TEST(NodeWrapper, NumbersBeyondEveryIndex) {
  expectAuthored({
      {"m = new(#quellarin3d);g = m.newGroup(\"g\");h = m.newGroup(\"h\");h.parent = g;"
       "put [g.child(1.0e300), g.child(-1.0e300)];put g.child[1.0e300]",
       "[VOID, VOID] | VOID"},
      {"m = new(#quellarin3d);b = m.newModel(\"b\");put b.shaderList[1.0e300]", "VOID"},
      {"t = transform();put t.axisAngle[1.0e300]", "error 60"},
      {"t = transform();put t.axisAngle[-1.0e300].x", "error 60"},
      {"m = new(#quellarin3d);l = m.newLight(\"l\", #point);put l.color[1.0e300]", "error 60"},
      // What is no number at all is no place either.
      {"n = 1.0e300 * 1.0e300 - 1.0e300 * 1.0e300;put n;m = new(#quellarin3d);b = m.newModel(\"b\");put m.model(n)",
       "NAN | error 61"},
      {"n = 1.0e300 * 1.0e300 - 1.0e300 * 1.0e300;m = new(#quellarin3d);b = m.newModel(\"b\");put m.model[n]",
       "error 61"},
  });
}

// A light's appearance lives in its light resource, which lights made from one another share.
TEST(NodeWrapper, LightsProperties) {
  expectAuthored({
      {"m = new(#quellarin3d);l = m.newLight(\"l\", #spot);put [l.type, l.spotDecay, l.specular];l.type = #ambient;"
       "put l.type;l.type = #dark",
       "[#spot, 0, 1] | #ambient | error 55"},
      {"m = new(#quellarin3d);l = m.newLight(\"l\", #spot);l.spotAngle = 120;put l.spotAngle;l.spotAngle = 0;"
       "put l.spotAngle > 0 and l.spotAngle < 0.00001;repeat with a in [sqrt(-1), 1.0e39, -1.0e39, 1.0e308 * 10, the "
       "maxInteger]\n"
       "l.spotAngle = a\nput l.spotAngle\nend repeat",
       "90.0000 | 1 | 90.0000 | 90.0000 | 0.0000 | 90.0000 | 90.0000"},
      {"m = new(#quellarin3d);l = m.newLight(\"l\", #point);l.color = rgb(255, 128, 0);put [l.color, l.color[2]];"
       "l.color[3] = 300;put l.color.blue;l.color.blue = -5;put l.color[3];put l.color[4]",
       "[rgb(255, 128, 0), 128] | 255 | 0 | error 60"},
      {"m = new(#quellarin3d);l = m.newLight(\"l\", #point);l.attenuation = vector(1, 2, 2);"
       "put [l.attenuation, l.attenuation.length, l.attenuation[2]];l.attenuation.length = 1",
       "[vector(1.0000, 2.0000, 2.0000), 3.0000, 2.0000] | error 108"},
      {"m = new(#quellarin3d);l = m.newLight(\"l\", #point);l.attenuation = vector(1, 0, 0);"
       "l.attenuation = vector(0, 0, 0)",
       "error 61"},
      {"m = new(#quellarin3d);l = m.newLight(\"l\", #point);l.attenuation = vector(1, 0, 0);"
       "put l.attenuation[4]",
       "error 60"},
      {"m = new(#quellarin3d);l = m.newLight(\"l\", #point);l.spotDecay = 1;l.specular = 0;"
       "put [l.spotDecay, l.specular];c = l.clone(\"c\");c.color = rgb(0, 0, 255);put l.color",
       "[1, 0] | rgb(0, 0, 255)"},
      {"m = new(#quellarin3d);l = m.newLight(\"l\", #point);put l.dbgPropList().count;m.deleteLight(\"l\");"
       "put l.color",
       "15 | error 116"},
  });
}

TEST(NodeWrapper, ModelsResourceVisibilityAndDebug) {
  expectAuthored({
      {"m = new(#quellarin3d);r = m.newModelResource(\"r\", #box);b = m.newModel(\"b\", r);put b.resource;"
       "b.resource = VOID;put b.resource;b.resource = r;put b.resource;b.resource = 3",
       "box(\"r\") | VOID | box(\"r\") | error 19"},
      {"m = new(#quellarin3d);b = m.newModel(\"b\");put b.visibility;b.visibility = #both_nodepth;put b.visibility;"
       "b.visibility = #none;put b.visibility;b.visibility = #sideways",
       "#front | #both_nodepth | #none | error 19"},
      // #front and #back are names of other constants too.
      {"m = new(#quellarin3d);b = m.newModel(\"b\");b.visibility = #back;put b.visibility;b.visibility = #front;"
       "put b.visibility",
       "#back | #front"},
      // A modifier reads as a property of its model, alone as in a chain; a name of none fails.
      {"m = new(#quellarin3d);b = m.newModel(\"b\", m.newModelResource(\"r\", #box));b.addModifier(#keyframePlayer);"
       "k = b.keyframePlayer;put [k, k.playList, ilk(k) = ilk(b.keyframePlayer)];x = b.bonesPlayer",
       "[keyFramePlayer( IZun3dModSkeleton::getName() is not implemented ), [], 1] | error 55"},
      {"m = new(#quellarin3d);b = m.newModel(\"b\");put b.debug;b.debug = 1;put [b.debug, b.loadPriority]",
       "0 | [1, VOID]"},
  });
}

}  // namespace
}  // namespace ruvi
