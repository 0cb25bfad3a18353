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
      // Motion blur's shader draws through the world's speed effect, and so answers its kind.
      {"m = new(#quellarin3d);s = m.newShader(\"b\", #blurmotion);put [s.type, s.nextShader, s.nextShader.type]",
       "[#blurmotion, blurmotion(\"\"), #blurmotion]"},
      // The programmable shader is not in the shader palette, so its name is empty.
      {"m = new(#quellarin3d);s = m.newShader(\"relief\", #parallaxMap);put string(s.nextShader)",
       "\"parallaxMap(\"\")\""},
      // A programmable shader followed by a painter takes the painter's type.
      {"m = new(#quellarin3d);s = m.newShader(\"b\", #normalMap);p = m.newShader(\"p\", #painter);"
       "n = s.nextShader;n.nextShader = p.nextShader;put n.type",
       "#painter"},
      // It keeps no colours of its own: they read as black and setting them changes nothing.
      {"m = new(#quellarin3d);n = m.newShader(\"f\", #fresnel).nextShader;n.diffuse = rgb(9, 9, 9);"
       "put [n.emissive, n.ambient, n.diffuse, n.specular]",
       "[rgb(0, 0, 0), rgb(0, 0, 0), rgb(0, 0, 0), rgb(0, 0, 0)]"},
  });
}

// The module turns a grey bump map into a normal map: each pixel leans away from a higher right or upper neighbour,
// and a flat map faces straight out.
TEST(ProgrammableShaders, ABumpMapBecomesANormalMap) {
  expectAuthored({
      {"i = image(3, 2, 8);o = bumpMapToNormalMap(i, 2);put [o.width, o.height, o.depth, o.getPixel(2, 1)]",
       "[3, 2, 32, rgb(127, 127, 255)]"},
      {"i = image(3, 2, 8);i.setPixel(1, 1, 200);o = bumpMapToNormalMap(i, 2);"
       "put [o.getPixel(0, 1), o.getPixel(1, 1), o.getPixel(1, 0), o.getPixel(2, 1)]",
       "[rgb(127, 19, 196), rgb(209, 209, 179), rgb(127, 127, 255), rgb(127, 127, 255)]"},
      // Nothing lies beyond the first row and the last column, so a raised pixel there leans out both ways.
      {"i = image(2, 1, 8);i.setPixel(1, 0, 255);put bumpMapToNormalMap(i, 1).getPixel(1, 0)", "rgb(201, 201, 201)"},
      {"put bumpMapToNormalMap(image(2, 2, 8))", "error 25"},
      // Below 8 bits a pixel's height is the byte that holds it, so no pixel is read from another row or beyond the
      // image: a white row above a black one, and a white map of 4 bits.
      {"i = image(64, 2, 1);i.fill(rect(0, 1, 64, 2), rgb(0, 0, 0));o = bumpMapToNormalMap(i, 1);"
       "put [o.getPixel(40, 0), o.getPixel(20, 1), o.getPixel(63, 1)]",
       "[rgb(127, 127, 255), rgb(217, 127, 217), rgb(201, 201, 201)]"},
      {"put bumpMapToNormalMap(image(640, 480, 4), 3).getPixel(600, 479)", "rgb(127, 127, 255)"},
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
