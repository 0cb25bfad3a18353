/*
 * Implements the edits, queries and factorings of a 3 by 3 matrix with translation. Rotations are
 * built as separate matrices and multiplied in on the left or right, while translations and
 * right-hand scales work on the columns directly. `decompose` is the base of the queries for scale
 * and angles, and `decomposeFull` adds the shears. The setters of angles and `pointAt` go through
 * `rebuildWith`, which takes the matrix apart, swaps the rotation and multiplies the parts
 * together again in a fixed order. Code that divides by the determinant or by a scale first tests
 * for a singular matrix, and most such methods then answer 0 and change nothing.
 */
#include "3d/base/sg_matrix.h"

#include <algorithm>
#include <cmath>

namespace ruvi {

namespace {

// Shared by tests of different kinds: the distance from 1 at which a scale counts as 1, the least
// scale factor accepted, and the point where a dot product, cosine or squared length counts as
// zero. On a squared length it means a length of 0.01.
constexpr float kTolerance = 1e-4f;

// The length of an axis, in double precision where its square passes single precision although the axis and its
// length do not: an axis of 1e20 is 1e20 long, not infinitely.
float lengthOf(const QLXSGVector& axis) {
  const float squared = axis.dot(axis);
  if (std::isfinite(squared)) return std::sqrt(squared);
  const double x = axis.x, y = axis.y, z = axis.z;
  return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

// The reciprocal of a determinant above this stays finite in single precision: 1 / 1e-36 is 1e36,
// below the float limit of about 3.4e38.
constexpr float kSingular = 1e-36f;

// Angle in radians, axis 0, 1 or 2 for x, y or z. The other two axes follow cyclically, which
// keeps the sense of turning the same for the three: axis 2 gives a = 0 and b = 1, so a quarter
// turn takes x to y.
QLXSGMatrix rotationAbout(int axis, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  QLXSGMatrix r;
  const int a = (axis + 1) % 3, b = (axis + 2) % 3;
  // Column a turns towards b, column b away from a.
  auto set = [&r](int column, int row, float value) {
    QLXSGVector& v = r.column(column);
    (row == 0 ? v.x : row == 1 ? v.y : v.z) = value;
  };
  set(a, a, c), set(a, b, s), set(b, a, -s), set(b, b, c);
  return r;
}

// The general form of `rotationAbout`, with the same sense of turning: for the axis (0, 0, 1) the
// first column comes to (c, s, 0).
QLXSGMatrix rotationAboutAxis(const QLXSGVector& axis, float angle) {
  const QLXSGVector u = axis.unit();
  // An axis of no length, or too short to be made a unit, turns nothing: the formula would scale by the cosine.
  if (u.dot(u) == 0) return QLXSGMatrix::identityMatrix();
  const float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  return QLXSGMatrix(QLXSGVector{t * u.x * u.x + c, t * u.x * u.y + s * u.z, t * u.x * u.z - s * u.y, 0},
                     QLXSGVector{t * u.x * u.y - s * u.z, t * u.y * u.y + c, t * u.y * u.z + s * u.x, 0},
                     QLXSGVector{t * u.x * u.z + s * u.y, t * u.y * u.z - s * u.x, t * u.z * u.z + c, 0});
}

// Rows 0 to 2 select x, y and z; 3, like whatever else is passed, selects w.
float& element(QLXSGVector& v, int row) { return row == 0 ? v.x : row == 1 ? v.y : row == 2 ? v.z : v.w; }
float element(const QLXSGVector& v, int row) { return row == 0 ? v.x : row == 1 ? v.y : row == 2 ? v.z : v.w; }

}  // namespace

QLXSGMatrix::QLXSGMatrix(const QLXSGVector& x, const QLXSGVector& y, const QLXSGVector& z)
    : QLXSGMatrix(x, y, z, {0, 0, 0, 1}) {}

QLXSGMatrix::QLXSGMatrix(const QLXSGVector& x, const QLXSGVector& y, const QLXSGVector& z,
                         const QLXSGVector& translation)
    : columns_{QLXSGVector{x.x, x.y, x.z, 0}, QLXSGVector{y.x, y.y, y.z, 0}, QLXSGVector{z.x, z.y, z.z, 0},
               QLXSGVector{translation.x, translation.y, translation.z, 1}} {}

// Turns rows into columns, so rows[3], rows[7] and rows[11] become the translation. The last four
// values land in w as given; they last through copy construction, but assignment and products set
// w back to 0, 0, 0, 1.
QLXSGMatrix::QLXSGMatrix(const std::array<float, 16>& rows) {
  for (int column = 0; column < 4; ++column) {
    columns_[column] = {rows[column], rows[4 + column], rows[8 + column], rows[12 + column]};
  }
}

// One shared instance, made on first use; callers get a const reference and copy it to edit.
const QLXSGMatrix& QLXSGMatrix::identityMatrix() {
  static const QLXSGMatrix identity;
  return identity;
}

QLXSGMatrix QLXSGMatrix::fromMatrix4x4(const QLXMatrix4x4& m) {
  QLXSGMatrix result;
  for (int column = 0; column < 4; ++column) {
    result.columns_[column] = {m[column * 4], m[column * 4 + 1], m[column * 4 + 2], m[column * 4 + 3]};
  }
  return result;
}

// Laid out column after column, matching `fromMatrix4x4`: the translation is at 12 to 14 and the w
// values at 3, 7, 11 and 15.
QLXMatrix4x4 QLXSGMatrix::toMatrix4x4() const {
  QLXMatrix4x4 result;
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) result[column * 4 + row] = element(columns_[column], row);
  }
  return result;
}

