// `QLXQuaternion`, a rotation {w, x, y, z}. It turns vectors as q v q*, and composition is the Hamilton product.
#pragma once

#include "3d/base/vector.h"

namespace ruvi {

struct QLXMatrix4x4;

struct QLXQuaternion {
  float w = 1, x = 0, y = 0, z = 0;

  static QLXQuaternion axisAngle(QLXVector3 unitAxis, float angle);
  friend constexpr bool operator==(const QLXQuaternion&, const QLXQuaternion&) = default;

  // The Hamilton product: a * b turns by b, then by a.
  friend constexpr QLXQuaternion operator*(const QLXQuaternion& a, const QLXQuaternion& b) {
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
  }
  constexpr QLXQuaternion conjugate() const { return {w, -x, -y, -z}; }
  constexpr float dot(const QLXQuaternion& b) const { return w * b.w + x * b.x + y * b.y + z * b.z; }
  // Unit length; a zero quaternion becomes the identity.
  void normalize();
  QLXVector3 rotate(QLXVector3 v) const;

  // The normalised quaternion of the 3 by 3 rotation part; a zero matrix gives the identity.
  void SetFromMatrix(const QLXMatrix4x4& rotation);
  // Spherical interpolation along the shorter arc, not renormalised.
  void Interpolate(const QLXQuaternion& from, const QLXQuaternion& to, float t);
  // Rz(z) * Ry(y) * Rx(x): x turns first and z last.
  void SetFromEulerAngles(float ax, float ay, float az);
  void GetEulerAngles(float& ax, float& ay, float& az) const;
};

}  // namespace ruvi
