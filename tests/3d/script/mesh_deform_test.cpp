// The mesh deform modifier through scripts: the meshes of a model's resource as lists, read and written through
// chains of mesh, face and texture-layer steps. The plane of these cases shows its back side alone: one mesh of four
// vertices and two faces.
#include <gtest/gtest.h>

#include "support/authored_cases.h"

namespace ruvi {
namespace {

// D stands for the model's deform modifier, reached through the model.
std::string throughDeform(const std::string& statements) {
  return "m = new(#quellarin3d);r = m.newModelResource(\"r\", #plane, #back);b = m.newModel(\"b\", r);"
         "b.addModifier(#meshDeform);" +
         replacingAll(statements, "D.", "b.meshDeform.");
}

TEST(MeshDeform, MeshesReadAsLists) {
  expectAuthored({
      {throughDeform("put [b.modifier, D.mesh.count, D.face.count, D.mesh[1].vertexList.count, "
                     "D.mesh[1].face.count];put D.mesh[1].vertexList;put [D.mesh[1].face[2], D.mesh[1].face[3]];"
                     "put [D.mesh[1].normalList[1], D.mesh[1].vertexList[0], D.mesh[1].vertexList[9]]"),
       "[[#meshDeform], 1, 2, 4, 2] | [vector(0.5000, -0.5000, 0.0000), vector(-0.5000, -0.5000, 0.0000), "
       "vector(0.5000, 0.5000, 0.0000), vector(-0.5000, 0.5000, 0.0000)] | [[3, 4, 1], [0, 0, 0]] | "
       "[vector(0.0000, 0.0000, 1.0000), vector(0.0000, 0.0000, 0.0000), vector(0.0000, 0.0000, 0.0000)]"},
      // The edge opposite the second corner of the first face is the second face's; no face lies across the others.
      {throughDeform("put [D.mesh[1].face[1].neighbor[2], D.mesh[1].face[1].neighbor[1], D.mesh[1].neighbor[1]]"),
       "[[[1, 2, 1, 1]], [], VOID]"},
      {throughDeform("e = r.modifier;put [ilk(e), e.type, string(e), e.mesh.count, D.mesh[5].vertexList]"),
       "[#meshDeform, #meshDeform, \"genDeform(\"\")\", 1, []]"},
      // The meshes are those the model will draw: a parameter set before or after the modifier came builds them
      // again at once, with no update of the model in between.
      {"m = new(#quellarin3d);r = m.newModelResource(\"r\", #plane);b = m.newModel(\"b\", r);r.width = 4;"
       "b.addModifier(#meshDeform);put b.meshDeform.mesh[1].vertexList[1];r.length = 6;"
       "put b.meshDeform.mesh[1].vertexList[1]",
       "vector(2.0000, -0.5000, 0.0000) | vector(2.0000, -3.0000, 0.0000)"},
      {throughDeform("put D.mesh[1].teapot"), "error 55"},
      {throughDeform("D.mesh[1].GenerateNormals()"), "error 5"},
  });
}

TEST(MeshDeform, WritesChangeTheEntriesNamedAndTheModelFollows) {
  expectAuthored({
      // One entry by its number, or the first ones from a list; the model's bounds follow the moved vertex.
      {throughDeform("D.mesh[1].vertexList[3] = vector(5, 6, 7);put D.mesh[1].vertexList;"
                     "D.mesh[1].vertexList = [vector(1, 0, 0), vector(0, 1, 0)];put D.mesh[1].vertexList;"
                     "put b.boundingSphere[2] > 5"),
       "[vector(0.5000, -0.5000, 0.0000), vector(-0.5000, -0.5000, 0.0000), vector(5.0000, 6.0000, 7.0000), "
       "vector(-0.5000, 0.5000, 0.0000)] | [vector(1.0000, 0.0000, 0.0000), vector(0.0000, 1.0000, 0.0000), "
       "vector(5.0000, 6.0000, 7.0000), vector(-0.5000, 0.5000, 0.0000)] | 1"},
      // Past the end, and below the first, nothing is written.
      {throughDeform("D.mesh[1].vertexList[9] = vector(1, 1, 1);D.mesh[1].vertexList[0] = vector(1, 1, 1);"
                     "D.mesh[1].normalList[2] = vector(0, 1, 0);put [D.mesh[1].vertexList.count, "
                     "D.mesh[1].normalList[2], D.mesh[1].normalList[1]]"),
       "[4, vector(0.0000, 1.0000, 0.0000), vector(0.0000, 0.0000, 1.0000)]"},
      // The plane has no colours: the list is empty and writing it changes nothing.
      {throughDeform("D.mesh[1].colorList[1] = rgb(255, 0, 0);put [D.mesh[1].colorList, D.mesh[1].colorList.count]"),
       "[[], 0]"},
      {throughDeform("D.mesh[1].vertexList = [vector(1, 0, 0), 7]"), "error 119"},
      // Colours are written as the player shows them: an index colour becomes the colour of that index.
      {"m = new(#quellarin3d);r = m.newMesh(\"tri\", 1, 3, 0, 1);"
       "r.vertexList = [vector(0, 0, 0), vector(1, 0, 0), vector(0, 1, 0)];r.colorList = [rgb(10, 20, 30)];"
       "r.face[1].vertices = [1, 2, 3];r.face[1].colors = [1, 1, 1];r.build();b = m.newModel(\"b\", r);"
       "b.addModifier(#meshDeform);put b.meshDeform.mesh[1].colorList;"
       "b.meshDeform.mesh[1].colorList[2] = rgb(200, 100, 50);b.meshDeform.mesh[1].colorList[3] = paletteIndex(0);"
       "put b.meshDeform.mesh[1].colorList",
       "[rgb(10, 20, 30), rgb(10, 20, 30), rgb(10, 20, 30)] | [rgb(10, 20, 30), rgb(200, 100, 50), "
       "rgb(255, 255, 255)]"},
  });
}

// A vertex or normal reached by a chain takes a component set in it, and a method that changes it in place, where
// it lives: in the deform modifier's mesh, whose model's bounds follow, and in a mesh resource, in Ormel and
// JavaScript; a number that is none is refused. Before, each went to a copy of the vector and was lost without a word.
TEST(MeshDeform, AVectorReachedByAChainChangesWhereItLives) {
  const std::string mesh =
      "m = new(#quellarin3d);r = m.newMesh(\"tri\", 1, 3, 1);"
      "r.vertexList = [vector(0, 0, 0), vector(1, 0, 0), vector(0, 1, 0)];";
  expectAuthored({
      {throughDeform("D.mesh[1].vertexList[3].x = 9;D.mesh[1].normalList[1] = vector(0, 3, 4);"
                     "D.mesh[1].normalList[1].normalize();put [D.mesh[1].vertexList[3], D.mesh[1].normalList[1]];"
                     "put [b.boundingSphere[2] > 4, D.mesh[1].vertexList[3].x, D.mesh[1].vertexList[3][1]];"
                     "D.mesh[1].vertexList[3].y = sqrt(-1)"),
       "[vector(9.0000, 0.5000, 0.0000), vector(0.0000, 0.6000, 0.8000)] | [1, 9.0000, 9.0000] | error 61"},
      {mesh + "r.vertexList[2].x = 20;r.normalList[1] = vector(0, 0, 2);r.normalList[1].normalize();"
              "put [r.vertexList[2], r.normalList[1]]",
       "[vector(20.0000, 0.0000, 0.0000), vector(0.0000, 0.0000, 1.0000)]"},
      {mesh + "j = new(#script);j.scriptType = #movie;j.scriptSyntax = #javascript;"
              "j.scriptText = \"function go(r) { r.vertexList[2].y = 7 }\";go(r);put r.vertexList[2]",
       "vector(1.0000, 7.0000, 0.0000)"},
  });
}

// So does a colour's channel, or one number of a texture coordinate's pair, in a mesh resource (its list or a layer's)
// and in the deform modifier's mesh, the pair's other number kept. Before, each went to a copy and was lost without a
// word.
TEST(MeshDeform, AColourOrCoordinateReachedByAChainChangesWhereItLives) {
  expectAuthored({
      {"m = new(#quellarin3d);r = m.newMesh(\"tri\", 1, 3, 0, 1, 2);"
       "r.vertexList = [vector(0, 0, 0), vector(1, 0, 0), vector(0, 1, 0)];r.colorList = [rgb(10, 20, 30)];"
       "r.textureCoordinateList = [[0.1, 0.2], [0.3, 0.4]];r.face[1].vertices = [1, 2, 3];r.face[1].colors = [1, 1, 1];"
       "r.build();r.colorList[1].red = 99;r.textureCoordinateList[2][1] = 0.9;"
       "r.textureLayer[1].textureCoordinateList[1][2] = 0.8;"
       "put [r.colorList[1], r.textureCoordinateList[2], r.textureCoordinateList[1]];b = m.newModel(\"b\", "
       "r);b.addModifier(#meshDeform);"
       "d = b.meshDeform.mesh[1];b.meshDeform.mesh[1].colorList[2].green = 77;"
       "b.meshDeform.mesh[1].textureCoordinateList[3][2] = 0.5;put [d.colorList[2], d.textureCoordinateList[3][2]]",
       "[rgb(99, 20, 30), [0.9000, 0.4000], [0.1000, 0.8000]] | [rgb(99, 77, 30), 0.5000]"},
      // In JavaScript too, through two indexes, in the mesh and in the deform modifier's; a number refused there is
      // refused. Before, JavaScript set the number in a copy of the pair and the mesh kept its own.
      {"m = new(#quellarin3d);r = m.newMesh(\"tri\", 1, 3, 0, 0, 2);"
       "r.vertexList = [vector(0, 0, 0), vector(1, 0, 0), vector(0, 1, 0)];r.textureCoordinateList = [[0.1, 0.2], "
       "[0.3, 0.4]];r.face[1].vertices = [1, 2, 3];r.build();b = m.newModel(\"b\", r);b.addModifier(#meshDeform);"
       "j = new(#script);j.scriptType = #movie;j.scriptSyntax = #javascript;j.scriptText = \"function go(x, r, d) { "
       "r.textureCoordinateList[2][1] = 0.9, d.mesh[1].textureCoordinateList[1][2] = 0.5 }\" & RETURN & "
       "\"function bad(x, r) { r.textureCoordinateList[1][1] = 'q' }\";go(0, r, b.meshDeform);"
       "put [r.textureCoordinateList[2], b.meshDeform.mesh[1].textureCoordinateList[1]];bad(0, r)",
       "[[0.9000, 0.4000], [0.1000, 0.5000]] | error 9"},
  });
}

TEST(MeshDeform, TextureLayersTakeCoordinatesAndGrowByOne) {
  const std::string add = "D.mesh[1].textureLayer[1].add();";
  std::string eightMore;
  for (int i = 0; i < 8; ++i) eightMore += add;
  expectAuthored({
      {throughDeform("D.mesh[1].textureCoordinateList[2] = [0.25, 0.75];"
                     "put [D.mesh[1].textureCoordinateList[2], D.mesh[1].textureLayer[1].textureCoordinateList[2]];"
                     "D.mesh[1].textureCoordinateList[1] = [1]"),
       "[[0.2500, 0.7500], [0.2500, 0.7500]] | error 19"},
      // A new layer reads 0 everywhere and the others keep theirs; eight are the most a mesh has.
      {throughDeform(add +
                     "put D.mesh[1].textureLayer.count;put [D.mesh[1].textureLayer[2].textureCoordinateList, "
                     "D.mesh[1].textureLayer[2].textureCoordinateList.count, "
                     "D.mesh[1].textureCoordinateList[1]];" +
                     eightMore + "put [D.mesh[1].textureLayer.count, D.mesh[1].vertexList[3]]"),
       "2 | [[[0.0000, 0.0000], [0.0000, 0.0000], [0.0000, 0.0000], [0.0000, 0.0000]], 4, [0.9999, 0.0001]] | "
       "[8, vector(0.5000, 0.5000, 0.0000)]"},
      {throughDeform("D.mesh[2].textureLayer[1].add()"), "error 61"},
  });
}

}  // namespace
}  // namespace ruvi
