// Numbers that cannot place, size or time anything in a world (not a number, an infinity, or beyond the single
// precision that the engine keeps) and counts that its meshes cannot hold are refused where a script hands them in,
// as values out of range, and what they would have changed stays as it was.
#include <gtest/gtest.h>

#include "support/authored_cases.h"
#include "support/core_world.h"
#include "support/progressive_mesh.h"

namespace ruvi {
namespace {

// Globals for each run: `n` is no number, `far` lies beyond the range of single precision.
const std::string kNumbers = "n = sqrt(-1);far = 1.0e39;";

TEST(RefusedNumbers, LeaveANodeAndATransformWhereTheyWere) {
  expectRefusedUnchanged("m, b, t, n, far",
                         kNumbers +
                             "m = new(#quellarin3d);b = m.newModel(\"b\", m.newModelResource(\"r\", #box));"
                             "b.translate(1, 2, 3);b.rotate(0, 0, 30);t = transform();t.translate(4, 5, 6)",
                         "put b.transform;put b.pointAtOrientation;put t",
                         {
                             "b.translate(n, 0, 0)",
                             "b.translate(vector(0, 0, far), #world)",
                             "b.rotate(0, n, 0)",
                             "b.rotate(vector(0, 0, 0), vector(0, 0, 1), n, #parent)",
                             "b.scale(n)",
                             // Finite, but its axes' lengths would read back as infinity.
                             "b.scale(1.0e30)",
                             "b.pointAt(vector(n, 0, 0))",
                             "b.pointAtOrientation = [vector(n, 0, 0), vector(0, 1, 0)]",
                             "b.worldPosition = vector(n, 0, 0)",
                             "b.worldPosition.y = far",
                             "b.transform.position = vector(n, 0, 0)",
                             "b.transform.position.x = n",
                             "b.transform.rotation.y = far",
                             "b.transform.scale = vector(1, 1.0e30, 1)",
                             "b.transform.axisAngle = [vector(0, 1, 0), n]",
                             "b.transform.setAt(13, n)",
                             "b.transform.setProp(#position, vector(0, far, 0))",
                             "b.transform.interpolateTo(t, n)",
                             "b.transform.scale(1.0e20, 1.0e20, 1.0e20)",
                             "t.translate(n, 0, 0)",
                             "t.prescale(1.0e20, 1, 1)",
                             "put t.interpolate(t, n)",
                         });
}

// Finite settings whose product with the parents' placement passes single precision: the node would be placed
// nowhere, so the setting is refused as the numbers are.
TEST(RefusedNumbers, LeaveANodeWhosePlaceInTheWorldWouldOverflowWhereItWas) {
  expectRefusedUnchanged("h, b, c",
                         "m = new(#quellarin3d);g = m.newGroup(\"g\");h = m.newGroup(\"h\");h.parent = g;"
                         "g.scale(1.0e15);h.scale(1.0e15);b = m.newModel(\"b\");b.parent = h;c = m.newModel(\"c\");"
                         "c.scale(1.0e15)",
                         "put [b.transform, c.transform, c.parent, h.child.count]",
                         {
                             "b.scale(1.0e15)",
                             "b.translate(1.0e15, 0, 0)",
                             "b.transform.scale = vector(1, 1.0e15, 1)",
                             "b.transform.position.x = 1.0e15",
                             "b.transform.setAt(1, 1.0e15)",
                             "c.parent = h",
                             "h.addChild(c, #preserveParent)",
                         });
}

TEST(RefusedNumbers, LeaveSizesAndCountsOfResourcesAsTheyWere) {
  const std::string resources =
      kNumbers +
      "m = new(#quellarin3d);s = m.newModelResource(\"s\", #sphere);s.radius = 150;m.newModel(\"a\", s);"
      "c = m.newModelResource(\"c\", #cylinder);p = m.newModelResource(\"p\", #plane);"
      "k = m.newModelResource(\"k\", #box);l = m.newLight(\"l\", #point);p.lengthVertices = 300;"
      "k.widthVertices = 256;e = m.newModelResource(\"e\", #extruder);";
  expectRefusedUnchanged("m, s, c, p, k, l, e, n, far", resources,
                         "put [s.radius, s.resolution, integer(m.model(\"a\").boundingSphere[2])];"
                         // A refused resolution must not leave the sphere built of other segments.
                         "put m.model(\"a\").boundingSphere;"
                         "put [e.bevelDepth, e.tunnelDepth];"
                         "put [c.resolution, c.numSegments, c.height];put [p.lengthVertices, p.widthVertices];"
                         "put [k.width, k.widthVertices, k.heightVertices, k.lengthVertices];put l.attenuation",
                         {
                             "s.radius = n",
                             "s.radius = far",
                             // A mesh holds 65,536 vertices: 1,000 rings of 667 points is beyond it.
                             "s.resolution = 1000",
                             "c.resolution = 100000",
                             "c.numSegments = 70000",
                             "c.height = n",
                             "p.widthVertices = 300",
                             "k.width = far",
                             "k.heightVertices = 257",
                             "l.attenuation = vector(1, n, 0)",
                             "e.bevelDepth = n",
                             "e.tunnelDepth = far",
                         });
}

// A tension that is no number would make every midpoint of the subdivided model none, and a rate or a time that is
// none would stop its player for good.
TEST(RefusedNumbers, LeaveModifierSettingsAsTheyWere) {
  expectRefusedUnchanged("b, n, far",
                         kNumbers +
                             "m = new(#quellarin3d);b = m.newModel(\"b\", m.newModelResource(\"r\", #box));"
                             "b.addModifier(#sds);b.addModifier(#keyframePlayer);b.keyframePlayer.playRate = 2",
                         "put [b.sds.tension, b.sds.error, b.sds.depth, b.boundingSphere];"
                         "put [b.keyframePlayer.playRate, b.keyframePlayer.currentTime, b.keyframePlayer.blendTime]",
                         {
                             "b.sds.tension = n",
                             "b.sds.error = far",
                             // No depth is below none; as a count of levels it read back past four billion.
                             "b.sds.depth = -3",
                             "b.keyframePlayer.playRate = n",
                             "b.keyframePlayer.currentTime = n",
                             "b.keyframePlayer.blendTime = far",
                         });
}

// A blend, shininess or strength that is no number would light or tint every model that the shader draws with none.
TEST(RefusedNumbers, LeaveShadersTheirMaterialsAndTextureLayersAsTheyWere) {
  expectRefusedUnchanged("s, p, i, e, w, n, far",
                         kNumbers +
                             "m = new(#quellarin3d);s = m.newShader(\"s\", #standard);p = m.newShader(\"p\", #painter);"
                             "i = m.newShader(\"i\", #inker);e = m.newShader(\"e\", #engraver);"
                             "w = m.newShader(\"w\", #newsPrint);s.blendConstantList[2] = 30",
                         "put [s.blend, s.shininess, s.elasticity, s.blendConstant, s.blendConstantList];"
                         "put [p.shadowStrength, p.highlightStrength, i.lineOffset, e.brightness, e.density, "
                         "e.rotation, w.brightness, w.density]",
                         {
                             "s.blend = n",
                             "s.shininess = far",
                             "s.elasticity = n",
                             "s.blendConstant = n",
                             "s.blendConstantList = far",
                             "s.blendConstantList[2] = n",
                             "p.shadowStrength = n",
                             "p.highlightStrength = far",
                             "i.lineOffset = n",
                             "e.rotation = n",
                             "w.density = far",
                         });
}

// Constants handed to a shader program or a post effect, which draw them on a renderer that runs programs.
TEST(RefusedNumbers, LeaveProgramAndPostEffectConstantsAsTheyWere) {
  expectRefusedUnchanged("f, e, n, far",
                         kNumbers +
                             "m = new(#quellarin3d);f = m.newShader(\"f\", #fresnel).nextShader;f.power = 2.5;"
                             "e = newppeffect(#ppbloom);e.bloomthreshold = 3",
                         "put [f.power, e.bloomthreshold]", {"f.power = n", "f.power = far", "e.bloomthreshold = n"});
}

// The member's reflectivity is no exception, nor the place and turn it gives its default camera.
TEST(RefusedNumbers, LeaveTheMembersOwnSettingsAsTheyWere) {
  expectRefusedUnchanged("m, n, far", kNumbers + "m = new(#quellarin3d);m.reflectivity = 40",
                         "put m.reflectivity;put [m.cameraPosition, m.cameraRotation, m.camera(1).transform]",
                         {
                             "m.reflectivity = n",
                             "m.cameraPosition = vector(n, 0, 0)",
                             "m.cameraRotation = vector(0, far, 0)",
                             "m.cameraPosition.x = n",
                             "m.cameraRotation.z = far",
                             "m.cameraPosition[1] = n",
                             "m.cameraRotation[3] = far",
                         });
}

// The level of detail of a progressive resource, set on the model or on the resource, in percent.
TEST(RefusedNumbers, LeaveLevelsOfDetailAsTheyWere) {
  TestBundle bundle;
  {
    const testing_core::CoreWorld world;
    testing_pmesh::addResource(*world.graph, "hull", testing_pmesh::makeParts({testing_pmesh::MeshPlan{}}));
    world.saveTo(bundle / "hull.w3d");
  }
  expectRefusedUnchanged("h, n, far",
                         kNumbers +
                             "m = new(#quellarin3d);m.loadFile(kFile);h = m.newModel(\"h\", m.modelResource(\"hull\"));"
                             "h.addModifier(#lod);h.lod.bias = 20;h.lod.level = 50;h.resource.lod.bias = 30",
                         "put [h.lod.bias, h.lod.level, h.resource.lod.bias, h.resource.lod.level]",
                         {
                             "h.lod.bias = n",
                             "h.lod.level = n",
                             "h.lod.bias = far",
                             "h.resource.lod.bias = n",
                             "h.resource.lod.level = far",
                         },
                         {{"kFile", bundle / "hull.w3d"}});
}

}  // namespace
}  // namespace ruvi
