// The collision step of the models beneath a node that carry collision parameters. Each step reads where the
// models want to be, sweeps every pair from its committed to its working transform in sub-steps small against the
// models' spheres, records a pair for each contact and backs it off to where the two no longer touch, hands the
// pairs to the collision manager earliest first (its handlers run scripts and commit the sides that may move), and
// writes the resulting transforms back into the models. The response is positional: no velocity, mass or bounce.
// The group holds its models for the whole step, so that a handler that deletes one cannot pull it away.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "3d/geometry/collision/model_pair.h"
#include "3d/scene/nodes/model_group.h"

namespace ruvi {

class CQLXModelGroup final : public QLXModelGroup {
 public:
  // A model moved far against its size would need very many sub-steps; beyond this many they grow coarser.
  static constexpr uint32_t kMaxSubSteps = 64;
  static constexpr uint32_t kPairCapacity = 100;

  QLXRESULT SetModels(std::vector<Ref<QLXModel>> models) override;
  QLXRESULT Prepare() override;
  QLXRESULT Step(const QLXModelGroupStep& step) override;

  uint32_t CountEnabled();
  // Sets each model's working transform and reads what the sweep needs of it.
  QLXRESULT ReadTransforms();
  // The sweep over what ReadTransforms read.
  QLXRESULT DetectAndResolve(CQLXModelPairList* list, float startTime, float endTime);
  QLXRESULT WriteBack();
  // The sub-steps that a model moving `displacement2` (squared) with a sphere of that radius needs, capped.
  static uint32_t SubStepsFor(float displacement2, float radius);
  CQLXModelPairList* GetPairList() { return pairs_.get(); }

 private:
  QLXRESULT testPair(CQLXModelPairList* list, uint32_t i, uint32_t j, float start, float end);
  void gather(size_t i);

  struct Body {
    QLXModel* model = nullptr;
    QLXPhysicsModifierParam* params = nullptr;
    float radius = 0;
    bool usable = false;
    uint32_t mode = 0;
    // Where its transforms lie in transforms_, once it reaches the narrow test.
    uint32_t transforms = kUnread;
    QLXSGVector centre{0, 0, 0, 1}, workingCentre{0, 0, 0, 1};
    float displacement2 = 0;
    uint32_t steps = 1;
    QLXBoundTree* tree = nullptr;
  };

  static constexpr uint32_t kUnread = UINT32_MAX;
  // The committed and working transforms of the models that reach the narrow test, read before any pair is resolved.
  struct Transforms {
    QLXSGMatrix committed, working;
  };
  void readTransforms(Body& body);

  std::vector<Ref<QLXModel>> models_;
  std::vector<Body> bodies_;
  std::vector<Transforms> transforms_;
  struct Hot {
    float x = 0, y = 0, z = 0, radius = 0;
    bool skip = false, immovable = false, single = true;
  };
  std::vector<Hot> hot_;
  // The parameters of each model for the sweep under way, found once; empty outside it.
  std::vector<QLXPhysicsModifierParam*> stepParams_;
  // The broad phase's single-step spheres in order along its axis, each with its extent along it, and the pairs that
  // it hands to the narrow test.
  struct Extent {
    float low, high, x, y, z, radius;
    uint32_t index;
    bool immovable;
  };
  std::vector<Extent> sweep_;
  std::vector<std::pair<uint32_t, uint32_t>> candidates_;
  Ref<CQLXModelPairList> pairs_;
  // Each model's local transform as the step's handlers found it; empty when no pair was handed on. A model whose
  // transform a handler changed stays where the handler put it.
  std::vector<QLXSGMatrix> beforeHandlers_;
};

}  // namespace ruvi
