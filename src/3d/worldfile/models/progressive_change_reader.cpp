// Reading one resolution change of a progressive mesh from its stream: four counts and the faces the change
// touches, then its new vertices (position, normal, texture coordinates and bone weights, each predicted from a
// corner of a touched face), the corners of touched faces that move to a new vertex, and the new faces with their
// adjacency.
//
// Every count and index is checked against what it indexes before it is used; the offenders answer kBadGeometry,
// impossible kinds kFailed, and a loop over a count stops once the stream has run out of bits.
#include <algorithm>

#include "3d/worldfile/models/progressive_state.h"

namespace ruvi {

namespace {

// More bones than any skin lets act on one vertex; a larger count is damage, and would cost a loop of that length.
constexpr uint32_t kMaxInfluences = 256;

uint32_t grownCapacity(uint32_t have, uint32_t need, uint32_t limit) {
  uint64_t capacity = std::max<uint32_t>(have, 1);
  while (capacity < need) capacity *= 2;
  return uint32_t(std::min<uint64_t>(capacity, limit));
}

// Room in a working mesh for `vertices` vertices and `faces` faces, both within the declared capacities.
QLXRESULT reserve(QLXMesh& mesh, uint32_t vertices, uint32_t faces, uint32_t maxVertices, uint32_t maxFaces) {
  if (vertices <= mesh.GetMaxNumVertices() && faces <= mesh.GetMaxNumFaces()) return qlx::kOk;
  return mesh.IncreaseSize(grownCapacity(mesh.GetMaxNumFaces(), faces, maxFaces),
                           grownCapacity(mesh.GetMaxNumVertices(), vertices, maxVertices));
}

}  // namespace

struct CQLXModifierDecoder::Change {
  Progressive& p;
  Progressive::Mesh& w;
  QLXMesh& mesh;
  CQLXBitStream& in;
  // The mesh's vertices and faces before the change, and what the change adds.
  uint32_t V = w.vertices, F = w.faces;
  uint32_t nv = 0, nu = 0, nf = 0;
  std::vector<uint32_t> touched;
  QLXFaceIter faces;
  QLXVector3Iter positions, normals;

