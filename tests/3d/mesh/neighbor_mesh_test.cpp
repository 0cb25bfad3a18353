// Face adjacency of mesh groups: welding, rings around edges, and the crease and seam marks.
#include <gtest/gtest.h>

#include "3d/mesh/group/vertex_map.h"
#include "3d/mesh/neighbor/neighbor_mesh.h"
#include "3d/mesh/neighbor/position_map.h"
#include "mesh_fixtures.h"

namespace ruvi {
namespace {

using testing_mesh::groupOf;
using testing_mesh::makeMesh;

// Allocate comes first because it gives the mesh its records for this group, and Build then fills
// in their links. With null maps, corners are matched by position; with maps, by the author
// vertices these name.
std::unique_ptr<QLXNeighborMesh> adjacencyOf(QLXMeshGroup& group, QLXVertexMapGroup* maps = nullptr) {
  auto neighbors = std::make_unique<QLXNeighborMesh>();
  EXPECT_EQ(neighbors->Allocate(&group), qlx::kOk);
  EXPECT_EQ(QLXNeighborMeshBuilder().Build(neighbors.get(), &group, maps), qlx::kOk);
  return neighbors;
}

struct Link {
  uint32_t mesh, face, edge;
};

// Edge e of a face is the one opposite its corner e, so edge 0 of face 0 1 2 runs between vertices
// 1 and 2. nextEdge gives the edge's number inside the neighbouring face, which can differ from e.
Link linkOf(const QLXNeighborMesh& neighbors, uint32_t mesh, uint32_t face, uint32_t edge) {
  const QLXNeighborFace& record = *neighbors.GetFace(mesh, face);
  return {record.mesh[edge], record.face[edge], record.nextEdge(edge)};
}

// Checks one direction of a link, so a test that wants both ways has to call it from each side.
void expectLink(const QLXNeighborMesh& neighbors, Link from, Link to) {
  const Link actual = linkOf(neighbors, from.mesh, from.face, from.edge);
  EXPECT_EQ(actual.mesh, to.mesh);
  EXPECT_EQ(actual.face, to.face);
  EXPECT_EQ(actual.edge, to.edge);
}

TEST(NeighborMesh, ATriangleAloneLinksToItselfOnEveryEdge) {
  auto group = groupOf(makeMesh({{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}}, {{{0, 1, 2}}}));
  auto neighbors = adjacencyOf(*group);
  // An edge with no neighbour is a ring of one: its link names the face and edge it started from,
  // so no special value marks a border.
  for (uint32_t e = 0; e < 3; ++e) expectLink(*neighbors, {0, 0, e}, {0, 0, e});
}

TEST(NeighborMesh, TwoFacesOnAnEdgeLinkEachOtherAndOneRunsItDownwards) {
  // Faces 0 1 2 and 2 1 3 share the edge 1-2, opposite corner 0 of the first and corner 2 of the second.
  auto group = groupOf(makeMesh({{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{1, 1, 0}}}, {{{0, 1, 2}}, {{2, 1, 3}}}));
  auto neighbors = adjacencyOf(*group);
  expectLink(*neighbors, {0, 0, 0}, {0, 1, 2});
  expectLink(*neighbors, {0, 1, 2}, {0, 0, 0});
  // Face 0 runs the shared edge from 1 to 2 and face 1 from 2 to 1, so the bit is set in exactly
  // one of them. Converting to bool reduces the masked bits to true or false before they are
  // compared.
  const bool first = neighbors->GetFace(0, 0)->edgeFlags[0] & QLXNeighborFace::kDescending;
  const bool second = neighbors->GetFace(0, 1)->edgeFlags[2] & QLXNeighborFace::kDescending;
  EXPECT_NE(first, second);
}

TEST(NeighborMesh, AnEdgeOfThreeFacesIsARingInTheOrderTheyCame) {
  // The edge 0-1 lies opposite corner 2 in all three faces, which is why each link below stays on
  // edge 2 while the face goes 0, 1, 2 and back to 0.
  auto group = groupOf(makeMesh({{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{0, 0, 1}}, {{0, -1, 0}}},
                                {{{0, 1, 2}}, {{1, 0, 3}}, {{0, 1, 4}}}));
  auto neighbors = adjacencyOf(*group);
  expectLink(*neighbors, {0, 0, 2}, {0, 1, 2});
  expectLink(*neighbors, {0, 1, 2}, {0, 2, 2});
  expectLink(*neighbors, {0, 2, 2}, {0, 0, 2});
  QLXAdjacencyCursor cursor;
  cursor.Initialize(neighbors.get(), 0, 0, 2);
  // The third step closes the ring and must still answer true; it lands on the starting face, so a
  // caller has to notice the return itself.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(cursor.Step());
  EXPECT_EQ(cursor.face, 0u);
}

TEST(NeighborMesh, SeamsBetweenMeshesAreCrossedByPositionButNotAcrossAuthorVertices) {
  auto build = [] {
    return groupOf(makeMesh({{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}}, {{{0, 1, 2}}}),
                   makeMesh({{{1, 0, 0}}, {{0, 1, 0}}, {{1, 1, 0}}}, {{{1, 0, 2}}}));
  };
  auto byPosition = build();
  auto neighbors = adjacencyOf(*byPosition);
  // Mesh 1 numbers the same two points the other way round: its face 1 0 2 has (0, 1, 0) at corner
  // 0 and (1, 0, 0) at corner 1. The shared edge is therefore opposite corner 2, hence edge 2.
  expectLink(*neighbors, {0, 0, 0}, {1, 0, 2});

  // The vertex map makes every render vertex an author vertex of its own.
  auto byAuthor = build();
  QLXVertexMapGroup maps;
  ASSERT_EQ(maps.Allocate(2), qlx::kOk);
  for (uint32_t m = 0; m < 2; ++m) {
    QLXVertexMap& map = *maps.GetMap(m);
    ASSERT_EQ(map.Allocate(3), qlx::kOk);
    for (uint32_t v = 0; v < 3; ++v) {
      // Room for a vertex's entries has to be reserved before AddEntry; with one reserved, the
      // first entry fits and the second is refused.
      ASSERT_EQ(map.AllocateEntries(v, 1), qlx::kOk);
      // The pair (m, v) differs for each of the six render vertices, so no two of them meet in one
      // author vertex.
      ASSERT_EQ(map.AddEntry(v, m, v), qlx::kOk);
      EXPECT_EQ(map.AddEntry(v, m, v), qlx::kOutOfRange);  // no room was reserved for a second
    }
  }
  neighbors = adjacencyOf(*byAuthor, &maps);
  // The positions still coincide, but given maps take precedence over them, and the edge is left
  // as a ring of one.
  expectLink(*neighbors, {0, 0, 0}, {0, 0, 0});
}

TEST(NeighborMesh, WeldsOnlyEqualPositionsAndCountsAFlatExtentAsOne) {
  auto group = groupOf(makeMesh({{{0, 0, 0}}, {{1e-30f, 0, 0}}, {{5, 0, 0}}}, {{{0, 1, 2}}}),
                       makeMesh({{{5, 0, 0}}, {{0, 0, 0}}}, {{{0, 1, 0}}}));
  QLXPositionMap welded;
  ASSERT_EQ(welded.BuildFromPositions(*group), qlx::kOk);
  // The five vertices hold three different points: the origin, 1e-30 and 5 along x. Welding has no
  // tolerance, so even 1e-30 stays apart from 0. All y and z are 0, which gives two axes without
  // any extent.
  EXPECT_EQ(welded.GetNumWelded(), 3u);
  EXPECT_NE(welded.Get(0, 0), welded.Get(0, 1));
  EXPECT_EQ(welded.Get(0, 2), welded.Get(1, 0));
  EXPECT_EQ(welded.Get(0, 0), welded.Get(1, 1));
  // Mesh 1 has two vertices, so index 2 lies past its end and is answered with the marker instead
  // of a welded number.
  EXPECT_EQ(welded.Get(1, 2), QLXPositionMap::kUnwelded);
}

TEST(NeighborMesh, FacesNamingVerticesOutsideTheMeshStandAlone) {
  // The second face names vertex 9 of a mesh with three. Its edge 2-1 would match face 0, yet one
  // bad corner takes the whole face out, and face 0 keeps a ring of one there too.
  auto mesh = makeMesh({{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}}, {{{0, 1, 2}}, {{2, 1, 9}}});
  auto group = groupOf(std::move(mesh));
  auto neighbors = adjacencyOf(*group);
  for (uint32_t e = 0; e < 3; ++e) expectLink(*neighbors, {0, 1, e}, {0, 1, e});
  expectLink(*neighbors, {0, 0, 0}, {0, 0, 0});
}

TEST(NeighborMesh, MarksCreasesWhereNormalsDifferAndSeamsWhereCoordinatesDo) {
  const QLXVertexAttributes flags = vertex::kPositions | vertex::kNormals | vertex::withLayers(0, 1);
  const QLXVector3 up{0, 0, 1}, side{1, 0, 0};
  // Two faces over the edge from (1, 0, 0) to (0, 1, 0), each with its own copies of the edge's vertices.
  auto group = groupOf(makeMesh({{{0, 0, 0}, up, {0, 0}},
                                 {{1, 0, 0}, up, {1, 0}},
                                 {{0, 1, 0}, up, {0, 1}},
                                 {{0, 1, 0}, side, {0, 1}},
                                 {{1, 0, 0}, side, {1, 0}},
                                 {{1, 1, 0}, side, {1, 1}}},
                                {{{0, 1, 2}}, {{3, 4, 5}}}, flags));
  auto neighbors = adjacencyOf(*group);
  // The marks compare the two sides of a link, so the adjacency must be built first. Vertices 1
  // and 4 share a position, as do 2 and 3, which links the faces although they have no index in
  // common.
  ASSERT_EQ(QLXNeighborMeshBuilder::MarkDiscontinuities(group.get(), neighbors.get()), qlx::kOk);
  const uint8_t shared = neighbors->GetFace(0, 0)->edgeFlags[0];
  EXPECT_TRUE(shared & QLXNeighborFace::kExamined);
  EXPECT_TRUE(shared & QLXNeighborFace::kCrease);
  // Both copies of each edge vertex carry the same coordinates, (1, 0) and (0, 1), so the
  // differing normals make a crease without a seam.
  EXPECT_FALSE(shared & QLXNeighborFace::kSeam);
  // The mark is stored on both sides: edge 2 of the second face is the same edge seen from there.
  EXPECT_TRUE(neighbors->GetFace(0, 1)->edgeFlags[2] & QLXNeighborFace::kCrease);
}

TEST(NeighborMesh, AVertexCursorReadsTheCornersOfEachFaceItSteps) {
  const QLXVertexAttributes flags = vertex::kPositions | vertex::withLayers(0, 1);
  auto group =
      groupOf(makeMesh({{{0, 0, 0}, {}, {0, 0}}, {{1, 0, 0}, {}, {1, 0}}, {{0, 1, 0}, {}, {0, 1}}}, {{{0, 1, 2}}}),
              makeMesh({{{1, 0, 0}, {}, {5, 5}}, {{0, 1, 0}}, {{1, 1, 0}}}, {{{1, 0, 2}}}, flags));
  auto neighbors = adjacencyOf(*group);
  QLXVertexAdjacencyCursor cursor;
  cursor.Initialize(neighbors.get(), group.get(), 0, 0, 0, 0);
  EXPECT_FALSE(cursor.HasLayer());
  // Without an argument, Vertex reads the corner opposite the cursor's edge: corner 0 here, and
  // corner 2 once the step has arrived on edge 2.
  EXPECT_EQ(cursor.Vertex(), 0u);
  // The first mesh was made without the layer, so its coordinates read as null and a caller has to
  // test for that at each face.
  EXPECT_EQ(cursor.TexCoord(0), nullptr);
  ASSERT_TRUE(cursor.Step());
  EXPECT_EQ(cursor.mesh, 1u);
  EXPECT_EQ(cursor.edge, 2u);
  EXPECT_TRUE(cursor.HasLayer());
  EXPECT_FALSE(cursor.HasNormals());
  EXPECT_EQ(cursor.Vertex(), 2u);
  // An argument counts corners of the current face, not vertices: corner 1 of face 1 0 2 is vertex
  // 0, which holds (5, 5). A corner past 2 gives kNoVertex.
  EXPECT_EQ(*cursor.TexCoord(1), (QLXVector2{5, 5}));
  EXPECT_EQ(*cursor.Position(2), (QLXVector3{1, 1, 0}));
  EXPECT_EQ(cursor.Vertex(3), QLXVertexAdjacencyCursor::kNoVertex);
}

TEST(NeighborMesh, AGroupWithoutMeshesAllocatesAndLinksNothing) {
  QLXMeshGroup group;
  ASSERT_EQ(group.Allocate(0), qlx::kOk);
  auto neighbors = adjacencyOf(group);
  EXPECT_EQ(neighbors->GetNumMeshes(), 0u);
  EXPECT_EQ(neighbors->GetFaces(0), nullptr);
}

}  // namespace
}  // namespace ruvi
