// Writing one resolution change of a progressive mesh into its stream, in the order the reader takes it: the counts
// and the faces the change touches, each new vertex's attributes predicted from the nearest corner of a touched
// face, the corners that move to a new vertex, and the new faces with their adjacency. Each quantised value
// replaces the mesh's own, so that the next prediction starts where the reader's will.
#include <algorithm>
#include <cmath>
#include <limits>

#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/multires/updates_group.h"
#include "3d/worldfile/models/modifier_coding.h"

namespace ruvi {

namespace {

// Squared distance is enough to rank candidates, so no root is taken.
float squared(const QLXVector3& a, const QLXVector3& b) {
  const QLXVector3 d = a - b;
  return d.x * d.x + d.y * d.y + d.z * d.z;
}

float squared(const QLXVector2& a, const QLXVector2& b) {
  const float du = a.u - b.u, dv = a.v - b.v;
  return du * du + dv * dv;
}

// The sign is lost here; the callers send it in a separate byte of sign bits.
uint32_t stepMagnitude(float difference, float step) {
  // A resource without extent has no position step; its differences are not coded.
  return step > 0 ? pmesh::magnitude(difference, step) : 0;
}

}  // namespace

// Serves a single change. writeHeader has to run first, because it fills the touched list, the
// candidates and the iterators that the other methods work from.
struct CQLXModifierEncoder::ChangeWriter {
  // A corner of a touched face as it stands at this step: the candidates of every prediction.
  struct Candidate {
    // `face` is a position in the touched list, not a face number of the mesh, because that
    // position is what goes into the stream. `vertex` is the mesh vertex found at that corner.
    uint32_t face, corner, vertex;
  };

  // The stream, mesh and steps are borrowed and must outlive the writer.
  CQLXBitStream& out;
  QLXMesh& mesh;
  const pmesh::Steps& steps;
  // The mesh's vertices and faces before the change.
  uint32_t V0, F0;
  // Sorted and without duplicates once writeHeader has run; writeFaceUpdate searches it by
  // bisection.
  std::vector<uint32_t> touched;
  // Three per touched face, in list order. Empty when the change has no face updates, and then
  // vertices are coded without a predicting corner.
  std::vector<Candidate> candidates;
  QLXFaceIter faces;
  QLXVector3Iter positions, normals;

