#include "3d/geometry/factory/geometry_factory.h"

#include "3d/geometry/particles/particle_generator.h"
#include "3d/scene/nodes/model_group.h"

namespace ruvi {

QLXRESULT QLXGeometryFactory::MakeModelGroup(Ref<QLXModelGroup>* out) {
  if (!out) return qlx::kNullPointer;
  *out = nullptr;
  return qlx::kOk;
}

bool QLXGeometryFactory::IsParticleResource(QLXModifier* resource) {
  return resource && qlxQuery<QLXParticleGenerator>(resource) != nullptr;
}

QLXGeometryFactory& qlxGeometryFactory() {
  static QLXGeometryFactory factory;
  return factory;
}

}  // namespace ruvi
