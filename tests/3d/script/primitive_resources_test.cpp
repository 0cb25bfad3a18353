// Primitive resources as scripts shape them: sizes, angles, resolutions and face switches, the values each refuses,
// the properties every resource answers, and what a resource answers once it is gone.
#include <gtest/gtest.h>

#include "support/authored_cases.h"

namespace ruvi {
namespace {

TEST(PrimitiveResources, DefaultsAndStringForms) {
  const std::string name(200, 'n');
  const ScriptTexts texts = {{"kLong", name}};
  const std::pair<std::string, std::string> cases[] = {
      {"m = new(#quellarin3d);r = m.newModelResource(\"ball\", #sphere);put r;put [r.name, r.type, ilk(r)]",
       "sphere(\"ball\") | [\"ball\", #sphere, #sphere]"},
      {"m = new(#quellarin3d);r = m.newModelResource(\"b\", #box);put [r.type, r.modifier, r.front, r.top]",
       "[#box, VOID, 1, 1]"},
      {"m = new(#quellarin3d);put [m.newModelResource(\"c\", #cylinder), m.newModelResource(\"p\", #plane).type]",
       "[cylinder(\"c\"), #plane]"},
      {"m = new(#quellarin3d);r = m.newModelResource(\"ball\", #sphere);put r.dbgPropList()",
       "[#name, #type, #modifier, #radius, #startAngle, #endAngle, #resolution]"},
      // Names are cut to 126 bytes.
      {"m = new(#quellarin3d);r = m.newModelResource(\"\" & kLong, #box);put length(r.name);put length(string(r))",
       "126 | 133"},
      {"m = new(#quellarin3d);r = m.newModelResource(\"s\", #sphere);put [ilk(r, #sphere), ilk(r, #box)]", "[1, 0]"},
      // A resource needs a name, whatever makes it.
      {"m = new(#quellarin3d);put m.newModelResource(\"\", #sphere)", "error 121"},
      {"m = new(#quellarin3d);put m.newMesh(\"\", 1, 3)", "error 121"},
      {"m = new(#quellarin3d);put m.newParticle(\"\")", "error 121"},
  };
  for (const auto& [statements, output] : cases) {
    EXPECT_EQ(replacingAll(authored(replacingAll(statements, ";", "\n"), texts), "\n", " | "), output) << statements;
  }
}

TEST(PrimitiveResources, SettingsAndTheirRanges) {
  // Each case sets one property of a fresh resource and reads it back, or says why it was refused.
  struct Case {
    const char* kind;
    const char* set;
    const char* expected;
  };
  const Case cases[] = {
      {"sphere", "r.radius = 0", "error 61"},
      {"sphere", "r.radius = 0.001;put r.radius", "0.0010"},
      {"sphere", "r.radius = -0.5", "error 61"},
      {"sphere", "r.startAngle = 90;r.endAngle = 45", "error 61"},
      {"sphere", "r.endAngle = 361", "error 61"},
      {"sphere", "r.endAngle = 180;put r.endAngle", "180.0000"},
      {"sphere", "r.resolution = 0", "error 61"},
      {"sphere", "r.resolution = -1", "error 61"},
      {"sphere", "r.resolution = 7;put r.resolution", "7"},
      {"sphere", "r.radius = \"big\"", "error 19"},
      {"box", "r.length = 12.5;put r.length", "12.5000"},
      {"box", "r.height = 0;put r.height", "0.0000"},
      {"box", "r.heightvertices = 1", "error 61"},
      {"box", "r.top = 0;put [r.top, r.bottom]", "[0, 1]"},
      // Flags count by their low 8 bits.
      {"box", "r.front = 256;put r.front", "0"},
      {"box", "r.back = -7;put r.back", "1"},
      {"cylinder", "r.numsegments = 1;put r.numsegments", "1"},
      {"cylinder", "r.numsegments = 0", "error 61"},
      {"cylinder", "r.topcap = 0;put [r.topcap, r.bottomcap]", "[0, 1]"},
      {"plane", "r.length = 0", "error 61"},
      {"plane", "r.widthvertices = 1", "error 61"},
      {"plane", "r.width = 3;put r.width", "3.0000"},
      {"plane", "r.name = \"x\"", "error 108"},
      {"plane", "r.teapot = 1", "error 55"},
  };
  for (const Case& c : cases) {
    const std::string statements =
        std::string("m = new(#quellarin3d);r = m.newModelResource(\"r\", #") + c.kind + ");" + c.set;
    EXPECT_EQ(replacingAll(authored(replacingAll(statements, ";", "\n")), "\n", " | "), c.expected) << statements;
  }
}

TEST(PrimitiveResources, ChainedModifiersAndDeadResources) {
  expectAuthored({
      {"m = new(#quellarin3d);a = m.newModelResource(\"a\", #box);b = m.newModelResource(\"b\", #sphere);"
       "a.modifier = b;put a.modifier;a.modifier = 0;put a.modifier;a.modifier = 3",
       "sphere(\"b\") | VOID | error 19"},
      // A chain that would lead back to the resource is refused.
      {"m = new(#quellarin3d);a = m.newModelResource(\"a\", #box);b = m.newModelResource(\"b\", #sphere);"
       "a.modifier = b;b.modifier = a",
       "error 121"},
      {"m = new(#quellarin3d);a = m.newModelResource(\"a\", #box);a.modifier = a", "error 121"},
      {"m = new(#quellarin3d);r = m.newModelResource(\"b\", #box);m.deleteModelResource(\"b\");put r;"
       "put [voidP(r), r = VOID];put r.length",
       "VOID | [1, 1] | error 116"},
  });
}

}  // namespace
}  // namespace ruvi

