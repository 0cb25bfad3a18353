/*
 * Holds one hit that is filled in piece by piece through the setters; the position is worked out
 * on request from the corners and the hit weights, so SetVertices and SetHitParameters must both
 * have run before GetPosition means anything.
 */
#include "3d/mesh/pick/pick_object.h"

namespace ruvi {

QLXRESULT CQLXPickObject::GetNormal(QLXVector3* out) const {
  if (!out) return qlx::kNullPointer;
  *out = normal_.xyz();
  return qlx::kOk;
}

QLXRESULT CQLXPickObject::GetPosition(QLXVector3* out) {
  if (!out) return qlx::kNullPointer;
  // With u = 0.25 and v = 0.25 the first corner weighs 0.5 and the other two 0.25.
  const QLXVector3 at = vertices_[0].xyz() * (1 - u_ - v_) + vertices_[1].xyz() * u_ + vertices_[2].xyz() * v_;
  position_ = QLXSGVector(at, 1);
  *out = at;
  return qlx::kOk;
}

QLXRESULT CQLXPickObject::GetVertices(QLXVector3* v0, QLXVector3* v1, QLXVector3* v2) const {
  if (!v0 || !v1 || !v2) return qlx::kNullPointer;
  *v0 = vertices_[0].xyz();
  *v1 = vertices_[1].xyz();
  *v2 = vertices_[2].xyz();
  return qlx::kOk;
}

QLXRESULT CQLXPickObject::SetModel(QLXModel* model) {
  if (!model) return qlx::kNullPointer;
  // Null is refused above, so a model once set can be replaced but not cleared.
  model_ = model;
  return qlx::kOk;
}

QLXRESULT CQLXPickObject::SetVertices(const QLXVector3* v0, const QLXVector3* v1, const QLXVector3* v2) {
  if (!v0 || !v1 || !v2) return qlx::kNullPointer;
  vertices_[0] = QLXSGVector(*v0, 1);
  vertices_[1] = QLXSGVector(*v1, 1);
  vertices_[2] = QLXSGVector(*v2, 1);
  // The corner order decides the direction: swapping two corners flips the normal.
  normal_ = QLXSGVector((*v1 - *v0).cross(*v2 - *v0), 1);
  normal_.normalize();
  return qlx::kOk;
}

QLXRESULT CQLXPickObject::SetMeshAndFace(uint32_t mesh, uint32_t face) {
  mesh_ = mesh;
  face_ = face;
  return qlx::kOk;
}

QLXRESULT CQLXPickObject::SetHitParameters(float u, float v, float distance) {
  u_ = u;
  v_ = v;
  distance_ = distance;
  return qlx::kOk;
}

}  // namespace ruvi
