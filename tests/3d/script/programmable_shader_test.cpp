// Programmable shaders as scripts see them: the effect properties that shaders of one kind share, the lists of
// lights their effect may use, and their type, ilk and string form.
#include <gtest/gtest.h>

#include "support/authored_cases.h"

namespace ruvi {
namespace {

TEST(ProgrammableShaders, KindsDrawThroughAProgrammableShaderBehindAStandardOne) {
  expectAuthored({
      {"m = new(#quellarin3d);s = m.newShader(\"f\", #fresnel);n = s.nextShader;"
       "put [s.type, n.type, ilk(n) = #normalmap, ilk(n, #normalmap), ilk(n, #shader)];put n.dbgPropList()",
       "[#fresnel, #fresnel, 1, 1, 0] | [#name, #type, #nextShader]"},
      // The programmable shader is not in the shader palette, so its name is empty.
      {"m = new(#quellarin3d);s = m.newShader(\"relief\", #parallaxMap);put string(s.nextShader)",
       "\"parallaxMap(\"\")\""},
      // A programmable shader followed by a painter takes the painter's type.
      {"m = new(#quellarin3d);s = m.newShader(\"b\", #normalMap);p = m.newShader(\"p\", #painter);"
       "n = s.nextShader;n.nextShader = p.nextShader;put n.type",
       "#painter"},
  });
}

TEST(ProgrammableShaders, EffectPropertiesAreSharedByTheShadersOfAKind) {
  expectAuthored({
      // The parallax height is kept in single precision.
      {"m = new(#quellarin3d);a = m.newShader(\"a\", #parallaxMap);b = m.newShader(\"b\", #parallaxMap);"
       "put a.parallaxHeight * 1000000000;a.nextShader.parallaxHeight = 0.05;put b.parallaxHeight * 1000000000",
       "35000000.1490 | 50000000.7451"},
      {"m = new(#quellarin3d);s = m.newShader(\"f\", #fresnel);n = s.nextShader;put n.fresnelBias", "error 55"},
      {"m = new(#quellarin3d);s = m.newShader(\"f\", #fresnel);n = s.nextShader;n.fresnelBias = 0.25;"
       "n.count = 3;put [n.fresnelBias, n.count, s.fresnelBias]",
       "[0.2500, 3, 0.2500]"},
      // Strings, symbols and lists are no effect values; a vector is refused by the effect's store.
      {"m = new(#quellarin3d);n = m.newShader(\"f\", #fresnel).nextShader;n.eta = \"x\"", "error 121"},
      {"m = new(#quellarin3d);n = m.newShader(\"f\", #fresnel).nextShader;n.eta = vector(1, 2, 3)", "error 55"},
      {"m = new(#quellarin3d);n = m.newShader(\"f\", #fresnel).nextShader;n.name = \"g\"", "error 108"},
      {"m = new(#quellarin3d);n = m.newShader(\"f\", #fresnel).nextShader;put n.blend", "error 55"},
  });
}

TEST(ProgrammableShaders, LightListsHoldTheLightsOfTheWorld) {
  expectAuthored({
      {"m = new(#quellarin3d);n = m.newShader(\"f\", #fresnel).nextShader;a = m.newLight(\"a\", #point);"
       "b = m.newLight(\"b\", #spot);n.lightInclusionList = [a, b];put n.lightInclusionList;"
       "n.lightInclusionList = a;put n.lightInclusionList.count;n.lightInclusionList = [];"
       "put [n.lightInclusionList, n.lightExclusionList]",
       "[light(\"a\"), light(\"b\")] | 2 | [[], []]"},
      {"m = new(#quellarin3d);n = m.newShader(\"f\", #fresnel).nextShader;n.lightExclusionList = [1]", "error 19"},
      // A light deleted from its world leaves the lists.
      {"m = new(#quellarin3d);n = m.newShader(\"f\", #fresnel).nextShader;a = m.newLight(\"a\", #point);"
       "n.lightExclusionList = [a];m.deleteLight(\"a\");put n.lightExclusionList",
       "[]"},
  });
}

}  // namespace
}  // namespace ruvi
