/*
 * Builds and walks rings of faces around shared edges, and marks where normals or texture
 * coordinates break across them. Records must be allocated first; the builder then welds vertices,
 * gathers the faces of each welded edge in an edge map and closes each gathered chain into a ring.
 * Marking discontinuities reads those links, so it comes after linking. The cursors follow the
 * same links, caching the current mesh's records or vertex iterators and fetching them again when
 * a step enters another mesh.
 */
#include "3d/mesh/neighbor/neighbor_mesh.h"

#include <algorithm>
#include <cmath>

#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/group/vertex_map.h"
#include "3d/mesh/neighbor/position_map.h"
#include "3d/mesh/support/allocation.h"

namespace ruvi {

namespace {

// Clamped to the capacity, so a count in use that exceeds the buffer cannot carry a loop past it.
uint32_t facesInUse(const QLXMesh& mesh) { return std::min(mesh.GetNumFaces(), mesh.GetMaxNumFaces()); }

}  // namespace

// Sizes the records by face capacity, so a later rise in resolution needs no new ones. A null
// group gives an adjacency with no meshes.
QLXRESULT QLXNeighborMesh::Allocate(QLXMeshGroup* group) {
  std::vector<uint32_t> faceCounts;
  const uint32_t count = group ? group->GetNumMeshes() : 0;
  if (count > kMaxMeshes || !qlxAllocated([&] { faceCounts.resize(count); })) return qlx::kOutOfMemory;
  for (uint32_t m = 0; m < count; ++m) {
    const QLXMesh* mesh = group->GetMesh(m);
    faceCounts[m] = mesh ? mesh->GetMaxNumFaces() : 0;
  }
  return Allocate(group, faceCounts);
}

QLXRESULT QLXNeighborMesh::Allocate(QLXMeshGroup* group, const std::vector<uint32_t>& faceCounts) {
  group_ = group;
  records_.clear();
  totalFaces_ = 0;
  if (faceCounts.size() > kMaxMeshes) return qlx::kOutOfMemory;
  const auto count = uint32_t(faceCounts.size());
  if (!qlxAllocated([&] { records_.resize(count); })) return qlx::kOutOfMemory;
  for (uint32_t m = 0; m < count; ++m) QLX_TRY(Grow(m, faceCounts[m]));
  return qlx::kOk;
}

// Never shrinks: a count at or below the present one succeeds and changes nothing. Enlarging may
// move the mesh's records, so pointers to them go stale and a cursor standing on that mesh needs
// Refresh.
QLXRESULT QLXNeighborMesh::Grow(uint32_t mesh, uint32_t faces) {
  if (mesh >= records_.size()) return qlx::kOutOfRange;
  std::vector<QLXNeighborFace>& records = records_[mesh];
  if (faces <= records.size()) return qlx::kOk;
  const auto added = uint32_t(faces - records.size());
  // The total is summed in 64 bits to catch a wrap, and is raised only once the resize has
  // succeeded, so it matches the records held.
  if (faces > kMaxRecords || uint64_t(totalFaces_) + added > UINT32_MAX ||
      !qlxAllocated([&] { records.resize(faces, QLXNeighborFace{}); }))
    return qlx::kOutOfMemory;
  totalFaces_ += added;
  return qlx::kOk;
}

// The group pointer is kept, so GetMeshGroup answers as before.
void QLXNeighborMesh::Destroy() {
  records_ = {};
  totalFaces_ = 0;
  flag_ = 0;
}

QLXNeighborFace* QLXNeighborMesh::GetFaces(uint32_t mesh) {
  return mesh < records_.size() && !records_[mesh].empty() ? records_[mesh].data() : nullptr;
}

const QLXNeighborFace* QLXNeighborMesh::GetFaces(uint32_t mesh) const {
  return mesh < records_.size() && !records_[mesh].empty() ? records_[mesh].data() : nullptr;
}

QLXNeighborFace* QLXNeighborMesh::GetFace(uint32_t mesh, uint32_t face) {
  return mesh < records_.size() && face < records_[mesh].size() ? &records_[mesh][face] : nullptr;
}

const QLXNeighborFace* QLXNeighborMesh::GetFace(uint32_t mesh, uint32_t face) const {
  return mesh < records_.size() && face < records_[mesh].size() ? &records_[mesh][face] : nullptr;
}

void QLXAdjacencyCursor::Initialize(QLXNeighborMesh* neighbors, uint32_t toMesh, uint32_t toFace, uint32_t toEdge) {
  neighbors_ = neighbors;
  mesh = toMesh;
  face = toFace;
  edge = toEdge;
  Refresh();
}

// Caches the pointer and count of the current mesh's records, so steps within one mesh skip this
// lookup. Call it after changing `mesh` directly or after the records have moved.
void QLXAdjacencyCursor::Refresh() {
  records_ = neighbors_ ? neighbors_->GetFaces(mesh) : nullptr;
  recordCount_ = neighbors_ ? neighbors_->GetNumFaces(mesh) : 0;
}

const QLXNeighborFace* QLXAdjacencyCursor::Record() const {
  return records_ && face < recordCount_ && edge < 3 ? &records_[face] : nullptr;
}

QLXNeighborFace* QLXAdjacencyCursor::Record() {
  return records_ && face < recordCount_ && edge < 3 ? &records_[face] : nullptr;
}

bool QLXAdjacencyCursor::Step() {
  const QLXNeighborFace* record = Record();
  // The target is checked before any member changes, which is what leaves the cursor in place on
  // failure.
  if (!record || !neighbors_->GetFace(record->mesh[edge], record->face[edge])) return false;
  const uint32_t toMesh = record->mesh[edge];
  const uint32_t toFace = record->face[edge];
  // The target mesh and face were read with the old edge and must be, since this line overwrites
  // it. The two-bit link can hold 3, which names no edge; Record then answers null and the next
  // step stops.
  edge = record->nextEdge(edge);
  face = toFace;
  if (toMesh != mesh) {
    mesh = toMesh;
    Refresh();
  }
  return true;
}

void QLXVertexAdjacencyCursor::Initialize(QLXNeighborMesh* neighbors, QLXMeshGroup* group, uint32_t layer,
                                          uint32_t toMesh, uint32_t toFace, uint32_t toEdge) {
  group_ = group;
  layer_ = layer;
  QLXAdjacencyCursor::Initialize(neighbors, toMesh, toFace, toEdge);
  readMesh();
}

// Hides the base Step rather than overriding it, so stepping through a base reference would leave
// the vertex iterators on the previous mesh.
bool QLXVertexAdjacencyCursor::Step() {
  if (!QLXAdjacencyCursor::Step()) return false;
  if (mesh != readMesh_) readMesh();
  return true;
}

void QLXVertexAdjacencyCursor::readMesh() {
  readMesh_ = mesh;
  // Cleared before the lookup, so a mesh that is absent leaves empty iterators instead of those of
  // the last mesh.
  faces_ = {};
  positions_ = normals_ = {};
  texCoords_ = {};
  QLXMesh* current = group_ ? group_->GetMesh(mesh) : nullptr;
  hasNormals_ = current && (current->GetAttributes() & vertex::kNormals);
  hasLayer_ = current && layer_ < vertex::layerCount(current->GetAttributes());
  if (!current) return;
  current->GetFaceIter(faces_);
  current->GetPositionIter(positions_);
  current->GetNormalIter(normals_);
  current->GetTexCoordIter(texCoords_, layer_);
}

uint32_t QLXVertexAdjacencyCursor::Vertex(uint32_t corner) const {
  const QLXMeshFace* current = Face();
  return current && corner < 3 ? (*current)[corner] : kNoVertex;
}

QLXRESULT QLXNeighborMeshBuilder::Build(QLXNeighborMesh* neighbors, QLXMeshGroup* group, QLXVertexMapGroup* maps) {
  if (!neighbors || !group) return qlx::kNullPointer;
  neighbors_ = neighbors;
  group_ = group;
  maps_ = maps;
  return LinkFaces();
}

QLXRESULT QLXNeighborMeshBuilder::LinkFaces() {
  QLXPositionMap welded;
  QLXRESULT result = maps_ ? welded.BuildFromVertexMap(*group_, *maps_) : welded.BuildFromPositions(*group_);
  if (qlxFailed(result)) return result;

  uint64_t faceTotal = 0;
  for (uint32_t m = 0; m < group_->GetNumMeshes(); ++m)
    if (const QLXMesh* mesh = group_->GetMesh(m)) faceTotal += facesInUse(*mesh);
  QLXEdgeMap edges;
  // Three edges per face, multiplied in 64 bits and capped at 16777216 before narrowing.
  result = edges.Initialize(welded.GetNumWelded(), uint32_t(std::min<uint64_t>(faceTotal * 3, 1u << 24)));
  if (qlxFailed(result)) return result;

  for (uint32_t m = 0; m < group_->GetNumMeshes(); ++m) {
    QLXMesh* mesh = group_->GetMesh(m);
    if (!mesh) continue;
    QLXFaceIter faces;
    mesh->GetFaceIter(faces);
    // Bounded by the records as well as the faces, so the GetFace results dereferenced below are
    // never null.
    const uint32_t count = std::min(facesInUse(*mesh), neighbors_->GetNumFaces(m));
    for (uint32_t f = 0; f < count; ++f) {
      const QLXMeshFace* face = faces.Index(f);
      uint32_t w[3];
      for (uint32_t c = 0; c < 3; ++c) w[c] = face ? welded.Get(m, (*face)[c]) : QLXPositionMap::kUnwelded;
      QLXNeighborFace& record = *neighbors_->GetFace(m, f);
      if (std::find(w, w + 3, QLXPositionMap::kUnwelded) != w + 3) {
        // A face naming a vertex that is not in use stands alone on all its edges.
        for (uint32_t e = 0; e < 3; ++e) record.link(e, m, f, e);
        continue;
      }
      // Each triple is the edge number, then its two ends, following the rule that an edge is
      // numbered by the opposite corner. For welded corners 4, 9, 6, edge 2 runs 4 to 9, edge 0
      // runs 9 to 6 and edge 1 runs 6 to 4.
      for (const auto& [edge, from, to] : {std::array{2u, w[0], w[1]}, {0u, w[1], w[2]}, {1u, w[2], w[0]}}) {
        result = edges.Add(m, f, edge, from, to);
        if (qlxFailed(result)) return result;
      }
    }
  }

  // Turns each chain into a ring: every entry links to its successor and the last to the first.
  // Entries A, B, C give A to B, B to C and C to A; a lone entry links to itself.
  edges.ForEachEdge([&](uint32_t first) {
    for (uint32_t e = first; e != QLXEdgeMap::kNone;) {
      const QLXEdgeMap::FaceEntry& entry = edges.Face(e);
      const uint32_t nextIndex = entry.next != QLXEdgeMap::kNone ? entry.next : first;
      const QLXEdgeMap::FaceEntry& next = edges.Face(nextIndex);
      QLXNeighborFace& record = *neighbors_->GetFace(entry.mesh, entry.face);
      record.mesh[entry.edge] = next.mesh;
      record.face[entry.edge] = next.face;
      // The whole flag byte is replaced, so marks from an earlier discontinuity pass are dropped
      // and that pass must run again after relinking.
      record.edgeFlags[entry.edge] = uint8_t(next.edge | (entry.descending ? QLXNeighborFace::kDescending : 0));
      e = entry.next;
    }
  });
  return qlx::kOk;
}

namespace {

// The vertex data of one mesh that the discontinuity pass compares across edges.
struct MeshReader {
  // For a null mesh the iterators stay empty and both flags false, so readers can still be indexed
  // by mesh number.
  explicit MeshReader(QLXMesh* mesh) {
    if (!mesh) return;
    mesh->GetFaceIter(faces);
    hasNormals = mesh->GetAttributes() & vertex::kNormals;
    hasLayer = vertex::layerCount(mesh->GetAttributes()) > 0;
    mesh->GetNormalIter(normals);
    mesh->GetTexCoordIter(texCoords, 0);
  }
  uint32_t corner(uint32_t face, uint32_t c) const {
    const QLXMeshFace* f = faces.Index(face);
    return f ? (*f)[c] : 0xFFFFFFFF;
  }
  QLXFaceIter faces;
  QLXVector3Iter normals;
  QLXVector2Iter texCoords;
  bool hasNormals = false, hasLayer = false;
};

// The negated test makes a NaN count as different, since each comparison with NaN is false. The
// tolerance is so small that values near 1 must be equal, as neighbouring floats there lie further
// apart.
bool differ(float a, float b) { return !(std::fabs(a - b) < 1e-12f); }

}  // namespace

QLXRESULT QLXNeighborMeshBuilder::MarkDiscontinuities(QLXMeshGroup* group, QLXNeighborMesh* neighbors) {
  if (!group || !neighbors) return qlx::kOk;
  std::vector<MeshReader> readers;
  // A link may lead to any mesh of the group, so all readers exist before the first edge is
  // compared.
  for (uint32_t m = 0; m < group->GetNumMeshes(); ++m) readers.emplace_back(group->GetMesh(m));
  for (uint32_t m = 0; m < group->GetNumMeshes(); ++m) {
    const QLXMesh* mesh = group->GetMesh(m);
    if (!mesh) continue;
    const uint32_t count = std::min(facesInUse(*mesh), neighbors->GetNumFaces(m));
    const MeshReader& here = readers[m];
    for (uint32_t f = 0; f < count; ++f) {
      for (uint32_t k = 0; k < 3; ++k) {
        QLXNeighborFace& record = *neighbors->GetFace(m, f);
        uint8_t& flags = record.edgeFlags[k];
        // An edge already examined keeps its marks, so a repeated pass handles only new edges.
        // Each face's side of an edge has its own bit and is judged separately.
        if (flags & QLXNeighborFace::kExamined) continue;
        flags |= QLXNeighborFace::kExamined;
        const uint32_t a = here.corner(f, (k + 1) % 3), b = here.corner(f, (k + 2) % 3);
        const uint32_t toMesh = record.mesh[k], toFace = record.face[k], c = record.nextEdge(k);
        // A link that leads outside leaves the edge examined but otherwise unchanged.
        if (toMesh >= readers.size() || !neighbors->GetFace(toMesh, toFace)) continue;
        flags &= uint8_t(~QLXNeighborFace::kCleared);
        const MeshReader& there = readers[toMesh];
        // The ends are paired crosswise, for a neighbour that runs the shared edge the other way.
        // Take face (5, 6, 7) with k = 0 and neighbour (7, 6, 8) with c = 2: a = 6 meets corner 1,
        // also 6, and b = 7 meets corner 0, also 7.
        const uint32_t a2 = there.corner(toFace, (c + 2) % 3), b2 = there.corner(toFace, (c + 1) % 3);
        if (here.hasNormals) {
          // A face across the edge without normals differs from one with them.
          bool crease = !there.hasNormals;
          for (const auto& [p, q] : {std::pair{a, a2}, {b, b2}}) {
            const QLXVector3* n1 = here.normals.Index(p);
            const QLXVector3* n2 = there.normals.Index(q);
            // A normal missing at either end counts as a crease, and the null tests must precede
            // the comparisons that dereference.
            crease = crease || !n1 || !n2 || differ(n1->x, n2->x) || differ(n1->y, n2->y) || differ(n1->z, n2->z);
          }
          flags = crease ? flags | QLXNeighborFace::kCrease : flags & uint8_t(~QLXNeighborFace::kCrease);
        }
        if (here.hasLayer) {
          bool seam = false;
          for (const auto& [p, q] : {std::pair{a, a2}, {b, b2}}) {
            const QLXVector2* t1 = here.texCoords.Index(p);
            const QLXVector2* t2 = there.texCoords.Index(q);
            seam = seam || !t1 || !t2 || differ(t1->u, t2->u) || differ(t1->v, t2->v);
          }
          // Sets or clears only the seam bit; the link, direction and crease bits share this byte
          // and must survive.
          flags = seam ? flags | QLXNeighborFace::kSeam : flags & uint8_t(~QLXNeighborFace::kSeam);
        }
      }
    }
  }
  return qlx::kOk;
}

}  // namespace ruvi
