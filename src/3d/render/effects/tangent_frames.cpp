/*
 * Solves each face's edges against its texture coordinates for a unit tangent and binormal, and
 * writes both to its three corners. A target mesh is picked first, the source itself or a widened
 * copy, and the loop then reads and writes that one vertex buffer. The record, `out` and `made`
 * are set only after the loop, so a failed call leaves them as they were.
 */
#include "3d/render/effects/tangent_frames.h"

#include <cmath>
#include <cstring>

#include "3d/scene/models/model_data.h"

namespace ruvi {

namespace {

// A zero vector comes back unchanged, so a direction that cancels out is stored as zeros and not
// as NaN.
QLXVector3 unit(QLXVector3 v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return length > 0 ? QLXVector3{v.x / length, v.y / length, v.z / length} : v;
}

QLXVector3 minus(QLXVector3 a, QLXVector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
QLXVector3 scaled(QLXVector3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }

}  // namespace

QLXRESULT qlxGenerateTangentFrames(QLXMeshInterleaved* source, std::unique_ptr<QLXMesh>* made, QLXMeshInterleaved** out,
                                   QLXRenderRecord* record) {
  if (!source) return qlx::kNullPointer;
  QLXVertexAttributesEx layout = source->GetVertexAttributesEx();
  // A layout given only as flags is turned into a declaration, so `has` searches one form.
  const QLXVertexDecl declared =
      layout.HasDeclaration() ? layout.declaration : QLXVertexAttributesEx::ConvertToVertexDecl(layout.flags);
  const auto has = [&](uint32_t semantic) {
    for (const QLXVertexElementDecl& e : declared) {
      if (e.semantic == semantic && e.usage == 0) return true;
    }
    return false;
  };
  QLXMeshInterleaved* target = source;
  std::unique_ptr<QLXMesh> copy;
  if (!(has(kSemTangent) && has(kSemBinormal))) {
    if (!layout.AddTangentAndBinormal()) return qlx::kFailed;
    // The copy needs an owner.
    if (!made) return qlx::kNullPointer;
    QLXMeshFactory* factory = source->GetFactory();
    copy = factory ? factory->CreateMesh() : nullptr;
    void* interleaved = nullptr;
    if (!copy || qlxFailed(copy->QueryImplementation(QLXMesh::kInterleavedId, &interleaved))) return qlx::kOutOfMemory;
    target = static_cast<QLXMeshInterleaved*>(interleaved);
    target->SetFactory(factory);
    QLXRESULT result = target->AllocateEx(&layout, source->GetNumVertices(), source->GetNumFaces());
    if (qlxSucceeded(result)) result = target->Copy(*source);
    if (qlxFailed(result)) return result;
  }
  const QLXVertexAttributesEx& used = target->GetLayout();
  const QLXVertexElementDecl* position = used.Find(kSemPosition, 0);
  const bool declaredPosition =
      !used.HasDeclaration() || (position && (position->dataType == kEleFloat3 || position->dataType == kEleFloat4));
  if (!(used.flags & vertex::kPositions) || !declaredPosition) return qlx::kFailed;

  QLXVertexIter vertices;
  QLXFaceIter faces;
  QLXRESULT result = target->GetVertexIter(vertices);
  if (qlxSucceeded(result)) result = target->GetFaceIter(faces);
  if (qlxFailed(result)) return result;
  const uint32_t count = target->GetNumVertices();
  const auto element = [&](uint16_t v, uint32_t semantic) {
    // An index past the vertex count gives null, which ends the call with kFailed instead of
    // reading outside the buffer.
    return v < count ? vertices.GetVertAttribPtrAt(v, semantic, 0) : nullptr;
  };
  for (uint32_t f = 0, faceCount = target->GetNumFaces(); f < faceCount; ++f) {
    const QLXMeshFace* face = faces.Next();
    if (!face) break;
    QLXVector3 p[3];
    QLXVector2 t[3];
    uint8_t* tangents[3];
    uint8_t* binormals[3];
    for (int corner = 0; corner < 3; ++corner) {
      const uint16_t v = (*face)[corner];
      const uint8_t* at = element(v, kSemPosition);
      const uint8_t* uv = element(v, kSemTexCoord);
      tangents[corner] = element(v, kSemTangent);
      binormals[corner] = element(v, kSemBinormal);
      if (!at || !uv || !tangents[corner] || !binormals[corner]) return qlx::kFailed;
      // Three floats are read, so the fourth of a four-float position is ignored.
      std::memcpy(&p[corner], at, sizeof p[corner]);
      std::memcpy(&t[corner], uv, sizeof t[corner]);
    }
    const float du1 = t[0].u - t[1].u, dv1 = t[0].v - t[1].v, du2 = t[0].u - t[2].u, dv2 = t[0].v - t[2].v;
    // The determinant of the two coordinate edges. With positions and coordinates both at (0,0),
    // (1,0), (0,1), du1 = -1, dv1 = 0, du2 = 0 and dv2 = -1, so d = 1, the tangent is (1,0,0) and
    // the binormal (0,1,0).
    const float d = du1 * dv2 - dv1 * du2;
    // A face whose coordinates do not span the plane has no direction to give; it leaves its vertices as they are.
    if (d == 0 || !std::isfinite(d)) continue;
    const QLXVector3 e1 = minus(p[0], p[1]), e2 = minus(p[0], p[2]);
    const QLXVector3 tangent = unit(scaled(minus(scaled(e2, dv1), scaled(e1, dv2)), -1 / d));
    const QLXVector3 binormal = unit(scaled(minus(scaled(e1, du2), scaled(e2, du1)), -1 / d));
    for (int corner = 0; corner < 3; ++corner) {
      // Nothing is averaged: a vertex shared by several faces keeps the frame of the last one that
      // had a direction.
      std::memcpy(tangents[corner], &tangent, sizeof tangent);
      std::memcpy(binormals[corner], &binormal, sizeof binormal);
    }
  }
  if (record && (!record->mesh || record->mesh == source)) record->mesh = target;
  if (out) *out = target;
  // Moving the pointer leaves the mesh where it is, so the `target` handed out above stays valid
  // while `made` owns it.
  if (copy && made) *made = std::move(copy);
  return qlx::kOk;
}

}  // namespace ruvi