// Multiplying a vector v by the result gives a * (b . v), which is how `decomposeFull` makes a
// shear: it pushes along a by the amount of v along b.
QLXSGMatrix QLXSGMatrix::outer(const QLXSGVector& a, const QLXSGVector& b) {
  return QLXSGMatrix(a * b.x, a * b.y, a * b.z);
}

float QLXSGMatrix::at(int row, int column) const { return element(columns_[column], row); }

QLXSGVector QLXSGMatrix::operator*(const QLXSGVector& v) const {
  QLXSGVector result = columns_[0] * v.x + columns_[1] * v.y + columns_[2] * v.z + columns_[3] * v.w;
  // Set outright, so that a matrix whose columns carry other w values cannot alter the vector's w.
  result.w = v.w;
  return result;
}

// The product is complete in a temporary before it is assigned, so m may be this matrix.
QLXSGMatrix& QLXSGMatrix::operator*=(const QLXSGMatrix& m) { return *this = *this * m; }
void QLXSGMatrix::preMultiply(const QLXSGMatrix& m) { *this = m * *this; }
void QLXSGMatrix::postMultiply(const QLXSGMatrix& m) { *this = *this * m; }

QLXSGMatrix QLXSGMatrix::operator+(const QLXSGMatrix& m) const {
  return QLXSGMatrix(columns_[0] + m.columns_[0], columns_[1] + m.columns_[1], columns_[2] + m.columns_[2]);
}

QLXSGMatrix QLXSGMatrix::operator*(const float& s) const {
  return QLXSGMatrix(columns_[0] * s, columns_[1] * s, columns_[2] * s);
}

// Covers the 3 by 3 part only, and the translation comes out as zero. For a pure rotation this is
// the inverse.
QLXSGMatrix QLXSGMatrix::transpose() const {
  QLXSGMatrix result;
  for (int column = 0; column < 3; ++column) {
    for (int row = 0; row < 3; ++row) element(result.columns_[column], row) = at(column, row);
  }
  return result;
}

bool QLXSGMatrix::operator==(const QLXSGMatrix& m) const {
  return std::equal(columns_.begin(), columns_.end(), m.columns_.begin());
}

// T * M leaves the axes alone and adds to the translation, so no product is needed.
void QLXSGMatrix::preTranslate(float x, float y, float z) {
  columns_[3].x += x, columns_[3].y += y, columns_[3].z += z;
}

