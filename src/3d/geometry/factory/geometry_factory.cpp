#include "3d/geometry/factory/geometry_factory.h"

#include "3d/geometry/collision/model_group.h"
#include "3d/geometry/particles/particle_generator.h"

namespace ruvi {

QLXRESULT QLXGeometryFactory::MakeModelGroup(Ref<QLXModelGroup>* out) {
  if (!out) return qlx::kNullPointer;
  *out = Ref<QLXModelGroup>(makeRef<CQLXModelGroup>().get());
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
