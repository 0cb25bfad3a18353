// `QLXSGMatrix`, the affine matrix of the scene graph, views, collisions and the script transform: three axis
// columns (w = 0) and a translation column (w = 1), with edits in place. "pre" edits act in the parent's axes
// (this = R * this), "post" edits in the object's own (this = this * R). Queries that can fail answer 1 or 0;
// edits that can be refused answer a result code.
#pragma once

#include <array>
#include <cstring>

#include "3d/base/matrix.h"
#include "3d/base/result.h"
#include "3d/base/vector.h"

namespace ruvi {

class QLXSGMatrix {
 public:
  QLXSGMatrix() = default;
  QLXSGMatrix(const QLXSGVector& x, const QLXSGVector& y, const QLXSGVector& z);
  QLXSGMatrix(const QLXSGVector& x, const QLXSGVector& y, const QLXSGVector& z, const QLXSGVector& translation);
  // Sixteen values given row by row: the first four are the first row.
  explicit QLXSGMatrix(const std::array<float, 16>& rowByRow);
  QLXSGMatrix(const QLXSGMatrix& other) = default;
  // Copies x, y and z of every column; the axes get w = 0 and the translation w = 1.
  QLXSGMatrix& operator=(const QLXSGMatrix& other);

  static const QLXSGMatrix& identityMatrix();
  static QLXSGMatrix fromMatrix4x4(const QLXMatrix4x4& matrix);
  QLXMatrix4x4 toMatrix4x4() const;
  // The matrix whose column j is a * b_j, with zero translation.
  static QLXSGMatrix outer(const QLXSGVector& a, const QLXSGVector& b);

  QLXSGVector& column(int index) { return columns_[index]; }
  const QLXSGVector& column(int index) const { return columns_[index]; }
  // Row, column, over the four columns.
  float at(int row, int column) const;

  void makeIdentity() { *this = identityMatrix(); }

  // x, y and z of M * v, with v's w weighting the translation.
  QLXSGVector operator*(const QLXSGVector& v) const;
  QLXSGMatrix operator*(const QLXSGMatrix& m) const;
  QLXSGMatrix& operator*=(const QLXSGMatrix& m);
  // Makes this matrix a * b in place, without a temporary; either may be this matrix.
  void setProduct(const QLXSGMatrix& a, const QLXSGMatrix& b);
  void preMultiply(const QLXSGMatrix& m);
  void postMultiply(const QLXSGMatrix& m);
  // Sum and scalar multiple of the 3 by 3 parts, with zero translation.
  QLXSGMatrix operator+(const QLXSGMatrix& m) const;
  QLXSGMatrix operator*(const float& s) const;
  QLXSGMatrix transpose() const;
  // Every column equal within 1e-4.
  bool operator==(const QLXSGMatrix& m) const;

  void preTranslate(float x, float y, float z);
  void preTranslate(const QLXSGVector& v) { preTranslate(v.x, v.y, v.z); }
  void postTranslate(float x, float y, float z);
  void postTranslate(const QLXSGVector& v) { postTranslate(v.x, v.y, v.z); }

  void preRotateX(float angle);
  void preRotateY(float angle);
  void preRotateZ(float angle);
  void postRotateX(float angle);
  void postRotateY(float angle);
  void postRotateZ(float angle);
  // this = Rz * Ry * Rx * this.
  void preRotateEuler(float x, float y, float z);
  // this = this * Rz * Ry * Rx.
  void postRotateEuler(float x, float y, float z);
  void preRotateAxis(const QLXSGVector& axis, float angle);
  void postRotateAxis(const QLXSGVector& axis, float angle);
  void preRotateAxisAtPoint(const QLXSGVector& point, const QLXSGVector& axis, float angle);
  void postRotateAxisAtPoint(const QLXSGVector& point, const QLXSGVector& axis, float angle);

  QLXRESULT preScale(float x, float y, float z);
  QLXRESULT postScale(float x, float y, float z);
  QLXRESULT postScaleUniform(float s) { return postScale(s, s, s); }
  void postScaleUnchecked(float x, float y, float z);

  int getTranslation(float& x, float& y, float& z) const;
  int setTranslation(float x, float y, float z);

