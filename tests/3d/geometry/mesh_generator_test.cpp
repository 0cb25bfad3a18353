// Author meshes compiled into render meshes, and the mesh generator that scripts fill: counts, sharing of render
// vertices, materials, edits after a build and the faces that build nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "3d/geometry/authoring/mesh_compiler.h"
#include "3d/geometry/authoring/mesh_generator.h"
#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"
#include "support/core_world.h"

namespace ruvi {
namespace {

using World = testing_core::CoreWorld;

// Two triangles sharing the edge 1-2, with one normal a position or one a face.
Ref<CQLXAuthorMeshGroup> twoTriangles(bool flat, uint32_t secondMaterial = 0) {
  QLXAuthorMeshDesc desc;
  desc.numPositions = 4, desc.numFaces = 2, desc.numNormals = flat ? 2 : 4;
  auto mesh = makeRef<CQLXAuthorMesh>();
  EXPECT_EQ(mesh->Allocate(&desc), qlx::kOk);
  // The shared edge runs from 1 to 2 in the first face and from 2 to 1 in the second, so both
  // triangles face the same way.
  const uint32_t corners[2][3] = {{0, 1, 2}, {2, 1, 3}};
  for (uint32_t f = 0; f < 2; ++f) {
    // The face starts with null pointers and GetFace aims it at the mesh's storage, so the
    // assignments below write into the mesh itself.
    QLXAuthorFace face(nullptr, nullptr, nullptr);
    mesh->GetFace(f, &face);
    for (uint32_t c = 0; c < 3; ++c) {
      face.position(c) = corners[f][c];
      // Flat corners take the face's number as their normal, so positions 1 and 2 meet with two
      // different normals and cannot share a render vertex: 6 vertices instead of 4.
      face.normal(c) = flat ? f : corners[f][c];
    }
    face.material() = f == 1 ? secondMaterial : 0;
  }
  auto group = makeRef<CQLXAuthorMeshGroup>();
  group->Allocate(1);
  group->SetMesh(0, mesh.get());
  return group;
}

TEST(MeshCompiler, SharesRenderVerticesThatMatchWhole) {
  struct Case {
    bool flat;
    uint32_t secondMaterial, meshes, firstVertices;
  };
  for (const Case c : {Case{false, 0, 1, 4}, Case{true, 0, 1, 6}, Case{false, 2, 3, 3}}) {
    std::unique_ptr<QLXMeshGroup> group;
    std::unique_ptr<QLXVertexMapGroup> map;
    CQLXMeshCompiler compiler;
    // The temporary reference to the author group ends with this statement, before the group and
    // the map are read.
    ASSERT_EQ(compiler.Compile(twoTriangles(c.flat, c.secondMaterial).get(), &QLXMeshInterleavedFactory::Shared(),
                               &group, 1, nullptr, &map),
              qlx::kOk);
    // The compiler makes a mesh for each number up to the highest material. Materials 0 and 2 give
    // 3 meshes, and mesh 1 stays empty so that a mesh's index is still its material.
    ASSERT_EQ(group->GetNumMeshes(), c.meshes);
    EXPECT_EQ(group->GetMesh(0)->GetNumVertices(), c.firstVertices);
    if (c.meshes == 3) {
      EXPECT_EQ(group->GetMesh(1)->GetNumVertices(), 0u);
      EXPECT_EQ(group->GetMesh(2)->GetNumFaces(), 1u);
    }
    // Position 1 lies on both triangles: one render vertex when they share everything, two otherwise.
    EXPECT_EQ(map->GetMap(0)->GetNumEntries(1), c.firstVertices == 4 ? 1u : 2u);
  }
  // The input is that of the first case above. Passing 0 where that call passed 1 is what makes
  // this one fail.
  std::unique_ptr<QLXMeshGroup> group;
  std::unique_ptr<QLXVertexMapGroup> map;
  EXPECT_EQ(CQLXMeshCompiler().Compile(twoTriangles(false).get(), &QLXMeshInterleavedFactory::Shared(), &group, 0,
                                       nullptr, &map),
            qlx::kFailed);
}

// A unit cube of 8 positions and 12 faces, with the materials given face by face.
void fillCube(CQLXMeshGenerator& generator, const std::vector<uint32_t>& materials) {
  QLXAuthorMeshDesc desc;
  desc.numPositions = 8, desc.numFaces = 12;
  // A failed ASSERT here returns from this helper alone, and the test that called it runs on.
  ASSERT_EQ(generator.Allocate(&desc), qlx::kOk);
  // Allocate writes back into the description: numNormals was left unset and comes back as 12, one
  // for each face.
  EXPECT_EQ(desc.numNormals, 12u);
  for (uint32_t i = 0; i < 8; ++i) {
    // The bits of i are the coordinates: 5 is binary 101 and gives (1, 0, 1).
    generator.SetPosition(i, {float(i & 1), float(i >> 1 & 1), float(i >> 2 & 1)});
  }
  // Two triangles a side, in the order z = 0, z = 1, y = 0, y = 1, x = 0, x = 1, wound so that
  // their normals point outwards. The sign of the corner normal tested below depends on this
  // winding.
  const uint32_t faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                 {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  for (uint32_t f = 0; f < 12; ++f) {
    QLXAuthorFace face(nullptr, nullptr, nullptr);
    ASSERT_EQ(generator.GetFace(f, &face), qlx::kOk);
    for (uint32_t c = 0; c < 3; ++c) face.position(c) = faces[f][c];
    // A short list repeats over the faces: with four materials, face 5 takes entry 1.
    face.material() = materials[f % materials.size()];
  }
}

TEST(MeshGenerator, BuildsAndPublishesOneMeshAMaterial) {
  World world;
  const auto generator = makeRef<CQLXMeshGenerator>();
  ASSERT_EQ(generator->SetSceneGraph(world.graph.get()), qlx::kOk);
  fillCube(*generator, {5, 2, 5, 7});
  ASSERT_EQ(generator->CalcVertexNormals(), qlx::kOk);
  ASSERT_EQ(generator->Build(), qlx::kOk);
  // The ids stand in order of first use, not sorted. Unlike the bare compiler, the generator
  // leaves no empty meshes for unused numbers: 5, 2 and 7 give 3 meshes, not 8.
  EXPECT_EQ(generator->materialIds(), (std::vector<uint32_t>{5, 2, 7}));
  QLXAuthorFace face(nullptr, nullptr, nullptr);
  generator->GetFace(3, &face);
  // The author face keeps its own number, 7, and not the place of 7 in the list, which is 2.
  EXPECT_EQ(face.material(), 7u);
  QLXMeshGroup* group = nullptr;
  generator->GetInput()->GetMeshGroup(&group);
  ASSERT_TRUE(group);
  ASSERT_EQ(group->GetNumMeshes(), 3u);
  uint32_t faces = 0;
  for (uint32_t m = 0; m < 3; ++m) faces += group->GetMesh(m)->GetNumFaces();
  EXPECT_EQ(faces, 12u);
  // A corner normal of a position points out of the cube diagonally.
  EXPECT_NEAR(generator->GetNormal(7)->x, 0.57735f, 1e-5);
}

TEST(MeshGenerator, EditsReachTheRenderVerticesAndBadFacesBuildNothing) {
  World world;
  const auto generator = makeRef<CQLXMeshGenerator>();
  generator->SetSceneGraph(world.graph.get());
  fillCube(*generator, {0});
  generator->CalcVertexNormals();
  ASSERT_EQ(generator->Build(), qlx::kOk);
  QLXMeshGroup* group = nullptr;
  const Ref<QLXModelData> data = generator->GetInput();
  data->GetMeshGroup(&group);
  QLXMesh* before = group->GetMesh(0);
  // Cleared so that the bit tested below can come from SetPosition and not from the build.
  data->SetChangeMask(0);
  ASSERT_EQ(generator->SetPosition(3, {9, 9, 9}), qlx::kOk);
  EXPECT_EQ(data->GetChangeMask() & 1, 1u);
  bool moved = false;
  QLXVector3Iter p;
  before->GetPositionIter(p);
  // One author position can become several render vertices at any index, so the whole mesh is
  // searched. The cube's own coordinates are 0 and 1, so a 9 can only be the edit.
  for (uint32_t i = 0; i < before->GetNumVertices(); ++i) moved = moved || p.Next()->x == 9;
  EXPECT_TRUE(moved);
  EXPECT_EQ(generator->SetPosition(8, {}), qlx::kOutOfRange);

  QLXAuthorFace face(nullptr, nullptr, nullptr);
  generator->GetFace(0, &face);
  // Two corners of face 0 now name the same position. Build still answers kOk but leaves the
  // published mesh in place, so its result alone does not prove that a new mesh came out.
  face.position(1) = face.position(0);
  EXPECT_EQ(generator->Build(), qlx::kOk);
  generator->GetInput()->GetMeshGroup(&group);
  EXPECT_EQ(group->GetMesh(0), before);
  EXPECT_EQ(generator->CalcFaceNormals(), qlx::kNotInitialised);

  // A new allocation lets go of the render vertices of the old mesh: its edits wait for the next build.
  QLXAuthorMeshDesc smaller;
  smaller.numPositions = 3, smaller.numFaces = 1;
  ASSERT_EQ(generator->Allocate(&smaller), qlx::kOk);
  // The value 7 occurs nowhere in the old mesh, whose x values are 0, 1 and 9, so finding it there
  // would mean the edit had gone through the old vertex map.
  ASSERT_EQ(generator->SetPosition(0, {7, 7, 7}), qlx::kOk);
  before->GetPositionIter(p);
  for (uint32_t i = 0; i < before->GetNumVertices(); ++i) EXPECT_NE(p.Next()->x, 7);
}

// More render vertices in one material than 16-bit faces can name: the build is refused and nothing is published.
TEST(MeshGenerator, RefusesMoreRenderVerticesThanFacesCanName) {
  World world;
  const auto generator = makeRef<CQLXMeshGenerator>();
  generator->SetSceneGraph(world.graph.get());
  QLXAuthorMeshDesc desc;
  desc.numPositions = 66000, desc.numFaces = 22000;
  ASSERT_EQ(generator->Allocate(&desc), qlx::kOk);
  // No two corners share a position, so merging cannot lower the count: 22000 faces need 66000
  // render vertices, and 16 bits can name 65536.
  for (uint32_t f = 0; f < desc.numFaces; ++f) {
    generator->SetPosition(3 * f, {float(f), 0, 0});
    generator->SetPosition(3 * f + 1, {float(f), 1, 0});
    generator->SetPosition(3 * f + 2, {float(f), 0, 1});
    QLXAuthorFace face(nullptr, nullptr, nullptr);
    ASSERT_EQ(generator->GetFace(f, &face), qlx::kOk);
    for (uint32_t c = 0; c < 3; ++c) face.position(c) = 3 * f + c;
  }
  // Unlike the face with a repeated corner, this refusal is reported in the result.
  EXPECT_EQ(generator->Build(), qlx::kOutOfRange);
  QLXMeshGroup* group = nullptr;
  generator->GetInput()->GetMeshGroup(&group);
  EXPECT_EQ(group, nullptr);
}

TEST(AuthorMesh, CountsEveryMaterialItsFacesUseWhateverItsNumber) {
  QLXAuthorMeshDesc desc;
  desc.numPositions = 3, desc.numFaces = 4;
  auto mesh = makeRef<CQLXAuthorMesh>();
  ASSERT_EQ(mesh->Allocate(&desc), qlx::kOk);
  // 1027 is 1024 + 3 and has the same low ten bits as 3, and 0xFFFFFFFF wraps to 0 when one is
  // added. Counting must compare whole numbers to find the three different ones here.
  const uint32_t materials[4] = {3, 1027, 3, 0xFFFFFFFF};
  for (uint32_t f = 0; f < 4; ++f) {
    QLXAuthorFace face(nullptr, nullptr, nullptr);
    ASSERT_EQ(mesh->GetFace(f, &face), qlx::kOk);
    face.material() = materials[f];
  }
  EXPECT_EQ(mesh->CountUsedMaterials(), 3u);
}

TEST(MeshGenerator, ColoursFarOutsideTheirRangeSaturate) {
  World world;
  const auto generator = makeRef<CQLXMeshGenerator>();
  generator->SetSceneGraph(world.graph.get());
  QLXAuthorMeshDesc desc;
  desc.numFaces = 1, desc.numPositions = 3, desc.numColorSets = 1, desc.numColors[0] = 1;
  ASSERT_EQ(generator->Allocate(&desc), qlx::kOk);
  QLXAuthorFace face(nullptr, nullptr, nullptr);
  generator->GetFace(0, &face);
  // The three corners share colour 0, so a single SetColor reaches the whole triangle.
  for (uint32_t c = 0; c < 3; ++c) face.position(c) = c, face.color(0, c) = 0;
  generator->SetPosition(1, {1, 0, 0});
  generator->SetPosition(2, {0, 1, 0});
  ASSERT_EQ(generator->Build(), qlx::kOk);
  // Set after the build, so the value travels the edit path into the finished render vertices.
  // Converting such floats straight to an integer is undefined in C++, and NaN fails ordinary
  // comparisons, so the limits have to be applied first.
  ASSERT_EQ(generator->SetColor(0, {1e10f, -1e10f, std::nanf(""), 1}), qlx::kOk);
  QLXMeshGroup* group = nullptr;
  generator->GetInput()->GetMeshGroup(&group);
  ASSERT_TRUE(group);
  QLXVertexIter vertex;
  group->GetMesh(0)->GetVertexIter(vertex);
  ASSERT_TRUE(vertex.GetDiffuseColor());
  // 1e10 and 1 become 255, while -1e10 and NaN become 0.
  EXPECT_EQ(*vertex.GetDiffuseColor(), 0xFF0000FFu);
}

}  // namespace
}  // namespace ruvi