  QLXRESULT readHeader();
  QLXRESULT cornerVertex(uint32_t listIndex, uint32_t corner, uint32_t* vertexIndex);
  QLXRESULT predictor(uint32_t cornerContext, uint32_t faceContext, uint32_t* vertexIndex, bool* fromFace);
  QLXRESULT readVertex();
  QLXRESULT readPosition(uint32_t v);
  QLXRESULT readNormal(uint32_t v);
  QLXRESULT readTexCoord(uint32_t v, uint32_t layer);
  QLXRESULT readWeights(uint32_t v);
  QLXRESULT readFaceUpdate(QLXUpdates& record);
  QLXRESULT readFace();
};

// The counts and the touched faces; then room for what the change adds.
QLXRESULT CQLXModifierDecoder::Change::readHeader() {
  uint32_t touchedCount = 0;
  QLX_TRY(in.ReadCompressedU32(pmesh::kNewVertices, &nv));
  QLX_TRY(in.ReadCompressedU32(pmesh::kFaceUpdates, &nu));
  QLX_TRY(in.ReadCompressedU32(pmesh::kNewFaces, &nf));
  QLX_TRY(in.ReadCompressedU32(pmesh::kTouched, &touchedCount));
  // A change moves each corner of the faces it touches at most once.
  if (uint64_t(V) + nv > w.maxVertices || uint64_t(F) + nf > w.maxFaces ||
      uint64_t(w.updatesDone) + nu > w.faceUpdates || touchedCount > w.maxFaces || w.nextChange >= w.changes ||
      uint64_t(nu) > 3 * uint64_t(touchedCount)) {
    return qlx::kBadGeometry;
  }
  for (uint32_t i = 0; i < touchedCount; ++i) {
    uint32_t value = 0;
    // Each entry is coded in a uniform context over the faces above the previous one; the arithmetic wraps, as
    // the writer's does, so an entry past the faces makes the next context plain.
    const uint32_t previous = i == 0 ? 0 : touched.back();
    QLX_TRY(in.ReadCompressedU32(pmesh::kStatic + (i == 0 ? F : F - previous), &value));
    if (in.PastEnd()) return qlx::kBadFileData;
    const uint64_t entry = uint64_t(previous) + value;
    if (entry >= w.maxFaces) return qlx::kFailed;
    touched.push_back(uint32_t(entry));
  }
  QLX_TRY(reserve(mesh, V + nv, F + nf, w.maxVertices, w.maxFaces));
  mesh.GetFaceIter(faces);
  mesh.GetPositionIter(positions);
  mesh.GetNormalIter(normals);
  return qlx::kOk;
}

// The vertex at a corner of a touched face, which must lie within the mesh.
QLXRESULT CQLXModifierDecoder::Change::cornerVertex(uint32_t listIndex, uint32_t corner, uint32_t* vertexIndex) {
  if (listIndex >= touched.size() || corner > 2) return qlx::kBadGeometry;
  const QLXMeshFace* face = faces.Index(touched[listIndex]);
  if (!face) return qlx::kBadGeometry;
  *vertexIndex = (*face)[corner];
  return qlx::kOk;
}

// Reads a predictor: a corner kind, and the touched face when the kind names one.
QLXRESULT CQLXModifierDecoder::Change::predictor(uint32_t cornerContext, uint32_t faceContext, uint32_t* vertexIndex,
                                                 bool* fromFace) {
  uint8_t kind = 0;
  QLX_TRY(in.ReadCompressedU8(cornerContext, &kind));
  *fromFace = kind != pmesh::kNoFace;
  if (!*fromFace) return qlx::kOk;
  if (kind > 2) return qlx::kFailed;
  uint32_t listIndex = 0;
  QLX_TRY(in.ReadCompressedU32(faceContext, &listIndex));
  return cornerVertex(listIndex, kind, vertexIndex);
}

QLXRESULT CQLXModifierDecoder::Change::readVertex() {
  const uint32_t v = w.vertices++;
  if (in.PastEnd()) return qlx::kBadFileData;
  QLX_TRY(readPosition(v));
  QLX_TRY(readNormal(v));
  for (uint32_t layer = 0, layers = vertex::layerCount(mesh.GetAttributes()); layer < layers; ++layer) {
    QLX_TRY(readTexCoord(v, layer));
  }
  return readWeights(v);
}

QLXRESULT CQLXModifierDecoder::Change::readPosition(uint32_t v) {
  QLXVector3* position = positions.Index(v);
  if (!position) return qlx::kOk;
  uint32_t from = 0;
  bool fromFace = false;
  QLX_TRY(predictor(pmesh::kPositionCorner, pmesh::kPositionFace, &from, &fromFace));
  QLXVector3 base;
  if (fromFace) {
    const QLXVector3* at = positions.Index(from);
    if (!at) return qlx::kBadGeometry;
    base = *at;
  }
  uint8_t signs = 0;
  uint32_t dx = 0, dy = 0, dz = 0;
  QLX_TRY(in.ReadCompressedU8(pmesh::kPositionSigns, &signs));
  QLX_TRY(in.ReadCompressedU32(pmesh::kPositionMagnitude, &dx));
  QLX_TRY(in.ReadCompressedU32(pmesh::kPositionMagnitude, &dy));
  QLX_TRY(in.ReadCompressedU32(pmesh::kPositionMagnitude, &dz));
  *position = {pmesh::reconstruct(base.x, dx, p.steps.position, signs & 1),
               pmesh::reconstruct(base.y, dy, p.steps.position, signs & 2),
               pmesh::reconstruct(base.z, dz, p.steps.position, signs & 4)};
  return qlx::kOk;
}

QLXRESULT CQLXModifierDecoder::Change::readNormal(uint32_t v) {
  QLXVector3* normal = normals.Index(v);
  if (!normal) return qlx::kOk;
  uint32_t from = 0;
  bool fromFace = false;
  QLX_TRY(predictor(pmesh::kNormalCorner, pmesh::kNormalFace, &from, &fromFace));
  QLXVector3 base{0, 0, 1};
  if (fromFace) {
    const QLXVector3* at = normals.Index(from);
    if (!at) return qlx::kBadGeometry;
    base = *at;
  }
  uint8_t signs = 0;
  uint32_t qz = 0, azimuth = 0;
  QLX_TRY(in.ReadCompressedU8(pmesh::kNormalSigns, &signs));
  QLX_TRY(in.ReadCompressedU32(pmesh::kNormalPolar, &qz));
  const float z = pmesh::polar(qz, p.steps.normal);
  QLX_TRY(in.ReadCompressedU32(pmesh::kStatic + pmesh::azimuthSymbols(z, p.steps.normal), &azimuth));
  *normal = pmesh::reconstructNormal(base, qz, azimuth, signs, p.steps);
  return qlx::kOk;
}

QLXRESULT CQLXModifierDecoder::Change::readTexCoord(uint32_t v, uint32_t layer) {
  QLXVector2Iter coordinates;
  mesh.GetTexCoordIter(coordinates, layer);
  QLXVector2* uv = coordinates.Index(v);
  if (!uv) return qlx::kBadGeometry;
  uint32_t from = 0;
  bool fromFace = false;
  QLX_TRY(predictor(pmesh::kTexCorner, pmesh::kTexFace, &from, &fromFace));
  QLXVector2 base{0.5f, 0.5f};
  if (fromFace) {
    const QLXVector2* at = coordinates.Index(from);
    if (!at) return qlx::kBadGeometry;
    base = *at;
  }
  uint8_t signs = 0;
  uint32_t du = 0, dv = 0;
  QLX_TRY(in.ReadCompressedU8(pmesh::kTexSigns, &signs));
  QLX_TRY(in.ReadCompressedU32(pmesh::kTexMagnitude, &du));
  QLX_TRY(in.ReadCompressedU32(pmesh::kTexMagnitude, &dv));
  *uv = {pmesh::reconstruct(base.u, du, p.steps.texture, signs & 1),
         pmesh::reconstruct(base.v, dv, p.steps.texture, signs & 2)};
  return qlx::kOk;
}

// A count, then per influence its bone and, after the first, its weight; the first takes what the others leave.
QLXRESULT CQLXModifierDecoder::Change::readWeights(uint32_t v) {
  uint32_t weightCount = 0;
  QLX_TRY(in.ReadCompressedU32(pmesh::kWeightCount, &weightCount));
  if (weightCount > kMaxInfluences) return qlx::kBadGeometry;
  std::vector<uint32_t> bones;
  std::vector<float> weights;
  for (uint32_t i = 0; i < weightCount; ++i) {
    uint32_t bone = 0, quantised = 0;
    QLX_TRY(in.ReadCompressedU32(pmesh::kWeightBone, &bone));
    if (i > 0) QLX_TRY(in.ReadCompressedU32(pmesh::kWeightValue, &quantised));
    if (in.PastEnd()) return qlx::kBadFileData;
    const float weight = i == 0 ? 1.0f : float(quantised) * p.steps.weight;
    if (i > 0) weights[0] -= weight;
    bones.push_back(bone);
    weights.push_back(weight);
  }
  if (weightCount == 0) return qlx::kOk;
  if (w.weightCounts.size() <= v) {
    w.weightCounts.resize(v + 1);
    w.weightBones.resize(v + 1);
    w.weights.resize(v + 1);
  }
  w.weightCounts[v] = weightCount;
  w.weightBones[v] = std::move(bones);
  w.weights[v] = std::move(weights);
  return qlx::kOk;
}

// A corner of a touched face that moves to a vertex, new or named, and the vertex it had.
QLXRESULT CQLXModifierDecoder::Change::readFaceUpdate(QLXUpdates& record) {
  if (in.PastEnd()) return qlx::kBadFileData;
  uint32_t listIndex = 0, change = 0;
  uint8_t corner = 0, previousKind = 0;
  QLX_TRY(in.ReadCompressedU32(pmesh::kUpdateFace, &listIndex));
  if (listIndex >= touched.size()) return qlx::kFailed;
  QLX_TRY(in.ReadCompressedU8(pmesh::kUpdateCorner, &corner));
  if (corner > 2) return qlx::kBadGeometry;
  QLX_TRY(in.ReadCompressedU32(pmesh::kUpdateVertex, &change));
  QLXFaceUpdate update;
  update.face = touched[listIndex];
  update.corner = corner;
  if (change != 0) {
    if (change > nv) return qlx::kBadGeometry;
    update.newVertex = V + change - 1;
  } else {
    QLX_TRY(in.ReadU32(&update.newVertex));
    if (update.newVertex >= V + nv) return qlx::kBadGeometry;
  }
  QLX_TRY(in.ReadCompressedU8(pmesh::kUpdatePrevious, &previousKind));
  if (previousKind <= 2) {
    QLX_TRY(cornerVertex(listIndex, previousKind, &update.oldVertex));
  } else if (previousKind == pmesh::kPlainPrevious) {
    QLX_TRY(in.ReadU32(&update.oldVertex));
    if (update.oldVertex >= w.maxVertices) return qlx::kBadGeometry;
  } else {
    return qlx::kFailed;
  }
  record.faceUpdates.push_back(update);
  ++w.updatesDone;
  return qlx::kOk;
}

// A new face: each corner a plain index, one of the new vertices, or an offset from a corner of a touched face.
QLXRESULT CQLXModifierDecoder::Change::readFace() {
  if (in.PastEnd()) return qlx::kBadFileData;
  QLXMeshFace* face = faces.Index(w.faces++);
  if (!face) return qlx::kBadGeometry;
  for (uint32_t c = 0; c < 3; ++c) {
    uint8_t kind = 0;
    uint32_t index = 0;
    QLX_TRY(in.ReadCompressedU8(pmesh::kCornerKind, &kind));
    if (kind == pmesh::kCornerPlain) {
      QLX_TRY(in.ReadU32(&index));
    } else if (kind == pmesh::kCornerNewVertex) {
      uint32_t offset = 0;
      QLX_TRY(in.ReadCompressedU32(pmesh::kCornerNew, &offset));
      index = V + offset;
    } else if (kind <= pmesh::kCornerFromFace + 2) {
      uint32_t listIndex = 0, offset = 0, base = 0;
      QLX_TRY(in.ReadCompressedU32(pmesh::kCornerFace, &listIndex));
      QLX_TRY(in.ReadCompressedU32(pmesh::kCornerOffset, &offset));
      QLX_TRY(cornerVertex(listIndex, kind - pmesh::kCornerFromFace, &base));
      index = base + offset;
    } else {
      return qlx::kFailed;
    }
    // A face names vertices that exist once this change is made.
    if (index >= V + nv) return qlx::kBadGeometry;
    (*face)[c] = uint16_t(index);
  }
  return qlx::kOk;
}

QLXRESULT CQLXModifierDecoder::decodeChange(uint32_t m) {
  Progressive& p = *progressive_;
  QLXMesh* mesh = p.group.GetMesh(m);
  if (!mesh) return qlx::kFailed;
  Change change{p, p.meshes[m], *mesh, *p.stream};
  QLX_TRY(change.readHeader());
  for (uint32_t k = 0; k < change.nv; ++k) QLX_TRY(change.readVertex());
  QLXUpdates& record = p.updates.meshes[m];
  for (uint32_t k = 0; k < change.nu; ++k) QLX_TRY(change.readFaceUpdate(record));
  for (uint32_t k = 0; k < change.nf; ++k) {
    QLX_TRY(change.readFace());
    if (p.neighbors) QLX_TRY(readAdjacency(change.in, m, change.w.faces - 1, change.touched));
  }
  record.changes.push_back({change.nv, change.nf, change.nu});
  // Until the sync tables come, every change stands at step 0 of its mesh's table, so that the working meshes show
  // each one as the next is read; the tables, when they come, take the place of these entries.
  if (!p.syncRead) p.updates.sync[m].push_back(0);
  ++change.w.nextChange;
  return qlx::kOk;
}

QLXRESULT CQLXModifierDecoder::readAdjacency(CQLXBitStream& in, uint32_t m, uint32_t face,
                                             const std::vector<uint32_t>& touched) {
  // The adjacency of a new face: its flags, a corner byte per corner, and per corner the face across it, walked
  // to, counted or named. Every reference is checked before it is kept or followed.
  Progressive& p = *progressive_;
  QLXNeighborFace record;
  QLX_TRY(in.ReadCompressedU8(pmesh::kAdjacencyFlags, &record.faceFlags));
  for (uint8_t& corner : record.edgeFlags) QLX_TRY(in.ReadCompressedU8(pmesh::kAdjacencyCorner, &corner));
  uint64_t decodedFaces = 0;
  for (const std::vector<QLXNeighborFace>& faces : p.adjacency) decodedFaces += faces.size();
  for (uint32_t c = 0; c < 3; ++c) {
    uint8_t kind = 0;
    QLX_TRY(in.ReadCompressedU8(pmesh::kAdjacencyKind, &kind));
    uint32_t mesh = 0, value = 0;
    uint64_t across = 0;
    if (kind <= 2) {
      // From a corner of a touched face, around the rings decoded so far. A ring holds no more faces than there
      // are, so a longer walk is damage.
      uint32_t steps = 0;
      QLX_TRY(in.ReadCompressedU32(pmesh::kAdjacencyWalkFace, &value));
      QLX_TRY(in.ReadCompressedU32(pmesh::kAdjacencyWalkSteps, &steps));
      if (value >= touched.size() || steps > decodedFaces) return qlx::kBadGeometry;
      QLXRingPosition at{m, touched[value], kind};
      for (uint32_t k = 0; k < steps; ++k) {
        // A record's corner byte may name an edge past the third; a walk cannot go on from there.
        if (at.mesh >= p.adjacency.size() || at.face >= p.adjacency[at.mesh].size() || at.corner > 2)
          return qlx::kBadGeometry;
        const QLXNeighborFace& from = p.adjacency[at.mesh][at.face];
        at = {from.mesh[at.corner], from.face[at.corner], from.nextEdge(at.corner)};
      }
      mesh = at.mesh;
      across = at.face;
    } else if (kind == pmesh::kAdjacencyOwnFace - 2) {
      return qlx::kBadGeometry;
    } else {
      QLX_TRY(in.ReadCompressedU32(pmesh::kAdjacencyMesh, &mesh));
      if (kind == pmesh::kAdjacencyOwnFace) {
        QLX_TRY(in.ReadCompressedU32(pmesh::kAdjacencyAhead, &value));
        across = uint64_t(face) + value;
      } else if (kind == pmesh::kAdjacencyOwnFace - 1) {
        QLX_TRY(in.ReadCompressedU32(pmesh::kStatic + face, &value));
        across = value;
      } else {
        QLX_TRY(in.ReadCompressedU32(pmesh::kAdjacencyFromTouched, &value));
        if (kind - 6u >= touched.size()) return qlx::kBadGeometry;
        across = uint64_t(touched[kind - 6u]) + value;
      }
    }
    if (mesh >= p.meshes.size() || across >= p.meshes[mesh].maxFaces) return qlx::kBadGeometry;
    record.mesh[c] = mesh;
    record.face[c] = uint32_t(across);
  }
  std::vector<QLXNeighborFace>& faces = p.adjacency[m];
  if (face >= p.meshes[m].maxFaces) return qlx::kBadGeometry;
  if (faces.size() <= face) faces.resize(size_t(face) + 1);
  faces[face] = record;
  return qlx::kOk;
}
}  // namespace ruvi
