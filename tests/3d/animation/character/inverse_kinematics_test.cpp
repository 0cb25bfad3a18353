// Inverse kinematics: chains turned towards their effectors' goals, angular velocity and joint limits.
#include <gtest/gtest.h>

#include <cmath>

#include "3d/animation/character/character.h"

namespace ruvi {
namespace {

// A shoulder at the origin and an elbow at its tip, both of length 1 along x; the elbow is the effector and
// both serve it.
struct Arm {
  QLXCharacter character;
  QLXBoneNode* shoulder;
  QLXBoneNode* elbow;
  // Builds the tree and the table first, then the effector lists, and last the references and
  // transforms, which are taken from the finished, straight arm.
  Arm() {
    shoulder = character.CreateBone();
    shoulder->bone().index = 0;
    shoulder->bone().length = 1;
    character.AppendChild(shoulder);
    character.SetBoneAtIndex(0, shoulder);
    elbow = character.CreateBone();
    elbow->bone().index = 1;
    elbow->bone().length = 1;
    shoulder->AppendChild(elbow);
    character.SetBoneAtIndex(1, elbow);
    shoulder->effections().push_back(elbow);
    elbow->effections().push_back(elbow);
    character.StoreReferences();
    character.ForEachNodeTransformed(QLXCharacter::kStoreTransforms, {});
  }
  // Walks again before reading, since ApplyIK changes poses and the transforms stored earlier
  // would be out of date. The point (1, 0, 0) is the far end of the elbow bone in its own frame;
  // at rest the result is (2, 0, 0).
  QLXVector3 tip() {
    character.ForEachNodeTransformed(QLXCharacter::kStoreTransforms, {});
    return elbow->transform.matrix().transformPoint({1, 0, 0});
  }
  // A unit quaternion's w is the cosine of half the angle. The absolute value treats q and -q as
  // one rotation, and the cap at 1 keeps rounding from pushing acos out of its range, which would
  // give NaN.
  float angle(QLXBoneNode* bone) { return 2 * std::acos(std::min(1.0f, std::fabs(bone->pose.rotation.w))); }
};

TEST(InverseKinematics, GoalAlongTheTipLeavesTheChain) {
  Arm arm;
  arm.elbow->goalFlag = true;
  arm.elbow->goal = {5, 0, 0};
  arm.character.ApplyIK();
  // Compared exactly: with the goal straight ahead, not even a tiny turn may be written.
  EXPECT_EQ(arm.shoulder->pose.rotation, QLXQuaternion{});
  EXPECT_EQ(arm.elbow->pose.rotation, QLXQuaternion{});
}

TEST(InverseKinematics, ChainsReachTowardsTheirGoals) {
  Arm arm;
  arm.elbow->goalFlag = true;
  arm.elbow->goal = {1, 1, 0};  // reachable: the elbow turns a quarter
  arm.character.ikModes.iterations = 20;
  // At rest the tip is sqrt(2), about 1.41, from the goal, so after solving it has to be closer
  // than about 0.14.
  const float before = (arm.tip() - arm.elbow->goal).length();
  arm.character.ApplyIK();
  const float after = (arm.tip() - arm.elbow->goal).length();
  EXPECT_LT(after, before * 0.1f);
}

TEST(InverseKinematics, WithoutGoalsOrIterationsNothingTurns) {
  for (uint32_t iterations : {0u, 3u}) {
    Arm arm;
    arm.elbow->goal = {0, 2, 0};
    // The flag is set only in the run with 0 iterations, so each run lacks exactly one of the two
    // things the solver needs.
    arm.elbow->goalFlag = iterations == 0;
    arm.character.ikModes.iterations = iterations;
    arm.character.ApplyIK();
    EXPECT_EQ(arm.shoulder->pose.rotation, QLXQuaternion{});
  }
}

TEST(InverseKinematics, AngularVelocityLimitCapsEachIteration) {
  Arm arm;
  arm.elbow->goalFlag = true;
  // Behind the shoulder and far from the tip at (2, 0, 0), so the turn wanted is much larger than
  // the cap.
  arm.elbow->goal = {-1, 1.5f, 0};
  arm.character.ikModes.limitAngularVelocity = true;
  arm.character.ikModes.maxAngularVelocity = 0.1f;
  arm.character.ApplyIK();
  EXPECT_LE(arm.angle(arm.elbow), 0.1f + 1e-5f);
  EXPECT_LE(arm.angle(arm.shoulder), 0.1f + 1e-5f);
  // The cap must slow the bone, not stop it.
  EXPECT_GT(arm.angle(arm.shoulder), 0.05f);
  EXPECT_EQ(arm.elbow->solvedRotation, arm.elbow->pose.rotation);
}

TEST(InverseKinematics, JointLimitsClampRoundTheCircleAndHoldTheirSide) {
  struct Step {
    float angle;
    float expected;
    uint8_t state;
  };
  struct Case {
    float lo, hi;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      // Around 0: past the top it holds the top, and a swing to the far side stays held there.
      {-0.5f, 0.5f, {{0.7f, 0.5f, 1}, {-0.6f, 0.5f, 1}, {0.2f, 0.2f, 2}, {-0.6f, -0.5f, 0}}},
      // Entirely above 0.
      {0.2f, 1.0f, {{1.5f, 1.0f, 1}, {0.5f, 0.5f, 2}, {0.0f, 0.2f, 0}}},
      // Entirely below 0.
      {-1.0f, -0.2f, {{0.0f, -0.2f, 1}, {-0.5f, -0.5f, 2}, {-1.3f, -1.0f, 0}}},
  };
  for (const Case& c : cases) {
    // Lives through all steps of a case, because limitState carries over: after 0.7 was held at
    // the top, -0.6 still gives 0.5, but once 0.2 has freed the angle the same -0.6 gives -0.5.
    QLXJointConstraint limits;
    limits.limited[0] = true;
    limits.minimum[0] = c.hi;  // either order
    limits.maximum[0] = c.lo;
    for (const Step& step : c.steps) {
      float angle = step.angle;
      qlxLimitJointAngle(limits, 0, angle);
      EXPECT_FLOAT_EQ(angle, step.expected) << c.lo << ".." << c.hi << " at " << step.angle;
      // 1 means held at the upper limit, 0 held at the lower and 2 free between them.
      EXPECT_EQ(limits.limitState[0], step.state) << c.lo << ".." << c.hi << " at " << step.angle;
    }
  }
}

TEST(InverseKinematics, LimitedBonesStayWithinTheirLimits) {
  Arm arm;
  // A reference, so that the settings land in the bone's own record.
  auto& limits = arm.elbow->bone().rotationConstraint;
  limits.relative = false;
  limits.limited[2] = true;
  limits.minimum[2] = -0.3f;
  limits.maximum[2] = 0.3f;
  arm.elbow->goalFlag = true;
  arm.elbow->goal = {1, 1, 0};
  arm.character.ikModes.iterations = 10;
  arm.character.ApplyIK();
  float x, y, z;
  arm.elbow->pose.rotation.GetEulerAngles(x, y, z);
  // Reaching the goal takes a quarter turn, about 1.57, so the elbow ends pressed against its
  // upper limit.
  EXPECT_NEAR(z, 0.3f, 1e-4f);
}

}  // namespace
}  // namespace ruvi