// M * T moves along the object's own axes, scale included: with an x axis of (2, 0, 0), a step of
// 1 in x moves 2 in the parent.
void QLXSGMatrix::postTranslate(float x, float y, float z) {
  columns_[3] = columns_[3] + columns_[0] * x + columns_[1] * y + columns_[2] * z;
}

void QLXSGMatrix::preRotateX(float angle) { preMultiply(rotationAbout(0, angle)); }
void QLXSGMatrix::preRotateY(float angle) { preMultiply(rotationAbout(1, angle)); }
void QLXSGMatrix::preRotateZ(float angle) { preMultiply(rotationAbout(2, angle)); }
void QLXSGMatrix::postRotateX(float angle) { postMultiply(rotationAbout(0, angle)); }
void QLXSGMatrix::postRotateY(float angle) { postMultiply(rotationAbout(1, angle)); }
void QLXSGMatrix::postRotateZ(float angle) { postMultiply(rotationAbout(2, angle)); }

// Later calls multiply further to the left, so x is turned first. The post version calls in
// reverse order, and both thus apply the same Rz * Ry * Rx.
void QLXSGMatrix::preRotateEuler(float x, float y, float z) {
  preRotateX(x);
  preRotateY(y);
  preRotateZ(z);
}

void QLXSGMatrix::postRotateEuler(float x, float y, float z) {
  postRotateZ(z);
  postRotateY(y);
  postRotateX(x);
}

void QLXSGMatrix::preRotateAxis(const QLXSGVector& axis, float angle) { preMultiply(rotationAboutAxis(axis, angle)); }
void QLXSGMatrix::postRotateAxis(const QLXSGVector& axis, float angle) { postMultiply(rotationAboutAxis(axis, angle)); }

namespace {
// The rotation about the line through the point: R with translation p - R p.
QLXSGMatrix rotationAtPoint(const QLXSGVector& point, const QLXSGVector& axis, float angle) {
  QLXSGMatrix r = rotationAboutAxis(axis, angle);
  // With w = 0 only the turn acts on the point. For a quarter turn about z through (1, 0, 0), the
  // point turns to (0, 1, 0), the translation becomes (1, -1, 0), and the point ends where it
  // began.
  const QLXSGVector p{point.x, point.y, point.z, 0};
  const QLXSGVector turned = r * p;
  r.column(3) = {p.x - turned.x, p.y - turned.y, p.z - turned.z, 1};
  return r;
}
}  // namespace

// Point and axis are in the parent's space here; the post version takes them in the object's own.
void QLXSGMatrix::preRotateAxisAtPoint(const QLXSGVector& point, const QLXSGVector& axis, float angle) {
  preMultiply(rotationAtPoint(point, axis, angle));
}

void QLXSGMatrix::postRotateAxisAtPoint(const QLXSGVector& point, const QLXSGVector& axis, float angle) {
  postMultiply(rotationAtPoint(point, axis, angle));
}

bool QLXSGMatrix::scaleAllowed(float x, float y, float z) const {
  // Three factors above 1 in size only lengthen the axes, so they pass without a look at the
  // present scale, even on a singular matrix. A factor of exactly 1 does not qualify: (2, 1, 1)
  // goes on to the checks below.
  if (std::fabs(x) > 1 && std::fabs(y) > 1 && std::fabs(z) > 1) return true;
  float sx, sy, sz;
  if (!getScale(sx, sy, sz)) return false;
  for (const float value : {x, y, z, sx, sy, sz}) {
    if (std::fabs(value) < kTolerance) return false;
  }
  return true;
}

// Stretches along the parent's axes, so the translation is scaled too and a turned object can
// become sheared. `postScale` leaves the translation alone.
QLXRESULT QLXSGMatrix::preScale(float x, float y, float z) {
  if (!scaleAllowed(x, y, z)) return qlx::kOutOfRange;
  QLXSGMatrix s;
  s.columns_[0].x = x, s.columns_[1].y = y, s.columns_[2].z = z;
  preMultiply(s);
  return qlx::kOk;
}

