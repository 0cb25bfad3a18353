// The engine's vectors, matrices, quaternions and transforms against rotations and inverses computed by scipy and
// numpy (rotation_cases.inc), and the edge cases that the engine defines itself.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "3d/base/matrix.h"
#include "3d/base/quaternion.h"
#include "3d/base/sg_matrix.h"
#include "3d/base/transform.h"

namespace ruvi {
namespace {

#include "rotation_cases.inc"

// Absolute tolerance for elements of about unit size, where one single-precision rounding is near
// 6e-8; the scaled and translated matrices below pass 1e-4 instead.
constexpr float kClose = 2e-5f;

// The expected array is in the order w, x, y, z and must have w at or above 0, because the actual
// value is flipped to that half. Close to a half turn w is near 0 and rounding may pick either
// sign, so such cases do not suit this comparison.
void expectSameRotation(const QLXQuaternion& actual, const std::array<float, 4>& expected) {
  const float sign = actual.w < 0 ? -1.0f : 1.0f;  // q and -q are one rotation
  EXPECT_NEAR(actual.w * sign, expected[0], kClose);
  EXPECT_NEAR(actual.x * sign, expected[1], kClose);
  EXPECT_NEAR(actual.y * sign, expected[2], kClose);
  EXPECT_NEAR(actual.z * sign, expected[3], kClose);
}

void expectMatrix(const QLXMatrix4x4& actual, const std::array<float, 16>& expected, float tolerance = kClose) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

// The turn is applied to a fresh matrix on each call, so a reader tested on one result cannot
// disturb the next. Angles are in radians.
QLXSGMatrix eulerMatrix(const std::array<float, 3>& angles) {
  QLXSGMatrix m;
  m.preRotateEuler(angles[0], angles[1], angles[2]);
  return m;
}

// Each conversion is compared with scipy's value rather than just with its own inverse, so a
// writer and a reader that share a wrong convention cannot cancel out.
TEST(Rotations, EulerAnglesMatchScipyEveryWay) {
  for (const EulerCase& c : kEulerCases) {
    SCOPED_TRACE(testing::Message() << c.angles[0] << " " << c.angles[1] << " " << c.angles[2]);
    QLXQuaternion q;
    q.SetFromEulerAngles(c.angles[0], c.angles[1], c.angles[2]);
    expectSameRotation(q, c.quaternion);

    QLXMatrix4x4 fromQuaternion;
    fromQuaternion.SetRotation(q);
    expectMatrix(fromQuaternion, c.matrix);
    // The second matrix class turns the angles into elements without the quaternion above; holding
    // both to the same expected array ties the two classes to one element order.
    expectMatrix(eulerMatrix(c.angles).toMatrix4x4(), c.matrix);

    QLXQuaternion back;
    back.SetFromMatrix(fromQuaternion);
    expectSameRotation(back, c.quaternion);

    // Both readers of Euler angles invert the writers; none of these cases is in gimbal lock.
    float x, y, z;
    q.GetEulerAngles(x, y, z);
    EXPECT_NEAR(x, c.angles[0], 1e-4);
    EXPECT_NEAR(y, c.angles[1], 1e-4);
    EXPECT_NEAR(z, c.angles[2], 1e-4);
    // Success is 1 here, not kOk. The assertion matters because x, y and z still hold the
    // quaternion reader's answers, which would satisfy the checks below.
    ASSERT_EQ(eulerMatrix(c.angles).getEulerAngles(x, y, z), 1);
    EXPECT_NEAR(x, c.angles[0], 1e-4);
    EXPECT_NEAR(y, c.angles[1], 1e-4);
    EXPECT_NEAR(z, c.angles[2], 1e-4);

    // The axis and angle come back with the angle negated: the same rotation.
    QLXSGVector axis;
    float angle;
    ASSERT_EQ(eulerMatrix(c.angles).getAxisAngle(axis, angle), 1);
    EXPECT_NEAR(angle, -c.axisAngle[3], 1e-4);
    // Negating the axis as well as the angle leaves the rotation alone: 90 degrees about +z is -90
    // degrees about -z.
    EXPECT_NEAR(axis.x, -c.axisAngle[0], 1e-4);
    EXPECT_NEAR(axis.y, -c.axisAngle[1], 1e-4);
    EXPECT_NEAR(axis.z, -c.axisAngle[2], 1e-4);
    QLXSGMatrix rebuilt;
    rebuilt.setAxisAngle(axis, angle);
    EXPECT_TRUE(rebuilt == eulerMatrix(c.angles));
  }
}

TEST(Rotations, GimbalLockKeepsTheSignOfXOnBothSides) {
  // The single-precision value nearest a quarter turn, whose sine rounds to exactly 1. There x and
  // z turn about one axis, so their separate values are lost and the reader has to choose a split.
  for (const float y : {1.5707964f, -1.5707964f}) {
    SCOPED_TRACE(y);
    float ax, ay, az;
    ASSERT_EQ(eulerMatrix({0.5f, y, 0}).getEulerAngles(ax, ay, az), 1);
    EXPECT_NEAR(ax, 0.5f, 1e-3);
    EXPECT_NEAR(ay, y, 1e-3);
    // Compared exactly: the whole remaining turn goes to x, and z is a plain zero rather than a
    // small residue.
    EXPECT_EQ(az, 0);
    // The quaternion's reader splits x and z its own way, but describes the same turn.
    QLXQuaternion q, back;
    q.SetFromEulerAngles(0.5f, y, 0.3f);
    q.GetEulerAngles(ax, ay, az);
    back.SetFromEulerAngles(ax, ay, az);
    // The dot product is the cosine of half the angle between the two rotations, and its sign
    // means nothing. A margin of 1e-4 admits about 0.028 radians.
    EXPECT_NEAR(std::fabs(q.dot(back)), 1, 1e-4);
  }
  // A matrix whose m20 rounds past -1 still gives a number.
  QLXSGMatrix past({0, 0, 1.00000012f, 0, 0, 1, 0, 0, -1.00000012f, 0, 0, 0, 0, 0, 0, 1});
  float x, y, z;
  past.getEulerAngles(x, y, z);
  // The arcsine of a value just above 1 is not a number, so the reader has to cope with an element
  // that rounding pushed out of range.
  EXPECT_FALSE(std::isnan(y));
}

TEST(Rotations, InterpolationTakesTheShorterArc) {
  for (const SlerpCase& c : kSlerpCases) {
    QLXQuaternion a, b, mid;
    a.SetFromEulerAngles(c.from[0], c.from[1], c.from[2]);
    b.SetFromEulerAngles(c.to[0], c.to[1], c.to[2]);
    mid.Interpolate(a, b, c.t);
    expectSameRotation(mid, c.quaternion);
  }
  QLXQuaternion q, negated, result;
  q.SetFromEulerAngles(0.4f, -0.3f, 1.0f);
  // As four-vectors these two are opposite, with a dot product of -1, yet they are one rotation.
  // On the shorter arc nothing is left to turn, so the result is q at t = 0.7 or at any other t,
  // with the sign of the first argument.
  negated = {-q.w, -q.x, -q.y, -q.z};
  result.Interpolate(q, negated, 0.7f);
  EXPECT_NEAR(result.w, q.w, 1e-6);
  EXPECT_NEAR(result.z, q.z, 1e-6);
}

TEST(Rotations, ZeroMatrixGivesTheIdentity) {
  QLXMatrix4x4 zero;
  zero.m.fill(0);
  // Starts away from the identity, so the check fails if the call leaves its target unwritten.
  QLXQuaternion q{0.5f, 0.5f, 0.5f, 0.5f};
  q.SetFromMatrix(zero);
  EXPECT_EQ(q, QLXQuaternion{});
}

TEST(Matrices, InversesMatchNumpy) {
  for (const InverseCase& c : kInverseCases) {
    QLXMatrix4x4 m;
    m.m = c.matrix;
    QLXMatrix4x4 inverse;
    ASSERT_EQ(inverse.Invert3x4(m), qlx::kOk);
    expectMatrix(inverse, c.inverse, 1e-4f);

    // A transform built from non-uniform scale has the true inverse.
    QLXQuaternion rotation;
    rotation.SetFromEulerAngles(c.angles[0], c.angles[1], c.angles[2]);
    QLXTransform transform(rotation);
    transform.setScale({c.scale[0], c.scale[1], c.scale[2]});
    transform.setTranslation({c.translation[0], c.translation[1], c.translation[2]});
    expectMatrix(transform.matrix(), c.matrix, 1e-4f);
    // With unequal scales the inverse undoes translation, rotation and scale in reverse order,
    // which in general no single scale, rotation and translation in the usual order can express.
    expectMatrix(transform.inverse(), c.inverse, 1e-4f);

    QLXVector3 t, s;
    QLXQuaternion r;
    ASSERT_EQ(m.Decompose(&t, &r, &s), qlx::kOk);
    EXPECT_NEAR(s.x, c.scale[0], 1e-4);
    EXPECT_NEAR(s.y, c.scale[1], 1e-4);
    EXPECT_NEAR(s.z, c.scale[2], 1e-4);
    EXPECT_NEAR(std::fabs(r.dot(rotation)), 1, 1e-5);

    QLXSGMatrix sg = QLXSGMatrix::fromMatrix4x4(m);
    expectMatrix(sg.inverse().toMatrix4x4(), c.inverse, 1e-4f);
  }
  QLXMatrix4x4 singular, untouched;
  // A zero on the diagonal of the identity makes the determinant 0.
  singular[0] = 0;
  // Marks the target, so a failed inversion that reset it or wrote part of a result would show.
  untouched[12] = 7;
  QLXMatrix4x4 before = untouched;
  EXPECT_EQ(untouched.Invert3x4(singular), qlx::kOutOfRange);
  EXPECT_EQ(untouched, before);
  // Decompose treats failure differently from Invert3x4: it overwrites its outputs with no
  // translation, no rotation and unit scale. The odd starting values prove that it writes them.
  QLXVector3 t{9, 9, 9}, s;
  QLXQuaternion r{0, 1, 0, 0};
  EXPECT_EQ(singular.Decompose(&t, &r, &s), qlx::kOutOfRange);
  EXPECT_EQ(t, (QLXVector3{0, 0, 0}));
  EXPECT_EQ(r, QLXQuaternion{});
  EXPECT_EQ(s, (QLXVector3{1, 1, 1}));
}

TEST(Matrices, RowByRowValuesAndTolerantEquality) {
  std::array<float, 16> values;
  for (int i = 0; i < 16; ++i) values[i] = float(i + 1);
  const QLXSGMatrix m(values);
  // Values are given row by row, so the first column picks up every fourth one: 1, 5, 9, 13.
  EXPECT_EQ(m.column(0).x, 1);
  EXPECT_EQ(m.column(0).y, 5);
  EXPECT_EQ(m.column(0).z, 9);
  EXPECT_EQ(m.column(0).w, 13);
  QLXSGMatrix a, b;
  // 5e-5 lies within the tolerance of ==; the next shift brings x to 1.05e-3, which does not.
  b.preTranslate(5e-5f, 0, -5e-5f);
  EXPECT_TRUE(a == b);
  b.preTranslate(1e-3f, 0, 0);
  EXPECT_FALSE(a == b);
}

TEST(Matrices, ScaleEditsRefuseWhatCannotBeUndone) {
  QLXSGMatrix tiny;
  tiny.postScaleUnchecked(1e-5f, 1e-5f, 1e-5f);
  // The requested scale matters as well as the current one: from 1e-5, a target with 0.5 in it is
  // refused while 2 on all axes is accepted. The matrix of ordinary scale below takes 0.5.
  EXPECT_EQ(tiny.setScale(0.5f, 2, 2), qlx::kOutOfRange);
  EXPECT_EQ(tiny.setScale(2, 2, 2), qlx::kOk);
  float x, y, z;
  ASSERT_EQ(tiny.getScale(x, y, z), 1);
  EXPECT_NEAR(x, 2, 1e-4);

  QLXSGMatrix m;
  m.postRotateY(0.7f);
  m.postTranslate(1, 2, 3);
  EXPECT_EQ(m.setScale(3, 0.5f, 2), qlx::kOk);
  ASSERT_EQ(m.getScale(x, y, z), 1);
  EXPECT_NEAR(x, 3, 1e-4);
  EXPECT_NEAR(y, 0.5f, 1e-4);
  EXPECT_NEAR(z, 2, 1e-4);
  EXPECT_EQ(m.postScale(1e-5f, 1, 1), qlx::kOutOfRange);
}

TEST(Matrices, PointAtLooksDownMinusZ) {
  QLXSGMatrix m;
  m.setTranslation(1, 2, 3);
  EXPECT_EQ(m.pointAt({1, 2, 3, 1}, {0, 1, 0, 0}), qlx::kTargetAtEye);
  EXPECT_EQ(m.pointAt({1, 10, 3, 1}, {0, 1, 0, 0}), qlx::kUpParallel);
  ASSERT_EQ(m.pointAt({4, 2, -1, 1}, {0, 1, 0, 0}), qlx::kOk);
  const QLXSGVector forward = m * QLXSGVector{0, 0, -1, 0};
  // From the eye at (1, 2, 3) to the target is (3, 0, -4), of length 5, hence (0.6, 0, -0.8). The
  // zero w of the vector keeps the translation out of the product.
  EXPECT_NEAR(forward.x, 0.6f, 1e-5);
  EXPECT_NEAR(forward.y, 0, 1e-5);
  EXPECT_NEAR(forward.z, -0.8f, 1e-5);
  EXPECT_NEAR(m.column(3).x, 1, 1e-6);
  EXPECT_EQ(m.isOrthogonal(), 1);
}

TEST(Matrices, FullDecompositionRebuildsAShearedMatrix) {
  QLXSGMatrix m;
  m.postRotateEuler(0.3f, -0.8f, 1.9f);
  // Shear goes between rotation and scale, so the matrix is rotation times shear times scale.
  m.postMultiply(QLXSGMatrix({1, 0.4f, 0.2f, 0, 0, 1, -0.3f, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  m.postScaleUnchecked(2, 3, 0.5f);
  m.setTranslation(-1, 4, 2);
  QLXSGMatrix copy = m;
  // Takes the matrix apart and composes it again in place, hence the copy to compare with.
  ASSERT_EQ(copy.rebuild(), 1);
  EXPECT_TRUE(copy == m);

  // Without shear, a new rotation keeps translation and scale and reads back as given.
  QLXSGMatrix plain;
  plain.postRotateEuler(0.3f, -0.8f, 1.9f);
  plain.postScaleUnchecked(2, 3, 0.5f);
  plain.setTranslation(-1, 4, 2);
  ASSERT_EQ(plain.setEulerAngles(0.1f, 0.2f, 0.3f), 1);
  float x, y, z;
  ASSERT_EQ(plain.getEulerAngles(x, y, z), 1);
  EXPECT_NEAR(x, 0.1f, 1e-4);
  EXPECT_NEAR(y, 0.2f, 1e-4);
  EXPECT_NEAR(z, 0.3f, 1e-4);
  ASSERT_EQ(plain.getScale(x, y, z), 1);
  EXPECT_NEAR(y, 3, 1e-4);
  EXPECT_NEAR(plain.column(3).y, 4, 1e-6);
}

}  // namespace
}  // namespace ruvi