  QLXRESULT writeHeader(const QLXResolutionChange& change, const QLXFaceUpdate* updates);
  // The nearest candidate by a distance; the first of equal ones wins.
  template <class Distance>
  const Candidate* nearest(Distance distance) const;
  QLXRESULT writePredictor(const Candidate* from, uint32_t cornerContext, uint32_t faceContext);
  QLXRESULT writePosition(uint32_t v);
  QLXRESULT writeNormal(uint32_t v);
  QLXRESULT writeTexCoord(uint32_t v, uint32_t layer);
  QLXRESULT writeFaceUpdate(const QLXFaceUpdate& update);
  QLXRESULT writeFace(uint32_t index);
};

QLXRESULT CQLXModifierEncoder::ChangeWriter::writeHeader(const QLXResolutionChange& change,
                                                         const QLXFaceUpdate* updates) {
  QLX_TRY(out.WriteCompressedU32(pmesh::kNewVertices, change.numVertices));
  QLX_TRY(out.WriteCompressedU32(pmesh::kFaceUpdates, change.numFaceUpdates));
  QLX_TRY(out.WriteCompressedU32(pmesh::kNewFaces, change.numFaces));
  // A face with several moved corners appears once per update, so updates of faces 7, 3 and 7
  // leave the list 3, 7. The sort also keeps the differences below from being negative.
  for (uint32_t k = 0; k < change.numFaceUpdates; ++k) touched.push_back(updates[k].face);
  std::sort(touched.begin(), touched.end());
  touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
  QLX_TRY(out.WriteCompressedU32(pmesh::kTouched, uint32_t(touched.size())));
  for (size_t i = 0; i < touched.size(); ++i) {
    const uint32_t previous = i == 0 ? 0 : touched[i - 1];
    // Each entry is sent as its distance from the one before. With F0 at 10, the list 3, 7 goes
    // out as 3 in the context for 10 symbols and 4 in the context for 7. The reader derives the
    // same contexts from its own face count, so both counts must agree.
    QLX_TRY(out.WriteCompressedU32(pmesh::kStatic + (i == 0 ? F0 : F0 - previous), touched[i] - previous));
  }
  mesh.GetFaceIter(faces);
  mesh.GetPositionIter(positions);
  mesh.GetNormalIter(normals);
  for (uint32_t i = 0; i < touched.size(); ++i) {
    const QLXMeshFace* face = faces.Index(touched[i]);
    if (!face) return qlx::kFailed;
    for (uint32_t k = 0; k < 3; ++k) candidates.push_back({i, k, (*face)[k]});
  }
  return qlx::kOk;
}

template <class Distance>
const CQLXModifierEncoder::ChangeWriter::Candidate* CQLXModifierEncoder::ChangeWriter::nearest(
    Distance distance) const {
  const Candidate* best = nullptr;
  float bestDistance = std::numeric_limits<float>::max();
  for (const Candidate& candidate : candidates) {
    const float d = distance(candidate.vertex);
    // Taking the first candidate unconditionally means null comes back only when there are no
    // candidates. An infinite distance, which callers give for a vertex they can't look up, wins
    // only if no candidate has a finite one; the caller's own lookup then fails.
    if (!best || d < bestDistance) {
      best = &candidate;
      bestDistance = d;
    }
  }
  return best;
}

QLXRESULT CQLXModifierEncoder::ChangeWriter::writePredictor(const Candidate* from, uint32_t cornerContext,
                                                            uint32_t faceContext) {
  // The reader takes a face index only after a corner kind other than kNoFace, so nothing more may
  // be written when there is no candidate.
  QLX_TRY(out.WriteCompressedU8(cornerContext, from ? uint8_t(from->corner) : pmesh::kNoFace));
  return from ? out.WriteCompressedU32(faceContext, from->face) : qlx::kOk;
}

QLXRESULT CQLXModifierEncoder::ChangeWriter::writePosition(uint32_t v) {
  QLXVector3* position = positions.Index(v);
  // A mesh without positions writes nothing at all, not even a predictor; the reader skips the
  // same reads, which keeps the two in step.
  if (!position) return qlx::kOk;
  const Candidate* from = nearest([&](uint32_t vertex) {
    const QLXVector3* at = positions.Index(vertex);
    return at ? squared(*at, *position) : std::numeric_limits<float>::infinity();
  });
  const QLXVector3* at = from ? positions.Index(from->vertex) : nullptr;
  if (from && !at) return qlx::kFailed;
  // A copy, since the vertex's own entry is overwritten at the end.
  const QLXVector3 base = at ? *at : QLXVector3{};
  QLX_TRY(writePredictor(from, pmesh::kPositionCorner, pmesh::kPositionFace));
  const QLXVector3 d = *position - base;
  // One bit per negative axis: a difference of (-2, 5, -1) gives 1 | 4 = 5.
  const uint8_t signs = uint8_t((d.x < 0 ? 1 : 0) | (d.y < 0 ? 2 : 0) | (d.z < 0 ? 4 : 0));
  const uint32_t qx = stepMagnitude(d.x, steps.position), qy = stepMagnitude(d.y, steps.position),
                 qz = stepMagnitude(d.z, steps.position);
  QLX_TRY(out.WriteCompressedU8(pmesh::kPositionSigns, signs));
  QLX_TRY(out.WriteCompressedU32(pmesh::kPositionMagnitude, qx));
  QLX_TRY(out.WriteCompressedU32(pmesh::kPositionMagnitude, qy));
  QLX_TRY(out.WriteCompressedU32(pmesh::kPositionMagnitude, qz));
  *position = {pmesh::reconstruct(base.x, qx, steps.position, signs & 1),
               pmesh::reconstruct(base.y, qy, steps.position, signs & 2),
               pmesh::reconstruct(base.z, qz, steps.position, signs & 4)};
  return qlx::kOk;
}

// A normal is coded in the frame of its prediction: a polar step from the predicted normal and an azimuth whose
// steps grow with the ring's size.
QLXRESULT CQLXModifierEncoder::ChangeWriter::writeNormal(uint32_t v) {
  QLXVector3* normal = normals.Index(v);
  if (!normal) return qlx::kOk;
  const Candidate* from = nearest([&](uint32_t vertex) {
    const QLXVector3* at = normals.Index(vertex);
    return at ? squared(*at, *normal) : std::numeric_limits<float>::infinity();
  });
  const QLXVector3* at = from ? normals.Index(from->vertex) : nullptr;
  if (from && !at) return qlx::kFailed;
  // Without a touched face the prediction is the z axis, as in the reader.
  const QLXVector3 p = at ? *at : QLXVector3{0, 0, 1};
  QLX_TRY(writePredictor(from, pmesh::kNormalCorner, pmesh::kNormalFace));
  const QLXVector3 n = *normal;
  QLXVector3 local = n;
  // Turns the normal into a frame whose z axis is the prediction, so local.z is their dot product
  // and a perfect prediction gives (0, 0, 1). For p = (1, 0, 0) and n = (0, 0, 1), w is 1 and
  // local is (-1, 0, 0). When p lies along z, w would be zero and the divisions below would fail,
  // so the normal keeps its own axes.
  if (std::fabs(p.z) < 1.0f) {
    const float w = std::sqrt((1.0f - p.z) * (1.0f + p.z));
    local = {(p.z * p.x / w) * n.x + (p.z * p.y / w) * n.y - w * n.z, (p.x / w) * n.y - (p.y / w) * n.x,
             p.x * n.x + p.y * n.y + p.z * n.z};
  }
  const float length = std::sqrt(local.x * local.x + local.y * local.y + local.z * local.z);
  // A zero normal stays zero instead of being divided by its length.
  if (length > 0) local = {local.x / length, local.y / length, local.z / length};
  const uint32_t qz = pmesh::magnitude(local.z, steps.normal);
  uint32_t azimuth = 0;
  // The limit is the number of polar steps from the equator to the pole. At the pole the ring has
  // shrunk to a point and the azimuth stays 0. With a step of 0.25 the limit is 4, so only qz from
  // 0 to 3 gets an azimuth.
  if (qz < static_cast<uint32_t>(1.0 / double(steps.normal) + 0.5)) {
    // The radius of the circle at this height. Taking at least |local.x| keeps the quotient below
    // from passing 1 through rounding.
    const double ring =
        std::max(std::fabs(double(local.x)), std::sqrt((1.0 - double(local.z)) * (1.0 + double(local.z))));
    const double cosine = ring > 0 ? std::min(1.0, std::fabs(double(local.x)) / ring) : 1.0;
    // Arc length in angle steps, so smaller rings use fewer values. At a quarter turn with an
    // angle step of 0.1, a ring of radius 1 gives 16 and one of radius 0.5 gives 8.
    azimuth = static_cast<uint32_t>(ring * std::acos(cosine) / double(steps.angle) + 0.5);
  }
  // The azimuth is measured from |local.x| and spans a quarter turn, so the x and y bits choose
  // the quadrant and the z bit the hemisphere.
  const uint8_t signs = uint8_t((local.x < 0 ? 1 : 0) | (local.y < 0 ? 2 : 0) | (local.z < 0 ? 4 : 0));
  QLX_TRY(out.WriteCompressedU8(pmesh::kNormalSigns, signs));
  QLX_TRY(out.WriteCompressedU32(pmesh::kNormalPolar, qz));
  // The azimuth's context comes from the quantised height, not from local.z, because qz is all the
  // reader has when it picks the context. This is also why qz must be written first.
  const float z = pmesh::polar(qz, steps.normal);
  QLX_TRY(out.WriteCompressedU32(pmesh::kStatic + pmesh::azimuthSymbols(z, steps.normal), azimuth));
  *normal = pmesh::reconstructNormal(p, qz, azimuth, signs, steps);
  return qlx::kOk;
}

QLXRESULT CQLXModifierEncoder::ChangeWriter::writeTexCoord(uint32_t v, uint32_t layer) {
  QLXVector2Iter coordinates;
  mesh.GetTexCoordIter(coordinates, layer);
  QLXVector2* uv = coordinates.Index(v);
  // The layer count comes from the mesh's attributes, so a missing coordinate is an error here,
  // unlike a missing position or normal.
  if (!uv) return qlx::kFailed;
  // Each layer searches for itself, so one vertex may be predicted from different corners in
  // different layers.
  const Candidate* from = nearest([&](uint32_t vertex) {
    const QLXVector2* at = coordinates.Index(vertex);
    return at ? squared(*at, *uv) : std::numeric_limits<float>::infinity();
  });
  const QLXVector2* at = from ? coordinates.Index(from->vertex) : nullptr;
  if (from && !at) return qlx::kFailed;
  const QLXVector2 base = at ? *at : QLXVector2{0.5f, 0.5f};
  QLX_TRY(writePredictor(from, pmesh::kTexCorner, pmesh::kTexFace));
  const float du = uv->u - base.u, dv = uv->v - base.v;
  const uint8_t signs = uint8_t((du < 0 ? 1 : 0) | (dv < 0 ? 2 : 0));
  const uint32_t qu = stepMagnitude(du, steps.texture), qv = stepMagnitude(dv, steps.texture);
  QLX_TRY(out.WriteCompressedU8(pmesh::kTexSigns, signs));
  QLX_TRY(out.WriteCompressedU32(pmesh::kTexMagnitude, qu));
  QLX_TRY(out.WriteCompressedU32(pmesh::kTexMagnitude, qv));
  *uv = {pmesh::reconstruct(base.u, qu, steps.texture, signs & 1),
         pmesh::reconstruct(base.v, qv, steps.texture, signs & 2)};
  return qlx::kOk;
}

QLXRESULT CQLXModifierEncoder::ChangeWriter::writeFaceUpdate(const QLXFaceUpdate& update) {
  // The face is sure to be in the list, as writeHeader built it from these same updates.
  const auto at = std::lower_bound(touched.begin(), touched.end(), update.face);
  const auto listIndex = uint32_t(at - touched.begin());
  QLX_TRY(out.WriteCompressedU32(pmesh::kUpdateFace, listIndex));
  QLX_TRY(out.WriteCompressedU8(pmesh::kUpdateCorner, uint8_t(update.corner)));
  // Zero is kept as the mark for an existing vertex, whose index then follows in full. With V0 at
  // 100, vertex 103 is sent as 4, while vertex 40 is sent as 0 and then 40.
  const uint32_t offset = update.newVertex < V0 ? 0 : update.newVertex - V0 + 1;
  QLX_TRY(out.WriteCompressedU32(pmesh::kUpdateVertex, offset));
  if (offset == 0) QLX_TRY(out.WriteU32(update.newVertex));
  const QLXMeshFace* face = faces.Index(update.face);
  if (!face) return qlx::kFailed;
  uint8_t previous = pmesh::kPlainPrevious;
  // Stops at the first corner holding the old vertex, which need not be the corner being updated.
  // If no corner holds it, the index is written in full below.
  for (uint8_t corner = 0; corner < 3 && previous == pmesh::kPlainPrevious; ++corner) {
    if ((*face)[corner] == update.oldVertex) previous = corner;
  }
  QLX_TRY(out.WriteCompressedU8(pmesh::kUpdatePrevious, previous));
  if (previous == pmesh::kPlainPrevious) QLX_TRY(out.WriteU32(update.oldVertex));
  return qlx::kOk;
}

// Each corner of a new face: one of the new vertices, an offset above the nearest candidate below it, or plain.
QLXRESULT CQLXModifierEncoder::ChangeWriter::writeFace(uint32_t index) {
  const QLXMeshFace* face = faces.Index(index);
  if (!face) return qlx::kFailed;
  for (uint32_t corner = 0; corner < 3; ++corner) {
    const uint32_t x = (*face)[corner];
    if (x >= V0) {
      QLX_TRY(out.WriteCompressedU8(pmesh::kCornerKind, pmesh::kCornerNewVertex));
      QLX_TRY(out.WriteCompressedU32(pmesh::kCornerNew, x - V0));
      continue;
    }
    const Candidate* below = nullptr;
    for (const Candidate& candidate : candidates) {
      // The test against x comes first so that the unsigned differences can't wrap. For x = 50 and
      // candidates 12, 40 and 55, 40 is chosen and the offset is 10.
      if (candidate.vertex <= x && (!below || x - candidate.vertex < x - below->vertex)) below = &candidate;
    }
    if (!below) {
      QLX_TRY(out.WriteCompressedU8(pmesh::kCornerKind, pmesh::kCornerPlain));
      QLX_TRY(out.WriteU32(x));
      continue;
    }
    QLX_TRY(out.WriteCompressedU8(pmesh::kCornerKind, uint8_t(pmesh::kCornerFromFace + below->corner)));
    QLX_TRY(out.WriteCompressedU32(pmesh::kCornerFace, below->face));
    QLX_TRY(out.WriteCompressedU32(pmesh::kCornerOffset, x - below->vertex));
  }
  return qlx::kOk;
}

// The changes of a mesh must be written in order, because the vertex count, face count and update
// cursor kept per mesh move on with each one. The mesh must already hold the vertices and faces
// this change adds, since they are read from it.
QLXRESULT CQLXModifierEncoder::writeChange(CQLXBitStream& out, uint32_t m, uint32_t c) {
  QLXMesh* mesh = group_->GetMesh(m);
  if (!mesh) return qlx::kFailed;
  const QLXUpdates& record = updates_->meshes[m];
  const QLXResolutionChange& change = record.changes[c];
  const uint32_t first = nextFaceUpdate_[m];
  // All changes of a mesh share one list of face updates, and each takes the next run of it. With
  // the cursor at 2, a change of three updates takes entries 2 to 4 and leaves the cursor at 5.
  // The sum is 64 bits wide so that it can't wrap past the check.
  if (uint64_t(first) + change.numFaceUpdates > record.faceUpdates.size()) return qlx::kFailed;
  ChangeWriter writer{out, *mesh, steps_, vertexCount_[m], faceCount_[m]};
  const QLXFaceUpdate* updates = record.faceUpdates.data() + first;
  QLX_TRY(writer.writeHeader(change, updates));
  const uint32_t layers = vertex::layerCount(mesh->GetAttributes());
  for (uint32_t v = writer.V0; v < writer.V0 + change.numVertices; ++v) {
    QLX_TRY(writer.writePosition(v));
    QLX_TRY(writer.writeNormal(v));
    for (uint32_t layer = 0; layer < layers; ++layer) QLX_TRY(writer.writeTexCoord(v, layer));
    QLX_TRY(writeWeights(out, m, v));
  }
  for (uint32_t k = 0; k < change.numFaceUpdates; ++k) QLX_TRY(writer.writeFaceUpdate(updates[k]));
  for (uint32_t k = 0; k < change.numFaces; ++k) {
    QLX_TRY(writer.writeFace(writer.F0 + k));
    // faceCount_[m] is the number of the face just written, equal to F0 + k, so it may advance
    // only after its adjacency is out.
    if (controller_) QLX_TRY(writeAdjacency(out, m, faceCount_[m]));
    ++faceCount_[m];
  }
  vertexCount_[m] += change.numVertices;
  nextFaceUpdate_[m] += change.numFaceUpdates;
  return qlx::kOk;
}

}  // namespace ruvi
