/*
 * Converts rotations between quaternions, matrices, axis angles and Euler angles, and blends them.
 * Single-axis turns use half angles, since a quaternion acts on a vector from both sides. Euler
 * angles are composed from such turns and recovered by undoing them one at a time, z first, then
 * y, leaving x.
 */
#include "3d/base/quaternion.h"

#include <algorithm>
#include <cmath>

#include "3d/base/matrix.h"
#include "3d/base/transform.h"

namespace ruvi {

namespace {

// The float just below pi, answered for an x angle whose sine is out of range.
constexpr float kBelowPi = 3.1415925f;

QLXQuaternion aboutAxis(int axis, float angle) {
  QLXQuaternion q{std::cos(angle / 2), 0, 0, 0};
  (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = std::sin(angle / 2);
  return q;
}

}  // namespace

QLXQuaternion QLXQuaternion::axisAngle(QLXVector3 unitAxis, float angle) {
  const float s = std::sin(angle / 2);
  return {std::cos(angle / 2), unitAxis.x * s, unitAxis.y * s, unitAxis.z * s};
}

void QLXQuaternion::normalize() {
  const float size = std::sqrt(dot(*this));
  // An infinite or NaN length also ends as the identity, so the division never sees one.
  if (size == 0 || !std::isfinite(size)) {
    *this = {};
    return;
  }
  w /= size, x /= size, y /= size, z /= size;
}

QLXVector3 QLXQuaternion::rotate(QLXVector3 v) const {
  // Holds for unit quaternions; one of length 2 would also stretch the vector by 4.
  const QLXQuaternion turned = *this * QLXQuaternion{0, v.x, v.y, v.z} * conjugate();
  return {turned.x, turned.y, turned.z};
}

void QLXQuaternion::SetFromMatrix(const QLXMatrix4x4& matrix) {
  const auto m = [&matrix](int row, int column) { return matrix.at(row, column); };
  // Without this test a zero matrix would reach the second branch and come out as a half turn
  // about x.
  bool zero = true;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) zero = zero && m(row, column) == 0;
  }
  if (zero) {
    *this = {};
    return;
  }
  const float trace = m(0, 0) + m(1, 1) + m(2, 2);
  if (trace > 0) {
    const float s = std::sqrt(trace + 1);
    const float k = 0.5f / s;
    *this = {s / 2, k * (m(2, 1) - m(1, 2)), k * (m(0, 2) - m(2, 0)), k * (m(1, 0) - m(0, 1))};
  } else {
    // With w small, the largest diagonal element picks the largest of x, y and z to divide by. A
    // half turn about z has diagonal (-1, -1, 1), so i is 2, s is 2 and z becomes 1.
    const int i = m(2, 2) > std::max(m(0, 0), m(1, 1)) ? 2 : m(0, 0) < m(1, 1) ? 1 : 0;
    constexpr int kNext[] = {1, 2, 0};
    const int j = kNext[i], k = kNext[j];
    float s = std::sqrt(m(i, i) - (m(j, j) + m(k, k)) + 1);
    float parts[3];
    parts[i] = s / 2;
    if (s != 0) s = 0.5f / s;
    parts[j] = s * (m(j, i) + m(i, j));
    parts[k] = s * (m(k, i) + m(i, k));
    *this = {s * (m(k, j) - m(j, k)), parts[0], parts[1], parts[2]};
  }
  normalize();
}

void QLXQuaternion::Interpolate(const QLXQuaternion& from, const QLXQuaternion& to, float t) {
  QLXQuaternion b = to;
  float d = from.dot(b);
  // A quaternion and its negation are the same rotation; flipping one takes the shorter arc.
  if (d < 0) b = {-b.w, -b.x, -b.y, -b.z}, d = -d;
  float w0 = 1 - t, w1 = t;
  // Nearly equal rotations keep the linear weights, as the sine below would approach zero.
  if (1 - d > 1e-6f) {
    const float theta = std::acos(std::min(d, 1.0f));
    const float sinTheta = std::sin(theta);
    w0 = std::sin((1 - t) * theta) / sinTheta;
    w1 = std::sin(t * theta) / sinTheta;
  }
  *this = {w0 * from.w + w1 * b.w, w0 * from.x + w1 * b.x, w0 * from.y + w1 * b.y, w0 * from.z + w1 * b.z};
}

void QLXQuaternion::SetFromEulerAngles(float ax, float ay, float az) {
  *this = aboutAxis(2, az) * aboutAxis(1, ay) * aboutAxis(0, ax);
}

void QLXQuaternion::GetEulerAngles(float& ax, float& ay, float& az) const {
  QLXTransform whole(*this);
  whole.UpdateMatrix();
  az = std::atan2(whole.matrix().at(1, 0), whole.matrix().at(0, 0));
  const QLXQuaternion withoutZ = aboutAxis(2, -az) * *this;
  QLXTransform second(withoutZ);
  ay = -std::atan2(second.matrix().at(2, 0), second.matrix().at(0, 0));
  QLXQuaternion onlyX = aboutAxis(1, -ay) * withoutZ;
  // With w not negative the half angle stays within a quarter turn, where asin is unambiguous: 270
  // degrees about x becomes -90.
  if (onlyX.w < 0) onlyX = {-onlyX.w, -onlyX.x, -onlyX.y, -onlyX.z};
  // Rounding can push x just past 1, where asin would give NaN.
  if (onlyX.x > 1) {
    ax = kBelowPi;
  } else if (onlyX.x < -1) {
    ax = -kBelowPi;
  } else {
    ax = 2 * std::asin(onlyX.x);
  }
}

}  // namespace ruvi
