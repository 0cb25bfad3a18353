// `QLXMatrix4x4`, the engine's 4 by 4 float matrix. Elements are stored column by column (index = column * 4 +
// row), vectors multiply on the right, and the translation is in elements 12 to 14. A product A * B applies B first.
#pragma once

#include <array>

#include "3d/base/result.h"
#include "3d/base/vector.h"

namespace ruvi {

struct QLXQuaternion;

struct QLXMatrix4x4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static constexpr QLXMatrix4x4 identity() { return {}; }
  static QLXMatrix4x4 translation(QLXVector3 offset);

  constexpr float& operator[](int index) { return m[index]; }
  constexpr float operator[](int index) const { return m[index]; }
  // Row, column.
  constexpr float at(int row, int column) const { return m[column * 4 + row]; }
  constexpr float& at(int row, int column) { return m[column * 4 + row]; }
  friend bool operator==(const QLXMatrix4x4&, const QLXMatrix4x4&) = default;

  constexpr QLXVector3 translationPart() const { return {m[12], m[13], m[14]}; }
  constexpr void setTranslationPart(QLXVector3 t) { m[12] = t.x, m[13] = t.y, m[14] = t.z; }
  constexpr QLXVector3 column(int index) const { return {m[index * 4], m[index * 4 + 1], m[index * 4 + 2]}; }
  constexpr void setColumn(int index, QLXVector3 v) {
    m[index * 4] = v.x, m[index * 4 + 1] = v.y, m[index * 4 + 2] = v.z;
  }

  // this = first * second.
  void Multiply(const QLXMatrix4x4& first, const QLXMatrix4x4& second);
  friend QLXMatrix4x4 operator*(const QLXMatrix4x4& a, const QLXMatrix4x4& b) {
    QLXMatrix4x4 product;
    product.Multiply(a, b);
    return product;
  }
  // this = the inverse of an affine matrix; kOutOfRange, leaving this unchanged, when it is singular.
  QLXRESULT Invert3x4(const QLXMatrix4x4& source);
  float Determinant() const;
  float Determinant3x3() const;
  // Writes the 3 by 3 part from a unit quaternion; the other elements are untouched.
  void SetRotation(const QLXQuaternion& rotation);
  // Splits an affine matrix into translation, rotation and scale; any output may be null. A singular matrix
  // answers kOutOfRange and gives zero translation, no rotation and unit scale.
  QLXRESULT Decompose(QLXVector3* translation, QLXQuaternion* rotation, QLXVector3* scale) const;

  // M * (x, y, z, 1) and M * (x, y, z, 0).
  QLXVector3 transformPoint(QLXVector3 p) const;
  QLXVector3 transformDirection(QLXVector3 d) const;
  // M * v for a four-component vector.
  std::array<float, 4> transform(const std::array<float, 4>& v) const;
};

}  // namespace ruvi
