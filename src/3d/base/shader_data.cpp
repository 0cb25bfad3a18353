/*
 * Stores the per-draw record as plain pointers and numbers, copying no array. Nearly all accessors
 * pass through two small templates, one for reading and one for writing, which turn null arguments
 * into kNullPointer. The setters that assign directly are the ones for which null or zero is a
 * meaningful value.
 */
#include "3d/base/shader.h"

namespace ruvi {

namespace {

// Both arguments must deduce the same T, so a getter whose out type differs from its field does
// not compile. An unset array is handed out as null with kOk.
template <class T>
QLXRESULT hand(T* out, T value) {
  if (!out) return qlx::kNullPointer;
  *out = value;
  return qlx::kOk;
}

// A refused value leaves the field as it was: SetDrawCount(0) after SetDrawCount(3) fails and the
// count stays 3. A setter built on this therefore cannot clear what an earlier draw set.
template <class T>
QLXRESULT keep(T& field, T value) {
  if (!value) return qlx::kNullPointer;
  field = value;
  return qlx::kOk;
}

}  // namespace

QLXRESULT CQLXShaderData::GetDrawCount(uint32_t* out) { return hand(out, drawCount_); }
QLXRESULT CQLXShaderData::SetDrawCount(uint32_t count) { return keep(drawCount_, count); }
QLXRESULT CQLXShaderData::GetModelMatrices(const QLXMatrix4x4* const** out) { return hand(out, modelMatrices_); }
QLXRESULT CQLXShaderData::SetModelMatrices(const QLXMatrix4x4* const* matrices) {
  return keep(modelMatrices_, matrices);
}
QLXRESULT CQLXShaderData::GetMeshes(QLXMeshInterleaved** const** out) { return hand(out, meshes_); }
QLXRESULT CQLXShaderData::SetMeshes(QLXMeshInterleaved** const* meshes) { return keep(meshes_, meshes); }
QLXRESULT CQLXShaderData::GetMeshPlaces(const QLXMeshPlace* const** out) { return hand(out, meshPlaces_); }
QLXRESULT CQLXShaderData::SetMeshPlaces(const QLXMeshPlace* const* places) {
  meshPlaces_ = places;
  return qlx::kOk;
}

QLXRESULT CQLXShaderData::GetNeighbourData(const QLXInkLines* const** out) { return hand(out, neighbourData_); }

QLXRESULT CQLXShaderData::SetNeighbourData(const QLXInkLines* const* lines) {
  // Null is accepted here so that the lines of an earlier draw can be cleared.
  neighbourData_ = lines;
  return qlx::kOk;
}

QLXRESULT CQLXShaderData::GetParticleData(const QLXParticleData* const** out) { return hand(out, particleData_); }
QLXRESULT CQLXShaderData::SetParticleData(const QLXParticleData* const* particles) {
  return keep(particleData_, particles);
}
QLXRESULT CQLXShaderData::GetTextureStates(QLXTextureState* const** out) { return hand(out, textureStates_); }
QLXRESULT CQLXShaderData::SetTextureStates(QLXTextureState* const* states) { return keep(textureStates_, states); }
QLXRESULT CQLXShaderData::GetMaterialId(uint32_t* out) { return hand(out, materialId_); }

QLXRESULT CQLXShaderData::SetMaterialId(uint32_t id) {
  // Stored directly because 0 is a valid id, which `keep` would refuse.
  materialId_ = id;
  return qlx::kOk;
}

QLXRESULT CQLXShaderData::GetProgramMatrices(const QLXMatrix4x4* const** out) { return hand(out, programMatrices_); }
QLXRESULT CQLXShaderData::SetProgramMatrices(const QLXMatrix4x4* const* matrices) {
  return keep(programMatrices_, matrices);
}

QLXRESULT CQLXShaderData::GetViewMatrix(QLXSGMatrix* out) {
  if (!out) return qlx::kNullPointer;
  // With no view matrix set, `*out` keeps its contents and the call still succeeds, so callers
  // should initialise it.
  if (viewMatrix_) *out = *viewMatrix_;
  return qlx::kOk;
}

QLXRESULT CQLXShaderData::SetViewMatrix(const QLXSGMatrix* matrix) { return keep(viewMatrix_, matrix); }

}  // namespace ruvi
