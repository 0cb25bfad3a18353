// The engine's vectors: `QLXVector3` for positions and directions, and `QLXSGVector`, the four-component column
// of the scene graph's affine matrices (w is 0 for a direction and 1 for a point).
#pragma once

#include <cmath>

namespace ruvi {

struct QLXVector3 {
  float x = 0, y = 0, z = 0;

  friend constexpr QLXVector3 operator+(QLXVector3 a, QLXVector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend constexpr QLXVector3 operator-(QLXVector3 a, QLXVector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend constexpr QLXVector3 operator-(QLXVector3 a) { return {-a.x, -a.y, -a.z}; }
  friend constexpr QLXVector3 operator*(QLXVector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  friend constexpr QLXVector3 operator*(float s, QLXVector3 a) { return a * s; }
  friend constexpr bool operator==(QLXVector3, QLXVector3) = default;

  constexpr float dot(QLXVector3 b) const { return x * b.x + y * b.y + z * b.z; }
  constexpr QLXVector3 cross(QLXVector3 b) const { return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x}; }
  constexpr float lengthSquared() const { return dot(*this); }
  float length() const { return std::sqrt(lengthSquared()); }
  // A unit copy; a zero vector stays zero.
  QLXVector3 normalized() const {
    const float size = length();
    return size > 0 ? *this * (1 / size) : *this;
  }

  // (1 - t) a + t b, per component.
  static constexpr QLXVector3 lerp(QLXVector3 a, QLXVector3 b, float t) { return a * (1 - t) + b * t; }
};

struct QLXSGVector {
  float x = 0, y = 0, z = 0, w = 1;

  constexpr QLXSGVector() = default;
  constexpr QLXSGVector(float x, float y, float z, float w = 1) : x(x), y(y), z(z), w(w) {}
  explicit constexpr QLXSGVector(QLXVector3 v, float w = 1) : x(v.x), y(v.y), z(v.z), w(w) {}

  constexpr QLXVector3 xyz() const { return {x, y, z}; }

  // Equal when x, y and z agree within 1e-4; w is not compared.
  bool operator==(const QLXSGVector& other) const;
  // Scales x, y and z to unit length; a vector shorter than 1e-4 becomes (0, 0, 0). w is untouched.
  void normalize();
  QLXSGVector unit() const;

  constexpr float dot(const QLXSGVector& b) const { return x * b.x + y * b.y + z * b.z; }
  constexpr QLXSGVector cross(const QLXSGVector& b) const {
    return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x, 0};
  }
  float length() const { return std::sqrt(dot(*this)); }

  friend constexpr QLXSGVector operator+(const QLXSGVector& a, const QLXSGVector& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w};
  }
  friend constexpr QLXSGVector operator-(const QLXSGVector& a, const QLXSGVector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w};
  }
  friend constexpr QLXSGVector operator*(const QLXSGVector& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w}; }
};

}  // namespace ruvi