QLXRESULT QLXSGMatrix::postScale(float x, float y, float z) {
  if (!scaleAllowed(x, y, z)) return qlx::kOutOfRange;
  postScaleUnchecked(x, y, z);
  return qlx::kOk;
}

void QLXSGMatrix::postScaleUnchecked(float x, float y, float z) {
  columns_[0] = columns_[0] * x, columns_[1] = columns_[1] * y, columns_[2] = columns_[2] * z;
}

// Zero when the axes lie in one plane, negative when they are mirrored.
float QLXSGMatrix::determinant3x3() const { return columns_[0].dot(columns_[1].cross(columns_[2])); }

// A singular matrix answers 0 and leaves the arguments untouched, though its translation could be
// read; `setTranslation` refuses on the same test.
int QLXSGMatrix::getTranslation(float& x, float& y, float& z) const {
  if (determinant3x3() == 0) return 0;
  x = columns_[3].x, y = columns_[3].y, z = columns_[3].z;
  return 1;
}

int QLXSGMatrix::setTranslation(float x, float y, float z) {
  if (determinant3x3() == 0) return 0;
  columns_[3] = {x, y, z, 1};
  return 1;
}

// Makes the axes perpendicular in the order x, y, z: x keeps its direction, y loses its part along
// x, and z its parts along both. The scales are the lengths left after that, not the column
// lengths: y = (1, 1, 0) beside x = (1, 0, 0) has scale 1.
int QLXSGMatrix::decompose(QLXSGVector& translation, QLXSGMatrix& rotation, QLXSGVector& scale) const {
  if (determinant3x3() == 0) return 0;
  translation = columns_[3];
  const auto rounded = [](float length) { return std::fabs(length - 1) <= kTolerance ? 1.0f : length; };
  QLXSGVector r0 = columns_[0];
  const float lx = lengthOf(r0);
  r0 = r0 * (1 / lx);
  QLXSGVector r1 = columns_[1] - r0 * columns_[1].dot(r0);
  const float ly = lengthOf(r1);
  r1 = r1 * (1 / ly);
  QLXSGVector r2 = columns_[2] - r0 * columns_[2].dot(r0) - r1 * columns_[2].dot(r1);
  const float lz = lengthOf(r2);
  r2 = r2 * (1 / lz);
  scale = {rounded(lx), rounded(ly), rounded(lz), 0};
  // A mirrored matrix leaves three left-handed axes, which no rotation can hold, so the mirroring
  // goes into the z scale whichever axis caused it. An x scale of -2 with y and z at 1 comes back
  // as (2, 1, -1) with a half turn about y.
  if (std::fabs(r0.dot(r1.cross(r2)) + 1) <= kTolerance) scale.z = -scale.z, r2 = r2 * -1;
  rotation = QLXSGMatrix(r0, r1, r2);
  return 1;
}

int QLXSGMatrix::decomposeFull(QLXSGVector& translation, QLXSGMatrix& shearA, QLXSGMatrix& shearB,
                               QLXSGMatrix& rotation, QLXSGVector& scale) const {
  if (!decompose(translation, rotation, scale)) return 0;
  const QLXSGVector &r0 = rotation.columns_[0], &r1 = rotation.columns_[1], &r2 = rotation.columns_[2];
  // The part of y along x that `decompose` took away, per unit of y scale. For x = (1, 0, 0) and y
  // = (1, 1, 0) it is 1.
  const float h = columns_[1].dot(r0) / scale.y;
  shearA = identityMatrix() + outer(r0, r1) * h;
  const float l = columns_[2].dot(r0), m = columns_[2].dot(r1);
  const float v = std::sqrt(l * l + m * m) / scale.z;
  // Without a lean of z there is no direction d, and working it out would divide by zero.
  if (v == 0) {
    shearB = identityMatrix();
  } else {
    const QLXSGVector d = (r0 * l + r1 * m) * (1 / (v * scale.z));
    shearB = identityMatrix() + outer(d, r2) * v;
  }
  return 1;
}

