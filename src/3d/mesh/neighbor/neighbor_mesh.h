// The face adjacency of a mesh group: for every edge of every face, the next face around that edge, possibly in
// another mesh of the group. The faces around one edge form a ring; an edge used by one face links it to itself.
// Vertices are matched by welded index (shared position or shared author vertex), so rings cross the seams where
// render meshes duplicate a vertex.
#pragma once

#include <cstdint>
#include <vector>

#include "3d/base/result.h"
#include "3d/mesh/interleaved/mesh_iterators.h"

namespace ruvi {

class QLXMeshGroup;
class QLXVertexMapGroup;

// Edge k of a face is the edge opposite corner k: edge 0 runs from corner 1 to 2, edge 1 from 2 to 0, edge 2 from
// 0 to 1.
struct QLXNeighborFace {
  // Bits of an edge's flags. Bits 0-1 name the shared edge of the next face; the others belong to their users:
  // the discontinuity pass (examined, crease, seam), the inker (its marks in 4-6).
  static constexpr uint8_t kEdgeMask = 0x03;
  static constexpr uint8_t kDescending = 0x04;  // this face runs the edge from the higher welded index to the lower
  static constexpr uint8_t kExamined = 0x10;
  static constexpr uint8_t kCrease = 0x20;  // the normals at the edge's ends differ across it
  static constexpr uint8_t kSeam = 0x40;    // the layer-0 texture coordinates differ across it
  static constexpr uint8_t kCleared = 0x80;

  uint32_t mesh[3] = {0, 0, 0};
  uint32_t face[3] = {0, 0, 0};
  uint8_t edgeFlags[3] = {0, 0, 0};
  // Per-face marks of the resolution controller and the inker.
  uint8_t faceFlags = 0;

  uint32_t nextEdge(uint32_t edge) const { return edgeFlags[edge] & kEdgeMask; }
  void link(uint32_t edge, uint32_t toMesh, uint32_t toFace, uint32_t toEdge) {
    mesh[edge] = toMesh;
    face[edge] = toFace;
    edgeFlags[edge] = uint8_t((edgeFlags[edge] & ~kEdgeMask) | (toEdge & kEdgeMask));
  }
  friend bool operator==(const QLXNeighborFace&, const QLXNeighborFace&) = default;
};

class QLXNeighborMesh {
 public:
  static constexpr uint32_t kMaxMeshes = 0x1FFFFFFF;
  static constexpr uint32_t kMaxRecords = 153391689;

  QLXNeighborMesh() = default;
  virtual ~QLXNeighborMesh() = default;
  QLXNeighborMesh(const QLXNeighborMesh&) = delete;
  QLXNeighborMesh& operator=(const QLXNeighborMesh&) = delete;

  // One cleared record per face slot (the face capacity) of every mesh of the group. Records the group.
  QLXRESULT Allocate(QLXMeshGroup* group);
  // One cleared record per given face count, a count per mesh of the group, for a group whose meshes grow while
  // they stream in: the counts are what has arrived, and Grow adds records as more does.
  QLXRESULT Allocate(QLXMeshGroup* group, const std::vector<uint32_t>& faceCounts);
  // Cleared records up to `faces` for the mesh; the records there keep their place in the mesh, not in memory.
  QLXRESULT Grow(uint32_t mesh, uint32_t faces);
  void Destroy();

  uint32_t GetNumMeshes() const { return uint32_t(records_.size()); }
  uint32_t GetNumFaces(uint32_t mesh) const { return mesh < records_.size() ? uint32_t(records_[mesh].size()) : 0; }
  // Of every mesh together.
  uint32_t GetTotalFaces() const { return totalFaces_; }
  // The records of one mesh, null for a mesh beyond the count or without faces.
  QLXNeighborFace* GetFaces(uint32_t mesh);
  const QLXNeighborFace* GetFaces(uint32_t mesh) const;
  // One record, null when the mesh or the face lies outside.
  QLXNeighborFace* GetFace(uint32_t mesh, uint32_t face);
  const QLXNeighborFace* GetFace(uint32_t mesh, uint32_t face) const;
  QLXMeshGroup* GetMeshGroup() const { return group_; }

