#include "3d/script/engine/script_factory.h"

#include "3d/geometry/primitives/primitive_generators.h"
#include "3d/render/defaults/render_factory.h"

namespace ruvi {

QLXRESULT CZun3dEngineFactory::MakeDefaultModel(QLXSceneGraph* graph, Ref<QLXMarker>* out) {
  return qlxMakeDefaultModelGenerator(graph, out);
}

namespace {

CZun3dEngineFactory geometryFactory;
// Worlds are made and go on the player's one thread.
int factoryUsers = 0;

}  // namespace

QLXScriptFactoryUse::QLXScriptFactoryUse() {
  if (factoryUsers++ > 0) return;
  qlxAddEngineFactory(&qlxRenderFactory());
  qlxAddEngineFactory(&geometryFactory);
}

QLXScriptFactoryUse::~QLXScriptFactoryUse() {
  if (--factoryUsers > 0) return;
  qlxRemoveEngineFactory(&geometryFactory);
  qlxRemoveEngineFactory(&qlxRenderFactory());
}

}  // namespace ruvi