int QLXSGMatrix::getScale(float& x, float& y, float& z) const {
  QLXSGVector translation, scale;
  QLXSGMatrix rotation;
  if (!decompose(translation, rotation, scale)) return 0;
  x = scale.x, y = scale.y, z = scale.z;
  return 1;
}

// Divides by the scales from `decompose`, so a mirroring is undone as well, while shear stays. A
// scale within 1e-4 of 1 was reported as 1, and that axis is left as it is.
int QLXSGMatrix::removeScale() {
  float x, y, z;
  if (!getScale(x, y, z)) return 0;
  postScaleUnchecked(1 / x, 1 / y, 1 / z);
  return 1;
}

int QLXSGMatrix::takeScale(float& x, float& y, float& z) {
  if (!getScale(x, y, z)) return 0;
  postScaleUnchecked(1 / x, 1 / y, 1 / z);
  return 1;
}

QLXRESULT QLXSGMatrix::setScale(float x, float y, float z) {
  if (!scaleAllowed(x, y, z)) return qlx::kOutOfRange;
  // Fails on a singular matrix, which `scaleAllowed` lets through when the three factors are above
  // 1 in size.
  if (!removeScale()) return qlx::kOutOfRange;
  postScaleUnchecked(x, y, z);
  return qlx::kOk;
}

int QLXSGMatrix::getEulerAngles(float& x, float& y, float& z) const {
  QLXSGVector translation, scale;
  QLXSGMatrix r;
  if (!decompose(translation, r, scale)) return 0;
  // Reads the angles of Rz * Ry * Rx, the order `setEulerAngles` builds. The clamp matters because
  // rounding can carry the element just past 1, where asin gives NaN.
  y = -std::asin(std::clamp(r.at(2, 0), -1.0f, 1.0f));
  if (std::fabs(std::cos(y)) >= kTolerance) {
    x = std::atan2(r.at(2, 1), r.at(2, 2));
    z = std::atan2(r.at(1, 0), r.at(0, 0));
  } else {
    // Gimbal lock: only x + z or x - z is known, and x takes it all. -m12 and m11 hold its sine and cosine
    // whichever way y turned.
    x = std::atan2(-r.at(1, 2), r.at(1, 1));
    // With y at 90 degrees, x = 30 and z = 10 come back as x = 20 and z = 0, which is the same
    // rotation.
    z = 0;
  }
  return 1;
}

// Replaces the rotation and keeps translation, shears and scale. The callback receives an identity
// matrix and must leave a pure rotation in it. On a singular matrix the callback is not run and
// nothing changes.
template <class MakeRotation>
int QLXSGMatrix::rebuildWith(MakeRotation makeRotation) {
  QLXSGVector translation, scale;
  QLXSGMatrix shearA, shearB, rotation;
  if (!decomposeFull(translation, shearA, shearB, rotation, scale)) return 0;
  QLXSGMatrix turned;
  makeRotation(turned);
  // The parts must be multiplied in this order, T * B * A * R * S, since `decomposeFull` defines
  // the shears for it. The scale is unchecked because a factor under 1e-4 may be what the matrix
  // already had.
  makeIdentity();
  postTranslate(translation);
  postMultiply(shearB);
  postMultiply(shearA);
  postMultiply(turned);
  postScaleUnchecked(scale.x, scale.y, scale.z);
  return 1;
}

int QLXSGMatrix::setEulerAngles(float x, float y, float z) {
  return rebuildWith([&](QLXSGMatrix& turned) {
    turned.postRotateZ(z);
    turned.postRotateY(y);
    turned.postRotateX(x);
  });
}

// An axis of no length clears the present rotation, as `rotationAboutAxis` then gives the
// identity.
int QLXSGMatrix::setAxisAngle(const QLXSGVector& axis, float angle) {
  return rebuildWith([&](QLXSGMatrix& turned) { turned.postRotateAxis(axis, angle); });
}

