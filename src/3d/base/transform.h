// `QLXTransform`, a transform that keeps its matrix, the matrix's inverse, and its rotation and scale side by
// side, and rebuilds whichever is stale. The matrix's translation is the transform's translation.
#pragma once

#include "3d/base/matrix.h"
#include "3d/base/quaternion.h"

namespace ruvi {

class QLXTransform {
 public:
  QLXTransform() = default;
  explicit QLXTransform(const QLXQuaternion& rotation);
  explicit QLXTransform(const QLXMatrix4x4& matrix);
  // Copies the matrix if it is current, else only its translation, and the rotation and scale if they are
  // current; the inverse is never copied.
  QLXTransform(const QLXTransform& other);
  QLXTransform& operator=(const QLXTransform& other);

  // Rebuilds the matrix from rotation and scale (T * R * S), keeping its translation.
  void UpdateMatrix();
  // Rebuilds the inverse, decomposing the matrix first when rotation and scale are stale. A scale of 0 stays 0.
  void UpdateMatrixInverse();
  // this = this * other.
  void Multiply(QLXTransform& other);

  const QLXMatrix4x4& matrix() {
    UpdateMatrix();
    return matrix_;
  }
  const QLXMatrix4x4& inverse() {
    UpdateMatrixInverse();
    return inverse_;
  }
  const QLXQuaternion& rotation() {
    UpdateComponents();
    return rotation_;
  }
  const QLXVector3& scale() {
    UpdateComponents();
    return scale_;
  }
  QLXVector3 translation() const { return matrix_.translationPart(); }

  void setMatrix(const QLXMatrix4x4& matrix);
  void setRotation(const QLXQuaternion& rotation);
  void setScale(const QLXVector3& scale);
  void setTranslation(QLXVector3 translation);

  bool matrixValid() const { return matrixValid_; }
  bool inverseValid() const { return inverseValid_; }
  bool componentsValid() const { return componentsValid_; }

 private:
  void UpdateComponents();

  QLXMatrix4x4 matrix_;
  QLXMatrix4x4 inverse_;
  QLXQuaternion rotation_;
  QLXVector3 scale_{1, 1, 1};
  bool matrixValid_ = true;
  bool inverseValid_ = true;
  bool componentsValid_ = true;
};

}  // namespace ruvi
