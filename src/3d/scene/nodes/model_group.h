// The set of collidable models under a node, which the scene's system step advances through collision detection
// and physics. The geometry layer makes it (through the engine factory); the scene hands it the models of each step
// as a list of its own, which the group holds until it is given the next, so that a collision handler that picks
// or deletes cannot pull the list from under a step.
#pragma once

#include <cstdint>
#include <vector>

#include "3d/base/result.h"
#include "3d/base/unknown.h"

namespace ruvi {

class QLXModel;
class QLXScheduler;
class QLXCollisionManager;

struct QLXModelGroupStep {
  QLXScheduler* scheduler = nullptr;
  QLXCollisionManager* collisionManager = nullptr;
  uint32_t simulationTime = 0;  // milliseconds
};

namespace qlx {
// What Prepare answers when the group has nothing to step.
inline constexpr QLXRESULT kNothingToStep = 2;
}  // namespace qlx

class QLXModelGroup : virtual public QLXUnknown {
 public:
  virtual QLXRESULT SetModels(std::vector<Ref<QLXModel>> models) = 0;
  virtual QLXRESULT Prepare() = 0;
  // Advances collisions and physics to the step's time and reports each collision to the collision manager.
  virtual QLXRESULT Step(const QLXModelGroupStep& step) = 0;
};

}  // namespace ruvi