  // Set by whoever built this adjacency for its own use (the subdivision manager).
  uint8_t GetFlag() const { return flag_; }
  void SetFlag(uint8_t flag) { flag_ = flag; }

 private:
  uint8_t flag_ = 0;
  uint32_t totalFaces_ = 0;
  std::vector<std::vector<QLXNeighborFace>> records_;
  QLXMeshGroup* group_ = nullptr;
};

// Walks the adjacency: stands on one edge of one face and steps to the next face around that edge. A link that
// leads outside the neighbour mesh stops the walk.
class QLXAdjacencyCursor {
 public:
  void Initialize(QLXNeighborMesh* neighbors, uint32_t mesh, uint32_t face, uint32_t edge);
  void Refresh();
  // Moves to the next face around the current edge; false, staying put, when the link leads outside.
  bool Step();

  bool IsValid() const { return Record() != nullptr; }
  // The places the cursor can stand on, an edge of each face record of every mesh: a walk that has not come back to
  // where it began within this many steps is going round a loop of damaged links that never will.
  uint64_t PlaceCount() const { return neighbors_ ? uint64_t(neighbors_->GetTotalFaces()) * 3 : 0; }
  const QLXNeighborFace* Record() const;
  QLXNeighborFace* Record();

  uint32_t mesh = 0;
  uint32_t face = 0;
  uint32_t edge = 0;

 private:
  QLXNeighborMesh* neighbors_ = nullptr;
  QLXNeighborFace* records_ = nullptr;
  uint32_t recordCount_ = 0;
};

// A cursor that also reads the vertices of the face it stands on: the corners' indices, positions, normals and the
// texture coordinates of one layer, null where the mesh lacks them or a corner names no vertex of it.
class QLXVertexAdjacencyCursor : public QLXAdjacencyCursor {
 public:
  void Initialize(QLXNeighborMesh* neighbors, QLXMeshGroup* group, uint32_t layer, uint32_t mesh, uint32_t face,
                  uint32_t edge);
  bool Step();

  bool HasNormals() const { return hasNormals_; }
  bool HasLayer() const { return hasLayer_; }
  const QLXMeshFace* Face() const { return faces_.Index(face); }
  // The vertex at a corner of the current face; kNoVertex when there is none.
  static constexpr uint32_t kNoVertex = 0xFFFFFFFF;
  uint32_t Vertex(uint32_t corner) const;
  // The vertex at the current corner, the one opposite the current edge.
  uint32_t Vertex() const { return Vertex(edge); }
  const QLXVector3* Position(uint32_t corner) const { return positions_.Index(Vertex(corner)); }
  const QLXVector3* Normal(uint32_t corner) const { return hasNormals_ ? normals_.Index(Vertex(corner)) : nullptr; }
  const QLXVector2* TexCoord(uint32_t corner) const { return hasLayer_ ? texCoords_.Index(Vertex(corner)) : nullptr; }

 private:
  void readMesh();

  QLXMeshGroup* group_ = nullptr;
  uint32_t layer_ = 0;
  uint32_t readMesh_ = 0xFFFFFFFF;
  bool hasNormals_ = false, hasLayer_ = false;
  QLXFaceIter faces_;
  QLXVector3Iter positions_, normals_;
  QLXVector2Iter texCoords_;
};

class QLXNeighborMeshBuilder {
 public:
  // Links every face in use of every mesh of the group into the rings of its three edges, welding vertices by
  // author vertex when a vertex map group is given, else by position. The neighbour mesh must have been allocated
  // for the same group.
  QLXRESULT Build(QLXNeighborMesh* neighbors, QLXMeshGroup* group, QLXVertexMapGroup* maps);
  // Marks the creases and texture seams of every edge (bits 4-7 of its flags).
  static QLXRESULT MarkDiscontinuities(QLXMeshGroup* group, QLXNeighborMesh* neighbors);

 private:
  QLXRESULT LinkFaces();

  QLXNeighborMesh* neighbors_ = nullptr;
  QLXMeshGroup* group_ = nullptr;
  QLXVertexMapGroup* maps_ = nullptr;
};

}  // namespace ruvi