  // Translation, rotation and scale; 0 for a singular 3 by 3 part.
  int decompose(QLXSGVector& translation, QLXSGMatrix& rotation, QLXSGVector& scale) const;
  // Translation, two shears, rotation and scale such that this = T * B * A * R * S.
  int decomposeFull(QLXSGVector& translation, QLXSGMatrix& shearA, QLXSGMatrix& shearB, QLXSGMatrix& rotation,
                    QLXSGVector& scale) const;
  int getScale(float& x, float& y, float& z) const;
  int removeScale();
  int takeScale(float& x, float& y, float& z);
  QLXRESULT setScale(float x, float y, float z);

  int getEulerAngles(float& x, float& y, float& z) const;
  int setEulerAngles(float x, float y, float z);
  int getAxisAngle(QLXSGVector& axis, float& angle) const;
  int setAxisAngle(const QLXSGVector& axis, float angle);
  // Turns the matrix so that its -z axis looks at the target.
  QLXRESULT pointAt(const QLXSGVector& target, const QLXSGVector& up);
  void orient(const QLXSGVector& direction, const QLXSGVector& up);
  int isOrthogonal() const;
  // Every element is finite and so is the squared length of every axis: what the decomposition, the bounds and the
  // render layer can still work with. A script edit that would leave a matrix otherwise is refused.
  bool isPlaceable() const;
  // Every element is finite.
  bool isFinite() const;
  int rebuild();

  QLXSGMatrix inverse3x3() const;
  QLXSGMatrix inverse() const;
  void invert() { *this = inverse(); }

 private:
  float determinant3x3() const;
  // The inverse of a matrix whose determinant passes single precision although its elements do not.
  QLXSGMatrix inverse3x3InDouble() const;
  // Refuses scale factors, or a current scale, too small to undo.
  bool scaleAllowed(float x, float y, float z) const;
  template <class MakeRotation>
  int rebuildWith(MakeRotation makeRotation);

  std::array<QLXSGVector, 4> columns_{QLXSGVector{1, 0, 0, 0}, QLXSGVector{0, 1, 0, 0}, QLXSGVector{0, 0, 1, 0},
                                      QLXSGVector{0, 0, 0, 1}};
};

// The product and the copy are inline: world matrices are made of them, once a node and frame. The product runs on
// four lanes at once; each lane adds in the order of the scalar sum, so the results are the same bit for bit.
inline QLXSGMatrix& QLXSGMatrix::operator=(const QLXSGMatrix& other) {
  columns_ = other.columns_;
  columns_[0].w = columns_[1].w = columns_[2].w = 0;
  columns_[3].w = 1;
  return *this;
}

inline void QLXSGMatrix::setProduct(const QLXSGMatrix& left, const QLXSGMatrix& right) {
  using Lanes = float __attribute__((vector_size(16)));
  const auto lanes = [](const QLXSGVector& v) {
    Lanes four;
    std::memcpy(&four, &v, sizeof four);
    return four;
  };
  const Lanes a = lanes(left.columns_[0]), b = lanes(left.columns_[1]), c = lanes(left.columns_[2]),
              t = lanes(left.columns_[3]);
  // Each column of `right` is read before the same column here is written, so `right` may be this matrix.
  const auto column = [&](int index, Lanes sum, float w) {
    sum[3] = w;
    std::memcpy(static_cast<void*>(&columns_[index]), &sum, sizeof sum);
  };
  const auto weighted = [&](const QLXSGVector& s) { return a * s.x + b * s.y + c * s.z; };
  column(0, weighted(right.columns_[0]), 0);
  column(1, weighted(right.columns_[1]), 0);
  column(2, weighted(right.columns_[2]), 0);
  column(3, weighted(right.columns_[3]) + t, 1);
}

inline QLXSGMatrix QLXSGMatrix::operator*(const QLXSGMatrix& m) const {
  QLXSGMatrix product;
  product.setProduct(*this, m);
  return product;
}

// The float value of pi that the engine uses throughout.
inline constexpr float kQlxPi = 3.14159274f;
// Scripts give angles in degrees; the engine turns them into radians, and back, by these factors.
inline constexpr float kQlxDegreesToRadians = 0.017453292f;
inline constexpr float kQlxRadiansToDegrees = 57.29578f;

}  // namespace ruvi
