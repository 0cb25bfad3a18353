/*
 * Keeps a transform in two forms, a matrix and a rotation with scale, and converts between them
 * only when one is asked for. Setters mark the forms they outdate, and the update methods rebuild
 * those on the next read. At least one of the two forms is current at all times, since each setter
 * refreshes or replaces one before marking the other stale. Translation lives in the matrix alone
 * and is current even while the rest of the matrix is stale.
 */
#include "3d/base/transform.h"

namespace ruvi {

QLXTransform::QLXTransform(const QLXQuaternion& rotation)
    : rotation_(rotation), matrixValid_(false), inverseValid_(false), componentsValid_(true) {}

QLXTransform::QLXTransform(const QLXMatrix4x4& matrix)
    : matrix_(matrix), matrixValid_(true), inverseValid_(false), componentsValid_(false) {}

QLXTransform::QLXTransform(const QLXTransform& other) { *this = other; }

QLXTransform& QLXTransform::operator=(const QLXTransform& other) {
  if (this == &other) return *this;
  // A stale matrix still holds the current translation, so that column is carried over for the
  // later rebuild.
  matrix_ = other.matrixValid_ ? other.matrix_ : QLXMatrix4x4::translation(other.matrix_.translationPart());
  inverse_ = {};
  rotation_ = other.componentsValid_ ? other.rotation_ : QLXQuaternion{};
  scale_ = other.componentsValid_ ? other.scale_ : QLXVector3{1, 1, 1};
  matrixValid_ = other.matrixValid_;
  componentsValid_ = other.componentsValid_;
  inverseValid_ = false;
  return *this;
}

void QLXTransform::UpdateMatrix() {
  if (matrixValid_) return;
  // Saved first because the reset below wipes the only copy of the translation.
  const QLXVector3 translation = matrix_.translationPart();
  matrix_ = {};
  matrix_.SetRotation(rotation_);
  // Scaling the columns puts the scale before the rotation: a scale.x of 2 doubles column 0, the
  // image of the x axis.
  matrix_.setColumn(0, matrix_.column(0) * scale_.x);
  matrix_.setColumn(1, matrix_.column(1) * scale_.y);
  matrix_.setColumn(2, matrix_.column(2) * scale_.z);
  matrix_.setTranslationPart(translation);
  matrixValid_ = true;
}

void QLXTransform::UpdateComponents() {
  if (componentsValid_) return;
  matrix_.Decompose(nullptr, &rotation_, &scale_);
  componentsValid_ = true;
}

void QLXTransform::UpdateMatrixInverse() {
  if (inverseValid_) return;
  UpdateMatrix();
  if (qlxSucceeded(inverse_.Invert3x4(matrix_))) {
    inverseValid_ = true;
    return;
  }
  // A singular matrix has a zero scale, which stays zero: of T * R * S this is S^-1 * R^-1 * T^-1, the rows of
  // the conjugate rotation divided by the scale.
  UpdateComponents();
  QLXMatrix4x4 turn;
  turn.SetRotation(rotation_.conjugate());
  // A scale of (2, 0, 4) gives (0.5, 0, 0.25), which avoids a division by zero.
  const float reciprocal[3] = {scale_.x == 0 ? 0 : 1 / scale_.x, scale_.y == 0 ? 0 : 1 / scale_.y,
                               scale_.z == 0 ? 0 : 1 / scale_.z};
  inverse_ = {};
  for (int column = 0; column < 3; ++column) {
    for (int row = 0; row < 3; ++row) inverse_.at(row, column) = turn.at(row, column) * reciprocal[row];
  }
  // Uses the 3x3 part just filled in, so it has to come after the loop: the inverse's translation
  // is -(S^-1 * R^-1 * t).
  inverse_.setTranslationPart(-inverse_.transformDirection(matrix_.translationPart()));
  inverseValid_ = true;
}

// `other` is not const because its matrix may have to be rebuilt before the product is taken.
void QLXTransform::Multiply(QLXTransform& other) {
  UpdateMatrix();
  other.UpdateMatrix();
  matrix_ = matrix_ * other.matrix_;
  matrixValid_ = true;
  inverseValid_ = false;
  componentsValid_ = false;
}

void QLXTransform::setMatrix(const QLXMatrix4x4& matrix) {
  matrix_ = matrix;
  matrixValid_ = true;
  inverseValid_ = false;
  componentsValid_ = false;
}

void QLXTransform::setRotation(const QLXQuaternion& rotation) {
  // Decomposes first, or the scale held only in the matrix would be lost when the matrix is
  // rebuilt from components.
  UpdateComponents();
  rotation_ = rotation;
  matrixValid_ = false;
  inverseValid_ = false;
}

void QLXTransform::setScale(const QLXVector3& scale) {
  UpdateComponents();
  scale_ = scale;
  matrixValid_ = false;
  inverseValid_ = false;
}

void QLXTransform::setTranslation(QLXVector3 translation) {
  // Rotation and scale do not depend on translation, so only the inverse goes stale.
  matrix_.setTranslationPart(translation);
  inverseValid_ = false;
}

}  // namespace ruvi