QLXRESULT QLXSGMatrix::pointAt(const QLXSGVector& target, const QLXSGVector& up) {
  // A reference into this matrix, which the rebuild overwrites, so the directions are worked out
  // before it.
  const QLXSGVector& eye = columns_[3];
  if (std::fabs(eye.x - target.x) <= kTolerance && std::fabs(eye.y - target.y) <= kTolerance &&
      std::fabs(eye.z - target.z) <= kTolerance) {
    return qlx::kTargetAtEye;
  }
  // Points from target to eye, because the -z axis is to look at the target. From the origin
  // towards (0, 0, -5) with up (0, 1, 0), back is (0, 0, 1), right (1, 0, 0) and above (0, 1, 0):
  // no turn.
  const QLXSGVector back = (eye - target).unit();
  QLXSGVector right = up.cross(back);
  right.normalize();
  // The cross product vanishes when up runs along the line of sight, leaving the roll
  // undetermined.
  if (right.dot(right) < kTolerance) return qlx::kUpParallel;
  const QLXSGVector above = back.cross(right);
  const int rebuilt = rebuildWith([&](QLXSGMatrix& turned) { turned = QLXSGMatrix(right, above, back); });
  return rebuilt ? qlx::kOk : qlx::kOutOfRange;
}

// Adds its turn to the present orientation, where `pointAt` replaces it. Direction and up are
// therefore in the object's own axes, and direction (0, 0, -1) with up (0, 1, 0) turns nothing.
void QLXSGMatrix::orient(const QLXSGVector& direction, const QLXSGVector& up) {
  QLXSGVector x = direction.cross(up);
  x.normalize();
  const QLXSGVector z = direction.unit() * -1;
  postMultiply(QLXSGMatrix(x, z.cross(x), z));
}

// Tests only the angles between the axes, on the raw dot products; their lengths need not be 1.
int QLXSGMatrix::isOrthogonal() const {
  return std::fabs(columns_[0].dot(columns_[1])) <= kTolerance &&
         std::fabs(columns_[0].dot(columns_[2])) <= kTolerance && std::fabs(columns_[1].dot(columns_[2])) <= kTolerance;
}

bool QLXSGMatrix::isPlaceable() const {
  for (int column = 0; column < 4; ++column) {
    const QLXSGVector& c = columns_[column];
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) return false;
    // An axis of 1e20 is finite but its square, 1e40, passes single precision. The translation is
    // exempt, so the same value is accepted there.
    if (column < 3 && !std::isfinite(c.dot(c))) return false;
  }
  return true;
}

bool QLXSGMatrix::isFinite() const {
  for (const QLXSGVector& c : columns_) {
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) return false;
  }
  return true;
}

int QLXSGMatrix::rebuild() {
  QLXSGVector translation, scale;
  QLXSGMatrix shearA, shearB, rotation;
  if (!decomposeFull(translation, shearA, shearB, rotation, scale)) return 0;
  makeIdentity();
  postTranslate(translation);
  // The comparison allows 1e-4, so shears that small are dropped and the axes come out
  // perpendicular again.
  if (!(shearB == identityMatrix())) postMultiply(shearB);
  if (!(shearA == identityMatrix())) postMultiply(shearA);
  postMultiply(rotation);
  if (std::fabs(scale.x - 1) <= kTolerance && std::fabs(scale.y - 1) <= kTolerance &&
      std::fabs(scale.z - 1) <= kTolerance) {
    scale = {1, 1, 1, 0};
  }
  postScaleUnchecked(scale.x, scale.y, scale.z);
  return 1;
}

