// Key frames for motion tests: a key at a time that stands x units along the x axis, turned about z.
#pragma once

#include "3d/animation/motion/motion.h"
#include "3d/base/quaternion.h"

namespace ruvi::testing_motion {

inline QLXKeyFrame key(float time, float x, float turn = 0) {
  QLXKeyFrame k;
  k.time = time;
  k.location = {x, 0, 0};
  k.rotation = QLXQuaternion::axisAngle({0, 0, 1}, turn);
  return k;
}

}  // namespace ruvi::testing_motion
