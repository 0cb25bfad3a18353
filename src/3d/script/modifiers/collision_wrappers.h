// The wrappers of collision detection: the physics modifier on a model's chain, its collision parameters (the
// switches and bounding mode that model.collision answers, and the handler of the model's collisions), and the
// collision data that a collision handler receives for the pair of models that met.
#pragma once

#include "interfaces/script_value.h"
#include "platform/base/component.h"
#include "platform/base/result.h"

namespace ruvi {

class CZun3dWorld;
class QLXModelPair;

// The physics modifier's settings for other components: two factors on a percent scale, and a model resource
// number that it keeps. Every operation answers kErr3dGone once the world is gone.
class IZun3dGenPhysics : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("7A3E52C1-94B0-4F1D-A6E2-3C58D10B9F47");

  virtual ZunResult getFactorA(float& out) = 0;
  virtual ZunResult getFactorB(float& out) = 0;
  // Clamped to 0..100.
  virtual ZunResult setFactorA(float percent) = 0;
  virtual ZunResult setFactorB(float percent) = 0;
  virtual ZunResult setModelResourceNumber(int64_t number) = 0;
};

// Tells the modifier manager how the collision modifier and its parameters are made, recognised and wrapped.
void RegisterCollisionKinds();

// The collision data value of an engine pair: the pair's one wrapper, made on first need.
ZunResult CollisionDataValue(CZun3dWorld& world, QLXModelPair& pair, ScriptValue& out);

}  // namespace ruvi
