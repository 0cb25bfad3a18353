// Mesh resources as scripts write them: their size, their lists of vertices, normals, colours and texture
// coordinates, faces reached through chains, the methods that size, build and light them, and a built mesh hit by a
// ray.
#include <gtest/gtest.h>

#include "support/authored_cases.h"

namespace ruvi {
namespace {

std::string withMesh(std::string_view counts, std::string_view statements) {
  return "m = new(#quellarin3d);r = m.newMesh(\"tri\", " + std::string(counts) + ");" + std::string(statements);
}

TEST(MeshResource, SizesAndStringForms) {
  expectAuthored({
      {withMesh("10, 8",
                "put [r, r.type, ilk(r)];put [r.vertexList.count, r.normalList.count, r.colorList.count, "
                "r.face.count, r.textureLayer.count]"),
       "[mesh(\"tri\"), #mesh, #mesh] | [8, 10, 0, 10, 0]"},
      {withMesh("1, 3, 0, 0, 4", "put [r.textureLayer.count, r.textureCoordinateList.count, r.texcoordList[4]]"),
       "[1, 4, [0.0000, 0.0000]]"},
      {withMesh("1, 3, 0, 2",
                "r.allocate(2, 3, 0, 0, 5, 3);put [r.face.count, r.textureLayer.count, "
                "r.textureLayer[3].textureCoordinateList.count, r.colorList.count]"),
       "[2, 3, 5, 0]"},
      // A living mesh lists no properties for debugging.
      {withMesh("1, 3", "put r.dbgPropList()"), "[]"},
      // Counts the mesh refuses take the new mesh away again; a place in place of a name makes none.
      {"m = new(#quellarin3d);r = m.newMesh(\"bad\", -1, 3)", "error 61"},
      {"m = new(#quellarin3d);put m.newMesh(1, 1, 3);put m.newMesh(\"x\", 1)", "VOID | error 25"},
  });
}

TEST(MeshResource, AllocationRefusals) {
  expectAuthored({
      {withMesh("1, 3", "r.allocate(1)"), "error 25"},
      // Negative counts and more than 16 layers are refused, and the mesh keeps its size and its data.
      {withMesh("1, 3", "r.allocate(-2, 3)"), "error 61"},
      {withMesh("1, 3", "r.vertexList = [vector(1, 2, 3)];r.allocate(1, 3, 0, 0, 2, 17);put r.vertexList[1]"),
       "error 61"},
      {withMesh("1, 3", "r.allocate(1, 3, 0, 0, 2, 16, 99, 99);put r.textureLayer.count"), "16"},
      {withMesh("1, 3", "r.allocate(1, #big)"), "error 7"},
  });
}

// Counts beyond what a mesh may take are refused before anything is allocated, and the mesh keeps its lists; a build
// of more render vertices in one material than a mesh addresses, here 23,334 faces of three corners with a normal
// each, is refused and keeps what was built before, which rays still meet.
TEST(MeshResource, SizesTheEngineCannotBuild) {
  expectRefusedUnchanged(
      "m, r",
      "m = new(#quellarin3d);r = m.newMesh(\"r\", 1, 3);r.vertexList = [vector(-9, -9, 0), vector(9, -9, 0), "
      "vector(0, 9, 0)];r.face[1].vertices = [1, 2, 3];r.build();m.newModel(\"a\", r)",
      "put r.vertexList;put m.modelsUnderRay(vector(0, 0, 500), vector(0, 0, -1))",
      {
          "r.allocate(100000000, 100000000)",
          "r.allocate(1, 3, 0, 0, 100000000, 16)",
          "r.allocate(23334, 3);r.vertexList = [vector(-9, -9, 0), vector(9, -9, 0), vector(0, 9, 0)];"
          "repeat with i = 1 to 23334\nr.face[i].vertices = [1, 2, 3]\nend repeat;r.generateNormals(#flat);"
          "r.build()",
      });
}

TEST(MeshResource, VertexAndNormalLists) {
  expectAuthored({
      {withMesh("1, 3", "r.vertexList = [vector(1, 2, 3)];put r.vertexList;put [r.vertexList[0], r.vertexList[9]]"),
       "[vector(1.0000, 2.0000, 3.0000), vector(0.0000, 0.0000, 0.0000), vector(0.0000, 0.0000, 0.0000)] | "
       "[vector(0.0000, 0.0000, 0.0000), vector(0.0000, 0.0000, 0.0000)]"},
      // A list with an item that is no vector writes nothing.
      {withMesh("1, 3", "r.vertexList = [vector(1, 1, 1), 5]"), "error 19"},
      {withMesh("1, 3", "r.vertexList = [vector(1, 1, 1), 5]\nput r.vertexList[1]"), "error 19"},
      {withMesh("1, 3", "r.normalList[2] = vector(0, 0, 1);put r.normalList[2];r.normalList[2] = 4"),
       "vector(0.0000, 0.0000, 1.0000) | error 119"},
      {withMesh("1, 3", "r.vertexList = [vector(1, 1, 1), vector(2, 2, 2), vector(3, 3, 3), vector(4, 4, 4)]"),
       "error 60"},
      {withMesh("1, 3", "r.vertexList[0] = vector(9, 9, 9);put r.vertexList[1]"), "vector(0.0000, 0.0000, 0.0000)"},
  });
}

TEST(MeshResource, ColoursAndTextureCoordinates) {
  expectAuthored({
      {withMesh("1, 3, 0, 2",
                "r.colorList = [rgb(255, 128, 0)];r.colorList[2] = rgb(1, 2, 3);put r.colorList;"
                "put [r.colorList[0], r.colorList[3]]"),
       "[rgb(255, 128, 0), rgb(1, 2, 3)] | [VOID, paletteIndex(0)]"},
      {withMesh("1, 3, 0, 2", "r.colorList = [rgb(1, 1, 1), #red]"), "error 19"},
      {withMesh("1, 3, 0, 2", "r.colorList[1] = 7"), "error 105"},
      // A colour past the list is refused, as a vertex there is, and the list stays as it was.
      {withMesh("1, 3, 0, 2", "r.colorList[3] = rgb(1, 2, 3)"), "error 60"},
      {withMesh("1, 3", "r.colorList[1] = rgb(1, 2, 3)"), "error 60"},
      {withMesh("1, 3, 0, 2", "r.colorList = [rgb(1, 1, 1), rgb(2, 2, 2), rgb(3, 3, 3)]"), "error 60"},
      {withMesh("1, 3, 0, 0, 2",
                "r.textureCoordinateList = [[0.5, 0.25], [1, 2]];put r.textureCoordinateList;"
                "r.texcoordList[2] = [3, 4];put r.textureLayer[1].textureCoordinateList[2]"),
       "[[0.5000, 0.2500], [1.0000, 2.0000]] | [3.0000, 4.0000]"},
      {withMesh("1, 3, 0, 0, 2", "r.textureCoordinateList = [[1, 2, 3]]"), "error 19"},
      {withMesh("1, 3, 0, 0, 2", "put r.textureLayer[0].textureCoordinateList"), "error 60"},
      {withMesh("1, 3, 0, 0, 2", "put r.textureLayer[2].textureCoordinateList"), "error 60"},
      {withMesh("1, 3", "put r.textureCoordinateList"), "error 60"},
  });
}

TEST(MeshResource, FacesThroughChains) {
  expectAuthored({
      {withMesh("2, 3",
                "r.face[1].vertices = [1, 2, 3];put [r.face[1].vertices, r.face[2].vertices];"
                "r.face[1].vertices = [3, 1, 99];put r.face[1].vertices"),
       "[[1, 2, 3], [1, 1, 1]] | [3, 1, 3]"},
      {withMesh("2, 3", "put r.face[0].vertices"), "error 61"},
      {withMesh("2, 3", "put r.face[3].vertices"), "error 61"},
      {withMesh("2, 3", "r.face[1].vertices = [1, 2]"), "error 19"},
      // A face that is not there takes nothing, and says nothing.
      {withMesh("2, 3", "r.face[7].vertices = [1, 2, 3];put r.face[1].vertices"), "[1, 1, 1]"},
      {withMesh("2, 3", "r.face[1].normals = [2, 3, 1];put [r.face[1].normals, r.face[1].colors]"),
       "[[2, 3, 1], [0, 0, 0]]"},
      {withMesh("1, 3, 0, 4", "r.face[1].colors = [4, 2, 9];put r.face[1].colors"), "[4, 2, 9]"},
      // One corner by its place, read or set, the others kept, as the face's list in a variable answers; a place
      // beyond the three is refused. Before, the index was not looked at: a read gave the whole list and a write
      // of one number was refused as a list of the wrong kind.
      {withMesh("1, 3, 3",
                "r.face[1].vertices = [1, 2, 3];r.face[1].normals = [1, 2, 3];"
                "put [r.face[1].vertices[2], r.face[1].normals[3]];r.face[1].vertices[3] = 1;"
                "r.face[1].normals[1] = 3;put [r.face[1].vertices, r.face[1].normals];"
                "r.face[1].vertices[4] = 2"),
       "[2, 3] | [[1, 2, 1], [3, 2, 3]] | error 60"},
      {withMesh("2, 3", "put r.face"), "error 55"},
      {withMesh("2, 3", "put r.face[1].vertexList"), "error 55"},
      {withMesh("2, 3", "put r.vertices"), "error 55"},
      {withMesh("2, 3", "put r.face[1].textureLayer[1].vertices"), "error 55"},
      // A third step is refused, and the player reads the second as a property, which no layer has.
      {withMesh("2, 3", "put r.face[1].textureLayer[1].textureLayer[1].vertices"), "error 55"},
  });
}

TEST(MeshResource, FaceCoordinatesChooseTheirLayer) {
  // Three layers of four coordinates: each layer of face 1 takes corners of its own.
  expectAuthored({
      {withMesh("1, 3",
                "r.allocate(1, 3, 0, 0, 4, 3);r.face[1].textureLayer[2].textureCoordinates = [2, 3, 4];"
                "r.face[1].textureCoordinates[3] = [4, 4, 1];r.face[1].texcoords = [1, 2, 1];"
                "put [r.face[1].textureCoordinates, r.face[1].textureLayer[2].textureCoordinates, "
                "r.face[1].textureLayer[3].texcoords]"),
       "[[1, 2, 1], [2, 3, 4], [4, 4, 1]]"},
      {withMesh("1, 3", "r.allocate(1, 3, 0, 0, 4, 3);put r.face[1].textureLayer[4].textureCoordinates"), "error 60"},
      {withMesh("1, 3",
                "r.allocate(1, 3, 0, 0, 4, 3);r.face[1].textureLayer[2].textureCoordinates = [5, 1, 1];"
                "put r.face[1].textureLayer[2].textureCoordinates"),
       "[1, 1, 1]"},
  });
}

TEST(MeshResource, FaceShadersAndBuilding) {
  expectAuthored({
      {withMesh("1, 3",
                "put r.face[1].shader;s = m.newShader(\"red\", #standard);r.face[1].shader = s;"
                "put r.face[1].shader;r.face[1].shader = 3"),
       "shader(\"DefaultShader\") | shader(\"red\") | error 121"},
      {withMesh("1, 3", "put r.build();r.generateNormals(#wavy)"), "0 | error 113"},
      {withMesh("1, 3", "r.generateNormals()"), "error 22"},
      // Faces that repeat a vertex build nothing, and their normals cannot be made.
      {withMesh("1, 3", "put r.build();r.generateNormals(#flat)"), "0 | error 116"},
  });
}

TEST(MeshResource, DeadMeshes) {
  expectAuthored({
      {withMesh("1, 3", "m.deleteModelResource(\"tri\");put r;put [voidP(r)];put r.vertexList"),
       "VOID | [1] | error 116"},
      {withMesh("1, 3", "m.deleteModelResource(\"tri\");r.build()"), "error 116"},
      {withMesh("1, 3", "m.deleteModelResource(\"tri\");r.vertexList = []"), "error 116"},
  });
}

// Models of meshes that hold nothing to meet, one built with no faces, one never built and one whose first build
// was refused, are passed by, and the ray still meets the box behind them; it answered a failure for the whole world.
TEST(MeshResource, RaysPassModelsOfMeshesThatHoldNothing) {
  AuthoringSession session;
  const auto run = [&](const std::string& statements) {
    return session.run(replacingAll("global m, big;" + statements, ";", "\n"));
  };
  EXPECT_EQ(
      run("m = new(#quellarin3d);m.newModel(\"k\", m.newModelResource(\"r\", #box));"
          "z = m.newMesh(\"z\", 0, 0);z.build();m.newModel(\"z\", z);m.newModel(\"u\", m.newMesh(\"u\", 1, 3));"
          "big = m.newMesh(\"big\", 23334, 3);big.vertexList = [vector(-9, -9, 0), vector(9, -9, 0), vector(0, 9, 0)];"
          "repeat with i = 1 to 23334\nbig.face[i].vertices = [1, 2, 3]\nend repeat;big.generateNormals(#flat);"
          "m.newModel(\"big\", big)"),
      "");
  EXPECT_EQ(run("big.build()"), "error 61");
  EXPECT_EQ(run("d = vector(0, 0, -1);put m.modelsUnderRay(vector(0, 0, 500), d);"
                "put m.modelsUnderRay(vector(0, 0, 500), d, [#modelList: [m.model(\"u\"), m.model(\"big\")]])"),
            "[model(\"k\")]\n[]");
}

// A triangle written by script, lit by its own face normal and built, is met by a ray through it and missed by one
// beside it.
TEST(MeshResource, BuiltMeshMeetsARay) {
  constexpr const char* kTriangle =
      "r.vertexList = [vector(0, 0, 0), vector(10, 0, 0), vector(0, 10, 0)];r.face[1].vertices = [1, 2, 3];"
      "r.generateNormals(#flat);r.build();t = m.newModel(\"t\", r);d = vector(0, 0, -1);";
  expectAuthored({
      {withMesh("1, 3", std::string(kTriangle) +
                            "put [r.normalList[1], r.face[1].normals];h = m.modelsUnderRay(vector(2, 2, 50), d, "
                            "#detailed);put [h.count, h[1].distance, h[1].model];put m.modelsUnderRay(vector(8, 8, "
                            "50), d)"),
       "[vector(0.0000, 0.0000, 1.0000), [1, 1, 1]] | [1, 50.0000, model(\"t\")] | []"},
      // Moving a vertex of the built mesh moves what the ray meets, with no new build.
      {withMesh("1, 3", std::string(kTriangle) +
                            "r.vertexList[1] = vector(0, 0, -30);put m.modelsUnderRay(vector(2, 2, 50), d, "
                            "#detailed)[1].distance"),
       "68.0000"},
      // So does a whole list set at once, after a ray and the bounds were taken at the old place.
      {withMesh("1, 3", std::string(kTriangle) +
                            "put [m.modelsUnderRay(vector(2, 2, 50), d).count, t.boundingSphere[1].x];"
                            "r.vertexList = [vector(100, 0, 0), vector(110, 0, 0), vector(100, 10, 0)];"
                            "put [m.modelsUnderRay(vector(2, 2, 50), d).count, m.modelsUnderRay(vector(102, 2, 50), "
                            "d).count, t.boundingSphere[1].x > 100]"),
       "[1, 5.0000] | [0, 1, 1]"},
      // The mesh goes with its model into another member's world, through a world file, and is met there too.
      {withMesh("1, 3", std::string(kTriangle) +
                            "n = new(#quellarin3d);c = n.cloneModelFromCastmember(\"t2\", \"t\", m);put c.resource;"
                            "put n.modelsUnderRay(vector(2, 2, 50), d)"),
       "mesh(\"tri\") | [model(\"t2\")]"},
  });
}

}  // namespace
}  // namespace ruvi
