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
  // Never destroyed, so that a world that goes at exit still finds it.
  static auto& factory = *new QLXGeometryFactory;
  return factory;
}

}  // namespace ruvi