namespace ruvi {
namespace {

// A model shows its resource as the resource now is: a longer box meets a ray along its length sooner, and one
// whose front and back faces are switched off lets the ray through to the back of the world.
TEST(PrimitiveResources, ModelsShowTheChangedShape) {
  constexpr const char* kBox =
      "m = new(#quellarin3d);r = m.newModelResource(\"rb\", #box);b = m.newModel(\"b\", r);"
      "o = vector(0, 0, 500);d = vector(0, 0, -1);";
  expectAuthored({
      {std::string(kBox) + "put m.modelsUnderRay(o, d, #detailed)[1].distance;r.length = 200;"
                           "put m.modelsUnderRay(o, d, #detailed)[1].distance",
       "475.0000 | 400.0000"},
      {std::string(kBox) + "r.front = 0;r.back = 0;put m.modelsUnderRay(o, d)", "[]"},
      // Sizes whose squares pass single precision still bound their models, which rays meet: a sphere of radius
      // 1e20, and a box scaled 1e18 times in a group scaled a hundred times; they had no bounds and were never met.
      {"m = new(#quellarin3d);s = m.newModelResource(\"s\", #sphere);s.radius = 1.0e20;h = m.newModel(\"h\", s);"
       "put [h.boundingSphere[2] > 1.0e20, m.modelsUnderRay(vector(0, 0, 1.0e21), vector(0, 0, -1))];"
       "g = m.newGroup(\"g\");g.scale(100);b = m.newModel(\"b\", m.newModelResource(\"r\", #box));b.parent = g;"
       "b.scale(1.0e18);b.translate(0, 1.0e22, 0, #world);"
       "put [integer(b.boundingSphere[2] / 1.0e20), m.modelsUnderRay(vector(0, 1.0e22, 1.0e22), vector(0, 0, -1))]",
       "[1, [model(\"h\")]] | [43, [model(\"b\")]]"},
  });
  // A cap switched off takes its own shader with it: the body and the other cap keep theirs.
  constexpr const char* kCylinder =
      "m = new(#quellarin3d);r = m.newModelResource(\"rc\", #cylinder);c = m.newModel(\"c\", r);"
      "repeat with i = 1 to 3;c.shaderList[i] = m.newShader(\"s\" & i, #standard);end repeat;";
  expectAuthored({
      {std::string(kCylinder) + "r.bottomcap = 0;put c.shaderList;r.bottomcap = 1;put c.shaderList",
       "[shader(\"s1\"), shader(\"s2\")] | [shader(\"s1\"), shader(\"s2\"), shader(\"DefaultShader\")]"},
      {std::string(kCylinder) + "r.topcap = 0;put c.shaderList", "[shader(\"s1\"), shader(\"s3\")]"},
  });
}

}  // namespace
}  // namespace ruvi
