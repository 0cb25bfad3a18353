/*
 * Builds, multiplies, inverts and splits column-major matrices, and applies them to vectors.
 * Inversion and decomposition first test a determinant, because both go on to divide by quantities
 * that vanish for a singular matrix. Inversion reuses the direction transform to derive its
 * translation, and decomposition hands its cleaned axes to the quaternion code. Results that could
 * overlap an input are built in a local first.
 */
#include "3d/base/matrix.h"

#include <cmath>

#include "3d/base/quaternion.h"

namespace ruvi {

namespace {
constexpr float kSingular = 1e-36f;
}

QLXMatrix4x4 QLXMatrix4x4::translation(QLXVector3 offset) {
  QLXMatrix4x4 result;
  result.setTranslationPart(offset);
  return result;
}

void QLXMatrix4x4::Multiply(const QLXMatrix4x4& first, const QLXMatrix4x4& second) {
  // A local product lets either operand be this matrix, whose elements are still being read while
  // the result forms.
  std::array<float, 16> product;
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      product[column * 4 + row] = first.m[row] * second.m[column * 4] + first.m[4 + row] * second.m[column * 4 + 1] +
                                  first.m[8 + row] * second.m[column * 4 + 2] +
                                  first.m[12 + row] * second.m[column * 4 + 3];
    }
  }
  m = product;
}

float QLXMatrix4x4::Determinant3x3() const {
  return at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
         at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
         at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
}

float QLXMatrix4x4::Determinant() const {
  // Expansion along the bottom row, by 2 by 2 minors of the top two rows.
  const auto a = [this](int r, int c) { return at(r, c); };
  // s0 to s5 are the minors of rows 0 and 1 for column pairs 01, 02, 03, 12, 13 and 23; c5 to c0
  // are those of rows 2 and 3 for the complementary pairs, so each product uses every column once.
  const float s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
  const float s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
  const float s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
  const float s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
  const float s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
  const float s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
  const float c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
  const float c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
  const float c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
  const float c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
  const float c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
  const float c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
  return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

QLXRESULT QLXMatrix4x4::Invert3x4(const QLXMatrix4x4& source) {
  const float det = source.Determinant3x3();
  // Written as a negated comparison so that a NaN determinant is refused too.
  if (!(std::fabs(det) > kSingular)) return qlx::kOutOfRange;
  const auto a = [&source](int r, int c) { return source.at(r, c); };
  QLXMatrix4x4 inverse;
  const float k = 1 / det;
  inverse.at(0, 0) = (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) * k;
  inverse.at(0, 1) = (a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2)) * k;
  inverse.at(0, 2) = (a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1)) * k;
  inverse.at(1, 0) = (a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2)) * k;
  inverse.at(1, 1) = (a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0)) * k;
  inverse.at(1, 2) = (a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2)) * k;
  inverse.at(2, 0) = (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0)) * k;
  inverse.at(2, 1) = (a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1)) * k;
  inverse.at(2, 2) = (a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0)) * k;
  // Needs the 3 by 3 part of the inverse finished, as it turns the old translation by it. With a
  // scale of 2 and a translation of (4, 0, 0), the inverse scales by 0.5 and moves by (-2, 0, 0).
  inverse.setTranslationPart(-inverse.transformDirection(source.translationPart()));
  *this = inverse;
  return qlx::kOk;
}

void QLXMatrix4x4::SetRotation(const QLXQuaternion& q) {
  const float w = q.w, x = q.x, y = q.y, z = q.z;
  // Each line writes one column, the image of one axis. A quarter turn about z has w = z = 0.707,
  // so m[0] is 0 and m[1] is 1: x goes to y.
  m[0] = 1 - 2 * (y * y + z * z), m[1] = 2 * (x * y + w * z), m[2] = 2 * (x * z - w * y);
  m[4] = 2 * (x * y - w * z), m[5] = 1 - 2 * (x * x + z * z), m[6] = 2 * (y * z + w * x);
  m[8] = 2 * (x * z + w * y), m[9] = 2 * (y * z - w * x), m[10] = 1 - 2 * (x * x + y * y);
}

QLXRESULT QLXMatrix4x4::Decompose(QLXVector3* translation, QLXQuaternion* rotation, QLXVector3* scale) const {
  if (Determinant() == 0) {
    if (translation) *translation = {};
    if (rotation) *rotation = {};
    if (scale) *scale = {1, 1, 1};
    return qlx::kOutOfRange;
  }
  const QLXVector3 c0 = column(0), c1 = column(1), c2 = column(2);
  float sx = c0.length();
  const QLXVector3 r0 = c0 * (1 / sx);
  // Taking out the part along r0 drops any shear, which no output reports: columns (2, 0, 0) and
  // (1, 3, 0) give a y scale of 3, not the length of the second column.
  const QLXVector3 u1 = c1 - r0 * c1.dot(r0);
  const float sy = u1.length();
  const QLXVector3 r1 = u1 * (1 / sy);
  const QLXVector3 u2 = c2 - r0 * c2.dot(r0) - r1 * c2.dot(r1);
  float sz = u2.length();
  QLXVector3 r2 = u2 * (1 / sz);
  // The triple product of unit, perpendicular axes is 1 or -1, and -1 means a mirror, which a
  // quaternion cannot hold. The z scale takes the sign whichever axis was mirrored: a scale of
  // (-1, 1, 1) comes out as (1, 1, -1) with a half turn about y.
  if (r0.dot(r1.cross(r2)) < -0.99f) sz = -sz, r2 = -r2;
  if (translation) *translation = translationPart();
  if (rotation) {
    QLXMatrix4x4 axes;
    axes.setColumn(0, r0), axes.setColumn(1, r1), axes.setColumn(2, r2);
    rotation->SetFromMatrix(axes);
  }
  if (scale) *scale = {sx, sy, sz};
  return qlx::kOk;
}

QLXVector3 QLXMatrix4x4::transformPoint(QLXVector3 p) const {
  // The bottom row is not read and nothing is divided by w, so a projection needs the
  // four-component transform.
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

QLXVector3 QLXMatrix4x4::transformDirection(QLXVector3 d) const {
  return {m[0] * d.x + m[4] * d.y + m[8] * d.z, m[1] * d.x + m[5] * d.y + m[9] * d.z,
          m[2] * d.x + m[6] * d.y + m[10] * d.z};
}

std::array<float, 4> QLXMatrix4x4::transform(const std::array<float, 4>& v) const {
  std::array<float, 4> result;
  for (int row = 0; row < 4; ++row) {
    result[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * v[3];
  }
  return result;
}

}  // namespace ruvi
