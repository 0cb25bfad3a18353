// What the animation layer gives a world: its default motion, an empty motion resource, its default mixer, an
// empty mixer construct, its skeleton modifiers, and the reach of a skinned model's skeleton for its bounds. A
// layer above that makes worlds adds it among the engine factories.
#pragma once

#include "3d/scene/core/engine_factory.h"

namespace ruvi {

class QLXAnimationFactory : public QLXEngineFactory {
 public:
  QLXRESULT MakeDefaultMotion(QLXSceneGraph* graph, Ref<QLXMarker>* out) override;
  QLXRESULT MakeDefaultMixer(QLXSceneGraph* graph, Ref<QLXMarker>* out) override;
  QLXRESULT MakeSkeletonModifier(QLXSceneGraph* graph, bool keyFrame, Ref<QLXModifier>* out) override;
  bool GetSkeletonBounds(QLXModifier* modifier, float* radius, QLXVector3* displacement) override;
};

// The one animation factory of the process, for adding with `qlxAddEngineFactory`.
QLXAnimationFactory& qlxAnimationFactory();

}  // namespace ruvi
