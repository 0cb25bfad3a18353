// Inverse kinematics: every node on a chain holds the effectors whose goals it serves. A pass visits the nodes
// descendants first, so that each chain is worked from its effector towards its root; each node turns a share of
// the way that brings each effector's tip towards its goal, then its joint limits are applied.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "3d/animation/bones/bone_links.h"
#include "3d/animation/character/character.h"

namespace ruvi {

namespace {

constexpr float kAligned = 0.999999f;
constexpr float kNearest = 0.1f;  // tips and goals closer (squared) to the node are left alone
// Used as a squared length in axisAngle, where it drops turns below about 0.002 radians, and as a
// plain length in turnBetween.
constexpr float kSmallVector = 1e-6f;
constexpr float kSmallAxis = 0.0001f;
constexpr float kPoleBand = 0.05f;
constexpr float kPi = 3.1415925f;
constexpr float kTwoPi = 6.283185f;
// Distances round the circle are at most about pi, so 10 outweighs them.
constexpr float kHeldBias = 10;  // keeps a held limit from jumping to the other one
// Iteration counts come from pragma text.
constexpr uint32_t kMostIterations = 100;
constexpr float kHalfPi = float(std::numbers::pi / 2);

// The shortest turn of unit a onto unit b.
QLXQuaternion turnBetween(QLXVector3 a, QLXVector3 b) {
  const float d = a.dot(b);
  if (d > kAligned) return {};
  if (d < -kAligned) {
    // Any axis at right angles to a will do. (-y, x, 0) vanishes when a lies along z, where the
    // second form takes over: (0, 0, 1) gives (1, 0, 0).
    const QLXVector3 axis = std::sqrt(a.x * a.x + a.y * a.y) >= kSmallVector ? QLXVector3{-a.y, a.x, 0}.normalized()
                                                                             : QLXVector3{a.z, 0, -a.x}.normalized();
    return {0, axis.x, axis.y, axis.z};
  }
  const QLXVector3 axis = a.cross(b).normalized();
  const float s = std::sqrt((1 - d) / 2);
  return {std::sqrt((1 + d) / 2), axis.x * s, axis.y * s, axis.z * s};
}

// False for no rotation.
bool axisAngle(const QLXQuaternion& r, QLXVector3& axis, float& angle) {
  const QLXVector3 v{r.x, r.y, r.z};
  if (v.lengthSquared() < kSmallVector) return false;
  // A quaternion and its negative are the same rotation; flipping the axis for a negative w keeps
  // the angle within half a turn. w = -0.707 with z = 0.707 becomes a quarter turn about -z.
  axis = r.w < 0 ? -v.normalized() : v.normalized();
  angle = 2 * std::acos(std::min(1.0f, std::fabs(r.w)));
  return true;
}

QLXQuaternion turn(QLXVector3 axis, float angle) {
  if (std::fabs(axis.x) + std::fabs(axis.y) + std::fabs(axis.z) < kSmallAxis) return {};
  const float s = std::sin(angle / 2);
  return {std::cos(angle / 2), axis.x * s, axis.y * s, axis.z * s};
}

// Into [-pi, pi), or (-pi, pi] when `upperClosed`.
float wrapHalf(float angle, bool upperClosed) {
  while (upperClosed ? angle > kPi : angle >= kPi) angle -= kTwoPi;
  while (upperClosed ? angle <= -kPi : angle < -kPi) angle += kTwoPi;
  return angle;
}

// Whether the angle lies in [lo, hi] taken round the circle.
bool withinLimits(float angle, float lo, float hi) {
  if (hi - lo >= kTwoPi) return true;
  // fmod keeps the sign, hence the correction below. For limits 3 to 4 and angle -2.5, the
  // remainder -5.5 becomes 0.783, which is within the span of 1.
  float from = std::fmod(angle - lo, kTwoPi);
  if (from < 0) from += kTwoPi;
  return from <= hi - lo;
}

void applyJointLimits(QLXBoneNode& node) {
  QLXJointConstraint& limits = node.bone().rotationConstraint;
  const QLXQuaternion reference = node.share().referenceRotation;
  QLXQuaternion parentReference;
  if (node.parent()) parentReference = node.parent()->GlobalReferenceRotationConst();
  const QLXQuaternion ownReference = node.GlobalReferenceRotationConst();
  // The limits apply to the turn away from rest, not to the pose rotation itself: relative limits
  // measure it between the absolute rest rotations, the others in the bone's own rest frame.
  const QLXQuaternion q = limits.relative ? parentReference * node.pose.rotation * ownReference.conjugate()
                                          : reference.conjugate() * node.pose.rotation;
  float a[3], r[3];
  q.GetEulerAngles(a[0], a[1], a[2]);
  reference.GetEulerAngles(r[0], r[1], r[2]);
  const float m = a[1];
  // With the middle angle near a quarter turn, the first and third angles are poorly determined.
  // Their limited axes then keep the last angles instead of following a jump.
  const bool nearPole = m > 0 ? std::fabs(m - kHalfPi) < kPoleBand : std::fabs(m + kHalfPi) < kPoleBand;
  for (int i = 0; i < 3; ++i) {
    if (!limits.active[i]) {
      a[i] = r[i];
    } else if (limits.limited[i]) {
      if (i == 1 || !nearPole) {
        qlxLimitJointAngle(limits, i, a[i]);
      } else {
        a[i] = limits.lastAngles[i];
      }
    }
  }
  std::copy(a, a + 3, limits.lastAngles);
  QLXQuaternion limited;
  limited.SetFromEulerAngles(a[0], a[1], a[2]);
  // Undoes the mapping that produced q, so angles that were not altered give back the same
  // rotation.
  node.pose.rotation = limits.relative ? parentReference.conjugate() * limited * ownReference : reference * limited;
}

}  // namespace

// Outside the limits the nearer end wins, and a tie goes to the minimum. With limits -0.5 to 1 and
// angle 2.5, the distances are 3 and 1.5, so the angle becomes 1. Had the minimum been held, the
// second distance would count as 11.5 and the angle would become -0.5.
void qlxLimitJointAngle(QLXJointConstraint& limits, int i, float& angle) {
  const float lo = std::min(limits.minimum[i], limits.maximum[i]);
  const float hi = std::max(limits.minimum[i], limits.maximum[i]);
  if (withinLimits(angle, lo, hi)) {
    limits.limitState[i] = QLXJointConstraint::kFree;
    return;
  }
  const float dLo = wrapHalf(lo - angle, false);
  const float dHi = wrapHalf(angle - hi, true);
  float toLo = std::fabs(dLo), toHi = std::fabs(dHi);
  if (limits.limitState[i] == QLXJointConstraint::kAtMinimum && dHi != 0) toHi += kHeldBias;
  if (limits.limitState[i] == QLXJointConstraint::kAtMaximum && dLo != 0) toLo += kHeldBias;
  if (toLo <= 0) {
    if (toHi > 0) {
      angle = hi;
      limits.limitState[i] = QLXJointConstraint::kAtMaximum;
    } else {
      limits.limitState[i] = QLXJointConstraint::kFree;
    }
  } else if (toHi > 0 && toHi < toLo) {
    angle = hi;
    limits.limitState[i] = QLXJointConstraint::kAtMaximum;
  } else {
    angle = lo;
    limits.limitState[i] = QLXJointConstraint::kAtMinimum;
  }
}

void QLXCharacter::solveAt(QLXCoreNode& node) {
  QLXBoneNode* bone = node.asBone();
  if (!bone || bone->effections().empty()) return;
  // Effectors without a goal count too. With two effectors, turns of 90 and 30 degrees contribute
  // 45 and 15.
  const float k = float(bone->effections().size());
  QLXQuaternion correction;
  for (QLXBoneNode* effector : bone->effections()) {
    if (!effector || !effector->goalFlag) continue;
    const QLXVector3 tip = effector->transform.matrix().transformPoint({effector->length(), 0, 0});
    const QLXMatrix4x4& inverse = bone->transform.inverse();
    const QLXVector3 origin = bone->transform.translation();
    // Tip and goal are both taken in the bone's own frame, which is why the correction multiplies
    // the pose rotation from the right.
    const QLXVector3 t = inverse.transformDirection(tip - origin);
    const QLXVector3 g = inverse.transformDirection(effector->goal - origin);
    if (t.lengthSquared() < kNearest || g.lengthSquared() < kNearest) continue;
    QLXVector3 axis;
    float angle = 0;
    if (!axisAngle(turnBetween(t.normalized(), g.normalized()), axis, angle)) continue;
    correction = correction * turn(axis, angle / k);
  }
  // Caps the combined turn of this node in one pass; capping each effector's share instead could
  // add up to more.
  if (ikModes.limitAngularVelocity) {
    QLXVector3 axis;
    float angle = 0;
    if (axisAngle(correction, axis, angle) && angle > ikModes.maxAngularVelocity) {
      correction = turn(axis, ikModes.maxAngularVelocity);
    }
  }
  bone->pose.rotation = bone->pose.rotation * correction;
  applyJointLimits(*bone);
  // The next node up needs the tips where this turn has put them. This runs inside the walk of
  // ApplyIK, so it builds on a separate stack.
  ForEachNodeTransformed(kAfterDescendants | kStoreTransforms, {});
}

void QLXCharacter::ApplyIK() {
  if (!ikModes.incremental) ResetToReference();
  for (uint32_t pass = 0; pass < std::min(ikModes.iterations, kMostIterations); ++pass) {
    // Solving changes only the visited node's pose, and its ancestors come later, so the entries
    // this walk holds for them still fit when it enters another branch.
    ForEachNodeTransformed(kAfterDescendants | kStoreTransforms,
                           [this](QLXCoreNode& node, QLXTransform&) { solveAt(node); });
  }
  if (ikModes.limitAngularVelocity) {
    ForEachNode(kAfterDescendants, [](QLXCoreNode& node) {
      if (QLXBoneNode* bone = node.asBone()) bone->solvedRotation = bone->pose.rotation;
    });
  }
  // Comes after the last pass, so that links are placed by the final rotations, and runs even with
  // zero iterations.
  RecalcLinks();
}

void QLXCharacter::RecalcLinks() {
  ForEachNode(0, [this](QLXCoreNode& node) {
    if (QLXBoneNode* bone = node.asBone()) qlxPlaceLinks(*this, *bone);
  });
}

}  // namespace ruvi
