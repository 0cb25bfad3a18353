// What the animation layer gives a world: its default motion, an empty motion resource, and its default mixer, an
// empty mixer construct. A layer above that makes worlds adds it among the engine factories.
#pragma once

#include "3d/scene/core/engine_factory.h"

namespace ruvi {

class QLXAnimationFactory : public QLXEngineFactory {
 public:
  QLXRESULT MakeDefaultMotion(QLXSceneGraph* graph, Ref<QLXMarker>* out) override;
  QLXRESULT MakeDefaultMixer(QLXSceneGraph* graph, Ref<QLXMarker>* out) override;
};

// The one animation factory of the process, for adding with `qlxAddEngineFactory`.
QLXAnimationFactory& qlxAnimationFactory();

}  // namespace ruvi
