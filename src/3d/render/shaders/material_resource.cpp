/*
 * Backs the material's accessors. The shared static helpers test the out pointer or the range
 * before they touch a field, so a refused call changes nothing.
 */
#include "3d/render/shaders/material_resource.h"

namespace ruvi {

CQLXMaterialResource::CQLXMaterialResource() {
  // A material streams first among the palette objects.
  CQLXMarker::SetPriority(0, false, false);
}

QLXRESULT CQLXMaterialResource::GetTransparent(bool* out) {
  if (!out) return qlx::kNullPointer;
  *out = transparent_;
  return qlx::kOk;
}

QLXRESULT CQLXMaterialResource::SetTransparent(bool transparent) {
  transparent_ = transparent;
  // The flag is mirrored in the attribute word: transparent clears the opaque bit, not transparent
  // sets it, and the other bits stay as they are.
  attributes_ = transparent ? attributes_ & ~kQlxMaterialOpaqueBit : attributes_ | kQlxMaterialOpaqueBit;
  return qlx::kOk;
}

QLXRESULT CQLXMaterialResource::colour(const QLXVector3& held, QLXVector3* out) {
  if (!out) return qlx::kNullPointer;
  *out = held;
  return qlx::kOk;
}

QLXRESULT CQLXMaterialResource::setColour(QLXVector3& held, float r, float g, float b) {
  held = QLXVector3{r, g, b};
  return qlx::kOk;
}

QLXRESULT CQLXMaterialResource::value(float held, float* out) {
  if (!out) return qlx::kNullPointer;
  *out = held;
  return qlx::kOk;
}

QLXRESULT CQLXMaterialResource::setUnit(float& held, float value) {
  // The negated test also refuses NaN, which fails both comparisons.
  if (!(value >= 0.0f && value <= 1.0f)) return qlx::kOutOfRange;
  held = value;
  return qlx::kOk;
}

}  // namespace ruvi
