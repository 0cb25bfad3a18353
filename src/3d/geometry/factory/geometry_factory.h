// What the geometry layer gives a world: the model group that steps its collisions, and the answer to whether a
// resource makes particles. A layer above that makes worlds adds it among the engine factories.
#pragma once

#include "3d/scene/core/engine_factory.h"

namespace ruvi {

class QLXGeometryFactory : public QLXEngineFactory {
 public:
  QLXRESULT MakeModelGroup(Ref<QLXModelGroup>* out) override;
  bool IsParticleResource(QLXModifier* resource) override;
};

// The one geometry factory of the process, for adding with `qlxAddEngineFactory`.
QLXGeometryFactory& qlxGeometryFactory();

}  // namespace ruvi