int QLXSGMatrix::getAxisAngle(QLXSGVector& axis, float& angle) const {
  QLXSGVector translation, scale;
  QLXSGMatrix r;
  if (!decompose(translation, r, scale)) return 0;
  const auto m = [&r](int row, int column) { return r.at(row, column); };
  const float c = (m(0, 0) + m(1, 1) + m(2, 2) - 1) / 2;
  // The bounds keep acos away from arguments that rounding has carried past 1 or -1.
  angle = c >= 1 ? 0 : c <= -1 ? kQlxPi : std::acos(c);
  // These differences give the reverse of the axis that `rotationAboutAxis` took, and the angle is
  // negated at the end to match. A quarter turn about +z returns (0, 0, -1) and -pi/2, the same
  // rotation.
  axis = {m(1, 2) - m(2, 1), m(2, 0) - m(0, 2), m(0, 1) - m(1, 0), 0};
  if (axis.dot(axis) >= kTolerance) {
    // The squared length is four times the squared sine of the angle, so it vanishes near no turn
    // and near a half turn; the angle tells the two apart below.
    axis.normalize();
  } else if (angle > 1) {
    // At a half turn the diagonal holds 2 * u * u - 1 for each component u of the axis, which
    // gives sizes but no signs. Rounding can push the value slightly below zero, hence the max.
    const QLXSGVector base{std::sqrt(std::max(0.0f, (m(0, 0) + 1) / 2)), std::sqrt(std::max(0.0f, (m(1, 1) + 1) / 2)),
                           std::sqrt(std::max(0.0f, (m(2, 2) + 1) / 2)), 0};
    // Four sign patterns suffice, as an axis and its reverse describe the same half turn. The
    // right one is left in place by the rotation: for (0.6, -0.8, 0) the first try moves and the
    // second stays.
    const QLXSGVector tries[] = {
        base, {base.x, -base.y, base.z, 0}, {base.x, -base.y, -base.z, 0}, {base.x, base.y, -base.z, 0}};
    for (const QLXSGVector& candidate : tries) {
      axis = candidate;
      const QLXSGVector moved = r * candidate - candidate;
      if (moved.dot(moved) < kTolerance) break;
    }
  } else {
    axis = {1, 0, 0, 0};
  }
  angle = -angle;
  return 1;
}

QLXSGMatrix QLXSGMatrix::inverse3x3() const {
  const float det = determinant3x3();
  if (std::isinf(det)) return inverse3x3InDouble();
  // Written as a negated comparison so that a NaN determinant also ends here. A singular matrix
  // yields the identity, with no sign of failure to the caller.
  if (!(std::fabs(det) > kSingular)) return identityMatrix();
  const QLXSGVector &a = columns_[0], &b = columns_[1], &c = columns_[2];
  // The rows of the inverse are the cross products of pairs of columns, over the determinant.
  const QLXSGVector r0 = b.cross(c) * (1 / det), r1 = c.cross(a) * (1 / det), r2 = a.cross(b) * (1 / det);
  return QLXSGMatrix({r0.x, r1.x, r2.x, 0}, {r0.y, r1.y, r2.y, 0}, {r0.z, r1.z, r2.z, 0});
}

// Three axes of 1e13 have a determinant of 1e39, infinite as a float but ordinary as a double, and
// the inverse, with elements of 1e-13, fits a float again.
QLXSGMatrix QLXSGMatrix::inverse3x3InDouble() const {
  struct Axis {
    double x, y, z;
    Axis cross(const Axis& b) const { return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x}; }
    double dot(const Axis& b) const { return x * b.x + y * b.y + z * b.z; }
  };
  const auto axis = [this](int c) { return Axis{columns_[c].x, columns_[c].y, columns_[c].z}; };
  const Axis a = axis(0), b = axis(1), c = axis(2);
  const double det = a.dot(b.cross(c));
  if (!std::isfinite(det) || det == 0) return identityMatrix();
  const Axis r0 = b.cross(c), r1 = c.cross(a), r2 = a.cross(b);
  const auto over = [det](double value) { return static_cast<float>(value / det); };
  return QLXSGMatrix({over(r0.x), over(r1.x), over(r2.x), 0}, {over(r0.y), over(r1.y), over(r2.y), 0},
                     {over(r0.z), over(r1.z), over(r2.z), 0});
}

QLXSGMatrix QLXSGMatrix::inverse() const {
  QLXSGMatrix result = inverse3x3();
  // The inverse of T * M is the inverse of M times the opposite translation, so the move must come
  // after, on the right. A singular matrix gives just the opposite translation.
  result.postTranslate(-columns_[3].x, -columns_[3].y, -columns_[3].z);
  return result;
}

}  // namespace ruvi
