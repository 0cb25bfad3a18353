/*
 * Tests the generation of tangents and binormals from a mesh's texture coordinates, on a small
 * quad that is read back a vertex at a time. A mesh without these elements yields a new mesh,
 * owned by the unique pointer; a mesh that has them is worked on itself and the unique pointer
 * stays empty. The raw pointer names the mesh to use in both cases but owns nothing.
 */
#include "3d/render/effects/tangent_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "3d/scene/models/model_data.h"

namespace ruvi {
namespace {

// A quad in the plane z = 1 with u along +x and v along +y, its corners in the given order within each face.
std::unique_ptr<QLXMeshInterleaved> quad(const uint16_t (&faces)[6]) {
  auto mesh = std::make_unique<QLXMeshInterleaved>();
  // The generator needs the source mesh's factory to make the new mesh: without one it fails with
  // kOutOfMemory, as a test below shows.
  mesh->SetFactory(&QLXMeshInterleavedFactory::Shared());
  EXPECT_EQ(mesh->Allocate(vertex::withLayers(vertex::kPositions | vertex::kNormals, 1), 4, 2), qlx::kOk);
  // The sides, 2 and 3, differ from each other and from 1, while the expected frames have length
  // 1, so unnormalised edges would not pass.
  const float corners[4][2] = {{0, 0}, {2, 0}, {0, 3}, {2, 3}};
  QLXVertexIter v;
  mesh->GetVertexIter(v);
  for (const auto& c : corners) {
    *v.GetPosition() = {c[0], c[1], 1};
    *v.GetNormal() = {0, 0, 1};
    *v.GetTexCoord(0) = {c[0] / 2, c[1] / 3};
    v.Next();
  }
  EXPECT_EQ(mesh->SetFaceIndices(faces, 6), qlx::kOk);
  return mesh;
}

// Gives a zero vector when the mesh lacks the element. The bytes are copied, so the vertex data
// needs no particular alignment.
QLXVector3 read(QLXMeshInterleaved& mesh, uint32_t vertex, uint32_t semantic) {
  QLXVertexIter v;
  mesh.GetVertexIter(v);
  QLXVector3 out{};
  if (const uint8_t* at = v.GetVertAttribPtrAt(vertex, semantic, 0)) std::memcpy(&out, at, sizeof out);
  return out;
}

TEST(TangentFrames, FollowTheCoordinatesWhateverTheCornerOrderAndAreUpdatedInPlaceOnceThere) {
  // Each order only rotates the corners within a face, as 0 1 2 into 1 2 0 and 2 0 1, so the
  // winding and the expected frames stay the same.
  const uint16_t orders[][6] = {{0, 1, 2, 2, 1, 3}, {1, 2, 0, 3, 2, 1}, {2, 0, 1, 1, 3, 2}};
  for (const auto& faces : orders) {
    auto source = quad(faces);
    std::unique_ptr<QLXMesh> made;
    QLXMeshInterleaved* framed = nullptr;
    QLXRenderRecord record;
    ASSERT_EQ(qlxGenerateTangentFrames(source.get(), &made, &framed, &record), qlx::kOk);
    ASSERT_TRUE(made);
    ASSERT_NE(framed, source.get());
    EXPECT_EQ(record.mesh, framed);
    for (uint32_t v = 0; v < 4; ++v) {
      EXPECT_EQ(read(*framed, v, kSemTangent), (QLXVector3{1, 0, 0})) << v;
      EXPECT_EQ(read(*framed, v, kSemBinormal), (QLXVector3{0, 1, 0})) << v;
      EXPECT_EQ(read(*framed, v, kSemPosition), read(*source, v, kSemPosition));
    }
    // A mesh that has the elements is worked on itself.
    std::unique_ptr<QLXMesh> again;
    QLXMeshInterleaved* same = nullptr;
    ASSERT_EQ(qlxGenerateTangentFrames(framed, &again, &same, nullptr), qlx::kOk);
    EXPECT_EQ(same, framed);
    EXPECT_FALSE(again);
  }
}

TEST(TangentFrames, RefuseWhatTheyCannotFrame) {
  EXPECT_EQ(qlxGenerateTangentFrames(nullptr, nullptr, nullptr, nullptr), qlx::kNullPointer);
  const uint16_t faces[6] = {0, 1, 2, 2, 1, 3};
  auto orphan = quad(faces);
  orphan->SetFactory(nullptr);
  std::unique_ptr<QLXMesh> made;
  EXPECT_EQ(qlxGenerateTangentFrames(orphan.get(), &made, nullptr, nullptr), qlx::kOutOfMemory);
  // Without texture coordinates there is no plane to follow.
  QLXMeshInterleaved bare;
  bare.SetFactory(&QLXMeshInterleavedFactory::Shared());
  ASSERT_EQ(bare.Allocate(vertex::kPositions, 3, 1), qlx::kOk);
  const uint16_t one[3] = {0, 1, 2};
  bare.SetFaceIndices(one, 3);
  QLXMeshInterleaved* framed = nullptr;
  EXPECT_EQ(qlxGenerateTangentFrames(&bare, &made, &framed, nullptr), qlx::kFailed);
  EXPECT_EQ(framed, nullptr);
  // Coordinates that collapse to one point give no direction: the frames stay as they were, all numbers.
  auto collapsed = quad(faces);
  QLXVertexIter v;
  collapsed->GetVertexIter(v);
  // Every difference between two corners' coordinates is now 0, and so is the determinant built
  // from them: dividing by it would give infinities or NaN.
  for (int i = 0; i < 4; ++i, v.Next()) *v.GetTexCoord(0) = {0.5f, 0.5f};
  ASSERT_EQ(qlxGenerateTangentFrames(collapsed.get(), &made, &framed, nullptr), qlx::kOk);
  for (uint32_t corner = 0; corner < 4; ++corner) {
    for (const uint32_t semantic : {kSemTangent, kSemBinormal}) {
      const QLXVector3 frame = read(*framed, corner, semantic);
      EXPECT_TRUE(std::isfinite(frame.x) && std::isfinite(frame.y) && std::isfinite(frame.z)) << corner;
    }
  }
}

}  // namespace
}  // namespace ruvi
