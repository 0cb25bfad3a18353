// Render meshes: layouts and their offsets, allocation, copying, colour swizzling and back-to-front face order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "3d/mesh/interleaved/mesh.h"

namespace ruvi {
namespace {

TEST(VertexLayout, FixedLayoutsGiveOffsetsSizesAndRenderFormats) {
  // The flags' low bits stand for positions (1), normals (2), diffuse (4) and specular colours
  // (8), and the upper hex digit counts texture layers. So 0x23 takes 12 + 12 + 2 * 8 = 40 bytes.
  // An element that is absent still has an offset, the place where it would have stood: 0x23 has
  // no colours, and diffuse, specular and texture are all 24.
  struct Case {
    QLXVertexAttributes flags;
    uint32_t size, normal, diffuse, specular, texture, format;
  };
  const Case cases[] = {
      {0x23, 40, 12, 24, 24, 24, 3},                                 // positions, normals, two layers
      {0x03, 24, 12, 24, 24, 24, 1}, {0x15, 24, 12, 12, 16, 16, 2},  // colours do not count for the format
      {0x25, 32, 12, 12, 16, 16, 0}, {0x2E, 36, 0, 12, 16, 20, 0},   // no positions: format 0
      {0x0F, 32, 12, 24, 28, 32, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    QLXMeshInterleaved mesh;
    ASSERT_EQ(mesh.Allocate(c.flags, 4, 2), qlx::kOk);
    const QLXElementOffsets& o = mesh.GetElementOffsets();
    EXPECT_EQ(mesh.GetVertexSize(), c.size);
    EXPECT_EQ(o.position, 0u);
    EXPECT_EQ(o.normal, c.normal);
    EXPECT_EQ(o.diffuse, c.diffuse);
    EXPECT_EQ(o.specular, c.specular);
    EXPECT_EQ(o.texture, c.texture);
    // Format 0 also goes to 0x25, which has positions and two layers but no normals. Of the
    // layouts here, normals without layers give 1, one layer without normals gives 2, and normals
    // with two layers give 3.
    EXPECT_EQ(mesh.GetRenderFormat(), c.format);
    EXPECT_EQ(mesh.GetNumVertices(), 4u);
    EXPECT_EQ(mesh.GetNumFaces(), 2u);
  }
}

TEST(VertexLayout, DeclarationsConvertWidenAndIntersect) {
  QLXVertexDecl declaration = QLXVertexAttributesEx::ConvertToVertexDecl(0x22);
  ASSERT_EQ(declaration.size(), 3u);
  EXPECT_EQ(declaration[0].name, "gl_Normal");
  EXPECT_EQ(declaration[1].name, "gl_MultiTexCoord0");
  EXPECT_EQ(declaration[2].name, "gl_MultiTexCoord1");
  // The index counts through the whole declaration, while the usage counts only among elements of
  // the same meaning. The second layer is therefore element 2 but usage 1.
  EXPECT_EQ(declaration[2].index, 2);
  EXPECT_EQ(declaration[2].usage, 1);

  // The declaration starts empty, so adding the pair first has to write out what the flags
  // describe: four elements, then the two new ones. The first four take 40 bytes, which puts the
  // tangent at 40, the binormal at 52 and the end at 64.
  QLXVertexAttributesEx layout{0x23, {}};
  EXPECT_TRUE(layout.AddTangentAndBinormal());
  ASSERT_EQ(layout.declaration.size(), 6u);
  EXPECT_EQ(layout.declaration[4].name, "TANGENT");
  EXPECT_EQ(layout.declaration[5].name, "BINORMAL");
  EXPECT_EQ(layout.GetOffset(kSemBinormal, 0), 52u);
  EXPECT_EQ(layout.GetTotalVertexSize(), 64u);
  EXPECT_EQ(layout.GetOffset(kSemColor, 0), QLXVertexAttributesEx::kNoOffset);

  // A tangent is already declared here, so only the binormal is added and the tangent is not
  // doubled.
  QLXVertexDecl tangentOnly = QLXVertexAttributesEx::ConvertToVertexDecl(0x01);
  tangentOnly.push_back(QLXVertexElementDecl::Create(kEleFloat3, 1, "TANGENT", kSemTangent, 0));
  EXPECT_TRUE(QLXVertexElementDecl::AddTangentAndBinormal(tangentOnly));
  ASSERT_EQ(tangentOnly.size(), 3u);
  EXPECT_EQ(tangentOnly[2].name, "BINORMAL");
  QLXVertexDecl gap = QLXVertexAttributesEx::ConvertToVertexDecl(0x03);
  // Indices have to run without a gap. With 0 followed by 5 the call refuses and leaves the
  // declaration as it was.
  gap[1].index = 5;
  EXPECT_FALSE(QLXVertexElementDecl::AddTangentAndBinormal(gap));
  EXPECT_EQ(gap.size(), 2u);

  // A new layer goes to the end, behind the tangent and binormal, so layers need not stand next to
  // each other. Going back to one layer then removes usages 1 and 2 from different places, and 7
  // elements become 5.
  QLXVertexElementDecl::SetNumTextureLayers(layout.declaration, 3);
  ASSERT_EQ(layout.declaration.size(), 7u);
  EXPECT_EQ(layout.declaration[6].semantic, kSemTexCoord);
  EXPECT_EQ(layout.declaration[6].usage, 2);
  EXPECT_EQ(layout.declaration[6].index, 6);
  QLXVertexElementDecl::SetNumTextureLayers(layout.declaration, 1);
  EXPECT_EQ(layout.declaration.size(), 5u);

  // Of positions and two layers, what a mesh of positions and normals and one layer also has.
  const QLXVertexDecl common = QLXVertexElementDecl::GetInterSection(QLXVertexAttributesEx::ConvertToVertexDecl(0x21),
                                                                     QLXVertexAttributesEx::ConvertToVertexDecl(0x13));
  // Normals are missing from the first declaration and the second layer from the other, so
  // positions and layer 0 remain.
  ASSERT_EQ(common.size(), 2u);
  EXPECT_EQ(common[0].semantic, kSemPosition);
  EXPECT_EQ(common[1].usage, 0);
  EXPECT_TRUE(QLXVertexElementDecl::GetInterSection(QLXVertexAttributesEx::ConvertToVertexDecl(0x02),
                                                    QLXVertexAttributesEx::ConvertToVertexDecl(0x01))
                  .empty());
}

TEST(VertexLayout, DeclaredLayoutsCountOnlyUpToAGapAndFindLayersWhereDeclared) {
  // The flags and the declaration disagree on purpose about what follows the normals. The
  // declaration decides: 12 + 12 + 12 + 8 = 44 bytes, with the tangent at 24 and the texture layer
  // behind it at 36, not at 24 as the flags alone would place it.
  QLXVertexAttributesEx layout{0x13, QLXVertexAttributesEx::ConvertToVertexDecl(0x03)};
  layout.declaration.push_back(QLXVertexElementDecl::Create(kEleFloat3, 2, "TANGENT", kSemTangent, 0));
  layout.declaration.push_back(QLXVertexElementDecl::Create(kEleFloat2, 3, "", kSemTexCoord, 0));
  QLXMeshInterleaved mesh;
  ASSERT_EQ(mesh.AllocateEx(&layout, 3, 1), qlx::kOk);
  EXPECT_EQ(mesh.GetVertexSize(), 44u);
  QLXVertexIter vertices;
  mesh.GetVertexIter(vertices);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(vertices.GetTexCoord(0)), mesh.GetVertexData() + 36);
  EXPECT_EQ(vertices.GetTexCoord(1), nullptr);
  EXPECT_EQ(vertices.GetDiffuseColor(), nullptr);
  // The first argument is a vertex number counted from the start of the mesh, so vertex 2 begins
  // at byte 88. With three vertices, number 3 is past the end and gives null.
  EXPECT_EQ(vertices.GetVertAttribPtrAt(2, kSemTangent, 0), mesh.GetVertexData() + 2 * 44 + 24);
  EXPECT_EQ(vertices.GetVertAttribPtrAt(3, kSemTangent, 0), nullptr);

  layout.declaration[3].index = 7;  // the vertex size stops before the element out of sequence
  ASSERT_EQ(mesh.AllocateEx(&layout, 3, 1), qlx::kOk);
  EXPECT_EQ(mesh.GetVertexSize(), 36u);
  EXPECT_EQ(mesh.AllocateEx(nullptr, 3, 1), qlx::kNullPointer);
}

TEST(Mesh, AllocationFailsForEmptyOrTooLargeMeshesAndClearsWhatItMakes) {
  QLXMeshInterleaved mesh;
  // No vertices, no faces, and one vertex more than 16-bit indices can name. In the last pair,
  // 0x2AAAAAAB faces of 6 bytes come to 4294967298, which would wrap to 2 in 32 bits and pass for
  // a tiny buffer.
  for (const auto& [vertices, faces] : {std::pair{0u, 2u}, {4u, 0u}, {65537u, 1u}, {4u, 0x2AAAAAABu}}) {
    SCOPED_TRACE(vertices);
    EXPECT_EQ(mesh.Allocate(0x03, vertices, faces), qlx::kOutOfMemory);
    EXPECT_EQ(mesh.GetNumVertices() + mesh.GetMaxNumVertices() + mesh.GetNumFaces() + mesh.GetMaxNumFaces(), 0u);
    EXPECT_EQ(mesh.GetVertexData(), nullptr);
  }
  // The largest vertex count allowed, as indices 0 to 65535 name exactly 65536 vertices.
  ASSERT_EQ(mesh.Allocate(0x03, 65536, 3), qlx::kOk);
  EXPECT_TRUE(std::all_of(mesh.GetVertexData(), mesh.GetVertexData() + 65536 * 24, [](uint8_t b) { return b == 0; }));
  // IncreaseSize takes faces first and vertices second, the reverse of Allocate. A refused call
  // leaves the capacity as it was.
  EXPECT_EQ(mesh.IncreaseSize(3, 65537), qlx::kOutOfMemory);
  EXPECT_EQ(mesh.GetMaxNumVertices(), 65536u);

  ASSERT_EQ(mesh.Allocate(0x01, 2, 1), qlx::kOk);
  QLXVector3Iter positions;
  mesh.GetPositionIter(positions);
  *positions.Next() = {1, 2, 3};
  // Asking for the capacity the mesh already has succeeds and changes nothing.
  EXPECT_EQ(mesh.IncreaseSize(1, 2), qlx::kOk);
  EXPECT_EQ(mesh.GetMaxNumFaces(), 1u);
  ASSERT_EQ(mesh.IncreaseSize(4, 5), qlx::kOk);
  EXPECT_EQ(mesh.GetNumVertices(), 2u);  // counts in use stay
  // The iterator is fetched again because growing may move the vertex storage. It reaches to the
  // capacity of 5 and not just to the 2 vertices in use, so number 4 can be read and is zero, and
  // number 5 gives null.
  mesh.GetPositionIter(positions);
  EXPECT_EQ(*positions.Index(0), (QLXVector3{1, 2, 3}));
  EXPECT_EQ(*positions.Index(4), (QLXVector3{}));
  EXPECT_EQ(positions.Index(5), nullptr);
  QLXVector3Iter normals;
  mesh.GetNormalIter(normals);
  // The layout has no normals, so even the first step gives null.
  EXPECT_EQ(normals.Next(), nullptr);
}

TEST(Mesh, AnswersOnlyItsInterleavedForm) {
  QLXMeshInterleaved mesh;
  // Starting from a valid pointer shows that a refused query clears the output rather than leaving
  // it alone.
  void* form = &mesh;
  EXPECT_EQ(mesh.QueryImplementation(7000, &form), qlx::kFailed);
  EXPECT_EQ(form, nullptr);
  EXPECT_EQ(mesh.QueryImplementation(QLXMesh::kInterleavedId, &form), qlx::kOk);
  EXPECT_EQ(form, &mesh);
  QLXMeshInterleavedFactory factory;
  EXPECT_EQ(factory.CreateMesh()->GetFactory(), &factory);
}

TEST(Mesh, SwizzlingTwiceRestoresColoursAndFlag) {
  QLXMeshInterleaved mesh;
  ASSERT_EQ(mesh.Allocate(0x0D, 2, 1), qlx::kOk);  // positions, diffuse and specular colours
  QLXU32Iter colours;
  mesh.GetDiffuseColorIter(colours);
  const uint8_t rgba[4] = {1, 2, 3, 4};
  // Copied as bytes, so the expected positions are the same whatever the machine's byte order.
  std::memcpy(colours.Next(), rgba, 4);
  mesh.SwizzleDiffuseColors();
  EXPECT_TRUE(mesh.IsDiffuseSwizzled());
  EXPECT_FALSE(mesh.IsSpecularSwizzled());
  // The colour begins at byte 12, after the position. Swizzling swaps its first and third bytes,
  // turning 1, 2, 3, 4 into 3, 2, 1, 4, so doing it twice undoes it. The flag follows along, and
  // diffuse and specular colours have separate flags.
  EXPECT_EQ(mesh.GetVertexData()[12], 3);
  EXPECT_EQ(mesh.GetVertexData()[14], 1);
  mesh.SwizzleDiffuseColors();
  EXPECT_FALSE(mesh.IsDiffuseSwizzled());
  EXPECT_EQ(std::memcmp(mesh.GetVertexData() + 12, rgba, 4), 0);
}

// Three faces whose centroids lie on x at the given distances from the origin.
void threeFacesAt(QLXMeshInterleaved& mesh, const float (&distances)[3]) {
  // Each face has three vertices of its own, so its first index, 0, 3 or 6, tells which face it is
  // after sorting. The x values d - 1, d + 1 and d average to d. A failed assertion leaves only
  // this helper, not the test that called it.
  ASSERT_EQ(mesh.Allocate(0x01, 9, 3), qlx::kOk);
  QLXVector3Iter positions;
  mesh.GetPositionIter(positions);
  QLXFaceIter faces;
  mesh.GetFaceIter(faces);
  for (uint16_t f = 0; f < 3; ++f) {
    *positions.Next() = {distances[f] - 1, 0, 0};
    *positions.Next() = {distances[f] + 1, 0, 0};
    *positions.Next() = {distances[f], 0, 0};
    *faces.Next() = {{uint16_t(3 * f), uint16_t(3 * f + 1), uint16_t(3 * f + 2)}};
  }
}

TEST(Mesh, SortsFacesFarthestFirstAndForgetsTheOrderWhenCountsChange) {
  QLXMeshInterleaved mesh;
  threeFacesAt(mesh, {1, 3, 2});
  ASSERT_EQ(mesh.SortFacesByDistance({0, 0, 0}), qlx::kOk);
  ASSERT_NE(mesh.GetSortedFaceData(), nullptr);
  // Distances 1, 3 and 2 put face 1 first, then face 2, then face 0. Seen from x = 10 below, they
  // become 9, 7 and 8, so face 0 leads.
  EXPECT_EQ(mesh.GetSortedFaceData()[0][0], 3);
  EXPECT_EQ(mesh.GetSortedFaceData()[1][0], 6);
  EXPECT_EQ(mesh.GetSortedFaceData()[2][0], 0);
  EXPECT_EQ(mesh.GetFaceData()[0][0], 0);  // the faces themselves stay
  mesh.SortFacesByDistance({10, 0, 0});    // re-sorts the copy from where it stands
  EXPECT_EQ(mesh.GetSortedFaceData()[0][0], 0);
  mesh.SetNumFaces(2);
  EXPECT_EQ(mesh.GetSortedFaceData(), nullptr);
}

TEST(Mesh, CopyRangeCopiesToTheSamePlacesClampedToTheSource) {
  QLXMeshInterleaved source;
  threeFacesAt(source, {1, 2, 3});
  QLXMeshInterleaved target;
  // The ranges are given as first and last, both included, so a last number below the first means
  // nothing to copy. The call succeeds without allocating.
  EXPECT_EQ(target.CopyRange(source, 5, 4, 2, 1), qlx::kOk);  // both ranges empty
  EXPECT_EQ(target.GetVertexData(), nullptr);

  // The last numbers are cut to the source's 8 and 2. Vertices 3 to 8 and faces 1 and 2 keep their
  // numbers, so the target needs room for 9 and 3, and the places before them stay zero.
  ASSERT_EQ(target.CopyRange(source, 3, 100, 1, 100), qlx::kOk);
  EXPECT_EQ(target.GetMaxNumVertices(), 9u);
  EXPECT_EQ(target.GetMaxNumFaces(), 3u);
  EXPECT_EQ(target.GetNumVertices(), 0u);  // counts in use are the caller's to set
  EXPECT_EQ(target.GetFaceData()[1], source.GetFaceData()[1]);
  EXPECT_EQ(target.GetFaceData()[0], QLXMeshFace{});
  EXPECT_EQ(std::memcmp(target.GetVertexData() + 36, source.GetVertexData() + 36, 6 * 12), 0);

  QLXMeshInterleaved big;
  ASSERT_EQ(big.Allocate(0x01, 65536, 1), qlx::kOk);
  QLXMeshInterleaved wide;
  ASSERT_EQ(wide.Allocate(0x01, 1, 1), qlx::kOk);
  // Vertices 0 to 65535 make 65536, a count that would wrap to 0 if it were held in 16 bits.
  EXPECT_EQ(wide.CopyRange(big, 0, 65535, 0, 0), qlx::kOk);
  EXPECT_EQ(wide.GetMaxNumVertices(), 65536u);
}

TEST(Mesh, CopyIntoAnotherShapeCopiesCommonElementsAndKeepsCountsWithinItsCapacity) {
  QLXMeshInterleaved source;
  threeFacesAt(source, {1, 2, 3});
  QLXMeshInterleaved copy;
  ASSERT_EQ(copy.Copy(source), qlx::kOk);  // into an empty mesh: the source's shape
  EXPECT_EQ(copy.GetMaxNumVertices(), 9u);
  EXPECT_EQ(std::memcmp(copy.GetVertexData(), source.GetVertexData(), 9 * 12), 0);

  // Into four vertices and three faces: the middle face names vertices 4 and 5, which stay behind, so it is left
  // out and the last face, on vertices 1 to 3, closes up behind the first.
  source.GetFaceData()[2] = {{1, 2, 3}};
  QLXMeshInterleaved smaller;
  ASSERT_EQ(smaller.Allocate(0x03, 4, 3), qlx::kOk);
  ASSERT_EQ(smaller.Copy(source), qlx::kOk);
  EXPECT_EQ(smaller.GetNumVertices(), 4u);
  ASSERT_EQ(smaller.GetNumFaces(), 2u);
  QLXVector3Iter positions;
  smaller.GetPositionIter(positions);
  // Vertex 3 is the first of the second face, at x = 2 - 1 = 1. It fits and is copied, although
  // its face is left out.
  EXPECT_EQ(*positions.Index(3), (QLXVector3{1, 0, 0}));
  EXPECT_EQ(smaller.GetFaceData()[0], source.GetFaceData()[0]);
  EXPECT_EQ(smaller.GetFaceData()[1], (QLXMeshFace{{1, 2, 3}}));
  // The slot freed by the dropped face holds zeros, not a stale copy of the last face.
  EXPECT_EQ(smaller.GetFaceData()[2], QLXMeshFace{});

  // A copy that keeps every vertex keeps every face as it stands.
  QLXMeshInterleaved wider;
  // There is room for all vertices but only two faces, so the source's third face is cut off.
  ASSERT_EQ(wider.Allocate(0x03, 9, 2), qlx::kOk);
  ASSERT_EQ(wider.Copy(source), qlx::kOk);
  ASSERT_EQ(wider.GetNumFaces(), 2u);
  EXPECT_EQ(wider.GetFaceData()[1], source.GetFaceData()[1]);

  QLXMeshInterleaved empty;
  // A source that was never allocated is refused, unlike the empty ranges that CopyRange accepts.
  EXPECT_EQ(QLXMeshInterleaved().Copy(empty), qlx::kNullPointer);
}

TEST(Mesh, CopiesBetweenLayoutsTakeOnlyTheElementsBothHave) {
  // Declared layouts: positions, normals and one layer into positions, normals and two layers.
  QLXVertexAttributesEx from{0x13, QLXVertexAttributesEx::ConvertToVertexDecl(0x13)};
  QLXVertexAttributesEx to{0x23, QLXVertexAttributesEx::ConvertToVertexDecl(0x23)};
  QLXMeshInterleaved source, target;
  ASSERT_EQ(source.AllocateEx(&from, 2, 1), qlx::kOk);
  ASSERT_EQ(target.AllocateEx(&to, 2, 1), qlx::kOk);
  QLXVertexIter in;
  source.GetVertexIter(in);
  // Vertex 1 is used rather than 0 because the vertices are 32 bytes apart in the source and 40 in
  // the target. At vertex 0 a mix-up of the two would not show.
  in.Next();
  *in.GetPosition() = {1, 2, 3};
  *in.GetNormal() = {0, 0, 1};
  *in.GetTexCoord(0) = {0.5f, 0.25f};
  ASSERT_EQ(target.Copy(source), qlx::kOk);
  QLXVertexIter out;
  target.GetVertexIter(out);
  out.Next();
  EXPECT_EQ(*out.GetPosition(), (QLXVector3{1, 2, 3}));
  EXPECT_EQ(*out.GetNormal(), (QLXVector3{0, 0, 1}));
  EXPECT_EQ(*out.GetTexCoord(0), (QLXVector2{0.5f, 0.25f}));
  // The source has no second layer, so the target's keeps the zeros from its allocation.
  EXPECT_EQ(*out.GetTexCoord(1), (QLXVector2{}));

  // Fixed layouts, by range: positions, normals and colours into positions and colours.
  QLXMeshInterleaved coloured, plain;
  // The colour sits at byte 24 of a 28-byte vertex here and at byte 12 of a 16-byte vertex in the
  // target, so copying whole vertices would put a normal where the colour belongs.
  ASSERT_EQ(coloured.Allocate(0x07, 3, 1), qlx::kOk);
  ASSERT_EQ(plain.Allocate(0x05, 3, 1), qlx::kOk);
  QLXVertexIter it;
  coloured.GetVertexIter(it);
  it.Next();
  *it.GetPosition() = {4, 5, 6};
  *it.GetDiffuseColor() = 0x11223344;
  // Copies vertex 1 alone; faces 5 to 4 are an empty range.
  ASSERT_EQ(plain.CopyRange(coloured, 1, 1, 5, 4), qlx::kOk);
  plain.GetVertexIter(it);
  EXPECT_EQ(*reinterpret_cast<QLXVector3*>(it.GetVertAttribPtrAt(1, kSemPosition, 0)), (QLXVector3{4, 5, 6}));
  EXPECT_EQ(*reinterpret_cast<uint32_t*>(it.GetVertAttribPtrAt(1, kSemColor, 0)), 0x11223344u);
}

}  // namespace
}  // namespace ruvi
