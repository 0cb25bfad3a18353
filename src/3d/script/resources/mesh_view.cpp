/*
 * Reads mesh data through a deform modifier: each reader asks the engine for a pointer to one
 * element and copies the value out. Indexes come in from 0, while vertex numbers and neighbour
 * entries go out from 1. Without a modifier, reads of vectors, colours and coordinates answer
 * kErr3dGone, faces and neighbours succeed with the output untouched, and counts are 0. The
 * numbers of vertices, normals, colours and coordinates are found by probing the same pointer
 * reads that fetch the values.
 */
#include "3d/script/resources/mesh_view.h"

#include "3d/geometry/deform/deform_modifier.h"
#include "3d/mesh/neighbor/neighbor_mesh.h"
#include "3d/script/support/conversions.h"
#include "3d/script/support/results.h"

namespace ruvi {

ZunResult CZun3dMeshView::face(uint32_t mesh, uint32_t face, int64_t out[3]) const {
  QLXMeshFace* corners = nullptr;
  if (!deform_ || qlxFailed(deform_->GetFacePointer(mesh, face, &corners)) || !corners) return kOk;
  // A stored 0 goes out as 1; widening to 64 bits before adding keeps the largest stored number
  // from wrapping.
  for (int k = 0; k < 3; ++k) out[k] = int64_t(corners->v[k]) + 1;
  return kOk;
}

ZunResult CZun3dMeshView::vector(uint32_t mesh, uint32_t index, bool normal, QLXVector3& out) const {
  QLXVector3* found = nullptr;
  if (!deform_) return kErr3dGone;
  const QLXRESULT got =
      normal ? deform_->GetNormalPointer(mesh, index, &found) : deform_->GetPositionPointer(mesh, index, &found);
  if (qlxFailed(got)) return kErr3dNotFound;
  // A read that succeeds without giving a pointer still counts as success, and out keeps what the
  // caller put there.
  if (found) out = *found;
  return kOk;
}

ZunResult CZun3dMeshView::color(uint32_t mesh, uint32_t index, ColorRecord& out) const {
  uint32_t* found = nullptr;
  uint8_t swizzled = 0;
  if (!deform_) return kErr3dGone;
  if (qlxFailed(deform_->GetDiffuseColorPointer(mesh, index, &swizzled, &found))) return kErr3dNotFound;
  if (!found) return kOk;
  const uint32_t c = *found;
  // For c = 0x00332211 the shifts 0, 8 and 16 give 0x11, 0x22 and 0x33, so red is 0x11 in a plain
  // mesh and 0x33 in a swizzled one.
  const auto byte = [&](int shift) { return uint8_t(c >> shift); };
  // The meshes keep red in the low byte, as the render layer takes them; a swizzled mesh keeps it third.
  out = swizzled ? ColorRecord::fromRgb(byte(16), byte(8), byte(0)) : ColorRecord::fromRgb(byte(0), byte(8), byte(16));
  return kOk;
}

ZunResult CZun3dMeshView::texCoord(uint32_t mesh, uint32_t layer, uint32_t index, QLXVector2& out) const {
  QLXVector2* found = nullptr;
  if (!deform_) return kErr3dGone;
  if (qlxFailed(deform_->GetTexCoordPointer(mesh, index, layer, &found))) return kErr3dNotFound;
  if (found) out = *found;
  return kOk;
}

uint32_t CZun3dMeshView::meshCount() const {
  uint32_t count = 0;
  if (deform_) deform_->GetMeshCount(&count);
  return count;
}

uint32_t CZun3dMeshView::faceCount(uint32_t mesh) const {
  uint32_t count = 0;
  if (deform_) deform_->GetFaceCount(mesh, &count);
  return count;
}

uint32_t CZun3dMeshView::layerCount(uint32_t mesh) const {
  uint32_t count = 0;
  if (deform_) deform_->GetTexLayerCount(mesh, &count);
  return count;
}

namespace {

// Calls read with 0, 1, 2 and so on until it fails: three readable elements take four calls and
// give 3, so the cost grows with the mesh. A null modifier gives 0 before read is ever called,
// which is why the lambdas below use deform_ without a test.
template <class Read>
uint32_t readableCount(const QLXDeformModifier* deform, Read read) {
  uint32_t count = 0;
  while (deform && read(count)) ++count;
  return count;
}

}  // namespace

uint32_t CZun3dMeshView::vectorCount(uint32_t mesh, bool normal) const {
  return readableCount(deform_, [&](uint32_t i) {
    QLXVector3* p = nullptr;
    return qlxSucceeded(normal ? deform_->GetNormalPointer(mesh, i, &p) : deform_->GetPositionPointer(mesh, i, &p));
  });
}

uint32_t CZun3dMeshView::colorCount(uint32_t mesh) const {
  return readableCount(deform_, [&](uint32_t i) {
    uint32_t* p = nullptr;
    uint8_t swizzled = 0;
    return qlxSucceeded(deform_->GetDiffuseColorPointer(mesh, i, &swizzled, &p));
  });
}

uint32_t CZun3dMeshView::texCoordCount(uint32_t mesh, uint32_t layer) const {
  return readableCount(deform_, [&](uint32_t i) {
    QLXVector2* p = nullptr;
    return qlxSucceeded(deform_->GetTexCoordPointer(mesh, i, layer, &p));
  });
}

ZunResult CZun3dMeshView::neighbors(IZunCallback& callback, IZunMmList& lists, uint32_t mesh, uint32_t face,
                                    uint32_t corner, ScriptValue& out) const {
  QLXAdjacencyCursor cursor;
  if (!deform_ || qlxFailed(deform_->GetAdjacency(mesh, face, corner, &cursor)) || !cursor.IsValid()) return kOk;
  if (const ZunResult result = lists.NewList(out); failed(result)) return result;
  const uint8_t startFlip = cursor.Record()->edgeFlags[corner] & QLXNeighborFace::kDescending;
  for (uint64_t steps = 0, places = cursor.PlaceCount(); steps < places; ++steps) {
    // The step comes first, so the starting corner is not listed itself, and IsValid must hold
    // before Record() is used below.
    if (!cursor.Step() || (cursor.mesh == mesh && cursor.face == face) || !cursor.IsValid()) break;
    // Flip is relative: it is 1 when this edge's direction bit differs from that of the edge the
    // walk began at.
    const bool flip = (cursor.Record()->edgeFlags[cursor.edge] & QLXNeighborFace::kDescending) != startFlip;
    ScriptValue entry;
    const int64_t numbers[] = {int64_t(cursor.mesh) + 1, int64_t(cursor.face) + 1, int64_t(cursor.edge) + 1,
                               flip ? 1 : 0};
    if (const ZunResult result = IntegersToList(callback, numbers, entry); failed(result)) return result;
    if (const ZunResult result = lists.Append(out, entry); failed(result)) return result;
  }
  return kOk;
}

}  // namespace ruvi
